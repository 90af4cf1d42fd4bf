/*
 * Reads the page window's preferences from the profile, using defaults for missing values, and
 * writes them back. It converts them to and from the options dialog's values. The alternate
 * character set is only ever set through SetAlternateCharacterSet, so Load and ApplyOptions both
 * publish it through the stored function.
 */
#include "ViewerSettings.h"

namespace ttx::viewer {

namespace {

// Any nonzero integer counts as on, so a profile value of 2 or -1 reads as true.
bool IsOn(int value) { return value != 0; }

}  // namespace

CViewerSettings::CViewerSettings(const ui::CProfile& profile, std::function<void(bool)> publishAlternateCharacterSet)
    : m_profile(profile), m_publishAlternateCharacterSet(std::move(publishAlternateCharacterSet)) {}

void CViewerSettings::Load() {
  autoSubPages = IsOn(m_profile.GetProfileInt(kSection, L"AutoSubPages", 1));
  showLinks = IsOn(m_profile.GetProfileInt(kSection, L"ShowLinks", 1));
  fontName = m_profile.GetProfileString(kSection, L"FontName", kDefaultFontName);
  syncOnStart = IsOn(m_profile.GetProfileInt(kSection, L"SyncOnStart", 0));
  liveTime = IsOn(m_profile.GetProfileInt(kSection, L"LiveTime", 1));
  // Goes through the setter, so the loaded value is also published.
  SetAlternateCharacterSet(IsOn(m_profile.GetProfileInt(kSection, L"fAlternateCharacterSet", 0)));
}

bool CViewerSettings::Save() const {
  // Each write uses &=, so it still runs after an earlier one fails.
  bool saved = m_profile.WriteProfileInt(kSection, L"AutoSubPages", autoSubPages);
  saved &= m_profile.WriteProfileInt(kSection, L"ShowLinks", showLinks);
  saved &= m_profile.WriteProfileString(kSection, L"FontName", fontName.c_str());
  saved &= m_profile.WriteProfileInt(kSection, L"SyncOnStart", syncOnStart);
  saved &= m_profile.WriteProfileInt(kSection, L"LiveTime", liveTime);
  saved &= m_profile.WriteProfileInt(kSection, L"fAlternateCharacterSet", m_alternateCharacterSet);
  return saved;
}

std::wstring CViewerSettings::Server() const { return m_profile.GetProfileString(kSection, L"Server", L""); }

bool CViewerSettings::AdvisePageUpdate() const {
  // A missing value defaults to 1, so advising is on unless the profile turns it off.
  return IsOn(m_profile.GetProfileInt(kSection, L"AdvisePageUpdate", 1));
}

void CViewerSettings::SetAlternateCharacterSet(bool on) {
  m_alternateCharacterSet = on;
  // With no function given, the flag is only stored.
  if (m_publishAlternateCharacterSet) m_publishAlternateCharacterSet(on);
}

OptionsValues CViewerSettings::ForOptions() const {
  OptionsValues values;
  values.fontName = fontName;
  // The dialog's index 1 means following new subpages automatically; 0 means not following them.
  values.subPagesIndex = autoSubPages ? 1 : 0;
  values.alternateCharacterSet = m_alternateCharacterSet;
  values.syncOnStart = syncOnStart;
  values.liveTime = liveTime;
  return values;
}

void CViewerSettings::ApplyOptions(const OptionsValues& values) {
  fontName = values.fontName;
  liveTime = values.liveTime;
  // Any index other than 1 turns following off, so an index of 2 gives false.
  autoSubPages = values.subPagesIndex == 1;
  syncOnStart = values.syncOnStart;
  SetAlternateCharacterSet(values.alternateCharacterSet);
}

}  // namespace ttx::viewer
