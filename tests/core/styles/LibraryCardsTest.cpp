// The built-in Library cards: which a text names, and the sentence the
// editor reads for each.

#include "core/styles/LibraryCatalog.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Passing no techniques and no items leaves just the built-in cards to match, so a name found here
// comes from the built-in list. The names keep the order in which mentions returns the cards.
std::vector<std::string> namesIn(const std::string& text) {
  std::vector<std::string> names;
  for (const LibraryEntry& card : LibraryCatalog::mentions(text, LibraryCatalog::entries({}, {})))
    names.push_back(card.name);
  return names;
}

TEST(LibraryCards, BuiltInsAreNamedInTheOrderOfTheText) {
  // An ASSERT, because front and back below need a list that isn't empty. The tests further down
  // also use 24 as the index of the first card that isn't built in.
  ASSERT_EQ(LibraryCatalog::builtIns().size(), 24u);
  EXPECT_EQ(LibraryCatalog::builtIns().front().id, "builtin-dissolve");
  EXPECT_EQ(LibraryCatalog::builtIns().back().id, "builtin-letterbox");
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // A name counts when its @ doesn't follow a letter and the name ends at a word's end: "(@Push)"
  // matches, while "a@Push", "@pushing" and "@Push2" don't. Names may hold a space, as in "Slow
  // push". Case is ignored and a second mention adds nothing, so "@Dissolve and @dissolve" gives
  // one card.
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
  // The sentence takes the card's own spelling, so "@film grain" in the text comes out as "@Film
  // grain". Two cards are joined by a single space.
  EXPECT_EQ(LibraryCatalog::explain(LibraryCatalog::mentions("@Dissolve into @film grain", LibraryCatalog::builtIns())),
            "@Dissolve is Korvessan's own transition: One shot fades through into the next. Use the transition edit "
            "with type dissolve. @Film grain is Korvessan's own effect: Fine moving grain over the picture. Use "
            "addEffect filter.grain on the clip (it's apart from the director's look).");
  EXPECT_EQ(LibraryCatalog::explain({}), "");
}

// Makes a technique in memory; nothing is written at its /t path, so the tokens given here are all
// the test supplies.
Technique technique(const std::string& id, JSONValue tokens) {
  return Technique{id, "/t/" + id, std::move(tokens)};
}

// Leaving song and part out makes an item that stands alone. A song name makes it one part of that
// song.
ShelfItem item(const std::string& file, ShelfItem::Kind kind, std::optional<std::string> song = std::nullopt,
               std::optional<std::string> part = std::nullopt) {
  ShelfItem i(file, kind, std::nullopt, std::nullopt, 0);
  i.song = std::move(song);
  i.part = std::move(part);
  return i;
}

// Lists the ids from index from onward, which lets a test skip the cards ahead of those it checks.
// A from past the end gives an empty list.
std::vector<std::string> ids(const std::vector<LibraryEntry>& cards, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < cards.size(); ++i) out.push_back(cards[i].id);
  return out;
}

TEST(LibraryCards, TechniquesGetFreeIconsAndNamesAlreadyTakenAreHidden) {
  EXPECT_EQ(LibraryCatalog::entries({}, {}), LibraryCatalog::builtIns());
  // Six techniques go in and five cards come out: "DISSOLVE" is the built-in Dissolve in other
  // letters, so it gets no card, while "Dissolve 2" is a name of its own.
  const auto cards =
      LibraryCatalog::entries({technique("dissolve", {{"name", "DISSOLVE"}}),
                               technique("d2", {{"name", "Dissolve 2"}, {"kind", "transition"}, {"icon", "wind"}}),
                               technique("w", {{"name", "Wind two"}, {"kind", "effect"}, {"icon", "wind"}}),
                               technique("own", {{"name", "Own"}, {"kind", "effect"}, {"icon", "star"}}),
                               technique("odd", {{"name", "Odd"}, {"kind", "sticker"}}),
                               technique("r", {{"name", "Steps"}, {"summary", "Does steps."}})},
                              {});
  ASSERT_EQ(cards.size(), 24u + 5u);
  struct Expect {
    std::string id, kind, icon, use;
  };
  // A free icon that was asked for is kept, as star is. "wind" isn't granted even to d2, the first
  // to ask, so d2 and w get spare icons, as do odd and r, which ask for none. A missing kind
  // becomes move, whose use is to follow the steps. An unknown kind such as sticker is kept and is
  // used on a clip.
  const std::vector<Expect> expected = {
      {"d2", "transition", "square.grid.3x3.fill", "the technique edit with name \"Dissolve 2\" and an editPoint"},
      {"w", "effect", "squareshape.split.3x3", "the technique edit with name \"Wind two\" and a clipID"},
      {"own", "effect", "star", "the technique edit with name \"Own\" and a clipID"},
      {"odd", "sticker", "rectangle.split.3x3", "the technique edit with name \"Odd\" and a clipID"},
      {"r", "move", "sparkles.rectangle.stack", "follow the steps of the technique Steps (korvessan_technique)"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    const LibraryEntry& card = cards[24 + i];
    EXPECT_EQ(card.id, expected[i].id);
    EXPECT_EQ(card.kind, expected[i].kind);
    EXPECT_EQ(card.icon, expected[i].icon);
    EXPECT_EQ(card.use, expected[i].use);
    EXPECT_TRUE(card.technique);
    EXPECT_FALSE(card.isBuiltIn());
  }
  EXPECT_EQ(LibraryCatalog::explain({cards.back()}),
            "@Steps is the move technique Steps: Does steps. Use follow the steps of the technique Steps "
            "(korvessan_technique).");

  // Past the 24 spare icons every technique gets the dashed square.
  std::vector<Technique> many;
  // The names T0 to T25 differ so that none is hidden. That makes 26 techniques, two more than
  // there are spare icons: index 23 takes the last spare, and 24 and 25 share the dashed square.
  for (int i = 0; i < 26; ++i) many.push_back(technique("t" + std::to_string(i), {{"name", "T" + std::to_string(i)}}));
  const auto crowded = LibraryCatalog::entries(many, {});
  EXPECT_EQ(crowded[24 + 23].icon, "capsule.portrait");
  EXPECT_EQ(crowded[24 + 24].icon, "square.dashed");
  EXPECT_EQ(crowded[24 + 25].icon, "square.dashed");
}

TEST(LibraryCards, SongsComeWithTheirPartsThenSingleItems) {
  // The order given here is deliberately not the order expected: Night Drive stands before Loose,
  // and its Drums before its Full mix.
  const std::vector<ShelfItem> items = {
      item("Bloom.wav", ShelfItem::Kind::music),
      item("bloom.png", ShelfItem::Kind::image),
      item("Night Drive Drums.wav", ShelfItem::Kind::music, "Night Drive", "Drums"),
      item("Night Drive.wav", ShelfItem::Kind::music, "Night Drive", "Full mix"),
      item("Steps Full.wav", ShelfItem::Kind::music, "Steps", "Full mix"),
      item("Door slam.wav", ShelfItem::Kind::effect, ""),
      item("Logo.png", ShelfItem::Kind::image),
      item("Loose stem.wav", ShelfItem::Kind::music, "Loose", std::nullopt),
  };
  // The technique named Steps takes that name, so the song Steps gets no card and neither does its
  // part "Steps Full.wav".
  const auto cards = LibraryCatalog::entries({technique("r", {{"name", "Steps"}})}, items);
  // 24 built-ins and one technique come first, so the shelf's cards start at 25. Each song is
  // followed by its parts, full mix first. Door slam has an empty song name and is listed as a
  // single sound. Neither Bloom file gets a card.
  EXPECT_EQ(ids(cards, 25),
            (std::vector<std::string>{"song:Loose", "sound:Loose stem.wav", "song:Night Drive", "sound:Night Drive.wav",
                                      "sound:Night Drive Drums.wav", "sound:Door slam.wav", "image:Logo.png"}));
  const LibraryEntry& song = cards[27];
  EXPECT_EQ(song.name, "Night Drive");
  ASSERT_TRUE(song.parts);
  EXPECT_EQ(song.parts->size(), 2u);
  // A song's card stands for its full mix, though Drums came first in the items.
  EXPECT_EQ(song.item->file, "Night Drive.wav");
  EXPECT_EQ(cards[29].name, "Night Drive Drums");
  EXPECT_EQ(cards[29].partOf, "Night Drive");
  EXPECT_EQ(cards[29].use,
            "korvessan_import with library \"Night Drive\", then placeMusic with parts [\"Drums\"], or "
            "parts to bring it in or out where the song plays");
  // A part's name is the song, a space and the part, so with no part the space stays at the end.
  // It shows again as the double space in the sentence below.
  EXPECT_EQ(cards[26].name, "Loose ") << "a part without a part name";
  EXPECT_NE(LibraryCatalog::explain({cards[26]}).find("@Loose  is the part of Loose, a song"), std::string::npos);
  EXPECT_EQ(cards[31].kind, "image");
  EXPECT_EQ(cards[31].icon, "photo");
}

TEST(LibraryCards, ItemsExplainWithTheirBeatAndNotes) {
  ShelfItem door = item("Door slam.wav", ShelfItem::Kind::effect);
  // The blanks and the line break around the note must be gone from the sentence, where the note
  // sits between the summary and the use.
  door.note = "  Keep it short.\n";
  EXPECT_EQ(LibraryCatalog::explain({LibraryCatalog::entry(door)}),
            "@Door slam is a sound effect in the director's library: Sound effect, not listened to yet. Keep it short. "
            "Use korvessan_import with library \"Door slam\" (the film gets its own copy), then overwrite it onto A3 "
            "where it lands.");

  ShelfItem loop = item("Loop.wav", ShelfItem::Kind::music);
  loop.source = "Artlist";
  // Having a measurement at all is what separates this item from the door above, which is "not
  // listened to yet". With steady false the sentence says there is no beat to cut on, then names
  // the source, then the use.
  loop.measured.emplace();
  loop.measured->steady = false;
  const std::string said = LibraryCatalog::explain({LibraryCatalog::entry(loop)});
  EXPECT_NE(said.find(" It has no steady beat to cut on. From Artlist. Use korvessan_import"), std::string::npos)
      << said;
  // An item that was never measured has no grid to describe, and the answer is an empty text.
  EXPECT_EQ(LibraryCatalog::grid(item("x.wav", ShelfItem::Kind::music)), "");
}

}  // namespace
}  // namespace korvessan
