// The cut room's note composer in the running application: a mark opens
// its note for writing, Return keeps the words, and the room has the keys
// again at once, so the next N drops the next mark; quotes and dashes are
// kept as typographic marks and a misspelt word takes the dictionary's guess.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A film of one take and its first cut, open in the cut room.
void openCutRoom(DesktopSession& desk) {
  const fs::path take = desk.root.path() / "harbour.mov";
  {
    const ChildRun made = makeTestPattern(take, 20);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    auto film = filmOfOneTake(desk.film, take, 20);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  // No editor of Korvessan's own to ask about: nothing covers the room.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "cutRoom"); })) << "no cut room";
}

}  // namespace

TEST(NoteComposerDesktop, ReturnKeepsTheWordsAndGivesTheKeysBackToTheCutRoom) {
  DesktopSession desk;
  openCutRoom(desk);
  if (HasFatalFailure()) return;

  const auto composer = [](const JSONValue& t) { return named(t, "noteEditor"); };
  desk.key("n");
  ASSERT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM comments") == "1"; })) << "N dropped no mark";
  ASSERT_TRUE(desk.waitForItem(composer)) << "the mark's note did not open for writing";
  desk.type("Tighter");
  desk.key("Return");
  ASSERT_TRUE(desk.waitForItem([&](const JSONValue& t) -> const JSONValue* { return composer(t) ? nullptr : &t; }))
      << "Return left the composer open";
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT COUNT(*) FROM comments WHERE CAST(payload AS TEXT) LIKE '%Tighter%'") == "1";
  })) << "the words were not kept";

  // The room holds the keys again: N drops the next mark and opens it.
  desk.key("n");
  EXPECT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM comments") == "2"; }, 30s))
      << "N after Return dropped no mark: the cut room did not have the keys";
}

TEST(NoteComposerDesktop, TypedQuotesAndDashesAreKeptTypographicAndAGuessMendsAMisspeltWord) {
  DesktopSession desk;
  openCutRoom(desk);
  if (HasFatalFailure()) return;
  desk.key("n");
  const std::optional<JSONValue> editor = desk.waitForItem([](const JSONValue& t) { return named(t, "noteEditor"); });
  ASSERT_TRUE(editor) << "the mark's note did not open for writing";
  desk.type("pauze before \"wait\" -- hold it");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "misspeltMark"); }))
      << "the misspelt word was not underlined";

  // A right click on the word, its first line's first letters, offers the guesses.
  desk.click({int(*json::asDouble((*editor)["x"])) + 22, int(*json::asDouble((*editor)["y"])) + 20}, "3");
  const std::optional<JSONValue> guess = desk.waitForItem([](const JSONValue& t) { return withText(t, "pause"); });
  ASSERT_TRUE(guess) << "the word's menu offered no \"pause\"";
  desk.click(*guess);
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return named(t, "misspeltMark") ? nullptr : &t;
  })) << "the guess left the word marked";
  desk.key("Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT json_extract(payload, '$.text') FROM comments") ==
           "pause before \u201Cwait\u201D \u2014 hold it";
  })) << desk.sql("SELECT json_extract(payload, '$.text') FROM comments");
}

// A broken US English dictionary of the user's own (empty, where the desktop
// looks first) is no dictionary: the note's words, "pauze" among them, are
// not marked, and the log says why once.
TEST(NoteComposerDesktop, ABrokenDictionaryMarksNoWordAndTheLogSaysWhy) {
  DesktopSession desk;
  const fs::path lists = desk.root / "config" / "enchant" / "hunspell";
  fs::create_directories(lists);
  std::ofstream(lists / "en_US.aff");
  std::ofstream(lists / "en_US.dic");
  openCutRoom(desk);
  if (HasFatalFailure()) return;
  desk.key("n");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "noteEditor"); }))
      << "the mark's note did not open for writing";
  const std::string words = "Tighten the pauze";
  desk.type(words + " ");
  const std::string said =
      "The spelling dictionary for en_US doesn\u2019t know the word \u201Cthe\u201D, so it\u2019s taken as broken and "
      "notes are checked against none.";
  const auto log = [&] { return readFile(desk.root / "logs" / "Korvessan.log"); };
  // The words in the field, then either a mark or the log's word on the list.
  ASSERT_TRUE(desk.waitForItem([&](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "noteEditor");
    return field && json::asString(json::member(*field, "text")) == words + " " ? field : nullptr;
  })) << "the field never held the words";
  ASSERT_TRUE(waitFor([&] { return named(desk.items(), "misspeltMark") || log().find(said) != std::string::npos; }))
      << "neither a mark nor the log's word came";
  EXPECT_FALSE(named(desk.items(), "misspeltMark")) << "a word was marked against the broken dictionary";
  const std::string all = log();
  size_t times = 0;
  for (size_t at = all.find(said); at != std::string::npos; at = all.find(said, at + 1)) ++times;
  EXPECT_EQ(times, 1u);
}
