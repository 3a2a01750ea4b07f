#pragma once

// A model hub on 127.0.0.1 for the download tests: repositories of files
// answered as the hub answers them (HEAD with the content's tag and the
// revision, GET whole or from a byte on, the repository's file list), a
// refusal for any repository it doesn't have, and a count of the body bytes
// it sent. A status set is the answer to every request. A hub held back sends `step` bytes, then waits to be let go;
// one given a `pause` waits that long after each `step` bytes (a slow line, or one that trickles).
// Its tags are the hub's: the sha256 of a weights file, the git object id of
// a small text file. While `spoiled` is above 0, each GET of a file sends
// other bytes than its own (the last of every piece changed), and counts it
// down; while `grown` is above 0, each GET of a file sends `growth` bytes
// more than its own, in a length that says so or, `lengthless`, in chunks
// with none, and counts it down. While `whole` is set, a range is answered
// with the whole file (200); while `unrangeable` is above 0, each GET asking
// a range is answered 416 and counts it down; while `cut` is above 0, each
// GET of a file ends after `cutAfter` bytes of its answer, the connection
// closed, and counts it down.

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/evp.h>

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
  std::chrono::milliseconds pause{0};
  bool ending = false;
  int64_t sent = 0;             // body bytes sent, over every GET
  std::atomic<int> status{0};   // when set, every request is answered with it
  std::atomic<int> spoiled{0};  // GETs still to send other bytes
  std::atomic<int> grown{0};    // GETs still to send more than the file
  size_t growth = 0;
  bool lengthless = false;
  std::vector<std::string> ranges;  // the Range header of each GET of a file, empty for none
  std::atomic<bool> whole{false};
  std::atomic<int> unrangeable{0};
  std::atomic<int> cut{0};
  size_t cutAfter = 0;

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
      response.set_header("ETag", "\"" + tag(request.matches[2], body) + "\"");
      if (request.method == "HEAD") {
        response.set_header("Content-Length", std::to_string(body.size()));
        return;
      }
      {
        std::lock_guard guard(lock);
        ranges.push_back(request.get_header_value("Range"));
      }
      if (!request.ranges.empty()) {
        const bool refuse = unrangeable.fetch_sub(1) > 0;
        if (!refuse) unrangeable.fetch_add(1);
        if (refuse) {
          response.status = 416;
          return;
        }
      }
      // The server answers a range itself; a hub that ignores it is one whose server never saw it.
      if (whole) const_cast<httplib::Request&>(request).ranges.clear();
      const bool cutting = cut.fetch_sub(1) > 0;
      if (!cutting) cut.fetch_add(1);
      auto answered = std::make_shared<size_t>(0);
      const bool spoil = spoiled.fetch_sub(1) > 0;
      if (!spoil) spoiled.fetch_add(1);
      const bool grow = grown.fetch_sub(1) > 0;
      if (!grow) grown.fetch_add(1);
      const size_t total = body.size() + (grow ? growth : 0);
      // Sends up to `length` bytes from `offset`: the file's, then filler.
      auto send = [this, &body, spoil, cutting, answered](size_t offset, size_t length, httplib::DataSink& sink) {
        if (cutting && *answered >= cutAfter) return false;
        const size_t n = std::min({length, step, cutting ? cutAfter - *answered : length});
        *answered += n;
        {
          std::lock_guard guard(lock);
          sent += int64_t(n);
        }
        changed.notify_all();
        std::string piece = offset < body.size() ? body.substr(offset, n) : std::string();
        piece.resize(n, 'g');
        if (spoil && !piece.empty()) piece.back() = char(piece.back() ^ 0x5a);
        if (!sink.write(piece.data(), piece.size())) return false;
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return !held || ending; });
        if (pause.count() > 0) changed.wait_for(guard, pause, [&] { return ending; });
        return !ending;
      };
      if (grow && lengthless)
        response.set_chunked_content_provider("application/octet-stream",
                                              [send, total](size_t offset, httplib::DataSink& sink) {
                                                if (offset >= total) {
                                                  sink.done();
                                                  return true;
                                                }
                                                return send(offset, total - offset, sink);
                                              });
      else
        response.set_content_provider(total, "application/octet-stream", send);
    };
    server.Get(R"(/([^/]+/[^/]+)/resolve/main/(.+))", file);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HubStandIn() {
    {
      std::lock_guard guard(lock);
      ending = true;
    }
    release();
    server.stop();
    thread.join();
  }

  // The hub's tag of a file: the git object id of a small text file (the
  // sha1 of "blob <size>\0" and its bytes), else the sha256 of its bytes.
  static std::string tag(const std::string& name, const std::string& body) {
    const bool text = name.ends_with(".json") || name.ends_with(".txt") || name.ends_with(".md");
    const std::string hashed = text ? fmt::format("blob {}", body.size()) + std::string(1, '\0') + body : body;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(hashed.data(), hashed.size(), digest, &size, text ? EVP_sha1() : EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < size; ++i) out += fmt::format("{:02x}", digest[i]);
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
