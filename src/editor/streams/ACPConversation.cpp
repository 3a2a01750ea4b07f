/*
 * Drives the client side of a JSON-RPC conversation with an agent without doing any input or
 * output itself: the caller writes the returned messages and feeds in each line the agent sends.
 * start sends initialize, and receive then moves on to session/new or session/load, to
 * session/prompt and to the end, using the waiting map to tell which request a response answers.
 * Updates in between become stream events, with calls, started, informed and ended tracking each
 * tool call. checkStep follows the same opening but stops at a sign-in verdict, before any prompt
 * is sent.
 */
#include "editor/streams/ACPConversation.hpp"

#include "core/Version.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "editor/streams/RunStateMachine.hpp"
#include "editor/streams/StreamParsers.hpp"

#include <array>

namespace korvessan {

namespace {

using json::member;

std::string stringOr(const JSONValue& v, std::string fallback) {
  return v.is_string() ? v.get<std::string>() : std::move(fallback);
}

// Compact JSON for texts sent or shown; none when it cannot be encoded.
std::optional<std::string> compact(const JSONValue& v) {
  try {
    return json::dump(v);
  } catch (...) {
    return std::nullopt;
  }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
size_t codePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The last `keep` code points of a text.
std::string lastCodePoints(const std::string& s, size_t keep) {
  size_t seen = 0;
  // Walks backwards and cuts only at a byte that starts a character, so no character is split. A
  // text with fewer than `keep` code points comes back whole.
  for (size_t i = s.size(); i-- > 0;) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++seen == keep) return s.substr(i);
  }
  return s;
}

// Null and empty objects, arrays or strings count as input not told yet; a number or a boolean,
// even 0 or false, counts as known.
bool inputKnown(const JSONValue& raw) {
  if (raw.is_object() || raw.is_array()) return !raw.empty();
  if (raw.is_string()) return !raw.get_ref<const std::string&>().empty();
  return raw.is_number() || raw.is_boolean();
}

}  // namespace

std::string ACPConversation::appVersion() {
  std::string_view version = kVersion;
  return version.empty() ? "dev" : std::string(version);
}

std::string ACPConversation::line(const JSONValue& message) {
  auto text = compact(message);
  if (!text) return "{}\n";
  std::string out;
  out.reserve(text->size() + 8);
  for (char c : *text) {
    // In JSON a slash occurs only inside strings, where "\/" means the same, so the escape changes
    // no value.
    if (c == '/') out += '\\';
    out += c;
  }
  out += '\n';
  return out;
}

// A response carries only the id, so the method is noted under it for receive and checkStep to
// look up. In a fresh conversation initialize gets 1, session/new 2 and session/prompt 3.
JSONValue ACPConversation::request(const std::string& method, JSONValue params) {
  int64_t id = nextID++;
  waiting[id] = method;
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

// Needs sessionID to be set first; without it the prompt goes out with an empty session id.
JSONValue ACPConversation::say(const std::string& text) {
  JSONValue part = {{"type", "text"}, {"text", text}};
  return request("session/prompt",
                 {{"sessionId", sessionID.value_or("")}, {"prompt", JSONValue::array({std::move(part)})}});
}

JSONValue ACPConversation::mcpServers() const {
  JSONValue list = JSONValue::array();
  if (server.command.empty()) return list;
  JSONValue env = JSONValue::array();
  // The map becomes a list of objects: A=1 is sent as {"name": "A", "value": "1"}.
  for (const auto& [name, value] : server.env) env.push_back({{"name", name}, {"value", value}});
  list.push_back({{"name", std::string(serverName)}, {"command", server.command}, {"args", server.args}, {"env", env}});
  return list;
}

JSONValue ACPConversation::sessionNew() {
  return request("session/new", {{"cwd", cwd.string()}, {"mcpServers", mcpServers()}});
}

std::vector<JSONValue> ACPConversation::start() {
  // Tells the agent that no file or terminal methods are offered; answer turns down such requests
  // if they come anyway.
  JSONValue capabilities = {{"fs", {{"readTextFile", false}, {"writeTextFile", false}}}, {"terminal", false}};
  JSONValue params = {{"protocolVersion", 1},
                      {"clientCapabilities", std::move(capabilities)},
                      {"clientInfo", {{"name", "Korvessan"}, {"version", appVersion()}}}};
  return {request("initialize", std::move(params))};
}

// A notification without an id, so nothing is added to waiting and no response is expected. Before
// a session is open there is nothing to cancel.
std::optional<JSONValue> ACPConversation::cancel() const {
  if (!sessionID) return std::nullopt;
  return JSONValue{{"jsonrpc", "2.0"}, {"method", "session/cancel"}, {"params", {{"sessionId", *sessionID}}}};
}

ACPConversation::Step ACPConversation::failed(const std::string& method, const JSONValue& error) {
  Step step;
  // A session that can't be loaded is not the end: a new one is opened instead. Loading must be
  // cleared, or receive would go on dropping the new session's updates. Any other failed request
  // ends the conversation.
  if (method == "session/load") {
    loading = false;
    step.send.push_back(sessionNew());
    return step;
  }
  done = true;
  std::string text = stringOr(member(error, "message"), "The agent reported an error.");
  // The detail may be an object with its own message or a plain string; either is added after the
  // main text.
  const JSONValue& data = member(error, "data");
  if (member(data, "message").is_string())
    text += " " + member(data, "message").get<std::string>();
  else if (data.is_string())
    text += " " + data.get<std::string>();
  auto code = json::asInt(member(error, "code"));
  // -32601 is JSON-RPC's "method not found". An agent that doesn't know session/new is reported as
  // speaking an older protocol, and this is tested before the sign-in wording.
  if (method == "session/new" && code == -32601) {
    text = "This copy speaks an older agent client protocol than Korvessan does";
  } else if (code == -32000 || EditorFailure::reason(text) == EditorRunReason::notSignedIn ||
             text::lowercased(text).find("authentication required") != std::string::npos) {
    // checkStep recognises a missing sign-in by this prefix, so the two must change together.
    text = "Not signed in: " + text;
  }
  step.events.push_back(StreamEvent::failure(std::move(text)));
  step.done = true;
  return step;
}

JSONValue ACPConversation::answer(const std::string& method, const JSONValue& id, const JSONValue& params) {
  if (method != "session/request_permission") {
    // An error response rather than silence, so the agent isn't left waiting for a method that
    // isn't offered.
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", {{"code", -32601}, {"message", "Korvessan doesn\u2019t offer " + method + "."}}}};
  }
  const JSONValue& toolCall = member(params, "toolCall");
  std::string callID = stringOr(member(toolCall, "toolCallId"), "");
  auto known = calls.find(callID);
  // The request may describe the call only in part, so it is combined with what earlier updates
  // stored, and permissions decide on the result.
  JSONValue call = merged(known == calls.end() ? JSONValue::object() : known->second, toolCall);
  calls[callID] = call;
  bool allowed = permissions.allows(call);
  const JSONValue& options = member(params, "options");
  // Stands when no offered option fits the decision: an allowed call with only reject options is
  // answered as cancelled.
  JSONValue outcome = {{"outcome", "cancelled"}};
  // The one-time kind is tried first, so the agent gets no lasting permission if it also offers a
  // single one. With allow_always listed before allow_once, allow_once is still chosen.
  auto kinds = allowed ? std::array<const char*, 2>{"allow_once", "allow_always"}
                       : std::array<const char*, 2>{"reject_once", "reject_always"};
  bool chosen = false;
  for (const char* kind : kinds) {
    if (!options.is_array()) break;
    for (const auto& option : options) {
      const JSONValue& k = member(option, "kind");
      if (!k.is_string() || k.get_ref<const std::string&>() != kind) continue;
      if (member(option, "optionId").is_string()) {
        outcome = {{"outcome", "selected"}, {"optionId", member(option, "optionId")}};
        chosen = true;
      }
      break;
    }
    if (chosen) break;
  }
  if (!allowed) {
    KorvessanLog::info(
        "Refused the agent's request to " + name(call) + " (" + stringOr(member(call, "kind"), "other") + ")",
        "editor");
  }
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"outcome", std::move(outcome)}}}};
}

JSONValue ACPConversation::input(const JSONValue& call) {
  const JSONValue& raw = member(call, "rawInput");
  // Input of another kind, such as a string or an array, is passed on unchanged; only an object or
  // missing input can be given a path.
  if (!raw.is_object() && !raw.is_null()) return raw;
  JSONValue out = raw.is_object() ? raw : JSONValue::object();
  if (out.contains("path") || out.contains("file_path")) return out;
  auto named = paths(call);
  // Lets a call without a path in its input still show its file: no input and a first path of
  // "a.txt" gives {"path": "a.txt"}.
  if (!named.empty()) out["path"] = named.front();
  return out;
}

std::string ACPConversation::output(const JSONValue& call) {
  std::string out;
  // Kept apart from out being empty, because an empty text is still output: it gives "" and
  // rawOutput is not used.
  bool any = false;
  const JSONValue& content = member(call, "content");
  if (content.is_array()) {
    for (const auto& element : content) {
      const JSONValue& inner = member(member(element, "content"), "text");
      const JSONValue& text = inner.is_string() ? inner : member(element, "text");
      if (!text.is_string()) continue;
      if (any) out += '\n';
      out += text.get_ref<const std::string&>();
      any = true;
    }
  }
  if (any) return out;
  const JSONValue& raw = member(call, "rawOutput");
  if (raw.is_string()) return raw.get<std::string>();
  if (raw.is_null()) return "";
  return compact(raw).value_or("");
}

std::vector<StreamEvent> ACPConversation::update(JSONValue u) {
  std::vector<StreamEvent> events;
  const JSONValue& kind = member(u, "sessionUpdate");
  if (!kind.is_string()) return events;
  // Refers into u, whose values are moved out by the merge below, so it must not be read after
  // that.
  const std::string& what = kind.get_ref<const std::string&>();
  if (what == "agent_message_chunk") {
    const JSONValue& text = member(member(u, "content"), "text");
    if (text.is_string()) {
      message += text.get_ref<const std::string&>();
      // The byte size is tested first because it is cheap and never below the code point count.
      // Cutting to messageKeep rather than to the limit means the next cut comes only after more
      // than 100,000 further code points.
      if (message.size() > messageLimit && codePoints(message) > messageLimit)
        message = lastCodePoints(message, messageKeep);
    }
  } else if (what == "tool_call" || what == "tool_call_update") {
    const JSONValue& idValue = member(u, "toolCallId");
    if (!idValue.is_string()) return events;
    std::string id = idValue.get<std::string>();
    // A finished call has nothing more to tell; its description is let go,
    // so a long turn does not keep every call it ever made.
    if (ended.count(id)) return events;
    // Merged in place: every update of every call passes here.
    JSONValue& call = calls[id];
    if (!call.is_object()) call = JSONValue::object();
    // A null leaves the earlier value in place, while any other value replaces it whole: a new
    // content list is not appended to the old one.
    for (auto& [key, value] : u.get_ref<JSONValue::object_t&>())
      if (!value.is_null()) call[key] = std::move(value);
    // Read from the merged call, so an update without a status keeps the last one told.
    std::string status = stringOr(member(call, "status"), "pending");
    bool hasInput = inputKnown(member(call, "rawInput"));
    if (!started.count(id)) {
      // The start waits until there is something to show. A pending call with empty input gives no
      // event; the same call moving to "in_progress" does, even if its input is still unknown.
      if (hasInput || status != "pending") {
        started.insert(id);
        if (hasInput) informed.insert(id);
        events.push_back(StreamEvent::toolStarted(id, name(call), input(call)));
      }
    } else if (!informed.count(id) && hasInput) {
      std::string called = name(call);
      // Only Korvessan's own tools are announced a second time, under the same id, once their
      // input arrives. informed keeps that to one repeat.
      if (isKorvessanTool(called)) {
        informed.insert(id);
        events.push_back(StreamEvent::toolStarted(id, std::move(called), input(call)));
      }
    }
    // Not an else branch: a call first heard of as completed gives its start and its finish from
    // the same update.
    if ((status == "completed" || status == "failed") && started.count(id) && !ended.count(id)) {
      ended.insert(id);
      events.push_back(StreamEvent::toolFinished(id, status == "failed", output(call)));
      // Must follow the use of call, which refers to this entry. The id stays in ended, so late
      // updates are dropped.
      calls.erase(id);
    }
  } else if (what == "usage_update") {
    const JSONValue& amount = member(member(u, "cost"), "amount");
    if (amount.is_number()) events.push_back(StreamEvent::costOf(amount.get<double>()));
  }
  return events;
}

ACPConversation::Step ACPConversation::receive(std::string_view text) {
  Step step;
  // Once over, the conversation ignores further lines; lines that don't decode to an object are
  // skipped as well.
  if (done) return step;
  auto decoded = streams::decode(text);
  if (!decoded || !decoded->is_object()) return step;
  JSONValue& v = *decoded;
  const JSONValue& method = member(v, "method");
  if (method.is_string()) {
    // A method with an id is a request that needs an answer, and one without is a notification.
    // While session/load runs, the agent replays the old conversation, and those updates must not
    // be reported again or join the message.
    if (!member(v, "id").is_null()) {
      step.send.push_back(answer(method.get<std::string>(), member(v, "id"), member(v, "params")));
    } else if (method == "session/update" && !loading) {
      // The update is the line's own: its values move into the call they describe.
      auto params = v.find("params");
      if (params != v.end() && params->is_object())
        if (auto u = params->find("update"); u != params->end()) step.events = update(std::move(*u));
    }
    return step;
  }
  auto id = json::asInt(member(v, "id"));
  if (!id) return step;
  auto pending = waiting.find(*id);
  if (pending == waiting.end()) return step;
  std::string asked = pending->second;
  // Removed before handling, so a second response with the same id is ignored like one never asked
  // for.
  waiting.erase(pending);
  if (!member(v, "error").is_null()) return failed(asked, member(v, "error"));
  const JSONValue& result = member(v, "result");
  if (asked == "initialize") {
    // A version that isn't a number reads as none, as every value of another kind does.
    auto version = json::asInt(member(result, "protocolVersion"));
    if (!version || *version == 1) {
      // An old session is loaded only if the agent says it can; otherwise a new one is opened even
      // though resume is set.
      if (resume && member(member(result, "agentCapabilities"), "loadSession") == true) {
        loading = true;
        step.send.push_back(
            request("session/load", {{"sessionId", *resume}, {"cwd", cwd.string()}, {"mcpServers", mcpServers()}}));
      } else {
        step.send.push_back(sessionNew());
      }
    } else {
      done = true;
      step.events.push_back(
          StreamEvent::failure("This copy speaks an older agent client protocol than Korvessan does (version " +
                               std::to_string(*version) + ")"));
      step.done = true;
    }
  } else if (asked == "session/new") {
    const JSONValue& session = member(result, "sessionId");
    if (!session.is_string()) return failed("session/new", {{"message", "The agent opened no session."}});
    sessionID = session.get<std::string>();
    step.events.push_back(StreamEvent::session(*sessionID));
    // Reaching session/new with resume set means the old session could not be continued. The new
    // one knows nothing of it, so it gets wholeJob instead of prompt.
    step.send.push_back(say(resume ? wholeJob : prompt));
  } else if (asked == "session/load") {
    loading = false;
    sessionID = resume;
    if (resume) step.events.push_back(StreamEvent::session(*resume));
    step.send.push_back(say(prompt));
  } else if (asked == "session/prompt") {
    // The response to the prompt ends the run. A missing stop reason counts as a normal end, and a
    // refusal gives the result first and then a failure.
    done = true;
    std::string reason = stringOr(member(result, "stopReason"), "end_turn");
    step.events.push_back(StreamEvent::result(message, reason == "refusal"));
    if (reason == "refusal") step.events.push_back(StreamEvent::failure("The agent refused to continue."));
    step.done = true;
  }
  return step;
}

// Takes responses to the messages from start, but a session that opens is itself the proof of
// sign-in. The verdict stays empty until session/new succeeds or a request fails.
ACPConversation::CheckStep ACPConversation::checkStep(std::string_view text) {
  CheckStep check;
  auto decoded = streams::decode(text);
  if (!decoded || !decoded->is_object()) return check;
  const JSONValue& v = *decoded;
  const JSONValue& method = member(v, "method");
  if (method.is_string()) {
    if (!member(v, "id").is_null())
      check.send.push_back(answer(method.get<std::string>(), member(v, "id"), member(v, "params")));
    return check;
  }
  auto id = json::asInt(member(v, "id"));
  if (!id) return check;
  auto pending = waiting.find(*id);
  if (pending == waiting.end()) return check;
  std::string asked = pending->second;
  waiting.erase(pending);
  if (!member(v, "error").is_null()) {
    // Used here only for its wording of the error; whatever it wants to send is dropped.
    Step step = failed(asked, member(v, "error"));
    std::string said = "The agent reported an error.";
    for (const auto& e : step.events)
      if (e.kind == StreamEvent::Kind::failure) {
        said = e.text;
        break;
      }
    std::string shown = text::graphemePrefix(said, 200);
    // Tests the full text, not the one shortened to 200 characters for display. Any error that
    // isn't about sign-in leaves the question open instead of reporting the user as signed out.
    bool notSigned = said.rfind("Not signed in", 0) == 0 || EditorFailure::reason(said) == EditorRunReason::notSignedIn;
    check.verdict = notSigned ? SignInCheck::notSignedIn(shown) : SignInCheck::couldNotCheck(shown);
    return check;
  }
  if (asked == "initialize")
    check.send.push_back(sessionNew());
  else if (asked == "session/new")
    check.verdict = SignInCheck::signedIn();
  return check;
}

}  // namespace korvessan
