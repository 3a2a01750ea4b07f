#include "app/rooms/script/ScriptCellText.hpp"

#include <QQmlEngine>

namespace korvessan {

namespace {

// The film reloads after the store call, but the view hands the cell its new
// text only on the next turn; until then the committed text counts as
// stored, so the focus change that follows a Return commits nothing again.
std::function<void(const std::string&)> committer(ScriptCellText* cell, ScriptCellEdit* edit) {
  return [cell, edit](const std::string& text) {
    edit->storedChanged(text);
    Q_EMIT cell->commit(QString::fromStdString(text));
  };
}

}  // namespace

ScriptCellText::ScriptCellText(QObject* parent) : QObject(parent), edit_(committer(this, &edit_)) {}

void ScriptCellText::appear() {
  std::optional<std::string> preview;
  if (preview_.isValid() && !preview_.isNull()) preview = preview_.toString().toStdString();
  edit_.appear(stored_.toStdString(), preview);
}

void ScriptCellText::setStored(const QString& text) {
  if (storedSet_ && text == stored_) return;
  stored_ = text;
  if (!storedSet_) {
    storedSet_ = true;
    appear();
  } else {
    edit_.storedChanged(text.toStdString());
  }
  Q_EMIT draftChanged();
}

void ScriptCellText::setPreview(const QVariant& preview) {
  if (preview == preview_) return;
  preview_ = preview;
  // Only the buffer's first filling reads it, so a preview set with the
  // stored text counts as the cell's first appearance.
  if (storedSet_) {
    edit_ = ScriptCellEdit(committer(this, &edit_));
    appear();
  }
  Q_EMIT draftChanged();
}

void ScriptCellText::focusIn() {
  edit_.focusIn();
  Q_EMIT draftChanged();
}

void ScriptCellText::type(const QString& buffer) {
  if (buffer.toStdString() == edit_.draft()) return;
  edit_.type(buffer.toStdString());
}

void ScriptCellText::submit() {
  edit_.submit();
  Q_EMIT draftChanged();
}

void ScriptCellText::escape() {
  edit_.escape();
  Q_EMIT draftChanged();
}

void ScriptCellText::focusOut() {
  edit_.focusOut();
  Q_EMIT draftChanged();
}

void ScriptCellText::registerType() {
  qmlRegisterType<ScriptCellText>("Korvessan.Prep", 1, 0, "ScriptCellText");
}

}  // namespace korvessan
