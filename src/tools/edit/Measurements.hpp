#pragma once

// What the edit tools ask of footage analysis that other parts of the program
// do: blinks and movement in the picture, the beat of a song, the loudness of
// the mix, and compiling the agent's shaders. Each is one replaceable
// function; until the part that measures it is in, the default refuses with
// "measurement_unavailable" and a sentence that names the way around it, so no
// answer ever looks measured when it isn't. Blinks and movement are measured
// in every copy, by the media module's cut points, and songs are heard by its
// song beats (cached in the cache folder's "Beats").

#include "core/KorvessanError.hpp"
#include "core/edit/catalogue/ShaderHeader.hpp"
#include "core/extensions/MusicMaterial.hpp"
#include "core/json/Json.hpp"
#include "core/model/BeatGrid.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Project.hpp"
#include "media/music/SongBeats.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// Blinks and action peaks in a stretch of a take (take seconds).
struct PictureCuts {
  struct Blink {
    double t = 0, start = 0, end = 0, depth = 0, x = 0.5;
  };
  struct Action {
    double t = 0, strength = 0;
  };
  std::vector<Blink> blinks;
  std::vector<Action> actions;
  double faceSeconds = 0;
  int64_t faces = 0;
};

struct Measurements {
  // Blinks, action peaks and face time of a take between two take times.
  std::function<PictureCuts(const MediaAsset& take, double from, double to, const std::filesystem::path& cache)>
      pictureCuts;
  // A song's hearing with the film's other parts of the same song: its grid,
  // or none with steady false (no steady beat) or absent (too short to follow).
  std::function<SongBeats::Heard(const MediaAsset& song, const Project& film, const std::filesystem::path& cache)>
      songBeats;
  // What fitting the song to a length needs of it, bar by bar, on its grid.
  std::function<MusicMaterial(const MediaAsset& song, const Project& film, const BeatGrid& grid)> musicMaterial;
  // The integrated loudness and peaks of a sequence's mix, as
  // {integratedLUFS, truePeakDBTP, profile}.
  std::function<JSONValue(const Project& film, const std::optional<std::string>& sequenceID,
                          const std::filesystem::path& cache)>
      mixLoudness;
  // The parameters a shader declares once it compiles (in a render worker);
  // `transition` for a transition shader. `file` names it in refusals.
  std::function<std::vector<ShaderParam>(const std::string& source, bool transition, const std::string& file)>
      shaderParams;

  // The ones in force for this process. Safe from any thread.
  static Measurements current();
  // Replaces them (a part that measures joins here; tests use it too).
  static void set(Measurements measurements);
  // The defaults: the picture's cut points, song beats, and refusals for the rest.
  static Measurements unavailable();
};

// The code every missing measurement refuses with.
inline constexpr const char* measurementUnavailable = "measurement_unavailable";

namespace Unmeasured {
KorvessanError songBeats();
KorvessanError mixLoudness();
// A measured edit function whose measurement is not in this copy yet.
KorvessanError editFunction(const std::string& op, const std::string& what, const std::string& wayOut);
}  // namespace Unmeasured

}  // namespace korvessan
