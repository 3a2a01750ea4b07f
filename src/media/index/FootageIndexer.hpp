#pragma once

// Looks at a film's footage take by take: shots with keyframes and prints, a
// contact sheet, what is heard, the text on screen and the search rows; and
// the driver that decides which takes need it and runs them in batches.

#include "core/index/IndexRecords.hpp"
#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/index/ShotDescriber.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

namespace FootageIndexer {

struct Line {
  double start = 0;
  double end = 0;
  std::string text;
  bool operator==(const Line&) const = default;
};

struct Progress {
  std::string step;
  int64_t done = 0;   // takes of the run finished
  int64_t total = 0;  // takes of the run known
  double fraction = 0;
  // The job's phase: "<step> · <done> of <total>", the step alone while total is below 1.
  std::string phase() const;
};

struct Options {
  std::filesystem::path cacheDirectory;
  bool force = false;
  std::shared_ptr<ShotDescriber> describer;
  std::optional<std::string> describeSkipped;
  std::optional<SharedSettings::LookDetail> download;
  // The text recognition of the screen pass; tests stand in for it.
  ScreenReader::Recognition screenRecognition = ScreenReader::standardRecognition();
};

inline constexpr int64_t screenTextVersion = ScreenReader::version;

// --- Rows ----------------------------------------------------------------------

std::vector<Line> transcriptLines(const std::vector<SourceTranscript>& transcripts);
// Picture rows, then word rows, then screen rows; none without shots.
std::vector<IndexSearchRow> searchRows(const std::vector<Shot>& shots, const std::vector<SourceTranscript>& transcripts,
                                       const std::vector<ScreenText>& screen);
// 10 %, 50 % and 90 % into the shot.
std::array<double, 3> keyframeTimes(const Shot& shot);
// The print of a JPEG file, or none when it can't be read.
std::optional<std::vector<float>> jpegPrint(const std::filesystem::path& file);
// Rebuilds the rows of every take whose chosen transcript changed.
void refreshWords(ProjectStore& store);

// --- One take ---------------------------------------------------------------------

// The first pass over a take; returns its record as saved last, still looking.
TakeIndex lookAt(const MediaAsset& take, ProjectStore& store, const Options& options, std::stop_token stop = {});
// Reads and stores the take's screen text; a failure to read is a warning and no text.
void readScreen(const MediaAsset& take, const std::vector<Shot>& shots, ProjectStore& store, std::stop_token stop = {},
                const ScreenReader::Recognition& recognise = ScreenReader::standardRecognition());
// The description pass: the number of shots it recorded, reused ones
// included. "description_invalid" leaves a shot bare; any other describer
// error ends the pass, with what it recorded kept.
int64_t describe(const MediaAsset& take, ProjectStore& store, ShotDescriber& describer, const Options& options,
                 std::stop_token stop = {});

// "<root>/<folders…>/<take id>", refused ("invalid_asset_id") for an id that
// is not one plain file name, and ("folder_link") where a folder on the way
// is a link that could lead out of `root`.
std::filesystem::path takeFolder(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                 const std::string& assetID);

// --- The driver ----------------------------------------------------------------------

// Looks at the pending takes (all of the film's, or those named) and returns
// {"takes", "shots", "described", "sounds", "failed", "engine", "descriptionsSkipped"}.
// `report` may be called from any thread. Throws "cancelled" and the store's errors.
JSONValue run(ProjectStore& store, const std::optional<std::vector<std::string>>& assetIDs, const Options& options,
              const std::function<void(const Progress&)>& report, std::stop_token stop = {});
// The takes that need work, in the film's order.
std::vector<MediaAsset> pending(ProjectStore& store, const std::optional<std::vector<std::string>>& assetIDs,
                                bool force, const std::optional<std::string>& engine);
bool needsScreenText(const TakeIndex& record);

}  // namespace FootageIndexer
}  // namespace korvessan
