/*
 * Supplies two invented made-media records and the snapshot scenes that show them: a checked shot
 * on its card, a piano bed offered as an option in the changes room, and a spend question in the
 * notes room. The two made scenes start from changesFilm(), put a record into the film, and pass
 * the same record's asset id to the view so that the card finds it. The notes scene starts from
 * the read-back fixture instead. Each scene holds a shared pointer to its film, because its
 * properties carry only a bare one.
 */
#include "app/rooms/made/MadeFixtures.hpp"

#include "app/models/CutProjects.hpp"
#include "app/models/NotesUI.hpp"
#include "app/fixtures/Fixtures.hpp"
#include "media/made/MadeChecker.hpp"

namespace korvessan::MadeFixtures {

// Built on the first call and shared by reference after that, so the scene that lists the record
// and the code that reads its id see the same values.
const MadeRecord& pianoBed() {
  static const MadeRecord made = [] {
    MadeRecord r;
    r.assetID = "made-piano-bed";
    r.kind = MadeKind::music;
    r.service = "openrouter";
    r.version = "google/lyria-3-clip";
    r.versionName = "Lyria 3 Clip";
    r.asked = "Sparse felt piano, unresolved, around 70 bpm. No swell. 24 seconds, ending on a held note.";
    r.seconds = 24;
    r.spend = 0.04;
    r.estimate = 0.04;
    r.noteID = "note-4";
    r.turnoverID = "turnover-3";
    r.file = "Made/music-sparse-felt-piano-1a2b.wav";
    r.createdAt = SampleFilm::localTime(2026, 10, 28, 14, 2);
    return r;
  }();
  return made;
}

// The check is worked out by MadeChecker from a made-up set of answers, not written by hand, so
// the card shows what the checker's own rules make of them.
const MadeRecord& duskShot() {
  static const MadeRecord made = [] {
    MadeRecord r;
    r.assetID = "made-dusk-ridge";
    r.kind = MadeKind::shot;
    r.service = "openrouter";
    r.version = "minimax/hailuo-3-max";
    r.versionName = "MiniMax H3 Max";
    r.asked =
        "Slow push in. Dusk cloud moves over the ridge; the hikers keep walking toward camera. The ridge holds. Cool, "
        "quiet evening.";
    r.seconds = 5;
    r.spend = 0.4;
    r.estimate = 0.4;
    r.noteID = "note-3";
    r.turnoverID = "turnover-3";
    r.first = MadeFrame("take-3a-t2", 12.0);
    r.file = "Made/shot-slow-push-in-dusk-9c1e.mp4";
    r.way = 2;
    r.createdAt = SampleFilm::localTime(2026, 10, 28, 14, 4);
    Decisions::Reply reply;
    // Each pair is a question's key and the choice given. The mix is deliberate in effect:
    // "look4", "look5" and "same" carry bad answers among good ones, which gives the card faults
    // to show.
    for (const auto& [question, choice] : {std::pair<const char*, const char*>{"look1", "clean"},
                                           {"look2", "clean"},
                                           {"look3", "minor"},
                                           {"look4", "broken"},
                                           {"look5", "broken"},
                                           {"morph", "moves"},
                                           {"same", "drifted"},
                                           {"asked", "yes"}})
      reply.answers[question] = Decisions::Answer{choice, {}, std::nullopt};
    reply.version = std::string(Decisions::luna);
    reply.cost = 0.0004;
    // The 5 passed to moments() has to agree with `seconds` above, and `createdAt` has to be set
    // already because it is passed on to the check.
    r.check = MadeChecker::check(reply, MadeChecker::moments(5), r.createdAt);
    return r;
  }();
  return made;
}

namespace {

// The common start of both made scenes: the cut room at cut 4, with the changes fixtures' cuts
// registered and note 1 selected. changesMade() later moves the selection to note 4.
std::unique_ptr<FilmModel> changesFilm() {
  auto film = SampleFilm::make(Room::cut);
  SampleFilm::withCut4(*film);
  ChangesFixtures::registerCuts(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-1"));
  return film;
}

SnapshotScene madeChecked() {
  std::shared_ptr<FilmModel> film = changesFilm();
  film->made().setRecords({duskShot()});
  SnapshotScene s;
  s.size = QSizeF(420, 480);
  s.view = QUrl("qrc:/Korvessan/rooms/made/MadeCardScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.properties["assetID"] = QString::fromStdString(duskShot().assetID);
  // Copied rather than moved, so `film` stays valid to the end of the function.
  s.models.push_back(film);
  return s;
}

// Note 4's answer offering the same track down 6 dB or the made piano bed,
// compared, with the bed's card open over the cut room.
SnapshotScene changesMade() {
  std::shared_ptr<FilmModel> film = changesFilm();
  ChangesFixtures::accept(*film, 1);
  ChangesFixtures::accept(*film, 2, std::string("B"));
  film->changes().setSticky({"note-1", "note-2"});
  film->changes().setChosenTab(AnswersTab::review);
  // Edited as a copy and handed back whole through setNotes() below.
  auto notes = film->notes();
  for (auto& note : notes) {
    // A note without a number is passed over before the number is read. The loop ends at note 4
    // whether or not it has an answer to rewrite.
    if (!note.number || *note.number != 4) continue;
    if (note.answers && !note.answers->empty()) {
      // The latest answer serves as the base, and the list is then replaced by this one, so the
      // note ends up with a single answer.
      auto answer = note.answers->back();
      answer.summary =
          "Two ways. A: the same track, down 6 dB under her line. B: a sparser piano bed I made, with no resolve.";
      answer.delta.reset();
      // Option B carries 20, the same number the project with the bed is filed under below. Change
      // one and the other must follow.
      answer.options = std::vector<NoteOption>{{"A", "The same track, down 6 dB", 19, std::nullopt, "\u22126 dB"},
                                               {"B", "A sparser piano bed", 20, std::nullopt, "music"}};
      answer.preferred.reset();
      note.answers = std::vector{answer};
    }
    break;
  }
  film->state().setNotes(std::move(notes));
  // Starts from cut 4's clips, so the piano bed added below is what this project has beyond them.
  Project withBed = SampleFilm::project(SampleFilm::cut4Clips(), 20);
  MediaAsset bed;
  // The clip below refers to the asset by this id, so both come from the same record.
  bed.id = pianoBed().assetID;
  bed.name = "music-sparse-felt-piano-1a2b.wav";
  bed.path = "/Launch film.korvessan/Made/music-sparse-felt-piano-1a2b.wav";
  bed.duration = MediaTime::fromSeconds(24);
  bed.audio = {AudioStream(1, 0, "Audio 1", 2, 48000, std::nullopt, {})};
  withBed.assets.push_back(bed);
  // The clip starts at 95 s and uses the first 7 s of the 24 s file, so it ends at 102 s. The
  // playhead set below at 98.5 s falls 3.5 s into it.
  withBed.sequences.at(0).clips.push_back(Clip("clip-piano-bed", bed.id, "Piano bed", ClipKind::audio, 1,
                                               MediaTime::fromSeconds(95),
                                               MediaRange(MediaTime::zero, MediaTime::fromSeconds(7)), 1));
  // Replaces anything already filed under 20, so building the scene again gives the same result.
  CutProjects::preview()[20] = withBed;
  film->made().setRecords({pianoBed()});
  film->changes().setSelectedAnswerNoteID(std::string("note-4"));
  film->changes().setComparingNoteID(std::string("note-4"));
  film->changes().setOptionFocus(1);
  film->playback().setPosition(98.5);
  // The provenance id is the asset id behind an "option:" prefix, which has to name the same asset
  // as the records and the `assetID` property.
  film->made().setProvenanceID("option:" + pianoBed().assetID);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/made/MadeChangesScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.properties["assetID"] = QString::fromStdString(pianoBed().assetID);
  s.models.push_back(film);
  return s;
}

// The spend question asked during read-back, "make" chosen and not sent.
std::shared_ptr<FilmModel> notesSpend() {
  std::shared_ptr<FilmModel> film = NotesFixtures::readBack();
  EditorQuestion question(
      "question-spend-3", std::string("turnover-3"), "spend", {"note-3"},
      "Note 3 wants less sky. Reframing to 1.6\u00D7 gets the sky to a third of the frame. To make the sky itself "
      "dusk cloud, I\u2019d change those 5 seconds of the take with Aleph 2.0, and make an establishing shot of the "
      "ridge at dusk to lead in.",
      std::nullopt,
      {QuestionChoice("reframe", "Reframe only", std::string("No spend"), std::string("take-3a-t2"), true),
       QuestionChoice("make", "Change the sky and add the dusk shot", std::string("About $2.75"),
                      std::string("take-3a-t2"), false),
       QuestionChoice("find", "Find another take", std::string("I\u2019ll search the ridge footage first"),
                      std::nullopt, false)},
      true, std::nullopt, SampleFilm::localTime(2026, 10, 28, 14, 2) + 10);
  SpendAsk spend;
  // The estimate repeats the "About $2.75" on the "make" choice, and `choiceID` must be that
  // choice's id. Added to the 2.9 spent it comes to 5.65, above the limit of 5.
  spend.estimate = 2.75;
  spend.turnoverSpent = 2.9;
  spend.limit = 5;
  spend.choiceID = "make";
  spend.kind = MadeKind::changedShot;
  spend.version = "runway/aleph-2";
  // The spend has to be attached before the question is copied into the film's list.
  question.spend = spend;
  film->state().setQuestions({question});
  film->writing().setNotesTab(NotesTab::questions);
  auto choices = film->writing().notesUI().choices();
  // The key must equal the question's id. Working on a copy of the map keeps choices already made
  // for other questions.
  choices["question-spend-3"] = "make";
  film->writing().notesUI().setChoices(std::move(choices));
  // 72 and a third seconds is exactly frame 1736 at 24 frames a second.
  film->playback().setPosition(72.33333333333333);
  return film;
}

}  // namespace

// The scenes are lambdas, so nothing is built until one is called. The first two get fresh films
// over the shared records.
SceneFrames frames() {
  return {{"61-changes-made", [] { return changesMade(); }},
          {"61-made-checked", [] { return madeChecked(); }},
          {"62-notes-spend", [] {
             std::shared_ptr<FilmModel> film = notesSpend();
             SnapshotScene s;
             s.size = QSizeF(1440, 900);
             s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/notes/NotesScene.qml"));
             s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
             s.models.push_back(std::move(film));
             return s;
           }}};
}

}  // namespace korvessan::MadeFixtures
