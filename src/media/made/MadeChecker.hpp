#pragma once

// A made still or shot looked at by the decision models: a few frames and
// questions put to each model at once, their answers turned into a verdict,
// findings with the times where something is wrong, and what the look cost.
// Checks inform and never hold made media back.

#include "core/made/Decisions.hpp"
#include "core/made/MadeCheck.hpp"
#include "core/model/MadeKind.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

namespace MadeChecker {

// Stills and the made shots.
bool checks(MadeKind kind);
// Five moments over a clip longer than 0.2 s, else the start alone.
std::vector<double> moments(double duration);
std::map<std::string, Decisions::Question> questions(MadeKind kind, const std::string& ask, int count);
struct Request {
  std::vector<Decisions::Part> state;
  std::map<std::string, Decisions::Question> questions;
};
Request request(MadeKind kind, const std::string& ask, const std::vector<double>& moments,
                const std::vector<std::string>& frames);
// A frame whose shorter side is 255 pixels or less, enlarged to `longSide`
// and encoded as JPEG at 0.88; anything else (or anything unreadable) as given.
std::string fitted(const std::string& image, int longSide);
MadeCheck check(const Decisions::Reply& reply, const std::vector<double>& moments, double now);

// How a check reads the made file; the standard ones are the made media's.
struct Reading {
  std::function<std::optional<double>(const std::filesystem::path&)> duration;
  // JPEG of the frame at a time, at most `maxDimension` on its longer side.
  std::function<std::string(const std::filesystem::path& file, double at, bool isImage, int maxDimension)> frame;
};

// The made media's own readers.
Reading standardReading();

struct Checked {
  MadeCheck check;
  std::vector<MadeCheck> others;
};

// The whole check of one made file: refused with "spend_cap" once this
// month's spend has reached the cap, every model in `versions` asked at once,
// "unchecked" naming each failure when none answered.
Checked check(const std::filesystem::path& file, MadeKind kind, const std::string& ask,
              const std::optional<std::string>& filmID, const std::optional<std::string>& turnoverID,
              const std::vector<std::string>& versions, const Reading& reading);

}  // namespace MadeChecker
}  // namespace korvessan
