#pragma once

// The records of outside editor runs on a film and the lines of what the
// editor did. The store keeps whatever its callers put in a run and stamps
// only `updatedAt`.

#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

enum class EditorJob { logFootage, assemble, turnover, finish, style, technique, script, breakdown };

enum class EditorRunState { queued, starting, working, waitingForYou, paused, stopped, failed, done };

enum class EditorRunReason {
  notInstalled,
  notSignedIn,
  offline,
  programQuit,
  stoppedWithoutFinishing,
  spendCap,
  pausedByQuit,
  stoppedByYou,
  outOfDate,
  stuck
};

template <>
struct EnumNames<EditorJob> {
  static constexpr std::pair<EditorJob, std::string_view> names[] = {
      {EditorJob::logFootage, "logFootage"}, {EditorJob::assemble, "assemble"},  {EditorJob::turnover, "turnover"},
      {EditorJob::finish, "finish"},         {EditorJob::style, "style"},        {EditorJob::technique, "technique"},
      {EditorJob::script, "script"},         {EditorJob::breakdown, "breakdown"}};
};

template <>
struct EnumNames<EditorRunState> {
  static constexpr std::pair<EditorRunState, std::string_view> names[] = {
      {EditorRunState::queued, "queued"},   {EditorRunState::starting, "starting"},
      {EditorRunState::working, "working"}, {EditorRunState::waitingForYou, "waitingForYou"},
      {EditorRunState::paused, "paused"},   {EditorRunState::stopped, "stopped"},
      {EditorRunState::failed, "failed"},   {EditorRunState::done, "done"}};
};

template <>
struct EnumNames<EditorRunReason> {
  static constexpr std::pair<EditorRunReason, std::string_view> names[] = {
      {EditorRunReason::notInstalled, "notInstalled"},
      {EditorRunReason::notSignedIn, "notSignedIn"},
      {EditorRunReason::offline, "offline"},
      {EditorRunReason::programQuit, "programQuit"},
      {EditorRunReason::stoppedWithoutFinishing, "stoppedWithoutFinishing"},
      {EditorRunReason::spendCap, "spendCap"},
      {EditorRunReason::pausedByQuit, "pausedByQuit"},
      {EditorRunReason::stoppedByYou, "stoppedByYou"},
      {EditorRunReason::outOfDate, "outOfDate"},
      {EditorRunReason::stuck, "stuck"}};
};

namespace editorJob {
inline constexpr EditorJob allCases[] = {EditorJob::logFootage, EditorJob::assemble, EditorJob::turnover,
                                         EditorJob::finish,     EditorJob::style,    EditorJob::technique,
                                         EditorJob::script,     EditorJob::breakdown};
// The name of the job's skill ("start-project" for logging footage).
std::string_view skill(EditorJob job);
}  // namespace editorJob

namespace editorRunState {
bool isActive(EditorRunState state);  // starting or working
bool isOpen(EditorRunState state);    // anything but stopped and done
}  // namespace editorRunState

struct EditorRun {
  std::string id;
  EditorJob job = EditorJob::logFootage;
  EditorRunState state = EditorRunState::queued;
  std::optional<EditorRunReason> reason;
  std::optional<std::string> detail;
  std::string program;
  std::string version;
  std::optional<std::string> effort;
  std::optional<std::string> session;
  std::optional<std::string> turnoverID;
  std::optional<int64_t> assetCount;
  double createdAt = 0;
  std::optional<double> startedAt;
  double updatedAt = 0;
  std::optional<double> endedAt;
  std::optional<double> spend;
  std::optional<double> sessionSpend;
  std::optional<int64_t> tokens;
  std::optional<int32_t> ownerPID;
  std::optional<int32_t> pid;
  // When the agent and its owner started (ProcessStart marks), so a later
  // session never signals a process that was merely given the same id.
  std::optional<std::string> pidStart;
  std::optional<std::string> ownerStart;
  bool pausedByQuit = false;
  bool held = false;
  std::optional<std::string> summary;
  std::vector<std::string> needsYou;
  int64_t invocations = 0;
  std::optional<double> askedAt;
  std::optional<bool> askedForOK;
  std::optional<std::vector<std::string>> assetIDs;
  std::optional<std::string> request;
  std::optional<bool> fromFilm;
  std::optional<std::string> learnFolder;
  std::optional<std::string> learnVideo;
  std::optional<std::vector<std::string>> studies;

  EditorRun() = default;
  // A new run: no reason, `updatedAt` equal to `createdAt`, nothing spent.
  EditorRun(std::string id, EditorJob job, EditorRunState state, std::string program, std::string version,
            std::optional<std::string> turnoverID, std::optional<int64_t> assetCount,
            std::optional<std::vector<std::string>> assetIDs, double createdAt);

  bool operator==(const EditorRun&) const = default;
};

struct EditorActivity {
  int64_t id = 0;
  std::optional<std::string> runID;
  std::string verb;
  std::string object;
  std::optional<std::string> detail;
  bool mono = false;
  std::optional<double> time;
  std::string tool;
  double startedAt = 0;
  double at = 0;
  int64_t count = 0;
  std::optional<std::string> turnoverID;

  bool operator==(const EditorActivity&) const = default;
};

// What a recorder gives for one step; it has no JSON form.
struct ActivityInput {
  std::string verb;
  std::string object;
  std::optional<std::string> detail;
  bool mono = false;
  std::optional<double> time;
  std::string tool;
  std::optional<std::string> turnoverID;
};

void toJSON(JSONValue& out, const EditorRun& r);
void fromJSON(const JsonIn& in, EditorRun& r);
void toJSON(JSONValue& out, const EditorActivity& a);
void fromJSON(const JsonIn& in, EditorActivity& a);

}  // namespace korvessan
