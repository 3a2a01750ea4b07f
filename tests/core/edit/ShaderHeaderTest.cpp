/*
 * Feeds shader source text to ShaderHeader::params and colour strings to ShaderHeader::rgb, then
 * compares what comes back with exact values. Accepted sources are checked as lists of ShaderParam
 * in the order of their lines. Refused ones go through a helper that turns the thrown error into
 * its message, so the wording and the line number in it are part of what is fixed here. The locale
 * test changes process-wide state and has to put it back before its later assertions.
 */
#include "core/KorvessanError.hpp"
#include "core/db/TempFolder.hpp"
#include "core/edit/catalogue/ShaderHeader.hpp"
#include "core/json/Coding.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace korvessan::shaderheadertest {
using korvessan::testing::TempFolder;

namespace {

// Turns a refusal into a string the tests can compare in one step. An accepted source yields
// "(accepted)", which matches none of the expected messages, so a missing refusal shows up as a
// plain mismatch.
std::string refusal(const std::string& source) {
  try {
    ShaderHeader::params(source);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "shader_invalid");
    EXPECT_FALSE(e.index.has_value());
    return e.message();
  }
  return "(accepted)";
}

const std::string messageA =
    "a parameter is `// korvessan: param <name> <min> <max> <default>` or `\u2026 <name> color #RRGGBB`.";

}  // namespace

// Whitespace before the slashes may be spaces, tabs or a no-break space, and the space after them
// is optional. Block comments, the upper-case prefix and words other than param are passed over
// without an error, which is why eight lines give four parameters.
TEST(ShaderHeader, ReadsNumberAndColorLinesInOrder) {
  auto params = ShaderHeader::params(
      "// korvessan: param amount 0 1 0.5\n"
      "  \t// korvessan: param tint color #FF8800\n"
      "//korvessan:param gain 0 2 1\n"
      "\u00A0// korvessan: param lift -1.5e0 +2 -0.25\n"
      "// korvessan: note this shader is slow\n"
      "/* korvessan: param skipped 0 1 0 */\n"
      "// KORVESSAN: param skipped 0 1 0\n"
      "void main() {}\n");
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0], (ShaderParam{"amount", "number", 0.0, 1.0, JSONValue(0.5)}));
  EXPECT_EQ(params[1], (ShaderParam{"tint", "color", std::nullopt, std::nullopt, JSONValue("#FF8800")}));
  EXPECT_EQ(params[2], (ShaderParam{"gain", "number", 0.0, 2.0, JSONValue(1.0)}));
  EXPECT_EQ(params[3], (ShaderParam{"lift", "number", -1.5, 2.0, JSONValue(-0.25)}));
  // A color has no min or max, and the encoded object leaves both keys out instead of writing
  // nulls.
  EXPECT_EQ(encode(params[1]), json::parse(R"({"name":"tint","kind":"color","defaultValue":"#FF8800"})"));
  EXPECT_EQ(decode<ShaderParam>(encode(params[3])), params[3]);
  EXPECT_TRUE(ShaderHeader::params("").empty());
  // The leading # may be missing, and the default is kept as written instead of being normalised.
  EXPECT_EQ(ShaderHeader::params("// korvessan: param tint color FF8000")[0].defaultValue, JSONValue("FF8000"));
}

TEST(ShaderHeader, RefusesBadLinesWithTheirLineNumber) {
  struct Case {
    std::string source, message;
  } cases[] = {
      {"a\nb\nc\n// korvessan: param gain 0 2 3", "Line 4: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 1 1 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 2", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 2 1 4", "Line 1: gain needs a min, a max and a default between them."},
      // Non-finite and unreadable numbers never pass, whatever strtod would make of them.
      {"// korvessan: param gain 0 inf 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain -inf 2 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 2 nan", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 1e999 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 0x10 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 2,5 1", "Line 1: gain needs a min, a max and a default between them."},
      {"// korvessan: param gain 0 +-2 1", "Line 1: gain needs a min, a max and a default between them."},
      {"\n\n// korvessan: param tint color #FF80", "Line 3: a color parameter's default is #RRGGBB."},
      {"// korvessan: param tint color #FF8000 x", "Line 1: a color parameter's default is #RRGGBB."},
      {"// korvessan: param file 0 1 0", "Line 1: " + messageA},
      {"// korvessan: param 2x 0 1 0", "Line 1: " + messageA},
      {"// korvessan: param gain", "Line 1: " + messageA},
      {"// korvessan: param amount 0 1 0\n\n\n\n\n\n// korvessan: param amount 0 1 0",
       "Line 7: amount is declared twice."},
      // The first refusal ends the reading.
      {"// korvessan: param 2x 0 1 0\n// korvessan: param a 1 1 1", "Line 1: " + messageA},
  };
  for (const auto& c : cases) {
    // Names the failing row in the output, since the rows share one assertion.
    SCOPED_TRACE(c.source);
    EXPECT_EQ(refusal(c.source), c.message);
  }
}

// The names p0 to p16 all differ, so the seventeenth fails on the count and not as a duplicate.
// Its message carries no line number.
TEST(ShaderHeader, SixteenParametersPassSeventeenDoNot) {
  std::string source;
  for (int i = 0; i < 16; ++i) source += "// korvessan: param p" + std::to_string(i) + " 0 1 0\n";
  EXPECT_EQ(ShaderHeader::params(source).size(), 16u);
  EXPECT_EQ(refusal(source + "// korvessan: param p16 0 1 0\n"), "A shader takes up to 16 parameters.");
}

TEST(ShaderHeader, OnlyLineFeedsEndLines) {
  // CR LF files read as a single line: the second declaration lands in the first's words.
  EXPECT_EQ(refusal("// korvessan: param a 0 1 0\r\n// korvessan: param b 0 1 0"),
            "Line 1: a needs a min, a max and a default between them.");
  // A header further down a CR LF file is inside its one line, which is no header line.
  EXPECT_TRUE(ShaderHeader::params("#version 300 es\r\n\r\n// korvessan: param gain 0 2 3\r\nvoid f() {}\r\n").empty());
  EXPECT_EQ(refusal("// a gain\r\n\r\n// korvessan: param gain 0 2 3\r\n"),
            "Line 1: gain needs a min, a max and a default between them.");
  // A lone line feed still ends a line, after a CR LF run too.
  EXPECT_EQ(refusal("x\r\ny\n\n// korvessan: param gain 0 2 3"),
            "Line 3: gain needs a min, a max and a default between them.");
}

TEST(ShaderHeader, NumbersIgnoreTheLocale) {
  // A null locale argument only asks for the current setting and changes nothing.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string it returned before.
  std::string saved = previous ? previous : "C";
  // A locale that writes "0,25": the installed one, else one compiled for the
  // test from the system's locale sources.
  TempFolder locales;
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    // Skips instead of failing where the locale can't be built. The failed setlocale above left
    // the current locale as it was, so there is nothing to restore here.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no German locale and no locale sources to make one";
    // The C library looks for compiled locales in this directory. The variable is needed only
    // while setlocale loads, and it is removed before the result is asserted so that it doesn't
    // outlast a failure.
    setenv("LOCPATH", locales.path().c_str(), 1);
    const bool made = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    ASSERT_TRUE(made);
  }
  // Proves the premise. If the decimal point were still a full stop, the checks below would pass
  // without testing anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  auto params = ShaderHeader::params("// korvessan: param amount 0.25 1.5 0.75");
  // Restored before the assertions that follow: a failing ASSERT leaves the function at once, and
  // the comma would then stay in force for later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].min, 0.25);
  EXPECT_EQ(params[0].defaultValue, JSONValue(0.75));
}

// Each pair of hex digits is divided by 255: 14 is 20, so 20/255, and 80 is 128, so 128/255. The #
// is optional, but exactly six hex digits have to follow it.
TEST(ShaderHeader, ReadsColours) {
  auto grey = ShaderHeader::rgb("#141414");
  ASSERT_TRUE(grey);
  EXPECT_EQ(*grey, (std::array<double, 3>{20 / 255.0, 20 / 255.0, 20 / 255.0}));
  EXPECT_EQ(ShaderHeader::rgb("141414"), grey);
  EXPECT_EQ(ShaderHeader::rgb("#FF8000"), (std::array<double, 3>{1, 128 / 255.0, 0}));
  for (const char* bad : {"#14141", "##141414", "#GG0000", "", "#1414141"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ShaderHeader::rgb(bad));
  }
}

}  // namespace korvessan::shaderheadertest
