#include "app/kit/BrandAssets.hpp"

#include "app/kit/KitFonts.hpp"

namespace korvessan::BrandAssets {

const QImage& mark() {
  static const QImage image = [] {
    QImage read(QString::fromStdString((KitFonts::resourcesFolder() / "BrandMark.png").string()));
    return read.isNull() ? read : read.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }();
  return image;
}

}  // namespace korvessan::BrandAssets
