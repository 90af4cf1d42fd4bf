// CLinkURL: a web address in the page text; activating it opens the browser.
#pragma once

#include <string>

#include "LinkItem.h"

namespace ttx {

class CLinkURL final : public CLinkItem {
 public:
  static CLinkItem* Create() { return new CLinkURL; }

  const std::string& URL() const { return m_url; }

  bool Activate(LinkWindow& window) override;
  // "www." or "http" and the unbroken text after it.
  LinkMatch Detect(const uint8_t* row, int position) override;
  std::optional<LinkMenuEntry> MenuEntry() const override;

 private:
  CLinkURL() = default;

  std::string m_url;
};

}  // namespace ttx
