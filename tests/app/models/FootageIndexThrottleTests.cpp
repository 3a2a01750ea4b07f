// The automatic look at new footage on the virtual clock: a second start
// within five seconds of the first is held on one timer, and happens once
// the rest of the five seconds (and a tenth more) has passed.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/runner/VirtualEventLoop.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class FootageIndexThrottle : public DirectingFixture {
protected:
  AppPlaces places;
  VirtualEventLoop loop;
  FootageIndexModel::LoopScope scope{loop};
  std::shared_ptr<SettingsStore> settingsBefore;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    settingsBefore = SharedSettings::defaults();
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    SharedSettings::defaults()->set("lookAutomatically", true);
  }
  void TearDown() override {
    if (film) film->close();
    film.reset();
    SharedSettings::setDefaults(settingsBefore);
    DirectingFixture::TearDown();
  }
  // A take file that is no footage: the look at it ends at once, failed.
  void addTake(const std::string& id) {
    const auto path = places.root / (id + ".mov");
    std::ofstream(path) << "not a movie " << id;
    MediaAsset a;
    a.id = id;
    a.name = id + ".mov";
    a.path = path.string();
    a.duration = sec(12);
    a.video = {VideoStream(1, 1920, 1080, 24)};
    store->update(store->revision(), "takes-" + id, "r-" + id, "Takes", [&](Project& p) { p.assets.push_back(a); });
    logged(id);
  }
  // Logged and its sound compared, so only the look is left to start.
  void logged(const std::string& id) {
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", [&](Dailies& d) {
      d.takes[id] = TakeInfo(id);
      if (!d.syncChecked) d.syncChecked.emplace();
      d.syncChecked->push_back(id);
    });
  }
  int lookStarts() {
    int n = 0;
    for (const auto& j : store->jobs().jobs())
      if (j.kind == "index") ++n;
    return n;
  }
  // Work comes back through the loop, jobs through the store: both are watched.
  template <class F>
  bool until(F&& done) {
    return spinUntil([&] {
      loop.drain();
      return done();
    });
  }
  bool looking() {
    for (const auto& j : store->jobs().jobs())
      if (j.kind == "index" && !j.isTerminal()) return true;
    return false;
  }
};

}  // namespace

TEST_F(FootageIndexThrottle, ASecondStartWaitsUntilFiveSecondsAfterTheFirst) {
  // The fixture's own take, already looked at.
  TakeIndex first("asset-1", IndexState::done, TakeIndex::fingerprintOf(store->read().assets.front()), 1);
  first.screenTextVersion = 1;
  store->index().saveTakeIndex(first);
  logged("asset-1");
  addTake("take-a");
  film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  film->startPolling();
  film->refresh(true);
  ASSERT_TRUE(until([&] { return lookStarts() == 1 && !looking(); }));
  film->refresh(true);
  EXPECT_FALSE(film->index().holdsRetry());

  // New footage a second later: its look is held, on one timer only.
  loop.advance(1);
  addTake("take-b");
  film->refresh(true);
  EXPECT_TRUE(film->index().holdsRetry());
  film->refresh(true);
  EXPECT_EQ(lookStarts(), 1);

  // Still within the five seconds and the tenth after them.
  loop.advance(4.05);
  loop.drain();
  EXPECT_EQ(lookStarts(), 1);
  EXPECT_TRUE(film->index().holdsRetry());

  // The held start refreshes and starts the look.
  loop.advance(0.1);
  ASSERT_TRUE(until([&] { return lookStarts() == 2; }));
}
