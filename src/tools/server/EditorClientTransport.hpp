#pragma once

#include "tools/server/MessageTransport.hpp"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvessan {

// The transport the tool server runs on. It puts outgoing messages in the
// order their sends began, even when answers come from several threads, and
// takes the client's experimental capabilities out of its `initialize`
// request before the protocol reads it.
class EditorClientTransport : public MessageTransport {
public:
  explicit EditorClientTransport(std::unique_ptr<MessageTransport> inner) : inner_(std::move(inner)) {}

  void connect() override { inner_->connect(); }
  void disconnect() override { inner_->disconnect(); }
  // Waits its turn behind every earlier send, finished or failed.
  void send(const std::string& message) override;
  void sendArray(const std::vector<std::string>& messages) override;
  void sendArrayOf(const std::function<bool(std::string& element)>& next) override;
  std::optional<std::string> receive() override;

  // The message as the protocol should see it; never fails.
  static std::string sanitized(std::string message);

private:
  template <typename Send>
  void inTurn(Send send);

  std::unique_ptr<MessageTransport> inner_;
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t nextTicket_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace korvessan
