#pragma once

// Our small crash-report client: events with breadcrumbs, tags, fingerprint,
// stack traces and attachments, two hooks, and upload in the service's
// envelope form over libcurl on a sender thread of its own.

#include "core/json/Json.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvessan {

enum class ReportLevel { debug, info, warning, error, fatal };
std::string_view reportLevelName(ReportLevel level);

struct StackFrame {
  std::optional<std::string> function;
  std::optional<std::string> package;   // the module that holds the frame
  std::optional<std::string> filename;  // the source file, when known
  std::optional<std::string> instructionAddr;
};

struct Stacktrace {
  std::vector<StackFrame> frames;  // oldest call first
};

struct ExceptionValue {
  std::string type;
  std::optional<std::string> value;
  std::optional<Stacktrace> stacktrace;
};

struct ThreadInfo {
  std::int64_t id = 0;
  bool current = false;
  bool crashed = false;
  std::optional<Stacktrace> stacktrace;
};

struct DebugImage {
  std::optional<std::string> codeFile;
  std::string imageAddr;
};

struct Breadcrumb {
  std::chrono::system_clock::time_point timestamp;
  ReportLevel level = ReportLevel::info;
  std::string category;
  std::optional<std::string> message;
};

struct Attachment {
  std::string bytes;
  std::string filename;
  std::string contentType;
};

struct ReportEvent {
  std::string eventID;  // 32 lower-case hexadecimal digits
  std::chrono::system_clock::time_point timestamp;
  ReportLevel level = ReportLevel::error;
  std::string release;
  std::string environment;
  std::optional<std::string> serverName;
  std::optional<JSONValue> user;
  std::optional<std::string> message;  // the formatted message
  std::vector<ExceptionValue> exceptions;
  std::vector<Breadcrumb> breadcrumbs;
  std::vector<DebugImage> debugImages;
  std::vector<ThreadInfo> threads;
  std::optional<Stacktrace> stacktrace;
  std::vector<std::string> fingerprint;
  std::map<std::string, std::string> tags;
  JSONValue contexts = JSONValue::object();  // named maps, "device" among them
  std::vector<Attachment> attachments;
};

// The event's JSON payload, and the whole envelope that carries it.
JSONValue eventJSON(const ReportEvent& event);
std::string envelope(const ReportEvent& event, std::string_view dsn);

// A parsed report address: scheme://publicKey@host[:port]/[path/]project.
struct ReportAddress {
  std::string publicKey;
  std::string envelopeURL;
  static std::optional<ReportAddress> parse(std::string_view dsn);
};

// What a capture may set on the event's own scope.
struct ReportScope {
  ReportLevel level = ReportLevel::info;
  std::map<std::string, std::string> tags;
  std::vector<std::string> fingerprint;
  std::vector<Attachment> attachments;
};

struct ReportOptions {
  std::string dsn;
  std::string release;
  std::string environment;
  bool sendDefaultPii = false;
  bool debug = false;
  bool attachStacktrace = true;
  bool enableHangReports = true;
  std::chrono::milliseconds hangTimeout{5000};
  std::size_t maxBreadcrumbs = 100;
  std::function<Breadcrumb(Breadcrumb)> beforeBreadcrumb;
  std::function<ReportEvent(ReportEvent)> beforeSend;
};

class ReportClient {
public:
  // Fails with "invalid_report_address" when the address can't be read.
  explicit ReportClient(ReportOptions options);
  ~ReportClient();
  ReportClient(const ReportClient&) = delete;
  ReportClient& operator=(const ReportClient&) = delete;

  bool isRunning() const;
  void setTag(const std::string& key, const std::string& value);
  void addBreadcrumb(Breadcrumb crumb);
  // Builds an event of the message, lets `configure` set its scope, passes it
  // through the send hook and queues it. `allThreads` asks for the stacks of
  // every thread; this client gives the calling thread's.
  void captureMessage(const std::string& message, const std::function<void(ReportScope&)>& configure,
                      bool allThreads = false);
  // Waits until everything queued is sent or the time is up; true when empty.
  bool flush(std::chrono::milliseconds timeout);
  // Sends what it can within two seconds, then stops; later calls do nothing.
  void close();

  // The watched loop (the application's main loop) says it is alive. Once it
  // has said so, a silence longer than the hang time-out gives one report.
  void heartbeat();

private:
  void sendLoop();
  void watchLoop();
  void enqueue(ReportEvent event);

  ReportOptions options_;
  ReportAddress address_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  bool running_ = true;
  std::atomic<bool> stopping_{false};
  bool inFlight_ = false;
  std::map<std::string, std::string> tags_;
  std::deque<Breadcrumb> breadcrumbs_;
  std::deque<std::string> outbox_;
  std::optional<std::chrono::steady_clock::time_point> lastBeat_;
  bool hangReported_ = false;
  std::thread sender_;
  std::thread watcher_;
};

}  // namespace korvessan
