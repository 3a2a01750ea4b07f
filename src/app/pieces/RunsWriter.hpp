#pragma once

// A text of several looks ("Editor suggests Picture." in the editor's voice,
// then a grey hint) written into a read-only text view's document as plain
// strings with character formats, so no part of it is ever read as markup.
// Its lines are the view's `TextLines`'.

#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>

namespace korvessan {

class RunsWriter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
  // [{text, color, font, underline}]: all but the text may be left out (the view's own).
  Q_PROPERTY(QVariantList runs READ runs WRITE setRuns NOTIFY runsChanged)
  // The runs' texts joined: what the view shows and speaks.
  Q_PROPERTY(QString plainText READ plainText NOTIFY runsChanged)
public:
  using QObject::QObject;

  QQuickTextDocument* textDocument() const { return textDocument_; }
  void setTextDocument(QQuickTextDocument* document);
  QVariantList runs() const { return runs_; }
  void setRuns(const QVariantList& runs);
  QString plainText() const;

Q_SIGNALS:
  void textDocumentChanged();
  void runsChanged();

private:
  void write();

  QPointer<QQuickTextDocument> textDocument_;
  QVariantList runs_;
};

}  // namespace korvessan
