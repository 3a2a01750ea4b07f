#pragma once

#include "core/json/Json.hpp"
#include "tools/server/CallPool.hpp"
#include "tools/server/MessageTransport.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvessan {

// The protocol versions served, newest first.
inline const std::vector<std::string> kMCPProtocolVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};

// JSON-RPC error codes.
namespace rpc {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
inline constexpr int serverBusy = -32000;
}  // namespace rpc

// A failure a method handler answers with in place of a result.
class JsonRpcError : public std::exception {
public:
  JsonRpcError(int code, std::string message, std::string detail = {})
      : code_(code), message_(std::move(message)), detail_(std::move(detail)) {}
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  int code_;
  std::string message_;
  std::string detail_;
};

struct ServerIdentity {
  std::string name;
  std::string version;
  JSONValue capabilities = JSONValue::object();
};

// What a handler knows of its request besides the parameters.
struct RequestInfo {
  std::string protocolVersion;  // as agreed in `initialize`, else the newest
  std::stop_token stop;         // requested when the client cancels the request
  // When the request was read; it may wait its turn in the pool after that.
  std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();
};

// The params are the request's own, for the handler to keep or move from.
using MethodHandler = std::function<JSONValue(JSONValue& params, const RequestInfo& info)>;

// The MCP protocol over a message transport: the `initialize` exchange,
// `ping`, notifications, JSON-RPC errors, and dispatch of every other request
// to a registered handler on a bounded pool of threads, so a slow tool holds
// up neither the reader nor other requests, and a flood of them neither
// exhausts the process nor takes it down. A batch is answered with one array
// once all its requests are. Ids are echoed as the client wrote them, token
// for token.
class JsonRpcServer {
public:
  explicit JsonRpcServer(ServerIdentity identity, CallPool::Limits limits = CallPool::standard())
      : identity_(std::move(identity)), pool_(limits), waiting_(limits) {}
  ~JsonRpcServer();

  void on(std::string method, MethodHandler handler) { handlers_[std::move(method)] = std::move(handler); }
  // Told once an answer to `method` has been sent (on the thread that sent it).
  void afterAnswering(std::string method, std::function<void()> told) { after_[std::move(method)] = std::move(told); }
  // The result a request of `method` gets when the pool cannot take it; by
  // default it is the JSON-RPC error "Server busy".
  void whenBusy(std::string method, std::function<JSONValue()> answer) { busy_[std::move(method)] = std::move(answer); }
  // Requests of `method` that `waits` picks (ones that mostly sit waiting)
  // run on a pool of their own with the same bounds, so however many of them
  // are in flight they hold no thread that another request needs.
  void waitsOf(std::string method, std::function<bool(const JSONValue& params)> waits) {
    waits_[std::move(method)] = std::move(waits);
  }

  // Serves until the input ends (or fails), then waits for every request
  // still in flight to be answered. Throws only what connecting throws.
  void serve(MessageTransport& transport);

  // Handles one incoming message; exposed so tests can drive the protocol
  // without a transport.
  void handle(const std::string& message, MessageTransport& transport);
  // Waits until every request in flight has been answered.
  void drain();

private:
  // `id` is the id's JSON text as it came ("null" when there is none).
  void reply(MessageTransport& transport, const std::string& id, const JSONValue& result);
  void fail(MessageTransport& transport, const std::string& id, int code, const std::string& message,
            const std::string& detail = {});
  // One request, answered through `transport`; `hold` is kept until the
  // answer is out (a batch's answers, which go out when the last is let go).
  void handleOne(std::string_view message, MessageTransport& transport, std::shared_ptr<void> hold);
  // `key` names the request among those in flight, for its cancellation.
  void dispatch(MessageTransport& transport, const std::string& id, const std::string& key, const std::string& method,
                JSONValue params, std::shared_ptr<void> hold);
  std::string protocolVersion();

  ServerIdentity identity_;
  std::map<std::string, MethodHandler> handlers_;
  std::map<std::string, std::function<void()>> after_;
  std::mutex mutex_;
  std::string protocolVersion_ = kMCPProtocolVersions.front();
  std::map<std::string, std::function<JSONValue()>> busy_;
  std::map<std::string, std::function<bool(const JSONValue&)>> waits_;
  std::map<std::string, std::shared_ptr<std::stop_source>> inFlight_;  // by the id's JSON text
  // Last: their threads end before what they use.
  CallPool pool_;
  CallPool waiting_;
};

}  // namespace korvessan
