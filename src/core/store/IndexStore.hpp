#pragma once

// The footage index of a film: per take its record, shots with their feature
// prints, sounds, screen text and search rows. Every write is one
// transaction that ends with an "index.updated" event naming what it did.

#include "core/index/IndexRecords.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class IndexStore {
public:
  explicit IndexStore(ProjectStore& store) : store_(store) {}

  std::map<std::string, TakeIndex> indexTakes();
  std::optional<TakeIndex> takeIndex(const std::string& assetID);
  // Stores the record with `updatedAt` now; the event says `summary`, else "Looked at a take".
  void saveTakeIndex(const TakeIndex& record, const std::optional<std::string>& summary = std::nullopt);

  // One take's shots by number, or every shot by take and number.
  std::vector<Shot> shots(const std::optional<std::string>& assetID = std::nullopt);
  std::map<std::string, std::vector<float>> featurePrints();
  // Replaces the take's shots and clears its screen text and search rows.
  void replaceShots(const std::string& assetID, const std::vector<Shot>& shots,
                    const std::map<std::string, std::vector<float>>& prints);
  void updateShot(const Shot& shot);

  std::vector<IndexSound> sounds(const std::optional<std::string>& assetID = std::nullopt);
  void replaceSounds(const std::string& assetID, const std::vector<IndexSound>& sounds);
  std::vector<ScreenText> screenText(const std::optional<std::string>& assetID = std::nullopt);
  void replaceScreenText(const std::string& assetID, const std::vector<ScreenText>& items);
  void replaceSearchRows(const std::string& assetID, const std::vector<IndexSearchRow>& rows);

  // Grows by one with every change of shots or search rows; 0 for a new film.
  int64_t searchGeneration();
  // "<film>/Index/".
  std::filesystem::path indexFolder() const;

  // The vector blob: little-endian 32-bit floats, a short tail ignored.
  static std::string blob(const std::vector<float>& vector);
  static std::vector<float> vector(const std::string& blob);

private:
  ProjectStore& store_;
};

inline IndexStore ProjectStore::index() {
  return IndexStore(*this);
}

}  // namespace korvessan
