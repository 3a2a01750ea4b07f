/*
 * Turns lines of JSON output from two agents into the shared list of stream events. Each line is
 * decoded, then its type string selects a branch that appends zero or more events; undecodable
 * lines and unknown types give an empty list. The Claude side keeps nothing between lines, while
 * the Codex side remembers the latest agent message, so one parser object must see a run's lines
 * in order. Both sides flatten tool output with the same text function.
 */
#include "editor/streams/StreamParsers.hpp"

#include "core/json/JsonReading.hpp"

#include <uuid/uuid.h>

namespace korvessan {

namespace {

using json::member;

const JSONValue& at(const JSONValue& v, std::string_view a, std::string_view b) {
  return member(member(v, a), b);
}

bool isString(const JSONValue& v, std::string_view text) {
  return v.is_string() && v.get_ref<const std::string&>() == text;
}

std::string stringValueOr(const JSONValue& v, std::string fallback) {
  return v.is_string() ? v.get<std::string>() : std::move(fallback);
}

// The static empty array lets callers loop over a missing or mistyped field as over no elements,
// and keeps the returned reference valid.
const JSONValue::array_t& elements(const JSONValue& v) {
  static const JSONValue::array_t none;
  return v.is_array() ? v.get_ref<const JSONValue::array_t&>() : none;
}

}  // namespace

namespace streams {

namespace {

// Whether brackets outside strings nest past the reader's limit: one quick
// pass, so that the common line is read without a callback at every value.
bool nestsTooDeep(std::string_view line) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : line) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Counted before the test, so a depth equal to the limit passes and the next opening bracket
      // is too deep.
      if (++depth > json::maxDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<JSONValue> decode(std::string_view line) {
  // A line that nests too deep is refused as the reader refuses it.
  if (nestsTooDeep(line)) return json::tryParse(line);
  try {
    // With the last argument false, a syntax error comes back as a discarded value instead of an
    // exception.
    JSONValue v = JSONValue::parse(line.begin(), line.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
  } catch (const JSONValue::exception&) {
    return std::nullopt;
  }
}

std::string freshID() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return text;
}

}  // namespace streams

std::string ClaudeStreamParser::text(const JSONValue& content) {
  if (content.is_string()) return content.get<std::string>();
  if (!content.is_array()) return "";
  std::string out;
  // A flag rather than out.empty(), so an empty first text still gets its separator: "" and "b"
  // give a newline and then "b". Elements without text add none.
  bool first = true;
  for (const auto& element : content) {
    const JSONValue& t = member(element, "text");
    if (!t.is_string()) continue;
    if (!first) out += '\n';
    out += t.get_ref<const std::string&>();
    first = false;
  }
  return out;
}

std::vector<StreamEvent> ClaudeStreamParser::parse(std::string_view line) const {
  std::vector<StreamEvent> events;
  auto decoded = streams::decode(line);
  if (!decoded) return events;
  const JSONValue& v = *decoded;
  const JSONValue& type = member(v, "type");
  if (!type.is_string()) return events;
  const std::string& kind = type.get_ref<const std::string&>();

  if (kind == "system") {
    if (isString(member(v, "subtype"), "init") && member(v, "session_id").is_string())
      events.push_back(StreamEvent::session(member(v, "session_id").get<std::string>()));
  } else if (kind == "assistant") {
    const JSONValue& content = at(v, "message", "content");
    for (const auto& element : elements(content)) {
      if (!isString(member(element, "type"), "tool_use")) continue;
      const JSONValue& id = member(element, "id");
      // Calls that come without an id get a random one, so two of them are not taken for the same
      // call.
      events.push_back(StreamEvent::toolStarted(id.is_string() ? id.get<std::string>() : streams::freshID(),
                                                stringValueOr(member(element, "name"), ""), member(element, "input")));
    }
    if (member(v, "error").is_string())
      events.push_back(StreamEvent::failure(member(v, "error").get<std::string>() + " " + text(content)));
  } else if (kind == "user") {
    for (const auto& element : elements(at(v, "message", "content"))) {
      if (!isString(member(element, "type"), "tool_result")) continue;
      const JSONValue& isError = member(element, "is_error");
      events.push_back(StreamEvent::toolFinished(stringValueOr(member(element, "tool_use_id"), ""),
                                                 isError.is_boolean() && isError.get<bool>(),
                                                 text(member(element, "content"))));
    }
  } else if (kind == "result") {
    // The session and cost go ahead of the result, so they are known by the time a consumer
    // reaches it.
    if (member(v, "session_id").is_string())
      events.push_back(StreamEvent::session(member(v, "session_id").get<std::string>()));
    if (member(v, "total_cost_usd").is_number())
      events.push_back(StreamEvent::costOf(member(v, "total_cost_usd").get<double>()));
    std::string resultText;
    if (member(v, "result").is_string()) {
      resultText = member(v, "result").get<std::string>();
    } else if (member(v, "errors").is_array()) {
      // Texts are joined by spaces and other entries skipped: "a", 3, "b" gives "a b".
      bool first = true;
      for (const auto& e : member(v, "errors")) {
        if (!e.is_string()) continue;
        if (!first) resultText += ' ';
        resultText += e.get_ref<const std::string&>();
        first = false;
      }
    }
    const JSONValue& isError = member(v, "is_error");
    // A Boolean is_error decides alone. Without one, only the subtype "success" passes, so a
    // missing subtype counts as failed.
    bool failed = isError.is_boolean() ? isError.get<bool>() : !isString(member(v, "subtype"), "success");
    events.push_back(StreamEvent::result(std::move(resultText), failed));
  }
  return events;
}

// Gives the name and input of an item that is a tool call, and nothing for other items, so their
// start produces no event.
std::optional<std::pair<std::string, JSONValue>> CodexStreamParser::call(const JSONValue& item) {
  const JSONValue& type = member(item, "type");
  if (!type.is_string()) return std::nullopt;
  if (type == "mcp_tool_call") {
    JSONValue input = member(item, "arguments");
    // Arguments may arrive as JSON text; it is unpacked when it decodes and otherwise kept as the
    // plain string.
    if (input.is_string()) {
      if (auto decoded = streams::decode(input.get_ref<const std::string&>())) input = std::move(*decoded);
    }
    std::string server = stringValueOr(member(item, "server"), "korvessan");
    std::string tool = stringValueOr(member(item, "tool"), "");
    // Server "files" with tool "read" gives "mcp__files__read"; our own tools, and those with no
    // server named, keep the bare name.
    std::string name = server == "korvessan" ? tool : "mcp__" + server + "__" + tool;
    return std::make_pair(std::move(name), std::move(input));
  }
  if (type == "command_execution") {
    JSONValue input = JSONValue::object();
    input["command"] = member(item, "command");
    return std::make_pair(std::string("command_execution"), std::move(input));
  }
  return std::nullopt;
}

std::vector<StreamEvent> CodexStreamParser::parse(std::string_view line) {
  std::vector<StreamEvent> events;
  auto decoded = streams::decode(line);
  if (!decoded) return events;
  const JSONValue& v = *decoded;
  const JSONValue& type = member(v, "type");
  if (!type.is_string()) return events;
  const std::string& kind = type.get_ref<const std::string&>();
  const JSONValue& item = member(v, "item");
  // Without an id each call makes a new one, so a branch that needs it twice must store it.
  auto itemID = [&] {
    const JSONValue& id = member(item, "id");
    return id.is_string() ? id.get<std::string>() : streams::freshID();
  };

  if (kind == "thread.started") {
    if (member(v, "thread_id").is_string())
      events.push_back(StreamEvent::session(member(v, "thread_id").get<std::string>()));
  } else if (kind == "item.started") {
    if (auto started = call(item))
      events.push_back(StreamEvent::toolStarted(itemID(), std::move(started->first), std::move(started->second)));
  } else if (kind == "item.completed") {
    const JSONValue& itemType = member(item, "type");
    if (!itemType.is_string()) return events;
    const std::string& what = itemType.get_ref<const std::string&>();
    if (what == "agent_message") {
      // Kept rather than emitted: turn.completed sends it as the result, and a later message
      // replaces it.
      if (member(item, "text").is_string()) lastMessage = member(item, "text").get<std::string>();
    } else if (what == "file_change") {
      // Both kinds of event come from the completed item, since call() gives nothing for a file
      // change at its start. One start is made per changed path, all with this id, and a single
      // finish closes them: two changes give three events.
      std::string id = itemID();
      for (const auto& change : elements(member(item, "changes"))) {
        JSONValue input = JSONValue::object();
        input["path"] = member(change, "path");
        events.push_back(StreamEvent::toolStarted(id, "file_change", std::move(input)));
      }
      events.push_back(StreamEvent::toolFinished(id, isString(member(item, "status"), "failed"), ""));
    } else if (what == "mcp_tool_call" || what == "command_execution") {
      const JSONValue& error = member(item, "error");
      bool failed;
      // The status is tested first, then any error value, then the exit code: 2 fails, while 0 or
      // no code does not.
      if (isString(member(item, "status"), "failed")) {
        failed = true;
      } else if (!error.is_null()) {
        failed = true;
      } else {
        auto code = json::asInt(member(item, "exit_code"));
        failed = code && *code != 0;
      }
      std::string text;
      if (member(error, "message").is_string())
        text = member(error, "message").get<std::string>();
      else if (error.is_string())
        text = error.get<std::string>();
      else
        text = ClaudeStreamParser::text(at(item, "result", "content"));
      events.push_back(StreamEvent::toolFinished(itemID(), failed, std::move(text)));
    } else if (what == "error") {
      events.push_back(StreamEvent::failure(stringValueOr(member(item, "message"), "Codex reported an error.")));
    }
  } else if (kind == "turn.completed") {
    auto count = [&](std::string_view key) { return json::asInt(at(v, "usage", key)).value_or(0); };
    // Absent counts become 0: 1200 in and 300 out give 1500, and 1200 alone stays 1200.
    int64_t a = count("input_tokens"), b = count("output_tokens"), total = 0;
    // A sum overflows only when both counts have the same sign, so the sign of a tells which limit
    // to clamp to.
    if (__builtin_add_overflow(a, b, &total)) total = a > 0 ? INT64_MAX : INT64_MIN;
    events.push_back(StreamEvent::tokensOf(total));
    events.push_back(StreamEvent::result(lastMessage, false));
  } else if (kind == "turn.failed") {
    // A failed turn gives a failure and no result event, unlike a completed one.
    events.push_back(StreamEvent::failure(stringValueOr(at(v, "error", "message"), "The turn failed.")));
  } else if (kind == "error") {
    events.push_back(StreamEvent::failure(stringValueOr(member(v, "message"), "Codex reported an error.")));
  }
  return events;
}

}  // namespace korvessan
