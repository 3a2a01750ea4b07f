/*
 * Checks how a film folder on disk becomes a card in the film library, and how the app lists those
 * cards. A FilmMaker writes a film below the test's root and is closed; FilmLibraryIndex then
 * reads it, either directly through load or in the background through refresh on the shared index.
 * Because that index is one object for the whole process, tests that use refresh wait for it to
 * settle before they look at cards. The later tests cover the library list with trashed and
 * missing films, renaming, and the short date texts, which take their clock, locale and zone as
 * arguments.
 */
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmDates.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/rooms/films/FilmsTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

class FilmLibraryIndexTest : public ::testing::Test {
protected:
  AppPlaces places;

  // Folder and film get the same name, so a test can derive one from the other. Names must differ
  // within a test, or two makers would share a folder.
  FilmMaker make(const std::string& name) { return FilmMaker(places.root / (name + ".korvessan"), name); }

  // Passes no known stamp, so the film is read in any case. When the load fails, the failure is
  // recorded and an empty card comes back, which lets the caller's comparisons run on without
  // touching an empty optional.
  FilmIndexCard loaded(FilmMaker& film) {
    auto card = FilmLibraryIndex::load(entryFor(film.path()), 0, std::nullopt);
    EXPECT_TRUE(card.has_value());
    return card.value_or(FilmIndexCard{});
  }

  // Runs the loop until the shared index has no load under way.
  void settle() {
    auto& index = FilmLibraryIndex::shared();
    // Waits only while a load is running, because with nothing under way there may be no further
    // signal to end the wait.
    if (!index.loading().empty()) {
      ASSERT_TRUE(waitForSignal(&index, &FilmLibraryIndex::settled));
    }
  }
};

// One row of the status table: prepare builds the film, and the other fields are what its card
// must then say.
struct StatusCase {
  const char* name;
  std::function<void(FilmMaker&)> prepare;
  std::string status;
  bool busy;
  // None means the card has no progress at all, which differs from 0.0, a job that has just begun.
  std::optional<double> progress;
  bool needsYou;
  // The badge text. It is separate from needsYou: a film with an open question needs the director
  // but has no badge.
  std::optional<std::string> waiting;
};

// A running turnover makes the card busy and names what is being made. Its progress is the
// reported percentage if there is one; for notes it is otherwise done over total, so 2 of 5 gives
// 0.4 and 0 of 0 gives 0.0 rather than a division by zero. An assembly without a percentage shows
// none.
TEST_F(FilmLibraryIndexTest, EachStatusRuleWithItsTextBusyProgressAndAttention) {
  const std::vector<StatusCase> cases = {
      {"assembly", [](FilmMaker& f) { f.turnover("assembly", TurnoverState::cutting, 0, 0, 0.52); },
       "Editor is building the assembly", true, 0.52, false, std::nullopt},
      {"assembly without percent", [](FilmMaker& f) { f.turnover("assembly", TurnoverState::waiting, 0, 0); },
       "Editor is building the assembly", true, std::nullopt, false, std::nullopt},
      {"cutting two of five",
       [](FilmMaker& f) {
         // Two cuts exist, so the one being made is called Cut 3.
         f.cut("cut-a", "Cut 1", 1).cut("cut-b", "Cut 2", 2).turnover("notes", TurnoverState::cutting, 5, 2);
       },
       "Editor is cutting Cut 3 · 2 of 5 notes", true, 0.4, false, std::nullopt},
      {"approved read-back is busy, percent wins",
       [](FilmMaker& f) { f.turnover("notes", TurnoverState::readBack, 4, 1, 0.9, true); },
       "Editor is cutting Cut 1 · 1 of 4 notes", true, 0.9, false, std::nullopt},
      {"no notes, no percent", [](FilmMaker& f) { f.turnover("notes", TurnoverState::waiting, 0, 0); },
       "Editor is cutting Cut 1 · 0 of 0 notes", true, 0.0, false, std::nullopt},
      {"the last open turnover counts",
       [](FilmMaker& f) {
         // Already delivered, so it no longer counts in spite of its full percentage; the notes
         // turnover after it sets the status.
         f.turnover("assembly", TurnoverState::delivered, 0, 0, 1, false, 1);
         f.turnover("notes", TurnoverState::cutting, 2, 2, std::nullopt, false, 2);
       },
       "Editor is cutting Cut 1 · 2 of 2 notes", true, 1.0, false, std::nullopt},
      {"locked with a cut, default finishing", [](FilmMaker& f) { f.cut("cut-a", "Rough cut", 1).lockPicture(); },
       "Rough cut · Finishing · 0 of 6 done", false, std::nullopt, false, std::nullopt},
      {"locked without a cut",
       [](FilmMaker& f) {
         // Only an item whose state is "done" adds to the first number, which gives 1 of 2. With
         // no cut to name, the text starts with "Picture".
         FinishingItem done{"color", "Color", "", "done", {}, std::nullopt};
         FinishingItem todo{"sound", "Sound", "", "todo", {}, std::nullopt};
         f.lockPicture(std::vector<FinishingItem>{done, todo});
       },
       "Picture · Finishing · 1 of 2 done", false, std::nullopt, false, std::nullopt},
      {"a question before answers",
       [](FilmMaker& f) {
         // Of the two questions only the one made with false is still open, hence the singular.
         // The three notes on this cut would give an answers status by themselves, so the row also
         // fixes which of the two comes first.
         f.cut("cut-a", "Cut 2", 1).question(false).question(true);
         for (int i = 0; i < 3; ++i) f.note("note-" + std::to_string(i), std::nullopt, std::string("cut-a"));
       },
       "Cut 2 · The editor has a question", false, std::nullopt, true, std::nullopt},
      {"two questions", [](FilmMaker& f) { f.cut("cut-a", "Cut 2", 1).question(false).question(false); },
       "Cut 2 · The editor has 2 questions", false, std::nullopt, true, std::nullopt},
      {"three answers",
       [](FilmMaker& f) {
         f.cut("cut-a", "Cut 1", 1).cut("cut-b", "Cut 2", 2);
         // A note given no state but a cut id is an answer waiting on that cut. cut-b is the newer
         // of the two, so its three are the ones counted.
         for (int i = 0; i < 3; ++i) f.note("note-" + std::to_string(i), std::nullopt, std::string("cut-b"));
         // An answer on an older cut is not this cut's to review.
         f.note("note-old", std::nullopt, std::string("cut-a"));
       },
       "Cut 2 · 3 answers to review", false, std::nullopt, true, std::nullopt},
      {"one answer",
       [](FilmMaker& f) { f.cut("cut-a", "Cut 2", 1).note("note-1", std::nullopt, std::string("cut-a")); },
       "Cut 2 · 1 answer to review", false, std::nullopt, true, std::nullopt},
      {"read-back waiting",
       [](FilmMaker& f) { f.cut("cut-a", "Cut 1", 1).turnover("notes", TurnoverState::readBack, 2, 0); },
       "Cut 1 · Read-back waiting for you", false, std::nullopt, true, std::nullopt},
      {"giving notes, one draft", [](FilmMaker& f) { f.cut("cut-a", "Cut 1", 1).note("note-1", NoteState::draft); },
       "Cut 1 · You're giving notes", false, std::nullopt, true, "1 note waiting"},
      {"three drafts",
       [](FilmMaker& f) {
         f.cut("cut-a", "Cut 1", 1);
         for (int i = 0; i < 3; ++i) f.note("note-" + std::to_string(i), NoteState::draft);
         // A written note is no longer a draft, so the badge stays at three.
         f.note("note-w", NoteState::written);
       },
       "Cut 1 · You're giving notes", false, std::nullopt, true, "3 notes waiting"},
      {"newest cut by time, not by store order",
       [](FilmMaker& f) { f.cut("cut-z", "Late", 9).cut("cut-y", "Early", 3); }, "Late · You're giving notes", false,
       std::nullopt, false, std::nullopt},
      {"dailies", [](FilmMaker& f) { f.brief("A night shift", "Tired, warm").assets(2).circle("asset-2"); },
       "Dailies · 1 circled · No cuts yet", false, std::nullopt, false, std::nullopt},
      {"brief without footage", [](FilmMaker& f) { f.brief("A night shift", "Tired, warm"); }, "Brief · No footage yet",
       false, std::nullopt, false, std::nullopt},
      {"blank feeling is no brief", [](FilmMaker& f) { f.brief("A night shift", "  ").assets(1); },
       "New film · Write the brief", false, std::nullopt, false, std::nullopt},
      {"blocked turnover is not busy", [](FilmMaker& f) { f.turnover("notes", TurnoverState::blocked, 2, 0); },
       "New film · Write the brief", false, std::nullopt, false, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a film of its own, so nothing a row prepares can leak into the next one's
    // status.
    FilmMaker film = make("Film " + std::to_string(++n));
    c.prepare(film);
    // The maker is closed before the load, so the card comes from what is on disk and not from an
    // open store.
    film.close();
    FilmIndexCard card = loaded(film);
    EXPECT_EQ(card.summary.status, c.status);
    EXPECT_EQ(card.summary.editorBusy, c.busy);
    EXPECT_EQ(card.progress, c.progress);
    EXPECT_EQ(card.needsYou, c.needsYou);
    EXPECT_EQ(card.summary.waiting, c.waiting);
    EXPECT_EQ(card.summary.name, "Film " + std::to_string(n));
    EXPECT_EQ(card.summary.path, film.path());
    // The path doubles as the card's id.
    EXPECT_EQ(card.summary.id, film.path());
  }
}

// The duration text is the length of the cut if its sequence exists, and otherwise the number of
// takes, which has no singular form. The poster is the first picture found, so an asset without a
// thumbnail is passed over.
TEST_F(FilmLibraryIndexTest, DurationPosterFootageAndLock) {
  struct Case {
    const char* name;
    std::function<void(FilmMaker&)> prepare;
    std::optional<std::string> duration;
    std::optional<std::string> thumbnail;
    std::size_t footage;
    bool locked;
  };
  const std::vector<Case> cases = {
      {"no assets", [](FilmMaker&) {}, std::nullopt, std::nullopt, 0, false},
      {"one take, no singular", [](FilmMaker& f) { f.assets(1); }, "1 takes", std::nullopt, 1, false},
      {"takes give the first thumbnail", [](FilmMaker& f) { f.assets(1).assets(2, std::string("/thumbs/b.jpg")); },
       "3 takes", "/thumbs/b.jpg", 3, false},
      {"the cut's length and its first video clip's picture",
       [](FilmMaker& f) {
         // Two takes of 20 and 75 seconds laid end to end make 95 seconds, shown as 1:35.
         f.assets(1, std::string("/thumbs/a.jpg"), 20).assets(1, std::string("/thumbs/b.jpg"), 75).layOut();
         f.cut("cut-a", "Cut 1", 1).lockPicture();
       },
       "1:35", "/thumbs/a.jpg", 2, true},
      {"a cut on a sequence that isn't there counts takes",
       [](FilmMaker& f) {
         f.assets(1, std::string("/thumbs/a.jpg"));
         // This cut names a sequence the film doesn't have. It is put in as a raw row, and the
         // card must then fall back to counting takes instead of failing.
         ReviewCut stray("cut-x", "Cut 1", 0, "sequence-gone", 1);
         f.store().database().write([&](Database& db) {
           db.execute("INSERT INTO cuts (id, payload) VALUES ('cut-x', ?)", {Blob{encodeText(stray)}});
         });
       },
       "1 takes", "/thumbs/a.jpg", 1, false},
      {"at most fifty footage paths", [](FilmMaker& f) { f.assets(52); }, "52 takes", std::nullopt, 50, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmMaker film = make("Look " + std::to_string(++n));
    c.prepare(film);
    film.close();
    FilmIndexCard card = loaded(film);
    EXPECT_EQ(card.summary.duration, c.duration);
    EXPECT_EQ(card.summary.thumbnail, c.thumbnail);
    // Stops the test here on a wrong size, since the next check reads the first element.
    ASSERT_EQ(card.footage.size(), c.footage);
    if (c.footage) {
      EXPECT_EQ(card.footage[0], "/footage/asset-1.mov");
    }
    EXPECT_EQ(card.summary.locked, c.locked);
    EXPECT_FALSE(card.summary.art);
  }
}

// The stamp is how a refresh avoids needless reads: load returns nothing when the film still has
// the stamp it is given, and a full card once a commit has changed it.
TEST_F(FilmLibraryIndexTest, TheStampSkipsAnUnchangedFilmAndSeesACommit) {
  // A folder without a database has no stamp, which is reported as 0.
  fs::create_directories(places.root / "Empty.korvessan");
  EXPECT_EQ(FilmLibraryIndex::modified((places.root / "Empty.korvessan").string()), 0);

  FilmMaker film = make("Stamped");
  film.close();
  FilmIndexCard card = loaded(film);
  EXPECT_GT(card.stamp, 0);
  EXPECT_EQ(card.stamp, FilmLibraryIndex::modified(film.path()));
  // Read again with the stamp it has: nothing; the read itself changed nothing.
  EXPECT_FALSE(FilmLibraryIndex::load(entryFor(film.path()), 3, card.stamp));
  EXPECT_FALSE(FilmLibraryIndex::load(entryFor(film.path()), 0, card.stamp));

  // Renaming commits to the film's database, so the stamp from before no longer matches and the
  // film is read again.
  FilmLibraryIndex::rename(film.path(), "Restamped");
  auto again = FilmLibraryIndex::load(entryFor(film.path()), 0, card.stamp);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->summary.name, "Restamped");
}

// mtimes of the film's files, to the nanosecond.
std::map<std::string, std::pair<long, long>> mtimes(const std::string& folder) {
  std::map<std::string, std::pair<long, long>> out;
  // The map is keyed by file name, so comparing two of them also notices a file that appeared or
  // vanished in between, not just one that was rewritten.
  for (const auto& item : fs::directory_iterator(folder)) {
    struct stat st;
    if (::stat(item.path().c_str(), &st) == 0)
      out[item.path().filename().string()] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  return out;
}

// Reading for the library must leave films exactly as they were. Dumps taken before the first
// refresh guard the contents, and file times taken after it guard against writes by later
// refreshes.
TEST_F(FilmLibraryIndexTest, RefreshesLoadInTheBackgroundAndNeverWriteTheFilms) {
  std::vector<FilmMaker> films;
  films.push_back(make("Alpha"));
  films.push_back(make("Beta"));
  films.back().cut("cut-a", "Cut 1", 1).note("note-1", NoteState::draft);
  films.push_back(make("Gamma"));
  films.back().brief("A line", "A feeling");
  std::vector<ProjectEntry> entries;
  std::map<std::string, std::string> dumps;
  for (auto& f : films) {
    f.close();
    entries.push_back(entryFor(f.path()));
    // Taken once the maker is closed and before the index has seen the film, so the comparison at
    // the end covers the first load too.
    dumps[f.path()] = sqliteShell(f.path() + "/project.sqlite", ".dump");
  }
  // Has an entry but no folder on disk. It must neither start a load nor receive a card.
  ProjectEntry missing = entryFor((places.root / "Gone.korvessan").string(), "Gone");
  entries.push_back(missing);

  auto& index = FilmLibraryIndex::shared();
  index.refresh(entries);
  // A second refresh while they load starts nothing more.
  index.refresh(entries);
  // Three films load although four entries were passed twice: the missing one isn't started, and a
  // film already loading isn't started again.
  EXPECT_EQ(index.loading().size(), 3u);
  settle();
  EXPECT_TRUE(index.loading().empty());
  ASSERT_TRUE(index.card(films[1].path()));
  EXPECT_EQ(index.card(films[1].path())->summary.waiting, "1 note waiting");
  EXPECT_EQ(index.card(films[2].path())->summary.status, "Brief · No footage yet");
  EXPECT_FALSE(index.card(missing.path));

  std::map<std::string, std::map<std::string, std::pair<long, long>>> before;
  for (auto& f : films) before[f.path()] = mtimes(f.path());
  // The films haven't changed since their cards were made, so these rounds exercise the path that
  // finds nothing new to read.
  for (int round = 0; round < 3; ++round) {
    index.refresh(entries);
    settle();
  }
  for (auto& f : films) {
    SCOPED_TRACE(f.path());
    EXPECT_EQ(mtimes(f.path()), before[f.path()]);
    EXPECT_EQ(sqliteShell(f.path() + "/project.sqlite", ".dump"), dumps[f.path()]);
  }
}

// A film that was trashed and whose folder is gone disappears from the list; a film that is merely
// gone stays listed. Both conditions are needed, and the steps below change them one at a time.
TEST_F(FilmLibraryIndexTest, SummariesListDateAndHideTrashedFilmsThatAreGone) {
  FilmMaker kept = make("Kept");
  kept.registered().close();
  FilmMaker trashed = make("Trashed");
  trashed.registered().close();
  FilmMaker busy = make("Busy");
  // Only registered films reach the app's list, so the three makers here account for its size.
  busy.turnover("assembly", TurnoverState::cutting, 0, 0).registered().close();
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  app.reloadFilms();
  ASSERT_EQ(app.films().size(), 3u);

  // Before any card: the entry's name and its date.
  for (const FilmSummary& s : app.summaries()) {
    EXPECT_EQ(s.status.rfind("Today ", 0), 0u) << s.status;
    EXPECT_FALSE(s.duration);
  }
  // Filling the cards is a separate step from reloading the list, and the summaries change only
  // after it has settled.
  FilmLibraryIndex::shared().refresh(app.films());
  settle();
  std::map<std::string, FilmSummary> byName;
  for (const FilmSummary& s : app.summaries()) byName[s.name] = s;
  // Compared as a whole, since a busy film's status carries no date, while the idle one below has
  // its date added at the end.
  EXPECT_EQ(byName["Busy"].status, "Editor is building the assembly");
  EXPECT_EQ(byName["Kept"].status.rfind("New film · Write the brief · Today ", 0), 0u) << byName["Kept"].status;
  EXPECT_GT(app.lastOpened(kept.path()), 0);
  // The lookup goes by the exact path, so a trailing slash is enough to miss the entry.
  EXPECT_EQ(app.lastOpened(kept.path() + "/"), 0);

  // Trashed and gone: not listed; put back: listed again.
  FilmLibraryIndex::noteTrashed(trashed.path());
  FilmLibraryIndex::noteTrashed(trashed.path());
  // Noting the same film twice keeps a single entry. It is still listed below, because its folder
  // hasn't moved yet.
  EXPECT_EQ(AppPreferences::trashedFilms(), std::vector<std::string>{trashed.path()});
  EXPECT_EQ(app.summaries().size(), 3u);
  // Moving the folder out of its place stands in for the system's trash.
  fs::rename(trashed.path(), places.root / "Away");
  app.reloadFilms();
  EXPECT_EQ(app.summaries().size(), 2u);
  fs::rename(places.root / "Away", trashed.path());
  app.reloadFilms();
  EXPECT_EQ(app.summaries().size(), 3u);
  // Takes the film off the trashed list, so when its folder vanishes again below it is treated as
  // missing and not as thrown away.
  FilmLibraryIndex::noteRestored(trashed.path());
  EXPECT_TRUE(AppPreferences::trashedFilms().empty());

  // Not trashed but gone: listed as missing, with the card read earlier if any.
  fs::rename(trashed.path(), places.root / "Away");
  app.reloadFilms();
  for (const FilmSummary& s : app.summaries())
    if (s.path == trashed.path()) {
      // The card read before the folder vanished still supplies the status.
      EXPECT_EQ(s.status.rfind("New film · Write the brief", 0), 0u);
    }
  ProjectEntry never = entryFor((places.root / "Never.korvessan").string(), "Never");
  // This film was never read, so there is no earlier card to fall back on and the text has to say
  // that it can't be found.
  EXPECT_EQ(FilmLibraryIndex::shared().summary(never).status, "Can't find this film");
  EXPECT_EQ(FilmLibraryIndex::shared().summary(never).name, "Never");

  // Waiting: cards that need the director; a preview list counts its badges.
  EXPECT_EQ(app.waitingCount(), 0);
  FilmSummary a, b;
  a.waiting = "2 notes waiting";
  // A preview list takes the place of the three real films. Only the first of its two summaries
  // has a badge, so one is waiting.
  app.setPreviewFilms(std::vector<FilmSummary>{a, b});
  EXPECT_EQ(app.summaries().size(), 2u);
  EXPECT_EQ(app.waitingCount(), 1);
  // No such film is registered; the name then comes from the folder name without its extension.
  EXPECT_EQ(app.filmName(places.root / "Night Shoot.korvessan"), "Night Shoot");
}

// The name is trimmed first, and a blank or unchanged one must not commit. A real change is
// written in two places, the film's own project and the library's list, while the folder keeps its
// old name.
TEST_F(FilmLibraryIndexTest, RenameCommitsOnceAndRegistersTheNewName) {
  FilmMaker film = make("Untitled film");
  film.registered().close();
  const std::string db = film.path() + "/project.sqlite";
  const std::string libraryFile = (places.root / "projects.sqlite").string();
  // Lists the edit commits recorded in the film, so comparing the text before and after shows both
  // how many were added and what they say.
  auto edits = [&] { return sqliteShell(db, "SELECT kind, summary FROM events WHERE kind = 'edit.committed';"); };
  const std::string before = edits();

  for (const char* nothing : {"   ", "\t\n", "Untitled film", "  Untitled film "}) {
    SCOPED_TRACE(nothing);
    FilmLibraryIndex::rename(film.path(), nothing);
    EXPECT_EQ(edits(), before);
  }
  FilmLibraryIndex::rename(film.path(), "  Night Shoot \n");
  // The earlier rows plus exactly one more, with the trimmed name in its summary.
  EXPECT_EQ(edits(), before + "edit.committed|Named the film Night Shoot\n");
  EXPECT_EQ(sqliteShell(libraryFile, "SELECT name FROM projects;"), "Night Shoot\n");
  EXPECT_EQ(ProjectStore(film.path()).read().name, "Night Shoot");
  EXPECT_TRUE(fs::exists(film.path()));
  // For a folder that doesn't exist the rename has to fail with a code and not create a film.
  EXPECT_EQ(failure([&] { FilmLibraryIndex::rename((places.root / "None.korvessan").string(), "X"); }).code(),
            "project_not_found");
}

// Today and yesterday go by calendar days in the given zone, not by hours passed. Older dates show
// month and day, with the year added only when it differs from the current one, and a time of zero
// or less gives an empty text.
TEST(FilmDates, ShortTextsInTheLocaleAndZone) {
  // 2026-03-04 14:20:00 UTC, a Wednesday.
  const double now = 1772634000;
  struct Case {
    const char* name;
    double seconds;
    const char* locale;
    const char* zone;
    std::string text;
  };
  // The "late" row lies 14 hours 21 minutes back, at 23:59 UTC the day before, hence "Yesterday".
  // The same moment in Tokyo, nine hours ahead, is 08:59 on the day that is still running there,
  // so it reads "Today".
  const std::vector<Case> cases = {
      {"zero", 0, "en_US", "UTC", ""},
      {"negative", -5, "en_US", "UTC", ""},
      {"earlier today, 12-hour locale", now - 5 * 3600, "en_US", "UTC", "Today 09:20"},
      {"afternoon, 12-hour locale", now, "en_US", "UTC", "Today 02:20"},
      {"afternoon, 24-hour locale", now, "en_GB", "UTC", "Today 14:20"},
      {"yesterday morning", now - 24 * 3600 - 14 * 3600, "en_US", "UTC", "Yesterday"},
      {"yesterday late", now - 14 * 3600 - 21 * 60, "en_US", "UTC", "Yesterday"},
      {"the zone decides the day", now - 14 * 3600 - 21 * 60, "en_US", "Asia/Tokyo", "Today 08:59"},
      {"this year", now - 3 * 86400, "en_US", "UTC", "Mar 1"},
      {"another year", now - 400 * 86400, "en_US", "UTC", "Jan 28, 2025"},
      {"another locale", now - 3 * 86400, "de_DE", "UTC", "1. März"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The current time is passed in, so the results don't depend on the day the test runs.
    EXPECT_EQ(FilmDates::shortText(c.seconds, now, c.locale, c.zone), c.text);
  }
}

// Unlike the short text, this one keeps to the 24-hour clock even for en_US; the locale decides
// only the separator.
TEST(FilmDates, HourAndMinuteInTwoDigitsWithTheLocalesSeparator) {
  const double afternoon = 1772634000 - 18 * 60;  // 14:02 UTC
  for (const auto& [locale, text] : std::vector<std::pair<const char*, std::string>>{
           {"en_US", "14:02"}, {"en_GB", "14:02"}, {"fi_FI", "14.02"}, {"da_DK", "14.02"}}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(FilmDates::hourMinuteText(afternoon, locale, "UTC"), text);
  }
  // Twelve hours earlier is 02:02, which shows that the hour keeps its leading zero.
  EXPECT_EQ(FilmDates::hourMinuteText(afternoon - 12 * 3600, "en_US", "UTC"), "02:02");
}

}  // namespace
