// The Dailies search panel's model over a film whose search state is handed
// in: the count and still-looking lines, the three result states, the groups
// as cards, opening a hit, and the find key's conditions; and the result
// card's matched text cut into plain runs.

#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/DailiesFindKey.hpp"
#include "app/rooms/index/DailiesSearchModel.hpp"
#include "app/rooms/index/DailiesSearchResult.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// The end is fixed at ten seconds after the start, and the text and matched word are the same for
// each hit, so tests vary only the ids, the start and the keyframes.
FootageSearch::Hit hit(std::string shot, std::string asset, double start = 0, std::vector<std::string> keyframes = {}) {
  FootageSearch::Hit h;
  h.shotID = std::move(shot);
  h.assetID = std::move(asset);
  h.text = "Mara laughs";
  h.matched = {"laughs"};
  h.start = start;
  h.end = start + 10;
  h.keyframes = std::move(keyframes);
  return h;
}

// Makes the borders between runs visible: a matched run stands in brackets and a plain run ends in
// a bar. "Mara| |[LAUGHS].|" is therefore four runs: the name, the space, the match and the full
// stop.
std::string runsOf(const std::vector<HighlightRun>& runs) {
  std::string out;
  for (const auto& r : runs) out += r.matched ? "[" + r.text + "]" : r.text + "|";
  return out;
}

// Two scenes and a take in none; the takes of scene 2 stand first in the results.
void dailiesOf(FilmModel& film) {
  Dailies d;
  // Scene number 2 is listed before number 1, so a test can tell grouping by scene number from
  // grouping in stored order.
  d.scenes = {{"scene-2", 2, "Mara, the problem", false, {}}, {"scene-1", 1, "Cold open", false, {}}};
  auto put = [&](const std::string& id, std::optional<std::string> scene, bool circled = false) {
    TakeInfo t(id);
    t.sceneID = std::move(scene);
    t.setupCode = "2A";
    t.code = "T1";
    t.circled = circled;
    d.takes[id] = t;
  };
  put("in-two", "scene-2", true);
  put("in-one", "scene-1");
  put("nowhere", std::nullopt);
  film.state().setDailies(d);
}

}  // namespace

TEST(DailiesSearchResult, MatchedWordsArePickedOutWholeAndCaseBlind) {
  // The lookup ignores case, also for letters such as É, but keeps accents and the form of an
  // inner apostrophe: with the curly we’re as the matched word, the straight we're stays plain.
  // Spaces and punctuation form plain runs, except for apostrophes at a word's edge, which are
  // drawn inside the word's run and dropped only for the comparison.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> matched;
    std::string runs;
  } cases[] = {
      {"case differs", "Mara LAUGHS.", {"laughs"}, "Mara| |[LAUGHS].|"},
      {"a longer word is not a prefix match", "laughing laugh", {"laugh"}, "laughing| |[laugh]"},
      {"apostrophes stay drawn but are trimmed for the lookup",
       "'laughs' \u2019Mara\u2019",
       {"laughs", "mara"},
       "['laughs'] |[\u2019Mara\u2019]"},
      {"curly double quotes are runs of their own",
       "\u201CMara, stop\u201D",
       {"Mara"},
       "\u201C|[Mara],| |stop|\u201D|"},
      {"a contraction is one word", "we\u2019re live, we're", {"we\u2019re"}, "[we\u2019re] |live|,| |we're|"},
      {"letters beyond ASCII are letters", "\u00C9cole \u00E9cole", {"\u00E9cole"}, "[\u00C9cole] |[\u00E9cole]"},
      {"accents are not folded", "ecole", {"\u00E9cole"}, "ecole|"},
      {"an empty text", "", {"mara"}, ""},
      {"a letter and its combining accent are one character of the word",
       "Rene\u0301e laughs",
       {"rene\u0301e"},
       "[Rene\u0301e] |laughs|"},
      {"an accent over no letter stays with what it marks", "\u201C\u0301Mara", {"mara"}, "\u201C\u0301|[Mara]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the brackets and bars taken out, each expected string is the input text again, so the
    // cutting must neither lose nor change a character.
    EXPECT_EQ(runsOf(DailiesSearchResult::highlighted(c.text, c.matched)), c.runs);
  }
}

TEST(DailiesSearchResult, TheCardReadsTheTakeAndFallsBackForATakeNoLongerThere) {
  FilmModel film;
  dailiesOf(film);
  // With no keyframes the answer is an empty string, a single one is used as it is, and of three
  // the middle one is picked.
  EXPECT_EQ(DailiesSearchResult::keyframe({}), "");
  EXPECT_EQ(DailiesSearchResult::keyframe({"a"}), "a");
  EXPECT_EQ(DailiesSearchResult::keyframe({"a", "b", "c"}), "b");

  // The start is 36 seconds and a sixth. At 24 frames a second the sixth is 4 frames, which gives
  // 00:36:04, and the helper's ten seconds make the end 00:46:04.
  const QVariantMap card = DailiesSearchResult::card(film, hit("s1", "in-two", 36 + 1.0 / 6, {"k1", "k2", "k3"}), {});
  EXPECT_EQ(card["keyframe"].toString(), "k2");
  EXPECT_TRUE(card["circled"].toBool());
  EXPECT_FALSE(card["suggested"].toBool());
  // No asset: 24 frames a second.
  EXPECT_EQ(card["tag"].toString().toStdString(), "00:36:04\u201300:46:04");
  EXPECT_EQ(card["why"].toString(), "picture");
  EXPECT_TRUE(card["accessibleName"].toString().endsWith(", Mara laughs, matched on picture, circled"));
  EXPECT_TRUE(card["tooltip"].toString().startsWith("Open "));
  EXPECT_TRUE(card["tooltip"].toString().endsWith(" at 00:36:04"));

  // The preview's painted picture wins over the scene's.
  const QVariantMap painted =
      DailiesSearchResult::card(film, hit("s2", "gone", 0), {{"gone", "hands"}, {"in-two", "night"}});
  // The third argument maps asset ids to picture names, and the entry for "gone" is the one used.
  // The film has no take "gone", so the card is not circled, and without a map entry either the
  // picture falls back to "room" below.
  EXPECT_EQ(painted["art"].toString(), "hands");
  EXPECT_FALSE(painted["circled"].toBool());
  EXPECT_EQ(DailiesSearchResult::card(film, hit("s3", "gone"), {})["art"].toString(), "room");
}

TEST(DailiesSearchModel, TheLinesFollowTheLastFinishedSearch) {
  FilmModel film;
  dailiesOf(film);
  DailiesSearchModel panel;
  panel.setFilm(&film);
  auto& index = film.index();
  // "none" means there is no finished search to report on. It differs from "empty", which is a
  // finished search that found nothing.
  EXPECT_EQ(panel.resultState(), "none");
  EXPECT_EQ(panel.countLine(), "");

  index.setPreviewStillLooking(126);
  EXPECT_FALSE(panel.showsStillLooking());  // nothing searched yet
  // Results are handed over together with the query they answer, and the count line quotes that
  // query. Their arrival is also what lets the still-looking line show, although its number was
  // set before.
  index.setResults({hit("s1", "in-two")}, "Mara");
  EXPECT_EQ(panel.countLine().toStdString(), "1 shot for \u201CMara\u201D");
  EXPECT_TRUE(panel.showsStillLooking());
  EXPECT_EQ(panel.stillLooking(), 126);
  const auto groups = panel.groups();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0].toMap()["count"].toString(), "1 shot");

  // Words-only adds "in the words" to the count line, while the message for an empty result stays
  // the same.
  index.setWordsOnly(true);
  index.setResults({}, "Mara");
  EXPECT_EQ(panel.countLine().toStdString(), "0 shots for \u201CMara\u201D in the words");
  EXPECT_EQ(panel.resultState(), "empty");
  EXPECT_EQ(panel.emptyMessage().toStdString(), "No shots look like \u201CMara\u201D");

  // Typing ends words-only; a blank query empties what was searched.
  panel.type("   ");
  EXPECT_FALSE(index.wordsOnly());
  // The query keeps the three spaces exactly as typed. Blankness is judged for the search state
  // only, so the text in the field is not trimmed under the person typing.
  EXPECT_EQ(index.query(), "   ");
  EXPECT_EQ(panel.resultState(), "none");
  EXPECT_EQ(panel.countLine(), "");
  EXPECT_FALSE(panel.showsStillLooking());
}

TEST(DailiesSearchModel, GroupsGoBySceneAndReturnOpensTheFirstHitOfTheFirstGroup) {
  FilmModel film;
  dailiesOf(film);
  DailiesSearchModel panel;
  panel.setFilm(&film);
  auto& index = film.index();
  // Switched on by hand so that the check after openFirst can show that opening a hit leaves it
  // on.
  index.setSearching(true);

  panel.openFirst();  // no results: nothing happens
  EXPECT_FALSE(film.layers().openTakeID());
  EXPECT_FALSE(index.openAt());

  // The results arrive as scene 2, no scene, scene 1, but the groups must come out as scene 1,
  // scene 2 and then the takes without a scene.
  index.setResults({hit("s-two", "in-two", 3), hit("s-none", "nowhere", 4), hit("s-one", "in-one", 12.5)}, "laughs");
  const auto groups = panel.groups();
  ASSERT_EQ(groups.size(), 3);
  // The group without a scene has a dash as its number, and its label leaves the dash out, whereas
  // the other labels join number and title.
  struct Row {
    const char* number;
    const char* title;
    const char* label;
    const char* firstShot;
  } rows[] = {{"1", "Cold open", "1 Cold open", "s-one"},
              {"2", "Mara, the problem", "2 Mara, the problem", "s-two"},
              {"\u2014", "Not in a scene", "Not in a scene", "s-none"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QVariantMap g = groups[i].toMap();
    EXPECT_EQ(g["number"].toString().toStdString(), rows[i].number);
    EXPECT_EQ(g["title"].toString().toStdString(), rows[i].title);
    EXPECT_EQ(g["label"].toString().toStdString(), rows[i].label);
    EXPECT_EQ(g["hits"].toList()[0].toMap()["shotID"].toString().toStdString(), rows[i].firstShot);
  }

  // The first hit of the first group, which is not the first of the results.
  panel.openFirst();
  // What opens is the hit's asset, not its shot: "s-one" leads to take "in-one", and its start of
  // 12.5 travels along in openAt so that the viewer knows where to begin.
  EXPECT_EQ(film.layers().openTakeID(), std::optional<std::string>("in-one"));
  EXPECT_EQ(index.openAt(), (std::optional<SearchOpenAt>(SearchOpenAt{"in-one", 12.5})));
  EXPECT_TRUE(index.searching());  // closing the take shows the same search again

  // This takes a shot id and finds the hit behind it, here asset "nowhere" with start 4.
  panel.open("s-none");
  EXPECT_EQ(film.layers().openTakeID(), std::optional<std::string>("nowhere"));
  EXPECT_EQ(index.openAt()->time, 4);

  // Clearing ends the search and drops its results but keeps the circled filter, so the filter is
  // set first to prove that it survives.
  index.setCircledOnly(true);
  panel.clear();
  EXPECT_FALSE(index.searching());
  EXPECT_TRUE(index.circledOnly());
  EXPECT_EQ(panel.resultState(), "none");
}

TEST(DailiesFindKey, OnlyCtrlFExactlyInTheUncoveredDailiesRoomActs) {
  // The keypad flag is ignored, but otherwise Control must be the only modifier. Adding Shift or
  // Alt makes it a different shortcut that must pass through unhandled.
  struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool finds;
  } keys[] = {
      {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, true},
      {"Ctrl+F on the keypad flag", Qt::Key_F, Qt::ControlModifier | Qt::KeypadModifier, true},
      {"Ctrl+Shift+F", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"Ctrl+Alt+F", Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, false},
      {"Super+F", Qt::Key_F, Qt::MetaModifier, false},
      {"F alone", Qt::Key_F, Qt::NoModifier, false},
      {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(DailiesFindKey::isFindKey(k.key, k.modifiers), k.finds);
  }

  FilmModel film;
  dailiesOf(film);
  film.state().setRoom(Room::dailies);
  // A take is left open on purpose: the key has to close it as well as start the search, or the
  // take would still lie over the panel.
  film.layers().setOpenTakeID(std::string("in-two"));
  ASSERT_TRUE(DailiesFindKey::handle(film, Qt::Key_F, Qt::ControlModifier));
  EXPECT_FALSE(film.layers().openTakeID());
  EXPECT_TRUE(film.index().searching());
  // The focus request is a running count and not a flag. A second press while the panel is already
  // showing moves it from 1 to 2, a change that can be noticed where a flag already set would look
  // the same.
  EXPECT_EQ(film.index().searchFocus(), 1);
  // Already showing: the field is asked for focus again.
  ASSERT_TRUE(DailiesFindKey::handle(film, Qt::Key_F, Qt::ControlModifier));
  EXPECT_EQ(film.index().searchFocus(), 2);

  // Each obstacle is put up alone and taken down before the next, so each refusal has one cause:
  // the command menu, then a sheet, then another room. The focus count still being 2 at the end
  // shows that refused keys leave it alone.
  film.layers().setShowCommandMenu(true);
  EXPECT_FALSE(DailiesFindKey::handle(film, Qt::Key_F, Qt::ControlModifier));
  film.layers().setShowCommandMenu(false);
  film.state().setSheet(ActiveSheet::deliver);
  EXPECT_FALSE(DailiesFindKey::handle(film, Qt::Key_F, Qt::ControlModifier));
  film.state().setSheet(std::nullopt);
  film.state().setRoom(Room::cut);
  EXPECT_FALSE(DailiesFindKey::handle(film, Qt::Key_F, Qt::ControlModifier));
  EXPECT_EQ(film.index().searchFocus(), 2);

  // A preview film installs no monitor.
  DailiesFindKey key;
  key.setFilmObject(&film);
  EXPECT_FALSE(key.installed());
}
