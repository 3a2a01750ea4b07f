// Importing a media file as an asset, and bringing an older revision back.

#include "core/Ids.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/TimelineLocks.hpp"
#include "core/model/FilmShape.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Only the shape member is taken out of the stored JSON, so the rest of the brief needn't decode
// for an import to go through. A film with no brief, or a brief that names no shape, gives none,
// and the footage's own size is then used.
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
  // Stills and sound-only files never set the format, and the scan below doesn't count them as
  // footage either: a film holding just photos still takes its format from the first video.
  if (asset.isImage || asset.video.empty()) return;
  const VideoStream& stream = asset.video.front();
  if (stream.width < 1 || stream.height < 1) return;
  // The new asset must not be in the document yet, or this scan would find it and return before
  // anything is set.
  for (const auto& other : document.assets)
    if (!other.isImage && !other.video.empty()) return;
  for (const auto& sequence : document.sequences)
    if (!sequence.clips.empty()) return;
  // Without a shape, clearing the lowest bit rounds each side down to an even number: 1919 x 1081
  // becomes 1918 x 1080.
  FrameSize size = shape ? shape->size(FrameSize{stream.width, stream.height})
                         : FrameSize{stream.width & ~int64_t(1), stream.height & ~int64_t(1)};
  // A rate given by the caller wins over the one measured from the stream.
  FrameRate rate = frameRate.value_or(FrameRate::nearest(stream.frameRate));
  for (auto& sequence : document.sequences) {
    sequence.width = size.width;
    sequence.height = size.height;
    sequence.frameRate = rate;
  }
}

}  // namespace

// The encoded batch is stored as the request beside its key, so sending the same batch again
// returns the first result, while another batch under that key is refused.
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
  // This text is what a repeated key is compared with. The asset's id is left out, so a retry that
  // describes the same file under a new id still counts as the same request.
  JSONValue requestValue = {{"append", append},
                            {"fileSize", asset.fileSize},
                            {"modifiedAt", asset.modifiedAt},
                            {"operation", "import"},
                            {"path", asset.path},
                            {"sequenceID", sequenceID ? JSONValue(*sequenceID) : JSONValue(nullptr)}};
  std::string request = json::dump(requestValue);
  std::optional<FilmShape> shape = briefShape(*database_);
  return update(expectedRevision, key, request, "Imported " + asset.name, [&](Project& document) {
    // A retry under the same key doesn't reach this check: commit answers it from its record
    // before the change is run.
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
      // The batch starts from the document in hand and runs inside the import's own change, so
      // import and insert become one revision. Commit records the import's key and request, not
      // the batch's.
      batch.baseEditRevision = document.editRevision;
      batch.sequenceID = sequenceID;
      batch.idempotencyKey = newID("k").substr(2);
      batch.summary = "Edited sequence";
      batch.operations = {insert};
      document = EditReducer::run(batch, document, std::nullopt).project;
    }
  });
}

// The old film is read before the write begins, so an unknown revision fails there. That read also
// gives it the present file locations and graphics, which the restored film then carries.
Project ProjectStore::restore(int64_t revision, int64_t expectedRevision, const std::string& key, bool keepingLocks) {
  Project old = read(revision);
  const std::string number = std::to_string(revision);
  return database_->write([&](Database& db) {
    std::optional<EditContext> context;
    if (keepingLocks) context = edits().editContext(db);
    return commit(
        db, expectedRevision, key, "restore:" + number, "Restored revision " + number,
        [&](Project& document) {
          const Project before = document;
          document = old;
          // Commit compares this number with the expected one before the change and adds one after
          // it. Keeping the current number makes history run on: restoring revision 3 at revision
          // 10 writes revision 11, not 4.
          document.editRevision = before.editRevision;
          if (context) checkLocks(before, document, *context);
        },
        memo_.get());
  });
}

void ProjectStore::checkLocks(const Project& before, const Project& after, const EditContext& context) {
  // Each sequence of the film as it stands is held against the same one of
  // the restored film; one the restore lacks counts as emptied.
  Project lined = after;
  // The lock check takes one index for both films, so the restored sequences are put in the order
  // of the present ones. With A and B now and just B restored, the list becomes an emptied A, then
  // B.
  lined.sequences.clear();
  lined.sequences.reserve(before.sequences.size());
  for (const Sequence& old : before.sequences) {
    auto it =
        std::find_if(after.sequences.begin(), after.sequences.end(), [&](const Sequence& s) { return s.id == old.id; });
    if (it != after.sequences.end()) {
      lined.sequences.push_back(*it);
    } else {
      Sequence emptied = old;
      emptied.clips.clear();
      emptied.tracks.reset();
      lined.sequences.push_back(std::move(emptied));
    }
  }
  for (size_t i = 0; i < before.sequences.size(); ++i) TimelineLocks::check(before, lined, i, context);
  // Sequences that only the restored film has were left out of the lined-up copy, so the loop
  // above can't see them. Comparing the counts catches an added one.
  if (context.state.pictureLocked && before.sequences.size() != after.sequences.size())
    throw KorvessanError("picture_locked", "Picture is locked. Finishing changes color and sound, not timing.");
}

}  // namespace korvessan
