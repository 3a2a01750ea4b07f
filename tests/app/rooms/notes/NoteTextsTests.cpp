/*
 * Checks the words and switches that film.writing() derives from a FilmModel: the sheet status,
 * spoken notes, anchor labels, ages and whether the cutting panel shows. Helpers build notes,
 * turnovers and cuts, setters on film.state() and film.playback() place them in a film, and the
 * derived text is compared with a table. NotesUI holds interface state that these texts and
 * switches also read, such as the cutting side and the fixed clock. Running times come from the
 * shared CutProjects::preview() table, which its test clears before and after use. Only the strip
 * scene test opens a film on a store folder.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/ChangesFormat.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <ctime>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Sets `a` twice, then `b` twice: a field that tells only real changes signals twice.
template <class T, class Set, class Signal>
int tellsFor(NotesUI& state, Set set, Signal signal, T a, T b) {
  // The count comes to 2 only if a differs from what the field holds on entry and b differs from
  // a. The cutting side starts at progress, so it is set to notes and then back to progress.
  QSignalSpy spy(&state, signal);
  (state.*set)(a);
  (state.*set)(a);
  (state.*set)(b);
  (state.*set)(b);
  return spy.count();
}

// The status is "open" whatever the state, and no text is set; callers that need words or another
// status add them afterwards.
ReviewComment noteWith(std::string id, std::optional<int64_t> number, NoteState state) {
  ReviewComment note;
  note.id = std::move(id);
  note.number = number;
  note.noteState = state;
  note.status = "open";
  return note;
}

// The defaults give a notes turnover that is not approved. Approval matters together with
// readBack, where it turns the turnover into one being cut.
Turnover turnoverIn(TurnoverState state, std::string kind = "notes", bool approved = false) {
  Turnover t;
  t.id = "turnover-1";
  t.kind = std::move(kind);
  t.state = state;
  t.readBackApproved = approved;
  return t;
}

// Seconds since 1970 of a local wall-clock time.
double local(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from zero, so March 2026 is stored as 126 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value makes mktime work out whether daylight saving applies on that date, so the
  // hour given is the hour on the local clock.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

}  // namespace

TEST(NotesState, StartsAtItsInitialValuesAndEveryFieldTellsOnlyRealChanges) {
  FilmModel film;
  NotesUI& state = film.writing().notesUI();
  // The initial values are read before the table below, whose setters leave each field at its
  // second value.
  EXPECT_FALSE(state.selectedOutsideID());
  EXPECT_FALSE(state.correctingNoteID());
  EXPECT_EQ(state.correction(), "");
  EXPECT_TRUE(state.choices().empty());
  EXPECT_EQ(state.cuttingSide(), CuttingSide::progress);
  // Holding no map is not the same as holding an empty one: the table sets an empty map first and
  // expects that to signal.
  EXPECT_FALSE(state.heardProgress());
  EXPECT_EQ(state.lastProgressAnnouncement(), NotesUI::kDistantPast);
  EXPECT_FALSE(state.clock());
  EXPECT_FALSE(state.previewDisk());

  using S = std::optional<std::string>;
  using M = std::map<std::string, std::string>;
  using Set = std::set<std::string>;
  using Heard = std::optional<std::map<std::string, NoteProgress>>;
  // Building the table runs the setters, one entry after another on the same state, so each field
  // may appear once; a second entry would start from the first one's leftovers.
  const std::vector<std::pair<std::string, int>> counts = {
      {"editingNoteID", tellsFor<S>(state, &NotesUI::setEditingNoteID, &NotesUI::editingNoteIDChanged, "a", S{})},
      {"selectedOutsideID",
       tellsFor<S>(state, &NotesUI::setSelectedOutsideID, &NotesUI::selectedOutsideIDChanged, "a", "b")},
      {"correctingNoteID",
       tellsFor<S>(state, &NotesUI::setCorrectingNoteID, &NotesUI::correctingNoteIDChanged, "a", "b")},
      {"correction", tellsFor<std::string>(state, &NotesUI::setCorrection, &NotesUI::correctionChanged, "Keep", "")},
      {"choices", tellsFor<M>(state, &NotesUI::setChoices, &NotesUI::choicesChanged, {{"q", "1"}}, {{"q", "2"}})},
      {"answerText", tellsFor<M>(state, &NotesUI::setAnswerText, &NotesUI::answerTextChanged, {{"q", "x"}}, {})},
      {"confirmingUnlock",
       tellsFor<S>(state, &NotesUI::setConfirmingUnlock, &NotesUI::confirmingUnlockChanged, "q", S{})},
      {"cuttingSide", tellsFor<CuttingSide>(state, &NotesUI::setCuttingSide, &NotesUI::cuttingSideChanged,
                                            CuttingSide::notes, CuttingSide::progress)},
      {"dismissedConflicts",
       tellsFor<Set>(state, &NotesUI::setDismissedConflicts, &NotesUI::dismissedConflictsChanged, {"n"}, {"n", "m"})},
      {"doneOrder", tellsFor<std::vector<std::string>>(state, &NotesUI::setDoneOrder, &NotesUI::doneOrderChanged,
                                                       {"a", "b"}, {"b", "a"})},
      {"cuttingStarted",
       tellsFor<std::map<std::string, double>>(state, &NotesUI::setCuttingStarted, &NotesUI::cuttingStartedChanged,
                                               {{"t", 1}}, {{"t", 2}})},
      {"heardProgress", tellsFor<Heard>(state, &NotesUI::setHeardProgress, &NotesUI::heardProgressChanged,
                                        std::map<std::string, NoteProgress>{}, Heard{})},
      {"heardQuestions", tellsFor<Set>(state, &NotesUI::setHeardQuestions, &NotesUI::heardQuestionsChanged, {"q"}, {})},
      {"lastProgressAnnouncement", tellsFor<double>(state, &NotesUI::setLastProgressAnnouncement,
                                                    &NotesUI::lastProgressAnnouncementChanged, 10, 20)},
      {"stripHighlight",
       tellsFor<std::optional<CutStretch>>(state, &NotesUI::setStripHighlight, &NotesUI::stripHighlightChanged,
                                           CutStretch{2, 4}, CutStretch{2, 5})},
      {"clock", tellsFor<std::optional<double>>(state, &NotesUI::setClock, &NotesUI::clockChanged, 5.0, std::nullopt)},
      {"previewDisk",
       tellsFor<std::optional<PreviewDisk>>(state, &NotesUI::setPreviewDisk, &NotesUI::previewDiskChanged,
                                            PreviewDisk{"Work", 1e9}, PreviewDisk{"Work", 2e9})},
  };
  // Guards the table's own length, so a lost entry fails the test. A new field needs an entry here
  // and a higher number.
  EXPECT_EQ(counts.size(), 17u);
  for (const auto& [name, count] : counts) EXPECT_EQ(count, 2) << name;
  // A second film model starts afresh whatever the first holds.
  state.setCuttingSide(CuttingSide::readBack);
  state.setEditingNoteID("n");
  FilmModel other;
  EXPECT_EQ(other.writing().notesUI().cuttingSide(), CuttingSide::progress);
  EXPECT_FALSE(other.writing().notesUI().editingNoteID());
}

// The panel needs four things at once: a turnover of kind "notes", the sheet tab, the progress
// side, and a state of cutting, blocked, failed or an approved read-back. The last cases each
// spoil one of them while the turnover is being cut.
TEST(NotesState, TheCuttingPanelShowsOnlyForANotesTurnoverBeingCutOnTheProgressSide) {
  struct Case {
    const char* name;
    std::optional<Turnover> turnover;
    NotesTab tab;
    CuttingSide side;
    // Kept apart from shows because a turnover can be present with the panel hidden, as when
    // waiting. Delivered and cancelled turnovers no longer count as present.
    bool hasNotesTurnover;
    bool shows;
  };
  const std::vector<Case> cases = {
      {"none", std::nullopt, NotesTab::sheet, CuttingSide::progress, false, false},
      {"assembly cutting", turnoverIn(TurnoverState::cutting, "assembly"), NotesTab::sheet, CuttingSide::progress,
       false, false},
      {"waiting", turnoverIn(TurnoverState::waiting), NotesTab::sheet, CuttingSide::progress, true, false},
      {"read back", turnoverIn(TurnoverState::readBack), NotesTab::sheet, CuttingSide::progress, true, false},
      {"read back approved", turnoverIn(TurnoverState::readBack, "notes", true), NotesTab::sheet, CuttingSide::progress,
       true, true},
      {"cutting", turnoverIn(TurnoverState::cutting), NotesTab::sheet, CuttingSide::progress, true, true},
      {"blocked", turnoverIn(TurnoverState::blocked), NotesTab::sheet, CuttingSide::progress, true, true},
      {"failed", turnoverIn(TurnoverState::failed), NotesTab::sheet, CuttingSide::progress, true, true},
      {"delivered", turnoverIn(TurnoverState::delivered), NotesTab::sheet, CuttingSide::progress, false, false},
      {"cancelled", turnoverIn(TurnoverState::cancelled), NotesTab::sheet, CuttingSide::progress, false, false},
      {"questions tab", turnoverIn(TurnoverState::cutting), NotesTab::questions, CuttingSide::progress, true, false},
      {"notes side", turnoverIn(TurnoverState::cutting), NotesTab::sheet, CuttingSide::notes, true, false},
      {"read-back side", turnoverIn(TurnoverState::cutting), NotesTab::sheet, CuttingSide::readBack, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new film for each case, so that no turnover, tab or side carries over from the one before.
    FilmModel film;
    std::vector<Turnover> list;
    if (c.turnover) list.push_back(*c.turnover);
    film.state().setTurnovers(list);
    film.writing().setNotesTab(c.tab);
    film.writing().notesUI().setCuttingSide(c.side);
    EXPECT_EQ(film.writing().notesTurnover().has_value(), c.hasNotesTurnover);
    EXPECT_EQ(film.writing().showsCuttingPanel(), c.shows);
  }
}

// A notes turnover decides the status before the notes are counted; an assembly turnover leaves it
// to the counts. Failed reads the same as cutting.
TEST(NoteTexts, TheSheetStatusFollowsTheTurnoverThenTheCounts) {
  // In the draft state but with words, a note from outside is counted on its own: one draft and
  // three of these give "1 waiting for words · 3 from people you shared with".
  auto outside = [](std::string id) {
    ReviewComment n = noteWith(std::move(id), std::nullopt, NoteState::draft);
    n.authorRole = "outside";
    n.outsideState = "inbox";
    n.text = "Louder";
    return n;
  };
  auto written = [](std::string id, int64_t number) {
    ReviewComment n = noteWith(std::move(id), number, NoteState::written);
    n.text = "Tighter";
    return n;
  };
  auto draft = [](std::string id, int64_t number) { return noteWith(std::move(id), number, NoteState::draft); };
  // A copy of a written note with only its state changed, to show that a dropped note counts for
  // nothing even with words.
  ReviewComment dropped = written("d", 9);
  dropped.noteState = NoteState::dropped;
  struct Case {
    std::vector<ReviewComment> notes;
    std::optional<Turnover> turnover;
    std::string status;
  };
  // When every counted note is written the status says they are ready to turn over; otherwise it
  // lists the parts. Two drafts alone give no "0 written", but a lone outside note does.
  const std::vector<Case> cases = {
      {{}, std::nullopt, "Nothing written yet"},
      {{dropped}, std::nullopt, "Nothing written yet"},
      {{written("a", 1)}, std::nullopt, "1 note, ready to turn over"},
      {{written("a", 1), written("b", 2), written("c", 3)}, std::nullopt, "3 notes, ready to turn over"},
      {{written("a", 1), written("b", 2), draft("c", 3)}, std::nullopt, "2 written · 1 waiting for words"},
      {{draft("a", 1), draft("b", 2)}, std::nullopt, "2 waiting for words"},
      {{draft("a", 1), outside("x"), outside("y"), outside("z")},
       std::nullopt,
       "1 waiting for words · 3 from people you shared with"},
      {{outside("x")}, std::nullopt, "0 written · 1 from people you shared with"},
      {{written("a", 1)}, turnoverIn(TurnoverState::readBack), "Turned over · the editor read it back"},
      {{written("a", 1)}, turnoverIn(TurnoverState::waiting), "Turned over · waiting for the editor to pick it up"},
      {{written("a", 1)},
       turnoverIn(TurnoverState::readBack, "notes", true),
       "Turned over · the editor is cutting Cut 4"},
      {{written("a", 1)}, turnoverIn(TurnoverState::failed), "Turned over · the editor is cutting Cut 4"},
      {{written("a", 1)}, turnoverIn(TurnoverState::cutting, "assembly"), "1 note, ready to turn over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    FilmModel film;
    // Three cuts exist, so the one being made is named Cut 4 in the expected texts.
    film.state().setCuts({ReviewCut{}, ReviewCut{}, ReviewCut{}});
    film.state().setNotes(c.notes);
    if (c.turnover) film.state().setTurnovers({*c.turnover});
    EXPECT_EQ(film.writing().sheetStatus(), c.status);
  }
}

TEST(NoteTexts, ANoteIsSpokenAndPlacedByItsAnchor) {
  FilmModel film;
  Dailies dailies;
  DailiesScene scene;
  // The spoken "scene 4" takes its number from these dailies through the id. A note on an id they
  // lack is spoken as plain "scene" and placed at "Whole cut".
  scene.id = "scene-4";
  scene.number = 4;
  dailies.scenes.push_back(scene);
  film.state().setDailies(dailies);

  struct Case {
    const char* name;
    ReviewComment note;
    std::string spoken;
    std::string start;
  };
  std::vector<Case> cases;
  // Shape sets the anchor and words on a bare note before it is copied into the table. The case
  // name also serves as the note's id.
  auto add = [&](const char* name, std::optional<int64_t> number, NoteState state, auto&& shape, std::string spoken,
                 std::string start) {
    ReviewComment n = noteWith(name, number, state);
    shape(n);
    cases.push_back({name, n, std::move(spoken), std::move(start)});
  };
  add(
      "draft mark", 4, NoteState::draft, [](ReviewComment& n) { n.time = sec(12); },
      "Note 4, mark, 12 seconds, no words yet", "0:12");
  // "Whole cut" is spoken twice for a draft: once as the kind of anchor, once as the place.
  add(
      "draft whole cut", 5, NoteState::draft, [](ReviewComment&) {}, "Note 5, whole cut, whole cut, no words yet",
      "Whole cut");
  add(
      "draft on a gone scene", 6, NoteState::draft, [](ReviewComment& n) { n.sceneID = "scene-gone"; },
      "Note 6, scene, whole cut, no words yet", "Whole cut");
  // With no number the note is spoken as just "Note", and the region outranks the time as the kind
  // of anchor while the time still gives the place: 61 seconds is "1 minute 1" and "1:01".
  add(
      "draft box", std::nullopt, NoteState::draft,
      [](ReviewComment& n) {
        n.time = sec(61);
        n.region = FrameRegion{};
      },
      "Note, box, 1 minute 1, no words yet", "1:01");
  add(
      "pace stretch", 3, NoteState::written,
      [](ReviewComment& n) {
        // The second value is a length, not an end: 65 plus 4 seconds ends at 69, spoken as "1
        // minute 9".
        n.range = MediaRange(sec(65), sec(4));
        n.kind = NoteKind::pace;
        n.text = "Faster";
      },
      "Note 3, Pace, 1 minute 5 to 1 minute 9: Faster", "1:05");
  add(
      "plain written", 7, NoteState::written, [](ReviewComment& n) { n.text = "Warmer"; }, "Note 7, whole cut: Warmer",
      "Whole cut");
  // Once written, a note is no longer called by its kind of anchor; the place comes first, then
  // the person it is from.
  add(
      "outside on a scene", 8, NoteState::written,
      [](ReviewComment& n) {
        n.sceneID = "scene-4";
        n.person = Person{"Ana Ruiz", std::nullopt};
        n.text = "Lovely";
      },
      "Note 8, scene 4, from Ana Ruiz: Lovely", "Scene 4");
  add(
      "stretch of two minutes", 9, NoteState::written,
      [](ReviewComment& n) {
        // Half seconds are not spoken: the start of 0.5 reads as 0 seconds and the end of 120.5 as
        // 2 minutes.
        n.range = MediaRange(sec(0.5), sec(120));
        n.text = "Hold";
      },
      "Note 9, 0 seconds to 2 minutes: Hold", "0:00");
  add(
      "script line without label", 10, NoteState::written,
      [](ReviewComment& n) {
        // A script line outranks the time for the start label, so 3 seconds gives "Line" and not
        // "0:03", while the spoken form still uses the time.
        n.scriptAction = ScriptAction{};
        n.time = sec(3);
        n.text = "Cut it";
      },
      "Note 10, 3 seconds: Cut it", "Line");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(film.writing().spokenNote(c.note), c.spoken);
    EXPECT_EQ(film.writing().anchorStart(c.note), c.start);
  }
  // Relies on the script line case being the last one added, because the next line reaches into
  // its scriptAction. Add new cases above it.
  ReviewComment labelled = cases.back().note;
  labelled.scriptAction->lineLabel = "Line 12";
  EXPECT_EQ(film.writing().anchorStart(labelled), "Line 12");
}

TEST(NoteTexts, AgoCountsFromTheFixedClockAndFallsBackToTheDay) {
  FilmModel film;
  const double noon = local(2026, 3, 4, 12, 0);
  struct Case {
    double now;
    double at;
    std::string text;
  };
  // Minutes and hours are cut down, not rounded: 3599 seconds is 59 minutes, and 0:05 to noon is
  // 11 hours. A time in the future reads "just now". The calendar day outranks the hours: 23:00
  // seen at 0:30 is an hour and a half old but reads "Yesterday".
  const std::vector<Case> cases = {
      {noon, noon - 59, "just now"},
      {noon, noon + 300, "just now"},
      {noon, noon - 61, "1 min ago"},
      {noon, noon - 3599, "59 min ago"},
      {noon, noon - 7200, "2 h ago"},
      {noon, local(2026, 3, 4, 0, 5), "11 h ago"},
      {local(2026, 3, 4, 0, 30), local(2026, 3, 3, 23, 0), "Yesterday"},
      {local(2026, 3, 4, 0, 30), local(2026, 3, 3, 0, 40), "Yesterday"},
      {noon, local(2026, 3, 2, 18, 0), FilmWriting::dayFormatter().format(local(2026, 3, 2, 18, 0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    film.writing().notesUI().setClock(c.now);
    EXPECT_EQ(film.writing().ago(c.at), c.text);
  }
  // Without a fixed clock, now is the system clock.
  film.writing().notesUI().setClock(std::nullopt);
  // Read before ago reads its own clock, so a slow run can only add age. The 600 seconds stay "10
  // min ago" until a whole further minute has passed.
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_EQ(film.writing().ago(now - 5), "just now");
  EXPECT_EQ(film.writing().ago(now - 600), "10 min ago");
}

TEST(NoteTexts, TheDayIsMonthAndDayWithoutTheYearAndMadeOnce) {
  // Comparing addresses shows that both calls return the same formatter.
  EXPECT_EQ(&FilmWriting::dayFormatter(), &FilmWriting::dayFormatter());
  // Formatters with a named locale keep the expected texts independent of the machine's own
  // settings.
  DayFormatter english("en_US");
  DayFormatter german("de_DE");
  EXPECT_EQ(english.format(local(2026, 3, 4, 12, 0)), "Mar 4");
  EXPECT_EQ(english.format(local(2027, 12, 18, 9, 0)), "Dec 18");
  // The month's name follows the locale but the order does not: month first, also in German.
  EXPECT_EQ(german.format(local(2026, 3, 4, 12, 0)), "März 4");
  // A time that is not a number gives a dash instead of a date.
  EXPECT_EQ(english.format(std::nan("")), "–");
}

namespace {

class NoteAnchorSceneTest : public DirectingFixture {};

}  // namespace

TEST_F(NoteAnchorSceneTest, ANoteSitsInTheStripSceneOfItsStretchMomentOrScene) {
  FilmModel film{std::filesystem::path(folder())};
  film.refresh(true);
  const auto strip = film.queries().stripScenes();
  // front() and back() below are undefined on an empty strip, so the test must stop here.
  ASSERT_FALSE(strip.empty());
  const StripScene& last = strip.back();
  ReviewComment stretch;
  // Starting half a second into the scene keeps the stretch off the boundary with the scene
  // before.
  stretch.range = MediaRange(sec(last.start + 0.5), sec(0.5));
  ReviewComment moment;
  moment.time = sec(strip.front().start + 0.25);
  ReviewComment onScene;
  onScene.sceneID = last.id;
  ReviewComment offStrip;
  // Names a scene that is not on the strip, so the result must be empty, as it is for a note with
  // no anchor at all.
  offStrip.sceneID = "scene-gone";
  ReviewComment whole;
  EXPECT_EQ(film.writing().anchorScene(stretch)->id, last.id);
  EXPECT_EQ(film.writing().anchorScene(moment)->id, strip.front().id);
  EXPECT_EQ(film.writing().anchorScene(onScene)->id, last.id);
  EXPECT_FALSE(film.writing().anchorScene(offStrip));
  EXPECT_FALSE(film.writing().anchorScene(whole));
}

namespace {

// A document of one revision whose cut runs `seconds`.
Project cutDocument(int64_t revision, double seconds) {
  Project p("Film");
  // The revision also goes into the clip's id, so two documents differ in more than length.
  p.editRevision = revision;
  p.sequences[0].id = "sequence-1";
  // A single clip from zero makes the running time exactly the seconds passed in.
  p.sequences[0].clips = {Clip("clip-" + std::to_string(revision), "asset-1", "A001", ClipKind::video, 0,
                               MediaTime::fromSeconds(0),
                               MediaRange(MediaTime::fromSeconds(0), MediaTime::fromSeconds(seconds)), 1)};
  return p;
}

// The answer carries the id of the cut it was made in, and the status line looks for answers by
// that id. The "open" status from noteWith is replaced.
ReviewComment answeredIn(std::string id, int64_t number, const std::string& cutID) {
  ReviewComment n = noteWith(std::move(id), number, NoteState::answered);
  n.text = "Tighter";
  n.status = "answered";
  NoteAnswer a;
  a.cutID = cutID;
  a.summary = "Trimmed";
  a.state = "unreviewed";
  n.answers = std::vector{a};
  return n;
}

}  // namespace

TEST(NoteTexts, TheSheetStatusLooksBackOrGivesTheAnsweredCutsRunningTime) {
  CutProjects::preview().clear();
  // The keys are edit revisions and match the third argument of cut2 and cut3 below. 222 seconds
  // reads "3:42", and 234 - 222 gives "12 s shorter than Cut 2".
  CutProjects::preview()[4] = cutDocument(4, 234);
  CutProjects::preview()[8] = cutDocument(8, 222);
  const ReviewCut cut1("cut-1", "Cut 1", 2, "sequence-1", local(2026, 3, 4, 14, 5));
  const ReviewCut cut2("cut-2", "Cut 2", 4, "sequence-1", local(2026, 3, 5, 9, 0));
  const ReviewCut cut3("cut-3", "Cut 3", 8, "sequence-1", local(2026, 3, 6, 9, 0));
  // Revision 6 has no document in the preview table, so this cut's length is unknown. As the
  // earlier cut it removes the comparison; as the watched one it removes the running time too.
  const ReviewCut lost("cut-9", "Cut 9", 6, "sequence-1", local(2026, 3, 5, 12, 0));
  struct Case {
    const char* name;
    std::vector<ReviewCut> cuts;
    std::optional<std::string> watched;
    std::vector<ReviewComment> notes;
    std::string status;
  };
  // The running time shows only when nothing is waiting to be turned over and a note was answered
  // in the watched cut. With no watched id, or one that names no cut, the latest cut is watched.
  const std::vector<Case> cases = {
      {"answers in the latest cut, a cut before",
       {cut1, cut2, cut3},
       std::nullopt,
       {answeredIn("a", 1, "cut-3")},
       "3:42 · 12 s shorter than Cut 2"},
      {"an id naming no cut watches the latest",
       {cut2, cut3},
       "cut-7",
       {answeredIn("a", 1, "cut-3")},
       "3:42 · 12 s shorter than Cut 2"},
      {"no cut before", {cut3}, std::nullopt, {answeredIn("a", 1, "cut-3")}, "3:42"},
      {"the cut before has no known length", {lost, cut3}, std::nullopt, {answeredIn("a", 1, "cut-3")}, "3:42"},
      {"no answer in the watched cut",
       {cut2, cut3},
       std::nullopt,
       {answeredIn("a", 1, "cut-2")},
       "Nothing written yet"},
      {"the watched cut's length is unknown",
       {cut3, lost},
       std::nullopt,
       {answeredIn("a", 1, "cut-9")},
       "Nothing written yet"},
      {"a written note comes first",
       {cut2, cut3},
       std::nullopt,
       {answeredIn("a", 1, "cut-3"), noteWith("b", 2, NoteState::written)},
       "1 note, ready to turn over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    film.state().setCuts(c.cuts);
    film.playback().setWatchedCutID(c.watched);
    film.state().setNotes(c.notes);
    EXPECT_EQ(film.writing().sheetStatus(), c.status);
  }

  // Looking back at an older cut comes before everything, a turnover included.
  FilmModel film;
  film.state().setCuts({cut1, cut2, cut3});
  film.playback().setWatchedCutID("cut-1");
  film.state().setNotes({noteWith("b", 2, NoteState::written)});
  // Either this turnover or the written note would set the status if the latest cut were being
  // watched.
  film.state().setTurnovers({turnoverIn(TurnoverState::waiting)});
  const std::string status = film.writing().sheetStatus();
  const std::string day = ChangesFormat::dayAndTime(cut1.createdAt, " at ");
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(status.rfind("Looking back · " + day + " · ", 0), 0u) << status;
  // The day text comes from the same formatter the status is compared against, so the hour is
  // checked separately against the 14:05 given to cut1.
  EXPECT_NE(day.find(" at 14:05"), std::string::npos) << day;
  // Compares the tail of the status, as long as the cut's summary, with that summary.
  EXPECT_EQ(status.substr(status.size() - film.history().cutSummary(cut1).size()), film.history().cutSummary(cut1));
  // The table is shared, so documents left in it would give later tests in the same process
  // running times they did not set up.
  CutProjects::preview().clear();
}
