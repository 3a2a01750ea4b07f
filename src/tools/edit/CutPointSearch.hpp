#pragma once

// The cut point family (korvessan_cut_points) and the search under it that
// snapping shares: blinks, peaks of action and pauses between words in one
// stretch of a take, as one list of points with a strength from 0 to 1, and
// the sentence that says what was found and why a kind is missing.

#include "core/json/Json.hpp"
#include "core/model/Transcript.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct MediaAsset;
struct Project;

class CutPointSearch : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  struct Found {
    struct Point {
      double t = 0;
      std::string kind;
      double strength = 0;
      std::optional<std::string> who;
      std::optional<double> from;
      std::optional<double> to;
      std::optional<double> end;

      // The point in cut seconds through a clip's mapping (take seconds →
      // cut seconds); `outside` marks a point beyond the clip's part of the take.
      JSONValue json(const std::function<double(double)>& cut, bool outside) const;
    };

    std::vector<Point> points;
    double faceSeconds = 0;
    bool words = true;
    bool picture = true;
    std::string take;

    // Folds another search's totals into this one; the points stay the caller's.
    void add(const Found& other);
    // "2 blinks, 1 peak of action and 0 pauses near 12.40 s." and why a kind is missing.
    std::string says(const std::set<std::string>& kinds, const std::vector<std::string>& found,
                     const std::string& where) const;
  };

  // korvessan_cut_points; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);
  // The cut points of the asked kinds in one stretch of a take (take seconds).
  Found cutPoints(const MediaAsset& take, double from, double to, const std::set<std::string>& kinds,
                  const std::string& name);
  // Refuses more than 5 minutes of footage in one request.
  static void limit(double seconds);
  // Asset id → the take's name in the dailies.
  std::map<std::string, std::string> takeNames(const Project& project);
};

namespace CutPointText {
// "blink" / "peak of action" / "pause", and their plurals; any other kind stands for itself.
std::string name(const std::string& kind);
std::string plural(const std::string& kind);
// "%.2f s".
std::string seconds(double value);
// Halves away from zero.
double rounded(double value, double scale);
}  // namespace CutPointText

}  // namespace korvessan
