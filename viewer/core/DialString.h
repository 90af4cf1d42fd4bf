// The destination handed to the call manager for a telephone number found in
// the page text.  Portable: the telephony glue fills the country code from
// the user's location and passes the result on as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ttx {

// The telephony calls take their texts in buffers of this size, the
// terminating zero included; longer texts are cut to fit.
inline constexpr size_t kDialStringSize = 256;

// `number` unchanged when it is in international form ("+" first), else
// "+", `countryCode`, a space and `number` as it stood on the page (the
// city code is not used: numbers on a page carry their own area code).
// At most kDialStringSize - 1 characters: the number is cut first, then the
// rewritten text.
std::string DialString(std::string_view number, std::string_view countryCode);

// `text` cut to at most kDialStringSize - 1 characters.
std::string_view FitDialBuffer(std::string_view text);

}  // namespace ttx
