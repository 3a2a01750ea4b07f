// The default latitude and the open film's, through the preferences file
// and the film's store.

#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/LatitudeSetting.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(LatitudeSettingTest, TheStoredTextReadsExactly) {
  AppPlaces places;
  struct Case {
    // The empty row has to come first: the loop stores values but clears none, so after any other
    // row the preference would no longer be unset.
    std::optional<std::string> stored;
    // A text that isn't exactly one of the known words reads as faithful; a capital or a trailing
    // blank is enough.
    Latitude read;
  } cases[] = {{std::nullopt, Latitude::faithful}, {"exact", Latitude::exact},    {"free", Latitude::free},
               {"faithful", Latitude::faithful},   {"Exact", Latitude::faithful}, {"", Latitude::faithful},
               {"free ", Latitude::faithful}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    if (c.stored) AppPreferences::set(AppPreferences::Key::defaultLatitude, *c.stored);
    EXPECT_EQ(LatitudeSetting::current(), c.read);
  }
}

TEST(LatitudeSettingTest, SettingReachesTheOpenFilmOnlyWhenItDiffers) {
  AppPlaces places;
  auto at = places.root / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  FilmModel film(at);
  film.refresh(true);
  ASSERT_EQ(film.directing().latitude, Latitude::faithful);
  // Opens the store anew each time, so the count comes from what is on disk and not from the open
  // film.
  const auto events = [&] { return ProjectStore(at).eventCursor(); };

  // The same latitude: the preference only.
  auto before = events();
  LatitudeSetting::set(Latitude::faithful, &film);
  EXPECT_EQ(AppPreferences::text(AppPreferences::Key::defaultLatitude), "faithful");
  EXPECT_EQ(events(), before);

  LatitudeSetting::set(Latitude::free, &film);
  EXPECT_EQ(LatitudeSetting::current(), Latitude::free);
  EXPECT_EQ(film.directing().latitude, Latitude::free);
  EXPECT_EQ(ProjectStore(at).directing().directingState().latitude, Latitude::free);
  EXPECT_GT(events(), before);
  // Reads on from the cursor taken at the start; setting the same latitude added nothing, so these
  // events come from the change to free.
  const auto summaries = ProjectStore(at).events(before);
  ASSERT_FALSE(summaries.empty());
  EXPECT_EQ(summaries.back().summary, "Freedom: Take a pass");

  // Without a film, or a preview's: the preference alone.
  LatitudeSetting::set(Latitude::exact, nullptr);
  EXPECT_EQ(LatitudeSetting::current(), Latitude::exact);
  // Made without a place on disk, so there is no store to write to; that must not count as an
  // error.
  FilmModel preview;
  LatitudeSetting::set(Latitude::free, &preview);
  EXPECT_EQ(LatitudeSetting::current(), Latitude::free);
  EXPECT_FALSE(preview.error());
}

// A store that refuses the write (a trigger put in by the sqlite3 shell):
// the film's error line says so, the preference stays written, the film is
// reloaded as it is.
TEST(LatitudeSettingTest, ARefusedStoreWriteShowsOnTheFilmsErrorLine) {
  AppPlaces places;
  auto at = places.root / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  ChildLaunch shell;
  shell.program = "sqlite3";
  // Stops just the events of this kind, so the film still opens. Raising ABORT undoes the insert
  // and hands its text back as the error.
  shell.arguments = {(at / "project.sqlite").string(),
                     "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN NEW.kind = 'directing.updated' "
                     "BEGIN SELECT RAISE(ABORT, 'the store refused'); END;"};
  const ChildRun made = ChildProcesses::run(shell);
  // Without the trigger the write would succeed and the checks below would fail for the wrong
  // reason.
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  FilmModel film(at);
  film.refresh(true);
  ASSERT_FALSE(film.error());

  LatitudeSetting::set(Latitude::exact, &film);
  EXPECT_EQ(LatitudeSetting::current(), Latitude::exact) << "not rolled back";
  ASSERT_TRUE(film.error());
  // Looked for within the line, since the store's words may come with others around them.
  EXPECT_NE(film.error()->find("the store refused"), std::string::npos) << *film.error();
  // The preference and the film now differ: exact in the one, faithful in the other, both in
  // memory and in the store.
  EXPECT_EQ(film.directing().latitude, Latitude::faithful);
  EXPECT_EQ(ProjectStore(at).directing().directingState().latitude, Latitude::faithful);
}

}  // namespace
