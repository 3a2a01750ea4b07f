#pragma once

// A named, self-contained picture of the interface: a QML view, the models it
// shows and the canvas size to draw it at.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct SnapshotScene {
  QSizeF size;             // device-independent pixels
  QUrl view;               // the QML component to draw
  QVariantMap properties;  // its initial properties; models as QObject pointers
  // The models the properties point at; they live as long as the scene.
  std::vector<std::shared_ptr<QObject>> models;
  // Where the pointer rests while the scene is drawn, in its coordinates,
  // when the test aid KORVESSAN_SNAPSHOT_POINTER names no place: a tooltip
  // of the item under it shows.
  std::optional<QPointF> pointer;
};

// Builders run only when their scene is drawn; reading a set's frames builds
// no model.
using SceneBuilder = std::function<SnapshotScene()>;
using SceneFrames = std::map<std::string, SceneBuilder>;

}  // namespace korvessan
