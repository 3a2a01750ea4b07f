#pragma once

#include "tools/server/MessageTransport.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvessan::fakes {

// Messages in from a list, messages out into a list; `close` ends the input.
class MemoryTransport : public MessageTransport {
public:
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(message);
    changed_.notify_all();
  }
  std::optional<std::string> receive() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !incoming_.empty() || closed_; });
    if (incoming_.empty()) return std::nullopt;
    std::string message = incoming_.front();
    incoming_.pop_front();
    return message;
  }

  void push(std::string message) {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(message));
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // Waits until at least `count` messages went out.
  std::vector<std::string> waitForSent(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sent_.size() >= count; });
    return sent_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> incoming_;
  std::vector<std::string> sent_;
  bool closed_ = false;
};

// Hands a server a transport that the test keeps after the server let go.
class SharedTransport : public MessageTransport {
public:
  explicit SharedTransport(std::shared_ptr<MemoryTransport> wire) : wire_(std::move(wire)) {}
  void connect() override { wire_->connect(); }
  void disconnect() override { wire_->disconnect(); }
  void send(const std::string& message) override { wire_->send(message); }
  std::optional<std::string> receive() override { return wire_->receive(); }

private:
  std::shared_ptr<MemoryTransport> wire_;
};

}  // namespace korvessan::fakes
