#pragma once

// A scene's items as JSON, for tests: type, objectName, the rectangle in the
// scene's coordinates, visibility, opacity, texts with their format and
// fonts, and colours.

#include <string>

class QQuickItem;

namespace korvessan::SnapshotTree {

// Compact for a tree asked for again and again: indented, a deep window's
// was nine parts in ten spaces.
enum class Layout { indented, compact };

bool write(QQuickItem* scene, const std::string& file, Layout layout = Layout::indented);

}  // namespace korvessan::SnapshotTree
