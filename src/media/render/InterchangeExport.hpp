#pragma once

// What the interchange package writer reads of its sources and its
// surroundings: the start time a source file carries, and the sweep of
// temporary folders that earlier runs left behind. None of these fails.

#include "core/directing/Dailies.hpp"
#include "core/interchange/Plan.hpp"
#include "core/model/ReviewComment.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace korvessan {
class CompiledSequence;
}

namespace korvessan::InterchangeExport {

// The cut's mix as a 48 kHz stereo 24-bit WAV of exactly round(length ×
// 48000) frames, padded with silence or cut short. False, with nothing made,
// when the cut has no sound; on any failure after the file was opened the
// file is removed.
bool writeSound(const std::shared_ptr<const CompiledSequence>& compiled, double length,
                const std::filesystem::path& url, std::stop_token stop = {});

// Seconds of real time from the source's own zero at its first frame or
// sample: a Broadcast Wave "bext" time reference for ".wav" and ".bwf"
// files, else the first timecode track of a movie. None when there is none.
std::optional<double> timecodeStart(const std::filesystem::path& url);
std::optional<double> broadcastWaveStart(const std::filesystem::path& url);

// Moves to the Trash the folders beside `destination` named ".korvessan-"
// and a UUID whose contents were last changed over six hours ago, unless an
// export still holds the folder's lock: a hand-off may well run for hours.
void clearLeftovers(const std::filesystem::path& destination);

// The lock a running export holds on its temporary folder (an exclusive
// flock on the folder itself) until it ends; -1 when it couldn't be taken.
int holdFolder(const std::filesystem::path& folder);

// One cut handed to another editing application, and where its folder goes.
struct Request {
  Project project;
  std::optional<std::string> sequenceID;  // absent: the first sequence
  std::string filmName;
  std::string cutName;
  Dailies dailies;
  std::vector<ReviewComment> notes;
  std::optional<LookContext> looks;
  std::filesystem::path cacheDirectory;
  std::filesystem::path folder;  // must not exist yet
};

// What only the exports can do: draw a render's stretch of a film's cut into
// a ProRes movie, and write a stem's sound (false when it has none). The
// exports fill these in; without them a package that needs them fails
// with "export_unavailable" and leaves nothing behind.
struct Drawing {
  std::function<void(const Project& project, const std::string& sequenceID, const std::optional<LookContext>& looks,
                     const MediaRange& range, const std::filesystem::path& movie)>
      render;
  std::function<bool(const Project& project, const std::string& sequenceID, double length,
                     const std::filesystem::path& wave)>
      sound;
};

// The drawing of a real package: a render compiled with the film's cache at
// scale 1 and exported with "prores" over its stretch, a stem compiled
// without looks and written with writeSound. `stop` ends either midway.
Drawing exportDrawing(const std::filesystem::path& cacheDirectory, std::stop_token stop = {});

// Writes the package beside its destination and moves it there whole. Sends
// each phase text through `phase`; `cancelled` is asked before each render,
// each stem and the move ("cancelled" then). Refusals: "destination_exists",
// "sequence_not_found", "empty_sequence"; any later failure removes the
// temporary folder and passes on.
JSONValue write(const Request& request, const std::function<void(const std::string&)>& phase, const Drawing& drawing,
                const std::function<bool()>& cancelled);

// The looks as ".cube" files at the top of `temporary` (none without a look
// context), and copies of the camera LUTs the cut's video uses in its
// "Camera LUTs" folder; the file names and the "<file> for <media>" lines.
std::vector<std::string> writeLooks(const Request& request, const std::filesystem::path& temporary);
std::vector<std::string> copyCameraLUTs(const Request& request, const Sequence& cut,
                                        const std::filesystem::path& temporary);

// The temporary name prefix, and whether a name is a leftover's.
inline constexpr const char* leftoverPrefix = ".korvessan-";
bool isLeftoverName(const std::string& name);

}  // namespace korvessan::InterchangeExport
