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
#include <string_view>
#include <vector>

namespace korvessan {

class IndexStore {
public:
  explicit IndexStore(ProjectStore& store) : store_(store) {}

  std::map<std::string, TakeIndex> indexTakes();
  std::optional<TakeIndex> takeIndex(const std::string& assetID);
  // Stores the record with `updatedAt` now; the event says `summary`, else "Looked at a take".
  void saveTakeIndex(const TakeIndex& record, const std::optional<std::string>& summary = std::nullopt);

  // Everything of the take in the six per-take tables; watched stretches stay.
  void clearIndex(const std::string& assetID);

  // One take's shots by number, or every shot by take and number.
  std::vector<Shot> shots(const std::optional<std::string>& assetID = std::nullopt);
  // Throws "shot_not_found" for an id without a row.
  Shot shot(const std::string& id);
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

  // Every search row that has a vector, in the table's order.
  std::vector<IndexSearchRow> searchVectors();
  struct WordMatch {
    IndexSearchRow row;  // without its vector
    double rank = 0;     // bm25: lower is a better match
  };
  // The full-text rows holding one search word, at most 5,000 of every kind
  // before `kind` filters them. The word is cleaned to its letters and
  // numbers; one that had other characters between them also matches its
  // pieces as a phrase, since the table splits stored text there ("don't"
  // is stored as "don" "t"). A word with nothing left runs no statement.
  std::vector<WordMatch> searchWord(std::string_view word, std::optional<IndexSearchRow::Kind> kind = std::nullopt);

  // Grows by one with every change of shots or search rows; 0 for a new film.
  int64_t searchGeneration();

  // The stretches recorded at or after `since`, oldest first, `at` their recording time.
  std::vector<WatchedRange> watchedRanges(double since);
  // Records a watched stretch now; the only write without an index event.
  void recordWatched(int64_t revision, double start, double end);
  // The sum of every take record's spend.
  double lookingSpend();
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
