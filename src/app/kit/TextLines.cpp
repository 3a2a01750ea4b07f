#include "app/kit/TextLines.hpp"

#include "app/kit/LineMetrics.hpp"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

constexpr QChar ellipsis(0x2026);

}  // namespace

QTextDocument* TextLines::document() const {
  return textDocument_ ? textDocument_->textDocument() : nullptr;
}

void TextLines::setTextDocument(QQuickTextDocument* document) {
  if (document == textDocument_) return;
  disconnect(contents_);
  disconnect(size_);
  textDocument_ = document;
  if (QTextDocument* doc = this->document()) {
    // After the document's own layout has taken the change in.
    contents_ = connect(doc, &QTextDocument::contentsChanged, this, [this] {
      if (!writing_) changed();
    });
    // A new width lays the words out again: the cut is made afresh, a turn
    // later, outside the layout's own pass.
    size_ = connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &TextLines::resized,
                    Qt::QueuedConnection);
    whole_ = QTextDocumentFragment(doc);
    fittedWidth_ = -1;
    cut_ = false;
  }
  Q_EMIT textDocumentChanged();
  space();
  fit();
}

void TextLines::setLineHeight(double value) {
  if (value == lineHeight_) return;
  lineHeight_ = value;
  Q_EMIT linesChanged();
  space();
  fittedWidth_ = -1;
  fit();
}

void TextLines::setLineSpacing(double value) {
  if (value == lineSpacing_) return;
  lineSpacing_ = value;
  Q_EMIT linesChanged();
  space();
  fittedWidth_ = -1;
  fit();
}

void TextLines::setLeading(double value) {
  if (value == leading_) return;
  leading_ = value;
  Q_EMIT linesChanged();
  space();
  fittedWidth_ = -1;
  fit();
}

double TextLines::spread() const {
  const QTextDocument* doc = document();
  if (!doc) return 0;
  if (lineHeight_ > 0) return std::max(0.0, lineHeight_ - LineMetrics::naturalLine(doc->defaultFont()));
  return leading_ > 0 ? leading_ : 0;
}

void TextLines::setLineCap(int value) {
  value = std::max(0, value);
  if (value == lineCap_) return;
  if (!cut_ && document()) whole_ = QTextDocumentFragment(document());
  lineCap_ = value;
  Q_EMIT linesChanged();
  fittedWidth_ = -1;
  fit();
}

// The view writes new words over whatever was shown, cut or not, and may
// write them a run at a time: each write is taken as the whole text, and
// they are fitted once its writing is done, a turn later.
void TextLines::changed() {
  QTextDocument* doc = document();
  if (!doc) return;
  // Only new looks over the words cut: they stay cut.
  if (cut_ && doc->toPlainText() == shown_) return;
  if (!pending_) cutBefore_ = cut_;
  cut_ = false;
  // Kept only where a cap may cut them; an edited field keeps no copy.
  if (lineCap_ > 0) whole_ = QTextDocumentFragment(doc);
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pending_ = false;
        if (!document()) return;
        space();
        fittedWidth_ = -1;
        fit();
        if (cutBefore_ && !cut_) Q_EMIT cutChanged();
      },
      Qt::QueuedConnection);
}

void TextLines::resized() {
  QTextDocument* doc = document();
  if (!doc || writing_) return;
  // Laid out anew at the same width (a new font): the lines stand as cut,
  // on the new size's line.
  if (doc->textWidth() == fittedWidth_) {
    if (!pending_) {
      space();
      measureBaseline();
    }
    return;
  }
  fit();
}

// Every block on the lines asked for. A block the view makes from another
// (a typed Return) takes its format along; this writes only those that differ,
// so typing is never undone a format at a time.
void TextLines::space() {
  QTextDocument* doc = document();
  if (!doc) return;
  // Every line counts from the size's own line, not Qt's, which is a point
  // taller at some sizes, and is never closer; given nothing, it is that line.
  const int type = QTextBlockFormat::FixedHeight;
  const double value =
      LineMetrics::naturalLine(doc->defaultFont()) + (lineHeight_ > 0 || leading_ > 0 ? spread() : lineSpacing_);
  const bool freshHistory = doc->isUndoRedoEnabled() && doc->availableUndoSteps() == 0;
  bool began = false;
  QTextCursor cursor(doc);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat now = block.blockFormat();
    if (now.lineHeightType() == type && now.lineHeight() == value) continue;
    if (!began) {
      writing_ = true;
      // New words come with no history: their spacing makes none either.
      if (freshHistory) doc->setUndoRedoEnabled(false);
      if (doc->availableUndoSteps() > 0)
        cursor.joinPreviousEditBlock();
      else
        cursor.beginEditBlock();
      began = true;
    }
    QTextBlockFormat format;
    format.setLineHeight(value, type);
    QTextCursor at(block);
    at.mergeBlockFormat(format);
  }
  if (!began) return;
  cursor.endEditBlock();
  if (freshHistory) doc->setUndoRedoEnabled(true);
  writing_ = false;
}

int TextLines::countLines() const {
  QTextDocument* doc = document();
  if (!doc) return 0;
  // Lays every block out, as a view would before drawing it.
  doc->documentLayout()->blockBoundingRect(doc->lastBlock());
  int lines = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
  return lines;
}

void TextLines::measureBaseline() {
  QTextDocument* doc = document();
  if (!doc) return;
  double baseline = 0;
  double ascent = 0;
  double qtLine = 0;
  const QTextBlock first = doc->firstBlock();
  doc->documentLayout()->blockBoundingRect(first);
  if (const QTextLayout* layout = first.layout(); layout && layout->lineCount() > 0) {
    const QTextLine line = layout->lineAt(0);
    baseline = layout->position().y() + line.y() + line.ascent();
    ascent = line.ascent();
    // As a plain text lays it: the font's line, rounded up to a whole point.
    qtLine = std::ceil(line.ascent() + line.descent());
  }
  // A fixed line sets its baseline four fifths down it, where the words
  // stand half of what the line adds below the top of its own line; spacing
  // between lines leaves the first where it stands on the size's own line
  // and takes the last's from under it.
  double above = 0, below = 0;
  if (lineHeight_ > 0 || leading_ > 0) {
    above = ascent + spread() / 2 - baseline;
    below = -above;
  } else if (lineSpacing_ != 0) {
    above = ascent - baseline;
    below = -lineSpacing_ - above;
  } else {
    // The size's own line: where it is taller than Qt's (the smallest
    // sizes) the words stand in its middle, as a plain text's do.
    above = ascent + std::max(0.0, LineMetrics::naturalLine(doc->defaultFont()) - qtLine) / 2 - baseline;
    below = -above;
  }
  if (above != above_ || below != below_) {
    above_ = above;
    below_ = below;
    Q_EMIT paddingChanged();
  }
  if (baseline == firstBaseline_) return;
  firstBaseline_ = baseline;
  Q_EMIT firstBaselineChanged();
}

void TextLines::fit() {
  QTextDocument* doc = document();
  // Words still coming are fitted once they have.
  if (!doc || writing_ || pending_) return;
  writing_ = true;
  const bool wasCut = cut_;
  const bool undo = doc->isUndoRedoEnabled();
  if (cut_) {
    // The whole text again, before it is cut to the width it has now.
    doc->setUndoRedoEnabled(false);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.insertFragment(whole_);
    cut_ = false;
    writing_ = false;
    space();
    writing_ = true;
  }
  int lines = countLines();
  if (lines != lineCount_) {
    lineCount_ = lines;
    Q_EMIT lineCountChanged();
  }
  if (lineCap_ > 0 && lines > lineCap_) {
    doc->setUndoRedoEnabled(false);
    // Where the last line kept ends.
    int end = 0, seen = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && seen < lineCap_; block = block.next()) {
      const int count = block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
      const int kept = std::min(count, lineCap_ - seen);
      if (block.layout() && block.layout()->lineCount() > 0) {
        const QTextLine line = block.layout()->lineAt(kept - 1);
        end = block.position() + line.textStart() + line.textLength();
      } else {
        end = block.position();
      }
      seen += kept;
    }
    // The ellipsis takes the look of the word it follows; a character more
    // goes each time it would fall onto a line of its own.
    for (;;) {
      QTextCursor tail(doc);
      tail.setPosition(end);
      tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      tail.removeSelectedText();
      QTextCursor back(doc);
      back.setPosition(end);
      while (end > 0 && doc->characterAt(end - 1).isSpace()) {
        back.deletePreviousChar();
        --end;
      }
      QTextCursor mark(doc);
      mark.setPosition(end);
      mark.insertText(QString(ellipsis));
      if (countLines() <= lineCap_ || end == 0) break;
      --end;
    }
    cut_ = true;
  }
  if (undo != doc->isUndoRedoEnabled()) doc->setUndoRedoEnabled(undo);
  fittedWidth_ = doc->textWidth();
  shown_ = cut_ ? doc->toPlainText() : QString();
  writing_ = false;
  measureBaseline();
  if (wasCut != cut_) Q_EMIT cutChanged();
}

}  // namespace korvessan
