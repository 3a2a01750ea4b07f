// Asking the editor for a style from a film in a temp folder: the learn-from
// checkbox follows the film's cuts, and a film whose editor is the
// director's own agent shows the alert and keeps the request.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/styles/MakeStyle.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;

class MakeStyleTest : public FilmFixture {
protected:
  AppPlaces places;
};

TEST_F(MakeStyleTest, TheCheckboxAndTheEmptyRequestFollowTheCuts) {
  auto film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  MakeStyleModel ask;
  ask.setFilm(film.get());
  EXPECT_EQ(ask.learnLabel(), "") << "no cuts, no checkbox";
  EXPECT_FALSE(ask.canMake());
  ask.setRequest(" \n ");
  EXPECT_FALSE(ask.canMake());
  ask.setRequest("Bold yellow captions");
  EXPECT_TRUE(ask.canMake());

  store->cuts().createCut("Assembly", std::nullopt, std::nullopt);
  film->refresh(true);
  ask.setRequest("  \n");
  EXPECT_EQ(ask.learnLabel(), "Learn from how Assembly is cut");
  EXPECT_TRUE(ask.fromFilm());
  EXPECT_TRUE(ask.canMake()) << "with a cut an empty request can ask";

  // The director's own agent edits this film: nothing queued, the alert shows.
  EXPECT_FALSE(ask.make());
  EXPECT_TRUE(ask.failed());
  EXPECT_EQ(ask.request(), "  \n") << "the request is kept";
  EXPECT_TRUE(film->runs().runs().empty());
  EXPECT_FALSE(ask.make());
  EXPECT_TRUE(ask.failed());
}

}  // namespace
}  // namespace korvessan
