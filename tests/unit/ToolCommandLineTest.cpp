// The tools' command lines: what is accepted, and every way a command line
// is refused, each with the reason the user sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace ttx::tools {
namespace {

// Count and name take a value, whose name (N, TEXT) appears in usage and errors. Loud has a null
// value name, which makes it a flag.
CCommandLine MakeCommandLine() {
  return CCommandLine("tool", "[options] FILE", "Does things.",
                      {{"count", "N", "how many"}, {"name", "TEXT", "what"}, {"loud", nullptr, "a flag"}});
}

// Puts the program name in front as argv[0], so each test lists only the arguments and argc counts
// the name too.
bool Parse(CCommandLine& command, std::vector<const char*> args) {
  args.insert(args.begin(), "tool");
  return command.Parse(static_cast<int>(args.size()), args.data());
}

// A value is split at its first '=', so --name=a=b gives "a=b". "--" ends the options, after which
// --out.dump and the lone "-" are positional. A positional may come before the options.
TEST(ToolCommandLine, AcceptsOptionsFlagsAndPositionals) {
  CCommandLine command = MakeCommandLine();
  ASSERT_TRUE(Parse(command, {"in.t42", "--count", "12", "--name=a=b", "--loud", "--", "--out.dump", "-"}))
      << command.Error();
  EXPECT_TRUE(command.Has("loud"));
  EXPECT_FALSE(command.Has("help"));
  EXPECT_EQ(command.Text("name", "x"), "a=b");
  EXPECT_EQ(command.Text("missing", "fallback"), "fallback");
  int64_t count = 0;
  EXPECT_TRUE(command.Number("count", 1, 20, 5, &count));
  EXPECT_EQ(count, 12);
  EXPECT_EQ(command.Positional(), (std::vector<std::string>{"in.t42", "--out.dump", "-"}));
}

// With no --count given, Number writes the fallback 5 and still returns true.
TEST(ToolCommandLine, NumbersTakeTheirFallbackWhenAbsent) {
  CCommandLine command = MakeCommandLine();
  ASSERT_TRUE(Parse(command, {}));
  int64_t count = 0;
  EXPECT_TRUE(command.Number("count", 1, 20, 5, &count));
  EXPECT_EQ(count, 5);
}

// Each refused line makes Parse return false with this exact text in Error(). A repeat is caught
// even when the two forms differ (--count 1, then --count=2).
TEST(ToolCommandLine, RefusesMalformedCommandLines) {
  const struct {
    const char* name;
    std::vector<const char*> args;
    const char* error;
  } kCases[] = {
      {"unknown option", {"--colour", "red"}, "unknown option --colour"},
      {"single dash option", {"-c"}, "unknown option -c"},
      {"repeated option", {"--count", "1", "--count=2"}, "option --count given twice"},
      {"flag with value", {"--loud=yes"}, "option --loud takes no value"},
      {"missing value", {"--name"}, "option --name needs a value (TEXT)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CCommandLine command = MakeCommandLine();
    EXPECT_FALSE(Parse(command, c.args));
    EXPECT_EQ(command.Error(), c.error);
  }
}

// Parse accepts any text as a value, and the value is only judged when Number is called. Out of
// range, signed, empty, trailing junk, fractions, hex, leading space and int64 overflow are all
// refused, and the message quotes the raw text.
TEST(ToolCommandLine, RefusesNumbersOutOfRangeOrNotNumbers) {
  for (const char* text : {"0", "21", "-1", "", "12a", "1.5", "0x10", " 3", "99999999999999999999"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    CCommandLine command = MakeCommandLine();
    ASSERT_TRUE(Parse(command, {"--count", text}));
    int64_t count = 77;
    EXPECT_FALSE(command.Number("count", 1, 20, 5, &count));
    EXPECT_EQ(command.Error(), std::string("option --count needs a whole number from 1 to 20, not \"") + text + "\"");
  }
}

// Usage begins with "usage: ", the name and synopsis, then the description. It lists each option
// with its value name, and also --help, which MakeCommandLine never declares.
TEST(ToolCommandLine, UsageListsEveryOptionAndHelp) {
  const std::string usage = MakeCommandLine().Usage();
  EXPECT_EQ(usage.rfind("usage: tool [options] FILE\nDoes things.\n", 0), 0u) << usage;
  for (const char* line : {"--count N", "--name TEXT", "--loud", "--help"}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace ttx::tools
