// Leaving a film for the films screen: an untitled film the director put
// nothing into goes to the real trash with its cache and library entry, and
// anything in it, or on its way into it, keeps it.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/OnboardingSession.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <fstream>
#include <functional>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

void makeClip(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=64x48:r=25:d=1",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

class LeaveFilmTest : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv data{"XDG_DATA_HOME", (places.root / "data").string()};
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};

  fs::path trashFiles() const { return places.root / "data" / "Trash" / "files"; }
  std::string libraryRows() const {
    return sqliteShell((places.root / "projects.sqlite").string(), "SELECT name FROM projects ORDER BY name;");
  }
  // Opens a new film the way the director does; answers its folder.
  fs::path start(const std::string& name = "Untitled film") {
    app.newFilm(name);
    EXPECT_NE(app.film(), nullptr) << app.error().value_or("");
    return app.film() ? app.film()->runtime()->store().url() : fs::path();
  }
};

TEST_F(LeaveFilmTest, AnythingInAnUntitledFilmOrOnItsWayKeepsIt) {
  const fs::path clip = places.root / "shoot" / "clip.mp4";
  makeClip(clip);
  struct Case {
    const char* name;
    std::string title;
    // What the director (or an agent) put in the open film; nothing is
    // reloaded after it, so leaving must read the film afresh.
    std::function<void(FilmModel&)> fill;
  };
  const std::vector<Case> cases = {
      {"a logline", "Untitled film",
       [](FilmModel& film) {
         Brief brief = film.brief();
         brief.logline = "A keeper lights the lamp.";
         film.director().saveBrief(brief, false);
       }},
      {"a feeling", "Untitled film",
       [](FilmModel& film) {
         Brief brief = film.brief();
         brief.feeling = "Quiet";
         film.director().saveBrief(brief, false);
       }},
      {"a note", "Untitled film",
       [](FilmModel& film) {
         ProjectStore& store = film.runtime()->store();
         store.notes().addComment("Open on the lamp.", "Director", std::nullopt, store.revision(), std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt);
       }},
      {"a kept cut", "Untitled film",
       [](FilmModel& film) { film.runtime()->store().cuts().createCut("Cut 1", std::nullopt, std::nullopt); }},
      {"an import still running", "Untitled film",
       [&](FilmModel& film) {
         film.imports().importFootage({clip}, {}, false);
         ASSERT_EQ(film.imports().importingFootage(), 1);
       }},
      {"footage waiting for the brief", "Untitled film",
       [&](FilmModel& film) {
         OnboardingSession::of(film).add({clip}, {}, false);
         ASSERT_EQ(OnboardingSession::of(film).pending().size(), 1u);
       }},
      {"a name of its own", "Night Shoot", [](FilmModel&) {}},
  };
  fs::path importedInto;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = start(c.title);
    if (std::string(c.name) == "an import still running") importedInto = folder;
    ASSERT_NE(app.film(), nullptr);
    c.fill(*app.film());
    app.leaveFilm();
    EXPECT_EQ(app.film(), nullptr);
    // A running import goes on into the film where it lies.
    QThreadPool::globalInstance()->waitForDone(120'000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(folder / "project.sqlite"));
    EXPECT_FALSE(fs::exists(trashFiles() / folder.filename()));
    EXPECT_NE(libraryRows().find(folder.stem().string() + "\n"), std::string::npos) << libraryRows();
    EXPECT_TRUE(AppPreferences::trashedFilms().empty());
    EXPECT_EQ(AppModel::lastFilm(), folder.string());
  }
  // The import that ran on after leaving put its take in the kept film.
  ASSERT_FALSE(importedInto.empty());
  const Project imported = ProjectStore(importedInto).read();
  ASSERT_EQ(imported.assets.size(), 1u);
  EXPECT_EQ(fs::path(imported.assets[0].path), clip);
  EXPECT_FALSE(fs::exists(trashFiles()));
}

TEST_F(LeaveFilmTest, AnEmptyUntitledFilmGoesToTheTrashWithItsCacheAndLibraryRow) {
  const fs::path kept = start("Night Shoot");
  app.closeFilm();
  const fs::path folder = start();
  ASSERT_NE(app.film(), nullptr);
  const std::string projectID = app.film()->project()->id;
  const fs::path cache = KorvessanPaths::caches() / projectID;
  fs::create_directories(cache / "Audio");
  std::ofstream(cache / "Audio" / "a.caf") << "sound";
  EXPECT_EQ(libraryRows(), "Night Shoot\nUntitled film\n");
  EXPECT_EQ(AppModel::lastFilm(), folder.string());

  app.leaveFilm();
  EXPECT_EQ(app.film(), nullptr);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(trashFiles() / "Untitled film.korvessan" / "project.sqlite"));
  EXPECT_TRUE(fs::exists(places.root / "data" / "Trash" / "info" / "Untitled film.korvessan.trashinfo"));
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(libraryRows(), "Night Shoot\n");
  ASSERT_EQ(app.films().size(), 1u);
  EXPECT_EQ(app.films()[0].path, kept.string());
  EXPECT_EQ(AppPreferences::trashedFilms(), std::vector<std::string>{folder.string()});
  // The preference no longer names the thrown-away film: a later film made
  // at the same path is not what the next launch reopens.
  EXPECT_EQ(AppModel::lastFilm(), "");
  ProjectStore::create(folder, "Made by a tool server");
  AppModel next(platform, {"korvessan-app"});
  next.start();
  EXPECT_EQ(next.film(), nullptr);
  EXPECT_FALSE(next.error());
}

}  // namespace
