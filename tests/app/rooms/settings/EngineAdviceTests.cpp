// The engine advice from injected facts at each of its boundaries, the
// names and lines the "This computer" group shows, the facts read from this
// machine, and the transcription group's texts and its look for mlx-whisper
// with programs and model files made by the test.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/rooms/settings/EngineAdvice.hpp"
#include "app/rooms/settings/EnginesPane.hpp"
#include "app/rooms/settings/MacFacts.hpp"
#include "app/rooms/settings/TranscriptionGroup.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/HubStandIn.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/VisionHelper.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// The helper that quits while its Engines pane looks at this computer.
const char* korvessanTestPath_FACTS_AT_QUIT();

namespace korvessan {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;
namespace fs = std::filesystem;

// The 64-bit type is needed for the products below: 64 * gib is 68,719,476,736, far past what 32
// bits hold.
constexpr uint64_t gib = uint64_t(1) << 30;
// Handed to advise and expected back in the Claude Code entry, so the tests need no particular
// install line from the advice itself.
const std::string claudeCommand = "curl -fsSL https://claude.ai/install.sh | bash";
using Engine = SharedSettings::LookEngine;
using Program = EditorProgram::Value;

// The defaults describe a computer with mlx-vlm installed, nothing downloaded and no OpenRouter
// key, so only memory and free space decide. A case then names just the fact it changes. Free
// space is in plain bytes, while memory is given in multiples of gib.
MacFacts appleFacts(uint64_t memory, int64_t free, std::set<std::string> downloaded = {}, bool key = false,
                    bool mlx = true) {
  MacFacts f;
  f.chip = "16-core processor";
  f.memory = memory;
  f.appleSilicon = true;
  f.freeBytes = free;
  f.volume = "this computer";
  f.mlxVLM = mlx;
  f.downloaded = std::move(downloaded);
  f.hasOpenRouterKey = key;
  return f;
}

// Entries are compared whole, with name, reason and command, so a change to the wording in the
// advice has to be made here too.
const EngineAdvice::Missing mlxEntry{"mlx-vlm", "Looking at footage on this computer needs it.",
                                     std::string(VisionHelper::installCommand)};
const EngineAdvice::Missing claudeEntry{"Claude Code", "The editor runs in it, or in Codex.", claudeCommand};

// The choice runs in steps. Without Apple silicon the look goes to OpenRouter. Otherwise the
// largest tier wins that the memory holds and that is either downloaded or has room on the disk.
// If there is none, a key sends the look to OpenRouter, and without a key the advice stays with
// quick on this computer.
TEST(EngineAdvice, LooksWithTheLargestTierThatFitsOrIsDownloaded) {
  // Memory and disk would be enough for best, so the processor alone turns the advice to
  // OpenRouter. With mlx-vlm absent too, the case also shows that it isn't asked for when nothing
  // runs locally.
  MacFacts intel = appleFacts(64 * gib, 900'000'000'000, {}, false, false);
  intel.appleSilicon = false;
  struct Case {
    const char* name;
    MacFacts facts;
    Engine engine;
    std::optional<std::string> detail;
    bool mlxMissing;
  };
  // The limits are inclusive: at 16 GiB, 7,780,000,000 free bytes give standard and one byte less
  // gives quick. Quick in turn needs 5,090,000,000; a byte below that, the key decides between
  // OpenRouter and quick. Memory works alike, as 32 GiB holds best and a byte less falls to
  // standard. A downloaded tier needs no free space, so standard is advised with 0 bytes free.
  const Case cases[] = {
      {"not Apple silicon, mlx-vlm missing", intel, Engine::openRouter, std::nullopt, false},
      {"the stills' facts", MacFacts::preview(), Engine::thisMac, "best", false},
      {"16 GiB, exactly standard's size and margin", appleFacts(16 * gib, 7'780'000'000), Engine::thisMac, "standard",
       false},
      {"16 GiB, a byte short of standard", appleFacts(16 * gib, 7'779'999'999), Engine::thisMac, "quick", false},
      {"16 GiB, exactly quick's size and margin", appleFacts(16 * gib, 5'090'000'000), Engine::thisMac, "quick", false},
      {"16 GiB, no room, no key", appleFacts(16 * gib, 5'089'999'999), Engine::thisMac, "quick", false},
      {"16 GiB, no room, a key", appleFacts(16 * gib, 5'089'999'999, {}, true), Engine::openRouter, std::nullopt,
       false},
      {"6 GiB: no tier fits, a key", appleFacts(6 * gib, 900'000'000'000, {}, true), Engine::openRouter, std::nullopt,
       false},
      {"6 GiB: no tier fits, no key", appleFacts(6 * gib, 900'000'000'000), Engine::thisMac, "quick", false},
      {"no room, a key, mlx-vlm missing", appleFacts(64 * gib, 0, {}, true, false), Engine::openRouter, std::nullopt,
       false},
      {"no room, standard downloaded", appleFacts(64 * gib, 0, {"standard"}), Engine::thisMac, "standard", false},
      {"32 GiB holds best", appleFacts(32 * gib, 900'000'000'000), Engine::thisMac, "best", false},
      {"a byte under 32 GiB", appleFacts(32 * gib - 1, 900'000'000'000), Engine::thisMac, "standard", false},
      {"mlx-vlm missing for a local tier", appleFacts(16 * gib, 900'000'000'000, {}, false, false), Engine::thisMac,
       "standard", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No editor is chosen, which keeps the Claude Code entry out of the list: only mlx-vlm can
    // turn up as missing here.
    const EngineAdvice a = EngineAdvice::advise(c.facts, std::nullopt, {}, claudeCommand);
    EXPECT_EQ(a.lookEngine, c.engine);
    EXPECT_EQ(a.lookDetail, c.detail);
    // On-device transcription is advised in each case, also where the look goes to OpenRouter.
    EXPECT_EQ(a.transcription, SharedSettings::TranscriptionEngine::apple);
    EXPECT_EQ(a.missing,
              c.mlxMissing ? std::vector<EngineAdvice::Missing>{mlxEntry} : std::vector<EngineAdvice::Missing>{});
  }
}

TEST(EngineAdvice, KeepsAnInstalledEditorElseOffersTheFirstInstalledElseClaudeCode) {
  struct Case {
    const char* name;
    std::optional<EditorRunsOn> chosen;
    std::set<Program> installed;
    std::optional<EditorRunsOn> editor;
    bool claudeMissing;
  };
  const std::set<Program> all{Program::claudeCode, Program::codex, Program::gemini};
  // No choice and the director's own session both give no editor, whatever is installed, and
  // report nothing missing. A chosen program that is installed stays. If it isn't, an installed
  // one takes its place, Codex before Gemini. With a choice made and nothing installed there is no
  // editor to advise, and Claude Code is listed as missing instead.
  const Case cases[] = {
      {"no choice", std::nullopt, all, std::nullopt, false},
      {"your own session", EditorRunsOn::yourOwn, {}, std::nullopt, false},
      {"your own session, all installed", EditorRunsOn::yourOwn, all, std::nullopt, false},
      {"Codex installed and chosen", EditorRunsOn::codex, {Program::codex}, EditorRunsOn::codex, false},
      {"Gemini chosen, only Codex", EditorRunsOn::gemini, {Program::codex}, EditorRunsOn::codex, false},
      {"Claude Code chosen, Codex and Gemini",
       EditorRunsOn::claudeCode,
       {Program::codex, Program::gemini},
       EditorRunsOn::codex,
       false},
      {"Codex chosen, only Claude Code", EditorRunsOn::codex, {Program::claudeCode}, EditorRunsOn::claudeCode, false},
      {"nothing installed", EditorRunsOn::claudeCode, {}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The preview facts advise a local tier with nothing missing for it, so what the list holds
    // here comes from the editor alone.
    const EngineAdvice a = EngineAdvice::advise(MacFacts::preview(), c.chosen, c.installed, claudeCommand);
    EXPECT_EQ(a.editor, c.editor);
    EXPECT_EQ(a.missing,
              c.claudeMissing ? std::vector<EngineAdvice::Missing>{claudeEntry} : std::vector<EngineAdvice::Missing>{});
  }
  // Both missing: the vision model's entry comes first.
  const auto both = EngineAdvice::advise(appleFacts(16 * gib, 900'000'000'000, {}, false, false), EditorRunsOn::gemini,
                                         {}, claudeCommand);
  // The vectors are compared in order, so swapping the two entries fails even though both are
  // present.
  EXPECT_EQ(both.missing, (std::vector<EngineAdvice::Missing>{mlxEntry, claudeEntry}));
}

TEST(EngineAdvice, NamesTheLookEngine) {
  struct Case {
    Engine engine;
    std::optional<std::string> detail;
    const char* name;
  };
  // A tier's name shows only when the detail matches one. With no detail, or with "ultra", which
  // no tier has, the name falls back to "This computer" instead of coming out empty.
  const Case cases[] = {
      {Engine::openRouter, std::nullopt, "OpenRouter"},        {Engine::thisMac, "best", "Best (Qwen3-VL 30B-A3B)"},
      {Engine::thisMac, "standard", "Standard (Qwen3-VL 8B)"}, {Engine::thisMac, "quick", "Quick (Qwen2.5-VL 3B)"},
      {Engine::thisMac, std::nullopt, "This computer"},        {Engine::thisMac, "ultra", "This computer"}};
  for (const auto& c : cases) {
    // Filled by hand rather than by advise, so combinations can be tried that the advice wouldn't
    // give, such as a local engine without a detail.
    EngineAdvice a;
    a.lookEngine = c.engine;
    a.lookDetail = c.detail;
    EXPECT_EQ(a.lookName(), c.name);
  }
}

// The advice is first compared with what is in use, then put into words. Each line names what is
// advised and adds "instead of" where the present setting differs, and one such line is enough to
// set any. The editor's line is there only when the advice has an editor.
TEST(EngineAdvice, TheRecommendedLinesSayWhatWouldChange) {
  const std::set<Program> all{Program::claudeCode, Program::codex, Program::gemini};
  // Sixteen GiB and a nearly empty disk would do for standard; without Apple silicon the advice is
  // OpenRouter all the same.
  MacFacts small = appleFacts(16 * gib, 900'000'000'000);
  small.appleSilicon = false;
  struct Case {
    const char* name;
    MacFacts facts;
    std::optional<EditorRunsOn> chosen;
    std::set<Program> installed;
    // These are the stored words for the look engine, its detail and the transcription engine, in
    // that order. They are plain text, so they can hold a value that no tier has.
    EngineAdvice::Current current;
    // The editor in use now, kept apart from the chosen one. With nothing chosen it has no effect
    // on the text, because the advice then has no editor to compare it with.
    EditorRunsOn now;
    const char* text;
    bool any;
  };
  // Details are compared only when both sides look locally: with OpenRouter in use and advised, a
  // stored "quick" changes nothing. Going from OpenRouter to a local tier names OpenRouter as the
  // thing replaced. A stored "ultra" has no name to put after "instead of", so the line stands
  // alone and any stays false.
  const Case cases[] = {
      {"the stills",
       MacFacts::preview(),
       EditorRunsOn::claudeCode,
       all,
       {"thisMac", "standard", "apple"},
       EditorRunsOn::claudeCode,
       "Looking at footage: Best (Qwen3-VL 30B-A3B), instead of Standard\nTranscription: On-device\nEditor: Claude "
       "Code",
       true},
      {"not Apple silicon, the fallbacks",
       small,
       std::nullopt,
       {},
       {"thisMac", "standard", "apple"},
       EditorRunsOn::claudeCode,
       "Looking at footage: OpenRouter, instead of Standard\nTranscription: On-device",
       true},
      {"routed already, whatever the detail",
       small,
       std::nullopt,
       {},
       {"openRouter", "quick", "apple"},
       EditorRunsOn::claudeCode,
       "Looking at footage: OpenRouter\nTranscription: On-device",
       false},
      {"in use",
       MacFacts::preview(),
       EditorRunsOn::codex,
       all,
       {"thisMac", "best", "apple"},
       EditorRunsOn::codex,
       "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device\nEditor: Codex",
       false},
      {"routed now, local advised",
       MacFacts::preview(),
       std::nullopt,
       {},
       {"openRouter", "best", "apple"},
       EditorRunsOn::yourOwn,
       "Looking at footage: Best (Qwen3-VL 30B-A3B), instead of OpenRouter\nTranscription: "
       "On-device",
       true},
      {"a stored detail no tier has",
       MacFacts::preview(),
       std::nullopt,
       {},
       {"thisMac", "ultra", "apple"},
       EditorRunsOn::yourOwn,
       "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device",
       false},
      {"Whisper now",
       MacFacts::preview(),
       std::nullopt,
       {},
       {"thisMac", "best", "whisper"},
       EditorRunsOn::yourOwn,
       "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device, instead of Whisper",
       true},
      {"Gemini chosen, only Codex",
       MacFacts::preview(),
       EditorRunsOn::gemini,
       {Program::codex},
       {"thisMac", "best", "apple"},
       EditorRunsOn::gemini,
       "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device\nEditor: Codex, instead of Gemini CLI",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = EngineAdvice::advise(c.facts, c.chosen, c.installed, claudeCommand);
    // The comparison result is used twice, for the text and for any, so the words shown and the
    // offer to change can't come from different settings.
    const auto d = a.differences(c.current, c.now);
    EXPECT_EQ(a.recommendedDetail(d), c.text);
    EXPECT_EQ(d.any, c.any);
  }
  EXPECT_EQ(ThisMacGroup::factsLine(MacFacts::preview()), "64 GB memory \u00B7 521 GB free on this computer");
}

TEST(ThisMacGroup, UseStoresTheAdviceAndTheAdvisedEditorWithNoFilmOpen) {
  testing::AppPlaces places;
  // Gemini chosen, only Codex found.
  applicationEditorPrograms().setPreview(
      {{Program::codex, EditorInstall{EditorProgram::codex, "/usr/local/bin/codex", "0.164.0", std::nullopt}}},
      {{"editorRunsOn", SettingsStore::Value(std::string("gemini"))}});
  // Gives the recommendation something to replace: this is the Standard named in the text below.
  SharedSettings::defaults()->set(SharedSettings::IndexKey::detail, std::string("standard"));
  ThisMacGroup group;
  // The group has no facts until setFacts, and known tells this waiting state from a finished
  // look.
  EXPECT_FALSE(group.known());
  group.setFacts(MacFacts::preview());
  EXPECT_TRUE(group.differs());
  EXPECT_EQ(group.recommended().toStdString(),
            "Looking at footage: Best (Qwen3-VL 30B-A3B), instead of Standard\nTranscription: On-device\nEditor: "
            "Codex, instead of Gemini CLI");
  // Stores the whole advice at once: look engine, detail, transcription and editor. The checks
  // below read each from where it is kept, not from the group.
  group.use();
  EXPECT_EQ(SharedSettings::defaults()->text(SharedSettings::IndexKey::engine), "thisMac");
  EXPECT_EQ(SharedSettings::defaults()->text(SharedSettings::IndexKey::detail), "best");
  EXPECT_EQ(SharedSettings::defaults()->text("transcriptionEngine"), "apple");
  // The preview started with gemini chosen. The stored choice itself has moved to Codex, so the
  // advice no longer stands in for an editor that can't run.
  EXPECT_EQ(EditorSetup::runsOn(applicationEditorPrograms()), EditorRunsOn::codex);
  // Nothing sets the facts again in between, so the group has to compare against the newly stored
  // settings. The "instead of" parts vanish with the difference.
  EXPECT_FALSE(group.differs());
  EXPECT_EQ(group.recommended().toStdString(),
            "Looking at footage: Best (Qwen3-VL 30B-A3B)\nTranscription: On-device\nEditor: Codex");
}

// Before the look ends the recommended row holds one "…" line for each line
// the advice will have, the editor's among them, so the rows below it stay.
TEST(ThisMacGroup, TheRowWaitingForTheLookHasTheAdvicesLines) {
  testing::AppPlaces places;
  struct Case {
    const char* name;
    std::map<Program, EditorInstall> installs;
    const char* runsOn;
    const char* waiting;
  };
  const EditorInstall codex{EditorProgram::codex, "/usr/local/bin/codex", "0.164.0", std::nullopt};
  // The editor's line depends on two things, a choice other than the director's own session and
  // some installed program. The program needn't be the chosen one, since Gemini chosen with only
  // Codex found still leads to advice about an editor. With nothing installed there is none, so
  // two lines wait and two arrive.
  const Case cases[] = {
      {"the director's own session",
       {{Program::codex, codex}},
       "yourOwn",
       "Looking at footage: \u2026\nTranscription: \u2026"},
      {"nothing installed", {}, "claudeCode", "Looking at footage: \u2026\nTranscription: \u2026"},
      {"Codex chosen and installed",
       {{Program::codex, codex}},
       "codex",
       "Looking at footage: \u2026\nTranscription: \u2026\nEditor: \u2026"},
      {"Gemini chosen, only Codex found",
       {{Program::codex, codex}},
       "gemini",
       "Looking at footage: \u2026\nTranscription: \u2026\nEditor: \u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the group is made, so the group sees this case's programs and choice from the
    // start.
    applicationEditorPrograms().setPreview(c.installs, {{"editorRunsOn", SettingsStore::Value(std::string(c.runsOn))}});
    ThisMacGroup group;
    ASSERT_FALSE(group.known());
    const QString waiting = group.recommended();
    EXPECT_EQ(waiting.toStdString(), c.waiting);
    group.setFacts(MacFacts::preview());
    // Newlines stand for lines: two of them while waiting must still be two once the facts are in.
    // The words may change, and the full text is printed if the count does.
    EXPECT_EQ(group.recommended().count('\n'), waiting.count('\n')) << group.recommended().toStdString();
  }
}

TEST(MacFacts, ReadsTheChipAndTheMakerFromCpuinfo) {
  struct Case {
    const char* machine;
    const char* cpuinfo;
    const char* chip;
    bool apple;
  };
  // The first model name wins over later ones. A model name that is there but blank gives an empty
  // chip, while text without that line gives "This computer". Apple silicon needs both the aarch64
  // machine and the implementer 0x61: either one alone, as in the 0x41 and x86_64 cases, isn't
  // enough.
  const Case cases[] = {
      {"x86_64", "processor\t: 0\nmodel name\t: AMD EPYC 9654 96-Core Processor\nmodel name\t: other\n",
       "AMD EPYC 9654 96-Core Processor", false},
      {"x86_64", "processor\t: 0\nmodel name\t:\n", "", false},
      {"aarch64", "processor\t: 0\nCPU implementer\t: 0x61\nCPU part\t: 0x022\n", "This computer", true},
      {"aarch64", "processor\t: 0\nCPU implementer\t: 0x41\n", "This computer", false},
      {"x86_64", "CPU implementer\t: 0x61\n", "This computer", false},
      {"aarch64", "", "This computer", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpuinfo);
    EXPECT_EQ(MacFacts::chipFrom(c.cpuinfo), c.chip);
    EXPECT_EQ(MacFacts::appleSiliconFrom(c.machine, c.cpuinfo), c.apple);
  }
}

// Reads to the end of the stream instead of asking for a size first, because files under /proc
// report a size of 0. A file that can't be opened gives an empty string.
std::string machineFile(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& file, const std::string& text, bool executable = false) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary and closes at the end of this statement, so the text is on file
  // before the mode changes. That matters for the scripts: Linux refuses to run a file that is
  // still open for writing.
  std::ofstream(file) << text;
  if (executable) ::chmod(file.c_str(), 0755);
}

TEST(MacFacts, ReadsThisMachine) {
  TestFolder folder;
  // Home, program path and model cache all point into the test's folder, so programs and models
  // the machine really has don't change the result. They have to be set before the cache path is
  // worked out and before MacFacts::read.
  ScopedEnv home("HOME", (folder / "home").string());
  ScopedEnv path("PATH", (folder / "bin").string());
  ScopedEnv hub("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv key("KORVESSAN_OPENROUTER_KEY", "sk-test");
  // The quick tier whole in the model cache.
  for (const auto& tier : SharedSettings::lookDetails())
    if (tier.id == "quick") {
      // The place comes from HubCache, using the HF_HUB_CACHE set above. The tier counts as
      // downloaded with a config and a weights file in a snapshot; their contents are only
      // fillers.
      const fs::path s = HubCache::repository(tier.repo) / "snapshots/abc";
      writeFile(s / "config.json", "{}");
      writeFile(s / "model.safetensors", "w");
    }
  const MacFacts facts = MacFacts::read();
  // The expected value comes from the same parser on the same file, so the test holds on any
  // processor. What the parser makes of given text is checked in the test before this one.
  EXPECT_EQ(facts.chip, MacFacts::chipFrom(machineFile("/proc/cpuinfo")));
  // Both factors are widened before multiplying. For example, 16,777,216 pages of 4,096 bytes make
  // 68,719,476,736 bytes, or 64 GiB.
  EXPECT_EQ(facts.memory, uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGE_SIZE)));
  // Free space can change between two readings, so only its being above zero is checked.
  EXPECT_GT(facts.freeBytes, 0);
  EXPECT_FALSE(facts.volume.empty());
  EXPECT_FALSE(facts.mlxVLM) << "no Python with mlx-vlm in the test's places";
  // An exact set: the other tiers have nothing in the test's cache and must not be listed.
  EXPECT_EQ(facts.downloaded, std::set<std::string>{"quick"});
  EXPECT_TRUE(facts.hasOpenRouterKey);
}

// Quitting while the group still looks at this computer (its Python takes
// seconds to answer): the application object goes only once the look has
// ended, so the look never reads what a program's end tears down after it
// (the tiers' list, the settings) and the process never ends before it.
TEST(ThisMacGroup, QuittingWhileItLooksWaitsForTheLookToEnd) {
  TestFolder folder;
  // The vision helper's Python as uv keeps it: it says when it was asked,
  // and answers the install test seconds later.
  writeFile(folder / "uv/mlx-vlm/bin/python",
            "#!/bin/sh\n[ \"$3\" = 'import mlx_vlm' ] || exit 9\n: > '" + (folder / "asked").string() +
                "'\nsleep 2\n: > '" + (folder / "answered").string() + "'\n",
            true);
  // The quitting happens in a program of its own, since the test has to outlive it to see what it
  // left behind.
  ChildLaunch how;
  how.program = FACTS_AT_QUIT;
  // The helper gets the path of the file the fake Python makes when it is asked, which tells it
  // that the look is under way.
  how.arguments = {(folder / "asked").string()};
  // The helper gets exactly the environment listed, so the present one is copied in first. Each
  // entry is split at its first equals sign, as a value may hold more of them: A=b=c becomes A
  // with b=c.
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Set after the copy, so these replace inherited values. This one leads the look to the slow
  // Python written above.
  how.environment["UV_TOOL_DIR"] = (folder / "uv").string();
  how.environment["HOME"] = (folder / "home").string();
  how.environment["HF_HUB_CACHE"] = (folder / "hub").string();
  how.environment["KORVESSAN_OPENROUTER_KEY"] = "sk-test";
  how.exactEnvironment = true;
  // Returns once the helper has ended, so the checks below see the files as they were at its end
  // or just after.
  const ChildRun quit = ChildProcesses::run(how);
  // An ending by signal is told apart from an exit, so a crash during teardown fails here with the
  // helper's error text.
  EXPECT_EQ(quit.termination.reason, ChildTermination::Reason::exit) << quit.errors;
  EXPECT_EQ(quit.termination.status, 0) << quit.errors;
  EXPECT_EQ(quit.output, "gone\n");
  // The script makes this file only after its two seconds of sleep. Finding it as soon as the
  // helper is gone shows that quitting waited; had the helper left early, the file wouldn't be
  // there yet.
  EXPECT_TRUE(fs::exists(folder / "answered")) << "the program ended while its look was under way";
  // A look left running ends before its folder goes.
  for (int i = 0; i < 100 && !fs::exists(folder / "answered"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(TranscriptionGroup, TheModelAndSetUpTexts) {
  struct Detail {
    const char* model;
    bool downloaded;
    const char* text;
  };
  // Listed models have a sentence and a size of their own, and only the ending depends on whether
  // they are downloaded. For a model outside the list no size is known, so its ending has none. A
  // name that is a folder's path and holds no readable model says so, where a hub name would
  // promise a download.
  const Detail details[] = {
      {"mlx-community/whisper-large-v3-turbo", false,
       "Slower than real time on the processor. Nearly as accurate as Large v3. Downloads 1.6 GB the first time "
       "it\u2019s used."},
      {"mlx-community/whisper-large-v3-turbo", true,
       "Slower than real time on the processor. Nearly as accurate as Large v3. Downloaded \u00B7 1.6 GB."},
      {"mlx-community/whisper-large-v3-mlx", true,
       "Slower still on the processor, and a little more accurate. Downloaded \u00B7 3.1 GB."},
      // A version the list doesn't offer: named, since the picker shows none, and the sentence whole.
      {"someone/else", false,
       "Uses someone/else, a version this list doesn\u2019t offer. Downloads the first time it\u2019s used."},
      {"someone/else", true, "Uses someone/else, a version this list doesn\u2019t offer. Downloaded."},
      // A folder is read where it is: never one that downloads.
      {"/models/whisper-small", true,
       "Uses /models/whisper-small, a version this list doesn\u2019t offer. Downloaded."},
      {"/models/whisper-small", false,
       "Uses /models/whisper-small, a version this list doesn\u2019t offer. Its folder holds no model Whisper can "
       "read."},
  };
  for (const auto& d : details) EXPECT_EQ(TranscriptionGroup::modelDetail(d.model, d.downloaded), d.text) << d.model;

  using Setup = TranscriptionGroup::Setup;
  struct Row {
    Setup state;
    const char* label;
    const char* detail;
    const char* command;
  };
  // The command is empty in the two states where there is nothing to install, while checking and
  // when ready. The other two give the line for a terminal and say that the on-device engine goes
  // on transcribing until then.
  const Row rows[] = {
      {Setup::checking, "mlx-whisper", "Looking for it on this computer\u2026", ""},
      {Setup::missing, "mlx-whisper isn\u2019t installed",
       "Copy Command gives a line for a terminal: Debian\u2019s python3-venv, then mlx-whisper for the processor in a "
       "folder of its own, about 150 MB to fetch. Until then, the on-device engine transcribes.",
       "sudo apt install python3-venv && python3 -m venv ~/.local/share/mlx-whisper && "
       "~/.local/share/mlx-whisper/bin/pip install 'mlx[cpu]' numba scipy tiktoken tqdm more-itertools "
       "huggingface_hub && ~/.local/share/mlx-whisper/bin/pip install --no-deps mlx-whisper && mkdir -p ~/.local/bin "
       "&& ln -sf ~/.local/share/mlx-whisper/bin/mlx_whisper ~/.local/bin/"},
      {Setup::needsFFmpeg, "Whisper needs ffmpeg",
       "Install it in a terminal with sudo apt install ffmpeg. Until then, the on-device engine transcribes.",
       "sudo apt install ffmpeg"},
      {Setup::ready, "mlx-whisper", "~/.local/bin/mlx_whisper", ""},
  };
  for (const auto& r : rows) {
    // The program's path is passed for every state, but only the ready row shows it.
    EXPECT_EQ(TranscriptionGroup::setupRow(r.state, "~/.local/bin/mlx_whisper"),
              (TranscriptionGroup::Row{r.label, r.detail}));
    EXPECT_EQ(TranscriptionGroup::command(r.state), r.command);
  }
}

TEST(TranscriptionGroup, LooksForMlxWhisperAndTheModelOnAWorker) {
  testing::AppPlaces places;
  TestFolder folder;
  ScopedEnv home("HOME", (folder / "home").string());
  // Neither ~/.local/bin nor /usr/bin is on this path, so the group has to find the program and
  // ffmpeg by looking in those places itself.
  ScopedEnv path("PATH", (folder / "bin").string());
  ScopedEnv hub("HF_HUB_CACHE", (folder / "hub").string());
  // An assertion that stops the test: without ffmpeg there the later state would be needsFFmpeg
  // and not ready, which would say nothing about the group.
  ASSERT_TRUE(fs::exists("/usr/bin/ffmpeg")) << "the tests run where ffmpeg is installed";
  testing::FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});

  TranscriptionGroup group;
  group.setApp(&app);
  EXPECT_EQ(group.engine(), "apple");
  EXPECT_EQ(group.model(), "mlx-community/whisper-large-v3-turbo");
  // Before the first look the group says it is checking, rather than claiming that the program is
  // absent.
  EXPECT_EQ(group.setupName(), "checking");

  // No program anywhere it looks.
  group.check();
  // The look runs on a worker, so the test spins until checking turns false and gives up at the
  // limit. Reading the name earlier would find the answer from before the look.
  ASSERT_TRUE(testing::spinUntil([&] { return !group.checking(); }, 10'000));
  EXPECT_EQ(group.setupName(), "missing");
  group.copyCommand();
  // The copy goes through the platform of the app set above, which records it. The text is the
  // same install command that WhisperTranscriber gives.
  EXPECT_EQ(platform.clipboard, std::vector<std::string>{WhisperTranscriber::installCommand()});

  // The program in ~/.local/bin, ffmpeg in /usr/bin, Large v3 whole in the cache.
  writeFile(folder / "home/.local/bin/mlx_whisper", "#!/bin/sh\n", true);
  // The hub's cache layout writes the slash of a repository name as two dashes. This model's
  // weights are an npz file, where the quick look tier above had safetensors.
  const fs::path snapshot = folder / "hub/models--mlx-community--whisper-large-v3-mlx/snapshots/abc";
  writeFile(snapshot / "config.json", "{}");
  writeFile(snapshot / "weights.npz", "w");
  // The setters write through to the shared settings, as the two checks after them show, but they
  // don't start a look.
  group.setEngine("whisper");
  group.setModel("mlx-community/whisper-large-v3-mlx");
  EXPECT_EQ(SharedSettings::transcriptionEngine(), SharedSettings::TranscriptionEngine::whisper);
  EXPECT_EQ(SharedSettings::whisperModel(), "mlx-community/whisper-large-v3-mlx");
  EXPECT_EQ(group.setupName(), "missing") << "the last answer stays until the next";
  group.check();
  ASSERT_TRUE(testing::spinUntil([&] { return !group.checking(); }, 10'000));
  EXPECT_EQ(group.setupName(), "ready");
  // The path found under the test's HOME is shown with a tilde, so the temporary folder doesn't
  // appear in it.
  EXPECT_EQ(group.setupDetail(), "~/.local/bin/mlx_whisper");
  EXPECT_EQ(group.modelDetail(),
            "Slower still on the processor, and a little more accurate. Downloaded \u00B7 3.1 GB.");
  group.copyCommand();
  // The one entry is the install command copied earlier. An empty command must not reach the
  // clipboard, where it would replace what the director had there.
  EXPECT_EQ(platform.clipboard.size(), 1u) << "ready copies nothing";
}

// The hub refused the on-device engine's model: the pane says so where it
// names the engine, until the model is had.
TEST(TranscriptionGroup, SaysTheHubRefusedTheSpeechModel) {
  testing::AppPlaces places;
  TestFolder folder;
  // An empty model cache of the test's own, so a speech model already on the machine can't hide
  // the refusal.
  ScopedEnv hub("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv cache("XDG_CACHE_HOME", (folder / "cache").string());
  // The hub is given nothing to serve, and HF_ENDPOINT below sends the downloads to it instead of
  // the real one.
  testing::HubStandIn refusing({});
  ScopedEnv endpoint("HF_ENDPOINT", refusing.endpoint());
  // The refused install has to come before the group's look: it is the refusal that the pane's
  // text reports. The error also reaches the caller as an exception.
  EXPECT_THROW(LocalTranscriber::installModel("en-US"), KorvessanError);
  TranscriptionGroup group;
  group.setEngine("apple");
  group.check();
  ASSERT_TRUE(testing::spinUntil([&] { return !group.checking(); }, 10'000));
  // The sentence names both the model that couldn't be had and the engine used in its place, so
  // the director can tell which one is transcribing.
  EXPECT_EQ(group.engineDetail().toStdString(),
            "The speech model facebook/wav2vec2-base-960h isn\u2019t available from the model hub, so pocketsphinx "
            "transcribes English until it is. It keeps false starts, which helps find retakes.");
}

}  // namespace
}  // namespace korvessan
