/*
 * Checks the automatic finishing steps on a picture-locked film: captions, then credits, then
 * loudness. Each step sends one edit through a tool invoker, and its answer is written back into
 * the matching checklist item. The fixture builds the film and captures the log; one test uses the
 * real tools, and later ones pass FakeTools, which record the edits and change nothing in the
 * film. The last test covers the read side, getting credits text back from files the agent can
 * alter.
 */
#include "editor/jobs/FinishingPass.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/PromptFilm.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <mutex>

namespace korvessan {
namespace {

using testing::TestFolder;
using testing::writeFile;

// A picture-locked film with credits, and the editor lines logged.
class FinishingFilm : public ::testing::Test {
protected:
  // The credits have whitespace around them, and the titles item has a detail of its own, which
  // later tests expect to survive. The picture lock comes after the cut is made because it needs
  // the cut's id.
  void SetUp() override {
    store = ProjectStore::create(root.path() / "Film", "Film");
    store->directing().updateDirectingState("Fixture",
                                            [](DirectingState& s) { s.credits = "  Director\nAnna Berg\n"; });
    store->directing().updateFinishing(
        {FinishingItem{"titles", "Titles", "Opening title and end card.", "todo", {"you"}, std::nullopt}});
    std::string cut = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt).id;
    store->directing().lockPicture(cut, true);
    // The observer keeps `this`, so TearDown must remove it before the fixture goes. The mutex
    // guards `logged` in case a line comes from another thread.
    KorvessanLog::setObserver([this](KorvessanLog::Level, const std::string& category, const std::string& message) {
      std::lock_guard lock(mutex);
      if (category == "editor") logged.push_back(message);
    });
  }
  void TearDown() override { KorvessanLog::setObserver(nullptr); }

  std::vector<FinishingItem> items() { return store->directing().directingState().checklist(); }
  FinishingItem item(const std::string& id) {
    for (const FinishingItem& i : items())
      if (i.id == id) return i;
    return {};
  }
  std::vector<std::pair<std::string, std::string>> activity() {
    std::vector<std::pair<std::string, std::string>> out;
    // At most 20 lines are fetched, and walking them backwards gives the order in which the steps
    // ran.
    auto lines = store->runs().activity(std::string("run-finish"), 20);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) out.emplace_back(it->verb, it->object);
    return out;
  }

  TestFolder root;
  // Both variables are set while the members are built, so before SetUp creates the store, and
  // they need `root` declared above them.
  testing::ScopedEnv caches{"KORVESSAN_CACHE_DIR", (root.path() / "caches").string()};
  testing::ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (root.path() / "projects.sqlite").string()};
  std::shared_ptr<ProjectStore> store;
  std::mutex mutex;
  std::vector<std::string> logged;
};

TEST_F(FinishingFilm, ThroughTheRealRuntimeARefusedStepLeavesItsItemAlone) {
  // The credits are drawn and encoded frame by frame at the cut's size and
  // rate: a small, slow cut makes the same graphic from a sixth of the frames
  // at a sixteenth of the pixels.
  store->update(store->revision(), "size", "size", "Sized the cut", [](Project& project) {
    project.sequences.front().width = 480;
    project.sequences.front().height = 270;
    project.sequences.front().frameRate = FrameRate(5, 1);
  });
  const FinishingItem captions = item("captions");
  FinishingPass::run(store, "run-finish");
  // The refused captioning step is in the list too: an activity line says that a step was tried,
  // not that it worked.
  EXPECT_EQ(activity(), (std::vector<std::pair<std::string, std::string>>{{"Captioning", "the cut"},
                                                                          {"Rolling the credits in", "the cut"}}));
  EXPECT_EQ(item("captions"), captions);
  // A cut without words has nothing to caption; the director's credits are
  // made by the graphics maker and rolled in.
  std::lock_guard lock(mutex);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0],
            "Finishing step captions didn’t run: There are no words to caption: the takes in the cut "
            "have no transcript yet.");
  EXPECT_TRUE(std::filesystem::exists(root.path() / "Film" / "Editor" / "Graphics" / "credits-1" / "index.html"));
}

// Tools that answer the edits as the operations would.
struct FakeTools {
  bool ready = false;
  std::vector<JSONValue> edits;
  bool measureFails = false;

  // The invoker keeps a pointer to this object, so the FakeTools must outlive the pass.
  ToolInvokerMaker maker() {
    return [this] {
      return ToolInvoker([this](const std::string& name, const JSONValue& arguments, std::stop_token) -> JSONValue {
        if (name == "korvessan_measure_audio") {
          if (measureFails) throw KorvessanError("unavailable", "Not here.");
          return JSONValue{{"target", {{"ready", ready}}}};
        }
        edits.push_back(arguments);
        // Only the first operation picks the answer; whatever is neither captions nor credits is
        // answered as the loudness step.
        std::string op = arguments["operations"][0]["op"];
        if (op == "captions")
          return JSONValue{{"operations", {{{"summary", "Laid captions from the words in 0:00–1:10"}}}}};
        if (op == "credits") return JSONValue{{"operations", {{{"summary", "Rolled the credits at 1:10"}}}}};
        return JSONValue{{"operations",
                          {{{"summary", "Set the mix to −16 LUFS"},
                            {"warnings", {"Quiet.", "The peaks hold the mix at −16 LUFS."}}}}}};
      });
    };
  }
};

TEST_F(FinishingFilm, AnsweredStepsWriteTheirItems) {
  FakeTools tools;
  FinishingPass::run(*store, "run-finish", tools.maker());
  ASSERT_EQ(tools.edits.size(), 3u);
  const JSONValue& first = tools.edits[0];
  EXPECT_EQ(first["summary"], "Finishing: captioning the cut");
  EXPECT_EQ(first["operations"], JSONValue::parse(R"([{"op":"captions"}])"));
  // Compared after the whole pass, so it also shows that writing items and activity leaves the
  // edit revision where it was.
  EXPECT_EQ(first["baseEditRevision"], store->revision());
  std::string key = first["idempotencyKey"];
  EXPECT_EQ(key.size(), 36u);
  EXPECT_EQ(key, text::uppercased(key));
  EXPECT_EQ(tools.edits[2]["summary"], "Finishing: setting the loudness of the mix");

  EXPECT_EQ(item("captions").state, "working");
  // The item text is built from the tool's summary: "Laid captions from the words in 0:00–1:10"
  // gets a lower-case start after "Korvessan", and " in " turns into a colon before the times.
  EXPECT_EQ(item("captions").detail,
            "Korvessan laid captions from the words: 0:00–1:10. Check the line breaks and the names.");
  // The item's own detail stays in front and the step's sentence is added behind it.
  EXPECT_EQ(item("titles").detail, "Opening title and end card. Korvessan rolled the credits at 1:10.");
  // Of the two warnings only the one about the peaks is carried over; "Quiet." is dropped.
  EXPECT_EQ(item("sound").detail, "Korvessan set the mix to −16 LUFS. The peaks hold the mix at −16 LUFS.");
  EXPECT_EQ(activity().size(), 3u);

  // A second pass keeps one sentence of its own in the titles item.
  tools.ready = true;
  FinishingPass::run(*store, "run-finish", tools.maker());
  EXPECT_EQ(item("titles").detail, "Opening title and end card. Korvessan rolled the credits at 1:10.");
}

TEST_F(FinishingFilm, StepsSkippedWhenDoneOrNotWanted) {
  FakeTools tools;
  // The mix is reported as not ready, so it is the done state that keeps the loudness step away.
  tools.ready = false;
  store->directing().updateFinishing({FinishingItem{"captions", "Captions", "", "done", {"editor"}, std::nullopt},
                                      FinishingItem{"sound", "Sound", "", "done", {"editor"}, std::nullopt}});
  // Credits made of whitespace alone count as none.
  store->directing().updateDirectingState("Fixture", [](DirectingState& s) { s.credits = " \n "; });
  FinishingPass::run(*store, "run-finish", tools.maker());
  EXPECT_TRUE(tools.edits.empty());
  EXPECT_TRUE(activity().empty());

  // A failed measurement ends the pass before the loudness step.
  store->directing().updateFinishing({FinishingItem{"sound", "Sound", "", "todo", {"editor"}, std::nullopt}});
  // Captions are still done and the credits still blank, so loudness is the one step left that
  // could send an edit.
  tools.measureFails = true;
  FinishingPass::run(*store, "run-finish", tools.maker());
  EXPECT_TRUE(tools.edits.empty());
}

TEST_F(FinishingFilm, TheFilmsStyleTurnsCaptionsOff) {
  // "captions" is a value of style.json itself.
  const std::filesystem::path styles = root.path() / "Styles";
  writeFile(styles / "quiet" / "style.json", R"({"name": "Quiet", "captions": {"on": false}})");
  Brief brief;
  brief.style = "quiet";
  store->brief().saveBrief(brief, styles);
  FakeTools tools;
  FinishingPass::run(*store, "run-finish", tools.maker());
  ASSERT_EQ(tools.edits.size(), 2u);
  for (const JSONValue& edit : tools.edits) EXPECT_NE(edit["operations"][0]["op"], "captions");

  // The copy in Styles still says off. Captions come back because the pass reads the film's own
  // Style/style.json, afresh each time.
  writeFile(root.path() / "Film" / "Style" / "style.json", R"({"name": "Quiet", "captions": {"on": true}})");
  tools.edits.clear();
  FinishingPass::run(*store, "run-finish", tools.maker());
  ASSERT_FALSE(tools.edits.empty());
  EXPECT_EQ(tools.edits[0]["operations"][0]["op"], "captions");
}

TEST_F(FinishingFilm, RolledCreditsReadBackFromTheGraphic) {
  auto graphics = [](std::initializer_list<const char*> ids) { return std::set<std::string>(ids.begin(), ids.end()); };
  auto script = [&](const std::string& id, const std::string& text) {
    writeFile(root.path() / "Film" / "Editor" / "Graphics" / id / "credits.js", text);
  };
  // The file is a script, not JSON: the object between the braces is what gets parsed, and its
  // text comes back trimmed.
  script("credits-1", "window.korvessanCredits = {\"text\": \"  Director\\nAnna Berg \"};\n");
  EXPECT_EQ(FinishingPass::rolledCredits(*store, graphics({"captions-1", "credits-1"})), "Director\nAnna Berg");
  EXPECT_EQ(FinishingPass::rolledCredits(*store, graphics({"captions-1"})), std::nullopt);
  // No case may throw: missing braces, a closing brace ahead of the opening one, text that doesn't
  // parse, and a `text` that is no string each give no credits.
  for (const char* text : {"no braces", "} backwards {", "{not json}", "{\"text\": 3}"}) {
    SCOPED_TRACE(text);
    script("credits", text);
    EXPECT_EQ(FinishingPass::rolledCredits(*store, graphics({"credits"})), std::nullopt);
  }
  // An id is one folder's name, never a way out of Editor/Graphics.
  writeFile(root.path() / "Film" / "Editor" / "credits.js", "{\"text\": \"outside\"}");
  EXPECT_EQ(FinishingPass::rolledCredits(*store, graphics({"credits-/.."})), std::nullopt);

  // The agent may leave anything at the file's name: nothing but a plain file
  // inside the film is read, and nothing blocks or reads forever.
  TestFolder outside;
  // These are valid credits, so following the link would return "Someone else" where nullopt is
  // expected.
  writeFile(outside / "credits.js", "window.korvessanCredits = {\"text\": \"Someone else\"};\n");
  const std::filesystem::path file = root.path() / "Film" / "Editor" / "Graphics" / "credits-2" / "credits.js";
  std::filesystem::create_directories(file.parent_path());
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
      {"a link to a file outside", [&] { std::filesystem::create_symlink(outside / "credits.js", file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    c.make();
    EXPECT_EQ(FinishingPass::rolledCredits(*store, graphics({"credits-2"})), std::nullopt);
  }
}

}  // namespace
}  // namespace korvessan
