#pragma once

// The film's made records: one row per made asset in `made`, each saved with
// a "made.created" event that the film window reloads its made media on.

#include "core/made/MadeRecord.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class MadeStore {
public:
  explicit MadeStore(ProjectStore& store) : store_(store) {}

  // Where made files go; not created here (the make job does that).
  std::filesystem::path madeDirectory() const { return store_.url() / "Made"; }

  // Replaces any record of the same asset. The asset must be in the current
  // film ("asset_not_found", nothing written); the row and its event are one
  // transaction, and the event leaves the film's revision as it is.
  void saveMade(const MadeRecord& record);
  // Oldest first; a payload that does not decode fails the whole list.
  std::vector<MadeRecord> madeRecords();
  std::optional<MadeRecord> madeRecord(const std::string& assetID);

  // "Made music with Lyria 3 Clip".
  static std::string summary(const MadeRecord& record);

private:
  ProjectStore& store_;
};

inline MadeStore ProjectStore::made() {
  return MadeStore(*this);
}

}  // namespace korvessan
