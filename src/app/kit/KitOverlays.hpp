#pragma once

// The C++ side of the kit's controls and overlays, for the views:
// `KitOverlays.sliderX(...)`, `KitOverlays.pill(...)`. Values reach QML as
// plain maps and lists.

#include "app/kit/KitValues.hpp"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class KitOverlays : public QObject {
  Q_OBJECT

public:
  explicit KitOverlays(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE static int sliderIndex(int selected, int count);
  Q_INVOKABLE static double sliderUsable(double width);
  Q_INVOKABLE static double sliderX(int i, int count, double width);
  Q_INVOKABLE static int sliderStopAt(double x, double width, int count);
  // The stop to write, or -1 for nothing.
  Q_INVOKABLE static int sliderChoose(int i, int count, int selected, bool enabled);

  // The film's speed and quality stops: [{value, name, sentence}] in order.
  Q_INVOKABLE static QVariantList qualities();

  // [{title, role: "second" | "action" | "dismiss"}], left to right.
  Q_INVOKABLE static QVariantList toastButtons(const QVariant& actionTitle, bool hasAction, const QVariant& secondTitle,
                                               bool hasSecond);

  // state: {kind: "looking", text, progress, count, total}; program: a raw
  // program name or empty. Gives {text, label, mark, foreground, capsule,
  // meter, fraction (absent for the moving bar)}.
  Q_INVOKABLE static QVariantMap pill(const QVariantMap& state, bool open, const QString& program);
  // "Claude Code" for "claudeCode"; empty for none.
  Q_INVOKABLE static QString programName(const QString& program);
  // The program's picture as a file URL; empty when none is there.
  Q_INVOKABLE static QString agentIcon(const QString& program);

  // The editor pill's state as the views take it.
  static QVariantMap pillState(const EditorPillState& state);
  static EditorPillState pillState(const QVariantMap& state);
};

namespace Kit {
// The controls' and overlays' C++ types, under "Korvessan.Kit".
void registerOverlayTypes();
}  // namespace Kit

}  // namespace korvessan
