// A stand-in of Anthropic's Messages API on 127.0.0.1 for the real Claude
// Code: it answers each streamed request with what `play` makes of the
// conversation so far (a call of Korvessan's script tool, under the name the
// program gives it in the request's tool list, or text), and keeps every
// request for the test's assertions.
#pragma once

#include "core/json/Json.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing::standin {

// The key the stand-ins take; any other is refused as the service would.
inline const std::string apiKey = "sk-ant-stand-in-0123456789";

// What a tool result says, as JSON when it is JSON (the script tool's answer
// is the script's return value), else as text.
inline std::string resultText(const JSONValue& block) {
  const JSONValue& content = block["content"];
  if (content.is_string()) return content.get<std::string>();
  std::string text;
  if (content.is_array())
    for (const JSONValue& part : content)
      if (part.value("type", "") == "text") text += part.value("text", "");
  return text;
}

// Every "id" of an "assets" list anywhere in a value.
inline void assetIDs(const JSONValue& v, std::vector<std::string>& out) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() == "assets" && it.value().is_array()) {
        for (const JSONValue& a : it.value())
          if (a.is_object() && a.contains("id") && a["id"].is_string()) out.push_back(a["id"].get<std::string>());
      } else {
        assetIDs(it.value(), out);
      }
    }
  } else if (v.is_array()) {
    for (const JSONValue& e : v) assetIDs(e, out);
  }
}

inline std::optional<JSONValue> parsedJSON(const std::string& text) {
  for (size_t start = text.find('{'); start != std::string::npos; start = text.find('{', start + 1)) {
    try {
      return json::parse(text.substr(start, text.rfind('}') - start + 1));
    } catch (...) {
    }
  }
  return std::nullopt;
}

// A server on 127.0.0.1 that keeps every request it is sent, each with the
// key of its header `keyHeader`: what the model services' stand-ins share.
class RecordingService {
public:
  struct Seen {
    std::string path;
    std::string key;
    JSONValue body;
  };

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Seen> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }

protected:
  using Answer = std::function<void(const httplib::Request&, httplib::Response&, const Seen&)>;
  // Answers a post with `answer` once it is kept, anything else with 404.
  RecordingService(std::string keyHeader, Answer answer) : keyHeader_(std::move(keyHeader)) {
    server_.Post(".*", [this, answer](const httplib::Request& req, httplib::Response& res) {
      JSONValue body;
      try {
        body = json::parse(req.body);
      } catch (...) {
      }
      Seen seen{req.path, req.get_header_value(keyHeader_), body};
      keep(seen);
      answer(req, res, seen);
    });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      keep({req.path, req.get_header_value(keyHeader_), JSONValue()});
      res.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Before the stand-in's own members go: a request may still be answered.
  void stopServing() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  ~RecordingService() { stopServing(); }

private:
  void keep(Seen s) {
    std::lock_guard guard(lock_);
    seen_.push_back(std::move(s));
  }

  std::string keyHeader_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Seen> seen_;
};

// A stand-in of the Messages API on 127.0.0.1.
class ModelStandIn : public RecordingService {
public:
  // One reply: text, or a call of the script tool.
  struct Turn {
    std::string text;
    std::optional<JSONValue> call;
  };
  // The editor's next step from the conversation so far.
  std::function<Turn(const JSONValue& request, const std::string& tool)> play;
  // Every request answered with this status (401, 529) when set.
  std::atomic<int> failWith{0};

  ModelStandIn()
      : RecordingService("x-api-key", [this](const httplib::Request& req, httplib::Response& res, const Seen& seen) {
          answer(req, res, seen);
        }) {}
  ~ModelStandIn() { stopServing(); }

  // Requests of the conversation with Korvessan's tools (not the sign-in
  // question or the program's own side requests).
  std::vector<Seen> conversation() {
    std::vector<Seen> out;
    for (auto& s : seen())
      if (!scriptTool(s.body).empty()) out.push_back(s);
    return out;
  }

  static std::string scriptTool(const JSONValue& body) {
    if (!body.is_object() || !body.contains("tools")) return {};
    for (const JSONValue& t : body["tools"]) {
      std::string name = t.value("name", "");
      if (name.size() >= 13 && name.compare(name.size() - 13, 13, "korvessan_run") == 0) return name;
    }
    return {};
  }

private:
  void answer(const httplib::Request& req, httplib::Response& res, const Seen& seen) {
    JSONValue body = seen.body;
    const std::string& key = seen.key;
    if (req.path.find("/v1/messages") != 0) {
      res.status = 404;
      res.set_content(R"({"type":"error","error":{"type":"not_found_error","message":"Not found"}})",
                      "application/json");
      return;
    }
    if (int status = failWith.load()) return fail(res, status);
    if (key != apiKey) return fail(res, 401);
    if (req.path.find("count_tokens") != std::string::npos) {
      res.set_content(R"({"input_tokens":100})", "application/json");
      return;
    }
    const std::string tool = scriptTool(body);
    Turn turn = tool.empty() || !play ? Turn{"Ready."} : play(body, tool);
    reply(res, body, turn, tool);
  }

  static void fail(httplib::Response& res, int status) {
    res.status = status;
    const char* type = status == 401 ? "authentication_error" : "overloaded_error";
    const char* message = status == 401 ? "invalid x-api-key" : "Overloaded";
    res.set_header("retry-after", "0");
    res.set_content(fmt(R"({"type":"error","error":{"type":"%s","message":"%s"}})", type, message), "application/json");
  }

  static std::string fmt(const char* pattern, const char* a, const char* b) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
  }

  void reply(httplib::Response& res, const JSONValue& request, const Turn& turn, const std::string& tool) {
    const int n = ++count_;
    const std::string model = request.value("model", "claude-stand-in");
    JSONValue block;
    if (turn.call)
      block = {{"type", "tool_use"}, {"id", "toolu_" + std::to_string(n)}, {"name", tool}, {"input", *turn.call}};
    else
      block = {{"type", "text"}, {"text", turn.text}};
    const std::string stop = turn.call ? "tool_use" : "end_turn";
    JSONValue usage = {{"input_tokens", 120}, {"output_tokens", 30}};
    if (!request.value("stream", false)) {
      res.set_content(json::dump({{"id", "msg_" + std::to_string(n)},
                                  {"type", "message"},
                                  {"role", "assistant"},
                                  {"model", model},
                                  {"content", JSONValue::array({block})},
                                  {"stop_reason", stop},
                                  {"stop_sequence", nullptr},
                                  {"usage", usage}}),
                      "application/json");
      return;
    }
    std::string out;
    auto event = [&](const std::string& name, const JSONValue& data) {
      out += "event: " + name + "\ndata: " + json::dump(data) + "\n\n";
    };
    event("message_start", {{"type", "message_start"},
                            {"message",
                             {{"id", "msg_" + std::to_string(n)},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"model", model},
                              {"content", JSONValue::array()},
                              {"stop_reason", nullptr},
                              {"stop_sequence", nullptr},
                              {"usage", {{"input_tokens", 120}, {"output_tokens", 1}}}}}});
    if (turn.call) {
      JSONValue start = block;
      start["input"] = JSONValue::object();
      event("content_block_start", {{"type", "content_block_start"}, {"index", 0}, {"content_block", start}});
      event("content_block_delta",
            {{"type", "content_block_delta"},
             {"index", 0},
             {"delta", {{"type", "input_json_delta"}, {"partial_json", json::dump(*turn.call)}}}});
    } else {
      event("content_block_start",
            {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
      event("content_block_delta",
            {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", turn.text}}}});
    }
    event("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}});
    event("message_delta", {{"type", "message_delta"},
                            {"delta", {{"stop_reason", stop}, {"stop_sequence", nullptr}}},
                            {"usage", {{"output_tokens", 30}}}});
    event("message_stop", {{"type", "message_stop"}});
    res.set_content(out, "text/event-stream");
  }

  std::atomic<int> count_{0};
};

// A stand-in of the Gemini API on 127.0.0.1 for the real Gemini CLI: it
// answers the streamed requests of the conversation that has Korvessan's
// tools with what `play` makes of the function responses sent back so far (a
// call of the script tool, under the name the program gives it, or text),
// the program's own side questions with a plain answer, and keeps every
// request.
class GeminiStandIn : public RecordingService {
public:
  using Turn = ModelStandIn::Turn;
  // The editor's next step from what Korvessan's tools answered so far.
  std::function<Turn(const std::vector<std::string>& results)> play;

  GeminiStandIn()
      : RecordingService("x-goog-api-key", [this](const httplib::Request& req, httplib::Response& res,
                                                  const Seen& seen) { answer(req, res, seen); }) {}
  ~GeminiStandIn() { stopServing(); }

  std::vector<Seen> conversation() {
    std::vector<Seen> out;
    for (auto& s : seen())
      if (!scriptTool(s.body).empty()) out.push_back(s);
    return out;
  }

  static std::string scriptTool(const JSONValue& body) {
    if (!body.is_object() || !body.contains("tools") || !body["tools"].is_array()) return {};
    for (const JSONValue& group : body["tools"])
      if (group.contains("functionDeclarations"))
        for (const JSONValue& f : group["functionDeclarations"]) {
          std::string name = f.value("name", "");
          if (name.size() >= 13 && name.compare(name.size() - 13, 13, "korvessan_run") == 0) return name;
        }
    return {};
  }

  // What Korvessan's tools answered, oldest first: each function response's
  // text, or its JSON when it carries no text.
  static std::vector<std::string> functionResults(const JSONValue& body) {
    std::vector<std::string> out;
    if (!body.contains("contents")) return out;
    for (const JSONValue& c : body["contents"])
      if (c.contains("parts") && c["parts"].is_array())
        for (const JSONValue& part : c["parts"])
          if (part.contains("functionResponse")) {
            std::string text;
            texts(part["functionResponse"]["response"], text);
            out.push_back(text.empty() ? json::dump(part["functionResponse"]["response"]) : text);
          }
    return out;
  }

private:
  static void texts(const JSONValue& v, std::string& out) {
    if (v.is_string()) {
      out += v.get<std::string>();
    } else if (v.is_object()) {
      for (const auto& [key, value] : v.items()) texts(value, out);
    } else if (v.is_array()) {
      for (const JSONValue& e : v) texts(e, out);
    }
  }

  void answer(const httplib::Request& req, httplib::Response& res, const Seen& seen) {
    JSONValue body = seen.body;
    const std::string& key = seen.key;
    if (key != apiKey) {
      res.status = 401;
      res.set_content(R"({"error":{"code":401,"message":"API key not valid.","status":"UNAUTHENTICATED"}})",
                      "application/json");
      return;
    }
    if (req.path.find(":countTokens") != std::string::npos) {
      res.set_content(R"({"totalTokens":100})", "application/json");
      return;
    }
    const std::string tool = scriptTool(body);
    Turn turn{"Ready."};
    if (!tool.empty() && play) {
      turn = play(functionResults(body));
    } else if (body.contains("generationConfig") &&
               body["generationConfig"].value("responseMimeType", "") == "application/json") {
      // The program's own question of who speaks next: the director.
      turn = {json::dump({{"reasoning", "The editor finished its turn."}, {"next_speaker", "user"}})};
    }
    JSONValue part = turn.call ? JSONValue{{"functionCall", {{"name", tool}, {"args", *turn.call}}}}
                               : JSONValue{{"text", turn.text}};
    JSONValue chunk = {
        {"candidates", JSONValue::array({{{"content", {{"role", "model"}, {"parts", JSONValue::array({part})}}},
                                          {"finishReason", "STOP"},
                                          {"index", 0}}})},
        {"usageMetadata", {{"promptTokenCount", 120}, {"candidatesTokenCount", 30}, {"totalTokenCount", 150}}},
        {"modelVersion", "gemini-stand-in"}};
    if (req.path.find(":streamGenerateContent") != std::string::npos)
      res.set_content("data: " + json::dump(chunk) + "\r\n\r\n", "text/event-stream");
    else
      res.set_content(json::dump(chunk), "application/json");
  }
};

// A stand-in of the Responses API on 127.0.0.1 for the real Codex CLI. The
// program offers the model one code tool, a script of JavaScript whose
// `tools` object holds the tool servers' tools; so each request of the job's
// conversation (the one that carries the job's result schema) is answered
// with what `play` makes of the scripts' outputs sent back so far: a script
// that calls Korvessan's script tool with the arguments `play` gives and
// passes its text back, or the job's result. Any other request (the sign-in
// question) gets a plain answer; a request without the key is refused as the
// service refuses it. Every request is kept.
class ResponsesStandIn : public RecordingService {
public:
  using Turn = ModelStandIn::Turn;
  // The editor's next step from what Korvessan's tools answered so far.
  std::function<Turn(const std::vector<std::string>& results)> play;
  // Korvessan's script tool as the program names it inside the code tool.
  std::string korvessanTool = "mcp__korvessan__korvessan_run";

  ResponsesStandIn()
      : RecordingService("authorization", [this](const httplib::Request& req, httplib::Response& res,
                                                 const Seen& seen) { answer(req, res, seen); }) {}
  ~ResponsesStandIn() { stopServing(); }

  // The job's requests: those asking for its result's schema.
  std::vector<Seen> conversation() {
    std::vector<Seen> out;
    for (auto& s : seen())
      if (isJob(s.body)) out.push_back(s);
    return out;
  }

  static bool isJob(const JSONValue& body) {
    return body.is_object() && body.contains("text") && body["text"].is_object() && body["text"].contains("format") &&
           body["text"]["format"].value("type", "") == "json_schema";
  }

  // The name of the code tool the request offers (a freeform tool whose
  // description names the `tools` object), in its tools or in an input item
  // of them; empty when it offers none.
  static std::string codeTool(const JSONValue& body) {
    std::string found;
    std::function<void(const JSONValue&)> look = [&](const JSONValue& v) {
      if (!found.empty()) return;
      if (v.is_object()) {
        if (v.value("type", "") == "custom" &&
            v.value("description", "").find("global `tools` object") != std::string::npos)
          found = v.value("name", "");
        for (const auto& [key, value] : v.items()) look(value);
      } else if (v.is_array()) {
        for (const JSONValue& e : v) look(e);
      }
    };
    if (body.is_object() && body.contains("tools")) look(body["tools"]);
    if (body.is_object() && body.contains("input")) look(body["input"]);
    return found;
  }

  // What the scripts passed back, oldest first: each code tool output's text.
  static std::vector<std::string> scriptOutputs(const JSONValue& body) {
    std::vector<std::string> out;
    if (!body.is_object() || !body.contains("input") || !body["input"].is_array()) return out;
    for (const JSONValue& item : body["input"])
      if (item.value("type", "") == "custom_tool_call_output") {
        std::string text;
        texts(item["output"], text);
        out.push_back(text);
      }
    return out;
  }

private:
  static void texts(const JSONValue& v, std::string& out) {
    if (v.is_string()) {
      out += v.get<std::string>();
    } else if (v.is_object()) {
      if (v.contains("text"))
        texts(v["text"], out);
      else if (v.contains("content"))
        texts(v["content"], out);
      else if (v.contains("output"))
        texts(v["output"], out);
    } else if (v.is_array()) {
      for (const JSONValue& e : v) texts(e, out);
    }
  }

  static std::string event(const JSONValue& data) {
    return "event: " + data.value("type", "") + "\ndata: " + json::dump(data) + "\n\n";
  }

  // A script that calls Korvessan's tool and passes back what it said.
  std::string script(const JSONValue& arguments) const {
    return "const said = await tools." + korvessanTool + "(" + json::dump(arguments) +
           ");\n"
           "text((said.content || []).filter(c => c.type === \"text\").map(c => c.text).join(\"\\n\"));\n";
  }

  void answer(const httplib::Request& req, httplib::Response& res, const Seen& seen) {
    if (req.path != "/v1/responses") {
      res.status = 404;
      return;
    }
    if (seen.key != "Bearer " + apiKey) {
      res.status = 401;
      res.set_content(
          R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","code":"invalid_api_key"}})",
          "application/json");
      return;
    }
    const std::string tool = codeTool(seen.body);
    Turn turn{"Ready."};
    if (isJob(seen.body) && !tool.empty() && play) {
      turn = play(scriptOutputs(seen.body));
      // Asked for the result's schema, the model answers with the object alone.
      if (!turn.call)
        if (auto result = parsedJSON(turn.text)) turn.text = json::dump(*result);
    }
    const int n = ++count_;
    const std::string id = "resp_" + std::to_string(n);
    JSONValue item =
        turn.call
            ? JSONValue{{"type", "custom_tool_call"},
                        {"id", "ctc_" + std::to_string(n)},
                        {"call_id", "call_" + std::to_string(n)},
                        {"name", tool},
                        {"input", script(*turn.call)},
                        {"status", "completed"}}
            : JSONValue{{"type", "message"},
                        {"id", "msg_" + std::to_string(n)},
                        {"role", "assistant"},
                        {"status", "completed"},
                        {"content",
                         JSONValue::array(
                             {{{"type", "output_text"}, {"text", turn.text}, {"annotations", JSONValue::array()}}})}};
    std::string out = event({{"type", "response.created"}, {"response", {{"id", id}}}});
    out += event({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", item}});
    out += event({{"type", "response.completed"},
                  {"response",
                   {{"id", id},
                    {"usage",
                     {{"input_tokens", 120},
                      {"input_tokens_details", {{"cached_tokens", 0}}},
                      {"output_tokens", 30},
                      {"output_tokens_details", {{"reasoning_tokens", 0}}},
                      {"total_tokens", 150}}}}}});
    res.set_content(out, "text/event-stream");
  }

  std::atomic<int> count_{0};
};

// The tool results of a request, in the conversation's order.
inline std::vector<std::string> toolResults(const JSONValue& request) {
  std::vector<std::string> results;
  for (const JSONValue& m : request["messages"])
    if (m.value("role", "") == "user" && m["content"].is_array())
      for (const JSONValue& b : m["content"])
        if (b.value("type", "") == "tool_result") results.push_back(resultText(b));
  return results;
}

}  // namespace korvessan::testing::standin
