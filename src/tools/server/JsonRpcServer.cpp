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

// A reader gone away must not take the server down with it: the answer is lost
// either way, and the input's end will follow.
void sendQuietly(MessageTransport& transport, const JSONValue& message) {
  std::string text;
  try {
    text = json::dump(message);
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
      fail(transport, nullptr, rpc::parseError, "", e.what());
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

void JsonRpcServer::reply(MessageTransport& transport, const JSONValue& id, JSONValue result) {
  sendQuietly(transport, JSONValue{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void JsonRpcServer::fail(MessageTransport& transport, const JSONValue& id, int code, const std::string& message,
                         const std::string& detail) {
  JSONValue error{{"code", code}, {"message", message.empty() ? standardMessage(code) : message}};
  if (!detail.empty()) error["data"] = detail;
  sendQuietly(transport, JSONValue{{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}});
}

std::string JsonRpcServer::protocolVersion() {
  std::lock_guard lock(mutex_);
  return protocolVersion_;
}

void JsonRpcServer::handle(const std::string& message, MessageTransport& transport) {
  const JSONValue null = nullptr;
  // Nothing may walk a message deeper than the limit (copying the params
  // alone recurses), so it is refused while it is read.
  bool tooDeep = false;
  std::optional<JSONValue> read = json::tryParse(message, &tooDeep);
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
  const JSONValue& id = hasID && validID(*idIt) ? *idIt : null;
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
  dispatch(transport, id, name, params);
}

void JsonRpcServer::dispatch(MessageTransport& transport, const JSONValue& id, const std::string& method,
                             const JSONValue& params) {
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
  const std::string key = json::dump(id);
  RequestInfo info{protocolVersion(), stop->get_token()};
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  reapFinished();
  inFlight_[key] = stop;
  auto after = after_.find(method);
  std::function<void()> answered = after == after_.end() ? nullptr : after->second;
  workers_.push_back(
      Worker{std::thread([this, &transport, id, key, params, info, stop, done, answered, run = handler->second] {
               try {
                 JSONValue result = run(params.is_null() ? JSONValue::object() : params, info);
                 reply(transport, id, std::move(result));
               } catch (const JsonRpcError& e) {
                 fail(transport, id, e.code(), e.what(), e.detail());
               } catch (const std::exception& e) {
                 fail(transport, id, rpc::internalError, "", e.what());
               } catch (...) {
                 fail(transport, id, rpc::internalError, "");
               }
               {
                 std::lock_guard finished(mutex_);
                 auto it = inFlight_.find(key);
                 if (it != inFlight_.end() && it->second == stop) inFlight_.erase(it);
               }
               // What follows an answer never changes it.
               try {
                 if (answered) answered();
               } catch (...) {
               }
               done->store(true);
             }),
             done});
}

void JsonRpcServer::reapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void JsonRpcServer::drain() {
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(workers_);
  }
  for (auto& w : all) w.thread.join();
}

}  // namespace korvessan
