#pragma once

// The client side of one agent client protocol conversation, as a value: it
// makes the opening messages and, for each line the agent writes, the events
// for the runner, the messages to write back and whether it is over.

#include "editor/programs/SignInCheck.hpp"
#include "editor/streams/StreamEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ACPConversation {
public:
  struct Server {
    std::string command;  // empty: no tool server offered
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  };

  // The folder the agent may write in, and the decisions on its requests.
  struct Permissions {
    std::filesystem::path folder;

    bool allows(const JSONValue& call) const;
    bool writable(const std::string& path) const;
  };

  struct Step {
    std::vector<StreamEvent> events;
    std::vector<JSONValue> send;
    bool done = false;
  };

  struct CheckStep {
    std::vector<JSONValue> send;
    std::optional<SignInCheck> verdict;
  };

  std::filesystem::path cwd;
  Server server;
  std::string prompt;
  std::string wholeJob;
  std::optional<std::string> resume;
  Permissions permissions;
  std::optional<std::string> sessionID;
  bool done = false;
  int64_t nextID = 1;
  std::map<int64_t, std::string> waiting;
  bool loading = false;
  std::string message;
  std::map<std::string, JSONValue> calls;
  std::set<std::string> started;
  std::set<std::string> informed;
  std::set<std::string> ended;

  std::vector<JSONValue> start();
  Step receive(std::string_view line);
  CheckStep checkStep(std::string_view line);
  std::optional<JSONValue> cancel() const;
  // Compact JSON with "/" written "\/", and a line feed.
  static std::string line(const JSONValue& message);

  // The version sent as client information: the build's, else "dev".
  static std::string appVersion();

  // Reading tool calls (also used to report them).
  static std::string name(const JSONValue& call);
  static std::vector<std::string> paths(const JSONValue& call);
  static std::string resolved(const std::filesystem::path& path);
  static bool looksLikeWeb(const JSONValue& call);
  static JSONValue merged(const JSONValue& old, const JSONValue& update);
  // The program's own tool names, from the tool catalog, made once.
  static const std::set<std::string>& korvessanTools();
  static bool isKorvessanTool(std::string_view name);
  // The name the tool server is offered to the agent under.
  static constexpr std::string_view serverName = "korvessan";
  // Whether the call names one of the program's tools exactly as the agent
  // knows it from that server (its name, title or input's "tool"), never by
  // a mention inside other text.
  static bool callsKorvessanTool(const JSONValue& call);

  // The longest message text kept, and what is left once it grows past it.
  static constexpr size_t messageLimit = 200'000;
  static constexpr size_t messageKeep = 100'000;

private:
  JSONValue request(const std::string& method, JSONValue params);
  JSONValue say(const std::string& text);
  JSONValue mcpServers() const;
  JSONValue sessionNew();
  std::vector<StreamEvent> update(JSONValue u);
  Step failed(const std::string& method, const JSONValue& error);
  JSONValue answer(const std::string& method, const JSONValue& id, const JSONValue& params);
  static JSONValue input(const JSONValue& call);
  static std::string output(const JSONValue& call);
};

}  // namespace korvessan
