#pragma once

#include "core/json/Json.hpp"
#include "tools/server/CallPool.hpp"
#include "tools/server/MessageTransport.hpp"
#include "tools/server/RequestIds.hpp"
#include "tools/server/SetAside.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
inline constexpr int batchTooLarge = -32001;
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
  // What the pool's thread lends its place through while the request waits.
  std::shared_ptr<WaitListener> waits;
  // For a request that was set aside at its place: when its waits end.
  std::optional<std::chrono::steady_clock::time_point> waitsEnd;
  // The room the request is counted to hold, given back once the last copy
  // of this lets go: work that goes on with the arguments after the answer
  // (a call given up at its limit) keeps a copy while it does.
  std::shared_ptr<const void> room;
};

// The params are the request's own, for the handler to keep or move from.
using MethodHandler = std::function<JSONValue(JSONValue& params, const RequestInfo& info)>;
// The same with the result given as its JSON text, for a result that is
// made once and sent many times.
using TextHandler = std::function<std::string(JSONValue& params, const RequestInfo& info)>;

// The MCP protocol over a message transport: the `initialize` exchange,
// `ping`, notifications, JSON-RPC errors, and dispatch of every other request
// to a registered handler on a bounded pool of threads, so a slow tool holds
// up neither the reader nor other requests, and a flood of them neither
// exhausts the process nor takes it down. A batch is answered with one array
// once all its requests are. Ids are echoed as the client wrote them, token
// for token.
//
// What one line can make the server hold is bounded, answers included: once
// a batch's answers (or those of every batch still being answered) pass their
// limit, its requests not yet begun are refused with `batchTooLarge`; while
// the answers handed to the client and not yet taken pass `mostUnread`, the
// server reads no further line and begins no further request.
class JsonRpcServer {
public:
  static constexpr size_t mostBatchAnswers = size_t(16) << 20;
  static constexpr size_t mostBatchesAnswers = size_t(16) << 20;
  static constexpr size_t mostUnread = size_t(16) << 20;

  // What the requests taken and not yet answered may hold between them,
  // wherever they are (queued, set aside or running), from the moment each
  // is read; past it the next is refused at once, though one alone within it
  // is always taken. Each is weighed before it is read, at `workingCopies`
  // times what reading it will hold: while it runs, its handler makes of its
  // params as much again (a note's words copied, the record it writes). One
  // that would weigh more than the whole room is refused as a line too long
  // is, never read; one that reading holds more than `kReadWithoutRoom` of,
  // when the room can't take it, is answered busy without its params being
  // read (a smaller one is read, and refused once read).
  static size_t mostBytesInFlight();
  static constexpr size_t workingCopies = 2;
  static constexpr size_t kReadWithoutRoom = size_t(64) << 10;
  // Past this, what a request held is given back to the system once it is freed.
  static constexpr size_t kGiveBackFrom = size_t(16) << 20;

  explicit JsonRpcServer(ServerIdentity identity, CallPool::Limits limits = CallPool::standard(),
                         size_t mostBytes = mostBytesInFlight())
      : identity_(std::move(identity)),
        room_(std::make_shared<Room>(mostBytes)),
        aside_([this] { return goingAtOnce(); }, limits.waiting),
        pool_(limits),
        waiting_(limits) {}
  ~JsonRpcServer();

  void on(std::string method, MethodHandler handler);
  void onText(std::string method, TextHandler handler) { handlers_[std::move(method)] = std::move(handler); }
  // Told once an answer to `method` has been sent (on the thread that sent it).
  void afterAnswering(std::string method, std::function<void()> told) { after_[std::move(method)] = std::move(told); }
  // The result a request of `method` gets when the pool cannot take it; by
  // default it is the JSON-RPC error "Server busy".
  // Why a request was refused unbegun: too many waiting, or no thread to be had.
  enum class Refusal { full, noThread };
  void whenBusy(std::string method, std::function<JSONValue(Refusal)> answer) {
    busy_[std::move(method)] = std::move(answer);
  }
  // Requests of `method` that `waits` picks (ones that mostly sit waiting)
  // run on a pool of their own with the same bounds, so however many of them
  // are in flight they hold no thread that another request needs.
  void waitsOf(std::string method, std::function<bool(const JSONValue& params)> waits) {
    waits_[std::move(method)] = std::move(waits);
  }
  // Where a request would wait on others of this process, and what it is
  // answered when, set aside there, a wait begun since it was sent outlasts
  // its limit (`late`; past its limit it otherwise goes on, its waits over)
  // or its client cancels it meanwhile.
  struct Aside {
    CallPlace place;
    std::chrono::steady_clock::time_point until;
    std::function<JSONValue()> late;
    std::function<JSONValue()> cancelled;
    // It goes on once that wait ends, in place of `late`.
    bool goesWhenLate = false;
  };
  using Placer = std::function<std::optional<Aside>(const JSONValue& params, const RequestInfo& info)>;
  // Requests of `method` that `placer` gives a place are set aside, holding
  // no thread, while another request waits there, and go on in their turn.
  void setsAside(std::string method, Placer placer) { placers_[std::move(method)] = std::move(placer); }

  // Serves until the input ends (or fails), then waits for every request
  // still in flight to be answered. Throws only what connecting throws.
  void serve(MessageTransport& transport);

  // Handles one incoming message; exposed so tests can drive the protocol
  // without a transport.
  void handle(const std::string& message, MessageTransport& transport);
  // Waits until every request in flight has been answered.
  void drain();
  // At an ending signal: answers every request set aside (as cancelled, in
  // the ending's words), and waits a moment for those under way.
  void answerAtEnding();

private:
  class Batch;
  struct Call;
  // `id` is the id's JSON text as it came ("null" when there is none).
  void reply(MessageTransport& transport, const std::string& id, const JSONValue& result);
  void replyText(MessageTransport& transport, const std::string& id, const std::string& result);
  void fail(MessageTransport& transport, const std::string& id, int code, const std::string& message,
            const std::string& detail = {});
  // A line refused before it is read: each request it names is answered by
  // its own id (a batch's together), the line with a null id when it names none.
  void refuse(MessageTransport& transport, const RequestIds& requests, int code, const std::string& detail);
  // The same for a line held whole, every request of a batch answered
  // however many it holds.
  void refuseEach(MessageTransport& transport, std::string_view text, int code, const std::string& detail);
  // Hands one answer on: into its batch, or to the client, counted while it
  // waits there. A reader gone away must not take the server down with it.
  void deliver(MessageTransport& transport, const std::string& id, std::string text);
  void sendCounted(MessageTransport& transport, const std::string& text);
  void count(std::ptrdiff_t batched, std::ptrdiff_t unread);
  // Waits while the client has more than `mostUnread` bytes of answers to take.
  void waitForReader();
  // Why a request of `batch` is not begun, if it isn't.
  std::optional<std::string> batchFull(Batch& batch);
  // One request, answered through `transport`, or into `batch` when it is
  // one of a batch's (whose answers go out when the last lets go of it).
  void handleOne(std::string_view message, MessageTransport& transport, std::shared_ptr<Batch> batch);
  // What a request was weighed at as it was read, and its hold on that much
  // of the room (none when the room couldn't take it then).
  struct Weighed {
    std::shared_ptr<const void> room;
    size_t bytes = 0;
  };
  // `key` names the request among those in flight, for its cancellation.
  void dispatch(MessageTransport& transport, const std::string& id, const std::string& key, const std::string& method,
                JSONValue params, std::shared_ptr<Batch> batch, Weighed weighed);
  // Runs a request on its pool's thread, or sets it aside.
  void perform(const std::shared_ptr<Call>& call);
  // Whether the request is set aside now, to be handed back or answered
  // later (refused, when too many are).
  bool setAside(const std::shared_ptr<Call>& call);
  // Hands the request to its pool; refuses it when the pool can't take it.
  void submit(const std::shared_ptr<Call>& call);
  void refuse(const std::shared_ptr<Call>& call, CallPool::Taken taken);
  // The answer of a request refused unbegun: its method's own, else "Server busy".
  void answerBusy(MessageTransport& transport, const std::string& id, const std::string& method, CallPool::Taken taken);
  // Hands freed memory back to the system after a request that held `bytes`.
  static void giveBackAfter(size_t bytes);
  // After its answer: no longer in flight.
  void finish(Call& call);
  // What the requests in flight hold, and work on them that outlives their
  // answers; shared, as that work may outlive the server too.
  struct Room {
    explicit Room(size_t limit) : most(limit) {}
    std::mutex mutex;
    const size_t most;
    size_t held = 0;
  };
  // A hold on `bytes` more of the room, else null: refused past the room,
  // but the first always taken.
  std::shared_ptr<const void> takeRoom(size_t bytes);
  // How many requests may go on at once from places where they may wait to
  // their limits: what the pool has, less a quarter kept for the rest.
  size_t goingAtOnce();
  std::string protocolVersion();

  ServerIdentity identity_;
  std::map<std::string, TextHandler> handlers_;
  std::map<std::string, std::function<void()>> after_;
  std::mutex mutex_;
  std::string protocolVersion_ = kMCPProtocolVersions.front();
  std::map<std::string, std::function<JSONValue(Refusal)>> busy_;
  std::map<std::string, std::function<bool(const JSONValue&)>> waits_;
  std::map<std::string, Placer> placers_;
  std::map<std::string, std::shared_ptr<std::stop_source>> inFlight_;  // by the id's JSON text
  std::mutex outputMutex_;
  std::condition_variable outputChanged_;
  size_t batched_ = 0;  // answers gathered in batches not yet sent
  size_t unread_ = 0;   // answers handed to the client and not yet taken
  // Requests taken and not yet answered, wherever they are.
  std::mutex outstandingMutex_;
  std::condition_variable answeredAll_;
  size_t outstanding_ = 0;
  std::shared_ptr<Room> room_;
  SetAside aside_;
  // Last: their threads end before what they use (the keeper of requests
  // set aside ends first, in the destructor).
  CallPool pool_;
  CallPool waiting_;
};

}  // namespace korvessan
