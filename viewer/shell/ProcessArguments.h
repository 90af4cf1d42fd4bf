// The arguments of the running program's command line, split by the
// platform's rules, without the program's own name.
#pragma once

#include <string>
#include <vector>

namespace ttx::shell {

std::vector<std::wstring> ProcessArguments();

}  // namespace ttx::shell
