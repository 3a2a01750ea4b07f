/*
 * Turns how a run ended into a state, a reason and a detail by testing the facts in a fixed order,
 * the first match deciding. Failure lines are classified by searching lowercased text for known
 * phrases, and the run's outcome uses that classifier too. The final answer is found separately,
 * by scanning a reply for JSON objects and taking the last usable one. Nothing is kept between
 * calls, so the results depend only on the arguments.
 */
#include "editor/streams/RunStateMachine.hpp"

#include "core/text/Unicode.hpp"
#include "editor/streams/StreamParsers.hpp"
#include "editor/streams/TextPatterns.hpp"

namespace korvessan {

namespace RunStateMachine {

Outcome outcome(const Exit& exit) {
  using K = Intent::Kind;
  if (exit.notInstalled) return {EditorRunState::failed, EditorRunReason::notInstalled, std::nullopt};
  // The intent outranks what the exit shows: a run told to stop that also reported finished is
  // stopped, not done. Only Kind::none goes on to the checks below.
  switch (exit.intent.kind) {
    case K::pause:
    case K::restart:
      return {EditorRunState::paused, std::nullopt, std::nullopt};
    case K::stop:
      return {EditorRunState::stopped, EditorRunReason::stoppedByYou, std::nullopt};
    case K::quit:
      return {EditorRunState::paused, EditorRunReason::pausedByQuit, std::nullopt};
    case K::stuck:
      return {EditorRunState::failed, EditorRunReason::stuck, exit.intent.step};
    case K::none:
      break;
  }
  if (exit.finished) return {EditorRunState::done, std::nullopt, std::nullopt};
  if (exit.spendCap) return {EditorRunState::failed, EditorRunReason::spendCap, exit.spendCap};
  // The first line with a recognised reason decides. A spend-cap phrase is passed over, since that
  // reason is given only through exit.spendCap; such a line can still end up as the detail below.
  for (const auto& line : exit.failures) {
    auto reason = EditorFailure::reason(line);
    if (reason && *reason != EditorRunReason::spendCap) return {EditorRunState::failed, reason, line};
  }
  if (exit.waitingForYou) return {EditorRunState::waitingForYou, std::nullopt, std::nullopt};
  // Exiting with 0 is no success by itself: finished was already ruled out above.
  if (exit.status == 0) return {EditorRunState::failed, EditorRunReason::stoppedWithoutFinishing, std::nullopt};
  std::optional<std::string> detail = exit.lastErrorLine;
  if (!detail && !exit.failures.empty()) detail = exit.failures.back();
  return {EditorRunState::failed, EditorRunReason::programQuit, detail};
}

}  // namespace RunStateMachine

namespace EditorFailure {

namespace {

// Phrases must be lowercase, as the callers pass text that is already lowercased.
bool containsAny(std::string_view lower, std::initializer_list<std::string_view> phrases) {
  for (auto p : phrases)
    if (lower.find(p) != std::string_view::npos) return true;
  return false;
}

bool outOfDateLower(std::string_view lower) {
  if (containsAny(lower, {"unknown option '--", "unexpected argument '--", "unrecognized option '--",
                          "unknown option \"--", "older agent client protocol"}))
    return true;
  // Codex refuses a configuration key it doesn't know yet, named after it.
  size_t field = lower.find("unknown configuration field");
  // The second phrase is searched from the first one on, so it counts only after it.
  return field != std::string_view::npos && lower.find("for -c/--config", field) != std::string_view::npos;
}

bool spendCapLower(std::string_view lower) {
  return containsAny(lower,
                     {"spend_cap", "monthly_limit", "month\u2019s limit", "month's limit", "monthly limit", "stop_at"});
}

}  // namespace

bool isOutOfDate(std::string_view text) {
  return outOfDateLower(korvessan::text::lowercased(text));
}

bool isSpendCap(std::string_view text) {
  return spendCapLower(korvessan::text::lowercased(text));
}

std::optional<EditorRunReason> reason(std::string_view text) {
  std::string lower = korvessan::text::lowercased(text);
  // Order matters for a text with several phrases: outdated comes first, then sign-in, connection
  // and spend cap.
  if (outOfDateLower(lower)) return EditorRunReason::outOfDate;
  if (containsAny(lower,
                  {"not logged in", "please run /login", "run /login", "invalid api key", "authentication_failed",
                   "authentication failed", "authentication_error", "unauthorized", "oauth token", "not signed in",
                   "please log in", "login required", "codex login", "invalid_grant"}))
    return EditorRunReason::notSignedIn;
  // The number counts only next to such a word: "status: 401" matches with two separators between,
  // while "status: 4010" fails on the word boundary.
  if (TextPatterns::firstMatch(R"((status|error|http|code)[ :=(]{0,3}401\b)", lower))
    return EditorRunReason::notSignedIn;
  if (containsAny(lower, {"enotfound", "econnrefused", "econnreset", "etimedout", "getaddrinfo", "could not resolve",
                          "connection error", "network error", "network is unreachable", "internet connection",
                          "offline", "stream disconnected", "failed to connect", "unable to connect"}))
    return EditorRunReason::offline;
  if (spendCapLower(lower)) return EditorRunReason::spendCap;
  return std::nullopt;
}

std::optional<std::string> amount(std::string_view text) {
  return TextPatterns::firstMatch(R"(\$\d+(?:\.\d{2})?)", text);
}

}  // namespace EditorFailure

std::optional<EditorResult> EditorResult::parse(std::string_view text) {
  // Candidates are the outermost brace pairs. Inside one, braces within
  // double-quoted strings do not count, so a summary holding "}" survives.
  std::vector<std::string_view> candidates;
  size_t depth = 0, start = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    // Quotes outside braces are prose, so an unpaired one there can't hide a later object.
    if (c == '"' && depth > 0) {
      inString = true;
    } else if (c == '{') {
      if (depth == 0) start = i;
      ++depth;
    } else if (c == '}' && depth > 0) {
      // In "ok {}" the brace opens at 3 and closes at 4, giving a length of 2.
      if (--depth == 0) candidates.push_back(text.substr(start, i - start + 1));
    }
  }
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    auto value = streams::decode(*it);
    if (!value) continue;
    const JSONValue& finished = json::member(*value, "finished");
    // An object without a Boolean here is skipped, so an earlier candidate may still be the
    // answer; a missing summary or needsYou just stays empty.
    if (!finished.is_boolean()) continue;
    EditorResult result;
    result.finished = finished.get<bool>();
    if (auto summary = json::asString(json::member(*value, "summary"))) result.summary = *summary;
    const JSONValue& needs = json::member(*value, "needsYou");
    if (needs.is_array())
      for (const auto& n : needs)
        if (n.is_string()) result.needsYou.push_back(n.get<std::string>());
    return result;
  }
  return std::nullopt;
}

}  // namespace korvessan
