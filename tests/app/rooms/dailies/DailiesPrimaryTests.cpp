// The Dailies room's main button: its states on a preview film, and the
// use-circles note written on a real film and read back with sqlite3.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesPrimary.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Checks what dailiesPrimary returns for a film and what its action writes. The first two tests
// push a project, dailies, turnovers and cuts into a FilmModel's state and compare the button's
// title, count, enabled flag and help. The fixture tests need a real store: circleIn fills it,
// then useCircles adds a cut, opens the film on that folder, runs the action and reads the newest
// comment back.
MediaAsset footage(const std::string& id) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/v/" + id + ".mov";
  a.duration = sec(10);
  return a;
}

Turnover turnover(const std::string& kind, TurnoverState state, double createdAt) {
  Turnover t;
  t.id = "turnover-" + kind;
  t.kind = kind;
  t.state = state;
  t.createdAt = createdAt;
  return t;
}

// The defaults describe three logged takes with no circles, no turnover and no cut, so a case
// names only what differs from that.
struct Given {
  int circled = 0;                  // circled takes, circled at 100
  bool logging = false;             // one take not logged yet
  std::optional<std::string> open;  // the kind of an open turnover
  bool cut = false;
  int takes = 3;  // footage the film has
};

void apply(FilmModel& film, const Given& g) {
  Project p;
  Dailies d;
  for (int i = 0; i < g.takes; ++i) {
    const std::string id = "t" + std::to_string(i);
    p.assets.push_back(footage(id));
    // A take that is not logged is an asset with no TakeInfo. With three takes and logging set, t2
    // is in the project but missing from d.takes.
    if (g.logging && i == g.takes - 1) continue;
    TakeInfo t(id);
    t.circled = i < g.circled;
    if (t.circled) t.circledAt = 100;
    d.takes[id] = t;
  }
  film.state().setProject(p);
  film.state().setDailies(d);
  std::vector<Turnover> turnovers;
  // The open turnover dates from 50 and the circles from 100, so every circle given here is newer
  // than the turnover.
  if (g.open) turnovers.push_back(turnover(*g.open, TurnoverState::cutting, 50));
  film.state().setTurnovers(turnovers);
  if (g.cut) film.state().setCuts({ReviewCut("cut-1", "Cut 1", 3, "seq", 0)});
  film.state().setRoom(Room::dailies);
}

}  // namespace

TEST(DailiesPrimary, TheStates) {
  struct Case {
    const char* name;
    Given given;
    std::string title;
    std::optional<std::string> count;
    bool enabled;
    std::string help;
  };
  // With a cut, zero new circles still show as "0"; without one, zero circles give no count at
  // all, so "0" and std::nullopt are different results.
  const Case cases[] = {
      {"a cut: new circles",
       {.circled = 2, .cut = true},
       "Use circles in next cut",
       "2",
       true,
       "Add a note asking for your new circles (Ctrl+↩)"},
      {"a cut: none new",
       {.cut = true},
       "Use circles in next cut",
       "0",
       false,
       "Circle a take since the last turnover first"},
      {"assembling",
       {.circled = 1, .open = "assembly"},
       "Assembling…",
       "1",
       false,
       "The editor is building the assembly"},
      {"assembling, no circles",
       {.open = "assembly"},
       "Assembling…",
       std::nullopt,
       false,
       "The editor is building the assembly"},
      {"another turnover, circles",
       {.circled = 2, .open = "notes"},
       "Assemble from circles",
       "2",
       false,
       "The editor is still working"},
      {"another turnover, none", {.open = "notes"}, "Assemble", std::nullopt, false, "The editor is still working"},
      {"circles", {.circled = 3}, "Assemble from circles", "3", true, "Build the first cut from your circles (Ctrl+↩)"},
      {"logging", {.logging = true}, "Assemble", std::nullopt, false, "The editor is still logging the takes"},
      {"logged, no circles",
       {},
       "Assemble",
       std::nullopt,
       true,
       "The editor picks the takes. Circle any you want first (C) (Ctrl+↩)"},
      // Nothing for the editor to pick from.
      {"no takes", {.takes = 0}, "Assemble", std::nullopt, false, "Bring in footage first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    apply(film, c.given);
    const auto action = dailiesPrimary(film);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->title, c.title);
    EXPECT_EQ(action->count, c.count);
    EXPECT_EQ(action->enabled, c.enabled);
    EXPECT_EQ(action->help, c.help);
    EXPECT_FALSE(action->icon);
    EXPECT_FALSE(action->key);
    // The callable is there even when the button is disabled, so enabled alone tells whether it
    // may be pressed.
    EXPECT_TRUE(action->action);
  }
}

TEST(DailiesPrimary, TheTurnoverIsTheBoundaryOfNewCircles) {
  FilmModel film;
  apply(film, {.circled = 2, .cut = true});
  Dailies d = film.dailies();
  d.takes["t0"].circledAt = 50;  // exactly at the last turnover: not new
  d.takes["t1"].circledAt = 50.001;
  TakeInfo gone("gone");  // a circled record of no asset: never new
  gone.circled = true;
  gone.circledAt = 900;
  d.takes["gone"] = gone;
  film.state().setDailies(d);
  film.state().setTurnovers({turnover("notes", TurnoverState::delivered, 50)});
  // Three records are circled but one counts: t0 sits at 50, the boundary itself, t1 is 0.001 past
  // it, and "gone" has no asset.
  EXPECT_EQ(dailiesPrimary(film)->count, "1");
  // With no turnover the boundary is 0: a circle without a time is not new.
  d.takes["t0"].circledAt.reset();
  // d is a copy, so the film sees the cleared time only once it is set again. Now t0 counts as 0,
  // which is not after 0, and t1 at 50.001 is the one left.
  film.state().setDailies(d);
  film.state().setTurnovers({});
  EXPECT_EQ(dailiesPrimary(film)->count, "1");

  // A preview writes no note, yet the notes sheet and the cut room open.
  film.writing().setNotesTab(NotesTab::questions);
  // The film starts in the dailies room on the questions tab, so both values checked next must
  // come from the action.
  dailiesPrimary(film)->action();
  EXPECT_EQ(film.writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film.room(), Room::cut);
}

namespace {

class DailiesPrimaryFilm : public DirectingFixture {
protected:
  // Declared before film, so it is built first and destroyed after it.
  AppPlaces places;
  std::unique_ptr<FilmModel> film;

  // Each pair is a take id and, if it has one, a scene number. The assets are added as well as the
  // records, because a circle of no asset is not counted.
  void circleIn(const std::vector<std::pair<std::string, std::optional<int64_t>>>& takes) {
    store->update(store->revision(), "takes", "r", "Takes", [&](Project& p) {
      for (const auto& t : takes) p.assets.push_back(footage(t.first));
    });
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", [&](Dailies& d) {
      // Stored as 7, 2, 5 on purpose: a note that lists scenes in rising order cannot have copied
      // the stored order.
      for (int64_t n : {7, 2, 5}) d.scenes.push_back({"scene-" + std::to_string(n), n, "S", false, {}});
      for (const auto& [id, scene] : takes) {
        TakeInfo t(id);
        if (scene) t.sceneID = "scene-" + std::to_string(*scene);
        t.circled = true;
        t.circledAt = 1e9;
        d.takes[id] = t;
      }
    });
  }
  std::string useCircles() {
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->state().setRoom(Room::dailies);
    const auto action = dailiesPrimary(*film);
    EXPECT_EQ(action->title, "Use circles in next cut");
    // Read just before the action, so the events searched below leave out the set-up and the new
    // cut.
    const int64_t since = lastEvent();
    action->action();
    EXPECT_EQ(film->room(), Room::cut);
    const std::string events = eventsSince(since);
    EXPECT_NE(events.find("feedback.created"), std::string::npos) << events << film->error().value_or("");
    // Prints text|kind|author|flag for the newest row. A missing text, kind or author turns the
    // whole || chain into NULL and fails the comparison; the flag is 1 when a number exists,
    // whatever it is.
    return cli(
        "SELECT json_extract(CAST(payload AS TEXT), '$.text') || '|' || json_extract(CAST(payload AS TEXT), '$.kind') "
        "|| '|' || "
        "json_extract(CAST(payload AS TEXT), '$.author') || '|' || (json_extract(CAST(payload AS TEXT), '$.number') IS "
        "NOT NULL) "
        "FROM comments ORDER BY rowid DESC LIMIT 1;");
  }
};

}  // namespace

TEST_F(DailiesPrimaryFilm, UseCirclesNamesEachSceneOnceInOrder) {
  // Scene 7 is given twice and named once, "d" has no scene, and "e" points at a scene 99 that is
  // not stored, which leaves 2 and 7.
  circleIn({{"a", 7}, {"b", 2}, {"c", 7}, {"d", std::nullopt}, {"e", 99}});
  EXPECT_EQ(useCircles(), "Use my new circles in scenes 2 and 7.|story|Director|1\n");
}

TEST_F(DailiesPrimaryFilm, UseCirclesWithoutScenesEndsAtTheFullStop) {
  circleIn({{"a", std::nullopt}});
  EXPECT_EQ(useCircles(), "Use my new circles.|story|Director|1\n");
}

TEST_F(DailiesPrimaryFilm, UseCirclesInThreeScenes) {
  // The takes give 5, 2, 7 and the store holds 7, 2, 5, so "2, 5 and 7" shows sorting by number,
  // with "and" only before the last.
  circleIn({{"a", 5}, {"b", 2}, {"c", 7}});
  EXPECT_EQ(useCircles(), "Use my new circles in scenes 2, 5 and 7.|story|Director|1\n");
}
