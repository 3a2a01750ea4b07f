#pragma once

// What the logging digest reads of the footage index: a take's shots, its
// on-screen text and its classified sounds, as the index's own records.

#include "core/index/IndexRecords.hpp"

#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

class FootageIndexReads {
public:
  virtual ~FootageIndexReads() = default;
  // Each in its index order (shots by number, the others by start); throws on a failed read.
  virtual std::vector<Shot> shots(const std::string& assetID) const = 0;
  virtual std::vector<ScreenText> screenText(const std::string& assetID) const = 0;
  virtual std::vector<IndexSound> sounds(const std::string& assetID) const = 0;
};

// The film's own index, read through its store.
class FilmIndexReads final : public FootageIndexReads {
public:
  explicit FilmIndexReads(ProjectStore& store) : store_(store) {}
  std::vector<Shot> shots(const std::string& assetID) const override;
  std::vector<ScreenText> screenText(const std::string& assetID) const override;
  std::vector<IndexSound> sounds(const std::string& assetID) const override;

private:
  ProjectStore& store_;
};

}  // namespace korvessan
