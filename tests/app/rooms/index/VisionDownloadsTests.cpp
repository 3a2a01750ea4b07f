// The downloads of the local vision model's tiers and the "Looking at
// footage" group, against an interpreter of the test's own (a script placed
// where the interpreter search looks first, that answers the install test)
// and a hub on 127.0.0.1 that serves the tiers, fails, refuses, or holds
// its bytes back until the download is stopped.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/index/FootageLookingGroup.hpp"
#include "app/rooms/index/VisionDownloads.hpp"
#include "media/HubStandIn.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/VisionHelper.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;

const SharedSettings::LookDetail& tier(const std::string& id) {
  for (const auto& t : SharedSettings::lookDetails())
    if (t.id == id) return t;
  throw std::runtime_error("no tier " + id);
}

class VisionDownloadsTest : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv uv{"UV_TOOL_DIR", (places.root / "uv").string()};
  ScopedEnv hub{"HF_HUB_CACHE", (places.root / "hub").string()};
  korvessan::testing::HubStandIn stand{{}};
  ScopedEnv endpoint{"HF_ENDPOINT", stand.endpoint()};
  std::shared_ptr<SettingsStore> settingsBefore;
  fs::path interpreter = places.root / "uv" / "mlx-vlm" / "bin" / "python";

  void SetUp() override {
    settingsBefore = SharedSettings::defaults();
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    VisionHelper::forget();
  }
  void TearDown() override {
    // No download of this test outlives it.
    EXPECT_TRUE(spinUntil([] { return VisionDownloads::shared().progress().empty(); }));
    VisionHelper::forget();
    SharedSettings::setDefaults(settingsBefore);
  }
  // An interpreter that passes the install test, and a hub on 127.0.0.1:
  // "ok" serves every tier's repository, "fail" answers 500, "hang" holds
  // back its bytes until released, "refused" has no repository.
  void fakeInterpreter(const std::string& mode) {
    fs::create_directories(interpreter.parent_path());
    std::ofstream(interpreter) << "#!/bin/sh\n"
                                  "case \"$3\" in\n"
                                  "  'import mlx_vlm') exit 0 ;;\n"
                                  "esac\n"
                                  "exit 9\n";
    ::chmod(interpreter.c_str(), 0755);
    stand.status = mode == "fail" ? 500 : 0;
    if (mode == "hang") stand.hold();
    for (const auto& t : SharedSettings::lookDetails())
      if (mode == "refused")
        stand.repositories.erase(t.repo);
      else
        stand.repositories[t.repo] = {{"config.json", "{}"}, {"model.safetensors", std::string(4096, 'w')}};
  }
  bool started() { return stand.waitForSent(1); }
  // Most of the tier already fetched, as a sparse file, so the room check
  // passes on a nearly full disk.
  void mostlyPresent(const SharedSettings::LookDetail& t) {
    const fs::path blobs = HubCache::repository(t.repo) / "blobs";
    fs::create_directories(blobs);
    std::ofstream(blobs / "present").close();
    fs::resize_file(blobs / "present", uintmax_t(t.bytes));
  }
  bool ended(const std::string& id) {
    return spinUntil([&] { return !VisionDownloads::shared().running(id); });
  }
};

}  // namespace

TEST_F(VisionDownloadsTest, ADownloadRunsOncePerTierAndLeavesNoEntriesWhenItEnds) {
  fakeInterpreter("ok");
  const auto& quick = tier("quick");
  mostlyPresent(quick);
  auto& downloads = VisionDownloads::shared();
  downloads.start(quick);
  downloads.start(quick);
  EXPECT_TRUE(downloads.running("quick"));
  EXPECT_EQ(downloads.progress().at("quick"), 0);
  ASSERT_TRUE(ended("quick"));
  EXPECT_FALSE(downloads.progress().count("quick"));
  EXPECT_FALSE(downloads.failure().count("quick"));
  EXPECT_TRUE(VisionHelper::isDownloaded(quick.repo));

  // A late report brings no entry back.
  downloads.report("quick", 1.0);
  EXPECT_FALSE(downloads.progress().count("quick"));
}

TEST_F(VisionDownloadsTest, AFailureKeepsItsLastErrorLineUntilTheNextStart) {
  fakeInterpreter("fail");
  const auto& quick = tier("quick");
  mostlyPresent(quick);
  auto& downloads = VisionDownloads::shared();
  downloads.start(quick);
  ASSERT_TRUE(ended("quick"));
  EXPECT_EQ(downloads.failure().at("quick"),
            "The download stopped. The hub answered 500 for the files of " + quick.repo + ".");

  // Cancelled: the start removed the failure and the cancel records none.
  fakeInterpreter("hang");
  downloads.start(quick);
  EXPECT_FALSE(downloads.failure().count("quick"));
  ASSERT_TRUE(started());
  downloads.cancel(quick);
  stand.release();
  ASSERT_TRUE(ended("quick"));
  EXPECT_FALSE(downloads.failure().count("quick"));
  EXPECT_FALSE(downloads.progress().count("quick"));
  downloads.cancel(quick);  // nothing running: ignored
}

TEST_F(VisionDownloadsTest, WithoutTheInterpreterTheFailureSaysHowToInstallIt) {
  // No UV tool folder; the search goes on to the system's interpreters, none of which has mlx-vlm.
  auto& downloads = VisionDownloads::shared();
  downloads.start(tier("quick"));
  ASSERT_TRUE(ended("quick"));
  EXPECT_EQ(downloads.failure().at("quick"), std::string(VisionHelper::notInstalled));
}

TEST(FootageLookingGroupText, TheLocalRowSaysWhatTheChosenTierNeeds) {
  using C = FootageLookingGroup::LocalState::Case;
  using S = VisionHelper::Status;
  struct State {
    const char* name;
    bool preview;
    std::optional<double> downloading;
    std::optional<S> status;
    bool room;
    C kind;
  } states[] = {
      {"preview", true, 0.5, S::needsMemory, false, C::downloaded},
      {"downloading", false, 0.25, S::downloaded, true, C::downloading},
      {"no check yet", false, std::nullopt, std::nullopt, false, C::pending},
      {"downloaded", false, std::nullopt, S::downloaded, false, C::downloaded},
      {"memory", false, std::nullopt, S::needsMemory, true, C::memoryShort},
      {"no python, room", false, std::nullopt, S::noPython, true, C::willDownload},
      {"not downloaded, no room", false, std::nullopt, S::notDownloaded, false, C::noRoom},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(FootageLookingGroup::localState(s.preview, s.downloading, s.status, s.room).kind, s.kind);
  }
  struct Text {
    FootageLookingGroup::LocalState state;
    const char* tier;
    std::string text;
  } texts[] = {
      {{C::downloading, 0.999}, "standard", "Qwen3-VL 8B. Downloading \u00B7 99%."},
      {{C::downloading, 0}, "standard", "Qwen3-VL 8B. Downloading \u00B7 0%."},
      {{C::pending}, "standard", "Qwen3-VL 8B."},
      {{C::downloaded}, "standard", "Qwen3-VL 8B. Downloaded."},
      {{C::willDownload}, "standard", "Qwen3-VL 8B. Downloads 5.8 GB the first time it\u2019s used."},
      {{C::noRoom}, "standard", "Only 3.2 GB free on Work. Standard needs 5.8 GB."},
      {{C::memoryShort}, "best", "Qwen3-VL 30B-A3B needs 32 GB of memory or more."},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(FootageLookingGroup::localText(t.state, tier(t.tier), 3'200'000'000, "Work"), t.text);
  }
}

TEST_F(VisionDownloadsTest, TheGroupShowsAndStoresTheChoicesAndChecksOffTheMainThread) {
  FakePlatform platform;
  FilmModel film;
  film.platform = &platform;
  FootageLookingGroup group;
  group.setFilmObject(&film);
  EXPECT_EQ(group.setupName(), "checking");
  EXPECT_EQ(group.localDetail().toStdString(), group.chosen().name + ".");
  EXPECT_FALSE(group.showsDownload());
  EXPECT_EQ(group.routedDetail().toStdString(),
            "Gemini 3.1 Flash Lite through OpenRouter. Add your key under OpenRouter below first.");

  // No interpreter with mlx-vlm: the install row, with the command to copy.
  group.check();
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));
  EXPECT_EQ(group.setupName(), "noMLX");
  group.copyCommand();
  EXPECT_EQ(platform.clipboard, std::vector<std::string>{std::string(VisionHelper::installCommand)});

  // Installed since: the next check finds it.
  fakeInterpreter("hang");
  group.setDetail("quick");
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));
  EXPECT_EQ(group.setupName(), "ready");
  EXPECT_EQ(SharedSettings::defaults()->text("lookDetail"), std::optional<std::string>("quick"));
  EXPECT_FALSE(group.showsUseQuick());  // quick is already chosen

  // A tier id that names none works as the standard tier; an unknown model shows its id.
  SharedSettings::defaults()->set("lookDetail", std::string("huge"));
  EXPECT_EQ(group.chosen().id, "standard");
  group.setVersion("someone/vision-9");
  group.setEngine("openRouter");
  EXPECT_TRUE(group.routed());
  EXPECT_TRUE(group.routedDetail().startsWith("someone/vision-9 through OpenRouter."));
  EXPECT_TRUE(group.engineDetail().startsWith("Sends three small frames"));
  group.setAutomatic(false);
  EXPECT_EQ(SharedSettings::defaults()->boolean("lookAutomatically"), std::optional<bool>(false));
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));

  // The preview shows fixed choices and writes nothing.
  FootageLookingGroup shown;
  shown.setPreview(true);
  EXPECT_EQ(shown.engine(), "thisMac");
  EXPECT_EQ(shown.detail(), "standard");
  EXPECT_TRUE(shown.automatic());
  EXPECT_EQ(shown.localDetail().toStdString(), "Qwen3-VL 8B. Downloaded.");
  shown.setEngine("thisMac");
  EXPECT_EQ(SharedSettings::defaults()->text("lookEngine"), std::optional<std::string>("openRouter"));
  shown.check();
  EXPECT_EQ(shown.setupName(), "ready");
}

TEST_F(VisionDownloadsTest, TheChosenTiersDownloadShowsItsProgressAndCanBeCancelled) {
  fakeInterpreter("hang");
  const auto& quick = tier("quick");
  mostlyPresent(quick);
  SharedSettings::defaults()->set("lookDetail", std::string("quick"));
  FootageLookingGroup group;
  group.download();
  ASSERT_TRUE(VisionDownloads::shared().running("quick"));
  EXPECT_TRUE(group.canCancel());
  EXPECT_EQ(group.localDetail().toStdString(), "Qwen2.5-VL 3B. Downloading \u00B7 0%.");
  EXPECT_FALSE(group.showsDownload());
  // Another tier chosen: the download runs on, and only its own tier offers the cancel.
  group.setDetail("standard");
  EXPECT_FALSE(group.canCancel());
  EXPECT_TRUE(VisionDownloads::shared().running("quick"));
  group.setDetail("quick");
  ASSERT_TRUE(started());
  group.cancelDownload();
  stand.release();
  ASSERT_TRUE(ended("quick"));
  EXPECT_FALSE(group.canCancel());
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));
}

// A tier the hub refuses says so where the download was asked for, not only
// in the log, and the row's text stays until the next start.
TEST_F(VisionDownloadsTest, ARefusedTierSaysWhyInItsRow) {
  fakeInterpreter("refused");
  const auto& quick = tier("quick");
  mostlyPresent(quick);
  SharedSettings::defaults()->set("lookDetail", std::string("quick"));
  FootageLookingGroup group;
  group.check();
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));
  ASSERT_TRUE(group.showsDownload());
  group.download();
  ASSERT_TRUE(ended("quick"));
  // The end asks for a check of its own, after which the row still says why.
  ASSERT_TRUE(spinUntil([&] { return !group.checking(); }));
  EXPECT_EQ(group.localDetail().toStdString(),
            "Qwen2.5-VL 3B. The download stopped. " + quick.repo + " isn\u2019t available from the model hub.");
  EXPECT_TRUE(group.showsDownload());
}
