#pragma once

// What the program knows of one made asset: what was asked, of which model
// version, at what estimate and real spend, from which footage, into which
// file, and what the decision models found. Stored whole in the film's
// `made` table, one record per asset.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/made/MadeCheck.hpp"
#include "core/model/MadeKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// The stretch of a take a made clip continues or changes.
struct MadeFrom {
  std::string assetID;
  double start = 0;  // seconds of the take's source time
  std::optional<double> end;
  std::optional<std::string> side;  // "head" or "tail", for an extension

  MadeFrom() = default;
  MadeFrom(std::string assetID_, double start_, std::optional<double> end_ = std::nullopt,
           std::optional<std::string> side_ = std::nullopt)
      : assetID(std::move(assetID_)), start(start_), end(end_), side(std::move(side_)) {}
  friend bool operator==(const MadeFrom&, const MadeFrom&) = default;
};

// A first or last frame given to a made shot; no time for a still.
struct MadeFrame {
  std::string assetID;
  std::optional<double> at;

  MadeFrame() = default;
  explicit MadeFrame(std::string assetID_, std::optional<double> at_ = std::nullopt)
      : assetID(std::move(assetID_)), at(at_) {}
  friend bool operator==(const MadeFrame&, const MadeFrame&) = default;
};

struct MadeRecord {
  std::string assetID;  // the record's identity
  MadeKind kind = MadeKind::music;
  std::string service;  // "openrouter" or "local"
  std::string version;
  std::string versionName;
  std::string asked;
  std::optional<double> seconds;
  double spend = 0;     // dollars really spent
  double estimate = 0;  // dollars priced before making
  std::optional<std::string> noteID;
  std::optional<std::string> turnoverID;
  std::optional<MadeFrom> from;
  std::optional<MadeFrame> first;
  std::optional<MadeFrame> last;
  std::vector<std::string> references;
  std::optional<int64_t> factor;
  std::optional<std::string> sharpenedFrom;  // "1280 × 720": the size before sharpening here
  std::string file;                          // "Made/<name>", relative to the film folder
  std::optional<int64_t> way;                // only when one request made several
  std::optional<std::string> jobID;
  double createdAt = 0;
  // The decision models' looks: the first model's, then the others'.
  std::optional<MadeCheck> check;
  std::optional<std::vector<MadeCheck>> otherChecks;

  const std::string& id() const { return assetID; }
  // "OpenRouter", "This computer", or the service's words capitalized.
  std::string serviceName() const;
  bool isLocal() const { return service == "local"; }

  friend bool operator==(const MadeRecord&, const MadeRecord&) = default;
};

void toJSON(JSONValue& out, const MadeFrom& v);
void fromJSON(const JsonIn& in, MadeFrom& v);
void feed(HashFeed& h, const MadeFrom& v);
void toJSON(JSONValue& out, const MadeFrame& v);
void fromJSON(const JsonIn& in, MadeFrame& v);
void feed(HashFeed& h, const MadeFrame& v);
void toJSON(JSONValue& out, const MadeRecord& v);
void fromJSON(const JsonIn& in, MadeRecord& v);
void feed(HashFeed& h, const MadeRecord& v);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::MadeFrom);
KORVESSAN_STD_HASH(korvessan::MadeFrame);
KORVESSAN_STD_HASH(korvessan::MadeRecord);
