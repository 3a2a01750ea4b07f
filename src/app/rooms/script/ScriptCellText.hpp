#pragma once

// One text cell of the script page for QML: the field forwards its events
// here and `commit` says what to store; the decisions are the cell edit's.

#include "app/rooms/script/ScriptCellEdit.hpp"

#include <QObject>
#include <QString>
#include <QVariant>

namespace korvessan {

class ScriptCellText : public QObject {
  Q_OBJECT
  // The cell's text as the script holds it now.
  Q_PROPERTY(QString stored READ stored WRITE setStored NOTIFY draftChanged)
  // A scene's text for the cell drawn as edited; undefined for none.
  Q_PROPERTY(QVariant preview READ preview WRITE setPreview NOTIFY draftChanged)
  Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)
  Q_PROPERTY(bool editing READ editing NOTIFY draftChanged)

public:
  explicit ScriptCellText(QObject* parent = nullptr);
  QString stored() const { return stored_; }
  void setStored(const QString& text);
  QVariant preview() const { return preview_; }
  void setPreview(const QVariant& preview);
  QString draft() const { return QString::fromStdString(edit_.draft()); }
  bool editing() const { return edit_.editing(); }

  Q_INVOKABLE void focusIn();
  Q_INVOKABLE void type(const QString& buffer);
  Q_INVOKABLE void submit();
  Q_INVOKABLE void escape();
  Q_INVOKABLE void focusOut();

  static void registerType();

Q_SIGNALS:
  void draftChanged();
  void commit(const QString& text);

private:
  void appear();

  ScriptCellEdit edit_;
  QString stored_;
  QVariant preview_;
  bool storedSet_ = false;
};

}  // namespace korvessan
