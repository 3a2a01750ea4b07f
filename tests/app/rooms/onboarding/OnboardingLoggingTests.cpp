// The logging page's values over preview films set up by hand: column
// widths, each row's texts, the summary's figures and note, the editor's
// line, the scene rows, the arrow keys, opening a scene and the toast.

#include "app/AppTestSupport.hpp"
#include "app/FileManagerBus.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/rooms/onboarding/OnboardingLogging.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace korvessan {
namespace {

using namespace OnboardingLogging;
using RowKind = LoggingRow::Kind;

// Stands in for the current time in rows() and summary(). Job and event times are written as
// offsets from it, such as loggedAt - 75.5, so elapsed times come out the same on every run.
constexpr double loggedAt = 1'000'000;

// The name and path are both built from the id, so a test can predict "/shoot/a.mov" from "a".
// Passing audio = false leaves the audio list empty, and the tests use that to get a take that
// needs the director while it has no take record.
MediaAsset loggedTake(const std::string& id, double seconds, bool audio = true) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/shoot/" + id + ".mov";
  a.duration = MediaTime::fromSeconds(seconds);
  a.video.push_back(VideoStream{});
  if (audio) a.audio.push_back(AudioStream{});
  return a;
}

// One word is enough: the tests only ask whether an asset has a transcript, not what it says.
SourceTranscript heard(const std::string& assetID) {
  return SourceTranscript(assetID, 1, "en-US", "test",
                          {TranscriptWord{"w0", "Hello.", MediaRange::fromSeconds(0, 0.4)}});
}

// The fixture keeps its own Project and Dailies, and the helpers change these and then hand them
// whole to film.state(). Helpers can be called in sequence, each adding to what the earlier ones
// left.
class OnboardingLoggingTest : public ::testing::Test {
protected:
  FilmModel film;  // a preview
  Project project;
  Dailies dailies;

  void SetUp() override { project.name = "Untitled film"; }
  // Replaces the whole asset list rather than adding to it, so a second call with fewer takes
  // removes the others. Take records in dailies stay behind, which the toast test relies on.
  void footage(std::vector<MediaAsset> assets) {
    project.assets = std::move(assets);
    film.state().setProject(project);
  }
  // Appends, so the order of calls is the stored order and need not follow the scene numbers. The
  // title is derived from the number, which is why labels read "3 Scene 3": number, then title.
  void scene(const std::string& id, int64_t number, std::vector<DailiesSetup> setups = {}) {
    dailies.scenes.push_back(DailiesScene{id, number, "Scene " + std::to_string(number), false, std::move(setups)});
    film.state().setDailies(dailies);
  }
  // Creates the take's record or reuses the one there. The scene and setup are overwritten on each
  // call, so info("b") with no more arguments leaves the take without either. The dailies are
  // handed over before the reference is returned, so a field set through that reference needs
  // store() or another helper call after it.
  TakeInfo& info(const std::string& id, std::optional<std::string> sceneID = std::nullopt,
                 std::optional<std::string> setup = std::nullopt) {
    TakeInfo& t = dailies.takes[id];
    t.assetID = id;
    t.sceneID = std::move(sceneID);
    t.setupCode = std::move(setup);
    film.state().setDailies(dailies);
    return t;
  }
  void store() { film.state().setDailies(dailies); }
  // Works the rows out afresh on each call, so they reflect whatever the helpers set last.
  std::vector<LoggingRow> rows() { return FilmLogging(film).rows(loggedAt); }
  // An unknown id is recorded as a failure and yields an empty row, so a table-driven test can go
  // on to its other cases. The list returned by rows() lives until the loop ends, and the match is
  // copied out of it.
  LoggingRow row(const std::string& id) {
    for (auto& r : rows())
      if (r.asset.id == id) return r;
    ADD_FAILURE() << "no row " << id;
    return {};
  }
};

// The wide cases fit two fifths of what remains after 426 for the file and three fifths for the
// status: for 1000 that is 574 left, 229.6 and 344.4.
TEST(OnboardingLoggingWidths, FileGetsTwoFifthsAndNeverLessThanEighty) {
  struct Case {
    double table, file, status;
  };
  // At 300 nothing remains after 426, so the file column stops at 80. The status stops at 120,
  // which keeps the same two to three ratio, and a table of width 0 gives the same pair.
  for (const Case& c : {Case{926, 200, 300}, Case{1000, 229.6, 344.4}, Case{300, 80, 120}, Case{0, 80, 120}}) {
    SCOPED_TRACE(c.table);
    const Widths w = widths(c.table);
    EXPECT_NEAR(w.file, c.file, 1e-9);
    EXPECT_NEAR(w.status, c.status, 1e-9);
  }
}

// The share is added only to the accessible text, while the visible text stays as it was given.
// Cutting instead of rounding means 0.999 reads 99 percent, so unfinished work isn't announced as
// 100. A working status without a share, or another kind, reads the same in both.
TEST(OnboardingLoggingStatus, WorkingReadsItsShareCutTowardZero) {
  using Status = LoggingRow::Status;
  struct Case {
    Status status;
    std::string text, accessible;
  };
  const Case cases[] = {
      {{RowKind::working, "Transcribing · almost done", 0.999},
       "Transcribing · almost done",
       "Transcribing · almost done, 99 percent"},
      {{RowKind::working, "Copying into the film", 0.456},
       "Copying into the film",
       "Copying into the film, 45 percent"},
      {{RowKind::working, "Looking"}, "Looking", "Looking"},
      {{RowKind::queued}, "Queued", "Queued"},
      {{RowKind::done, "No dialogue"}, "No dialogue", "No dialogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(statusText(c.status), c.text);
    EXPECT_EQ(statusAccessible(c.status), c.accessible);
  }
  // Two thirds is 66.67 percent, where rounding would give 67.
  EXPECT_EQ(percent(2.0 / 3.0), "66 percent");
  EXPECT_EQ(percent(0), "0 percent");
}

// Covers rows from two sources in one list: the project's assets, and files still arriving, whose
// ids are "arriving:" followed by the path. Durations show the changes of form: 75 s is 1:15, 3700
// s is 1:01:40, and a length of zero becomes a dash.
TEST_F(OnboardingLoggingTest, EachRowNamesWhatIsHappeningUnderTheFileName) {
  scene("s3", 3, {{"B", "wide"}});
  footage({loggedTake("bad", 10), loggedTake("mute", 10, false), loggedTake("wide", 75), loggedTake("later", 3700),
           loggedTake("zero", 0)});
  // The flag is set after info() has handed the dailies over. The next info() call hands them over
  // again with the flag in place.
  info("bad").flags = {"Unreadable"};
  info("wide", "s3", "B").code = "T2";
  // The code "T2" was set after the last hand-over, so without this call the film would not have
  // been given it.
  store();
  // Order matters: the first path is the one shown as coming in now, and the second is queued
  // behind it.
  film.imports().setIncomingFootage({"/card/first.mov", "/card/second.mov"});
  struct Case {
    std::string id, subtitle, duration, scene;
    RowKind kind;
  };
  // A flag on the take record becomes the subtitle and asks for the director. A silent take with
  // no record also asks for the director, but its subtitle is still "Logging". An unlogged take
  // with sound simply waits.
  const Case cases[] = {
      {"bad", "Unreadable", "0:10", "\u2014", RowKind::needsYou},
      {"mute", "Logging", "0:10", "\u2014", RowKind::needsYou},
      {"wide", FilmDailies(film).dailiesLabel(dailies.takes["wide"]) + " · wide", "1:15", "3 Scene 3", RowKind::done},
      {"later", "Waiting", "1:01:40", "\u2014", RowKind::queued},
      {"zero", "Waiting", "\u2014", "\u2014", RowKind::queued},
      {"arriving:/card/first.mov", "Coming in now", "\u2014", "\u2014", RowKind::working},
      {"arriving:/card/second.mov", "Coming in", "\u2014", "\u2014", RowKind::queued},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const LoggingRow r = row(c.id);
    EXPECT_EQ(r.status.kind, c.kind);
    EXPECT_EQ(subtitle(film, r), c.subtitle);
    EXPECT_EQ(duration(r.asset), c.duration);
    EXPECT_EQ(sceneLabel(film, r), c.scene);
  }
  // The expected subtitle above was built with dailiesLabel itself, so that comparison would still
  // pass if the label lost the code. This one would not.
  EXPECT_NE(subtitle(film, row("wide")).find("T2"), std::string::npos) << "the take's code is in its label";
}

// One film is carried through the whole test, and each block starts from the state the one before
// left, so the blocks can't be reordered.
TEST_F(OnboardingLoggingTest, TheSummaryCountsTakesAndSaysWhatIsLeft) {
  // No footage and nothing arriving while an import starts.
  film.imports().setImportingFootage(1);
  // An empty list must not read as finished while an import is starting, and the share of zero
  // takes has to come out as 0 rather than a division by zero.
  auto s = summary(film, rows(), loggedAt);
  EXPECT_FALSE(s.finished);
  EXPECT_EQ(s.bar, 0);
  EXPECT_EQ(s.barAccessible, "0 percent");
  EXPECT_EQ(s.figures[0].value, "0 / 0");
  EXPECT_EQ(s.note, "");
  EXPECT_FALSE(s.clock) << "no start time, no clock";

  // Three files arriving, none in yet.
  film.imports().setIncomingFootage({"/c/a.mov", "/c/b.mov", "/c/c.mov"});
  // Files that are still arriving count in the total, though they have no asset yet.
  EXPECT_EQ(summary(film, rows(), loggedAt).figures[0].value, "0 / 3");

  // Two of three logged, one needing the director, one scene, an estimate.
  film.imports().setIncomingFootage({});
  // The lengths add up to 4800 s, shown as 1 h 20 m. Takes a and b make 1800 s of it, the 30 m
  // logged. Take c has no audio and no record yet, so it's the one that needs the director.
  footage({loggedTake("a", 600), loggedTake("b", 1200), loggedTake("c", 3000, false)});
  scene("s1", 1);
  info("a", "s1");
  info("b", "s1");
  // Take a has two transcripts, yet the figure expected below is 2: assets are counted, not
  // transcripts.
  film.state().setTranscripts({heard("a"), heard("a"), heard("b")});
  // The note's estimate depends on this event: once the events are cleared further down, the same
  // footage gives a note without one.
  film.state().setEvents({ProjectEvent{1, "dailies.updated", 1, "logged 2 takes", loggedAt - 120}});
  // The clock runs from this job's start to loggedAt. 75.5 s is rounded to 76 and shown as 1:16;
  // the event's time would have given 2:00 and the job's second time 1:00.
  film.state().setJobs({JobRecord("j1", "index", 0, 1, "completed", "", std::nullopt, std::nullopt, std::nullopt,
                                  loggedAt - 75.5, loggedAt - 60, std::string("a"))});
  s = summary(film, rows(), loggedAt);
  EXPECT_EQ(s.title, "Logging footage");
  EXPECT_NEAR(s.bar, 2.0 / 3.0, 1e-12);
  // The bar itself holds the exact two thirds; only the spoken value is cut to 66.
  EXPECT_EQ(s.barAccessible, "66 percent");
  EXPECT_EQ(s.note, "About a minute left. You can start circling takes now.");
  EXPECT_EQ(s.clock, "1:16 so far");
  EXPECT_EQ(s.clockAccessible, "Elapsed");
  // Stops here if there is no stage, since the next line reads through it.
  ASSERT_TRUE(s.stage);
  EXPECT_EQ(s.stage->label, "Sorting into scenes");
  const std::pair<std::string, std::string> figures[] = {{"2 / 3", "takes logged"},
                                                         {"30 m", "of 1 h 20 m"},
                                                         {"2", "transcribed"},
                                                         {"1", "scenes found"},
                                                         {"1", "need you"}};
  // The order of the figures is part of what is checked, and the loop indexes all five, so a
  // shorter list has to end the test here.
  ASSERT_EQ(s.figures.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.figures[i].value, figures[i].first);
    EXPECT_EQ(s.figures[i].label, figures[i].second);
    // Only the last figure, the takes that need the director, may be marked as an alert.
    EXPECT_EQ(s.figures[i].alert, i == 4);
  }

  // Scenes but no estimate yet.
  film.state().setEvents({});
  EXPECT_EQ(summary(film, rows(), loggedAt).note, "You can start circling takes now.");

  // Everything logged: finished, whatever the estimate said; nobody needs you.
  info("c", "s1").flags = {};
  // Ends the import that has been open since the first lines of the test.
  film.imports().setImportingFootage(0);
  film.state().setEvents({ProjectEvent{1, "dailies.updated", 1, "logged 2 takes", loggedAt - 120}});
  s = summary(film, rows(), loggedAt);
  EXPECT_TRUE(s.finished);
  EXPECT_EQ(s.title, "Footage logged");
  EXPECT_EQ(s.note, "Every take is in Dailies.");
  EXPECT_FALSE(s.stage);
  // The finished clock still measures from the job's start to loggedAt, so the figure stays 1:16
  // and only the wording around it changes.
  EXPECT_EQ(s.clock, "in 1:16");
  EXPECT_EQ(s.figures[4].value, "0");
  // A count of zero must not be drawn as an alert.
  EXPECT_FALSE(s.figures[4].alert);
}

// The editor's own detail wins over the count when it has text. An empty detail is treated like a
// missing one, so the line falls back to the scenes.
TEST_F(OnboardingLoggingTest, TheEditorsLineSpellsOutTheScenesFoundSoFar) {
  struct Case {
    std::optional<std::string> detail;
    int64_t scenes;
    std::string want;
  };
  // The counts cover the separate wording for none, the singular for one, and a hyphenated number,
  // where both halves get a capital.
  const Case cases[] = {
      {std::nullopt, 0, "Nothing placed yet. I'm reading the footage first."},
      {std::nullopt, 1, "One scene so far. Rename or merge them in Dailies."},
      {std::nullopt, 3, "Three scenes so far. Rename or merge them in Dailies."},
      {std::nullopt, 21, "Twenty-One scenes so far. Rename or merge them in Dailies."},
      {"", 3, "Three scenes so far. Rename or merge them in Dailies."},
      {"Matching takes to scene 4", 3, "Matching takes to scene 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    if (c.detail) {
      EditorStatus status;
      status.detail = c.detail;
      film.state().setEditorStatus(status);
    } else {
      // The film is shared by the cases, so the status is cleared here and no case depends on the
      // one run before it.
      film.state().setEditorStatus(std::nullopt);
    }
    EXPECT_EQ(findingLine(film, c.scenes, "en_US"), c.want);
  }
  EXPECT_EQ(spelledOut(2, "de_DE"), "Zwei") << "the user's own language";
}

// Each scene isolates one rule and is named after it, from a scene with no takes to one with a
// take whose asset is missing.
TEST_F(OnboardingLoggingTest, ASceneRowCountsSetupsTakesAndWhetherAllSoundIsHeard) {
  footage({loggedTake("a", 5), loggedTake("b", 5), loggedTake("c", 5, false), loggedTake("d", 5, false),
           loggedTake("e", 5), loggedTake("f", 5), loggedTake("g", 5, false)});
  // The first pair spells out its type so that the braced ones after it can be read as the same
  // type.
  for (auto [id, n] : {std::pair{"empty", 1}, {"heard", 2}, {"mute", 3}, {"half", 4}, {"solo", 5}}) scene(id, n);
  info("a", "heard", "2A");
  info("b", "heard", "2B");
  // Neither take has a setup code, which gives "0 setups" with 2 takes: takes without a code
  // aren't gathered into a setup of their own.
  info("c", "mute");
  info("d", "mute");
  // Both takes share the code 4A, so they make one setup. Only e has a transcript, and one unheard
  // take is enough to leave out "transcribed".
  info("e", "half", "4A");
  info("f", "half", "4A");
  info("g", "solo", "5A");
  // If this record were counted, solo would read 2 setups and 2 takes instead of 1 and 1.
  info("gone", "solo", "5B");  // its asset is gone: no take of the scene
  // The silent takes c, d and g get no transcript, so their scenes must not claim to be
  // transcribed.
  film.state().setTranscripts({heard("a"), heard("b"), heard("e")});
  struct Case {
    std::string scene, want;
  };
  const Case cases[] = {
      {"empty", "Still logging"},     {"heard", "2 setups · 2 takes · transcribed"},
      {"mute", "0 setups · 2 takes"}, {"half", "1 setup · 2 takes"},
      {"solo", "1 setup · 1 take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    EXPECT_EQ(sceneDetail(film, c.scene), c.want);
  }
}

// With no selection, or one that has left the list, either arrow picks the first row. From a known
// row the move is clamped, so down on c stays on c instead of wrapping round to a.
TEST(OnboardingLoggingKeys, ArrowsMoveWithinTheRowsAndHoldAtTheEnds) {
  const std::vector<std::string> ids{"a", "b", "c"};
  struct Case {
    std::optional<std::string> from;
    int delta;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {std::nullopt, 1, "a"}, {std::nullopt, -1, "a"}, {"gone", 1, "a"}, {"a", 1, "b"},
      {"c", 1, "c"},          {"a", -1, "a"},          {"c", -1, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.value_or("none") + " " + std::to_string(c.delta));
    EXPECT_EQ(moveSelection(ids, c.from, c.delta), c.want);
  }
  // With no rows there is nothing to fall back on, so the selection stays empty.
  EXPECT_EQ(moveSelection({}, std::nullopt, 1), std::nullopt);
}

// The second argument says whether the film is a preview. It's passed by hand because the
// fixture's film is one, and passing false lets the other conditions be tested.
TEST_F(OnboardingLoggingTest, LeavingSumsUpOnlyWhenLoggingEndedOnItsOwn) {
  EXPECT_FALSE(leavingToast(film, false)) << "no asset";
  footage({loggedTake("a", 5), loggedTake("b", 5)});
  scene("s1", 1);
  // Take b has no record yet, and one unlogged take is enough to hold the toast back.
  info("a", "s1");
  EXPECT_FALSE(leavingToast(film, false)) << "still logging b";
  // A record without a scene makes b logged but unsorted, which gives the "1 unsorted" expected
  // below.
  info("b");
  EXPECT_FALSE(leavingToast(film, true)) << "a preview";
  // The state is the same as in the check above; only the preview argument differs.
  const auto toast = leavingToast(film, false);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title, "2 takes logged.");
  EXPECT_EQ(toast->detail, "1 scene, 1 unsorted.");
  EXPECT_TRUE(toast->editor);
  EXPECT_FALSE(toast->actionTitle);
  EXPECT_FALSE(toast->id.empty());

  // Take b's record is still in dailies, but its asset is gone. Both numbers follow the assets:
  // one take, none unsorted.
  footage({loggedTake("a", 5)});
  EXPECT_EQ(leavingToast(film, false)->title, "1 take logged.");
  EXPECT_EQ(leavingToast(film, false)->detail, "1 scene, 0 unsorted.");
  film.layers().setOnboardingDismissed(true);
  EXPECT_FALSE(leavingToast(film, false)) << "after a scene was opened";
}

// Goes through the view model rather than the free functions: what it lists, how the selection
// moves, and what opening a scene changes in the film.
TEST_F(OnboardingLoggingTest, TheModelOpensAScenesDailiesAndMovesTheSelection) {
  footage({loggedTake("a", 5), loggedTake("b", 5)});
  // Scene 2 is added before scene 1, so a list in stored order would fail the check on the first
  // label.
  scene("s2", 2);
  scene("s1", 1);
  info("a", "s1");
  // An open take is set beforehand so that openScene() can be seen to clear it.
  film.layers().setOpenTakeID(std::string("a"));
  OnboardingLoggingModel view;
  view.setFilm(&film);
  const QVariantList scenes = view.scenes();
  ASSERT_EQ(scenes.size(), 2);
  EXPECT_EQ(scenes[0].toMap()["label"].toString(), "1 Scene 1") << "by number";
  EXPECT_EQ(scenes[0].toMap()["help"].toString(), "Open 1 Scene 1 in Dailies");
  EXPECT_FALSE(scenes[1].toMap()["enabled"].toBool()) << "a scene without takes";

  ASSERT_EQ(view.rows().size(), 2);
  // The first move starts from no selection and lands on the first row. The next two would run
  // past the second and last row, so the selection holds there. The ids are read from rows(), so
  // the test doesn't assume how the rows are sorted.
  view.move(1);
  EXPECT_EQ(view.selection(), view.rows()[0].toMap()["id"].toString());
  view.move(1);
  view.move(1);
  EXPECT_EQ(view.selection(), view.rows()[1].toMap()["id"].toString());
  EXPECT_TRUE(view.rows()[1].toMap()["selected"].toBool());

  // One call has to do four things: end onboarding, select the scene, close the open take and
  // switch the room.
  view.openScene("s1");
  EXPECT_TRUE(film.layers().onboardingDismissed());
  EXPECT_EQ(film.layers().selectedSceneID(), "s1");
  EXPECT_EQ(film.layers().openTakeID(), std::nullopt);
  EXPECT_EQ(film.room(), Room::dailies);
  view.leave();
  EXPECT_FALSE(film.layers().toast()) << "no toast after a scene was opened";
}

// The result is the path of the file to show, or nothing. Typing wins even over a valid selection,
// so a space can still be entered in a field.
TEST_F(OnboardingLoggingTest, SpacePreviewsTheSelectedTakeUnlessTypingOrGone) {
  footage({loggedTake("a", 5)});
  struct Case {
    const char* name;
    std::optional<std::string> selection;
    bool typing;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"selected", "a", false, "/shoot/a.mov"},
      {"typing in a field", "a", true, std::nullopt},
      {"no selection", std::nullopt, false, std::nullopt},
      {"the asset is gone", "gone", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spacePreview(film, c.selection, c.typing), c.want);
  }
}

// The value returned by space() tells the caller whether the key was used. It has to be false when
// no preview opens, so that the key can go on to whatever else handles it.
TEST_F(OnboardingLoggingTest, TheRowMenuAndSpaceOpenThePreviewAndItCloses) {
  footage({loggedTake("a", 5), loggedTake("b", 5)});
  OnboardingLoggingModel view;
  view.setFilm(&film);
  int told = 0;
  // Counts the signals, so the test can tell a real change from a call that had no effect.
  QObject::connect(&view, &OnboardingLoggingModel::previewChanged, [&] { ++told; });
  EXPECT_EQ(view.previewPath(), "");
  EXPECT_FALSE(view.space(false)) << "nothing selected: the key goes on";
  EXPECT_EQ(told, 0);

  // The row menu names its row directly, so this works while nothing is selected.
  view.preview("b");
  EXPECT_EQ(view.previewPath(), "/shoot/b.mov");
  EXPECT_EQ(view.previewName(), "b.mov");
  view.closePreview();
  EXPECT_EQ(view.previewPath(), "");
  EXPECT_EQ(view.previewName(), "");
  // One signal for opening and one for closing.
  EXPECT_EQ(told, 2);
  view.closePreview();
  EXPECT_EQ(told, 2) << "closing a closed panel tells nothing";

  view.select("a");
  EXPECT_FALSE(view.space(true)) << "typing keeps the key";
  EXPECT_EQ(view.previewPath(), "");
  EXPECT_TRUE(view.space(false));
  EXPECT_EQ(view.previewPath(), "/shoot/a.mov");
  // The preview opened for a must stay as it is, neither closed nor emptied.
  view.preview("nobody");
  EXPECT_EQ(view.previewPath(), "/shoot/a.mov") << "an unknown row changes nothing";
}

// Only a is given a thumbnail and an override, so b shows that each value is looked up per take.
TEST_F(OnboardingLoggingTest, EachRowCarriesWhatItsPictureNeeds) {
  MediaAsset a = loggedTake("a", 7.5);
  a.thumbnailPath = "/thumbs/a.jpg";
  footage({a, loggedTake("b", 2)});
  OnboardingLoggingModel view;
  view.setFilm(&film);
  const QVariantList rows = view.rows();
  ASSERT_EQ(rows.size(), 2);
  for (const auto& v : rows) {
    const QVariantMap r = v.toMap();
    const std::string id = r["id"].toString().toStdString();
    SCOPED_TRACE(id);
    EXPECT_EQ(r["path"].toString().toStdString(), "/shoot/" + id + ".mov");
    EXPECT_EQ(r["art"].toString().toStdString(), footageArtName(FilmDailies(film).dailiesArt(id)));
    EXPECT_TRUE(r["preview"].toBool()) << "the film is a preview";
  }
  // Finds a by id, as the order of the two rows isn't assumed.
  const QVariantMap first = rows[0].toMap()["id"] == "a" ? rows[0].toMap() : rows[1].toMap();
  EXPECT_EQ(first["thumbnailPath"].toString(), "/thumbs/a.jpg");
  EXPECT_DOUBLE_EQ(first["seconds"].toDouble(), 7.5);

  // The picture a frozen preview holds for a take comes first; the film's
  // own choice stands for the others.
  const FootageArt chosen =
      FilmDailies(film).dailiesArt("a") == FootageArt::hands ? FootageArt::room : FootageArt::hands;
  // The picture chosen above differs from the film's own by construction: room if that is hands,
  // hands otherwise. An ignored override would therefore show up.
  DailiesPreview frozen;
  frozen.art["a"] = chosen;
  // Set on a view that already has its film, so the rows read next must take up the new pictures.
  view.setDailiesPreview(frozen.toVariant());
  for (const auto& v : view.rows()) {
    const QVariantMap r = v.toMap();
    const std::string id = r["id"].toString().toStdString();
    SCOPED_TRACE(id);
    EXPECT_EQ(r["art"].toString().toStdString(), footageArtName(id == "a" ? chosen : FilmDailies(film).dailiesArt(id)));
  }
}

TEST_F(OnboardingLoggingTest, AJobsTimesAreReadAgainstTheWallClockTheyWereWrittenIn) {
  // A job's times are seconds since 1970, as the store writes them: one that
  // began 20 s ago on a 3000 s take expected to take 200 s is a tenth done.
  footage({loggedTake("long", 3000)});
  // Real time is needed here because the view takes no time argument, unlike the fixture's rows()
  // with its fixed loggedAt.
  const double unixNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  film.state().setJobs({JobRecord("job-hear", "transcription", 0, 1, "running", "Transcribing", 0.1, std::nullopt,
                                  std::nullopt, unixNow - 20, unixNow - 20, std::string("long"))});
  OnboardingLoggingModel view;
  view.setFilm(&film);
  const QVariantList rows = view.rows();
  ASSERT_EQ(rows.size(), 1);
  const QVariantMap r = rows[0].toMap();
  EXPECT_EQ(r["kind"].toString(), "working");
  // About 20 / 200 = 0.1 is expected, but the view reads the clock a little later, so a range is
  // checked. If the share grows evenly, 0.5 is reached 100 s after the start, which leaves about
  // 80 s for a slow run.
  EXPECT_GT(r["progress"].toDouble(), 0.05) << r["status"].toString().toStdString();
  EXPECT_LT(r["progress"].toDouble(), 0.5) << r["status"].toString().toStdString();
}

// "Show in Files" on a row reveals its file, an arriving one's too, on a
// file manager served on the suite's own session bus.
class OnboardingLoggingRevealTest : public OnboardingLoggingTest {
protected:
  // Runs once before the first test of the suite, ahead of any fixture's members, so the bus has
  // been started when the member below asks for its address.
  static void SetUpTestSuite() { testing::FileManagerBus::start(); }
  testing::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", testing::FileManagerBus::address()};
  testing::FakeFileManager manager;
  // Runs before the fixture's members are destroyed, so serving ends while the file manager object
  // still exists.
  void TearDown() override { testing::FileManagerBus::unserve(); }
  // The request reaches the file manager through the event loop, so the loop is run in turns of up
  // to 20 ms until something is shown or ten seconds have passed.
  bool revealed() {
    QElapsedTimer waited;
    waited.start();
    while (manager.shown.empty() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !manager.shown.empty();
  }
};

TEST_F(OnboardingLoggingRevealTest, ShowInFilesRevealsEveryRowsFileArrivingOrLogged) {
  ASSERT_FALSE(testing::FileManagerBus::address().empty()) << "dbus-daemon did not start";
  ASSERT_TRUE(testing::FileManagerBus::serve(manager));
  footage({loggedTake("a", 10)});
  // The path of a.mov is also listed as arriving, yet its row must still be found under the plain
  // id a.
  film.imports().setIncomingFootage({"/shoot/a.mov", "/card/night shot.mov"});
  OnboardingLoggingModel view;
  view.setFilm(&film);
  struct Case {
    QString row;
    QString shown;
  };
  // The arriving row's id holds the raw path with its space, while the file manager must receive a
  // URL with the space written as %20.
  const Case cases[] = {
      {"a", "file:///shoot/a.mov"},
      {"arriving:/card/night shot.mov", "file:///card/night%20shot.mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    // Without this the answer from the case before would satisfy revealed() at once.
    manager.shown.clear();
    view.reveal(c.row);
    // Has to stop the test on failure, because front() on an empty list is undefined.
    ASSERT_TRUE(revealed()) << "nothing was revealed";
    EXPECT_EQ(manager.shown.front(), QStringList{c.shown});
  }
  // A row the page does not show reveals nothing.
  manager.shown.clear();
  view.reveal("ghost");
  // Nothing is expected, so the events are processed once instead of waiting out the ten seconds
  // of revealed().
  QCoreApplication::processEvents();
  EXPECT_TRUE(manager.shown.empty());
}

}  // namespace
}  // namespace korvessan
