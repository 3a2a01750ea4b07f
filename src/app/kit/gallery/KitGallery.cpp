#include "app/kit/gallery/KitGallery.hpp"

#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/PlayerSurface.hpp"

#include <QPainter>
#include <QTemporaryDir>

namespace korvessan::KitGallery {

namespace {

SceneBuilder scene(double width, double height, const char* view) {
  return [=] {
    return SnapshotScene{QSizeF(width, height), QUrl(QString("qrc:/Korvessan/kit/gallery/") + view), {}, {}};
  };
}

// A folder of the scene's own, removed with the scene.
struct Files : QObject {
  QTemporaryDir folder;
};

// A still written for the scene to read back as a thumbnail: the day art
// with a bright bar across it, so a picture from the file never passes for
// the placeholder; and a 4:3 frame handed to a player surface.
SnapshotScene pictures() {
  SnapshotScene made = scene(880, 420, "KitPictures.qml")();
  auto files = std::make_shared<Files>();
  const QString folder = files->folder.path();
  QImage still = FootageArtPainter::image(FootageArt::day, QSize(320, 180));
  {
    QPainter p(&still);
    p.fillRect(QRectF(0, 80, 320, 20), QColor(240, 200, 60));
  }
  const QString path = folder + "/still.png";
  still.save(path, "PNG");
  auto player = std::make_shared<FrameMailbox>();
  player->post(FootageArtPainter::image(FootageArt::night, QSize(320, 240)));
  made.properties["thumbnailPath"] = path;
  made.properties["missingPath"] = folder + "/missing.png";
  made.properties["player"] = QVariant::fromValue<QObject*>(player.get());
  made.models.push_back(player);
  made.models.push_back(files);
  return made;
}

}  // namespace

SceneFrames frames() {
  return {
      {"kit-tokens", scene(720, 660, "KitTokens.qml")},
      {"kit-buttons", scene(900, 300, "KitButtons.qml")},
      {"kit-controls", scene(900, 560, "KitControls.qml")},
      {"kit-surfaces", scene(700, 260, "KitSurfaces.qml")},
      {"zz-kit-chrome-mark", scene(720, 160, "KitChromeMark.qml")},
      // time, pictures and the strip
      {"kit-time", scene(720, 320, "KitTimeTexts.qml")},
      {"kit-pictures", pictures},
      {"kit-region", scene(800, 450, "KitRegion.qml")},
      {"kit-strip", scene(900, 360, "KitStrip.qml")},
      // overlays and controls
      {"kit-slider", scene(640, 260, "KitSlider.qml")},
      {"kit-toasts", scene(960, 420, "KitToasts.qml")},
      {"kit-sheets", scene(900, 660, "KitSheets.qml")},
      {"zz-kit-pill", scene(600, 440, "KitPill.qml")},
      {"kit-popover", scene(720, 400, "KitPopovers.qml")},
  };
}

}  // namespace korvessan::KitGallery
