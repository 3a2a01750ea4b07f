#pragma once

// What the logging page of a new film shows while its footage comes in and
// the editor logs it: one row per take (and per file still arriving), the
// stage the batch is in, and the time left. Read from the film each time,
// keeping nothing; `now` is seconds since 1970, given so a page reads one
// clock for all of it.

#include "core/directing/Dailies.hpp"
#include "core/model/MediaAsset.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvessan {

class FilmModel;

struct LoggingRow {
  // The order of the cases is the order rows sort in.
  enum class Kind { needsYou, working, done, queued };
  struct Status {
    Kind kind = Kind::queued;
    std::string text;
    // `working` only; none is indeterminate.
    std::optional<double> progress;
    // `needsYou` only: the remedy is a separate sound file.
    bool sound = false;
    bool operator==(const Status&) const = default;
  };

  MediaAsset asset;
  std::optional<TakeInfo> info;
  Status status;
  bool arriving = false;
};

// The stage line: its words, and where the counts go (drawn monospaced).
struct LoggingStage {
  std::string label;
  std::optional<int64_t> n;
  std::optional<int64_t> total;
  // "Listening · 3 of 7".
  std::string text() const;
  // "Listening, 3 of 7".
  std::string spoken() const;
  bool operator==(const LoggingStage&) const = default;
};

class FilmLogging {
public:
  explicit FilmLogging(FilmModel& film) : film_(film) {}

  std::vector<LoggingRow> rows(double now) const;
  // Seconds of media heard per second, the median of the finished
  // transcriptions; 15 without one.
  double transcriptionRate() const;
  // Files being brought in that aren't takes of the film yet.
  std::vector<std::string> arrivingFootage() const;
  std::optional<double> startedAt() const;
  std::optional<double> finishedAt() const;
  std::optional<LoggingStage> stage() const;
  std::optional<std::string> estimate(double now) const;

private:
  FilmModel& film_;
};

}  // namespace korvessan
