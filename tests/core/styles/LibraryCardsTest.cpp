// The built-in Library cards: which a text names, and the sentence the
// editor reads for each.

#include "core/styles/LibraryCatalog.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

std::vector<std::string> namesIn(const std::string& text) {
  std::vector<std::string> names;
  for (const LibraryEntry& card : LibraryCatalog::mentions(text, LibraryCatalog::all())) names.push_back(card.name);
  return names;
}

TEST(LibraryCards, BuiltInsAreNamedInTheOrderOfTheText) {
  ASSERT_EQ(LibraryCatalog::builtIns().size(), 24u);
  EXPECT_EQ(LibraryCatalog::builtIns().front().id, "builtin-dissolve");
  EXPECT_EQ(LibraryCatalog::builtIns().back().id, "builtin-letterbox");
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"see @push here", {"Push"}},
      {"@pushing, a@Push and @Push2", {}},
      {"(@Push)", {"Push"}},
      {"@Push then @Slow push", {"Push", "Slow push"}},
      {"@Dissolve and @dissolve again", {"Dissolve"}},
      {"Dissolve, no at sign", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(namesIn(c.text), c.names);
  }
}

TEST(LibraryCards, EachCardExplainsWhatItIsAndHowToUseIt) {
  EXPECT_EQ(LibraryCatalog::explain(LibraryCatalog::mentions("@Dissolve into @film grain", LibraryCatalog::all())),
            "@Dissolve is Korvessan's own transition: One shot fades through into the next. Use the transition edit "
            "with type dissolve. @Film grain is Korvessan's own effect: Fine moving grain over the picture. Use "
            "addEffect filter.grain on the clip (it's apart from the director's look).");
  EXPECT_EQ(LibraryCatalog::explain({}), "");
}

}  // namespace
}  // namespace korvessan
