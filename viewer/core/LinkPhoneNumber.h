// CLinkPhoneNumber: a telephone number in the page text; activating it
// dials the number.
#pragma once

#include <string>

#include "LinkItem.h"

namespace ttx {

class CLinkPhoneNumber final : public CLinkItem {
 public:
  static CLinkItem* Create() { return new CLinkPhoneNumber; }

  // The digits with single separators between them, blanks as spaces.
  const std::string& Number() const { return m_number; }

  bool Activate(LinkWindow& window) override;
  // At least 6 digits, grouped by single "-" or blanks.
  LinkMatch Detect(const uint8_t* row, int position) override;
  std::optional<LinkMenuEntry> MenuEntry() const override;

 private:
  CLinkPhoneNumber() = default;

  std::string m_number;
};

}  // namespace ttx
