/*
 * Defines the process-wide character-set flag, and packs a renderer's public fields plus that flag
 * into the RenderSettings the rendering core takes.
 */
#include "PageRendererBase.h"

namespace ttx::display {

bool fAlternateCharacterSet = false;

RenderSettings CPageRendererBase::Settings() const {
  RenderSettings settings;
  settings.reveal = Reveal;
  settings.foreground = ForegroundColour;
  settings.background = BackgroundColour;
  settings.monochrome = Monochrome;
  settings.showUnboxed = ShowUnboxed;
  settings.alternateCharacterSet = fAlternateCharacterSet;
  return settings;
}

}  // namespace ttx::display
