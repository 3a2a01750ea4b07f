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

// What the graphics store records of a graphic's current render; the rest of
// its payload is its own business.
struct GraphicRenderFile {
  std::string path;
  int64_t fileSize = 0;
  double modifiedAt = 0;
};
void fromJSON(const JsonIn& in, GraphicRenderFile& r) {
  in.req("path", r.path);
  in.req("fileSize", r.fileSize);
  in.req("modifiedAt", r.modifiedAt);
}
struct GraphicPayload {
  std::optional<GraphicRenderFile> render;
};
void fromJSON(const JsonIn& in, GraphicPayload& g) {
  in.opt("render", g.render);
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

Project ProjectStore::withCurrentGraphics(Database& db, Project project) {
  auto rows = db.fetchAll("SELECT asset_id, payload FROM graphics WHERE asset_id IS NOT NULL");
  for (const auto& row : rows) {
    std::string assetID = row.text("asset_id");
    MediaAsset* asset = nullptr;
    for (auto& a : project.assets)
      if (a.id == assetID) {
        asset = &a;
        break;
      }
    if (!asset) continue;
    auto graphic = store::decodePayload<GraphicPayload>(row.bytes("payload"));
    if (!graphic.render) continue;
    asset->path = graphic.render->path;
    asset->fileSize = graphic.render->fileSize;
    asset->modifiedAt = graphic.render->modifiedAt;
    asset->bookmark.reset();
  }
  return project;
}

}  // namespace korvessan
