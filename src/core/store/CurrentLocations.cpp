// Past revisions play the footage where it lies now: the current state's file
// locations are laid over an older document, and graphic assets point at
// their graphic's current render.

#include "core/model/MediaAsset.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <unordered_map>

namespace korvessan {

namespace {

// Only "assets" of the current document is read.
struct CurrentAssets {
  std::vector<MediaAsset> assets;
};
void fromJSON(const JsonIn& in, CurrentAssets& c) {
  in.req("assets", c.assets);
}

}  // namespace

Project ProjectStore::withCurrentLocations(Project project, Database& db) {
  auto payload = db.fetchValue("SELECT payload FROM state WHERE id = 1");
  if (!payload) return project;
  auto current = store::decodePayload<CurrentAssets>(payload->bytes());
  std::unordered_map<std::string, const MediaAsset*> byID;
  for (const auto& asset : current.assets) byID.emplace(asset.id, &asset);  // first one wins
  for (auto& asset : project.assets) {
    auto it = byID.find(asset.id);
    if (it == byID.end()) continue;
    const MediaAsset& now = *it->second;
    if (text::canonicallyEqual(asset.path, now.path) && asset.bookmark == now.bookmark) continue;
    asset.path = now.path;
    asset.name = now.name;
    asset.fileSize = now.fileSize;
    asset.modifiedAt = now.modifiedAt;
    asset.bookmark = now.bookmark;
  }
  return project;
}

}  // namespace korvessan
