// Command lines of the tools: options "--name value", "--name=value", flags
// "--name" and positional arguments.  Anything the tool did not declare is
// refused, so a typing error never passes silently as a default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ttx::tools {

struct OptionInfo {
  const char* name;       // without the leading "--"
  const char* valueName;  // shown in the usage; null for a flag
  const char* help;
};

class CCommandLine {
 public:
  // `synopsis` follows the program name in the usage line; `about` is one
  // sentence on what the tool does.  "--help" is declared by itself.
  CCommandLine(std::string program, std::string synopsis, std::string about, std::vector<OptionInfo> options);

  // Parses argv[1..argc-1].  false, with Error(), for an unknown or repeated
  // option, a flag given a value, or an option missing its value.  "--" ends
  // the options; a lone "-" is positional.
  bool Parse(int argc, const char* const* argv);

  bool Has(std::string_view name) const;
  // The option's value, or `fallback` when it was not given.
  std::string Text(std::string_view name, const std::string& fallback) const;
  // The option's value as a decimal integer within lo..hi, or `fallback`
  // when it was not given.  false, with Error(), when it is not such a number.
  bool Number(std::string_view name, int64_t lo, int64_t hi, int64_t fallback, int64_t* value);

  const std::vector<std::string>& Positional() const { return m_positional; }
  const std::string& Error() const { return m_error; }

  std::string Usage() const;
  // Prints "program: message" and the usage to stderr; returns the exit
  // code for a bad command line (2).
  int Refuse(const std::string& message) const;
  // Prints "program: message" to stderr; returns the exit code for a
  // failure at work (1).
  int Fail(const std::string& message) const;

 private:
  const OptionInfo* Find(std::string_view name) const;
  const std::string* Given(std::string_view name) const;

  std::string m_program;
  std::string m_synopsis;
  std::string m_about;
  std::vector<OptionInfo> m_options;
  std::vector<std::pair<std::string, std::string>> m_given;  // name, value ("" for a flag)
  std::vector<std::string> m_positional;
  std::string m_error;
};

}  // namespace ttx::tools
