// The editor's whole loop in the running korvessan-app, on an X server of the
// test's own, with the real Claude Code (pinned in tests/agents) pointed at a
// stand-in of the model service on 127.0.0.1 that plays the editor: the
// director turns over the sample film's two notes, the editor reads them
// back, the director OKs the read-back, the editor cuts in the same
// conversation and delivers, and the new cut lands in the film's store.
// Nothing reaches past 127.0.0.1: the program's own traffic is off and its
// proxies lead nowhere.
#include "cli/SampleFilm.hpp"
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "support/ModelStandIn.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
using namespace korvessan::testing::standin;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace end_to_end_desktop {

const fs::path agentBin = fs::path(KORVESSAN_SOURCE_DIR) / "tests/agents/node_modules/.bin";

// Whether the editor already said, in this conversation, that it waits for the
// director: its read-back's closing answer.
bool waitedForOK(const JSONValue& request) {
  for (const JSONValue& m : request["messages"]) {
    if (m.value("role", "") != "assistant" || !m["content"].is_array()) continue;
    for (const JSONValue& b : m["content"])
      if (b.value("type", "") == "text" && b.value("text", "").find("\"finished\":false") != std::string::npos)
        return true;
  }
  return false;
}

// The first value named `name` anywhere in a tool's answer, however the
// script tool wraps what the script returned.
const JSONValue* member(const JSONValue& v, const std::string& name) {
  if (v.is_object()) {
    if (auto it = v.find(name); it != v.end()) return &*it;
    for (const auto& [key, value] : v.items())
      if (const JSONValue* found = member(value, name)) return found;
  } else if (v.is_array()) {
    for (const JSONValue& e : v)
      if (const JSONValue* found = member(e, name)) return found;
  }
  return nullptr;
}

// The first clip id in a timeline's outline.
std::string firstClip(const JSONValue& timeline) {
  const JSONValue* text = member(timeline, "outline");
  const std::string outline = text && text->is_string() ? text->get<std::string>() : "";
  const auto at = outline.find("clip-");
  if (at == std::string::npos) return {};
  return outline.substr(at, outline.find_first_of(" \t\n", at) - at);
}

// The texts shown, in the tree's order: what a failure says it saw.
void shownTexts(const JSONValue& node, std::string& out) {
  if (!node.is_object() || !json::asBool(json::member(node, "visible")).value_or(false)) return;
  if (auto text = json::asString(json::member(node, "text")); text && !text->empty()) out += *text + " | ";
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children) shownTexts(child, out);
}
std::string shownTexts(const JSONValue& tree) {
  std::string out;
  shownTexts(tree, out);
  return out;
}

JSONValue script(const std::string& code, const std::string& does) {
  return {{"code", code}, {"does", does}};
}

std::string result(bool finished, const std::string& summary) {
  return summary + "\n" + json::dump({{"finished", finished}, {"summary", summary}, {"needsYou", JSONValue::array()}});
}

// The turnover editor. Before the director's OK: reads the open turnover,
// posts a read-back line for each of its notes, and ends its turn waiting.
// Continued: reads the cut, trims half a second off its first shot's head for
// the first note, marks both notes done, watches the change, delivers, and
// ends finished. A refused edit is not delivered over.
ModelStandIn::Turn turnoverEditor(const JSONValue& request, const std::string&) {
  const std::vector<std::string> results = toolResults(request);
  JSONValue turnover, numbers = JSONValue::array();
  if (!results.empty())
    if (auto read = parsedJSON(results[0]))
      if (const JSONValue* listed = member(*read, "turnovers"); listed && listed->is_array() && !listed->empty()) {
        turnover = (*listed)[0]["turnover"];
        // The notes as the editor names them in an edit: by number.
        for (const JSONValue& n : (*listed)[0]["notes"])
          if (const JSONValue* number = member(n, "number")) numbers.push_back(*number);
      }
  const std::string id = turnover.is_object() ? turnover.value("id", "") : "";
  const JSONValue notes = turnover.is_object() ? turnover["noteIDs"] : JSONValue::array();
  if (!waitedForOK(request)) {
    if (results.empty()) return {"", script("return korvessan.turnovers();", "Reading the notes")};
    if (results.size() == 1) {
      JSONValue lines = JSONValue::array();
      for (size_t i = 0; i < notes.size(); ++i)
        lines.push_back({{"noteID", notes[i]},
                         {"plan", i == 0 ? "Trim 0.5 s off the head of the first shot so her face comes sooner."
                                         : "Hold the tired moment as it is; nothing is cut there."}});
      JSONValue update = {{"turnoverID", id}, {"readBack", lines}};
      return {"", script("korvessan.turnover_update(" + json::dump(update) + "); return 'read back';",
                         "Reading the notes back")};
    }
    return {result(false, "Read back both notes; waiting for your OK."), std::nullopt};
  }
  // After the OK: the results past the read-back's two.
  const size_t since = results.size() - std::min<size_t>(results.size(), 2);
  if (since == 0) return {"", script("return korvessan.timeline();", "Reading the cut")};
  if (since == 1) {
    auto timeline = parsedJSON(results[2]).value_or(JSONValue::object());
    JSONValue progress = JSONValue::object();
    for (const auto& note : notes) progress[note.get<std::string>()] = "done";
    const JSONValue* revision = member(timeline, "editRevision");
    JSONValue edit = {{"baseEditRevision", revision && revision->is_number() ? revision->get<int64_t>() : 0},
                      {"idempotencyKey", "stand-in-note-1"},
                      {"notes", numbers.empty() ? JSONValue::array() : JSONValue::array({numbers[0]})},
                      {"summary", "Her face comes sooner"},
                      {"operations", JSONValue::array({{{"op", "trim"},
                                                        {"clipID", firstClip(timeline)},
                                                        {"edge", "head"},
                                                        {"frames", -12},
                                                        {"ripple", true}}})}};
    return {"", script("korvessan.turnover_update(" + json::dump({{"turnoverID", id}, {"state", "cutting"}}) +
                           "); const made = korvessan.edit(" + json::dump(edit) + "); korvessan.turnover_update(" +
                           json::dump({{"turnoverID", id}, {"progress", progress}}) + "); return made;",
                       "Cutting note 1")};
  }
  // An edit the film refused is not delivered over.
  if (since == 2 && results[3].find("script_failed") != std::string::npos)
    return {result(false, "The edit was refused: " + results[3]), std::nullopt};
  if (since == 2) {
    JSONValue answers = JSONValue::array();
    for (size_t i = 0; i < notes.size(); ++i)
      answers.push_back({{"noteID", notes[i]},
                         {"summary", i == 0 ? "I trimmed the first shot's head so her face comes half a second sooner."
                                            : "I held the tired moment as it was."}});
    // The changed passage is watched before the cut goes back.
    return {"", script("korvessan.watch({changed: true}); return korvessan.turnover_complete(" +
                           json::dump({{"turnoverID", id}, {"answers", answers}}) + ");",
                       "Delivering the cut")};
  }
  return {result(true, "Note 1: her face comes half a second sooner. Note 2: the moment holds."), std::nullopt};
}

// What Korvessan's tools answered in the conversation's last request, for a
// failure to show.
std::string lastResults(ModelStandIn& model) {
  std::string said;
  auto talk = model.conversation();
  if (!talk.empty())
    for (const auto& r : toolResults(talk.back().body)) said += r.substr(0, 600) + "\n";
  return said;
}

// The sample film, copied from the one the build's tests share, with the
// director signed in to Claude Code through the login profile's key.
class LoopDesk : public DesktopSession {
public:
  ModelStandIn model;

  LoopDesk() {
    {
      // Made once for the run, by the first test that needs it.
      std::unique_ptr<sample::Shared> shared = sample::Shared::hold();
      film = root / "data" / "Korvessan" / "Sample.korvessan";
      fs::create_directories(film.parent_path());
      fs::copy(shared->film(), film, fs::copy_options::recursive);
    }
    const fs::path home = root / "home";
    fs::create_directories(home / ".local/bin");
    fs::create_symlink(agentBin / "claude", home / ".local/bin/claude");
    std::ofstream(home / ".profile") << "export ANTHROPIC_API_KEY=" << apiKey << "\n";
    SettingsStore(root / "config" / std::string(EditorSetup::preferencesFile))
        .set("editorRunsOn", std::string("claudeCode"));
    extraEnvironment = {{"SHELL", "/bin/sh"},
                        {"ANTHROPIC_BASE_URL", model.address()},
                        {"DISABLE_AUTOUPDATER", "1"},
                        {"DISABLE_TELEMETRY", "1"},
                        {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
                        {"HTTPS_PROXY", "http://127.0.0.1:9"},
                        {"HTTP_PROXY", "http://127.0.0.1:9"},
                        {"NO_PROXY", "127.0.0.1"},
                        {"CLAUDE_CODE_MAX_RETRIES", "1"}};
  }

  // What the application logged of its editor, for a failure to show.
  std::string log() const {
    std::string all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "logs", ec)) all += readFile(entry.path());
    std::string editor;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);)
      if (line.find("editor") != std::string::npos) editor += line + "\n";
    return editor;
  }

  // How much the application has logged: it grows while the application works.
  uintmax_t logBytes() const {
    uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "logs", ec)) {
      const uintmax_t size = fs::file_size(entry.path(), ec);
      if (!ec) bytes += size;
    }
    return bytes;
  }

  // How much the film's renders hold: it grows while the application draws
  // a graphic's movie a frame at a time (the captions over the whole cut,
  // minutes on a loaded machine), when nothing else of it moves.
  uintmax_t renderedBytes() const {
    uintmax_t bytes = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(film / "Renders", ec), end; !ec && it != end; it.increment(ec)) {
      const uintmax_t size = it->is_regular_file(ec) ? it->file_size(ec) : 0;
      if (!ec) bytes += size;
      ec.clear();
    }
    return bytes;
  }

  std::string turnover(const std::string& field) const {
    return sql("SELECT json_extract(CAST(payload AS TEXT), '$." + field +
               "') FROM turnovers WHERE json_extract(CAST(payload AS TEXT), '$.kind') = 'notes'");
  }
};

// The finishing editor: the colour pass told at work a step at a time, a
// second and a half a turn, so the pass takes some seconds; then done, and
// the run ends.
ModelStandIn::Turn finishingEditor(const JSONValue& request, const std::string&) {
  const std::vector<std::string> results = toolResults(request);
  std::this_thread::sleep_for(1500ms);
  const std::vector<std::string> steps = {"0.2", "0.5", "0.8"};
  if (results.size() < steps.size())
    return {"", script("return korvessan.finishing({items: [{id: 'color', state: 'working', progress: " +
                           steps[results.size()] + "}]});",
                       "Grading the colour")};
  if (results.size() == steps.size())
    return {"", script("return korvessan.finishing({items: [{id: 'color', state: 'done'}]});", "Colour done")};
  return {result(true, "The colour is graded."), std::nullopt};
}

// The titlebar pill's text and the fill of its bar, when it shows one.
std::pair<std::string, std::optional<double>> pillOf(const JSONValue& tree) {
  const JSONValue* pill = named(tree, "editorPillButton");
  if (!pill) return {};
  std::string text;
  if (const JSONValue* words = named(*pill, "text")) text = words->value("text", "");
  std::optional<double> fill;
  if (const JSONValue* meter = named(*pill, "meter-working"))
    if (const JSONValue* bar = named(*meter, "fill")) fill = bar->value("width", 0.0);
  return {text, fill};
}

}  // namespace end_to_end_desktop

using namespace end_to_end_desktop;

TEST(EditorEndToEnd, TheRunningApplicationTurnsOverTheSampleFilmsNotesAndTheNewCutLands) {
  ASSERT_TRUE(fs::exists(agentBin / "claude")) << "scripts/install-deps installs the agents into tests/agents";
  LoopDesk desk;
  desk.model.play = turnoverEditor;
  // From the turnover to the new cut, nothing reaches the terminal.
  desk.quietTerminal = true;
  desk.start();

  // The film opens in the cut room on the assembly, its two notes ready:
  // Ctrl+Return opens the turnover sheet, and Ctrl+Return there turns them over.
  ASSERT_TRUE(desk.keyUntil("ctrl+Return", [](const JSONValue& t) { return named(t, "turnoverSheet"); }))
      << "Ctrl+Return opened no turnover sheet: " << shownTexts(desk.items());
  EXPECT_TRUE(waitFor(
      [&] {
        if (desk.turnover("state").empty()) desk.key("ctrl+Return");
        return !desk.turnover("state").empty();
      },
      60s, 2s))
      << "Ctrl+Return in the sheet turned nothing over";
  EXPECT_EQ(desk.turnover("waitForOK"), "1");

  // The editor reads the notes back and waits; the read-back shows its way on.
  ASSERT_TRUE(waitFor([&] { return desk.turnover("readBack[1].plan").find("tired") != std::string::npos; }, 90s))
      << desk.sql("SELECT CAST(payload AS TEXT) FROM editor_runs") << "\n"
      << desk.model.seen().size() << " requests\n"
      << readFile(desk.root / "config" / std::string(EditorSetup::preferencesFile)) << "\n"
      << desk.log();
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "startCutting"); }, 60s))
      << "no \"Looks right, start cutting\" under the read-back";
  EXPECT_EQ(desk.turnover("readBackApproved"), "0");

  // Looks right, start cutting: the key of the titlebar's main button.
  EXPECT_TRUE(waitFor(
      [&] {
        if (desk.turnover("readBackApproved") != "1") desk.key("ctrl+Return");
        return desk.turnover("readBackApproved") == "1";
      },
      60s, 3s))
      << "Ctrl+Return left the read-back waiting";

  // The editor cuts in the same conversation and delivers Cut 2.
  EXPECT_TRUE(waitFor([&] { return desk.turnover("state") == "delivered"; }, 120s)) << desk.turnover("state") << "\n"
                                                                                    << lastResults(desk.model);
  EXPECT_EQ(desk.sql("SELECT count(*) FROM events WHERE summary = 'Cut 2 is ready'"), "1");
  // The edit built from the cut the editor read: its first shot trimmed.
  EXPECT_EQ(desk.sql("SELECT count(*) FROM revisions WHERE summary = 'Her face comes sooner'"), "1")
      << lastResults(desk.model);
  EXPECT_EQ(
      desk.sql("SELECT group_concat(name, ', ') FROM (SELECT json_extract(CAST(payload AS TEXT), '$.name') AS name "
               "FROM cuts ORDER BY json_extract(CAST(payload AS TEXT), '$.createdAt'))"),
      "Assembly, Cut 2");
  // The one run of the turnover: started twice, in one conversation, ended done.
  EXPECT_TRUE(waitFor([&] {
    return desk.sql(
               "SELECT json_extract(CAST(payload AS TEXT), '$.state') FROM editor_runs WHERE "
               "json_extract(CAST(payload AS TEXT), '$.job') = 'turnover'") == "done";
  })) << desk.sql("SELECT CAST(payload AS TEXT) FROM editor_runs");
  EXPECT_EQ(desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.invocations') FROM editor_runs WHERE "
                     "json_extract(CAST(payload AS TEXT), '$.job') = 'turnover'"),
            "2");
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("cut-2");
        return read.find("Cut 2") != std::string::npos;
      },
      60s))
      << read;

  // What the program sent: Korvessan's script tool under the name it gives
  // it, the key the profile exports, and after the OK the whole first
  // conversation again, resumed rather than begun anew.
  auto talk = desk.model.conversation();
  ASSERT_GE(talk.size(), 7u);
  EXPECT_EQ(ModelStandIn::scriptTool(talk[0].body), "mcp__korvessan__korvessan_run");
  for (const auto& s : talk) EXPECT_EQ(s.key, apiKey);
  EXPECT_TRUE(waitedForOK(talk.back().body));
  EXPECT_EQ(json::dump(talk.back().body["messages"][0]), json::dump(talk[0].body["messages"][0]));
  for (const auto& s : desk.model.seen()) EXPECT_EQ(s.path.rfind("/v1/", 0), 0u) << s.path;
}

// A picture-locked film starts its finishing run with the real Claude Code
// against the stand-in: the pill counts the editor's items from the start,
// through the program's own finishing pass too, "Finishing 1 of n" while the
// colour pass reports how far it is over some seconds; its bar fills by the
// items finished, never sweeping and never following the one under way.
TEST(EditorEndToEnd, TheFinishingPillCountsTheItemsAndItsBarFillsByTheItemsFinished) {
  ASSERT_TRUE(fs::exists(agentBin / "claude")) << "scripts/install-deps installs the agents into tests/agents";
  LoopDesk desk;
  desk.model.play = finishingEditor;
  {
    ProjectStore store(desk.film);
    // The sample's notes are dropped: a picture locks over no open note.
    for (const ReviewComment& note : store.notes().notes()) store.turnovers().dropNote(note.id);
    const auto cuts = store.cuts().cuts();
    ASSERT_FALSE(cuts.empty());
    store.directing().lockPicture(cuts.back().id, true);
  }
  desk.start();
  // The bar's fills as the trees show them while the pill says it finishes.
  // The editor starts after the application's own finishing pass, which on
  // a machine running the whole suite takes minutes.
  std::vector<double> fills;
  std::string said;
  // Trees where the pill said "Finishing k of n" over a bar that swept, or
  // whose fill was not the k − 1 items finished (all n at the last) of n.
  std::vector<std::string> offCount;
  std::set<std::string> steps;
  std::vector<std::string> seenTexts;
  // The pass takes what the machine gives it: the wait is bounded by how
  // long nothing of it moves (the pill, the film's finishing state, the
  // application's log, the movies it draws, the editor's requests), not by
  // the whole pass.
  std::string progress;
  const bool ended = waitWhileMoving(
      [&] {
        const JSONValue tree = desk.items();
        const auto [text, fill] = pillOf(tree);
        if (seenTexts.empty() || seenTexts.back() != text) seenTexts.push_back(text);
        // The program's own steps are never the pill's words.
        if (text == "Captioning the cut" || text == "Rolling the credits in the cut" ||
            text == "Setting the loudness of the mix")
          steps.insert(text);
        int k = 0;
        int n = 0;
        if (std::sscanf(text.c_str(), "Finishing %d of %d", &k, &n) == 2 && n > 0) {
          if (said.empty()) said = text;
          if (fill && (fills.empty() || fills.back() != *fill)) fills.push_back(*fill);
          const JSONValue* meter = named(tree, "meter-working");
          const JSONValue* track = meter ? named(*meter, "track") : nullptr;
          const JSONValue* sweep = meter ? named(*meter, "sweep") : nullptr;
          const double width = track ? track->value("width", 0.0) : 0;
          const double shown = fill.value_or(0);
          const bool counted = std::abs(shown - width * (k - 1) / n) < 0.5 || (k == n && std::abs(shown - width) < 0.5);
          if (!track || (sweep && sweep->value("visible", true)) || !counted)
            offCount.push_back(text + " over " + std::to_string(shown) + " of " + std::to_string(width));
        }
        const std::string finishing =
            desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.finishing') FROM directing WHERE key = 'state'");
        progress = text + "|" + (fill ? std::to_string(*fill) : "-") + "|" + finishing + "|" +
                   std::to_string(desk.logBytes()) + "|" + std::to_string(desk.renderedBytes()) + "|" +
                   std::to_string(desk.model.seen().size());
        return finishing.find("\"done\"") != std::string::npos && !said.empty() && text.rfind("Finishing ", 0) != 0;
      },
      [&] { return progress; }, 420s, 0ms);
  EXPECT_TRUE(ended) << "the finishing pass never ended: " << ::testing::PrintToString(fills) << "\n"
                     << desk.log() << lastResults(desk.model);
  std::cout << said << ": the bar filled " << ::testing::PrintToString(fills) << "; the pill said "
            << ::testing::PrintToString(seenTexts) << "\n";
  EXPECT_EQ(said.rfind("Finishing 1 of ", 0), 0u) << said;
  EXPECT_TRUE(steps.empty()) << "the pill told the program's own finishing steps: "
                             << ::testing::PrintToString(seenTexts);
  // At work at a fifth, a half and four fifths of the colour, the bar still
  // counts the items finished, and only grows.
  EXPECT_TRUE(offCount.empty()) << ::testing::PrintToString(offCount);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << ::testing::PrintToString(fills);
}
