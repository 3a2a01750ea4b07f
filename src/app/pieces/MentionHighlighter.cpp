#include "app/pieces/MentionHighlighter.hpp"

#include "app/kit/Gate.hpp"
#include "app/kit/GateTokens.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace korvessan {

QColor MentionHighlighter::mentionColour() {
  for (const auto& t : GateTokens::colours())
    if (t.group == "voice" && t.name == "director") {
      const GateSRGB c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
    }
  return QColor();
}

MentionHighlighter::MentionHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  mention_.setForeground(mentionColour());
  at_ = mention_;
  at_.setForeground(Qt::transparent);
  at_.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  at_.setFontLetterSpacing(4);
  // Queued: the library may load from inside a block's highlighting.
  connect(
      &LibraryModel::shared(), &LibraryModel::entriesChanged, this,
      [this] {
        candidatesStale_ = true;
        rehighlight();
      },
      Qt::QueuedConnection);
}

void MentionHighlighter::setTextDocument(QQuickTextDocument* document) {
  if (document == textDocument_) return;
  textDocument_ = document;
  setDocument(document ? document->textDocument() : nullptr);
  Q_EMIT textDocumentChanged();
  scheduleMarks();
}

void MentionHighlighter::setFootage(std::vector<FootageName> footage) {
  if (footage == footage_) return;
  footage_ = std::move(footage);
  candidatesStale_ = true;
  Q_EMIT footageChanged();
  rehighlight();
}

QVariantList MentionHighlighter::footageList() const {
  return FootageEntry::toVariant(footage_);
}

void MentionHighlighter::setFootageList(const QVariantList& list) {
  setFootage(FootageEntry::fromVariant(list));
}

void MentionHighlighter::rebuildCandidates() {
  candidates_ = Mentions::candidates(footage_);
  names_.clear();
  names_.reserve(candidates_.size());
  for (const LibraryEntry& e : candidates_) names_.push_back(e.name);
  candidatesStale_ = false;
}

// Names hold no line break, so a block's own text finds the same mentions as
// the whole text: the break before or after a block is no letter or digit.
void MentionHighlighter::highlightBlock(const QString& text) {
  if (text.contains(u'@')) {
    if (candidatesStale_) rebuildCandidates();
    for (const Mentions::Found& m : Mentions::found(text, candidates_, names_)) {
      setFormat(m.start, m.length, mention_);
      QTextCharFormat at = at_;
      at.setProperty(kSymbolProperty, Mentions::icon(m.entry.kind));
      setFormat(m.start, 1, at);
    }
  }
  scheduleMarks();
}

void MentionHighlighter::scheduleMarks() {
  if (marksPending_) return;
  marksPending_ = true;
  // The block's formats reach its layout after this call returns.
  QTimer::singleShot(0, this, [this] {
    marksPending_ = false;
    QVariantList now = readMarks();
    if (now == marks_) return;
    marks_ = std::move(now);
    Q_EMIT marksChanged();
  });
}

QVariantList MentionHighlighter::readMarks() const {
  QVariantList out;
  QTextDocument* doc = document();
  if (!doc) return out;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    for (const QTextLayout::FormatRange& r : layout->formats()) {
      const QString symbol = r.format.stringProperty(kSymbolProperty);
      if (symbol.isEmpty()) continue;
      out.append(
          QVariantMap{{"position", block.position() + r.start}, {"symbol", symbol}, {"glyph", Gate::glyph(symbol)}});
    }
  }
  return out;
}

}  // namespace korvessan
