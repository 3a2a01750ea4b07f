// A film opened from the films screen while another program holds it: the
// open waits off the window's thread, and what the window does meanwhile
// (the films grid read again as a tool server adds films) loses nothing.
#include "app_desktop/DesktopSession.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"

#include <atomic>
#include <thread>

namespace korvessan::testing::desktop {
namespace {

void addFilm(ProjectLibrary& library, const fs::path& at, const std::string& name) {
  auto store = ProjectStore::create(at, name);
  library.registerStore(*store);
}

TEST(FilmsOpenDesktop, AFilmOpenedFromItsCardWhileAnotherProgramHoldsItShowsThoughTheGridChangesMeanwhile) {
  DesktopSession desk;
  desk.opensFilm = false;
  ProjectLibrary library(desk.root / "projects.sqlite");
  const fs::path alpha = desk.root / "Videos" / "Alpha.korvessan";
  addFilm(library, alpha, "Alpha");
  addFilm(library, desk.root / "Videos" / "Beta.korvessan", "Beta");
  desk.start();
  auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "card-Alpha"); }, 60s);
  ASSERT_TRUE(card) << "the films screen shows no card for Alpha";

  // Another program writes to Alpha for a while.
  std::atomic<bool> holding = false;
  std::thread other([&] {
    DatabaseQueue connection((alpha / "project.sqlite").string());
    connection.write([&](Database&) {
      holding = true;
      std::this_thread::sleep_for(8s);
    });
  });
  while (!holding) std::this_thread::yield();
  desk.click(*card);
  // Meanwhile a tool server adds films, and the screen reads its list again.
  std::this_thread::sleep_for(1s);
  for (const char* name : {"Gamma", "Delta", "Epsilon"})
    addFilm(library, desk.root / "Videos" / (std::string(name) + ".korvessan"), name);
  other.join();

  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 60s)) << "Alpha never showed";
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
  EXPECT_EQ(readFile(desk.appErrors).find("destroyed while one of its QML signal handlers"), std::string::npos);
}

}  // namespace
}  // namespace korvessan::testing::desktop
