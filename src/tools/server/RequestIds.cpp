#include "tools/server/RequestIds.hpp"

#include "core/json/JsonReading.hpp"

#include <new>

namespace korvessan {

namespace {

// No id need be longer; a longer one stands as no id at all, as the envelope
// of a message read unread takes it.
constexpr size_t kLongestId = 4096;
constexpr size_t kLongestKey = 64;

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool delimiter(char c) {
  return space(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"';
}

bool isIdKey(const std::string& key) {
  if (key == "\"id\"") return true;
  if (key.find('\\') == std::string::npos) return false;
  std::optional<JSONValue> name = json::tryParse(key);
  return name && name->is_string() && name->get_ref<const std::string&>() == "id";
}

// The token as an id the server can answer by: a string or a number that
// reads as one.
std::optional<std::string> asId(const std::string& token) {
  // The parser takes a NUL for the text's end, so "1\0x" would read as 1;
  // no JSON token holds one.
  if (token.find('\0') != std::string::npos) return std::nullopt;
  std::optional<JSONValue> value = json::tryParse(token);
  if (!value || !(value->is_string() || value->is_number())) return std::nullopt;
  return token;
}

}  // namespace

void RequestIdReader::read(std::string_view text) noexcept {
  try {
    for (char c : text) {
      if (over_) return;
      character(c);
    }
  } catch (const std::bad_alloc&) {
    // With no room even for the ids, the line is answered as naming none.
    over_ = true;
    found_ = {};
  }
}

void RequestIdReader::character(char c) {
  if (!started_) {
    // A byte-order mark may lead the text, as JSON lets a reader pass over it.
    static constexpr char mark[] = "\xEF\xBB\xBF";
    if (markRead_ < 3 && c == mark[markRead_]) {
      ++markRead_;
      return;
    }
    if (markRead_ > 0 && markRead_ < 3) {
      over_ = true;
      return;
    }
    markRead_ = 3;
    if (space(c)) return;
    started_ = true;
    if (c != '{' && c != '[') {
      over_ = true;
      return;
    }
    found_.batch = c == '[';
    target_ = found_.batch ? 2 : 1;
  }
  if (token_ == Token::string) {
    const size_t most = expectKey_ ? kLongestKey + 2 : kLongestId;
    if (capturing_) {
      if (kept_.size() < most)
        kept_ += c;
      else
        keptWhole_ = false;
    }
    if (escape_) {
      escape_ = false;
    } else if (c == '\\') {
      escape_ = true;
    } else if (c == '"') {
      endToken();
    }
    return;
  }
  if (token_ == Token::scalar) {
    if (!delimiter(c)) {
      if (capturing_) {
        if (kept_.size() < kLongestId)
          kept_ += c;
        else
          keptWhole_ = false;
      }
      return;
    }
    endToken();
  }
  const bool here = depth_ == target_ && inRequest_;
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ':':
      return;
    case ',':
      if (here) expectKey_ = true;
      return;
    case '{':
    case '[':
      value(false);
      ++depth_;
      if (depth_ == target_) {
        inRequest_ = c == '{';
        expectKey_ = inRequest_;
        keyIsId_ = false;
      }
      return;
    case '}':
    case ']':
      if (depth_ == target_) finishRequest();
      if (depth_ <= 1) {
        over_ = true;
        return;
      }
      --depth_;
      return;
    default:
      token_ = c == '"' ? Token::string : Token::scalar;
      capturing_ = here && (expectKey_ || keyIsId_);
      keptWhole_ = true;
      kept_.clear();
      if (capturing_) kept_ += c;
      return;
  }
}

void RequestIdReader::endToken() {
  const bool scalar = token_ == Token::scalar;
  token_ = Token::none;
  escape_ = false;
  if (depth_ == target_ && inRequest_ && expectKey_ && !scalar) {
    keyIsId_ = keptWhole_ && capturing_ && isIdKey(kept_);
    expectKey_ = false;
  } else {
    value(true);
  }
  capturing_ = false;
  kept_.clear();
}

void RequestIdReader::value(bool scalar) {
  if (depth_ != target_ || !inRequest_ || expectKey_) return;
  if (keyIsId_) id_ = scalar && capturing_ && keptWhole_ ? asId(kept_) : std::nullopt;
  keyIsId_ = false;
}

void RequestIdReader::finishRequest() {
  if (inRequest_ && id_ && each_)
    each_(std::move(*id_));
  else if (inRequest_ && id_ && found_.ids.size() < most_ && id_->size() <= bytes_ - keptBytes_) {
    keptBytes_ += id_->size();
    found_.ids.push_back(std::move(*id_));
  }
  id_.reset();
  inRequest_ = false;
}

RequestIds RequestIdReader::finish() noexcept {
  try {
    // A number cut short is no number yet; a request cut short after its id is still that request.
    if (!over_ && depth_ >= target_) finishRequest();
  } catch (const std::bad_alloc&) {
    return {};
  }
  return std::move(found_);
}

RequestIds requestIds(std::string_view text) noexcept {
  RequestIdReader reader;
  reader.read(text);
  return reader.finish();
}

}  // namespace korvessan
