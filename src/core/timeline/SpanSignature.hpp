#pragma once

// What decides the picture of a window of a sequence, as sorted text lines with
// every time taken from the window's start, so the same material moved along
// the timeline gives the same lines.

#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"

#include <string>
#include <vector>

namespace korvessan::TimelineLocks {

// With `graphicsOpen` the graphics and titles above the picture are left out.
std::vector<std::string> signature(const Sequence& sequence, const Project& project, double start, double end,
                                   bool graphicsOpen);

// True only when every field the lock checks write of the two clips is the
// same, bit for bit, so their lines are sure to be equal; false says nothing.
bool sameForLocks(const Clip& a, const Clip& b);
bool sameForLocks(const std::optional<std::map<std::string, TrackSettings>>& a,
                  const std::optional<std::map<std::string, TrackSettings>>& b);

// True only when the window [start, end] is sure to give the same signature in
// both films, found without writing it: the clips that reach the window and
// the video tracks are the same. False says nothing.
bool sameWindow(const Sequence& before, const Project& beforeFilm, const Sequence& after, const Project& afterFilm,
                double start, double end, bool graphicsOpen);

// The shortest text that reads back as the same double; whole numbers keep ".0".
std::string exactText(double v);

// Canonical JSON text (sorted keys, plain slashes); "" when the value cannot be written.
std::string canonicalJSON(const JSONValue& value);

}  // namespace korvessan::TimelineLocks
