/*
 * Checks that the catalog's argument check and ajv reach the same decision on a large table of
 * tool arguments. The table is grown from each tool's own input schema: a valid value with just
 * the required members is built, then changed one part at a time and mixed with fixed probes. Each
 * argument set is judged here first, then schemas and sets go through a temporary file to a node
 * script, whose answers come back as JSON. The two answer lists are compared by index, so they
 * must stay in the same order.
 */
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

using namespace korvessan;
namespace catalog = korvessan::ToolCatalog;

namespace {

// Values of every kind, at and around the bounds the catalog uses.
std::vector<JSONValue> probes() {
  // 3.0 stands beside 2.5 because a number without a fraction counts as whole however it is
  // written; 0 and 1 sit on inclusive bounds, with -0.1 and 1.5 just outside.
  return {JSONValue("text"),
          JSONValue(""),
          JSONValue(2.5),
          JSONValue(3.0),
          JSONValue(-1),
          JSONValue(0),
          JSONValue(1),
          JSONValue(1.5),
          JSONValue(-0.1),
          JSONValue(1e300),
          JSONValue(true),
          JSONValue(nullptr),
          JSONValue::array(),
          JSONValue::object(),
          json::parse(R"({"x": 1})"),
          json::parse(R"(["a", 1])")};
}

// Gives a shared null for a missing keyword or a schema that is not an object, so callers can ask
// is_array() or is_null() at once without checking for presence.
const JSONValue& keyword(const JSONValue& schema, const char* name) {
  static const JSONValue none;
  return schema.is_object() && schema.contains(name) ? schema[name] : none;
}

// One value the schema accepts.
JSONValue sample(const JSONValue& schema) {
  // anyOf and enum come before type, since either one settles the value on its own; the first
  // alternative is enough for one accepted value.
  if (keyword(schema, "anyOf").is_array()) return sample(keyword(schema, "anyOf")[0]);
  if (keyword(schema, "enum").is_array()) return keyword(schema, "enum")[0];
  const JSONValue& type = keyword(schema, "type");
  if (!type.is_string()) return 1;
  std::string kind = type.get<std::string>();
  if (kind == "object") {
    JSONValue out = JSONValue::object();
    const JSONValue& properties = keyword(schema, "properties");
    // Optional members are left out. A record requiring a value with minimum 0 and a timescale
    // with minimum 1 yields {"timescale": 1, "value": 0}.
    if (keyword(schema, "required").is_array())
      for (const auto& name : keyword(schema, "required"))
        out[name.get<std::string>()] = sample(properties[name.get<std::string>()]);
    return out;
  }
  if (kind == "array") {
    JSONValue out = JSONValue::array();
    if (!keyword(schema, "items").is_null()) out.push_back(sample(keyword(schema, "items")));
    return out;
  }
  if (kind == "string") return "a";
  if (kind == "boolean") return true;
  return keyword(schema, "minimum").is_number() ? keyword(schema, "minimum") : JSONValue(0);
}

// Values near the schema's edge: the probes, and the sample with each part
// changed in turn, down to `depth` levels.
void variants(const JSONValue& schema, int depth, std::vector<JSONValue>& out) {
  for (auto& p : probes()) out.push_back(std::move(p));
  out.push_back(sample(schema));
  // At depth 0 a schema adds 17 values, the 16 probes and one sample. An object with two required
  // plain integers at depth 1, and no schema for additional members, adds 17 + 2 × 17 + 2 + 1 =
  // 54.
  if (depth <= 0) return;
  if (keyword(schema, "anyOf").is_array()) {
    for (const auto& alternative : keyword(schema, "anyOf")) variants(alternative, depth - 1, out);
    return;
  }
  if (keyword(schema, "enum").is_array()) {
    for (const auto& word : keyword(schema, "enum")) out.push_back(word);
    out.push_back("zzz");
    return;
  }
  const JSONValue& type = keyword(schema, "type");
  if (type == "object") {
    JSONValue base = sample(schema);
    const JSONValue& properties = keyword(schema, "properties");
    if (properties.is_object())
      for (auto it = properties.begin(); it != properties.end(); ++it) {
        // One member changes while the rest keep their sample values, so a disagreement points at
        // that member.
        std::vector<JSONValue> values;
        variants(*it, depth - 1, values);
        for (auto& v : values) {
          JSONValue changed = base;
          changed[it.key()] = std::move(v);
          out.push_back(std::move(changed));
        }
      }
    if (keyword(schema, "required").is_array())
      for (const auto& name : keyword(schema, "required")) {
        JSONValue without = base;
        without.erase(name.get<std::string>());
        out.push_back(std::move(without));
      }
    JSONValue extra = base;
    extra["zz unknown"] = 1;
    out.push_back(std::move(extra));
    if (keyword(schema, "additionalProperties").is_object()) {
      std::vector<JSONValue> values;
      variants(keyword(schema, "additionalProperties"), depth - 1, values);
      for (auto& v : values) {
        JSONValue changed = base;
        changed["note-7"] = std::move(v);
        out.push_back(std::move(changed));
      }
    }
  } else if (type == "array" && !keyword(schema, "items").is_null()) {
    std::vector<JSONValue> values;
    variants(keyword(schema, "items"), depth - 1, values);
    // A valid item comes first, so the changed one sits at index 1 and a check that looked only at
    // the first item would be noticed.
    for (auto& v : values) out.push_back(JSONValue::array({sample(keyword(schema, "items")), std::move(v)}));
  }
}

// Runs a program without a shell and returns what it wrote to its output.
std::pair<std::string, int> runProgram(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on its standard output does
  // not inherit the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return {"", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read loop, or read would never see end of file and
  // the loop would hang.
  close(fds[1]);
  std::string out;
  // Output is drained before waitpid; a child writing more than the pipe holds would otherwise
  // block while the parent waits for it to exit.
  if (rc == 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = -1;
  if (rc == 0) waitpid(pid, &status, 0);
  return {out, rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

// ajv, an outside JSON Schema checker, compiles every tool schema in strict
// mode and decides a large table of argument sets as our check does.
TEST(AjvAgreement, EverySchemaCompilesAndEveryDecisionAgrees) {
  JSONValue tools = JSONValue::object();
  JSONValue cases = JSONValue::array();
  std::vector<bool> ours;
  // Adds one entry to both cases and ours whether the set is accepted or refused, which keeps
  // their indexes matched. Only KorvessanError counts as a refusal; another exception fails the
  // test.
  auto add = [&](const std::string& tool, const JSONValue& arguments) {
    bool accepted = true;
    try {
      catalog::validate(arguments, tool);
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_arguments");
      accepted = false;
    }
    cases.push_back({{"tool", tool}, {"arguments", arguments}});
    ours.push_back(accepted);
  };
  for (const auto& definition : catalog::definitions()) {
    tools[definition.name] = definition.inputSchema;
    std::vector<JSONValue> values;
    // Deep enough to reach the members of an edit function's grade or heard parts.
    variants(definition.inputSchema, definition.name == "korvessan_edit" ? 5 : 4, values);
    for (const auto& v : values) add(definition.name, v);
  }
  // Shapes the generated table does not reach.
  add("korvessan_edit", json::parse(R"({"operations": [{"at": {"bar": 9, "beat": 3}}, {"at": {"bar": -1}}]})"));
  add("korvessan_edit", json::parse(R"({"operations": [{"heard": {"Drums": [{"start": 0, "end": 4}], "Bass": []}}]})"));
  add("korvessan_edit", json::parse(R"({"operations": [{"to": {"before": "c", "at": "x"}}, {"endOn": {"cut": 1}}]})"));
  add("korvessan_edit", json::parse(R"({"operations": [{"range": {"start": {"value": 1, "timescale": 600}}}]})"));
  add("korvessan_add_comment", json::parse(R"({"text": "é", "region": {"x": 0, "y": 0, "width": 1, "height": 1}})"));
  add("korvessan_brief", json::parse(R"({"projectPath": "/films/a.korvessan"})"));

  auto dir = std::filesystem::temp_directory_path() / "korvessan-ajv-XXXXXX";
  std::string folder = dir.string();
  // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer, and later
  // paths must be built from folder, not dir.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string input = folder + "/cases.json";
  {
    // The inner scope closes the stream, flushing the file before node opens it.
    std::ofstream file(input);
    file << json::dump({{"tools", tools}, {"cases", cases}});
  }
  auto [output, rc] = runProgram({"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/ajv-agreement.mjs", input});
  std::filesystem::remove_all(folder);
  ASSERT_EQ(rc, 0) << "node could not run the ajv script (is tests/js installed?)";
  JSONValue result = json::parse(output);
  EXPECT_EQ(result["compileErrors"], JSONValue::array());
  ASSERT_EQ(result["accepted"].size(), ours.size());
  size_t accepted = 0, disagreements = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    accepted += ours[i];
    // Only the first ten disagreements are printed, but the counter goes on, so the total checked
    // below is exact.
    if (result["accepted"][i] != JSONValue(ours[i]) && ++disagreements <= 10)
      ADD_FAILURE() << cases[i]["tool"] << " " << json::dump(cases[i]["arguments"]) << ": ours "
                    << (ours[i] ? "accepts" : "refuses") << ", ajv " << result["accepted"][i];
  }
  EXPECT_EQ(disagreements, 0u);
  // The table must exercise both answers in quantity.
  EXPECT_GT(accepted, 1000u);
  // Without a floor on both sides, two checks that accepted everything would agree and pass.
  EXPECT_GT(ours.size() - accepted, 1000u);
  RecordProperty("cases", static_cast<int>(ours.size()));
}
