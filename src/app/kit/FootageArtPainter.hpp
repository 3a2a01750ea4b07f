#pragma once

// The five painted stand-ins for footage, drawn with QPainter at any size, so
// the views, the thumbnails' placeholders and snapshot fixtures share one
// painter.

#include "app/kit/KitValues.hpp"

#include <QImage>
#include <QSizeF>

class QPainter;

namespace korvessan::FootageArtPainter {

// Paints the art over the rectangle (0, 0, size); nothing in an empty size.
void paint(QPainter& painter, FootageArt art, QSizeF size);
// The art as an image of the given pixels.
QImage image(FootageArt art, QSize pixels);

}  // namespace korvessan::FootageArtPainter
