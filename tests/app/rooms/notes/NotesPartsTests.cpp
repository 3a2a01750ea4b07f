/*
 * Checks which art a scene number gets and which picture a take is shown with. The first test
 * holds two functions to one table. The second opens a film on the fixture's folder, asks for
 * pictures with a fallback scene, then changes the store and asks again through a new model.
 */
#include "app/models/FilmModel.hpp"
#include "app/pieces/NotesParts.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

TEST(NotesParts, SceneArtTurnsEveryFiveScenesAndCountsZeroAsTheFirst) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {1, "night"}, {2, "room"},   {3, "dusk"},  {4, "hands"},  {5, "day"},
      {6, "night"}, {11, "night"}, {0, "night"}, {-3, "night"}, {10, "day"},
  };
  // The arts repeat every five scenes: 11 is ten past 1 and gets night again. Both functions
  // answer to the same row, so they can't drift apart unnoticed.
  for (const auto& [scene, art] : cases) {
    EXPECT_EQ(footageArtName(footageArtForScene(scene)), art) << scene;
    EXPECT_EQ(NotesParts::artForScene(int(scene)).toStdString(), art) << scene;
  }
}

namespace {
class TakePictureTest : public DirectingFixture {};
}  // namespace

TEST_F(TakePictureTest, ATakeShowsItsSceneOrTheFallbackAndItsThumbnail) {
  // asset-1 has no scene yet and no thumbnail.
  {
    FilmModel film{std::filesystem::path(folder())};
    film.refresh(true);
    const auto loose = takePicture(film, std::string("asset-1"), 7);
    EXPECT_EQ(loose.scene, 7);
    EXPECT_EQ(loose.art, FootageArt::room);  // scene 7 turns round to the second art
    EXPECT_FALSE(loose.path);
    // Without an asset id the fallback scene decides alone, both the number and the art.
    const auto none = takePicture(film, std::nullopt, 3);
    EXPECT_EQ(none.scene, 3);
    EXPECT_EQ(none.art, FootageArt::dusk);
    EXPECT_FALSE(takePicture(film, std::string("asset-gone"), 2).path);
  }
  // Filed under a second scene, with a thumbnail file.
  store->dailies().addScene("Kitchen");
  const auto hall = store->dailies().addScene("Hall");
  store->dailies().setTakeScene("asset-1", hall.id);
  store->update(store->revision(), "thumb", "r", "Thumbnail",
                [](Project& p) { p.assets[0].thumbnailPath = "/films/thumbs/asset-1.jpg"; });
  FilmModel film{std::filesystem::path(folder())};
  film.refresh(true);
  const auto filed = takePicture(film, std::string("asset-1"), 7);
  // The take now has a scene of its own, so the fallback of 7 passed above must not show.
  EXPECT_EQ(filed.scene, hall.number);
  EXPECT_EQ(filed.art, footageArtForScene(hall.number));
  EXPECT_EQ(filed.path, "/films/thumbs/asset-1.jpg");
}
