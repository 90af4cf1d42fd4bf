// Next and previous page numbers and page-number entry.
#include "PageNavigation.h"

namespace ttx {

namespace {

constexpr uint8_t kMagazineCount = 8;
constexpr uint8_t kLastPage = 0x99;
constexpr wchar_t kBackspace = L'\b';

PageAddress OnSubPageZero(const PageAddress& current) {
  PageAddress address = current;
  address.SubPage = 0;
  return address;
}

}  // namespace

PageAddress NextPageAddress(const PageAddress& current) {
  PageAddress next = OnSubPageZero(current);
  // 0x99 and any higher hexadecimal page end the magazine: 0x99 on magazine 7 goes to 0x00 on
  // magazine 0, which is magazine 8.
  if (next.Page > 0x98) {
    next.Page = 0x00;
    next.Magazine = static_cast<uint8_t>((next.Magazine + 1) % kMagazineCount);
    return next;
  }
  next.Page = static_cast<uint8_t>(next.Page + 1);
  // A low digit past 9 carries: 0x39 becomes 0x3A and then 0x40.
  if ((next.Page & 0x0F) > 9) next.Page = static_cast<uint8_t>((next.Page & 0xF0) + 0x10);
  return next;
}

PageAddress PreviousPageAddress(const PageAddress& current) {
  PageAddress previous = OnSubPageZero(current);
  if (previous.Page == 0x00) {
    previous.Page = kLastPage;
    // Adding kMagazineCount before subtracting keeps the modulo away from a negative value:
    // magazine 0 goes back to 7.
    previous.Magazine = static_cast<uint8_t>((previous.Magazine + kMagazineCount - 1) % kMagazineCount);
    return previous;
  }
  previous.Page = static_cast<uint8_t>(previous.Page - 1);
  // Example: 0x40 becomes 0x3F, then 0x39.
  if ((previous.Page & 0x0F) > 9) previous.Page = static_cast<uint8_t>((previous.Page & 0xF0) | 0x09);
  return previous;
}

bool PageNumberEntry::Type(wchar_t character) {
  if (character == kBackspace) {
    if (!m_digits.empty()) m_digits.pop_back();
    return true;
  }
  if (character < L'0' || character > L'9') return false;
  const bool firstDigit = m_digits.empty();
  const bool startsNumber = character >= L'1' && character <= L'8';
  // A leading 0 or 9, or a fourth digit, is swallowed: the call returns true, but the digits stay
  // as they were.
  if ((firstDigit && !startsNumber) || m_digits.size() >= kDigits) return true;
  m_digits.push_back(static_cast<char>(character));
  return true;
}

std::optional<PageAddress> PageNumberEntry::Address() const {
  if (m_digits.size() != kDigits) return std::nullopt;
  const auto digit = [&](size_t index) { return static_cast<uint8_t>(m_digits[index] - '0'); };
  // Magazine 8 is transmitted as 0; the page is two BCD digits.
  const uint8_t magazine = static_cast<uint8_t>(digit(0) % kMagazineCount);
  const uint8_t page = static_cast<uint8_t>(digit(1) << 4 | digit(2));
  return PageAddress{kCurrentStation, magazine, page, 0, {}};
}

}  // namespace ttx
