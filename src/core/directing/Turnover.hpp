#pragma once

// A turnover: the notes the director hands the editor (or a request for the
// first assembly), how freely they may be read, and everything the editor
// reports back until it delivers a kept cut.

#include "core/Hashing.hpp"
#include "core/directing/Latitude.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

enum class TurnoverState { waiting, readBack, cutting, blocked, failed, delivered, cancelled };

template <>
struct EnumNames<TurnoverState> {
  static constexpr std::pair<TurnoverState, std::string_view> names[] = {
      {TurnoverState::waiting, "waiting"},    {TurnoverState::readBack, "readBack"},
      {TurnoverState::cutting, "cutting"},    {TurnoverState::blocked, "blocked"},
      {TurnoverState::failed, "failed"},      {TurnoverState::delivered, "delivered"},
      {TurnoverState::cancelled, "cancelled"}};
};

// Blocked and failed turnovers are still open: only delivery or cancelling
// frees the film for the next one.
inline bool isOpen(TurnoverState state) {
  return state != TurnoverState::delivered && state != TurnoverState::cancelled;
}

// How far the editor is with one note.
enum class NoteProgress { queued, working, done, cant, stopped };

template <>
struct EnumNames<NoteProgress> {
  static constexpr std::pair<NoteProgress, std::string_view> names[] = {{NoteProgress::queued, "queued"},
                                                                        {NoteProgress::working, "working"},
                                                                        {NoteProgress::done, "done"},
                                                                        {NoteProgress::cant, "cant"},
                                                                        {NoteProgress::stopped, "stopped"}};
};

// A clash between two notes, inside a read-back line.
struct Conflict {
  std::string withNoteID;
  std::string following;  // the note the editor means to follow
  std::optional<std::string> range;
  std::optional<std::string> detail;

  friend bool operator==(const Conflict&, const Conflict&) = default;
};

// The editor's plan for one note.
struct ReadBackLine {
  std::string noteID;
  std::string plan;
  std::optional<std::string> delta;
  bool twoWays = false;
  std::optional<Conflict> conflict;
  std::optional<std::string> cantYet;

  friend bool operator==(const ReadBackLine&, const ReadBackLine&) = default;
};

struct Turnover {
  std::string id;  // "turnover-" and a lowercased UUID
  int64_t number = 0;
  std::string kind;  // "notes" or "assembly"
  std::vector<std::string> noteIDs;
  int64_t baseRevision = 0;
  std::optional<std::string> baseCutID;
  std::optional<std::string> sequenceID;
  Latitude latitude = Latitude::faithful;
  bool waitForOK = false;
  TurnoverState state = TurnoverState::waiting;
  std::vector<ReadBackLine> readBack;
  bool readBackApproved = false;
  std::map<std::string, std::string> adjustments;  // note id to the director's correction
  std::vector<std::string> flipped;
  std::map<std::string, NoteProgress> progress;
  std::optional<std::string> phase;
  std::optional<double> percent;  // 0 to 1
  std::optional<std::string> message;
  std::optional<std::string> resultCutID;
  double createdAt = 0;
  double updatedAt = 0;

  Turnover() = default;
  Turnover(std::string id, int64_t number, std::string kind, std::vector<std::string> noteIDs, int64_t baseRevision,
           std::optional<std::string> baseCutID, std::optional<std::string> sequenceID, Latitude latitude,
           bool waitForOK, TurnoverState state, std::vector<ReadBackLine> readBack, bool readBackApproved,
           std::map<std::string, NoteProgress> progress, std::optional<std::string> resultCutID, double createdAt,
           double updatedAt);

  friend bool operator==(const Turnover&, const Turnover&) = default;
};

void toJSON(JSONValue& out, const Conflict& v);
void fromJSON(const JsonIn& in, Conflict& v);
void feed(HashFeed& h, const Conflict& v);
void toJSON(JSONValue& out, const ReadBackLine& v);
void fromJSON(const JsonIn& in, ReadBackLine& v);
void feed(HashFeed& h, const ReadBackLine& v);
void toJSON(JSONValue& out, const Turnover& v);
void fromJSON(const JsonIn& in, Turnover& v);
void feed(HashFeed& h, const Turnover& v);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::Conflict);
KORVESSAN_STD_HASH(korvessan::ReadBackLine);
KORVESSAN_STD_HASH(korvessan::Turnover);
