// CLinkMailTo: an e-mail address in the page text; activating it opens the
// user's mail program on a new message to the address.
#pragma once

#include <string>

#include "LinkItem.h"

namespace ttx {

class CLinkMailTo final : public CLinkItem {
 public:
  static CLinkItem* Create() { return new CLinkMailTo; }

  const std::string& Address() const { return m_address; }

  bool Activate(LinkWindow& window) override;
  // At an "@": the unbroken text around it, with a "." after the "@".
  LinkMatch Detect(const uint8_t* row, int position) override;
  std::optional<LinkMenuEntry> MenuEntry() const override;

 private:
  CLinkMailTo() = default;

  std::string m_address;
};

}  // namespace ttx
