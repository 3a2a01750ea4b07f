#include "tools/server/JsonRpcServer.hpp"

#include "core/json/JsonReading.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include <algorithm>

namespace korvessan {

namespace {
const char* standardMessage(int code) {
  switch (code) {
    case rpc::parseError:
      return "Parse error";
    case rpc::invalidRequest:
      return "Invalid Request";
    case rpc::methodNotFound:
      return "Method not found";
    case rpc::invalidParams:
      return "Invalid params";
    default:
      return "Internal error";
  }
}

bool validID(const JSONValue& id) {
  return id.is_string() || id.is_number();
}

// Shallow walks of one message's text, for what the parsed value loses: the
// id as the client wrote it (a 30-digit number reads back as a double), and
// the id of a message whose params hold a number no double can carry.
class Scan {
public:
  explicit Scan(std::string_view text) : text_(text) {}

  // The text of the last top-level "id" member's value (the last, as the
  // parser keeps it), or none when the text is not an object or has no id.
  std::optional<std::string> topLevelID() {
    skipSpace();
    if (!take('{')) return std::nullopt;
    std::optional<std::string> id;
    skipSpace();
    if (take('}')) return id;
    for (;;) {
      skipSpace();
      size_t keyStart = at_;
      if (!skipString()) return std::nullopt;
      std::optional<JSONValue> key = json::tryParse(text_.substr(keyStart, at_ - keyStart));
      skipSpace();
      if (!take(':')) return std::nullopt;
      skipSpace();
      size_t valueStart = at_;
      if (!skipValue()) return std::nullopt;
      if (key && *key == "id") id = std::string(text_.substr(valueStart, at_ - valueStart));
      skipSpace();
      if (take(',')) continue;
      if (take('}')) return id;
      return std::nullopt;
    }
  }

private:
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool skipString() {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '\\')
        ++at_;
      else if (c == '"')
        return true;
    }
    return false;
  }
  // One value, nested ones counted rather than recursed into.
  bool skipValue() {
    if (at_ >= text_.size()) return false;
    char first = text_[at_];
    if (first == '"') return skipString();
    if (first == '{' || first == '[') {
      size_t depth = 0;
      while (at_ < text_.size()) {
        char c = text_[at_];
        if (c == '"') {
          if (!skipString()) return false;
          continue;
        }
        ++at_;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return true;
      }
      return false;
    }
    size_t start = at_;
    while (at_ < text_.size() && std::string_view(",}] \t\r\n").find(text_[at_]) == std::string_view::npos) ++at_;
    return at_ > start;
  }

  std::string_view text_;
  size_t at_ = 0;
};

bool idToken(const std::string& text) {
  return !text.empty() && (text[0] == '"' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

// A reader gone away must not take the server down with it: the answer is lost
// either way, and the input's end will follow. The id goes in as its own text.
void sendQuietly(MessageTransport& transport, const std::string& id, const char* key, const JSONValue& body) {
  std::string text;
  try {
    text = fmt::format(R"({{"id":{},"jsonrpc":"2.0","{}":{}}})", id, key, json::dump(body));
  } catch (...) {
    return;
  }
  try {
    transport.send(text);
  } catch (...) {
  }
}
}  // namespace

JsonRpcServer::~JsonRpcServer() {
  drain();
}

void JsonRpcServer::serve(MessageTransport& transport) {
  transport.connect();
  for (;;) {
    std::optional<std::string> message;
    try {
      message = transport.receive();
    } catch (const MessageRefused& e) {
      // Only that line is lost; the client hears why and the next one is read.
      fail(transport, "null", rpc::parseError, "", e.what());
      continue;
    } catch (...) {
      break;
    }
    if (!message) break;
    handle(*message, transport);
  }
  // The client has gone. Calls about to finish get a moment to answer; the
  // ones still running after it are cancelled, not waited out.
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(mutex_);
      if (inFlight_.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, stop] : inFlight_) stop->request_stop();
  }
  drain();
  transport.disconnect();
}

void JsonRpcServer::reply(MessageTransport& transport, const std::string& id, const JSONValue& result) {
  sendQuietly(transport, id, "result", result);
}

void JsonRpcServer::fail(MessageTransport& transport, const std::string& id, int code, const std::string& message,
                         const std::string& detail) {
  JSONValue error{{"code", code}, {"message", message.empty() ? standardMessage(code) : message}};
  if (!detail.empty()) error["data"] = detail;
  sendQuietly(transport, id, "error", error);
}

std::string JsonRpcServer::protocolVersion() {
  std::lock_guard lock(mutex_);
  return protocolVersion_;
}

void JsonRpcServer::handle(const std::string& message, MessageTransport& transport) {
  const std::string null = "null";
  // Nothing may walk a message deeper than the limit (copying the params
  // alone recurses), so it is refused while it is read.
  bool tooDeep = false, tooLarge = false;
  std::optional<JSONValue> read = json::tryParse(message, &tooDeep, &tooLarge);
  if (!read && tooLarge) {
    // The rest of the line may be sound: its request is refused by its id.
    std::optional<std::string> id = Scan(message).topLevelID();
    if (!id) return;  // a notification: never answered
    if (idToken(*id))
      return fail(transport, *id, rpc::invalidParams, "", "A number in the request is too large to read.");
  }
  if (!read)
    return fail(
        transport, null, rpc::parseError, "",
        tooDeep ? fmt::format("The line nests deeper than {} levels.", json::maxDepth) : "The line is not JSON.");
  JSONValue& parsed = *read;
  if (parsed.is_array())
    return fail(transport, null, rpc::invalidRequest, "", "Batches are not supported; send one message per line.");
  if (!parsed.is_object()) return fail(transport, null, rpc::invalidRequest, "", "A message must be a JSON object.");

  auto idIt = parsed.find("id");
  const bool hasID = idIt != parsed.end();
  std::string id = null;
  if (hasID && validID(*idIt)) {
    std::optional<std::string> written = Scan(message).topLevelID();
    id = written && idToken(*written) ? *written : json::dump(*idIt);
  }
  auto version = parsed.find("jsonrpc");
  if (version == parsed.end() || *version != "2.0")
    return fail(transport, id, rpc::invalidRequest, "", "jsonrpc must be \"2.0\".");
  if (hasID && !validID(*idIt))
    return fail(transport, null, rpc::invalidRequest, "", "id must be a string or a number.");

  auto method = parsed.find("method");
  if (method == parsed.end()) {
    // An answer from the client; this server asks nothing, so it is dropped.
    if (hasID && (parsed.contains("result") || parsed.contains("error"))) return;
    return fail(transport, id, rpc::invalidRequest, "", "A request needs a method.");
  }
  if (!method->is_string()) return fail(transport, id, rpc::invalidRequest, "", "method must be a string.");
  const std::string& name = method->get_ref<const std::string&>();
  const JSONValue& params = json::member(parsed, "params");

  if (!hasID) {
    if (name == "notifications/cancelled") {
      const JSONValue& request = json::member(params, "requestId");
      std::lock_guard lock(mutex_);
      if (auto it = inFlight_.find(json::dump(request)); it != inFlight_.end()) it->second->request_stop();
    }
    return;  // notifications are never answered
  }
  if (!params.is_null() && !params.is_object())
    return fail(transport, id, rpc::invalidParams, "", "params must be an object.");
  // Calls are known by the id's value, so a cancellation finds them however
  // either wrote the number.
  dispatch(transport, id, json::dump(*idIt), name, params);
}

void JsonRpcServer::dispatch(MessageTransport& transport, const std::string& id, const std::string& key,
                             const std::string& method, const JSONValue& params) {
  if (method == "initialize") {
    const JSONValue& asked = json::member(params, "protocolVersion");
    if (!asked.is_string())
      return fail(transport, id, rpc::invalidParams, "", "initialize needs the client's protocolVersion.");
    const std::string& wanted = asked.get_ref<const std::string&>();
    bool known =
        std::find(kMCPProtocolVersions.begin(), kMCPProtocolVersions.end(), wanted) != kMCPProtocolVersions.end();
    std::string agreed = known ? wanted : kMCPProtocolVersions.front();
    {
      std::lock_guard lock(mutex_);
      protocolVersion_ = agreed;
    }
    return reply(transport, id,
                 JSONValue{{"protocolVersion", agreed},
                           {"capabilities", identity_.capabilities},
                           {"serverInfo", {{"name", identity_.name}, {"version", identity_.version}}}});
  }
  if (method == "ping") return reply(transport, id, JSONValue::object());

  auto handler = handlers_.find(method);
  if (handler == handlers_.end()) return fail(transport, id, rpc::methodNotFound, "", "No method " + method + ".");

  auto stop = std::make_shared<std::stop_source>();
  RequestInfo info{protocolVersion(), stop->get_token()};
  auto after = after_.find(method);
  std::function<void()> answered = after == after_.end() ? nullptr : after->second;
  const auto forget = [this, key, stop] {
    std::lock_guard finished(mutex_);
    auto it = inFlight_.find(key);
    if (it != inFlight_.end() && it->second == stop) inFlight_.erase(it);
  };
  {
    std::lock_guard lock(mutex_);
    inFlight_[key] = stop;
  }
  CallPool::Taken taken = CallPool::Taken::full;
  try {
    taken = pool_.submit([this, &transport, id, params, info, forget, answered, run = handler->second] {
      try {
        JSONValue result = run(params.is_null() ? JSONValue::object() : params, info);
        reply(transport, id, result);
      } catch (const JsonRpcError& e) {
        fail(transport, id, e.code(), e.what(), e.detail());
      } catch (const std::exception& e) {
        fail(transport, id, rpc::internalError, "", e.what());
      } catch (...) {
        fail(transport, id, rpc::internalError, "");
      }
      forget();
      // What follows an answer never changes it.
      try {
        if (answered) answered();
      } catch (...) {
      }
    });
  } catch (const std::bad_alloc&) {
  }
  if (taken == CallPool::Taken::queued) return;
  forget();
  if (auto busy = busy_.find(method); busy != busy_.end()) {
    try {
      return reply(transport, id, busy->second());
    } catch (...) {
    }
  }
  fail(transport, id, rpc::serverBusy, "Server busy",
       taken == CallPool::Taken::noThread
           ? "The server can’t start a thread for the request now; send it again shortly."
           : "Too many requests are waiting; send it again once some are answered.");
}

void JsonRpcServer::drain() {
  pool_.drain();
}

}  // namespace korvessan
