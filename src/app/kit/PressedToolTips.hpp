#pragma once

// A tooltip goes when the pointer presses: on its own control, as on any
// other. Qt Quick closes one only for a press outside its control, so the
// tip of a pressed button stayed drawn over what the button opened.

#include <QObject>
#include <QPointer>

#include <unordered_map>

class QQmlEngine;

namespace korvessan::Kit {

class PressedToolTips : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Once per application; nothing without one.
  static void install();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The engine's one shared tooltip, made by Qt when first asked for.
  QObject* toolTipOf(QQmlEngine& engine);
  std::unordered_map<QQmlEngine*, QPointer<QObject>> tips_;
};

}  // namespace korvessan::Kit
