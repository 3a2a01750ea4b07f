#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/FilmShape.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Sequence.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// The film document: the whole edit of one film as one value, stored by the
// project store as one JSON text per revision.
struct Project {
  int64_t schemaVersion = 1;
  std::string id;  // "project-" and a lowercased UUID
  std::string name;
  int64_t editRevision = 0;
  std::vector<MediaAsset> assets;
  std::vector<Sequence> sequences;  // the first is the default cut
  double createdAt = 0;

  Project() = default;
  // A new film: one empty 1920 × 1080 cut at 30 fps named "Main edit".
  explicit Project(std::string name);

  // The first asset with exactly this id; "asset_not_found" otherwise.
  const MediaAsset& asset(std::string_view assetID) const;
  MediaAsset& asset(std::string_view assetID);
  // The first sequence with this id, or the default cut without one;
  // "sequence_not_found" otherwise.
  const Sequence& sequence(std::optional<std::string_view> sequenceID = std::nullopt) const;
  Sequence& sequence(std::optional<std::string_view> sequenceID = std::nullopt);

  // The assets that count as the film's footage, in stored order.
  std::vector<MediaAsset> footage(const std::filesystem::path& film) const;
  // The picture size of the footage, from the first video stream of the first
  // non-image footage that has one, rounded down to even sides.
  std::optional<FrameSize> footageSize(const std::filesystem::path& film) const;

  friend bool operator==(const Project&, const Project&) = default;
};

void toJSON(JSONValue& out, const Project& p);
void fromJSON(const JsonIn& in, Project& p);
void feed(HashFeed& h, const Project& p);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::Project);
