#pragma once

// Our own small client of the headless browser's DevTools protocol over
// --remote-debugging-pipe: JSON messages separated by NUL bytes, written to
// the browser's fd 3 and read from its fd 4. Calls are matched to answers by
// id; an answer that arrives after its call gave up is dropped. Events go to
// one handler on the reading thread, so a request the page makes while a call
// waits (a file it loads during a frame) is answered at once.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace korvessan {

class DevToolsPipe {
public:
  using EventHandler =
      std::function<void(const std::string& method, const JSONValue& params, const std::string& sessionID)>;

  // Takes both descriptors; `handler` runs on the reading thread.
  DevToolsPipe(int toBrowser, int fromBrowser, EventHandler handler);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Sends and waits for the answer's "result". Throws `timeout` at the limit,
  // "graphic_crashed" when the pipe ends or the client is closed first, and
  // "graphic_browser_failed" with the browser's message for an error answer.
  JSONValue call(const std::string& method, const JSONValue& params, const std::string& sessionID,
                 std::chrono::milliseconds limit, const KorvessanError& timeout);
  // Sends without waiting for the answer (answers to requests the browser paused).
  void send(const std::string& method, const JSONValue& params, const std::string& sessionID);

  // Ends every wait now; later calls fail at once.
  void close();
  bool ended() const;

private:
  void read();
  int64_t write(const std::string& method, const JSONValue& params, const std::string& sessionID);

  int to_ = -1, from_ = -1;
  EventHandler handler_;
  mutable std::mutex mutex_;
  std::mutex writing_;
  std::condition_variable changed_;
  int64_t next_ = 0;
  std::map<int64_t, JSONValue> answers_;
  std::set<int64_t> waiting_;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace korvessan
