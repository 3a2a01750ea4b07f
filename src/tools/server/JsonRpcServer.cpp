#include "tools/server/JsonRpcServer.hpp"

#include "core/json/JsonReading.hpp"
#include "core/store/EndingWatcher.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <thread>
#include <utility>

namespace korvessan {

namespace {
const char* standardMessage(int code) {
  switch (code) {
    case rpc::parseError:
      return "Parse error";
    case rpc::invalidRequest:
      return "Invalid Request";
    case rpc::methodNotFound:
      return "Method not found";
    case rpc::invalidParams:
      return "Invalid params";
    default:
      return "Internal error";
  }
}

// MCP's request ids: a string or a number. JSON-RPC allows null too, but
// MCP's schema does not, and its SDK refuses such a request and its answer.
bool validID(const JSONValue& id) {
  return id.is_string() || id.is_number();
}

// The most requests one batch may hold.
constexpr size_t kMostInBatch = RequestIds::most;

// What reading a message makes it hold, allocations and their bookkeeping
// included, counted as it is read: its text's length says too little, a
// line of empty objects holding thirty times its length as values. A list's
// element counts three of its slots, as the list may have grown to twice its
// length and, while it grows, held its old slots beside the new; a text or
// key of more than fifteen bytes counts its own block, at its written length.
constexpr size_t kValue = sizeof(JSONValue);
constexpr size_t kBlock = 16;  // the allocator's own, rounded
constexpr size_t kListElement = 3 * kValue;
constexpr size_t kList = sizeof(JSONValue::array_t) + kBlock;
constexpr size_t kObject = sizeof(JSONValue::object_t) + kBlock;
// A map's node: its links, its key and its value.
constexpr size_t kMember = 4 * sizeof(void*) + sizeof(std::string) + kValue + kBlock;
constexpr size_t kString = sizeof(std::string) + kBlock;
constexpr size_t textBlock(size_t length) {
  return length > 15 ? length + 1 + kBlock : 0;
}

// A strict reading of one message's text that builds nothing, for what the
// parsed value cannot tell: the id as the client wrote it (a 30-digit number
// reads back as a double), the top-level members of a line that holds a
// number no double carries, and the requests of a batch. Whether the text is
// JSON at all is decided as the parser decides it: RFC 8259 to the letter,
// UTF-8 included, and no deeper than the parser's limit.
class Line {
public:
  explicit Line(std::string_view text) : text_(text) {
    holds_ = kValue;
    skipSpace();
    json_ = value(0);
    skipSpace();
    json_ = json_ && at_ == text_.size();
  }

  bool json() const { return json_; }
  bool tooDeep() const { return tooDeep_; }
  bool isObject() const { return json_ && first() == '{'; }
  bool isArray() const { return json_ && first() == '['; }
  // The text of the last top-level member of that name (the parser keeps
  // the last); only the members a message's envelope has are kept.
  std::optional<std::string_view> member(std::string_view name) const {
    for (const auto& [key, value] : members_)
      if (key == name) return value;
    return std::nullopt;
  }
  const std::vector<std::pair<std::string, std::string_view>>& members() const { return members_; }
  // The elements of a top-level array, up to the batch's limit, and how many there are.
  const std::vector<std::string_view>& elements() const { return elements_; }
  size_t count() const { return count_; }
  // What the parsed value would hold, as far as the text was read.
  size_t holds() const { return holds_; }

private:
  char first() const {
    size_t at = text_.find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? '\0' : text_[at];
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool digits() {
    size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }
  bool number() {
    take('-');
    if (take('0')) {
      if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') return false;
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }
  int hex4() {
    if (at_ + 4 > text_.size()) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }
  // One UTF-8 sequence that starts with a byte of 0x80 or above.
  bool utf8() {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
    unsigned char lead = byte(at_);
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    if (at_ + extra >= text_.size()) return false;
    for (size_t i = 1; i <= extra; ++i) {
      unsigned char c = byte(at_ + i);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return false;
    }
    at_ += extra + 1;
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8()) return false;
        continue;
      }
      ++at_;
      if (c != '\\') continue;
      if (at_ >= text_.size()) return false;
      char e = text_[at_++];
      if (e == 'u') {
        int unit = hex4();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (!literal("\\u")) return false;
          int second = hex4();
          if (second < 0xDC00 || second > 0xDFFF) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  // Recursion is bounded by the depth limit, refused before it is passed.
  bool value(int depth) {
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{' || c == '[') {
      if (depth >= json::maxDepth) {
        tooDeep_ = true;
        return false;
      }
      holds_ += c == '{' ? kObject : kList;
      return c == '{' ? object(depth) : array(depth);
    }
    if (c == '"') {
      const size_t start = at_;
      if (!string()) return false;
      holds_ += kString + textBlock(at_ - start - 2);
      return true;
    }
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return number();
  }
  bool object(int depth) {
    ++at_;
    skipSpace();
    if (take('}')) return true;
    for (;;) {
      skipSpace();
      size_t keyStart = at_;
      if (!string()) return false;
      std::string_view key = text_.substr(keyStart, at_ - keyStart);
      holds_ += kMember + textBlock(key.size() - 2);
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      size_t valueStart = at_;
      if (!value(depth + 1)) return false;
      if (depth == 0) keep(key, text_.substr(valueStart, at_ - valueStart));
      skipSpace();
      if (take(',')) continue;
      return take('}');
    }
  }
  bool array(int depth) {
    ++at_;
    skipSpace();
    if (take(']')) return true;
    for (;;) {
      skipSpace();
      size_t start = at_;
      holds_ += kListElement;
      if (!value(depth + 1)) return false;
      if (depth == 0 && count_++ < kMostInBatch) elements_.push_back(text_.substr(start, at_ - start));
      skipSpace();
      if (take(',')) continue;
      return take(']');
    }
  }
  // A name written with escapes is still the name ("\u0069d" is "id").
  void keep(std::string_view key, std::string_view value) {
    if (key.size() > 64) return;
    std::optional<JSONValue> name = json::tryParse(key);
    if (!name || !name->is_string()) return;
    const std::string& text = name->get_ref<const std::string&>();
    for (const char* wanted : {"jsonrpc", "id", "method", "params", "result", "error"}) {
      if (text != wanted) continue;
      auto it = std::find_if(members_.begin(), members_.end(), [&](auto& m) { return m.first == text; });
      if (it == members_.end())
        members_.emplace_back(text, value);
      else
        it->second = value;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  bool json_ = false;
  bool tooDeep_ = false;
  std::vector<std::pair<std::string, std::string_view>> members_;
  std::vector<std::string_view> elements_;
  size_t count_ = 0;
  size_t holds_ = 0;
};

// The envelope of a message that is JSON but holds a number no double
// carries: its members read one by one, any that cannot be read standing in
// as null, and an id that cannot be read as a list, which no id may be
// (`idTooLarge` when it is a number no double carries). None when the text
// is not JSON after all; a message that is not an object stands in as a
// text, refused as any such message is.
std::optional<JSONValue> readAround(const Line& line, bool& unreadable, bool& idTooLarge) {
  if (!line.json()) return std::nullopt;
  if (!line.isObject()) return JSONValue("");
  JSONValue envelope = JSONValue::object();
  for (const auto& [name, text] : line.members()) {
    bool tooLarge = false;
    std::optional<JSONValue> value = json::tryParse(text, nullptr, &tooLarge);
    if (value) {
      envelope[name] = std::move(*value);
    } else {
      unreadable = true;
      if (name == "id") {
        idTooLarge = !text.empty() && (text.front() == '-' || (text.front() >= '0' && text.front() <= '9'));
        envelope[name] = JSONValue::array();
      } else {
        envelope[name] = JSONValue();
      }
    }
  }
  return envelope;
}

// The envelope of a message whose params there is no room to read: the
// members that say what it is (its version, id and method), each read if it
// is no longer than any of them need be, else standing in as what no such
// member may be; its result or error only as being there. None when the
// text is not JSON; a message that is not an object stands in as a text,
// a batch in a batch as a list.
std::optional<JSONValue> envelopeOf(const Line& line) {
  if (!line.json()) return std::nullopt;
  if (line.isArray()) return JSONValue::array();
  if (!line.isObject()) return JSONValue("");
  constexpr size_t longest = 4096;
  JSONValue envelope = JSONValue::object();
  for (const auto& [name, text] : line.members()) {
    if (name == "params") continue;
    std::optional<JSONValue> value;
    if (name != "result" && name != "error" && text.size() <= longest) value = json::tryParse(text);
    envelope[name] = value ? std::move(*value) : name == "id" ? JSONValue::array() : JSONValue();
  }
  return envelope;
}

// One answer's text around its id and its result or error, already JSON.
std::string answerText(const std::string& id, const char* key, std::string_view body) {
  // Made at its size at once: a large result is held once more, not twice.
  const std::string_view head = R"({"id":)", version = R"(,"jsonrpc":"2.0",")", name(key);
  std::string text;
  text.reserve(head.size() + id.size() + version.size() + name.size() + 2 + body.size() + 1);
  text.append(head).append(id).append(version).append(name).append(R"(":)").append(body).append("}");
  return text;
}

std::string internalErrorText(const std::string& id, const std::string& detail) {
  JSONValue error{{"code", rpc::internalError}, {"message", standardMessage(rpc::internalError)}, {"data", detail}};
  return answerText(id, "error", json::dump(error));
}

constexpr const char* kOutOfMemory = "The server ran out of memory for the answer; ask for less at once.";
constexpr const char* kNoMemoryForTheLine = "The server ran out of memory for the line; send less at once.";

// A request's value let go of from its leaves up (json::release), however
// its holder leaves: a large one let go of as memory runs short must not
// end the server.
struct LetGo {
  JSONValue& value;
  ~LetGo() { json::release(value); }
};
}  // namespace

// The answers of one batch, sent as one array once the last is in: when the
// last request of the batch lets go of it. A batch of notifications only is
// answered with nothing at all.
class JsonRpcServer::Batch : public MessageTransport {
public:
  Batch(JsonRpcServer& server, MessageTransport& out) : server_(server), out_(out) {}
  ~Batch() override {
    std::vector<std::pair<std::string, std::string>> answers;
    size_t total = 0;
    {
      std::lock_guard lock(mutex_);
      answers.swap(answers_);
      total = bytes_;
    }
    if (answers.empty()) return;
    std::vector<std::string> texts;
    try {
      texts.reserve(answers.size());
      for (auto& answer : answers) texts.push_back(std::move(answer.second));
    } catch (const std::bad_alloc&) {
      std::string line = outOfMemory(answers);
      texts.clear();
      server_.count(-static_cast<std::ptrdiff_t>(total), 0);
      if (!line.empty()) server_.sendCounted(out_, line);
      return;
    }
    // The answers go out as they are, never joined into one copy of them all.
    server_.count(-static_cast<std::ptrdiff_t>(total), static_cast<std::ptrdiff_t>(total));
    try {
      out_.sendArray(texts);
    } catch (...) {
      // The answers are lost either way, and the input's end will follow.
    }
    server_.count(0, -static_cast<std::ptrdiff_t>(total));
  }
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override { add("null", message); }
  std::optional<std::string> receive() override { return std::nullopt; }

  void add(const std::string& id, std::string text) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back(id, std::move(text));
    bytes_ += answers_.back().second.size();
    server_.count(static_cast<std::ptrdiff_t>(answers_.back().second.size()), 0);
  }
  size_t bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

private:
  // Every request of the batch told why, when its answers can't be gathered.
  static std::string outOfMemory(std::vector<std::pair<std::string, std::string>>& answers) {
    for (auto& answer : answers) std::string().swap(answer.second);
    try {
      std::string line = "[";
      for (size_t i = 0; i < answers.size(); ++i) {
        if (i > 0) line += ',';
        line += internalErrorText(answers[i].first, kOutOfMemory);
      }
      return line + "]";
    } catch (...) {
      return {};
    }
  }

  JsonRpcServer& server_;
  MessageTransport& out_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> answers_;  // by id
  size_t bytes_ = 0;
};

// One request taken for a handler: on its pool's thread, or set aside at
// its place until it may go on.
struct JsonRpcServer::Call final : SetAside::Request {
  JsonRpcServer* server = nullptr;
  MessageTransport* transport = nullptr;
  std::string id;
  std::string method;
  JSONValue params;
  RequestInfo info;
  std::function<void()> forget;
  std::function<void()> answered;
  TextHandler run;
  std::shared_ptr<Batch> batch;
  CallPool* pool = nullptr;
  size_t weight = 0;    // what its reading was counted to hold, till its memory is given back
  bool placed = false;  // its place asked for
  std::function<JSONValue()> lateResult, cancelledResult;

  void resume() override { server->submit(std::static_pointer_cast<Call>(shared_from_this())); }
  void late() override { answerAside(lateResult); }
  void cancelled() override { answerAside(cancelledResult); }

private:
  void answerAside(const std::function<JSONValue()>& result) {
    try {
      server->reply(*transport, id, result());
    } catch (...) {
      server->fail(*transport, id, rpc::internalError, "");
    }
    server->finish(*this);
  }
};

JsonRpcServer::~JsonRpcServer() {
  drain();
  aside_.stop();
}

void JsonRpcServer::on(std::string method, MethodHandler handler) {
  // The result is written out as soon as it is made and gone before its answer is.
  handlers_[std::move(method)] = [handler = std::move(handler)](JSONValue& params, const RequestInfo& info) {
    return json::dump(handler(params, info));
  };
}

void JsonRpcServer::count(std::ptrdiff_t batched, std::ptrdiff_t unread) {
  {
    std::lock_guard lock(outputMutex_);
    batched_ += static_cast<size_t>(batched);
    unread_ += static_cast<size_t>(unread);
  }
  if (batched < 0 || unread < 0) outputChanged_.notify_all();
}

void JsonRpcServer::waitForReader() {
  std::unique_lock lock(outputMutex_);
  outputChanged_.wait(lock, [&] { return unread_ <= mostUnread; });
}

std::optional<std::string> JsonRpcServer::batchFull(Batch& batch) {
  if (batch.bytes() >= mostBatchAnswers)
    return fmt::format(
        "The batch's answers passed {} MB before this request was begun; send it again in a smaller batch.",
        mostBatchAnswers >> 20);
  std::lock_guard lock(outputMutex_);
  if (batched_ >= mostBatchesAnswers)
    return fmt::format(
        "The answers of the batches still being answered passed {} MB before this request was "
        "begun; send it again once they are in.",
        mostBatchesAnswers >> 20);
  return std::nullopt;
}

void JsonRpcServer::sendCounted(MessageTransport& transport, const std::string& text) {
  count(0, static_cast<std::ptrdiff_t>(text.size()));
  try {
    transport.send(text);
  } catch (...) {
    // The answer is lost either way, and the input's end will follow.
  }
  count(0, -static_cast<std::ptrdiff_t>(text.size()));
}

void JsonRpcServer::deliver(MessageTransport& transport, const std::string& id, std::string text) {
  if (auto* batch = dynamic_cast<Batch*>(&transport)) {
    try {
      batch->add(id, std::move(text));
    } catch (const std::bad_alloc&) {
      try {
        batch->add(id, internalErrorText(id, kOutOfMemory));
      } catch (...) {
      }
    }
    return;
  }
  sendCounted(transport, text);
}

void JsonRpcServer::answerAtEnding() {
  // Kept, they would wait out the ending unanswered; each now hears it.
  aside_.answerAll();
  // The calls under way, their writes refused and their waits given up,
  // answer in a moment; one that works on is not waited out.
  std::unique_lock lock(outstandingMutex_);
  answeredAll_.wait_for(lock, std::chrono::seconds(1), [&] { return outstanding_ == 0; });
}

void JsonRpcServer::serve(MessageTransport& transport) {
  transport.connect();
  const EndingWatcher::BeforeClosing atEnding([this] { answerAtEnding(); });
  for (;;) {
    // A client that reads nothing more is sent nothing more: its next line
    // waits until it has taken the answers it has been given.
    waitForReader();
    std::optional<std::string> message;
    try {
      message = transport.receive();
    } catch (const MessageRefused& e) {
      // Only that line is lost; the client hears why and the next one is read.
      refuse(transport, e.requests, rpc::parseError, e.what());
      continue;
    } catch (const std::bad_alloc&) {
      fail(transport, "null", rpc::internalError, "", kNoMemoryForTheLine);
      continue;
    } catch (...) {
      break;
    }
    if (!message) break;
    try {
      handle(*message, transport);
    } catch (const std::bad_alloc&) {
      message.reset();
      fail(transport, "null", rpc::internalError, "", kNoMemoryForTheLine);
    }
  }
  // The client has gone. Calls about to finish get a moment to answer; the
  // ones still running after it are cancelled, not waited out.
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(mutex_);
      if (inFlight_.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asked with no lock held: a stop runs the calls' callbacks here, and one
  // that waits on a lock its call holds while it lets go of it must not also
  // wait on ours, which that call takes to finish.
  std::vector<std::shared_ptr<std::stop_source>> stops;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, stop] : inFlight_) stops.push_back(stop);
  }
  for (auto& stop : stops) stop->request_stop();
  stops.clear();
  drain();
  transport.disconnect();
}

void JsonRpcServer::reply(MessageTransport& transport, const std::string& id, const JSONValue& result) {
  std::string text;
  try {
    text = json::dump(result);
  } catch (const std::bad_alloc&) {
    return fail(transport, id, rpc::internalError, "", kOutOfMemory);
  }
  replyText(transport, id, text);
}

void JsonRpcServer::replyText(MessageTransport& transport, const std::string& id, const std::string& result) {
  std::string text;
  try {
    text = answerText(id, "result", result);
  } catch (const std::bad_alloc&) {
    return fail(transport, id, rpc::internalError, "", kOutOfMemory);
  }
  deliver(transport, id, std::move(text));
}

void JsonRpcServer::refuse(MessageTransport& transport, const RequestIds& requests, int code,
                           const std::string& detail) {
  if (requests.ids.empty() || (!requests.batch && requests.ids.size() != 1))
    return fail(transport, "null", code, "", detail);
  if (!requests.batch) return fail(transport, requests.ids.front(), code, "", detail);
  // The batch's answers go out together when it is let go of, here.
  Batch batch(*this, transport);
  for (const std::string& id : requests.ids) fail(batch, id, code, "", detail);
}

void JsonRpcServer::refuseEach(MessageTransport& transport, std::string_view text, int code,
                               const std::string& detail) {
  RequestIds found = requestIds(text);
  if (!found.batch || found.ids.size() < RequestIds::most) return refuse(transport, found, code, detail);
  found = {};
  // More requests than a batch keeps: their answers are made as their ids are
  // read and written out a piece at a time, so any number costs a piece.
  std::string body;
  try {
    JSONValue error{{"code", code}, {"message", standardMessage(code)}};
    if (!detail.empty()) error["data"] = detail;
    body = json::dump(error);
  } catch (...) {
    return;
  }
  std::deque<std::string> ids;
  RequestIdReader reader([&ids](std::string&& id) { ids.push_back(std::move(id)); });
  constexpr size_t step = size_t(64) << 10;
  size_t at = 0;
  bool finished = false;
  auto next = [&](std::string& element) {
    while (ids.empty() && !finished) {
      if (at < text.size()) {
        reader.read(text.substr(at, step));
        at += std::min(step, text.size() - at);
      } else {
        reader.finish();
        finished = true;
      }
    }
    if (ids.empty()) return false;
    element = answerText(ids.front(), "error", body);
    ids.pop_front();
    return true;
  };
  try {
    transport.sendArrayOf(next);
  } catch (...) {
    // The answers are lost either way, and the input's end will follow.
  }
}

void JsonRpcServer::fail(MessageTransport& transport, const std::string& id, int code, const std::string& message,
                         const std::string& detail) {
  std::string text;
  try {
    JSONValue error{{"code", code}, {"message", message.empty() ? standardMessage(code) : message}};
    if (!detail.empty()) error["data"] = detail;
    text = answerText(id, "error", json::dump(error));
  } catch (...) {
    return;
  }
  deliver(transport, id, std::move(text));
}

std::string JsonRpcServer::protocolVersion() {
  std::lock_guard lock(mutex_);
  return protocolVersion_;
}

void JsonRpcServer::handle(const std::string& whole, MessageTransport& transport) {
  // JSON lets a reader pass over a byte-order mark at the text's start; the
  // line is read, and answered by its ids, from after it.
  std::string_view message = whole;
  if (message.starts_with("\xEF\xBB\xBF")) message.remove_prefix(3);
  size_t first = message.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || message[first] != '[') return handleOne(message, transport, nullptr);
  // A batch: each of its requests is answered as a line of its own would be,
  // and their answers go out together.
  std::optional<Line> line(std::in_place, message);
  if (!line->json()) {
    // A batch too deep to read is JSON all the same: each of its requests hears why.
    if (line->tooDeep())
      return refuseEach(transport, message, rpc::parseError,
                        fmt::format("The line nests deeper than {} levels.", json::maxDepth));
    return fail(transport, "null", rpc::parseError, "", "The line is not JSON.");
  }
  if (line->count() == 0)
    return fail(transport, "null", rpc::invalidRequest, "", "A batch must hold at least one message.");
  if (line->count() > kMostInBatch) {
    const size_t count = line->count();
    line.reset();
    // None of it is begun, and every request in it hears so by its own id.
    return refuseEach(transport, message, rpc::invalidRequest,
                      fmt::format("A batch holds at most {} messages, and this one holds {}: none of it was carried "
                                  "out. Send them again in smaller batches.",
                                  kMostInBatch, count));
  }
  auto batch = std::make_shared<Batch>(*this, transport);
  std::vector<std::string_view> requests = line->elements();
  line.reset();
  for (std::string_view request : requests) handleOne(request, *batch, batch);
}

void JsonRpcServer::handleOne(std::string_view message, MessageTransport& transport, std::shared_ptr<Batch> batch) {
  const std::string null = "null";
  // What reading the message will hold is known before it is read, and
  // counted from then on: one that would hold past the room at all is
  // refused as a line too long is; one the room can't take now, large
  // enough to matter, is answered busy without its params ever being read.
  const Line line(message);
  // Its own id, for a refusal before it is read; a batch in a batch has none.
  auto ownIds = [&] {
    RequestIds requests = requestIds(message);
    return requests.batch ? RequestIds{} : requests;
  };
  const size_t weight = workingCopies * line.holds();
  if (weight > room_->most)
    return refuse(transport, ownIds(), rpc::parseError,
                  fmt::format("The line would take more than {} MB once read; send less at once.", room_->most >> 20));
  std::shared_ptr<const void> room = takeRoom(weight);
  const bool unread = !room && line.holds() > kReadWithoutRoom;
  // Nothing may walk a message deeper than the limit (copying the params
  // alone recurses), so it is refused while it is read.
  bool tooDeep = false, tooLarge = false, unreadable = false, idTooLarge = false;
  std::optional<JSONValue> read;
  if (unread) {
    read = envelopeOf(line);
    tooDeep = line.tooDeep();
  } else {
    read = json::tryParse(message, &tooDeep, &tooLarge);
    // The rest of such a line may be sound: its request is then refused by its id.
    if (!read && tooLarge) read = readAround(line, unreadable, idTooLarge);
    // The parser takes a NUL for the text's end and reads what comes before
    // it; the strict reading, whose ids are the ones answered by, decides.
    if (read && !line.json()) read.reset();
  }
  if (!read) {
    if (tooDeep)
      return refuse(transport, ownIds(), rpc::parseError,
                    fmt::format("The line nests deeper than {} levels.", json::maxDepth));
    return fail(transport, null, rpc::parseError, "", "The line is not JSON.");
  }
  JSONValue& parsed = *read;
  const LetGo readGoes{parsed};
  if (parsed.is_array()) return fail(transport, null, rpc::invalidRequest, "", "A batch can't hold a batch.");
  if (!parsed.is_object()) return fail(transport, null, rpc::invalidRequest, "", "A message must be a JSON object.");

  auto idIt = parsed.find("id");
  const bool hasID = idIt != parsed.end();
  const bool goodID = hasID && validID(*idIt);
  std::string id = null;
  // The id goes back as it was written; the text was read as JSON, so its
  // token is one.
  if (goodID)
    if (auto written = line.member("id")) id = std::string(*written);
  auto version = parsed.find("jsonrpc");
  if (version == parsed.end() || *version != "2.0")
    return fail(transport, id, rpc::invalidRequest, "", "jsonrpc must be \"2.0\".");
  if (hasID && !goodID) {
    // A client's error about a line it could not read names no request;
    // like every answer from the client, it is dropped.
    if (idIt->is_null() && !parsed.contains("method") && (parsed.contains("result") || parsed.contains("error")))
      return;
    return fail(transport, null, rpc::invalidRequest, "",
                idTooLarge ? "id is a number too large to read." : "id must be a string or a number.");
  }

  auto method = parsed.find("method");
  if (method == parsed.end()) {
    // An answer from the client; this server asks nothing, so it is dropped.
    if (hasID && (parsed.contains("result") || parsed.contains("error"))) return;
    return fail(transport, id, rpc::invalidRequest, "", "A request needs a method.");
  }
  if (!method->is_string()) return fail(transport, id, rpc::invalidRequest, "", "method must be a string.");
  const std::string name = method->get<std::string>();
  auto paramsIt = parsed.find("params");
  JSONValue params = paramsIt == parsed.end() ? JSONValue() : std::move(*paramsIt);
  const LetGo paramsGo{params};

  if (!hasID) {
    if (name == "notifications/cancelled" && !unreadable) {
      const JSONValue& request = json::member(params, "requestId");
      std::shared_ptr<std::stop_source> stop;
      {
        std::lock_guard lock(mutex_);
        if (auto it = inFlight_.find(json::dump(request)); it != inFlight_.end()) stop = it->second;
      }
      // As at the ending, with no lock held.
      if (stop) stop->request_stop();
    }
    return;  // notifications are never answered
  }
  if (unread) return answerBusy(transport, id, name, CallPool::Taken::full);
  if (unreadable) return fail(transport, id, rpc::invalidParams, "", "A number in the request is too large to read.");
  if (!params.is_null() && !params.is_object())
    return fail(transport, id, rpc::invalidParams, "", "params must be an object.");
  // Calls are known by the id's value, so a cancellation finds them however
  // either wrote the number.
  std::string key = json::dump(*idIt);
  // The request is read once: its params move on to the handler, and the
  // rest of it goes now.
  json::release(parsed);
  dispatch(transport, id, key, name, std::move(params), std::move(batch), Weighed{std::move(room), weight});
}

void JsonRpcServer::dispatch(MessageTransport& transport, const std::string& id, const std::string& key,
                             const std::string& method, JSONValue params, std::shared_ptr<Batch> batch,
                             Weighed weighed) {
  const LetGo paramsGo{params};
  if (method == "initialize") {
    const JSONValue& asked = json::member(params, "protocolVersion");
    if (!asked.is_string())
      return fail(transport, id, rpc::invalidParams, "", "initialize needs the client's protocolVersion.");
    const std::string& wanted = asked.get_ref<const std::string&>();
    bool known =
        std::find(kMCPProtocolVersions.begin(), kMCPProtocolVersions.end(), wanted) != kMCPProtocolVersions.end();
    std::string agreed = known ? wanted : kMCPProtocolVersions.front();
    {
      std::lock_guard lock(mutex_);
      protocolVersion_ = agreed;
    }
    return reply(transport, id,
                 JSONValue{{"protocolVersion", agreed},
                           {"capabilities", identity_.capabilities},
                           {"serverInfo", {{"name", identity_.name}, {"version", identity_.version}}}});
  }
  if (method == "ping") return reply(transport, id, JSONValue::object());

  auto handler = handlers_.find(method);
  if (handler == handlers_.end()) return fail(transport, id, rpc::methodNotFound, "", "No method " + method + ".");

  auto stop = std::make_shared<std::stop_source>();
  auto call = std::make_shared<Call>();
  call->server = this;
  call->transport = &transport;
  call->id = id;
  call->method = method;
  call->params = std::move(params);
  call->info.protocolVersion = protocolVersion();
  call->info.stop = stop->get_token();
  if (auto after = after_.find(method); after != after_.end()) call->answered = after->second;
  call->forget = [this, key, stop] {
    std::lock_guard finished(mutex_);
    auto it = inFlight_.find(key);
    if (it != inFlight_.end() && it->second == stop) inFlight_.erase(it);
  };
  call->run = handler->second;
  call->batch = std::move(batch);
  {
    std::lock_guard lock(mutex_);
    inFlight_[key] = stop;
  }
  call->pool = &pool_;
  if (auto waits = waits_.find(method); waits != waits_.end()) {
    try {
      if (waits->second(call->params)) call->pool = &waiting_;
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(outstandingMutex_);
    ++outstanding_;
  }
  // Counted from its reading to its answer, wherever it waits or runs
  // meanwhile: one past the room is told so before it is queued.
  call->weight = weighed.bytes;
  call->info.room = weighed.room ? std::move(weighed.room) : takeRoom(weighed.bytes);
  if (!call->info.room) return refuse(call, CallPool::Taken::full);
  submit(call);
}

void JsonRpcServer::submit(const std::shared_ptr<Call>& call) {
  CallPool::Taken taken = CallPool::Taken::full;
  try {
    taken = call->pool->submit([this, call] { perform(call); });
  } catch (const std::bad_alloc&) {
  }
  if (taken != CallPool::Taken::queued) refuse(call, taken);
}

void JsonRpcServer::refuse(const std::shared_ptr<Call>& call, CallPool::Taken taken) {
  answerBusy(*call->transport, call->id, call->method, taken);
  finish(*call);
}

void JsonRpcServer::answerBusy(MessageTransport& transport, const std::string& id, const std::string& method,
                               CallPool::Taken taken) {
  if (auto busy = busy_.find(method); busy != busy_.end()) {
    try {
      return reply(transport, id, busy->second(taken == CallPool::Taken::noThread ? Refusal::noThread : Refusal::full));
    } catch (...) {
    }
  }
  fail(transport, id, rpc::serverBusy, "Server busy",
       taken == CallPool::Taken::noThread
           ? "The server can’t start a thread for the request now; send it again shortly."
           : "Too many requests are waiting; send it again once some are answered.");
}

bool JsonRpcServer::setAside(const std::shared_ptr<Call>& call) {
  if (!call->placed) {
    call->placed = true;
    auto placer = placers_.find(call->method);
    if (placer == placers_.end()) return false;
    std::optional<Aside> aside;
    try {
      aside = placer->second(call->params, call->info);
    } catch (...) {
    }
    if (!aside) return false;
    call->place = std::move(aside->place.key);
    call->state = std::move(aside->place.state);
    call->until = aside->until;
    call->stop = call->info.stop;
    call->lateResult = std::move(aside->late);
    call->cancelledResult = std::move(aside->cancelled);
    call->goesWhenLate = aside->goesWhenLate;
  }
  if (!call->state) return false;
  // Set before it is kept: the keeper may hand it on at once. Whether set
  // aside or not, it waits within its limit from when it was sent.
  call->info.waitsEnd = call->until;
  switch (aside_.holds(call)) {
    case SetAside::Held::kept:
      return true;
    case SetAside::Held::full:
      // As when the pool's queue is full: the client hears why at once.
      refuse(call, CallPool::Taken::full);
      return true;
    case SetAside::Held::goes:
      break;
  }
  return false;
}

void JsonRpcServer::perform(const std::shared_ptr<Call>& call) {
  // Nothing more is begun while the client leaves its answers untaken.
  waitForReader();
  MessageTransport& transport = *call->transport;
  const std::string& id = call->id;
  try {
    if (auto full = call->batch ? batchFull(*call->batch) : std::nullopt) {
      fail(transport, id, rpc::batchTooLarge, "Batch too large", *full);
    } else {
      if (call->params.is_null()) call->params = JSONValue::object();
      if (setAside(call)) return;
      call->info.waits = CallPool::lender();
      std::string result = call->run(call->params, call->info);
      json::release(call->params);
      call->params = JSONValue();
      call->info.waits.reset();
      // Before the answer: a client that sends the next line once it is
      // answered finds the memory back.
      giveBackAfter(std::exchange(call->weight, 0));
      replyText(transport, id, result);
    }
  } catch (const JsonRpcError& e) {
    fail(transport, id, e.code(), e.what(), e.detail());
  } catch (const std::bad_alloc&) {
    fail(transport, id, rpc::internalError, "", "The server ran out of memory for the request.");
  } catch (const std::exception& e) {
    fail(transport, id, rpc::internalError, "", e.what());
  } catch (...) {
    fail(transport, id, rpc::internalError, "");
  }
  finish(*call);
}

void JsonRpcServer::finish(Call& call) {
  if (call.state) aside_.ended(call);
  json::release(call.params);
  call.params = JSONValue();
  call.info.room.reset();
  call.forget();
  // What follows an answer never changes it.
  try {
    if (call.answered) call.answered();
  } catch (...) {
  }
  // The batch's answers go out once its last request lets go of it.
  call.batch.reset();
  {
    std::lock_guard lock(outstandingMutex_);
    --outstanding_;
  }
  answeredAll_.notify_all();
}

void JsonRpcServer::giveBackAfter(size_t bytes) {
  // The allocator keeps what it freed of a large request's many small
  // blocks for the process, resident, unless told to give it back.
  if (bytes >= kGiveBackFrom) ::malloc_trim(0);
}

std::shared_ptr<const void> JsonRpcServer::takeRoom(size_t bytes) {
  {
    std::lock_guard lock(room_->mutex);
    if (room_->held > 0 && bytes > room_->most - std::min(room_->most, room_->held)) return nullptr;
    room_->held += bytes;
  }
  // Not the request's own bytes: a hold whose end gives them back.
  static const char holds = 0;
  return std::shared_ptr<const void>(&holds, [room = room_, bytes](const void*) {
    {
      std::lock_guard lock(room->mutex);
      room->held -= std::min(room->held, bytes);
    }
    // Its last holder has let go of what it was counted for.
    giveBackAfter(bytes);
  });
}

size_t JsonRpcServer::mostBytesInFlight() {
  // Four lines at the line limit: far past what calls' arguments are (notes
  // and scripts of kilobytes, a thousand of them a few megabytes), and on a
  // machine with less than two gigabytes, an eighth of its memory, so that
  // the calls in flight never crowd out the rest of the program.
  constexpr size_t most = size_t(256) << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return most;
  return std::min(most, static_cast<size_t>(pages) / 8 * static_cast<size_t>(pageSize));
}

size_t JsonRpcServer::goingAtOnce() {
  const size_t room = pool_.room();
  return room - std::min(room, std::max<size_t>(1, room / 4));
}

void JsonRpcServer::drain() {
  {
    std::unique_lock lock(outstandingMutex_);
    answeredAll_.wait(lock, [&] { return outstanding_ == 0; });
  }
  pool_.drain();
  waiting_.drain();
}

}  // namespace korvessan
