#pragma once

// Tool calls through the MCP SDK's own client (tests/js/call-tools.mjs)
// against the real `korvessan mcp --project <film>`, and the shapes of its
// answers.

#include "Subprocess.hpp"

#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvessan::testing::sdk {

// Runs the calls in order in one server; answers [{isError, value}]. The
// calls file is written into `scratch`.
inline JSONValue callTools(const std::filesystem::path& scratch, const std::filesystem::path& film,
                           const JSONValue& calls) {
  std::filesystem::path file = scratch / "calls.json";
  std::ofstream(file) << json::dump(calls);
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/call-tools.mjs";
  auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), file.string()}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? json::parse(run.out) : JSONValue::array();
}

inline JSONValue call(const std::string& name, JSONValue arguments = JSONValue::object()) {
  return JSONValue{{"name", name}, {"arguments", std::move(arguments)}};
}

inline JSONValue refusal(const std::string& code, const std::string& message) {
  return JSONValue{{"isError", true}, {"value", {{"code", code}, {"message", message}}}};
}

inline JSONValue answered(JSONValue value) {
  return JSONValue{{"isError", false}, {"value", std::move(value)}};
}

}  // namespace korvessan::testing::sdk
