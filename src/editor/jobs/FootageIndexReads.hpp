#pragma once

// What the logging digest reads of the footage index: a take's shots, its
// on-screen text and its classified sounds. The film's index store is not in
// this copy yet, so the film's reader answers "index_unavailable" and the
// digest leaves those lines out, as it does for any failed read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct ShotLook {
  std::string description;
  std::optional<std::string> size;
  std::optional<std::string> movement;
  std::vector<std::string> people;
  std::optional<std::string> setting;
  std::vector<std::string> flags;
};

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

enum class SoundKind { speech, laughter, music, applause, wind, traffic, silence };
std::string_view soundKindName(SoundKind kind);

struct IndexSound {
  double start = 0;
  double end = 0;
  SoundKind kind = SoundKind::speech;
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

namespace ScreenText {
// The items' lines in time order, a line repeated (in any case) kept once,
// cut to `words` words.
std::string gist(std::vector<ScreenTextItem> items, size_t words);
}  // namespace ScreenText

}  // namespace korvessan
