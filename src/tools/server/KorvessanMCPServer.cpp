#include "tools/server/KorvessanMCPServer.hpp"

#include "core/json/JsonReading.hpp"
#include "core/store/FilmHarm.hpp"
#include "core/support/Deadline.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/ProcessEnding.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CommitGate.hpp"
#include "tools/server/EditorClientTransport.hpp"
#include "tools/server/StdioTransport.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

namespace korvessan {

namespace {

// A call that fails once the server's ending has begun failed for the ending
// (its renderer, its page or its half-written file taken away under it), and
// says so with the code of what the ending refuses. What happened to the
// film itself keeps its own code.
KorvessanError endingsOwn(const KorvessanError& error) {
  if (!ProcessEnding::begun() || error.code() == ProcessEnding::refusedCode || error.code() == FilmHarm::goneCode ||
      error.code() == FilmHarm::damagedCode)
    return error;
  return KorvessanError(ProcessEnding::refusedCode,
                        "Korvessan is closing, so this call was stopped before it finished.");
}

std::atomic<int> gRunning{0};

// A picture or sound the call made that can't be read back: when it lies in
// the cache and the cache's folder has gone out of reach since, that is said.
[[noreturn]] void unreadable(const std::string& path, int error) {
  KorvessanPaths::checkStillUsable(std::filesystem::path(path).parent_path());
  const char* text = strerrordesc_np(error);
  throw KorvessanError("operation_failed", fmt::format("Couldn’t read {}: {}.", path, text ? text : "Unknown error"));
}

std::string readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) unreadable(path, errno);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      unreadable(path, error);
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Standard Base64 with padding and no line breaks.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

std::string stuckMinutes() {
  double minutes = std::trunc(KorvessanMCPServer::callLimit / 60);
  if (!std::isfinite(minutes) || minutes < 0) minutes = 0;
  return fmt::format("{}", static_cast<int64_t>(std::min(minutes, 9.0e15)));
}

// The 5-minute watches of every limited call, kept by one thread for the
// process: a call costs an entry, not a thread.
class Watches {
public:
  using Clock = std::chrono::steady_clock;
  using Entry = std::multimap<Clock::time_point, std::string>::iterator;

  static Watches& shared() {
    static Watches* watches = new Watches;  // lives as long as its thread
    return *watches;
  }

  // None when the watch thread cannot be had: the call runs unwatched.
  std::optional<Entry> add(double seconds, const std::string& tool) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { keep(); }).detach();
        started_ = true;
      } catch (const std::exception&) {  // no thread, or no memory for one
        return std::nullopt;
      }
    }
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Entry entry = due_.emplace(due, tool);
    changed_.notify_all();
    return entry;
  }
  void remove(Entry entry) {
    std::lock_guard lock(mutex_);
    spoken_.erase(&*entry);
    due_.erase(entry);
  }

private:
  void keep() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // An entry that has spoken stays in `spoken_` until its call ends.
      auto next = std::find_if(due_.begin(), due_.end(), [&](auto& e) { return !spoken_.count(&e); });
      if (next == due_.end()) {
        changed_.wait(lock);
        continue;
      }
      if (Clock::now() < next->first) {
        // A copy: the call may end while this waits, and its entry go with it.
        const Clock::time_point due = next->first;
        changed_.wait_until(lock, due);
        continue;
      }
      std::string tool = next->second;
      spoken_.insert(&*next);
      lock.unlock();
      KorvessanLog::warning(fmt::format("{} has been running for 5 min", tool), "tools");
      if (auto told = KorvessanMCPServer::onStuck) told(tool, 5);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, std::string> due_;
  std::set<const void*> spoken_;
  bool started_ = false;
};

// What a committing call ends with, for the limit that waits for it.
struct CommittedCall {
  std::optional<ToolResponse> response;
  std::exception_ptr error;
};

class CommittedOutcome {
public:
  void settle(std::optional<ToolResponse> response, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    outcome_ = CommittedCall{std::move(response), error};
    settled_.notify_all();
  }
  CommittedCall wait() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return outcome_.has_value(); });
    return *outcome_;
  }

private:
  std::mutex mutex_;
  std::condition_variable settled_;
  std::optional<CommittedCall> outcome_;
};

}  // namespace

KorvessanError KorvessanMCPServer::stuckError(const std::string& tool) {
  return KorvessanError("tool_stuck",
                        fmt::format("{} didn’t finish in {} minutes and was stopped. Don’t call it the same way "
                                    "again: try a shorter passage or fewer frames, or look at what you changed there "
                                    "last (an effect or graphic that never finishes). Then carry on.",
                                    tool, stuckMinutes()));
}

int KorvessanMCPServer::runningCalls() {
  return gRunning.load();
}

ToolResponse KorvessanMCPServer::limited(const std::string& tool, std::function<ToolResponse()> operation) {
  double after = std::isfinite(watchAfter) ? std::clamp(watchAfter, 0.0, 1e9) : 1e9;
  // Whatever the outcome, the watch ends with the call.
  struct EndWatch {
    std::optional<Watches::Entry> entry;
    ~EndWatch() {
      if (entry) Watches::shared().remove(*entry);
    }
  } endWatch{Watches::shared().add(after, tool)};

  CallContext context = CallContext::current();
  // A call that has begun its commit is not given up at the limit: its
  // answer, success or failure, is awaited and passed on.
  auto gate = std::make_shared<CommitGate>();
  context.commit = gate;
  auto outcome = std::make_shared<CommittedOutcome>();
  // Counted from here, so an operation given up before its thread started still counts.
  ++gRunning;
  try {
    return Deadline::run(
        callLimit,
        [&tool, gate, outcome]() -> std::exception_ptr {
          if (!gate->stop()) return std::make_exception_ptr(CommittedCall{outcome->wait()});
          KorvessanLog::error(fmt::format("{} didn’t finish in {} min and was stopped", tool, stuckMinutes()), "tools");
          return std::make_exception_ptr(stuckError(tool));
        },
        [] {},
        [context, outcome, operation = std::move(operation)](std::stop_token stop) mutable {
          struct Ended {
            ~Ended() { --gRunning; }
          } ended;
          context.stop = stop;
          CallScope scope(context);
          try {
            ToolResponse response = operation();
            outcome->settle(response, nullptr);
            return response;
          } catch (...) {
            outcome->settle(std::nullopt, std::current_exception());
            throw;
          }
        },
        context.stop);
  } catch (CommittedCall& committed) {
    if (committed.error) std::rethrow_exception(committed.error);
    return std::move(*committed.response);
  }
}

JSONValue KorvessanMCPServer::listResult(const std::vector<ToolDefinition>& tools) {
  JSONValue listed = JSONValue::array();
  for (const auto& tool : tools) {
    JSONValue schema;
    try {
      schema = json::parse(json::dump(tool.inputSchema));
    } catch (const KorvessanError& e) {
      throw JsonRpcError(rpc::internalError, "Internal error",
                         fmt::format("The schema of {} can’t be listed: {}", tool.name, e.message()));
    }
    listed.push_back(JSONValue{
        {"name", tool.name},
        {"description", tool.description},
        {"inputSchema", std::move(schema)},
        {"annotations", {{"readOnlyHint", tool.readOnly}, {"destructiveHint", false}, {"openWorldHint", false}}}});
  }
  return JSONValue{{"tools", std::move(listed)}};
}

JSONValue KorvessanMCPServer::successResult(const ToolResponse& response, const std::string& protocolVersion) {
  JSONValue content = JSONValue::array();
  content.push_back(JSONValue{{"type", "text"}, {"text", json::dump(response.value)}});
  for (const auto& path : response.imagePaths)
    content.push_back(JSONValue{{"type", "image"}, {"data", base64(readWholeFile(path))}, {"mimeType", "image/png"}});
  // Sound content came with the 2025-03-26 protocol; older clients get none.
  if (protocolVersion >= "2025-03-26")
    for (const auto& path : response.audioPaths)
      content.push_back(JSONValue{{"type", "audio"}, {"data", base64(readWholeFile(path))}, {"mimeType", "audio/wav"}});
  return JSONValue{{"content", std::move(content)}, {"isError", false}};
}

JSONValue KorvessanMCPServer::failureResult(const KorvessanError& error) {
  JSONValue value{{"code", error.code()}, {"message", error.message()}};
  if (error.index) value["index"] = *error.index;
  std::string text;
  try {
    text = json::dump(value);
  } catch (const KorvessanError& e) {
    throw JsonRpcError(rpc::internalError, "Internal error", e.message());
  }
  return JSONValue{{"content", JSONValue::array({JSONValue{{"type", "text"}, {"text", text}}})}, {"isError", true}};
}

JSONValue KorvessanMCPServer::callResult(const std::shared_ptr<ToolRouter>& router, std::optional<EditorJob> job,
                                         JSONValue params, const RequestInfo& info) {
  const JSONValue& nameValue = json::member(params, "name");
  if (!nameValue.is_string()) throw JsonRpcError(rpc::invalidParams, "Invalid params", "tools/call needs a tool name.");
  const std::string name = nameValue.get<std::string>();
  const JSONValue& given = json::member(params, "arguments");
  if (!given.is_null() && !given.is_object())
    throw JsonRpcError(rpc::invalidParams, "Invalid params", "arguments must be an object.");
  // The arguments are moved, never copied: a call given up at its limit runs
  // on with the one copy it shares, and a line's worth of them is held once.
  // Let go of from their leaves up, as a large value must be once memory runs short.
  std::shared_ptr<const JSONValue> arguments(
      new JSONValue(given.is_null() ? JSONValue::object() : std::move(params["arguments"])), [](JSONValue* held) {
        json::release(*held);
        delete held;
      });
  params = JSONValue();

  CallScope scope(CallContext{job, false, info.stop, nullptr, info.received, info.waits, info.waitsEnd});
  try {
    router->ready();
    ToolResponse response;
    if (unlimited.count(name) || name == "korvessan_run") {
      response = router->invoke(name, *arguments);
    } else {
      // A call that waited its turn past the whole limit is not begun: its
      // agent has long given up on it.
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - info.received).count() > callLimit)
        throw KorvessanError("busy", fmt::format("{} waited its turn past {} minutes and wasn’t begun. Call it again.",
                                                 name, stuckMinutes()));
      // A call given up at its limit holds its room for as long as its work
      // goes on with the arguments; done with them, it lets go of both at
      // once, not when the thread that ran it ends.
      response = limited(name, [router, name, arguments, room = info.room]() mutable {
        struct Done {
          std::shared_ptr<const JSONValue>& arguments;
          std::shared_ptr<const void>& room;
          ~Done() {
            arguments.reset();
            room.reset();
          }
        } done{arguments, room};
        return router->invoke(name, *arguments);
      });
    }
    return successResult(response, info.protocolVersion);
  } catch (const KorvessanError& e) {
    return failureResult(endingsOwn(e));
  } catch (const std::bad_alloc&) {
    return failureResult(endingsOwn(KorvessanError(
        "busy", "The tool server ran out of memory for this call. Call again once others have answered.")));
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::resource_unavailable_try_again)
      return failureResult(endingsOwn(KorvessanError(
          "threads_unavailable", "The tool server can’t start a thread for this call now. Call again shortly.")));
    return failureResult(endingsOwn(KorvessanError("operation_failed", e.what())));
  } catch (const std::exception& e) {
    return failureResult(endingsOwn(KorvessanError("operation_failed", e.what())));
  } catch (...) {
    return failureResult(endingsOwn(KorvessanError("operation_failed", "The call failed.")));
  }
}

void KorvessanMCPServer::serve(std::shared_ptr<ToolRouter> router, std::optional<EditorJob> job, ToolLister lister,
                               std::unique_ptr<MessageTransport> transport) {
  JsonRpcServer server(ServerIdentity{name, version, JSONValue{{"tools", {{"listChanged", false}}}}});
  // The list is the same for every request a server answers: written once,
  // it is sent as often as asked without being made again.
  struct Listed {
    std::mutex mutex;
    std::string text;
  };
  auto listed = std::make_shared<Listed>();
  server.onText("tools/list", [job, lister, listed](const JSONValue&, const RequestInfo&) {
    std::lock_guard lock(listed->mutex);
    if (listed->text.empty()) listed->text = json::dump(listResult(lister(job)));
    return listed->text;
  });
  server.on("tools/call", [router, job](JSONValue& params, const RequestInfo& info) {
    return callResult(router, job, std::move(params), info);
  });
  // A client lists the tools before calling one: the router's set-up starts
  // once the list is out, so it neither holds up the list nor keeps the first call waiting long.
  server.afterAnswering("tools/list", [router] { router->prepare(); });
  // A call that waits on a job sits idle for up to minutes: such calls have
  // their own lane, so a read never queues behind them.
  server.waitsOf("tools/call", [](const JSONValue& params) {
    const JSONValue& wait = json::member(json::member(params, "arguments"), "wait");
    return json::member(params, "name") == "korvessan_job" && wait.is_number() && wait.get<double>() > 0;
  });
  // A call that would wait on another call of this server at its film or at
  // the film library (its open, or a wait for another program's lock of
  // it) waits set aside, holding no thread, whatever its tool: a write, an
  // import, a script, a job started or waited on. Past the store's limit of
  // when it was sent, it goes on with its waits over: its activity line left
  // out, its own checks answer what is wrong with it, a write the film is
  // still held for answers so, and a read gives its result.
  server.setsAside(
      "tools/call",
      [router, job](const JSONValue& params, const RequestInfo& info) -> std::optional<JsonRpcServer::Aside> {
        static const JSONValue none = JSONValue::object();
        const JSONValue& name = json::member(params, "name");
        const JSONValue& given = json::member(params, "arguments");
        if (!name.is_string() || (!given.is_null() && !given.is_object())) return std::nullopt;
        const JSONValue& arguments = given.is_object() ? given : none;
        const std::string& tool = name.get_ref<const std::string&>();
        std::optional<CallPlace> place;
        {
          // Its checks read the job it runs for.
          CallScope scope(CallContext{job, false, info.stop, nullptr, info.received});
          place = router->place(tool, arguments);
        }
        if (!place) return std::nullopt;
        const ToolDefinition* definition = ToolCatalog::find(tool);
        const bool reads = place->goesWhenLate || (definition && definition->readOnly);
        const KorvessanError held = place->whenHeld;
        const auto until = info.received + place->limit;
        return JsonRpcServer::Aside{
            std::move(*place), until, [held] { return failureResult(endingsOwn(held)); },
            [] { return failureResult(endingsOwn(KorvessanError("operation_failed", CancellationError().what()))); },
            reads};
      });
  // A call the pool cannot take is refused as a call, so the agent reads why.
  server.whenBusy("tools/call", [](JsonRpcServer::Refusal why) {
    if (why == JsonRpcServer::Refusal::noThread)
      return failureResult(KorvessanError(
          "threads_unavailable", "The tool server can’t start a thread for this call now. Call again shortly."));
    return failureResult(KorvessanError(
        "busy", "The tool server has too many calls waiting. Call again once some of them have answered."));
  });
  EditorClientTransport wrapped(std::move(transport));
  server.serve(wrapped);
  router->cancelAll();
}

void KorvessanMCPServer::run(std::shared_ptr<ToolRouter> router, std::optional<EditorJob> job, ToolLister lister) {
  serve(std::move(router), job, std::move(lister), std::make_unique<StdioTransport>(0, 1));
}

}  // namespace korvessan
