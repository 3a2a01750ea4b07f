#pragma once

// What the selected shot's inspector decides: which sections it shows and
// what they say, what a draft commits, which missing-shot choice a click
// leaves, the takes it offers and the script rows the shot plays under.

#include "app/rooms/breakdown/PlaysAt.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvessan::ShotInspector {

// None when only spaces and tabs are left; otherwise the text as it is.
std::optional<std::string> nilIfBlank(std::string_view text);

// "Close · Turns side to side", "Close", or none.
std::optional<std::string> pictureLabel(const BreakdownShot& shot);
// The drop zone stands in for footage the director has and hasn't brought in.
bool showsDropZone(const BreakdownShot& shot, const ShotCoverage& coverage);
// The caption line under the picture; none for a sound shot still waiting.
std::optional<std::string> takesLine(const BreakdownShot& shot, const ShotCoverage& coverage, bool okd);

struct Chip {
  std::string text;
  std::string style;
  std::string icon;
  bool operator==(const Chip&) const = default;
};
std::optional<Chip> statusChip(const BreakdownShot& shot, const ShotCoverage& coverage, bool okd);

struct HowField {
  std::string label;
  std::string placeholder;
  bool operator==(const HowField&) const = default;
};
// None for a shot that is made or that the director has.
std::optional<HowField> howField(ShotSource source);
// "Sound" only for a shot that is already sound, then first.
std::vector<ShotSource> sourceOptions(ShotSource current);

// What a draft writes, or none when it writes nothing.
std::optional<std::string> commitWhat(std::string_view draft, const std::string& stored);
std::optional<std::string> commitHow(std::string_view draft, const std::optional<std::string>& stored);

// The composer's Add takes a note with more than white space in it.
bool canAdd(std::string_view noteText);
std::string composerLead(int64_t nextNoteNumber);

struct Choice {
  MissingChoice choice;
  std::string label;
  std::string detail;
  bool operator==(const Choice&) const = default;
};
std::vector<Choice> missingChoices(const std::optional<double>& estimate);
std::string missingQuestion(const std::string& code);
// A second click on the marked choice takes the decision back.
std::optional<MissingChoice> decide(const std::optional<MissingChoice>& current, MissingChoice clicked);

struct MakeDetail {
  std::string plan;
  std::optional<std::string> cost;
  bool operator==(const MakeDetail&) const = default;
};
MakeDetail makeDetail(const BreakdownShot& shot);

// The notes written on this shot, in the breakdown's order, none dropped.
std::vector<PrepNote> notes(const Breakdown& breakdown, const std::string& shotID);

// At most this many of the film's footage in "Choose a take".
inline constexpr std::size_t takeChoices = 40;

struct Card {
  std::string rowID;
  std::string head;
  std::string body;
  bool operator==(const Card&) const = default;
};
// From the shot's first four rows, those the page numbered; a number outside
// the script shows no card.
std::vector<Card> playsUnder(const BreakdownShot& shot, const std::unordered_map<std::string, int64_t>& rowNumber,
                             const AVScript& script, const PlaysAt& plays);

}  // namespace korvessan::ShotInspector
