#include "tools/server/EditorClientTransport.hpp"

#include "core/json/JsonReading.hpp"

namespace korvessan {

template <typename Send>
void EditorClientTransport::inTurn(Send send) {
  uint64_t ticket;
  {
    std::unique_lock lock(mutex_);
    ticket = nextTicket_++;
    turn_.wait(lock, [&] { return serving_ == ticket; });
  }
  // Whatever happens to this message, the next one in line goes on.
  struct Advance {
    EditorClientTransport* self;
    ~Advance() {
      std::lock_guard lock(self->mutex_);
      ++self->serving_;
      self->turn_.notify_all();
    }
  } advance{this};
  send();
}

void EditorClientTransport::send(const std::string& message) {
  inTurn([&] { inner_->send(message); });
}

void EditorClientTransport::sendArray(const std::vector<std::string>& messages) {
  inTurn([&] { inner_->sendArray(messages); });
}

void EditorClientTransport::sendArrayOf(const std::function<bool(std::string& element)>& next) {
  inTurn([&] { inner_->sendArrayOf(next); });
}

std::optional<std::string> EditorClientTransport::receive() {
  auto message = inner_->receive();
  if (!message) return message;
  return sanitized(std::move(*message));
}

std::string EditorClientTransport::sanitized(std::string message) {
  // Most messages never hold the quoted word and are not parsed at all. A
  // client's initialize is a few hundred bytes; a longer line is left for
  // the server, which weighs what reading it holds before it reads it.
  constexpr size_t longestRead = size_t(64) << 10;
  if (message.size() > longestRead || message.find("\"experimental\"") == std::string::npos) return message;
  // The parser takes a NUL for the text's end: written again, such a line
  // would lose what follows it and be read as JSON, which it isn't.
  if (message.find('\0') != std::string::npos) return message;
  std::optional<JSONValue> read = json::tryParse(message);
  if (!read || !read->is_object()) return message;
  JSONValue& parsed = *read;
  auto method = parsed.find("method");
  if (method == parsed.end() || !method->is_string() || method->get_ref<const std::string&>() != "initialize")
    return message;
  auto params = parsed.find("params");
  if (params == parsed.end() || !params->is_object()) return message;
  auto capabilities = params->find("capabilities");
  if (capabilities == params->end() || !capabilities->is_object() || !capabilities->contains("experimental"))
    return message;
  capabilities->erase("experimental");
  try {
    return json::dump(parsed);
  } catch (...) {
    return message;
  }
}

}  // namespace korvessan
