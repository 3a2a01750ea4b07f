/*
 * Builds a new film, looks up its assets and sequences, picks out its footage, and converts the
 * whole document to JSON, back, and into a hash. The const and mutable lookups share one template
 * each, so both follow the same matching rules and throw the same errors. The footage size is
 * worked out from the footage list, so the same filter decides both.
 */
#include "core/model/Project.hpp"

#include "core/Ids.hpp"
#include "core/model/LibraryFolders.hpp"

#include <chrono>

namespace korvessan {

// editRevision stays 0 and assets stays empty; createdAt is in seconds since the system clock's
// epoch.
Project::Project(std::string name_) : id(newID("project")), name(std::move(name_)) {
  sequences.emplace_back(newID("sequence"), "Main edit", 1920, 1080, FrameRate(30, 1), std::vector<Clip>{});
  createdAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {

// P is deduced as const or mutable Project, and the returned reference follows suit. It points
// into the vector, so adding or removing assets can leave it dangling.
template <class P>
auto& findAsset(P& project, std::string_view assetID) {
  for (auto& a : project.assets)
    if (a.id == assetID) return a;
  throw KorvessanError("asset_not_found", "Asset " + std::string(assetID) + " not found.");
}

template <class P>
auto& findSequence(P& project, std::optional<std::string_view> sequenceID) {
  // Only a missing ID selects the first sequence. An ID that matches nothing throws rather than
  // falling back to it, and so does a missing ID when there are no sequences.
  if (!sequenceID) {
    if (!project.sequences.empty()) return project.sequences.front();
  } else {
    for (auto& s : project.sequences)
      if (s.id == *sequenceID) return s;
  }
  throw KorvessanError("sequence_not_found", "Sequence not found.");
}

}  // namespace

const MediaAsset& Project::asset(std::string_view assetID) const {
  return findAsset(*this, assetID);
}
MediaAsset& Project::asset(std::string_view assetID) {
  return findAsset(*this, assetID);
}

const Sequence& Project::sequence(std::optional<std::string_view> sequenceID) const {
  return findSequence(*this, sequenceID);
}
Sequence& Project::sequence(std::optional<std::string_view> sequenceID) {
  return findSequence(*this, sequenceID);
}

// Returns copies, so changing them leaves the project as it was.
std::vector<MediaAsset> Project::footage(const std::filesystem::path& film) const {
  std::filesystem::path styles = LibraryFolders::stylesFolder();
  std::vector<MediaAsset> out;
  for (const auto& a : assets)
    if (a.isFootage(film, styles)) out.push_back(a);
  return out;
}

std::optional<FrameSize> Project::footageSize(const std::filesystem::path& film) const {
  for (const auto& a : footage(film)) {
    if (a.isImage || a.video.empty()) continue;
    const VideoStream& v = a.video.front();
    // A side below 1 ends the search with no size; later footage is not tried.
    if (v.width < 1 || v.height < 1) return std::nullopt;
    // Drops the odd pixel from each side: 1921 × 1081 gives 1920 × 1080.
    return FrameSize{v.width - v.width % 2, v.height - v.height % 2};
  }
  return std::nullopt;
}

void toJSON(JSONValue& out, const Project& p) {
  out = JSONValue::object();
  put(out, "schemaVersion", p.schemaVersion);
  put(out, "id", p.id);
  put(out, "name", p.name);
  put(out, "editRevision", p.editRevision);
  put(out, "assets", p.assets);
  put(out, "sequences", p.sequences);
  put(out, "createdAt", p.createdAt);
}

void fromJSON(const JsonIn& in, Project& p) {
  in.req("schemaVersion", p.schemaVersion);
  in.req("id", p.id);
  in.req("name", p.name);
  in.req("editRevision", p.editRevision);
  in.req("assets", p.assets);
  in.req("sequences", p.sequences);
  in.req("createdAt", p.createdAt);
}

void feed(HashFeed& h, const Project& p) {
  h(p.schemaVersion, p.id, p.name, p.editRevision, p.assets, p.sequences, p.createdAt);
}

}  // namespace korvessan
