#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// The ids of the requests a line holds, as they were written, found in as
// much of its text as there is: a line refused before it is read (too long,
// too heavy, too deep) is still answered by each request's own id, so its
// caller hears why rather than waiting out its own limit.
struct RequestIds {
  // No batch the server takes holds more requests; the ids past them are not kept.
  static constexpr size_t most = 1024;
  bool batch = false;
  // Each request's id (a string or a number, the last of its object, as the
  // parser keeps); a request without one is no request to answer.
  std::vector<std::string> ids;
};

// Reads a line's ids piece by piece, as a line too long to keep goes past:
// clients write a request's id after its params, so it comes at the end.
// It builds nothing and keeps no stack of what it is inside, so no length or
// depth of line makes it hold more than the ids.
class RequestIdReader {
public:
  // Each id found goes to `each` in place of being kept, however many there are.
  using Each = std::function<void(std::string&& id)>;
  RequestIdReader() = default;
  explicit RequestIdReader(Each each) : each_(std::move(each)) {}
  // Keeps up to `most` ids, `bytes` of them in all: a line too long to hold
  // may be a batch of more requests than a batch keeps, each to be answered.
  RequestIdReader(size_t most, size_t bytes) : most_(most), bytes_(bytes) {}
  void read(std::string_view text) noexcept;
  // The ids read; a request the text ended inside counts if its id came.
  RequestIds finish() noexcept;

private:
  enum class Token { none, string, scalar };
  void character(char c);
  void endToken();
  void value(bool scalar);
  void finishRequest();

  bool started_ = false;
  size_t markRead_ = 0;  // how much of a leading byte-order mark has gone past
  bool over_ = false;    // the line's own value has ended, or it is no message
  size_t target_ = 1;    // the depth of the requests' objects: 2 in a batch
  size_t depth_ = 0;
  bool inRequest_ = false;  // the container at the target depth is an object
  bool expectKey_ = false;
  bool keyIsId_ = false;
  Token token_ = Token::none;
  bool escape_ = false;
  bool capturing_ = false;  // the token may be "id" or an id: its text is kept
  bool keptWhole_ = true;
  std::string kept_;
  std::optional<std::string> id_;
  RequestIds found_;
  Each each_;
  size_t most_ = RequestIds::most;
  size_t bytes_ = SIZE_MAX;
  size_t keptBytes_ = 0;
};

// The ids of a line held whole.
RequestIds requestIds(std::string_view text) noexcept;

}  // namespace korvessan
