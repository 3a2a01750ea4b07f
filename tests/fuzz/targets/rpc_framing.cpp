// The tool server's framing and nesting limit: the input is what a client
// writes on the server's standard input, read by the real line reader (with
// a small line limit, so refused lines and the skipping after them are
// reached) and answered by the real protocol layer with the catalog's
// argument check behind tools/call. Each line is served once as written and
// once as the arguments of a call, nested around it to a depth the first
// byte picks on either side of the limit, since byte-wise mutation alone
// rarely builds deep nesting. Every answer must itself be one JSON text.

#include "FuzzInput.hpp"

#include "core/json/JsonReading.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/server/JsonRpcServer.hpp"
#include "tools/server/StdioTransport.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <string>

using namespace korvessan;

namespace {

class Answers : public MessageTransport {
public:
  explicit Answers(MessageTransport& input) : input_(input) {}
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override {
    std::lock_guard lock(mutex_);
    try {
      json::parse(message);
    } catch (const KorvessanError&) {
      __builtin_trap();
    }
  }
  std::optional<std::string> receive() override { return input_.receive(); }

private:
  MessageTransport& input_;
  std::mutex mutex_;
};

std::string nestedCall(std::string_view line, int depth, bool objects) {
  std::string text = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"korvessan_inspect",)"
                     R"("arguments":{"x":)";
  for (int i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
  text.append(line.empty() ? std::string_view("1") : line);
  for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text + "}}}\n";
}

void serve(const std::string& bytes) {
  int fd = ::memfd_create("rpc-framing", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  StdioTransport lines(fd, -1, 4096);
  Answers transport(lines);
  JsonRpcServer server(ServerIdentity{"korvessan", "fuzz"});
  server.on("tools/list", [](const JSONValue&, const RequestInfo&) {
    JSONValue tools = JSONValue::array();
    for (const auto& definition : ToolCatalog::definitions()) tools.push_back(definition.name);
    return JSONValue{{"tools", tools}};
  });
  server.on("tools/call", [](const JSONValue& params, const RequestInfo&) {
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
      throw JsonRpcError(rpc::invalidParams, "A tool call names its tool.");
    ToolCatalog::validate(params.value("arguments", JSONValue::object()), params["name"].get<std::string>());
    return JSONValue{{"arguments", params.value("arguments", JSONValue::object())}};
  });
  // The server's own reading loop, without its wait for calls in flight at
  // the end, which would only slow the fuzzer down.
  for (;;) {
    std::optional<std::string> message;
    try {
      message = transport.receive();
    } catch (const MessageRefused&) {
      continue;
    }
    if (!message) break;
    server.handle(*message, transport);
  }
  server.drain();
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::text(data, size);
  serve(std::string(input));
  if (input.empty()) return 0;
  const uint8_t pick = data[0];
  const int depth = json::maxDepth - 64 + (pick >> 1);  // 192 to 319 around the call's own levels
  const bool objects = pick & 1;
  std::string nested;
  input.remove_prefix(1);
  while (!input.empty()) {
    size_t end = input.find('\n');
    nested += nestedCall(input.substr(0, end), depth, objects);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  serve(nested);
  return 0;
}
