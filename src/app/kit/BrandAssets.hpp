#pragma once

#include <QImage>

namespace korvessan::BrandAssets {

// The brand mark, "BrandMark.png" at the top of the resources; a null image
// when it is missing or unreadable. Read once.
const QImage& mark();

}  // namespace korvessan::BrandAssets
