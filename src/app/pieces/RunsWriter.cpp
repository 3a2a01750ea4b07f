/*
 * Holds the runs and the target document, which may arrive in either order, and rebuilds the whole
 * document whenever one of them changes. write() is the one place that touches the document, and
 * it does nothing until there is one.
 */
#include "app/pieces/RunsWriter.hpp"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace korvessan {

void RunsWriter::setTextDocument(QQuickTextDocument* document) {
  if (document == textDocument_) return;
  textDocument_ = document;
  Q_EMIT textDocumentChanged();
  write();
}

void RunsWriter::setRuns(const QVariantList& runs) {
  if (runs == runs_) return;
  runs_ = runs;
  write();
  // Emitted after the write, so a listener finds the new text already in the document.
  Q_EMIT runsChanged();
}

QString RunsWriter::plainText() const {
  QString out;
  for (const QVariant& run : runs_) out += run.toMap().value("text").toString();
  return out;
}

void RunsWriter::write() {
  if (!textDocument_ || !textDocument_->textDocument()) return;
  QTextDocument* doc = textDocument_->textDocument();
  doc->clear();
  QTextCursor cursor(doc);
  for (const QVariant& v : runs_) {
    const QVariantMap run = v.toMap();
    QTextCharFormat format;
    const QVariant colour = run.value("color");
    if (colour.isValid()) format.setForeground(colour.value<QColor>());
    const QVariant font = run.value("font");
    // Only the properties the font sets explicitly are taken over; the rest stay the document's
    // own. The underline comes afterwards so that the font cannot undo it.
    if (font.isValid()) format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (run.value("underline").toBool()) format.setFontUnderline(true);
    // insertText takes the words as they are: no markup is read from them.
    cursor.insertText(run.value("text").toString(), format);
  }
}

}  // namespace korvessan
