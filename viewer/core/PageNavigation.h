// Going from page to page without a window: the next and previous page
// numbers, and the page number typed digit by digit.  Portable.
#pragma once

#include <optional>
#include <string>

#include "PageAddress.h"

namespace ttx {

// The page after `current` on subpage 0: the low digit runs 0-9 (a
// hexadecimal page such as 0x3A goes on to 0x40), after 0x99 the next
// magazine starts at 0x00 and magazine 8 (written 0) follows 7, 0 is
// followed by 1.  Channel and file name are kept.
PageAddress NextPageAddress(const PageAddress& current);
// The page before `current` on subpage 0: a low digit above 9 becomes 9,
// before 0x00 the previous magazine ends at 0x99 (0 wraps to 7).
PageAddress PreviousPageAddress(const PageAddress& current);

// The digits of a page number being typed: '1'-'8' start it, '0' and '9'
// only follow; Backspace takes the last digit back.  Three digits make the
// page number.
class PageNumberEntry {
 public:
  static constexpr size_t kDigits = 3;

  // Takes a typed character.  False for a character that is no part of a
  // page number (the digits are unchanged); a digit that may not come now
  // is taken and ignored.
  bool Type(wchar_t character);
  // The address of the three digits (subpage 0, current station), when
  // they are complete.
  std::optional<PageAddress> Address() const;
  void Clear() { m_digits.clear(); }

  const std::string& Digits() const { return m_digits; }
  bool Empty() const { return m_digits.empty(); }

 private:
  std::string m_digits;
};

}  // namespace ttx
