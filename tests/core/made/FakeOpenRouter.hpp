#pragma once

// A stand-in for the model-routing service on 127.0.0.1, over plain HTTP or
// TLS with a certificate made for it: every request is recorded, and
// `answer` decides each reply (200 "{}" unless told). `hold` keeps a request
// waiting until `release` (a stalled service); the end releases it too.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing {

class FakeOpenRouter {
public:
  struct Seen {
    std::string method;
    std::string path;  // with the query
    std::string body;
    httplib::Headers headers;
  };

  // Plain HTTP.
  FakeOpenRouter() : server_(std::make_unique<httplib::Server>()) { start(); }
  // TLS with the certificate and key files given.
  FakeOpenRouter(const std::string& certificate, const std::string& key)
      : server_(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), tls_(true) {
    start();
  }
  ~FakeOpenRouter() {
    release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // "http://127.0.0.1:<port>/" or its https form.
  std::string root() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
  }

  void answer(std::function<void(const httplib::Request&, httplib::Response&)> reply) {
    std::lock_guard guard(lock_);
    answer_ = std::move(reply);
  }
  void hold() {
    std::lock_guard guard(lock_);
    holding_ = true;
  }
  void release() {
    std::lock_guard guard(lock_);
    holding_ = false;
    changed_.notify_all();
  }
  std::vector<Seen> seen() const {
    std::lock_guard guard(lock_);
    return seen_;
  }

  // A self-signed certificate for 127.0.0.1, made with openssl in `folder`.
  static std::pair<std::string, std::string> makeCertificate(const std::filesystem::path& folder) {
    std::string certificate = (folder / "fake.crt").string(), key = (folder / "fake.key").string();
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + certificate + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl couldn't make a certificate");
    return {certificate, key};
  }

private:
  void start() {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock guard(lock_);
      std::string path = request.path;
      if (!request.params.empty()) {
        path += "?";
        bool first = true;
        for (const auto& [name, value] : request.params) {
          path += (first ? "" : "&") + name + "=" + value;
          first = false;
        }
      }
      seen_.push_back({request.method, path, request.body, request.headers});
      changed_.wait(guard, [&] { return !holding_; });
      auto reply = answer_;
      guard.unlock();
      if (reply)
        reply(request, response);
      else
        response.set_content("{}", "application/json");
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool holding_ = false;
  std::function<void(const httplib::Request&, httplib::Response&)> answer_;
  std::vector<Seen> seen_;
};

}  // namespace korvessan::testing
