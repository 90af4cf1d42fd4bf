// Command lines of the tools.
#include "CommandLine.h"

#include <charconv>
#include <cstdio>

namespace ttx::tools {

CCommandLine::CCommandLine(std::string program, std::string synopsis, std::string about,
                           std::vector<OptionInfo> options)
    : m_program(std::move(program)),
      m_synopsis(std::move(synopsis)),
      m_about(std::move(about)),
      m_options(std::move(options)) {
  m_options.push_back({"help", nullptr, "show this help and exit"});
}

// An argument is positional once "--" has been seen, when it is shorter than two characters, or
// when it does not start with "--". A lone "-" is therefore positional, while "-x" before "--" is
// refused as an unknown option.
bool CCommandLine::Parse(int argc, const char* const* argv) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
        m_error = "unknown option " + std::string(arg);
        return false;
      }
      m_positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // The name runs from after "--" to the first '=', or to the end when there is none. For
    // example, "--rate=20" gives the name "rate" and the value "20".
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
    const OptionInfo* option = Find(name);
    if (option == nullptr) {
      m_error = "unknown option --" + std::string(name);
      return false;
    }
    // Only the first occurrence is kept in m_given, so Given() and everything built on it sees a
    // single value per name.
    if (Given(name) != nullptr) {
      m_error = "option --" + std::string(name) + " given twice";
      return false;
    }
    std::string value;
    if (option->valueName == nullptr) {
      if (equals != std::string_view::npos) {
        m_error = "option --" + std::string(name) + " takes no value";
        return false;
      }
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      m_error = "option --" + std::string(name) + " needs a value (" + option->valueName + ")";
      return false;
    }
    // A flag is recorded with an empty value; Has() looks only at the name.
    m_given.emplace_back(std::string(name), std::move(value));
  }
  return true;
}

bool CCommandLine::Has(std::string_view name) const { return Given(name) != nullptr; }

std::string CCommandLine::Text(std::string_view name, const std::string& fallback) const {
  const std::string* value = Given(name);
  return value != nullptr ? *value : fallback;
}

bool CCommandLine::Number(std::string_view name, int64_t lo, int64_t hi, int64_t fallback, int64_t* value) {
  const std::string* text = Given(name);
  if (text == nullptr) {
    *value = fallback;
    return true;
  }
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars reads base 10, takes a leading '-' but no '+' or spaces, and leaves *value
  // unchanged on a parse error.
  const auto [end, ec] = std::from_chars(first, last, *value);
  // The end check refuses trailing text such as "20x". The range check runs on a successfully
  // parsed number, so "-5" with lo 0 is refused here.
  if (ec != std::errc() || end != last || text->empty() || *value < lo || *value > hi) {
    m_error = "option --" + std::string(name) + " needs a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ", not \"" + *text + "\"";
    return false;
  }
  return true;
}

std::string CCommandLine::Usage() const {
  std::string text = "usage: " + m_program + " " + m_synopsis + "\n" + m_about + "\n\noptions:\n";
  for (const OptionInfo& option : m_options) {
    std::string left = std::string("  --") + option.name;
    if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
    // The option column is padded to 26 characters so the help texts line up. For example, "
    // --rate N" (10 characters) is padded with 16 spaces, while a longer column gets just two
    // spaces.
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += "  ";
    text += left + option.help + "\n";
  }
  return text;
}

int CCommandLine::Refuse(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n\n%s", m_program.c_str(), message.c_str(), Usage().c_str());
  return 2;
}

int CCommandLine::Fail(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n", m_program.c_str(), message.c_str());
  return 1;
}

// Linear search over the declared options, including the "help" entry added by the constructor.
const OptionInfo* CCommandLine::Find(std::string_view name) const {
  for (const OptionInfo& option : m_options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const std::string* CCommandLine::Given(std::string_view name) const {
  for (const auto& [given, value] : m_given) {
    if (given == name) return &value;
  }
  return nullptr;
}

}  // namespace ttx::tools
