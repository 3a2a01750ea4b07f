#pragma once

// What a batch answers: per operation the stretches it changed, told both in
// the cut before the batch and in the cut after it.

#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct SecondsRange {
  double start = 0;
  double end = 0;

  SecondsRange() = default;
  SecondsRange(double s, double e) : start(s), end(e) {}
  bool operator==(const SecondsRange&) const = default;
};

struct EditChange {
  SecondsRange newRange;  // "new": in the cut after the whole batch
  SecondsRange old;       // in the cut before the batch
  std::vector<std::string> tracks;
  std::vector<int64_t> scenes;
  bool operator==(const EditChange&) const = default;
};

struct OperationResult {
  int64_t index = 0;
  std::string op;
  std::vector<int64_t> notes;
  bool unasked = false;
  std::string summary;
  double delta = 0;
  std::string deltaText;
  std::vector<EditChange> changes;
  std::optional<std::string> effectID;
  std::optional<std::vector<std::string>> clipIDs;   // absent, never empty
  std::optional<std::vector<std::string>> warnings;  // absent, never empty
  bool operator==(const OperationResult&) const = default;
};

struct EditResult {
  bool committed = false;
  int64_t editRevision = 0;
  int64_t baseEditRevision = 0;
  std::string sequenceID;
  std::string summary;
  std::vector<int64_t> notes;
  double oldLength = 0;
  double newLength = 0;
  double delta = 0;
  std::vector<OperationResult> operations;
  std::vector<std::string> warnings;
  std::optional<double> createdAt;
  std::optional<bool> byDirector;  // true for the director's own edits, else absent
  bool operator==(const EditResult&) const = default;
};

// How one operation rippled the timeline: at `at` of the timeline before it,
// `removed` seconds went out and `inserted` seconds came in. Never encoded.
struct Splice {
  double at = 0;
  double removed = 0;
  double inserted = 0;
  bool operator==(const Splice&) const = default;

  // Through this splice, from the timeline before it to the one after it.
  double forward(double t) const;
  // From the timeline after it back to the one before it.
  double back(double t) const;
};

// "+1.5 s", "−2.5 s" (U+2212), "0 s" below 0.05 s or for NaN.
std::string deltaText(double seconds);
// "+1.5 dB", "−6 dB", "0 dB"; magnitude written as printf's %g would.
std::string dbText(double decibels);
// Halves away from zero.
double roundedToMillisecond(double seconds);

void toJSON(JSONValue& out, const SecondsRange& v);
void fromJSON(const JsonIn& in, SecondsRange& v);
void toJSON(JSONValue& out, const EditChange& v);
void fromJSON(const JsonIn& in, EditChange& v);
void toJSON(JSONValue& out, const OperationResult& v);
void fromJSON(const JsonIn& in, OperationResult& v);
void toJSON(JSONValue& out, const EditResult& v);
void fromJSON(const JsonIn& in, EditResult& v);

}  // namespace korvessan
