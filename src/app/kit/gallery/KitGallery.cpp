#include "app/kit/gallery/KitGallery.hpp"

namespace korvessan::KitGallery {

namespace {

SceneBuilder scene(double width, double height, const char* view) {
  return [=] { return SnapshotScene{QSizeF(width, height), QUrl(QString("qrc:/kit/gallery/") + view), {}, {}}; };
}

}  // namespace

SceneFrames frames() {
  return {
      {"kit-tokens", scene(720, 600, "KitTokens.qml")},
  };
}

}  // namespace korvessan::KitGallery
