/*
 * Picks a take's picture from the film model, with painted art that repeats every five scenes.
 */
#include "app/pieces/NotesParts.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

FootageArt footageArtForScene(long long scene) {
  static constexpr FootageArt order[] = {FootageArt::night, FootageArt::room, FootageArt::dusk, FootageArt::hands,
                                         FootageArt::day};
  // Scene 7 gives 6 % 5 = 1, room; the clamp keeps the index from going negative.
  return order[(scene > 1 ? scene - 1 : 0) % 5];
}

TakePicture takePicture(const FilmModel& model, const std::optional<std::string>& assetID, long long fallbackScene) {
  TakePicture picture;
  picture.scene = fallbackScene;
  if (assetID) {
    if (const DailiesScene* scene = model.dailies().scene(*assetID)) picture.scene = scene->number;
    if (const auto asset = model.queries().asset(assetID)) picture.path = asset->thumbnailPath;
  }
  // Comes last so that it follows the scene found in the dailies, not the fallback.
  picture.art = footageArtForScene(picture.scene);
  return picture;
}

QString NotesParts::artForScene(int scene) {
  return QString::fromStdString(footageArtName(footageArtForScene(scene)));
}

}  // namespace korvessan
