#pragma once

// A scene's items as JSON, for tests: type, objectName, the rectangle in the
// scene's coordinates, visibility, opacity, texts with their format and
// fonts, and colours.

#include <QPointF>

#include <optional>
#include <string>

class QQuickItem;

namespace korvessan::SnapshotTree {

// Compact for a tree asked for again and again: indented, a deep window's
// was nine parts in ten spaces.
enum class Layout { indented, compact };

// `rest`: where the pointer rests, for the tooltip of the item under it;
// absent, the test aid KORVESSAN_SNAPSHOT_POINTER says.
bool write(QQuickItem* scene, const std::string& file, Layout layout = Layout::indented,
           std::optional<QPointF> rest = std::nullopt);

}  // namespace korvessan::SnapshotTree
