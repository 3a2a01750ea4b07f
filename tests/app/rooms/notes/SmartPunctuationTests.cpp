// Quotes and dashes as the director types them in a note: what each typed
// mark becomes by what stands before it, and where it stays as typed (a
// mention's name as stored, a time, a path, a paste).
#include "app/rooms/notes/SmartPunctuation.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using SmartPunctuation::Edit;

namespace {

LibraryEntry soundNamed(std::string name) {
  return {"lib-" + name, std::move(name), "sound", "", "", ""};
}

TEST(SmartPunctuation, TypedMarksBecomeTypographicWhereTheyMayAndStayWhereTheyMust) {
  const QString open2 = QStringLiteral("\u201C"), close2 = QStringLiteral("\u201D");
  const QString open1 = QStringLiteral("\u2018"), close1 = QStringLiteral("\u2019");
  const QString dash = QStringLiteral("\u2014");
  const std::vector<LibraryEntry> names = {soundNamed("Director's Cut"), soundNamed("Rain -- far"),
                                           soundNamed("Mara\u2019s Walk"), soundNamed("Scene 12")};
  struct Case {
    const char* what;
    QString text;  // before the mark, the caret at `caret`
    int caret;
    QString typed;
    std::optional<Edit> edit;
  };
  const std::vector<Case> cases = {
      {"a quote at the start opens", "", 0, "\"", Edit{0, 1, open2}},
      {"after a space it opens", "say ", 4, "\"", Edit{4, 1, open2}},
      {"after a bracket it opens", "(", 1, "\"", Edit{1, 1, open2}},
      {"after a letter it closes", "say \u201Cwait", 9, "\"", Edit{9, 1, close2}},
      {"after a full stop it closes", "\u201Cwait.", 6, "\"", Edit{6, 1, close2}},
      {"a single quote after a space opens", "she said ", 9, "'", Edit{9, 1, open1}},
      {"an apostrophe in a word", "don", 3, "'", Edit{3, 1, close1}},
      {"a single quote after a word closes", "\u2018wait", 5, "'", Edit{5, 1, close1}},
      {"two hyphens make an em dash", "hold on -", 9, "-", Edit{8, 2, dash}},
      {"one hyphen stays", "close", 5, "-", std::nullopt},
      {"other characters stay", "a", 1, "x", std::nullopt},
      // A mention's name is compared as stored.
      {"typing a stored name with an apostrophe", "see @Director", 13, "'", std::nullopt},
      {"typing a stored name with two hyphens", "@Rain -", 7, "-", std::nullopt},
      {"a stored name with a typographic apostrophe", "@Mara", 5, "'", Edit{5, 1, close1}},
      {"inside a mention the text holds", "@Scene 12 now", 4, "'", std::nullopt},
      {"after a whole mention", "@Scene 12", 9, "'", Edit{9, 1, close1}},
      // Times: 0:12, 1:02:03.
      {"inside a time", "at 0:12", 5, "'", std::nullopt},
      {"inside a time with hours", "1:02:03", 4, "\"", std::nullopt},
      {"two hyphens inside a time", "1:02-:03", 5, "-", std::nullopt},
      {"a quote after a time closes", "at 0:12", 7, "\"", Edit{7, 1, close2}},
      {"digits without a colon are no time", "5", 1, "'", Edit{1, 1, close1}},
      // Paths.
      {"two hyphens inside a path", "~/Videos/a-b.mov", 11, "-", std::nullopt},
      {"an apostrophe inside a path", "/tmp/dont", 8, "'", std::nullopt},
      {"two hyphens after a word with no path", "a-b", 2, "-", Edit{1, 2, dash}},
      // What is pasted, or an input method's text, is kept whole.
      {"a pasted quotation", "see ", 4, "\"/tmp/a--b\"", std::nullopt},
      {"a pasted pair of hyphens", "hold ", 5, "--", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SmartPunctuation::substitute(c.text, c.caret, c.typed, names), c.edit);
  }
}

}  // namespace
