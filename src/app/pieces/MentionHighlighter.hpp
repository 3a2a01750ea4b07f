#pragma once

// Draws the mentions of a text view's plain text as mentions: the name in the
// director's voice, the "@" invisible and 4 points wider, and the place of
// each "@" handed to the view, which draws the entry's symbol there. Only the
// layout's formats change; the text never does.

#include "app/pieces/Mentions.hpp"

#include <QColor>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QVariantList>

namespace korvessan {

class MentionHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
  Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
  Q_PROPERTY(QVariantList footage READ footageList WRITE setFootageList NOTIFY footageChanged)
  // [{position, symbol, glyph}]: where each mention's "@" stands.
  Q_PROPERTY(QVariantList marks READ marks NOTIFY marksChanged)
public:
  explicit MentionHighlighter(QObject* parent = nullptr);

  // The text property that carries a mark's symbol in the layout's formats.
  static constexpr int kSymbolProperty = QTextFormat::UserProperty + 53;

  QQuickTextDocument* textDocument() const { return textDocument_; }
  void setTextDocument(QQuickTextDocument* document);
  const std::vector<FootageName>& footage() const { return footage_; }
  void setFootage(std::vector<FootageName> footage);
  QVariantList footageList() const;
  void setFootageList(const QVariantList& list);
  QVariantList marks() const { return marks_; }
  // The marks as they stand in the layout now (what `marks` becomes).
  QVariantList readMarks() const;

  static QColor mentionColour();

Q_SIGNALS:
  void textDocumentChanged();
  void footageChanged();
  void marksChanged();

protected:
  void highlightBlock(const QString& text) override;

private:
  void rebuildCandidates();
  void scheduleMarks();

  QPointer<QQuickTextDocument> textDocument_;
  std::vector<FootageName> footage_;
  std::vector<LibraryEntry> candidates_;
  std::vector<std::string> names_;
  bool candidatesStale_ = true;
  bool marksPending_ = false;
  QVariantList marks_;
  QTextCharFormat mention_, at_;
};

}  // namespace korvessan
