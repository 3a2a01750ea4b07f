/*
 * Carries requests and answers between calling threads and one reading thread. write() takes an
 * id, records it as awaited and sends the message; read() cuts the incoming bytes at the NULs and
 * files an answer under its id or hands an event to the handler; call() sleeps until its answer or
 * the end shows up. One mutex guards the ids, the answers and the end flag, while a second keeps
 * messages from mixing on the way out.
 */
#include "media/graphics/DevTools.hpp"

#include "core/support/KorvessanLog.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace korvessan {

DevToolsPipe::DevToolsPipe(int toBrowser, int fromBrowser, EventHandler handler)
    : to_(toBrowser), from_(fromBrowser), handler_(std::move(handler)) {
  reader_ = std::thread([this] { read(); });
}

DevToolsPipe::~DevToolsPipe() {
  close();
  if (reader_.joinable()) reader_.join();
  if (to_ >= 0) ::close(to_);
  if (from_ >= 0) ::close(from_);
}

// Raises the flag and wakes the callers, no more: the reader looks at the flag between polls of at
// most 100 ms, and the descriptors stay open until the destructor has joined it.
void DevToolsPipe::close() {
  std::lock_guard g(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool DevToolsPipe::ended() const {
  std::lock_guard g(mutex_);
  return ended_;
}

void DevToolsPipe::read() {
  std::string buffer;
  char chunk[1 << 16];
  for (;;) {
    {
      std::lock_guard g(mutex_);
      if (ended_) break;
    }
    pollfd p{from_, POLLIN, 0};
    int r = ::poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;
    ssize_t n = r < 0 ? -1 : ::read(from_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    buffer.append(chunk, size_t(n));
    size_t start = 0;
    for (size_t nul; (nul = buffer.find('\0', start)) != std::string::npos; start = nul + 1) {
      JSONValue message = JSONValue::parse(buffer.begin() + long(start), buffer.begin() + long(nul), nullptr, false);
      if (message.is_discarded() || !message.is_object()) continue;
      if (message.contains("id") && message["id"].is_number_integer()) {
        int64_t id = message["id"].get<int64_t>();
        std::lock_guard g(mutex_);
        // An answer nobody waits for any longer is dropped.
        if (waiting_.count(id)) {
          answers_[id] = std::move(message);
          changed_.notify_all();
        }
      } else if (message.contains("method") && message["method"].is_string() && handler_) {
        static const JSONValue none = JSONValue::object();
        const JSONValue& params = message.contains("params") ? message["params"] : none;
        std::string session = message.value("sessionId", std::string());
        // Runs without mutex_, so the handler may use send(). A call() from here would wait for an
        // answer that only this thread can read. An exception that left the thread would end the
        // program.
        try {
          handler_(message["method"].get<std::string>(), params, session);
        } catch (const std::exception& e) {
          KorvessanLog::warning(std::string("A browser event couldn't be handled: ") + e.what(), "graphics");
        }
      }
    }
    buffer.erase(0, start);
  }
  std::lock_guard g(mutex_);
  ended_ = true;
  changed_.notify_all();
}

int64_t DevToolsPipe::write(const std::string& method, const JSONValue& params, const std::string& sessionID) {
  int64_t id;
  {
    std::lock_guard g(mutex_);
    if (ended_) throw KorvessanError("graphic_crashed", "The graphic's page crashed.");
    // Recorded before the bytes go out; otherwise a quick answer would find no one waiting and be
    // dropped. mutex_ is released before writing_ is taken, and the failure path below takes
    // mutex_ inside writing_, so the two are never taken in opposite orders.
    id = ++next_;
    waiting_.insert(id);
  }
  JSONValue message{{"id", id}, {"method", method}, {"params", params.is_null() ? JSONValue::object() : params}};
  if (!sessionID.empty()) message["sessionId"] = sessionID;
  // A NUL inside a string is dumped as an escape, so the byte appended next is the only one in the
  // message. Broken UTF-8 is replaced instead of throwing.
  std::string text = message.dump(-1, ' ', false, JSONValue::error_handler_t::replace);
  text.push_back('\0');
  std::lock_guard w(writing_);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(to_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::lock_guard g(mutex_);
      waiting_.erase(id);
      throw KorvessanError("graphic_crashed", "The graphic's page crashed.");
    }
    done += size_t(n);
  }
  return id;
}

void DevToolsPipe::send(const std::string& method, const JSONValue& params, const std::string& sessionID) {
  int64_t id = write(method, params, sessionID);
  std::lock_guard g(mutex_);
  waiting_.erase(id);
}

JSONValue DevToolsPipe::call(const std::string& method, const JSONValue& params, const std::string& sessionID,
                             std::chrono::milliseconds limit, const KorvessanError& timeout) {
  int64_t id = write(method, params, sessionID);
  std::unique_lock g(mutex_);
  // The limit counts from the end of the write. An answer already filed wins even when the pipe
  // has ended, since it is looked up before either error is thrown.
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool answered = changed_.wait_until(g, deadline, [&] { return answers_.count(id) || ended_; });
  waiting_.erase(id);
  auto it = answers_.find(id);
  if (it == answers_.end()) {
    if (!answered) throw timeout;
    throw KorvessanError("graphic_crashed", "The graphic's page crashed.");
  }
  JSONValue answer = std::move(it->second);
  answers_.erase(it);
  g.unlock();
  if (answer.contains("error")) {
    std::string text = answer["error"].value("message", std::string("The browser refused ") + method + ".");
    throw KorvessanError("graphic_browser_failed", text);
  }
  return answer.contains("result") ? answer["result"] : JSONValue::object();
}

}  // namespace korvessan
