#pragma once

// The check family: korvessan_check looks at the cut the way it delivers,
// its mix against the loudness target, its framing frame by frame and, when
// asked, its cuts. The deliver sheet calls the same check.

#include "core/directing/Dailies.hpp"
#include "core/model/Project.hpp"
#include "core/styles/StyleMoves.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

class CheckTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_check; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // The check of the film at `revision` (none: as it now stands), one
  // reading for every check named: "sound", "framing", "cuts".
  JSONValue deliveryCheck(std::optional<int64_t> revision, const std::set<std::string>& checks);

  // The answer's seven-member loudness object for a judged mix.
  static JSONValue loudness(const MixMeasure::Judged& judged);
  // How the framing and cut checks name a clip: its take's name, else its own
  // name without the extension.
  static std::function<std::string(const Clip&)> clipLabels(const Dailies& dailies,
                                                            const std::vector<MediaAsset>& assets);
  // The smallest step a punch-in takes: between the punch-in scales, and the
  // emphasis punch's scale.
  static double punchRatio(const StyleMoves& moves);
};

}  // namespace korvessan
