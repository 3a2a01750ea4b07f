/*
 * Turns editor runs and their activity lines into JSON objects and back, and answers small
 * questions about a run's job and state. A record written by a `toJSON` here is read by the
 * `fromJSON` of the same type, and the two meet only through their key strings, so a key must
 * change on both sides at once. The job and state helpers depend on nothing but the value passed
 * in.
 */
#include "core/store/EditorRun.hpp"

namespace korvessan {

// Skill names are separate from the names in `EnumNames`: `turnover` is "turnover" there but
// "take-turnover" here. The view points at a string literal, so it stays valid after the call.
std::string_view editorJob::skill(EditorJob job) {
  switch (job) {
    case EditorJob::logFootage:
      return "start-project";
    case EditorJob::assemble:
      return "assemble";
    case EditorJob::turnover:
      return "take-turnover";
    case EditorJob::finish:
      return "finish";
    case EditorJob::style:
      return "make-style";
    case EditorJob::technique:
      return "learn-technique";
    case EditorJob::script:
      return "write-av-script";
    case EditorJob::breakdown:
      return "break-down";
  }
  // Reached only by a value outside the named jobs, which gets an empty view. With no `default`
  // above, a compiler can warn when a new job lacks a case.
  return {};
}

// Lists the states that count, so a newly added state is inactive until it is named here.
bool editorRunState::isActive(EditorRunState s) {
  return s == EditorRunState::starting || s == EditorRunState::working;
}

// Works by exclusion, so a new state counts as open. A `failed` or `paused` run is open though not
// active.
bool editorRunState::isOpen(EditorRunState s) {
  return s != EditorRunState::stopped && s != EditorRunState::done;
}

// The state is the caller's choice, not forced to `queued`. Members not listed keep their
// defaults, such as `invocations` at 0 and `held` false.
EditorRun::EditorRun(std::string id_, EditorJob job_, EditorRunState state_, std::string program_, std::string version_,
                     std::optional<std::string> turnoverID_, std::optional<int64_t> assetCount_,
                     std::optional<std::vector<std::string>> assetIDs_, double createdAt_)
    : id(std::move(id_)),
      job(job_),
      state(state_),
      program(std::move(program_)),
      version(std::move(version_)),
      turnoverID(std::move(turnoverID_)),
      assetCount(assetCount_),
      createdAt(createdAt_),
      updatedAt(createdAt_),
      assetIDs(std::move(assetIDs_)) {}

// A new member needs a line here and in `fromJSON`; otherwise its value is lost on the way and the
// reread run no longer compares equal.
void toJSON(JSONValue& out, const EditorRun& r) {
  out = JSONValue::object();
  put(out, "id", r.id);
  put(out, "job", r.job);
  put(out, "state", r.state);
  put(out, "reason", r.reason);
  put(out, "detail", r.detail);
  put(out, "program", r.program);
  put(out, "version", r.version);
  put(out, "effort", r.effort);
  put(out, "session", r.session);
  put(out, "turnoverID", r.turnoverID);
  put(out, "assetCount", r.assetCount);
  put(out, "createdAt", r.createdAt);
  put(out, "startedAt", r.startedAt);
  put(out, "updatedAt", r.updatedAt);
  put(out, "endedAt", r.endedAt);
  put(out, "spend", r.spend);
  put(out, "sessionSpend", r.sessionSpend);
  put(out, "tokens", r.tokens);
  put(out, "ownerPID", r.ownerPID);
  put(out, "pid", r.pid);
  put(out, "pidStart", r.pidStart);
  put(out, "ownerStart", r.ownerStart);
  put(out, "pausedByQuit", r.pausedByQuit);
  put(out, "held", r.held);
  put(out, "summary", r.summary);
  put(out, "needsYou", r.needsYou);
  put(out, "invocations", r.invocations);
  put(out, "askedAt", r.askedAt);
  put(out, "askedForOK", r.askedForOK);
  put(out, "assetIDs", r.assetIDs);
  put(out, "request", r.request);
  put(out, "fromFilm", r.fromFilm);
  put(out, "learnFolder", r.learnFolder);
  put(out, "learnVideo", r.learnVideo);
  put(out, "studies", r.studies);
}

// Plain members are read with `req` and `std::optional` ones with `opt`, so the choice follows the
// declaration in the struct.
void fromJSON(const JsonIn& in, EditorRun& r) {
  in.req("id", r.id);
  in.req("job", r.job);
  in.req("state", r.state);
  in.opt("reason", r.reason);
  in.opt("detail", r.detail);
  in.req("program", r.program);
  in.req("version", r.version);
  in.opt("effort", r.effort);
  in.opt("session", r.session);
  in.opt("turnoverID", r.turnoverID);
  in.opt("assetCount", r.assetCount);
  in.req("createdAt", r.createdAt);
  in.opt("startedAt", r.startedAt);
  in.req("updatedAt", r.updatedAt);
  in.opt("endedAt", r.endedAt);
  in.opt("spend", r.spend);
  in.opt("sessionSpend", r.sessionSpend);
  in.opt("tokens", r.tokens);
  in.opt("ownerPID", r.ownerPID);
  in.opt("pid", r.pid);
  in.opt("pidStart", r.pidStart);
  in.opt("ownerStart", r.ownerStart);
  in.req("pausedByQuit", r.pausedByQuit);
  in.req("held", r.held);
  in.opt("summary", r.summary);
  in.req("needsYou", r.needsYou);
  in.req("invocations", r.invocations);
  in.opt("askedAt", r.askedAt);
  in.opt("askedForOK", r.askedForOK);
  in.opt("assetIDs", r.assetIDs);
  in.opt("request", r.request);
  in.opt("fromFilm", r.fromFilm);
  in.opt("learnFolder", r.learnFolder);
  in.opt("learnVideo", r.learnVideo);
  in.opt("studies", r.studies);
}

void toJSON(JSONValue& out, const EditorActivity& a) {
  out = JSONValue::object();
  put(out, "id", a.id);
  put(out, "runID", a.runID);
  put(out, "verb", a.verb);
  put(out, "object", a.object);
  put(out, "detail", a.detail);
  put(out, "mono", a.mono);
  put(out, "time", a.time);
  put(out, "tool", a.tool);
  put(out, "startedAt", a.startedAt);
  put(out, "at", a.at);
  put(out, "count", a.count);
  put(out, "turnoverID", a.turnoverID);
}

// Follows the same `req` and `opt` split as the run. `id`, `runID`, `startedAt`, `at` and `count`
// have no counterpart in `ActivityInput`.
void fromJSON(const JsonIn& in, EditorActivity& a) {
  in.req("id", a.id);
  in.opt("runID", a.runID);
  in.req("verb", a.verb);
  in.req("object", a.object);
  in.opt("detail", a.detail);
  in.req("mono", a.mono);
  in.opt("time", a.time);
  in.req("tool", a.tool);
  in.req("startedAt", a.startedAt);
  in.req("at", a.at);
  in.req("count", a.count);
  in.opt("turnoverID", a.turnoverID);
}

}  // namespace korvessan
