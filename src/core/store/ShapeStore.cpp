// The frame size of the film's cut: the size a shape gives from the footage,
// and changing the cut to it.

#include "core/store/ShapeStore.hpp"
#include "core/Ids.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/EditStore.hpp"

#include "core/store/StoreSupport.hpp"

#include <algorithm>

namespace korvessan {

std::optional<FrameSize> ShapeStore::cutSize(const std::optional<FilmShape>& shape) {
  std::optional<FrameSize> footage = store_.read().footageSize(store_.url());
  // Without footage there is nothing to shape, and without a shape the footage's own size stands;
  // footage is the answer to both.
  if (!footage || !shape) return footage;
  return shape->size(*footage);
}

std::optional<EditResult> ShapeStore::reshape(const std::optional<FilmShape>& shape) {
  std::optional<FrameSize> size = cutSize(shape);
  if (!size) return std::nullopt;
  Project project = store_.read();
  const std::string summary = "Shape: " + FilmShape::label(size->width, size->height);
  std::vector<ReviewCut> kept = store_.cuts().cuts();

  // Once a cut is kept, the change goes through as a director's edit, and only the first kept
  // cut's sequence is compared with the new size.
  if (!kept.empty()) {
    const Sequence& sequence = project.sequence(kept.front().sequenceID);
    if (sequence.width == size->width && sequence.height == size->height) return std::nullopt;
    EditOperation format;
    format.type = "format";
    format.width = size->width;
    format.height = size->height;
    return store_.edits().directorEdit({format}, summary, project.editRevision);
  }

  // This comes before the test for clips, so asking for the size already set returns nothing
  // instead of throwing. A project with no sequences ends here too, as all_of holds for an empty
  // list.
  if (std::all_of(project.sequences.begin(), project.sequences.end(),
                  [&](const Sequence& s) { return s.width == size->width && s.height == size->height; }))
    return std::nullopt;
  if (std::any_of(project.sequences.begin(), project.sequences.end(),
                  [](const Sequence& s) { return !s.clips.empty(); }))
    throw KorvessanError("editor_working", "The editor is cutting the assembly. Change the shape once it\u2019s done.");

  // A 1080 by 1920 frame gives shape:1080x1920.
  const std::string request = fmt::format("shape:{}x{}", size->width, size->height);
  return store_.database().write([&](Database& db) {
    Project committed = ProjectStore::commit(
        db, project.editRevision, newUpperUUID(), request, summary,
        [&](Project& document) {
          for (Sequence& s : document.sequences) {
            s.width = size->width;
            s.height = size->height;
          }
        },
        &store_.memo());
    // No clip moves: the cut keeps its length.
    EditResult result;
    result.committed = true;
    result.editRevision = committed.editRevision;
    result.baseEditRevision = project.editRevision;
    if (!committed.sequences.empty()) result.sequenceID = committed.sequences.front().id;
    result.summary = summary;
    // Read back from the revision's own row, inside the same write call, so the result carries the
    // stored time and not a second clock reading.
    result.createdAt =
        db.fetchValue("SELECT created_at FROM revisions WHERE revision = ?", {committed.editRevision})->real();
    return result;
  });
}

}  // namespace korvessan
