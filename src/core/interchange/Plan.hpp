#pragma once

// What of a cut goes across to another editing application as it is, and
// what must be rendered because only Korvessan draws it, with plain notes on
// what the timeline will not carry. Pure; never fails.

#include "core/assets/Looks.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::Interchange {

struct Render {
  std::string id;  // "render-1", …
  double start = 0;
  double end = 0;
  int64_t upToLayer = 0;
  std::vector<std::string> reasons;
  std::string name;  // "01 Title 00-02-00"

  bool operator==(const Render&) const = default;
};

struct Plan {
  std::vector<Render> renders;  // by start, apart from each other
  std::vector<std::string> notes;
};

// What a source file carries that its asset does not.
struct SourceFacts {
  double timecodeStart = 0;
  bool operator==(const SourceFacts&) const = default;
};

Plan plan(const Project& project, const Sequence& sequence, const std::optional<LookContext>& looks,
          const Dailies& dailies);

// Why one clip must be rendered; empty when it goes across.
std::vector<std::string> reasons(const Clip& clip, const Sequence& sequence);
// Whether the clip brings sound of its own.
bool audible(const Clip& clip, const MediaAsset* asset);
// "V1, V2 and V3".
std::string listed(const std::vector<std::string>& items);
// "sharpening", "grain", …
std::string finishingLabel(const ClipEffect& effect);

// The effective settings of one of the asset's streams in this clip.
const AudioSettings& effectiveSettings(const Clip& clip, const AudioStream& stream);
// The first asset carrying the clip's asset id.
const MediaAsset* assetOf(const Project& project, const Clip& clip);
// The lowest layer of the picture clips; 0 without any.
int64_t bottomLayer(const Sequence& sequence);
bool isPicture(const Clip& clip);
// A dissolve on the bottom layer after the very start: it goes across.
bool crossesAsDissolve(const Clip& clip, int64_t bottom);

}  // namespace korvessan::Interchange
