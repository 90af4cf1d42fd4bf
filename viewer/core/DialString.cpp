// The destination of a telephone call.
#include "DialString.h"

namespace ttx {

// Cut to kDialStringSize - 1 characters so the text and its terminating zero fit one buffer.
std::string_view FitDialBuffer(std::string_view text) { return text.substr(0, kDialStringSize - 1); }

std::string DialString(std::string_view number, std::string_view countryCode) {
  const std::string_view fitted = FitDialBuffer(number);
  // Only a number that still starts with "+" after the cut is returned as it stands.
  if (!fitted.empty() && fitted.front() == '+') return std::string(fitted);
  std::string rewritten = "+";
  rewritten.append(countryCode).append(" ").append(fitted);
  // Cut again: the prefix can push a 255-character number past the limit.
  return std::string(FitDialBuffer(rewritten));
}

}  // namespace ttx
