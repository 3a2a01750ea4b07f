#include "app/kit/gallery/KitGallery.hpp"

namespace korvessan::KitGallery {

namespace {

SceneBuilder scene(double width, double height, const char* view) {
  return [=] { return SnapshotScene{QSizeF(width, height), QUrl(QString("qrc:/Korvessan/kit/gallery/") + view), {}, {}}; };
}

}  // namespace

SceneFrames frames() {
  return {
      {"kit-tokens", scene(720, 660, "KitTokens.qml")},
      {"kit-buttons", scene(900, 300, "KitButtons.qml")},
      {"kit-controls", scene(900, 560, "KitControls.qml")},
      {"kit-surfaces", scene(700, 260, "KitSurfaces.qml")},
      {"zz-kit-chrome-mark", scene(720, 160, "KitChromeMark.qml")},
      // overlays and controls
      {"kit-slider", scene(640, 260, "KitSlider.qml")},
      {"kit-toasts", scene(960, 420, "KitToasts.qml")},
      {"kit-sheets", scene(900, 660, "KitSheets.qml")},
      {"zz-kit-pill", scene(600, 440, "KitPill.qml")},
      {"kit-popover", scene(720, 400, "KitPopovers.qml")},
  };
}

}  // namespace korvessan::KitGallery
