#pragma once

// The names a director can mention in a note ("@Scene 12", "@12A",
// "@12A Take 3"), and what each holds, in plain words for the editor.

#include "core/Hashing.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Sequence.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct FootageName {
  enum class Kind { scene, setup, take };

  std::string id;    // "scene:<id>", "setup:<scene id>:<code>", "take:<asset id>"
  std::string name;  // what follows "@"
  Kind kind = Kind::scene;
  std::string summary;
  std::optional<std::string> sceneID;
  std::optional<std::string> setupCode;
  std::optional<std::string> assetID;

  bool operator==(const FootageName&) const = default;
};

void feed(HashFeed& h, const FootageName& v);

namespace FootageNames {

std::vector<FootageName> all(const Dailies& dailies, const std::vector<MediaAsset>& assets);
std::vector<FootageName> mentions(const std::string& text, const std::vector<FootageName>& names);
std::string explain(const std::vector<FootageName>& names, const Dailies& dailies,
                    const std::vector<MediaAsset>& assets, const std::optional<Sequence>& cut);
std::string takeName(const TakeInfo& take, const DailiesScene* scene, const std::string& file);

}  // namespace FootageNames
}  // namespace korvessan
