#pragma once

// Tab and Shift+Tab move the keyboard between the fields and controls of the
// sheet, pane or form that holds it, in reading order, in every window of the
// application. Qt Quick's own chain leaves out its plain text fields, so Tab
// in one stayed there; a field whose `keepsTab` property is true (a list of
// completions open under it) keeps the key for itself. In a sheet or a
// window marked `tabForm`, Tab with no field or control holding the keyboard
// goes to the first of them (Shift+Tab to the last); elsewhere a room keeps
// its keys. A focus scope whose `tabThrough` is true (a sheet's scrolling
// body) is walked with the sheet around it. A transparent control whose
// `showsOnFocus` is true stays in the walk.

#include <QObject>

class QQuickItem;

namespace korvessan::Kit {

class TabOrder : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Once per application; nothing without one.
  static void install();
  // The item Tab (or Shift+Tab) moves to from `from`, or none.
  static QQuickItem* next(QQuickItem* from, bool forward);
  // Whether Tab stops at the item: a field one can type in, or a control
  // that asks for the keyboard.
  static bool stopsAt(const QQuickItem* item);
  // From a view that answers Tab in a field of its own while it shows (a
  // list of completions): the field keeps the key while `keep` holds.
  Q_INVOKABLE void keepTab(QObject* field, bool keep);
  // From a field that answers Tab itself: moves the keyboard on from it in
  // the kit's order, as Tab would; false when there is nowhere to go.
  Q_INVOKABLE bool moveFrom(QQuickItem* from, bool forward);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace korvessan::Kit
