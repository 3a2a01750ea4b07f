#pragma once

// What the logging digest reads of the footage index: a take's shots, its
// on-screen text and its classified sounds. The film's reader is not wired
// to the index store yet, so it answers "index_unavailable" and the digest
// leaves those lines out, as it does for any failed read. Looks and sounds
// are the index's own records.

#include "core/index/IndexRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct IndexShot {
  int64_t number = 0;
  double start = 0;  // seconds in the take
  double end = 0;
  std::optional<ShotLook> look;
};

struct ScreenTextItem {
  double start = 0;
  double end = 0;
  std::string text;
};

class FootageIndexReads {
public:
  virtual ~FootageIndexReads() = default;
  // Each in its index order (shots by number, the others by start); throws on a failed read.
  virtual std::vector<IndexShot> shots(const std::string& assetID) const = 0;
  virtual std::vector<ScreenTextItem> screenText(const std::string& assetID) const = 0;
  virtual std::vector<IndexSound> sounds(const std::string& assetID) const = 0;

  // The film's own index: every read answers "index_unavailable" until the
  // index store is built.
  static const FootageIndexReads& film();
};

// The items' lines in time order, a line repeated (in any case) kept once,
// cut to `words` words.
std::string screenTextGist(std::vector<ScreenTextItem> items, size_t words);

}  // namespace korvessan
