// CViewerSettings: the page window's display preferences and its server
// connection settings, kept in section "Settings" of the per-user profile.
//
// The six preferences are read when the page window is constructed (Load)
// and written when it is destroyed (Save); "Server" and "AdvisePageUpdate"
// are only read, when the window is created.  The alternate character set
// is also a viewer-wide flag that every render reads: the settings publish
// each change of it (Load included) through the function given at
// construction, the one place where the flag is connected.
#pragma once

#include <functional>
#include <string>

#include "OptionsValues.h"
#include "Profile.h"

namespace ttx::viewer {

class CViewerSettings {
 public:
  static constexpr wchar_t kSection[] = L"Settings";
  static constexpr wchar_t kDefaultFontName[] = L"Lucida Console";

  // The profile MUST outlive the settings.
  CViewerSettings(const ui::CProfile& profile, std::function<void(bool)> publishAlternateCharacterSet);

  // Reads the preferences; a missing value gives its default, and an
  // integer other than 0 counts as on.
  void Load();
  // Writes "AutoSubPages", "ShowLinks", "FontName", "SyncOnStart",
  // "LiveTime", "fAlternateCharacterSet", in this order.  false when the
  // registry refused one (the others are still written).
  bool Save() const;

  // Empty: the local teletext server; else the machine of a remote one.
  std::wstring Server() const;
  // With the local server: register advise sinks (else poll).
  bool AdvisePageUpdate() const;

  bool AlternateCharacterSet() const { return m_alternateCharacterSet; }
  void SetAlternateCharacterSet(bool on);

  // The options dialog's values, and taking them back after OK.
  OptionsValues ForOptions() const;
  void ApplyOptions(const OptionsValues& values);

  bool autoSubPages = true;
  bool showLinks = true;
  std::wstring fontName = kDefaultFontName;
  bool syncOnStart = false;
  bool liveTime = true;

 private:
  const ui::CProfile& m_profile;
  std::function<void(bool)> m_publishAlternateCharacterSet;
  bool m_alternateCharacterSet = false;
};

}  // namespace ttx::viewer
