// The titlebar's film menu as the film window builds it and chooses from it,
// over films made in a temporary library.
#include "app/AppTestSupport.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/films/FilmsTestSupport.hpp"
#include "app/rooms/onboarding/BriefFormModel.hpp"
#include "app/shell/FilmWindowView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The entries' titles, a divider as "—".
std::vector<std::string> titles(const QVariantList& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    const auto m = e.toMap();
    out.push_back(m["kind"].toString() == "separator" ? "—" : m["title"].toString().toStdString());
  }
  return out;
}

int idOf(const QVariantList& entries, const std::string& title) {
  for (const auto& e : entries)
    if (e.toMap()["title"].toString().toStdString() == title) return e.toMap()["id"].toInt();
  ADD_FAILURE() << "no entry " << title;
  return -1;
}

TEST(FilmMenu, WithoutTheApplicationADividerAndTheBrief) {
  AppPlaces places;
  auto film = SampleFilm::make(Room::cut);
  FilmWindowView view;
  view.setFilm(film.get());
  const auto entries = view.filmMenu();
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"—", "Edit the Brief…"}));
  for (const auto& e : entries) EXPECT_FALSE(e.toMap()["disabled"].toBool());
  view.chooseMenu(idOf(entries, "Edit the Brief…"));
  EXPECT_EQ(film->sheet(), ActiveSheet::brief);
}

class FilmMenuTest : public ::testing::Test {
protected:
  AppPlaces places;
  ScopedEnv data{"XDG_DATA_HOME", (places.root / "data").string()};
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  FilmWindowView view;
};

TEST_F(FilmMenuTest, ListsTheFirstEightOpenableFilmsAndOpensTheOneChosen) {
  // Ten films in the library, one of whose folders is gone.
  for (int i = 1; i <= 10; ++i) {
    FilmMaker film(places.root / ("Film " + std::to_string(i) + ".korvessan"), "Film " + std::to_string(i));
    film.registered().close();
  }
  fs::remove_all(places.root / "Film 4.korvessan");
  app.reloadFilms();
  ASSERT_EQ(app.openableFilms().size(), 9u);
  app.open(app.openableFilms().back().path);
  ASSERT_TRUE(app.film());
  // Opening put that film first.
  const auto openable = app.openableFilms();
  ASSERT_EQ(openable.size(), 9u);
  view.setApp(&app);
  view.setFilm(app.film());

  const auto entries = view.filmMenu();
  std::vector<std::string> expected{"Films…", "—"};
  for (std::size_t i = 0; i < 8; ++i) expected.push_back(openable[i].name);
  expected.insert(expected.end(), {"—", "Edit the Brief…"});
  EXPECT_EQ(titles(entries), expected);
  for (const auto& title : titles(entries)) EXPECT_NE(title, "Film 4");

  const std::string chosen = openable[2].name;
  view.chooseMenu(idOf(entries, chosen));
  ASSERT_TRUE(app.film());
  ASSERT_TRUE(app.film()->project());
  EXPECT_EQ(app.film()->project()->name, chosen);

  // "Films…" goes back to the films screen.
  view.setFilm(app.film());
  view.chooseMenu(idOf(view.filmMenu(), "Films…"));
  EXPECT_FALSE(app.film());
}

// A new film named by the title typed in its brief, in the onboarding step
// and in the brief sheet: the crumb and the film menu read that title, and
// no "Untitled film" is left in the menu.
TEST_F(FilmMenuTest, TheBriefsTypedTitleNamesTheFilmInTheCrumbAndTheMenu) {
  struct Case {
    const char* how;
    bool sheet;
    const char* title;
  };
  for (const Case& c : {Case{"the onboarding step continued", false, "Night Ferry"},
                        Case{"the brief sheet saved", true, "Harbour Bell"}}) {
    SCOPED_TRACE(c.how);
    app.newFilm("Untitled film");
    ASSERT_TRUE(app.film());
    FilmModel& film = *app.film();
    view.setApp(&app);
    view.setFilm(&film);
    ASSERT_EQ(view.filmTitle().toStdString(), "New film");
    if (c.sheet) film.state().setSheet(ActiveSheet::brief);

    BriefFormModel form;
    form.setSheet(c.sheet);
    form.setFilm(&film);
    form.setTitle(QString::fromUtf8(c.title));
    form.setLogline("A ferry leaves at dawn.");
    form.setFeeling("Tired, then proud.");
    if (c.sheet)
      ASSERT_TRUE(form.save());
    else
      form.continueBrief();

    ASSERT_TRUE(film.project());
    EXPECT_EQ(film.project()->name, c.title);
    EXPECT_EQ(view.filmTitle().toStdString(), c.title);
    EXPECT_EQ(app.filmTitleText().toStdString(), c.title);
    const auto menu = titles(view.filmMenu());
    EXPECT_NE(std::find(menu.begin(), menu.end(), c.title), menu.end()) << ::testing::PrintToString(menu);
    EXPECT_EQ(
        std::find_if(menu.begin(), menu.end(), [](const std::string& t) { return t.rfind("Untitled film", 0) == 0; }),
        menu.end())
        << ::testing::PrintToString(menu);
    ASSERT_FALSE(app.openableFilms().empty());
    EXPECT_EQ(app.openableFilms().front().name, c.title) << "the open film leads the films list";
  }
}

}  // namespace
}  // namespace korvessan
