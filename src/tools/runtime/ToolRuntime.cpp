#include "tools/runtime/ToolRuntime.hpp"

#include "core/KorvessanError.hpp"
#include "core/db/Database.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "tools/Families.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CommitGate.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

size_t characterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

ToolRuntime::ToolRuntime(std::shared_ptr<ProjectStore> store) : store_(std::move(store)) {}

ToolRuntime::~ToolRuntime() = default;

std::shared_ptr<ToolRuntime> ToolRuntime::make(std::shared_ptr<ProjectStore> store) {
  if (!store) throw KorvessanError("project_not_found", "No Korvessan project is open.");
  std::shared_ptr<ToolRuntime> runtime(new ToolRuntime(store));
  // The film's id names its cache folder; a film that cannot be read makes no runtime.
  std::string projectID = store->read(std::nullopt).id;
  runtime->projectID_ = projectID;
  try {
    runtime->cacheDirectory_ = KorvessanPaths::cacheForFilm(projectID);
    runtime->cacheConfined_ = true;
    KorvessanPaths::checkUsable(runtime->cacheDirectory_);
  } catch (const KorvessanError& e) {
    if (e.code() != "cache_unavailable") throw;
    if (runtime->cacheDirectory_.empty()) runtime->cacheDirectory_ = KorvessanPaths::caches() / projectID;
    KorvessanLog::warning(e.message(), "tools");
  }
  runtime->filmPath_ = ToolPaths::resolved(store->url());
  runtime->tools_ = joinFamilies(*runtime);
  return runtime;
}

const std::set<std::string, std::less<>>& ToolRuntime::readsWords() {
  static const std::set<std::string, std::less<>> names = {
      "korvessan_transcript",     "korvessan_timeline", "korvessan_cut_points",   "korvessan_check",
      "korvessan_watch",          "korvessan_edit",     "korvessan_remove_range", "korvessan_edit_transcript",
      "korvessan_search_footage", "korvessan_dailies",  "korvessan_feedback",     "korvessan_turnovers"};
  return names;
}

ToolResponse ToolRuntime::invoke(const std::string& name, const JSONValue& arguments) {
  return answer(name, arguments, false);
}

ToolResponse ToolRuntime::invoke(const CheckedCall& call) {
  return answer(call.name(), call.arguments(), true);
}

CheckedCall CheckedCall::check(const std::string& name, const JSONValue& arguments) {
  ToolCatalog::validate(arguments, name);
  return CheckedCall(name, arguments);
}

KorvessanError ToolRuntime::heldByAnother() {
  return KorvessanError("database_busy",
                        "Another program held the film past 10 seconds, so this call wasn’t done. Call it again in a "
                        "moment.");
}

ToolResponse ToolRuntime::answer(const std::string& name, const JSONValue& arguments, bool checked) {
  try {
    return dispatch(name, arguments, checked);
  } catch (const CancellationError&) {
    throw CancellationError();
  } catch (const DatabaseError& e) {
    // A wait on another program's lock that the call's cancel gave up.
    if (e.isBusy() && CallContext::current().cancelled()) throw CancellationError();
    KorvessanLog::warning(fmt::format("{} failed ({}): {}", name, e.code(), e.message()), "tools");
    // The code stays what callers know.
    if (e.isBusy()) throw heldByAnother();
    throw;
  } catch (const KorvessanError& e) {
    KorvessanLog::warning(fmt::format("{} failed ({}): {}", name, e.code(), e.message()), "tools");
    throw;
  } catch (const std::exception& e) {
    KorvessanLog::warning(fmt::format("{} failed: {}", name, e.what()), "tools");
    throw;
  }
}

ToolResponse ToolRuntime::dispatch(const std::string& name, const JSONValue& arguments, bool checked) {
  // The call's activity line and its own write wait the store's one limit
  // between them, and only what is left of it since the call was sent, so a
  // call on a held film is answered within the limit of its sending; past it,
  // one waits again only on a film not known to be held (a call that waited
  // long for its turn, on a film held a moment). A script may work on for
  // minutes: its calls wait as any call does, but while their film is known
  // to be held, all their waits there, behind another call's too, end with
  // the script's own limit.
  std::chrono::milliseconds limit = store_->database().busyTimeout();
  const CallContext& context = CallContext::current();
  std::optional<DatabaseQueue::WaitsUntil> scriptsLimit;
  if (const auto& end = context.waitsEnd) {
    const auto left =
        std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now()),
                   std::chrono::milliseconds(0), limit);
    // Looked at afresh: a film let go since is no longer held.
    DatabaseQueue& database = store_->database();
    const bool held = database.othersLock() != DatabaseQueue::OthersLock::free && database.heldPastAWait();
    if (held || (!context.scriptRunning && left.count() > 0)) limit = left;
    if (held && context.scriptRunning) scriptsLimit.emplace(*end);
  }
  const DatabaseQueue::SharesOneLimit oneLimit(limit);
  noteToolCall(name, arguments);
  checkCancellation();
  if (!checked) ToolCatalog::validate(arguments, name);
  if (readsWords().count(name)) checkWordEdges(20);
  checkProjectPath(arguments);
  if (auto answer = tools_.invoke(name, arguments)) return std::move(*answer);
  throw KorvessanError("unknown_tool", fmt::format("Unknown Korvessan tool: {}.", name));
}

MixMeasure::Judged ToolRuntime::loudnessVerdict(std::optional<int64_t> revision) {
  return MixMeasure::judge(store_->read(revision), usableCache(), CallContext::current().stop);
}

const fs::path& ToolRuntime::usableCache() const {
  // A folder that couldn't be read when the film opened is held to the
  // cache folder once it can be.
  if (!cacheConfined_) {
    KorvessanPaths::cacheForFilm(projectID_);
    cacheConfined_ = true;
  }
  KorvessanPaths::checkUsable(cacheDirectory_);
  return cacheDirectory_;
}

void ToolRuntime::checkProjectPath(const JSONValue& arguments) {
  auto given = json::asString(json::member(arguments, "projectPath"));
  if (!given) return;
  fs::path path = ToolPaths::resolved(fs::path(ToolPaths::expandTilde(*given)).lexically_normal());
  if (path != filmPath_)
    throw KorvessanError("project_mismatch", "The requested project differs from this bound runtime.");
}

void ToolRuntime::beginCommit() {
  const CallContext& context = CallContext::current();
  if (context.commit) {
    context.commit->enter(context.stop);
  } else {
    checkCancellation();
  }
}

// --- Argument readers ------------------------------------------------------------

MediaRange ToolRuntime::secondsRange(const JSONValue& object) {
  const JSONValue& startValue = json::member(object, "start");
  const JSONValue& endValue = json::member(object, "end");
  auto start = startValue.is_number() ? json::asDouble(startValue) : std::nullopt;
  auto end = endValue.is_number() ? json::asDouble(endValue) : std::nullopt;
  if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || *start < 0 || !(*start < *end))
    throw KorvessanError("invalid_range", "Provide start/end seconds, with 0 ≤ start < end.");
  return MediaRange::fromSeconds(*start, *end);
}

std::optional<MediaTime> ToolRuntime::optionalTime(const JSONValue& value) {
  if (value.is_null()) return std::nullopt;
  auto seconds = value.is_number() ? json::asDouble(value) : std::nullopt;
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
    throw KorvessanError("invalid_time", "Time must be a nonnegative number of seconds.");
  return MediaTime::fromSeconds(*seconds);
}

int64_t ToolRuntime::requiredInt(const JSONValue& arguments, std::string_view key) {
  const JSONValue& value = json::member(arguments, key);
  auto number = value.is_number() ? json::asDouble(value) : std::nullopt;
  // 2^63 itself does not fit.
  if (!number || !std::isfinite(*number) || *number < 0 || std::trunc(*number) != *number ||
      *number >= 9223372036854775808.0)
    throw KorvessanError("invalid_arguments", fmt::format("{} must be a nonnegative integer.", key));
  return static_cast<int64_t>(*number);
}

std::optional<int64_t> ToolRuntime::optionalInt(const JSONValue& arguments, std::string_view key) {
  if (json::member(arguments, key).is_null()) return std::nullopt;
  return requiredInt(arguments, key);
}

// Code points are counted, so a cut never splits one.
std::string ToolRuntime::toolSummary(const std::string& description) {
  std::string text = description;
  if (size_t stop = description.find(". "); stop != std::string::npos) text = description.substr(0, stop) + ".";
  size_t count = 0, cut = 0;
  for (size_t i = 0; i < text.size(); i += characterLength(static_cast<unsigned char>(text[i]))) {
    if (count == 199) cut = i;
    ++count;
  }
  if (count <= 200) return text;
  return text.substr(0, cut) + "…";
}

}  // namespace korvessan
