#pragma once

// What one room's fixtures lend another's: the sample film in the states
// several sets of scenes start from, and the scenes one set shows inside
// another. Each is made beside the room it draws; the others reach it here.

#include "app/kit/KitValues.hpp"
#include "app/rooms/dailies/DailiesPreview.hpp"
#include "app/snapshots/SnapshotScene.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {
class FilmModel;
}  // namespace korvessan

namespace korvessan::ChangesFixtures {

// Makes the sample film's earlier cuts readable at their revisions, and the
// film's own project at its revision.
void registerCuts(FilmModel& model);
// Accepts the latest answer of the note with that number, keeping only it;
// without a pick, the preferred option when the answer has options.
void accept(FilmModel& model, int64_t number, std::optional<std::string> pick = std::nullopt);
// The sample film in the cut room with cut 4 and its answers, the earlier
// cuts readable, the answer to note 1 selected.
std::unique_ptr<FilmModel> changesFilm();

}  // namespace korvessan::ChangesFixtures

namespace korvessan::DailiesFixtures {

// The sample film in the Dailies room with the unsorted clips and filler takes.
std::unique_ptr<FilmModel> film();
// Painted pictures by take id.
std::map<std::string, FootageArt> art();
// The film window over the model with the frozen interface state.
SnapshotScene scene(std::unique_ptr<FilmModel> model, const DailiesPreview& preview);
MediaAsset asset(const std::string& id, const std::string& file, double seconds);
SourceTranscript transcript(const std::string& assetID, const std::vector<std::pair<double, std::string>>& lines);
std::vector<SourceTranscript> transcripts();

}  // namespace korvessan::DailiesFixtures

namespace korvessan::LibraryFixtures {

// The window with "Grid flash" chosen (else nothing), on a shelf when `kind` is given.
SnapshotScene library(const QString& kind);
// The library the Settings window's Library page shows: the samples.
void settingsPage();
// The library of the machine, loaded, and the entry its page shows ("Grid
// flash", else the first): its id and name; empty when there is none.
std::pair<QString, QString> settingsEntry();
SnapshotScene mentionList();
SnapshotScene mentionNote();
// The sheet as it opens over `film`.
SnapshotScene learnTechnique(std::shared_ptr<FilmModel> film);

}  // namespace korvessan::LibraryFixtures

namespace korvessan::NotesFixtures {

// Turnover 3 being cut: progress by note number, the notes in the order seen
// done, and the seconds since cutting started; `now` moves the start and the
// clock together to that many seconds after 14:03.
std::shared_ptr<FilmModel> cuttingFilm(const std::map<int, NoteProgress>& progress, const std::vector<int>& done,
                                       double elapsed, std::optional<double> now);
// The read-back of turnover 3 waiting for the director.
std::shared_ptr<FilmModel> readBack();

}  // namespace korvessan::NotesFixtures

namespace korvessan::RunsFixtures {

// The agent programs as the scenes see them: Claude Code's sign-in from
// `signedIn`, Gemini CLI signed in, Codex unknown; the stored choice of
// Claude Code (the director's own session when `ownSession`) only when
// `chosen`; the three sample installs when `found`.
void previewPrograms(bool chosen, bool signedIn, bool found, bool ownSession = false);

}  // namespace korvessan::RunsFixtures

namespace korvessan::SettingsFixtures {

// The view on `tab`, 940 × `height`, its page stack empty under the tab's title.
SnapshotScene settings(const QString& tab, double height, const QString& recording = {});

}  // namespace korvessan::SettingsFixtures

namespace korvessan::StartFixtures {

// The sample film as a just-made film: the dailies room, no kept cuts, no
// notes and an empty timeline.
std::shared_ptr<FilmModel> newFilm();

}  // namespace korvessan::StartFixtures

namespace korvessan::StyleFixtures {

// The brief's list of styles alone, "desk-talk" chosen, for the settings
// window's set of scenes.
SnapshotScene briefStyleList();

}  // namespace korvessan::StyleFixtures
