#pragma once

// A scene's items as JSON, for tests: type, objectName, the rectangle in the
// scene's coordinates, visibility, opacity, texts with their format and
// fonts, and colours.

#include <string>

class QQuickItem;

namespace korvessan::SnapshotTree {

bool write(QQuickItem* scene, const std::string& file);

}  // namespace korvessan::SnapshotTree
