#pragma once

// Draws the mentions of a text view's plain text as mentions: the name in the
// director's voice, the "@" invisible and 4 points wider, and the place of
// each "@" handed to the view, which draws the entry's symbol there. With
// `spelling` on it also marks the words the director's dictionary lacks,
// never in a mention, and hands their places to the view, which underlines
// them. Only the layout's formats change; the text never does.

#include "app/kit/SpellDictionary.hpp"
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
  Q_PROPERTY(bool spelling READ spelling WRITE setSpelling NOTIFY spellingChanged)
  // Where the director types, -1 when nowhere: the word there is not yet
  // marked, as it is still being written.
  Q_PROPERTY(int typingAt READ typingAt WRITE setTypingAt NOTIFY typingAtChanged)
  // [{start, length}]: the misspelt words as the layout marks them.
  Q_PROPERTY(QVariantList misspelt READ misspelt NOTIFY marksChanged)
public:
  explicit MentionHighlighter(QObject* parent = nullptr);

  // The text property that carries a mark's symbol in the layout's formats.
  static constexpr int kSymbolProperty = QTextFormat::UserProperty + 53;
  // The text property that says a misspelt word's format.
  static constexpr int kMisspeltProperty = QTextFormat::UserProperty + 54;

  QQuickTextDocument* textDocument() const { return textDocument_; }
  void setTextDocument(QQuickTextDocument* document);
  const std::vector<FootageName>& footage() const { return footage_; }
  void setFootage(std::vector<FootageName> footage);
  QVariantList footageList() const;
  void setFootageList(const QVariantList& list);
  QVariantList marks() const { return marks_; }
  // The marks as they stand in the layout now (what `marks` becomes).
  QVariantList readMarks() const;
  bool spelling() const { return spelling_; }
  void setSpelling(bool on);
  int typingAt() const { return typingAt_; }
  void setTypingAt(int position);
  QVariantList misspelt() const { return misspelt_; }
  // The misspelt words as they stand in the layout now.
  QVariantList readMisspelt() const;
  // The misspelt word at a text position (its end included) as {start,
  // length, suggestions: at most five}; empty where none is marked.
  Q_INVOKABLE QVariantMap misspeltAt(int position) const;
  // The list spelling asks; the director's unless one is given.
  void setDictionary(const SpellDictionary* dictionary);
  const SpellDictionary& dictionary() const;

  static QColor mentionColour();

Q_SIGNALS:
  void textDocumentChanged();
  void footageChanged();
  void marksChanged();
  void spellingChanged();
  void typingAtChanged();

protected:
  void highlightBlock(const QString& text) override;

private:
  void rebuildCandidates();
  void scheduleMarks();
  void rehighlightAt(int position);

  QPointer<QQuickTextDocument> textDocument_;
  std::vector<FootageName> footage_;
  std::vector<LibraryEntry> candidates_;
  std::vector<std::string> names_;
  bool candidatesStale_ = true;
  bool marksPending_ = false;
  QVariantList marks_;
  QTextCharFormat mention_, at_, misspeltFormat_;
  bool spelling_ = false;
  int typingAt_ = -1;
  const SpellDictionary* dictionary_ = nullptr;
  QVariantList misspelt_;
};

}  // namespace korvessan
