// The detector list of the build.
#include "LinkDetectors.h"

#include <algorithm>

#include "LinkMailTo.h"
#include "LinkPage.h"
#include "LinkPhoneNumber.h"
#include "LinkURL.h"

namespace ttx {

std::vector<LinkFactory> AllTextDetectors() {
  return {&CLinkPage::Create, &CLinkMailTo::Create, &CLinkURL::Create, &CLinkPhoneNumber::Create};
}

std::vector<LinkFactory> DetectorList(bool telephonyAvailable) {
  // Page text is not scanned unless the build asks for it: digits and
  // addresses in teletext are often not meant as links.
  std::vector<LinkFactory> list = TTX_TEXT_LINK_DETECTORS ? AllTextDetectors() : std::vector<LinkFactory>{};
  if (!telephonyAvailable) std::erase(list, LinkFactory{&CLinkPhoneNumber::Create});
  return list;
}

}  // namespace ttx
