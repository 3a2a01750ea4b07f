#pragma once

// What the director reads of an editor run: each tool call worded as one
// short line ("Trimming" · "scene 4" · "−2.5 s · note 7"), or nothing when
// the call is not worth showing. Pure functions of the call and a snapshot
// of the film; nothing here reads the store or fails.

#include "core/json/Json.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/EditorRun.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::EditorActivityLog {

// The film as the wording reads it, filled by the activity log from the store.
struct Context {
  // A logged take of the dailies.
  struct Take {
    std::optional<std::string> setupCode;
    std::optional<std::string> code;
    std::optional<std::string> sceneID;
  };
  struct Turnover {
    std::string id;
    std::string kind;
    std::optional<std::string> sequenceID;
    bool open = false;  // waiting, read back, cutting, blocked or failed
  };

  std::optional<Project> project;               // at its current revision; none when it could not be read
  std::map<std::string, Take> takes;            // the dailies' logged takes, by asset id
  std::map<std::string, int64_t> sceneNumbers;  // the dailies' scenes: id → number
  std::vector<ReviewCut> cuts;                  // newest first
  std::vector<Turnover> turnovers;              // oldest first
  // Note id → note number; asked only by the rules that need a number.
  std::function<std::map<std::string, int64_t>()> noteNumbers = [] { return std::map<std::string, int64_t>{}; };

  // The timeline clip ids are looked up in: the newest open turnover's
  // sequence when the film has it, else the film's first.
  const korvessan::Sequence* sequence() const;
};

// The line of one tool call; none when the call is not shown.
std::optional<ActivityInput> activity(const std::string& tool, const JSONValue& arguments, const Context& context);

// The line of one of the agent program's own tools (its file reading,
// writing and shell), given the path it works on.
std::optional<ActivityInput> programActivity(const std::string& tool, const std::optional<std::string>& path);

// "01:05:12" (minutes, seconds, frames) under an hour, else "1:00:03:00".
std::string timecode(double seconds, double framesPerSecond);

// Edit operation name → verb phrase.
const std::map<std::string, std::string>& editVerbs();

// --- The pieces the rules are made of ----------------------------------------

std::optional<double> seconds(const JSONValue& value);
std::optional<std::pair<double, double>> range(const JSONValue& arguments);
std::optional<double> firstTime(const JSONValue& operation, const Context& context);
std::string take(const std::string& assetID, const Context& context);
const Clip* clip(const JSONValue& id, const Context& context);
const Clip* storyClip(double at, const Context& context);
std::vector<int64_t> sceneNumbers(const JSONValue& operation, const Context& context);
std::optional<std::vector<int64_t>> noteNumbers(const JSONValue& value, const Context& context);
std::optional<std::string> noteLabel(const JSONValue& arguments, const Context& context);
std::string list(const std::vector<std::string>& items);
std::string number(double value);
std::string delta(double seconds);
std::string notes(const std::vector<int64_t>& numbers);
std::string count(int64_t n, std::string_view word);
std::string madeKind(const std::optional<std::string>& kind);
std::pair<std::string, std::string> reads(const std::optional<std::string>& path);
std::string writes(const std::optional<std::string>& path);
std::string skillWords(const std::string& skill);
ActivityInput edit(const std::string& tool, const JSONValue& arguments, const Context& context);

}  // namespace korvessan::EditorActivityLog
