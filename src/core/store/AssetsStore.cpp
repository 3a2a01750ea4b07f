// Importing a media file as an asset, and bringing an older revision back.

#include "core/Ids.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/model/FilmShape.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

namespace korvessan {

namespace {

std::optional<FilmShape> briefShape(DatabaseQueue& database) {
  try {
    return database.read([](Database& db) -> std::optional<FilmShape> {
      auto bytes = db.fetchValue("SELECT payload FROM directing WHERE key = 'brief'");
      if (!bytes) return std::nullopt;
      JSONValue brief = json::parse(bytes->bytes());
      auto text = json::asString(json::member(brief, "shape"));
      if (!text) return std::nullopt;
      return enumFromName<FilmShape>(*text);
    });
  } catch (const KorvessanError&) {
    return std::nullopt;  // a brief that can't be read gives no shape
  }
}

// The first video footage of an empty film sets the format of every cut.
void takeFormatFromFirstFootage(Project& document, const MediaAsset& asset, const std::optional<FilmShape>& shape,
                                const std::optional<FrameRate>& frameRate) {
  if (asset.isImage || asset.video.empty()) return;
  const VideoStream& stream = asset.video.front();
  if (stream.width < 1 || stream.height < 1) return;
  for (const auto& other : document.assets)
    if (!other.isImage && !other.video.empty()) return;
  for (const auto& sequence : document.sequences)
    if (!sequence.clips.empty()) return;
  FrameSize size = shape ? shape->size(FrameSize{stream.width, stream.height})
                         : FrameSize{stream.width & ~int64_t(1), stream.height & ~int64_t(1)};
  FrameRate rate = frameRate.value_or(FrameRate::nearest(stream.frameRate));
  for (auto& sequence : document.sequences) {
    sequence.width = size.width;
    sequence.height = size.height;
    sequence.frameRate = rate;
  }
}

// Whether the directing state locks the picture or the dailies lock a scene.
bool anythingLocked(Database& db) {
  auto value = [&](const char* key) -> std::optional<JSONValue> {
    auto bytes = db.fetchValue("SELECT payload FROM directing WHERE key = ?", {key});
    if (!bytes) return std::nullopt;
    return json::parse(bytes->bytes());
  };
  if (auto state = value("state"))
    if (json::asBool(json::member(*state, "pictureLocked")).value_or(false)) return true;
  if (auto dailies = value("dailies"))
    if (auto scenes = json::asArray(json::member(*dailies, "scenes")))
      for (const auto& scene : *scenes)
        if (json::asBool(json::member(scene, "locked")).value_or(false)) return true;
  return false;
}

}  // namespace

Project ProjectStore::apply(const EditBatch& batch) {
  std::string request = encodeText(batch);
  return update(batch.baseEditRevision, batch.idempotencyKey, request, batch.summary, [&](Project& document) {
    // Without a context: no note checks and no per-operation lock
    // checks; the commit's own checks still apply.
    document = EditReducer::run(batch, document, std::nullopt).project;
  });
}

Project ProjectStore::addAsset(const MediaAsset& asset, bool append, const std::optional<std::string>& sequenceID,
                               const std::optional<FrameRate>& frameRate, int64_t expectedRevision,
                               const std::string& key) {
  JSONValue requestValue = {{"append", append},
                            {"fileSize", asset.fileSize},
                            {"modifiedAt", asset.modifiedAt},
                            {"operation", "import"},
                            {"path", asset.path},
                            {"sequenceID", sequenceID ? JSONValue(*sequenceID) : JSONValue(nullptr)}};
  std::string request = json::dump(requestValue);
  std::optional<FilmShape> shape = briefShape(*database_);
  return update(expectedRevision, key, request, "Imported " + asset.name, [&](Project& document) {
    for (const auto& existing : document.assets)
      if (existing.path == asset.path) throw KorvessanError("already_imported", "This file is already in the project.");
    takeFormatFromFirstFootage(document, asset, shape, frameRate);
    document.assets.push_back(asset);
    if (append) {
      // One insert without a time: the new footage goes to the end of the cut.
      EditOperation insert;
      insert.type = "insert";
      insert.legacy = true;
      insert.assetID = asset.id;
      EditBatch batch;
      batch.baseEditRevision = document.editRevision;
      batch.sequenceID = sequenceID;
      batch.idempotencyKey = newID("k").substr(2);
      batch.summary = "Edited sequence";
      batch.operations = {insert};
      document = EditReducer::run(batch, document, std::nullopt).project;
    }
  });
}

Project ProjectStore::restore(int64_t revision, int64_t expectedRevision, const std::string& key, bool keepingLocks) {
  Project old = read(revision);
  const std::string number = std::to_string(revision);
  return database_->write([&](Database& db) {
    // The timeline locks that guard a restore are those of the edit store.
    // With nothing locked they have nothing to refuse; with a lock the
    // restore is refused until they are built.
    if (keepingLocks && anythingLocked(db))
      throw KorvessanError("timeline_locks_unavailable",
                           "The film has a locked picture or scene, and the timeline locks that "
                           "guard a restore aren't built yet.");
    return commit(db, expectedRevision, key, "restore:" + number, "Restored revision " + number,
                  [&](Project& document) {
                    int64_t current = document.editRevision;
                    document = old;
                    document.editRevision = current;
                  });
  });
}

}  // namespace korvessan
