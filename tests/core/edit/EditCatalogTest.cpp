/*
 * Holds the editing catalogue to its published contents: operations, effects, transitions and
 * errors, along with the JSON answer built from them. Exact counts and orders are pinned, so
 * adding or moving an entry means updating several numbers here. The last test turns the JSON
 * answer into schemas plus sample arguments with known verdicts, hands them to a node script
 * through a temporary file, and compares the verdicts by position. That test needs node and the
 * installed script packages.
 */
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/json/Coding.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

// POSIX leaves this declaration to the program. It is passed on so the child runs with the same
// environment as the test.
extern char** environ;

using namespace korvessan;
namespace cat = korvessan::EditCatalog;

namespace {

// Throws on an unknown name, so a renamed operation fails with that name in the message. The
// reference points into the catalogue's own table and isn't a copy.
const cat::Operation& find(const std::string& name) {
  for (const auto& o : cat::operations())
    if (o.op == name) return o;
  throw std::runtime_error("no operation " + name);
}

// Returns what the program wrote to standard output together with its exit code. The code is -1
// when the pipe or the start fails, or when the program ends by a signal. The arguments are taken
// by value because argv needs writable strings that live until the spawn.
std::pair<std::string, int> runProgram(std::vector<std::string> args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {"", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the pipe's write end becomes standard output, and the read end is closed because
  // only the parent reads.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The spawn call finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own write end before reading. While it stays open, read never
  // reports the end and the loop below would hang. After a failed spawn, this also makes the loop
  // finish at once.
  close(pipeFds[1]);
  std::string out;
  char buffer[65536];
  // The output is drained before waiting for the child. The other order could deadlock: a child
  // whose output fills the pipe blocks until somebody reads.
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  // Waits only if a child was started. Otherwise pid is still 0, which waitpid takes to mean any
  // child in the process group.
  if (rc == 0) waitpid(pid, &status, 0);
  return {out, rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(EditCatalog, SignaturesParseIntoArguments) {
  using A = cat::Argument;
  // A signature is split at spaces, and extra spaces are ignored. A "?" after the name makes the
  // argument optional, a colon introduces the type, and a missing type means string. Braces and
  // brackets stay together as one type, and "madeID|assetID" stays one name.
  EXPECT_EQ(
      cat::op("x", "Story", "assetID track?:track  assetID? heard:{part:[{start,end}]} madeID|assetID", "").arguments,
      (std::vector<A>{{"assetID", "string", true},
                      {"track", "track", false},
                      {"assetID", "string", false},
                      {"heard", "{part:[{start,end}]}", true},
                      {"madeID|assetID", "string", true}}));
  EXPECT_EQ(find("trim").arguments, (std::vector<A>{{"clipID", "string", true},
                                                    {"edge", "head|tail", true},
                                                    {"frames", "int", true},
                                                    {"ripple", "bool", false},
                                                    {"snap", "blink|action|pause", false}}));
  EXPECT_EQ(find("removeEffect").arguments, (std::vector<A>{{"effectID", "string", true}}));
  EXPECT_EQ(find("removeTransition").arguments, (std::vector<A>{{"editPoint", "string", true}}));
  EXPECT_EQ(find("syncSound").arguments, (std::vector<A>{{"clipID", "string", true}, {"assetID", "string", false}}));
  // The "?" inside the braces belongs to the type, so the argument itself is still required.
  EXPECT_EQ(find("move").arguments[1], (A{"to", "{at|before|after,track?}", true}));
  const auto& music = find("placeMusic").arguments;
  ASSERT_EQ(music.size(), 7u);
  EXPECT_EQ(music[0], (A{"madeID|assetID", "string", true}));
  // Quotes and bars in a type are kept as written; only the "?" on the name was consumed.
  EXPECT_EQ(music[4], (A{"fit", "true|seconds|\"cut\"", false}));
  EXPECT_EQ(find("audio").arguments[0], (A{"assetID|clipID", "string", true}));
}

TEST(EditCatalog, TablesHaveTheirEntriesInOrder) {
  const auto& ops = cat::operations();
  ASSERT_EQ(ops.size(), 49u);
  EXPECT_EQ(ops.front().op, "insert");
  EXPECT_EQ(ops.back().op, "duplicateSequence");
  // Group runs: Story 1-16, Picture 17-22, Techniques 23, Picture 24-31, Layers 32-37,
  // Sound 38-44, Finishing 45-47, Film 48-49.
  std::vector<std::pair<std::string, size_t>> runs;
  // Only neighbours with the same group are counted together, which is why Picture appears twice.
  // The sizes add up to 16+6+1+8+6+7+3+2 = 49.
  for (const auto& o : ops)
    if (runs.empty() || runs.back().first != o.group)
      runs.push_back({o.group, 1});
    else
      ++runs.back().second;
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, size_t>>{{"Story", 16},
                                                               {"Picture", 6},
                                                               {"Techniques", 1},
                                                               {"Picture", 8},
                                                               {"Layers", 6},
                                                               {"Sound", 7},
                                                               {"Finishing", 3},
                                                               {"Film", 2}}));
  std::set<std::string> names;
  for (const auto& o : ops) {
    names.insert(o.op);
    SCOPED_TRACE(o.op);
    // The Linux build draws with GLSL and analyses pictures with OpenCV.
    EXPECT_EQ(o.does.find("Metal"), std::string::npos);
    EXPECT_EQ(o.does.find(".metal"), std::string::npos);
    EXPECT_EQ(o.does.find("Vision"), std::string::npos);
    EXPECT_FALSE(o.does.empty());
  }
  // A set drops repeats, so 49 entries here mean that no two operations share a name.
  EXPECT_EQ(names.size(), 49u);
  EXPECT_NE(find("transition").does.find("params.file \"Transitions/<name>.glsl\""), std::string::npos);
  // The two operations must take the same arguments, in the same order and with the same optional
  // marks.
  EXPECT_EQ(find("insert").arguments, find("overwrite").arguments);
  EXPECT_EQ(find("loudness").does.substr(0, 25), "Measures the whole mix an");
  EXPECT_NE(find("loudness").does.find("Settings \u203a Cutting\u2019s"), std::string::npos);

  const auto& errors = cat::errors();
  ASSERT_EQ(errors.size(), 15u);
  EXPECT_EQ(errors.front().code, "scene_locked");
  EXPECT_EQ(errors.back().code, "no_screen");
  EXPECT_EQ(errors[2], (cat::ErrorCase{"stale_revision", "baseEditRevision isn't current."}));
}

TEST(EditCatalog, EffectsAndTransitions) {
  std::vector<std::string> names;
  for (const auto& e : cat::effects()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"transform",
                                             "blend",
                                             "mask",
                                             "card",
                                             "place",
                                             "pixelGrid",
                                             "backdrop",
                                             "blur",
                                             "sharpen",
                                             "stabilize",
                                             "pin",
                                             "filter.blackAndWhite",
                                             "filter.splitTone",
                                             "filter.fade",
                                             "filter.halation",
                                             "filter.bloom",
                                             "filter.soften",
                                             "filter.chromaticAberration",
                                             "filter.vignette",
                                             "filter.grain",
                                             "filter.gateWeave",
                                             "filter.letterbox",
                                             "shader"}));
  // Lookup is case-sensitive and gives a null pointer for an unknown name, so the next lines
  // assert before they dereference.
  EXPECT_EQ(cat::effect("Blur"), nullptr);
  ASSERT_NE(cat::effect("filter.grain"), nullptr);
  const auto& grain = *cat::effect("filter.grain");
  ASSERT_EQ(grain.params.size(), 2u);
  EXPECT_EQ(grain.params[1].defaultValue, JSONValue("fine"));
  EXPECT_EQ(grain.note, "The look's grain filter on this clip alone, apart from the director's look.");
  const auto& letterbox = *cat::effect("filter.letterbox");
  EXPECT_FALSE(letterbox.keys);
  ASSERT_EQ(letterbox.params.size(), 1u);
  EXPECT_EQ(letterbox.params[0].name, "option");
  EXPECT_EQ(cat::effect("filter.bloom")->params.size(), 1u);
  // Index 10 is the place of "pin" in the name list above; the separate accessor has to give an
  // equal effect.
  EXPECT_EQ(cat::effects()[10], cat::pin());
  ASSERT_EQ(cat::pin().params.size(), 8u);
  // The eight parameters are x and y for each of four corners in the order tl, tr, br, bl, so
  // index 5 is the y of the third corner.
  EXPECT_EQ(cat::pin().params[5].name, "br.y");
  EXPECT_EQ(cat::pin().params[5].defaultValue, JSONValue(1.0));
  EXPECT_EQ(cat::pin().params[0].rangeText(), "-1\u20132");
  const auto& crop = cat::effect("transform")->params[5];
  // Crop has one default object for its sides, while its range applies to each side separately.
  EXPECT_TRUE(crop.defaultValue->is_object());
  EXPECT_EQ(crop.rangeText(), "0\u20130.5");
  EXPECT_EQ(cat::effect("transform")->params[0].rangeText(), "0.1\u20138");
  EXPECT_EQ(cat::effect("transform")->params[3].rangeText(), "-180\u2013180");
  EXPECT_EQ(cat::effect("blur")->params[0].rangeText(), "0\u2013100");
  // A parameter built without bounds reads as a range from 0 to 0.
  EXPECT_EQ(cat::Param("t", "text").rangeText(), "0\u20130");
  EXPECT_EQ(cat::effect("shader")->note,
            "Your GLSL function in Effects/<name>.glsl; its header declares the rest of its parameters.");

  // JSON form leaves absent optionals out and reads back to the same value.
  EXPECT_EQ(encode(cat::effect("card")->params[3]),
            json::parse(R"({"name":"background","kind":"text","keyable":false})"));
  // A default of false is still a default and must be written; only an absent one is left out.
  EXPECT_EQ(encode(cat::effect("mask")->params[6])["defaultValue"], JSONValue(false));
  EXPECT_TRUE(encode(cat::effect("blend")->params[0]).contains("choices"));
  // Runs over the whole table, so a field added to an effect but forgotten in encoding or decoding
  // shows up as soon as an entry uses it.
  for (const auto& e : cat::effects()) EXPECT_EQ(decode<cat::Effect>(encode(e)), e) << e.name;
  for (const auto& o : cat::operations()) EXPECT_EQ(decode<cat::Operation>(encode(o)), o) << o.op;

  EXPECT_EQ(cat::transitions(), (std::vector<std::string>{"dissolve", "dipToBlack", "dipToWhite", "push", "slide",
                                                          "whip", "zoom", "wipe", "iris", "shader"}));
  // Null covers more than unknown names: dissolve and shader are listed as transitions but have no
  // built-in entry, while whip has one with three parameters.
  EXPECT_EQ(cat::builtInTransition("dissolve"), nullptr);
  EXPECT_EQ(cat::builtInTransition("shader"), nullptr);
  ASSERT_NE(cat::builtInTransition("whip"), nullptr);
  EXPECT_EQ(cat::builtInTransition("whip")->params.size(), 3u);
  EXPECT_EQ(cat::pinCorners(), (std::vector<std::string>{"tl", "tr", "br", "bl"}));
}

TEST(EditCatalog, TablesAreBuiltOnceAcrossThreads) {
  // Sized before the threads start, so each thread writes its own slot and needs no lock. The
  // slots are compared only after all threads have joined.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &cat::transitions(); });
  for (auto& t : threads) t.join();
  // Equal addresses mean that every thread was given the same table, not an equal copy.
  for (const void* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(cat::transitions().size(), 10u);
}

TEST(EditCatalog, AnswerHasItsEightMembers) {
  JSONValue custom = json::parse(R"({"name":"glow"})");
  // The first argument supplies customEffects and the second customEffectProblems. An empty list
  // still appears in the answer as an empty array.
  JSONValue answer = cat::json({custom}, {});
  std::vector<std::string> keys;
  for (auto it = answer.begin(); it != answer.end(); ++it) keys.push_back(it.key());
  // The JSON object iterates its keys in sorted order, so this list is alphabetical and fails on
  // any added or missing member.
  EXPECT_EQ(keys, (std::vector<std::string>{"blendModes", "conventions", "customEffectProblems", "customEffects",
                                            "effects", "errors", "operations", "transitions"}));
  EXPECT_EQ(answer["operations"].size(), 49u);
  EXPECT_EQ(answer["effects"].size(), 23u);
  EXPECT_EQ(answer["customEffects"], JSONValue::array({custom}));
  EXPECT_EQ(answer["customEffectProblems"], JSONValue::array());
  EXPECT_EQ(answer["blendModes"].size(), 5u);
  EXPECT_EQ(answer["errors"].size(), 15u);
  EXPECT_EQ(answer["conventions"].size(), 5u);
  EXPECT_EQ(answer["conventions"]["editPoint"], "\"<left clip>|<right clip>\", ids from korvessan_timeline.");
  const auto& transitions = answer["transitions"];
  ASSERT_EQ(transitions.size(), 10u);
  // Dissolve carries a standard OTIO name; the others checked here put "Korvessan_" before their
  // type.
  EXPECT_EQ(transitions[0], json::parse(R"({"type":"dissolve","otio":"SMPTE_Dissolve"})"));
  EXPECT_EQ(transitions[1], json::parse(R"({"type":"dipToBlack","otio":"Korvessan_dipToBlack"})"));
  EXPECT_EQ(transitions[3]["params"].size(), 2u);
  EXPECT_EQ(transitions[9]["otio"], "Korvessan_shader");
  // The shader transition has no parameter list to publish, so the key is left out and its
  // description names the file to write instead.
  EXPECT_FALSE(transitions[9].contains("params"));
  EXPECT_NE(transitions[9]["does"].get<std::string>().find("Transitions/<name>.glsl"), std::string::npos);
  // The same snap argument as in the signature test, now in its JSON form, where required is
  // written even when false.
  EXPECT_EQ(answer["operations"][6]["arguments"][4],
            json::parse(R"({"name":"snap","type":"blink|action|pause","required":false})"));
}

// ajv, an outside JSON Schema checker, compiles the argument schemas the catalogue
// describes (one per operation, one per effect and built-in transition) and
// decides them as the catalogue says: every default within its own range, an
// operation's required arguments required.
TEST(EditCatalog, AjvAcceptsTheArgumentSchemasItDescribes) {
  JSONValue answer = cat::json({}, {});
  JSONValue schemas = JSONValue::object();
  JSONValue cases = JSONValue::array();
  std::vector<bool> expected;
  // Adds a case and its verdict together. The results are matched by index alone, so the two lists
  // must grow in step.
  auto add = [&](const std::string& tool, JSONValue args, bool accept) {
    cases.push_back({{"tool", tool}, {"arguments", std::move(args)}});
    expected.push_back(accept);
  };
  for (const auto& o : answer["operations"]) {
    JSONValue properties = JSONValue::object();
    JSONValue required = JSONValue::array();
    JSONValue full = JSONValue::object();
    for (const auto& a : o["arguments"]) {
      std::string name = a["name"];
      // An empty schema accepts any value, so the 1 given to every argument below is fine whatever
      // its type. These cases test names and required marks, not types.
      properties[name] = JSONValue::object();
      full[name] = 1;
      if (a["required"].get<bool>()) required.push_back(name);
    }
    std::string tool = "op." + o["op"].get<std::string>();
    schemas[tool] = {
        {"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}};
    add(tool, full, true);
    // Leaves out one required argument at a time, each from a full copy, so that one absence must
    // be enough for a refusal.
    for (const auto& name : required) {
      JSONValue missing = full;
      missing.erase(name.get<std::string>());
      add(tool, missing, false);
    }
    // Refused because the schema allows no additional properties. This holds even for an operation
    // that requires nothing.
    add(tool, {{"notAnArgument", 1}}, false);
  }
  // Translates one catalogue parameter into a schema. A kind not named here gets no type, only its
  // bounds or choices if it has them.
  auto paramSchema = [](const JSONValue& p) {
    std::string kind = p["kind"];
    JSONValue s = JSONValue::object();
    if (kind == "number") s["type"] = "number";
    if (kind == "bool") s["type"] = "boolean";
    if (kind == "text" || kind == "choice") s["type"] = "string";
    // A crop value is an object, so the bounds go on each of its members. Placed on the object
    // itself, minimum and maximum would have no effect, since they apply to numbers.
    if (kind == "crop") {
      JSONValue side = {{"type", "number"}, {"minimum", p["min"]}, {"maximum", p["max"]}};
      s = {{"type", "object"}, {"additionalProperties", side}};
    } else if (p.contains("min")) {
      s["minimum"] = p["min"];
      s["maximum"] = p["max"];
    }
    if (p.contains("choices")) s["enum"] = p["choices"];
    return s;
  };
  // Builds one schema from a parameter list and adds its cases: all defaults together must pass,
  // and each bounded parameter past its maximum must fail.
  auto addParams = [&](const std::string& owner, const JSONValue& params) {
    JSONValue properties = JSONValue::object();
    JSONValue defaults = JSONValue::object();
    for (const auto& p : params) {
      properties[p["name"].get<std::string>()] = paramSchema(p);
      // A parameter without a default is simply left out, which the schema permits because it has
      // no required list.
      if (p.contains("defaultValue")) defaults[p["name"].get<std::string>()] = p["defaultValue"];
      if (p.contains("max")) {
        // Holds this one parameter alone, so the refusal can't come from another. Blur's maximum
        // of 100 becomes 101; for a crop limited to 0.5, a left side of 1 is already too much.
        JSONValue over = JSONValue::object();
        over[p["name"].get<std::string>()] =
            p["kind"] == "crop" ? JSONValue{{"l", 1}} : JSONValue(p["max"].get<double>() + 1);
        add(owner, over, false);
      }
    }
    schemas[owner] = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    add(owner, defaults, true);
  };
  // The prefixes keep entries of different tables with the same name apart. Transitions without
  // parameters, such as dissolve and shader, get no schema.
  for (const auto& e : answer["effects"]) addParams("effect." + e["name"].get<std::string>(), e["params"]);
  for (const auto& t : answer["transitions"])
    if (t.contains("params")) addParams("transition." + t["type"].get<std::string>(), t["params"]);

  auto dir = std::filesystem::temp_directory_path() / "korvessan-catalog-XXXXXX";
  std::string folder = dir.string();
  // mkdtemp replaces the six X characters in place, so it needs the writable string, which
  // afterwards holds the real folder name.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string input = folder + "/cases.json";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before node opens it.
  std::ofstream(input) << json::dump({{"tools", schemas}, {"cases", cases}});
  auto [output, rc] = runProgram({"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/ajv-agreement.mjs", input});
  // Cleans up before the first check, because a failing ASSERT leaves the test at once.
  std::filesystem::remove_all(folder);
  // Must stop here on failure: without a good run there may be no valid JSON to parse below.
  ASSERT_EQ(rc, 0) << "node could not run the ajv script (is tests/js installed?)";
  JSONValue result = json::parse(output);
  EXPECT_EQ(result["compileErrors"], JSONValue::array());
  // Asserted before the loop, which reads the verdicts by index.
  ASSERT_EQ(result["accepted"].size(), expected.size());
  // The cast turns the proxy that vector<bool> hands out into a real bool before it becomes a JSON
  // value.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(result["accepted"][i], JSONValue(static_cast<bool>(expected[i])))
        << cases[i]["tool"] << " " << json::dump(cases[i]["arguments"]);
  // Keeps the test from passing on a nearly empty catalogue. The 49 operations alone give at least
  // 98 cases, one full and one with an unknown argument each.
  EXPECT_GT(expected.size(), 150u);
}
