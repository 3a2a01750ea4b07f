/*
 * Checks which catalog tools belong to each editor job and how a script sees them. The tests
 * follow the path a tool takes: from the job's name set and listing, through the rewriting of
 * names and the rendering of JSON schemas as types, to the reference and help texts that join
 * these pieces. Set sizes and sample texts are written out by hand, while the reference and help
 * are compared with the live catalog. The tests share no changing state, so they can run in any
 * order.
 */
#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace korvessan;
namespace catalog = korvessan::ToolCatalog;

namespace {

JSONValue parsed(const char* text) {
  return json::parse(text);
}

// Counts matches that don't overlap, since each search resumes after the whole match: "aa" is
// found once in "aaa". The part must not be empty, or the search would never move on.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The name goes in whole, prefix included, because the renderer under test is what takes the
// prefix off.
ToolDefinition tool(const char* name, const char* schema) {
  return {name, "Does a thing. More.", parsed(schema), true};
}

}  // namespace

TEST(JobToolSets, EachJobHasItsSetAndNoneHoldsTheScriptTool) {
  // Adding a tool to a job or taking one away must change its number here. The sets hold what a
  // job's script may call, so the tool that runs the script stays out of them.
  const std::pair<EditorJob, size_t> sizes[] = {
      {EditorJob::logFootage, 24}, {EditorJob::assemble, 37},  {EditorJob::turnover, 48}, {EditorJob::finish, 33},
      {EditorJob::style, 31},      {EditorJob::technique, 30}, {EditorJob::script, 11},   {EditorJob::breakdown, 14}};
  for (auto [job, size] : sizes) {
    SCOPED_TRACE(std::string(enumName(job)));
    EXPECT_EQ(catalog::names(job).size(), size);
    EXPECT_FALSE(catalog::names(job).count("korvessan_run"));
    EXPECT_TRUE(catalog::names(job).count("korvessan_editor_status"));
  }
}

TEST(JobToolSets, AServerForAJobListsOnlyTheScriptTool) {
  // Without a job the listing is the whole catalog, equal in content and order.
  EXPECT_EQ(catalog::listed(std::nullopt), catalog::definitions());
  for (EditorJob job : editorJob::allCases) {
    SCOPED_TRACE(std::string(enumName(job)));
    auto listed = catalog::listed(job);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "korvessan_run");
    // A script can call tools that change the cut, so the tool that runs it can't be marked
    // read-only.
    EXPECT_FALSE(listed[0].readOnly);
  }
  const ToolDefinition* run = catalog::find("korvessan_run");
  ASSERT_TRUE(run);
  // Pinning the two ends leaves the middle of the description free to change.
  EXPECT_TRUE(run->description.starts_with("Korvessan’s tools as functions in a short JavaScript:"));
  EXPECT_TRUE(run->description.ends_with("or 300 calls; changes made before a failure stay."));
  EXPECT_EQ(run->inputSchema["required"], parsed(R"(["code","does"])"));
  EXPECT_EQ(run->inputSchema["additionalProperties"], false);
  EXPECT_EQ(run->inputSchema["properties"]["code"],
            parsed(R"({"type":"string","description":"The script’s body: a function body, so end with return."})"));
  EXPECT_EQ(run->inputSchema["properties"]["does"]["description"],
            "What it does in a few plain words, as the director reads it: “Evening out the narration”.");
  // The required list above is exactly code and does, so projectPath is accepted here but
  // optional.
  EXPECT_TRUE(run->inputSchema["properties"].contains("projectPath"));
}

TEST(JobToolSets, ToolNamesBecomeScriptCalls) {
  // The cases fix what counts as a tool name: the prefix at the start of a word, then at least two
  // characters of lower-case letters and underscores, ending in a letter. So korvessan_ab changes
  // while korvessan_a, korvessan_watch2 and korvessan_watch_ stay. The script tool keeps its name,
  // but korvessan_run_more, which merely begins with it, changes.
  const std::pair<const char*, const char*> cases[] = {
      {"Call korvessan_watch first.", "Call korvessan.watch first."},
      {"korvessan_screen_text and korvessan_timeline", "korvessan.screen_text and korvessan.timeline"},
      {"korvessan_run stays", "korvessan_run stays"},
      {"korvessan_run_more is another", "korvessan.run_more is another"},
      {"korvessan_a", "korvessan_a"},
      {"korvessan_watch_ and korvessan_watch2", "korvessan_watch_ and korvessan_watch2"},
      {"korvessan_Watch", "korvessan_Watch"},
      {"xkorvessan_watch 1korvessan_watch _korvessan_watch", "xkorvessan_watch 1korvessan_watch _korvessan_watch"},
      {"“korvessan_edit”, (korvessan_ab).", "“korvessan.edit”, (korvessan.ab)."},
  };
  for (auto [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(catalog::scriptNames(text), expected);
  }
}

TEST(TypedReference, SchemasAsTypes) {
  // A filled enum decides the type and an empty one falls back to "type". Values that are neither
  // text nor numbers become any. Required members come first and the others follow in key order,
  // so "limit" lands after "b" although the schema wrote it first; the 7 among the required names
  // is passed over. A union inside an array needs its parentheses, or the brackets would bind to
  // its last member alone.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"enum":[0.5,2]})", "0.5 | 2"},
      {R"({"type":"string","enum":["a b","c"]})", R"("a b" | "c")"},
      {R"({"enum":[true, null, 18446744073709551615, -3]})", "any | any | 18446744073709551615 | -3"},
      {R"({"enum":[], "type":"integer"})", "integer"},
      {R"({"type":"array","items":{"anyOf":[{"type":"string"},{"type":"number"}]}})", "(string | number)[]"},
      {R"({"type":"array"})", "any[]"},
      {R"({"type":"array","items":{"type":"array","items":{"type":"boolean"}}})", "boolean[][]"},
      {R"({"anyOf":[]})", ""},
      {R"({"type":["string","null",3]})", "string | any"},
      {R"({"type":"object","additionalProperties":{"type":"number"}})", "{[key: string]: number}"},
      {R"({"type":"object","additionalProperties":true})", "object"},
      {R"({"type":"object","properties":{}})", "{}"},
      {R"({"type":"null"})", "any"},
      {R"([1,2])", "any"},
      {R"({"type":"object","properties":{"limit":{"type":"integer"},"id":{"type":"string"},"b":{}},"required":["id",7]})",
       "{id: string, b?: any, limit?: integer}"},
      {R"({"type":"object","properties":{"id":{"type":"string"},"limit":{"type":"integer","description":"At most.\nTwo lines."}},"required":["id"]})",
       "{\n  id: string,\n  limit?: integer,  // At most. Two lines.\n}"},
      // Only an entry's own note makes the long form; a long inner type sits in the short one.
      {R"({"properties":{"a":{"properties":{"b":{"type":"string","description":"B."}}}}})",
       "{a?: {\n    b?: string,  // B.\n  }}"},
      {R"({"properties":{"a":{"description":"A.","properties":{"b":{"type":"string","description":"B."}}}}})",
       "{\n  a?: {\n    b?: string,  // B.\n  },  // A.\n}"},
  };
  for (auto [schema, expected] : cases) {
    SCOPED_TRACE(schema);
    EXPECT_EQ(catalog::typeScript(parsed(schema), 0), expected);
  }
}

TEST(TypedReference, TheShortFormHoldsToAHundredAndTenCharacters) {
  // "{" + "n: string, " ... : the name's length sets the total.
  for (size_t total : {110u, 111u}) {
    SCOPED_TRACE(total);
    // "{: string}" takes 10 characters, so the name gets 100 for the total of 110 and 101 for 111,
    // one on each side of the limit.
    std::string name(total - std::string("{: string}").size(), 'x');
    // The name is listed as required because an optional member would add a question mark and
    // shift the total by one.
    JSONValue schema = {{"properties", {{name, {{"type", "string"}}}}}, {"required", {name}}};
    std::string type = catalog::typeScript(schema, 0);
    if (total == 110) {
      EXPECT_EQ(type, "{" + name + ": string}");
      EXPECT_EQ(text::graphemeCount(type), 110u);
    } else {
      EXPECT_EQ(type, "{\n  " + name + ": string,\n}");
    }
  }
}

TEST(TypedReference, CallsLeaveTheFilmOutForAJob) {
  // projectPath is required here on purpose: the job's form must drop it even then, which leaves
  // an empty object.
  ToolDefinition only =
      tool("korvessan_timeline",
           R"({"type":"object","properties":{"projectPath":{"type":"string"}},"required":["projectPath"]})");
  EXPECT_EQ(catalog::call(only, true), "korvessan.timeline({})");
  EXPECT_EQ(catalog::call(only, false), "korvessan.timeline({projectPath: string})");
  EXPECT_EQ(catalog::call(tool("other", R"({})"), true), "korvessan.other(any)");
}

TEST(TypedReference, AJobsReferenceHasItsToolsInCatalogOrder) {
  for (EditorJob job : editorJob::allCases) {
    SCOPED_TRACE(std::string(enumName(job)));
    std::string text = catalog::reference(job);
    std::vector<std::string> expected;
    // The expected names are filtered from the catalog, not read from the job's set, because the
    // order of the reference is the catalog's.
    for (const auto& definition : catalog::definitions())
      if (catalog::names(job).count(definition.name)) expected.push_back(definition.name);
    // With the number of headings equal to the number of expected tools, the search below also
    // rules out extra entries.
    EXPECT_EQ(count(text, "### "), expected.size());
    size_t at = 0;
    for (const auto& name : expected) {
      // Each search starts where the last heading was found, so an entry out of order isn't found.
      // substr(10) drops "korvessan_", and the closing "(" keeps style from matching styles.
      size_t found = text.find("### korvessan." + name.substr(10) + "(", at);
      ASSERT_NE(found, std::string::npos) << name;
      at = found;
    }
    EXPECT_EQ(text.find("korvessan.run("), std::string::npos);
    EXPECT_EQ(text.find("projectPath"), std::string::npos);
    // Every tool name left is the script tool's.
    std::smatch match;
    std::string rest = text;
    while (std::regex_search(rest, match, std::regex("korvessan_[a-z]+"))) {
      // The match points into rest, so it must be read before rest is replaced by what follows it.
      EXPECT_EQ(match.str(), "korvessan_run");
      rest = match.suffix();
    }
  }
  std::string assemble = catalog::reference(EditorJob::assemble);
  EXPECT_NE(assemble.find("\nReturns {cut, editRevision, sequenceID, outline,"), std::string::npos);
  EXPECT_NE(assemble.find("\n\n### "), std::string::npos);
  EXPECT_EQ(catalog::returns().size(), 16u);
}

TEST(TypedReference, HelpGivesEntriesOrTheListing) {
  // Arguments that name no tool, a name of the wrong kind among them, give the listing instead of
  // an error.
  for (const char* arguments : {"null", "[]", "{}", "5", R"({"name":3})"}) {
    SCOPED_TRACE(arguments);
    JSONValue listing = catalog::help(parsed(arguments), std::nullopt);
    ASSERT_TRUE(listing["tools"].is_array());
    // One less than the catalog, because the script tool isn't offered to scripts.
    EXPECT_EQ(listing["tools"].size(), catalog::definitions().size() - 1);
    EXPECT_EQ(listing["next"], "korvessan.help(\"name\") gives one in full: its arguments and what it does.");
  }
  JSONValue forJob = catalog::help(JSONValue::array(), EditorJob::assemble);
  EXPECT_EQ(forJob["next"],
            "korvessan.help(\"name\") gives one in full: its arguments and what it does. This job’s "
            "own tools are in your instructions.");
  for (const auto& entry : forJob["tools"]) {
    // Listed names come without the prefix, so it is put back before looking in the job's set.
    EXPECT_FALSE(catalog::names(EditorJob::assemble).count("korvessan_" + entry["name"].get<std::string>()));
    EXPECT_NE(entry["name"], "run");
  }
  JSONValue first = catalog::help(JSONValue::object(), std::nullopt)["tools"][0];
  EXPECT_EQ(first["name"], "projects");
  EXPECT_EQ(first["does"], catalog::summary(catalog::definitions()[0].description));

  JSONValue byName = catalog::help("timeline", EditorJob::assemble);
  // A bare name and an object with the full name must lead to the same entry.
  EXPECT_EQ(byName, catalog::help(parsed(R"({"name":"korvessan_timeline"})"), EditorJob::assemble));
  ASSERT_EQ(byName.size(), 1u);
  EXPECT_EQ(byName[0]["returns"], catalog::scriptNames(catalog::returns().at("korvessan_timeline")));
  EXPECT_EQ(byName[0]["call"].get<std::string>().find("projectPath"), std::string::npos);
  JSONValue outside = catalog::help("timeline", std::nullopt);
  EXPECT_NE(outside[0]["call"].get<std::string>().find("projectPath?: string"), std::string::npos);
  EXPECT_EQ(outside[0]["description"], catalog::find("korvessan_timeline")->description);

  // The 4 is skipped, leaving two entries in the order asked. Of these, only cuts has a note on
  // what it returns.
  JSONValue two = catalog::help(parsed(R"(["inspect", 4, "korvessan_cuts"])"), std::nullopt);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FALSE(two[0].contains("returns"));
  EXPECT_TRUE(two[1].contains("returns"));

  // The script tool is unknown to help under both of its names, and one unknown name fails a whole
  // list even beside a good one.
  for (const char* asked : {R"("run")", R"("korvessan_run")", R"(["inspect","nope"])"}) {
    SCOPED_TRACE(asked);
    try {
      catalog::help(parsed(asked), std::nullopt);
      ADD_FAILURE() << "no error";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "unknown_tool");
      EXPECT_NE(e.message().find(" lists them."), std::string::npos);
    }
  }
  try {
    catalog::help("nope", std::nullopt);
  } catch (const KorvessanError& e) {
    // The message repeats the name as it was asked, without adding the prefix.
    EXPECT_EQ(e.message(), "Korvessan has no tool nope. korvessan.help() lists them.");
  }
}

TEST(TypedReference, SummariesStopAtTheFirstSentenceAndTwoHundredCharacters) {
  EXPECT_EQ(catalog::summary("One. Two."), "One.");
  // A full stop ends the sentence only when a space follows, so a version number doesn't cut the
  // text.
  EXPECT_EQ(catalog::summary("v1.2 stays whole"), "v1.2 stays whole");
  std::string longText(250, 'a');
  std::string cut = catalog::summary(longText);
  // The limit includes the ellipsis: 250 letters become 199 and the mark. It is counted in
  // graphemes because the mark alone takes three bytes in UTF-8.
  EXPECT_EQ(text::graphemeCount(cut), 200u);
  EXPECT_EQ(cut, std::string(199, 'a') + "…");
  EXPECT_EQ(catalog::summary(std::string(200, 'a')), std::string(200, 'a'));
}
