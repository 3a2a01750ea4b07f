/*
 * Checks the assembled tool catalog: which tools it holds and in what order, what their schemas
 * have in common, the amendments made to single tools, and the coding of a definition as JSON. The
 * tables below name tools without their prefix, and the tests add it or cut it off to compare them
 * with the catalog. The expected order is core tools, then directing tools, then the families one
 * after another. The tables are constant and are the only thing the tests share.
 */
#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace korvessan;
namespace catalog = korvessan::ToolCatalog;

namespace {
// The order counts: these 25 names are compared position by position with the front of the
// catalog, so a new core tool has to be entered at its own place.
const std::vector<std::string> kCoreNames = {"projects",       "create_project",
                                             "open_project",   "capabilities",
                                             "inspect",        "import",
                                             "edit",           "add_comment",
                                             "feedback",       "feedback_context",
                                             "feedback_reply", "create_cut",
                                             "cuts",           "restore",
                                             "transcript",     "import_transcript",
                                             "transcribe",     "measure_audio",
                                             "frame",          "export",
                                             "preview",        "job",
                                             "jobs",           "cancel_job",
                                             "events"};
// Used for lookup, so order doesn't matter here. A core tool missing from this set must be marked
// as writing, as export and create_cut are.
const std::set<std::string> kCoreReadOnly = {
    "projects", "capabilities", "inspect", "feedback", "feedback_context", "cuts", "transcript", "measure_audio",
    "frame",    "job",          "jobs",    "events"};
// Each name is paired with its readOnly flag and compared by index, so both the order and the
// flags are fixed.
const std::vector<std::pair<std::string, bool>> kDirecting = {{"brief", true},
                                                              {"dailies", true},
                                                              {"log_dailies", false},
                                                              {"turnovers", true},
                                                              {"turnover_update", false},
                                                              {"ask", false},
                                                              {"questions", true},
                                                              {"turnover_complete", false},
                                                              {"finishing", false},
                                                              {"add_outside_note", false},
                                                              {"editor_status", false}};
// The families' tools, in join order.
const std::vector<std::pair<std::string, std::vector<std::string>>> kFamilies = {
    {"index", {"index", "shots", "contact_sheet", "watch", "screen_text", "search_footage"}},
    {"sync", {"sync_takes"}},
    {"timeline", {"timeline", "edit_catalog"}},
    {"looks", {"looks", "make_look"}},
    {"graphics", {"graphic_examples", "graphic"}},
    {"made", {"services", "estimate", "make"}},
    {"style", {"styles", "style", "save_style"}},
    {"technique", {"techniques", "technique", "save_technique", "study_frames"}},
    {"library", {"library"}},
    {"prep", {"script", "script_update", "breakdown", "breakdown_update"}},
    {"check", {"check"}},
    {"cutPoint", {"cut_points"}},
    {"copy", {"copy"}},
    {"script", {"run"}}};

// These three tools are the ones that take no projectPath. The argument is the full name with its
// prefix, as the definitions carry it.
bool listsFilms(const std::string& name) {
  return name == "korvessan_projects" || name == "korvessan_create_project" || name == "korvessan_open_project";
}
}  // namespace

TEST(ToolCatalog, AssemblesCoreDirectingAndFamiliesInOrder) {
  std::vector<std::string> expected;
  for (const auto& n : kCoreNames) expected.push_back("korvessan_" + n);
  for (const auto& [n, readOnly] : kDirecting) expected.push_back("korvessan_" + n);
  auto families = catalog::families();
  // Must stop here on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(families.size(), kFamilies.size());
  size_t familyTools = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    SCOPED_TRACE(kFamilies[i].first);
    EXPECT_EQ(families[i].name, kFamilies[i].first);
    EXPECT_EQ(families[i].toolCount, kFamilies[i].second.size());
    // The declared count is added before the check for definitions, so a family without any still
    // counts towards the total.
    familyTools += families[i].toolCount;
    if (!families[i].definitions) continue;  // not built yet: joins when it lands
    std::vector<std::string> names;
    for (const auto& d : families[i].definitions()) names.push_back(d.name);
    std::vector<std::string> wanted;
    for (const auto& n : kFamilies[i].second) wanted.push_back("korvessan_" + n);
    EXPECT_EQ(names, wanted);
    // Only families that have definitions reach this line, so the expected list grows just as the
    // catalog does.
    expected.insert(expected.end(), wanted.begin(), wanted.end());
  }
  // 25 core tools, 11 directing tools and 32 from the families.
  EXPECT_EQ(kCoreNames.size() + kDirecting.size() + familyTools, 68u);

  const auto& all = catalog::definitions();
  std::vector<std::string> names;
  for (const auto& d : all) names.push_back(d.name);
  EXPECT_EQ(names, expected);
  // A set drops repeated names, so equal sizes mean that no name occurs twice; a lookup by name
  // depends on that.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // Compares addresses, not contents: a second call must return the very same list, not an equal
  // copy.
  EXPECT_EQ(&catalog::definitions(), &all) << "built once and shared";
  ASSERT_NE(catalog::find("korvessan_edit"), nullptr);
  EXPECT_EQ(catalog::find("korvessan_edit")->name, "korvessan_edit");
  EXPECT_EQ(catalog::find("korvessan_nothing"), nullptr);

  ASSERT_EQ(catalog::rawDefinitions().size(), 25u);
  for (const auto& d : catalog::rawDefinitions()) {
    SCOPED_TRACE(d.name);
    // substr(10) takes off "korvessan_" to reach the short names of the table. The comparison
    // works both ways: a listed tool must be read-only and an unlisted one must not.
    EXPECT_EQ(d.readOnly, kCoreReadOnly.count(d.name.substr(10)) == 1);
  }
  ASSERT_EQ(catalog::directingDefinitions().size(), kDirecting.size());
  for (size_t i = 0; i < kDirecting.size(); ++i)
    EXPECT_EQ(catalog::directingDefinitions()[i].readOnly, kDirecting[i].second) << kDirecting[i].first;
}

TEST(ToolCatalog, EverySchemaIsAClosedObjectWithProjectPathWhereItBelongs) {
  for (const auto& d : catalog::definitions()) {
    SCOPED_TRACE(d.name);
    const JSONValue& s = d.inputSchema;
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s.value("type", ""), "object");
    ASSERT_TRUE(s.contains("properties") && s["properties"].is_object());
    // The default of true makes a schema that leaves this member out fail, just as one that allows
    // extra arguments does.
    EXPECT_EQ(s.value("additionalProperties", true), false);
    EXPECT_FALSE(d.description.empty());
    const JSONValue& properties = s["properties"];
    if (listsFilms(d.name)) {
      EXPECT_FALSE(properties.contains("projectPath"));
    } else {
      ASSERT_TRUE(properties.contains("projectPath"));
      // The whole member is compared, so an amendment that changes its wording for one tool shows
      // up under that tool's name.
      EXPECT_EQ(properties["projectPath"],
                json::parse(R"({"type": "string", "description": "Absolute .korvessan project path; required unless )"
                            R"(server was launched with --project."})"));
    }
    if (s.contains("required")) {
      // The film may come from how the server was launched, so requiring projectPath would refuse
      // calls that are valid without it.
      for (const auto& r : s["required"]) EXPECT_NE(r, "projectPath");
    }
    // Texts follow this platform: no Mac, Metal or Apple engine names.
    for (const char* word : {"Mac ", "Metal", ".metal", "Finder", "Apple", "SpeechAnalyzer"})
      EXPECT_EQ(d.description.find(word), std::string::npos) << word;
  }
}

TEST(ToolCatalog, AmendmentsOfSingleTools) {
  const JSONValue& edit = catalog::find("korvessan_edit")->inputSchema["properties"];
  // The fields of a batch must also stand at the top level of the edit tool, each exactly as the
  // shared table defines it.
  for (const auto& [name, field] : catalog::batchFields()) EXPECT_EQ(edit[name], field) << name;
  EXPECT_EQ(edit["operations"]["items"], catalog::describedOperation());
  EXPECT_EQ(edit["batch"], json::parse(R"({"type": "object", "description": "Older: the same fields inside batch, as )"
                                       R"({batch: {baseEditRevision, operations, …}}. Send them at the top level."})"));
  // The count catches an extra member that none of the comparisons above would notice.
  EXPECT_EQ(edit.size(), 10u);

  EXPECT_EQ(catalog::find("korvessan_import_transcript")->inputSchema["properties"]["transcript"],
            catalog::transcript());
  EXPECT_EQ(catalog::find("korvessan_add_comment")->inputSchema["properties"]["region"],
            json::parse(R"({"type": "object", "additionalProperties": false, "required": ["x", "y", "width", "height"],
              "properties": {"x": {"type": "number"}, "y": {"type": "number"}, "width": {"type": "number"},
              "height": {"type": "number"}}})"));

  // A schema without a properties object passes through untouched.
  for (const char* schema : {"null", "{}", R"({"type": "object"})", R"({"type": "object", "properties": []})"}) {
    SCOPED_TRACE(schema);
    // The name is that of a tool which does get amended, so coming back unchanged must be due to
    // the schema and not to the name.
    ToolDefinition d{"korvessan_edit", "d", json::parse(schema), false};
    EXPECT_EQ(catalog::amended(d), d);
  }
  // The amendment replaces members of the same name the source gave.
  ToolDefinition d{"korvessan_add_comment", "d",
                   catalog::record({{"region", catalog::string()}, {"projectPath", catalog::integer()}}, {}), false};
  // Both members start out with the wrong type, region as a string and projectPath as an integer.
  // Afterwards region is the object with four required numbers and projectPath is a string, so the
  // amendment wins over what was there.
  auto a = catalog::amended(d);
  EXPECT_EQ(a.inputSchema["properties"]["region"]["required"].size(), 4u);
  EXPECT_EQ(a.inputSchema["properties"]["projectPath"]["type"], "string");
  // Adding projectPath must not make it required.
  EXPECT_EQ(a.inputSchema["required"], JSONValue::array());
  EXPECT_EQ(a.name, d.name);
}

TEST(ToolCatalog, EditFunctionSchema) {
  const JSONValue& op = catalog::operation();
  EXPECT_EQ(op.size(), 3u) << "type, description and properties only";
  // With 67 properties and 55 entries in the table, at least 12 properties have no wording in the
  // table and depend on a description of their own.
  EXPECT_EQ(op["properties"].size(), 67u);
  EXPECT_EQ(catalog::argumentWords().size(), 55u);
  const JSONValue& described = catalog::describedOperation();
  for (auto it = described["properties"].begin(); it != described["properties"].end(); ++it) {
    SCOPED_TRACE(it.key());
    ASSERT_TRUE(it->contains("description"));
    bool fromTable = catalog::argumentWords().count(it.key()) == 1;
    // A description has one source: either the schema brings it or the table supplies it, not
    // both. A property given its own text must therefore leave the table, or this fails.
    EXPECT_EQ(op["properties"][it.key()].contains("description"), !fromTable);
    if (fromTable) {
      EXPECT_EQ((*it)["description"], catalog::argumentWords().at(it.key()));
    }
  }
  EXPECT_EQ(described["properties"]["editPoint"]["description"],
            "Where two clips meet: \"<left clip id>|<right clip id>\".");
  // The first 21 characters end in the middle of a word, which is enough to show that the
  // description opens with the list of operations.
  EXPECT_EQ(described["properties"]["op"]["description"].get<std::string>().substr(0, 21), "insert overwrite remo");
}

TEST(ToolCatalog, DescriptionsAsAgentsReadThem) {
  const auto& edit = catalog::find("korvessan_edit")->description;
  // The length given to substr has to equal that of the expected text, so a change to the wording
  // means counting again. The same goes for the 27 characters at the end.
  EXPECT_EQ(edit.substr(0, 62), "The only way to change a cut: a batch of named edit functions ");
  // Passages from the middle are searched for, so the text around them may change without touching
  // this test.
  EXPECT_NE(edit.find(" Read korvessan_timeline first for clip ids and the editRevision. Send {"), std::string::npos);
  EXPECT_NE(edit.find(" An edit point is \"<left clip>|<right clip>\". Story (V1;"), std::string::npos);
  EXPECT_NE(
      edit.find("(params.file Effects/<name>.glsl, checked on 3 frames at 1080p). Transitions other than dissolve "
                "and the dips are GLSL too"),
      std::string::npos);
  EXPECT_EQ(edit.substr(edit.size() - 27), "shader_too_slow, no_screen.");
  EXPECT_EQ(catalog::find("korvessan_transcript")->description.find("pauses). With assetID, a take's own words") !=
                std::string::npos,
            true);
  // Compared whole, since an agent plans its waiting by this text, including the limit of 240
  // seconds.
  EXPECT_EQ(catalog::find("korvessan_job")->description,
            "Read job progress/result. Jobs continue while their starting app or MCP process is running. wait stays "
            "until the job is over, up to that many seconds (240 at most), and answers with it then: one call instead "
            "of asking again and again.");
  EXPECT_EQ(catalog::find("korvessan_questions")->description,
            "Read your questions and can't-do reports with the director's answers.");
}

TEST(ToolCatalog, DefinitionsCodeAsJSON) {
  const ToolDefinition& d = *catalog::find("korvessan_frame");
  JSONValue j = encode(d);
  // Four members and no more, so a field added to the coding shows up here.
  EXPECT_EQ(j.size(), 4u);
  EXPECT_EQ(j["readOnly"], true);
  EXPECT_EQ(decode<ToolDefinition>(j), d);
  ToolDefinition writable{"korvessan_x", "x", JSONValue::object(), false};
  // False must be written out, because decoding below refuses a definition without readOnly.
  EXPECT_EQ(encode(writable)["readOnly"], false);
  for (const char* key : {"name", "description", "inputSchema", "readOnly"}) {
    SCOPED_TRACE(key);
    // A fresh copy for each key, so that exactly one member is missing at a time and each is shown
    // to be required by itself.
    JSONValue without = j;
    without.erase(key);
    EXPECT_THROW(decode<ToolDefinition>(without), KorvessanError);
  }
  JSONValue wrongKind = j;
  // Text isn't taken for a boolean: a member of the wrong kind is refused like a missing one.
  wrongKind["readOnly"] = "yes";
  EXPECT_THROW(decode<ToolDefinition>(wrongKind), KorvessanError);
}
