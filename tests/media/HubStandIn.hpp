#pragma once

// A model hub on 127.0.0.1 for the download tests: repositories of files
// answered as the hub answers them (HEAD with the content's tag and the
// revision, GET whole or from a byte on, the repository's file list), a
// refusal for any repository it doesn't have, and a count of the body bytes
// it sent. A status set is the answer to every request. A hub held back sends `step` bytes, then waits to be let go.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing {

struct HubStandIn {
  // repository id → file name → body
  std::map<std::string, std::map<std::string, std::string>> repositories;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  size_t step = 64 * 1024;
  int64_t sent = 0;                 // body bytes sent, over every GET
  std::atomic<int> status{0};       // when set, every request is answered with it
  std::vector<std::string> ranges;  // the Range header of each GET of a file, empty for none

  explicit HubStandIn(std::map<std::string, std::map<std::string, std::string>> repos)
      : repositories(std::move(repos)) {
    server.Get(R"(/api/models/([^/]+/[^/]+)/revision/main)", [this](const httplib::Request& request,
                                                                    httplib::Response& response) {
      auto repo = repositories.find(request.matches[1]);
      if (status) {
        response.status = status;
        return;
      }
      if (repo == repositories.end()) {
        response.status = 404;
        return;
      }
      std::string siblings;
      for (const auto& [name, body] : repo->second)
        siblings += std::string(siblings.empty() ? "" : ",") + "{\"rfilename\":\"" + name + "\"}";
      response.set_content("{\"id\":\"" + repo->first + "\",\"sha\":\"c0ffee\",\"siblings\":[" + siblings + "]}",
                           "application/json");
    });
    auto file = [this](const httplib::Request& request, httplib::Response& response) {
      if (status) {
        response.status = status;
        return;
      }
      auto repo = repositories.find(request.matches[1]);
      auto found = repo == repositories.end() ? nullptr : &repo->second;
      if (!found || !found->count(request.matches[2])) {
        response.status = repo == repositories.end() ? 403 : 404;
        return;
      }
      const std::string& body = found->at(request.matches[2]);
      response.set_header("X-Repo-Commit", "c0ffee");
      response.set_header("ETag", "\"" + tag(request.matches[2]) + "\"");
      if (request.method == "HEAD") {
        response.set_header("Content-Length", std::to_string(body.size()));
        return;
      }
      {
        std::lock_guard guard(lock);
        ranges.push_back(request.get_header_value("Range"));
      }
      response.set_content_provider(body.size(), "application/octet-stream",
                                    [this, &body](size_t offset, size_t length, httplib::DataSink& sink) {
                                      const size_t n = std::min(length, step);
                                      {
                                        std::lock_guard guard(lock);
                                        sent += int64_t(n);
                                      }
                                      changed.notify_all();
                                      if (!sink.write(body.data() + offset, n)) return false;
                                      std::unique_lock guard(lock);
                                      changed.wait_for(guard, std::chrono::seconds(30), [&] { return !held; });
                                      return true;
                                    });
    };
    server.Get(R"(/([^/]+/[^/]+)/resolve/main/(.+))", file);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HubStandIn() {
    release();
    server.stop();
    thread.join();
  }

  // A content tag of 64 hex digits, as the hub's sha256 tags are, one per file name.
  static std::string tag(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
      const char* digits = "0123456789abcdef";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    out.resize(64, '0');
    return out;
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port); }
  void hold() {
    std::lock_guard guard(lock);
    held = true;
  }
  void release() {
    {
      std::lock_guard guard(lock);
      held = false;
    }
    changed.notify_all();
  }
  int64_t bytesSent() {
    std::lock_guard guard(lock);
    return sent;
  }
  // Waits, at most a minute, until at least `bytes` were sent.
  bool waitForSent(int64_t bytes) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::minutes(1), [&] { return sent >= bytes; });
  }
};

}  // namespace korvessan::testing
