// The tool server's protocol layer: each line of the input is one message,
// answered by the real server with the catalog's listing and argument check
// behind tools/list and tools/call.

#include "FuzzInput.hpp"

#include "tools/catalog/ToolCatalog.hpp"
#include "tools/server/JsonRpcServer.hpp"

#include <mutex>
#include <vector>

using namespace korvessan;

namespace {

class Lines : public MessageTransport {
public:
  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override {
    std::lock_guard lock(mutex_);
    // Every answer must itself be one JSON text.
    try {
      json::parse(message);
    } catch (const KorvessanError&) {
      __builtin_trap();
    }
  }
  std::optional<std::string> receive() override { return std::nullopt; }

private:
  std::mutex mutex_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    return JSONValue::object();
  });
  Lines transport;
  std::string_view input = fuzz::text(data, size);
  while (!input.empty()) {
    size_t end = input.find('\n');
    server.handle(std::string(input.substr(0, end)), transport);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  server.drain();
  return 0;
}
