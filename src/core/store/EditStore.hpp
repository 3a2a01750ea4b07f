#pragma once

// Edit batches, the director's own edits and their change records.

#include "core/edit/EditBatch.hpp"
#include "core/edit/EditContext.hpp"
#include "core/edit/EditResult.hpp"
#include "core/store/ProjectStore.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class EditStore {
public:
  explicit EditStore(ProjectStore& store) : store_(store) {}

  // Applies a batch all or nothing as one new revision, or replays the result
  // recorded under its idempotency key; `asked` (the batch before measuring)
  // makes the request bytes. With `validateOnly` nothing is written.
  EditResult edit(const EditBatch& batch, bool validateOnly, const std::optional<EditBatch>& asked = std::nullopt);
  // The result recorded for this very request; none when its key is unused.
  std::optional<EditResult> recordedEdit(const EditBatch& batch);
  // Refuses ("stale_revision") a batch based on a revision the cut has left.
  static void checkBase(int64_t base, int64_t current);
  // Refuses ("stale_revision") when the film moved on from `expected` while
  // the graphics a batch places were made.
  static void checkGraphicsBase(int64_t expected, int64_t current);
  // Refuses ("bad_argument") a key that is empty or longer than 256 characters.
  static void checkIdempotencyKey(const std::string& key);
  // The bytes an idempotency key is bound to: the batch without measured values.
  static std::string request(const EditBatch& batch);
  EditContext editContext(Database& db) const;
  EditContext editContext();
  EditResult directorEdit(const std::vector<EditOperation>& operations, const std::string& summary,
                          int64_t expectedRevision);
  void undoDirectorEdit(int64_t revision);
  std::optional<EditResult> editRecord(int64_t revision);
  std::vector<EditResult> editRecords(int64_t after, int64_t through);
  static void record(Database& db, const Project& project, const EditResult& result, const std::string& summary,
                     double now);

private:
  ProjectStore& store_;
};

inline EditStore ProjectStore::edits() {
  return EditStore(*this);
}

}  // namespace korvessan
