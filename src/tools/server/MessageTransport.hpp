#pragma once

#include "tools/server/RequestIds.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// Thrown by `receive` for one incoming message it would not take (too long);
// the message is dropped and the next `receive` goes on after it.
class MessageRefused : public std::runtime_error {
public:
  explicit MessageRefused(const std::string& why, RequestIds found = {})
      : std::runtime_error(why), requests(std::move(found)) {}
  // The ids found in what was read of the message before it was dropped.
  RequestIds requests;
};

// A channel of whole JSON-RPC messages. `receive` is used by one reader;
// `send` may be called from any thread.
class MessageTransport {
public:
  virtual ~MessageTransport() = default;
  virtual void connect() = 0;
  virtual void disconnect() = 0;
  // Hands one message on; throws when it cannot be written.
  virtual void send(const std::string& message) = 0;
  // Hands on one message that is the JSON array of `messages`; a transport
  // that can writes it without joining them first.
  virtual void sendArray(const std::vector<std::string>& messages) {
    std::string joined = "[";
    for (size_t i = 0; i < messages.size(); ++i) {
      if (i > 0) joined += ',';
      joined += messages[i];
    }
    joined += ']';
    send(joined);
  }
  // Hands on one message that is the JSON array of what `next` gives, one
  // element at a time until it gives false; a transport that can writes them
  // as they come, so an array of any length is held a piece at a time.
  virtual void sendArrayOf(const std::function<bool(std::string& element)>& next) {
    std::vector<std::string> messages;
    for (std::string element; next(element);) messages.push_back(std::move(element));
    sendArray(messages);
  }
  // Blocks for the next message; none once the input has ended. Throws when
  // the input fails, or MessageRefused for one message it drops (too long),
  // or std::bad_alloc for one it had no memory for, dropped too.
  virtual std::optional<std::string> receive() = 0;
};

}  // namespace korvessan
