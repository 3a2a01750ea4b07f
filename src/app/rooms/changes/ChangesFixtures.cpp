/*
 * Builds films in set states and wraps them as snapshot scenes. changesFilm makes the base, the
 * sample film with cut 4, and the other builders lay their state over it through the model's
 * setters. Edits to notes copy the list, change the copy and hand it back with setNotes. frames
 * pairs scene names with lambdas, so a film is built only when its lambda runs, and no two scenes
 * share one.
 */
#include "app/rooms/changes/ChangesFixtures.hpp"

#include "app/models/CutProjects.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <cassert>
#include <cmath>
#include <cstdlib>

namespace korvessan::ChangesFixtures {

namespace {

// Start and end take the same factor, so each clip's length scales with its place: at 63/55, a
// clip from 5.5 to 11 becomes 6.3 to 12.6.
std::vector<SampleFilm::ClipSpec> scaled(double factor) {
  auto clips = SampleFilm::cut3Clips();
  for (auto& c : clips) {
    c.start *= factor;
    c.end *= factor;
  }
  return clips;
}

// The result points into the caller's vector, so use it before that vector is handed on or
// resized; null when no note has the number.
ReviewComment* numbered(FilmModel& model, std::vector<ReviewComment>& notes, int64_t number) {
  (void)model;
  for (auto& n : notes)
    if (n.number && *n.number == number) return &n;
  return nullptr;
}

// A film-window scene with the changes view the scene is about laid where
// the cut room puts it.
SnapshotScene scene(std::unique_ptr<FilmModel> made, const char* part, const char* noteID = "") {
  std::shared_ptr<FilmModel> film = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/changes/ChangesScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.properties["part"] = QString(part);
  s.properties["noteID"] = QString(noteID);
  // The properties hold only a raw pointer to the film; this shared one keeps it alive for as long
  // as the scene holds its models.
  s.models.push_back(film);
  return s;
}

}  // namespace

// Writes into the map that CutProjects::preview() returns by reference, so the entries remain
// after the call and a later film's registration overwrites them.
void registerCuts(FilmModel& model) {
  auto& preview = CutProjects::preview();
  preview[4] = SampleFilm::project(scaled(63.0 / 55.0), 4);
  preview[8] = SampleFilm::project(scaled(58.0 / 55.0), 8);
  preview[12] = SampleFilm::project(SampleFilm::cut3Clips(), 12);
  // Comes last so that the film's own project replaces a sample one stored under the same
  // revision.
  if (model.project()) preview[model.project()->editRevision] = *model.project();
}

// Records the acceptance both on the latest answer and on the note, the two places
// FilmModel::status looks. A note that is absent or has no answers leaves the model untouched.
// Without a pick, an answer with options takes its preferred one and an answer without options
// takes none.
void accept(FilmModel& model, int64_t number, std::optional<std::string> pick) {
  auto notes = model.notes();
  auto* note = numbered(model, notes, number);
  if (!note || !note->answers || note->answers->empty()) return;
  auto answer = note->answers->back();
  answer.state = "accepted";
  if (pick)
    answer.pick = pick;
  else
    answer.pick = answer.options ? answer.preferred : std::nullopt;
  // Only the latest answer survives; the note's earlier ones are dropped here.
  note->answers = std::vector{answer};
  note->status = "accepted";
  note->noteState = NoteState::accepted;
  model.state().setNotes(std::move(notes));
}

FeedbackReply reply(const std::string& author, const std::string& text, int64_t revision, double at) {
  // A fixed time of the scenes; anything else is a mistake in a fixture.
  if (!std::isfinite(at) || !(at > -9.2e18 && at < 9.2e18)) std::abort();
  // The range check above keeps this cast defined. The fraction is cut off, so 12.9 gives
  // "reply-12", and two replies within the same second get the same id.
  return FeedbackReply("reply-" + std::to_string(static_cast<int64_t>(std::trunc(at))), author, text, revision, at);
}

// Both ends count as inside, so a position shared by two touching passages gives the earlier one.
// A result of 0 means either the first passage or no match.
int changeIndexAt(const FilmModel& model, double position) {
  const auto reel = model.changes().changeReel(model.queries().watchedCut());
  for (std::size_t i = 0; i < reel.size(); ++i)
    if (reel[i].lower <= position && reel[i].upper >= position) return int(i);
  return 0;
}

std::unique_ptr<FilmModel> changesFilm() {
  auto film = SampleFilm::make(Room::cut);
  SampleFilm::withCut4(*film);
  // Runs after withCut4, so the project it registers is the one the film has once that step is
  // done.
  registerCuts(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-1"));
  return film;
}

std::unique_ptr<FilmModel> arrived() {
  auto film = changesFilm();
  film->playback().setPosition(6.5);
  film->layers().setSweepToken(1);
  auto toast = Toast::make("Cut 4 is ready", std::string("7 answers · 46 s of changes to watch"));
  toast.editor = true;
  toast.glass = false;
  film->layers().setToast(toast);
  return film;
}

std::unique_ptr<FilmModel> options() {
  auto film = changesFilm();
  accept(*film, 1);
  // Note 1 is already accepted, so it is its sticky entry that keeps it in the review tab's list.
  film->changes().setSticky({"note-1"});
  film->changes().setSelectedAnswerNoteID(std::string("note-2"));
  film->changes().setComparingNoteID(std::string("note-2"));
  film->changes().setOptionFocus(1);
  film->playback().setPosition(289.0 / 6.0);
  film->playback().setPlaying(true);
  return film;
}

std::unique_ptr<FilmModel> playing() {
  auto film = changesFilm();
  accept(*film, 1);
  accept(*film, 2, std::string("B"));
  film->playback().setPosition(68.5);
  // Looked up for the position just set, so the reel's index and the playhead agree on the
  // passage.
  film->changes().setChangeIndex(changeIndexAt(*film, 68.5));
  film->changes().setPlayingChanges(true);
  film->playback().setPlaying(true);
  film->changes().setReelOpen(true);
  return film;
}

std::unique_ptr<FilmModel> replying() {
  auto film = changesFilm();
  accept(*film, 1);
  accept(*film, 2, std::string("B"));
  film->changes().setSticky({"note-1", "note-2"});
  // Copied after the accept calls, each of which replaces the model's notes; a copy taken before
  // them would write the unaccepted notes back.
  auto notes = film->notes();
  if (auto* note = numbered(*film, notes, 3))
    note->replies = {reply("Editor",
                           std::string("Reframed to 1.6× on ") + SampleFilm::heroine +
                               "; sky is now a third of the frame. Going past 1.8× softens the image.",
                           19, SampleFilm::cut4().createdAt + 1)};
  film->state().setNotes(std::move(notes));
  film->changes().setSelectedAnswerNoteID(std::string("note-3"));
  film->changes().setReplyingNoteID(std::string("note-3"));
  film->changes().setDraft("note-3",
                           "Not quite. Still too much sky. Try 1.8× and favour her eyes, I’ll live with the softness");
  film->playback().setPosition(877.0 / 12.0);
  return film;
}

std::unique_ptr<FilmModel> history() {
  auto film = changesFilm();
  // Note 5 is left out because it is reopened below, and note 2 because it needs an explicit pick.
  for (int64_t n : {1, 3, 4, 6, 7}) accept(*film, n);
  accept(*film, 2, std::string("B"));
  auto notes = film->notes();
  if (auto* note = numbered(*film, notes, 5); note && note->answers && !note->answers->empty()) {
    auto answer = note->answers->back();
    answer.state = "reopened";
    // As in accept, the answer and the note must both say reopened, and only the latest answer is
    // kept.
    note->answers = std::vector{answer};
    note->status = "open";
    note->noteState = NoteState::reopened;
    note->replies = {
        reply("Director", "Put this back the way it was in Cut 3.", 19, SampleFilm::localTime(2026, 10, 28, 14, 31))};
  }
  film->state().setNotes(std::move(notes));
  film->changes().setShowAllAnswers(true);
  film->changes().setSelectedAnswerNoteID(std::string("note-5"));
  return film;
}

std::unique_ptr<FilmModel> question() {
  auto film = changesFilm();
  film->playback().setPosition(6.5);
  film->state().setQuestions({EditorQuestion(
      "question-music", std::nullopt, "question", {"note-4"},
      "Note 4: does “drop the music” mean bring the full song in at 0:09, or stop it there?", std::nullopt,
      {QuestionChoice("in", "Bring the full song in", std::nullopt, std::nullopt, false),
       QuestionChoice("out", "Stop the music there", std::nullopt, std::nullopt, false)},
      true, std::nullopt, SampleFilm::localTime(2026, 10, 26, 14, 2))});
  return film;
}

SnapshotScene cutsList() {
  auto film = history();
  // history turns this on for the every-answer scene; here it is switched off again before the
  // film is wrapped.
  film->changes().setShowAllAnswers(false);
  return scene(std::move(film), "cuts");
}

SceneFrames frames() {
  return {
      {"29-changes", [] { return scene(arrived(), "window"); }},
      {"30-changes-options", [] { return scene(options(), "options", "note-2"); }},
      {"31-play-changes", [] { return scene(playing(), "reel"); }},
      {"32-changes-thread", [] { return scene(replying(), "thread", "note-3"); }},
      {"33-history", [] { return cutsList(); }},
      {"33b-every-answer", [] { return scene(history(), "window"); }},
      {"29-changes-question", [] { return scene(question(), "window"); }},
  };
}

}  // namespace korvessan::ChangesFixtures
