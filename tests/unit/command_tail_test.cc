// TOVRIME.EXE's command tail: "/?" as a word of its own asks for the usage, anything else is
// ignored and the report runs.
#include <gtest/gtest.h>

#include <string_view>

#include "dos/command_tail.h"

namespace tovrime::dos {
namespace {

TEST(CommandTailTest, OnlyAWordThatIsSlashQuestionMarkAsksForTheUsage) {
  struct Case {
    std::string_view tail;  // as the PSP holds it, without its CR
    bool usage;
  };
  const Case cases[] = {
      {"", false},     {" /?", true},   {"/?", true},    {"\t/?\t", true}, {" X /?", true},
      {" /? X", true}, {" /??", false}, {" ?/", false},  {" /", false},    {" -?", false},
      {" /H", false},  {" X/?", false}, {" /?X", false}, {"  ", false},    {" ?", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asksForUsage(c.tail), c.usage) << '"' << c.tail << '"';
  }
}

}  // namespace
}  // namespace tovrime::dos
