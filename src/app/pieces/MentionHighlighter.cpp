/*
 * Colours mentions and underlines misspelt words in a text document, then publishes where they
 * stand so that the view can draw symbols and underlines over the text. Highlighting runs block by
 * block and leaves tagged formats in each block's layout. A queued pass reads those tags back into
 * marks_ and misspelt_ and signals only when either differs. The candidates for mentions are
 * rebuilt lazily, after the footage or the library has changed.
 */
#include "app/pieces/MentionHighlighter.hpp"

#include "app/kit/Gate.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/pieces/Spelling.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace korvessan {

namespace {

QColor tokenColour(const char* group, const char* name) {
  // The first token with this group and name wins; with none, the colour returned is invalid.
  for (const auto& t : GateTokens::colours())
    if (t.group == group && t.name == name) {
      const GateSRGB c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
    }
  return QColor();
}

}  // namespace

QColor MentionHighlighter::mentionColour() {
  return tokenColour("voice", "director");
}

MentionHighlighter::MentionHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  mention_.setForeground(mentionColour());
  at_ = mention_;
  // The @ keeps its place in the text but is not painted, and the added letter spacing widens the
  // gap in which the view can draw the symbol.
  at_.setForeground(Qt::transparent);
  at_.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  at_.setFontLetterSpacing(4);
  // The underline a text view of the desktop gives a misspelt word; the
  // view draws it from the places the layout keeps.
  misspeltFormat_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  misspeltFormat_.setUnderlineColor(tokenColour("state", "alert"));
  misspeltFormat_.setProperty(kMisspeltProperty, true);
  // Queued: the library may load from inside a block's highlighting.
  connect(
      &LibraryModel::shared(), &LibraryModel::entriesChanged, this,
      [this] {
        // Marked before the rehighlight, which would otherwise match against the old names.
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
  // Also needed when the document is null: no block is highlighted then, and the pass is what
  // empties the old marks.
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
  // Names stay index for index with candidates_, as both are handed to the search together.
  for (const LibraryEntry& e : candidates_) names_.push_back(e.name);
  candidatesStale_ = false;
}

void MentionHighlighter::setSpelling(bool on) {
  if (on == spelling_) return;
  spelling_ = on;
  Q_EMIT spellingChanged();
  rehighlight();
}

void MentionHighlighter::setTypingAt(int position) {
  if (position == typingAt_) return;
  const int before = typingAt_;
  typingAt_ = position;
  Q_EMIT typingAtChanged();
  if (!spelling_) return;
  // The word just left may now need its underline and the one entered may lose it, so both blocks
  // are redone, after typingAt_ holds the new position.
  rehighlightAt(before);
  rehighlightAt(position);
}

void MentionHighlighter::rehighlightAt(int position) {
  QTextDocument* doc = document();
  // The character count includes the closing paragraph mark, so the position at the very end of
  // the text still passes.
  if (!doc || position < 0 || position >= doc->characterCount()) return;
  const QTextBlock block = doc->findBlock(position);
  if (block.isValid()) rehighlightBlock(block);
}

void MentionHighlighter::setDictionary(const SpellDictionary* dictionary) {
  // The pointer is kept, not owned: the dictionary must outlive its use here. Null goes back to
  // the user's dictionary.
  dictionary_ = dictionary;
  if (spelling_) rehighlight();
}

const SpellDictionary& MentionHighlighter::dictionary() const {
  return dictionary_ ? *dictionary_ : SpellDictionary::user();
}

// Names hold no line break, so a block's own text finds the same mentions as
// the whole text: the break before or after a block is no letter or digit.
void MentionHighlighter::highlightBlock(const QString& text) {
  std::vector<Mentions::Found> found;
  // A block without an @ skips the search and any rebuild of the candidates.
  if (text.contains(u'@')) {
    if (candidatesStale_) rebuildCandidates();
    found = Mentions::found(text, candidates_, names_);
    for (const Mentions::Found& m : found) {
      setFormat(m.start, m.length, mention_);
      QTextCharFormat at = at_;
      at.setProperty(kSymbolProperty, Mentions::icon(m.entry.kind));
      // Set after the whole mention so that it replaces the format of the first character. For a
      // mention at 4 with length 5, character 4 gets the hidden @ with its symbol and 5 to 8 keep
      // the mention colour.
      setFormat(m.start, 1, at);
    }
  }
  if (spelling_) {
    const int from = currentBlock().position();
    // Turns the document position into one within the block, both ends included. In a block at 100
    // with 12 characters, 105 becomes 5 and 112 becomes 12, while 113 gives -1 for no typing here.
    const int typing = typingAt_ >= from && typingAt_ <= from + int(text.size()) ? typingAt_ - from : -1;
    for (const Spelling::Word& w : Spelling::misspelt(text, found, dictionary(), typing))
      setFormat(w.start, w.length, misspeltFormat_);
  }
  scheduleMarks();
}

void MentionHighlighter::scheduleMarks() {
  // A full rehighlight calls this once a block; the flag folds those calls into one pass.
  if (marksPending_) return;
  marksPending_ = true;
  // The block's formats reach its layout after this call returns.
  QTimer::singleShot(0, this, [this] {
    marksPending_ = false;
    QVariantList now = readMarks();
    QVariantList words = readMisspelt();
    // Without this check every keystroke would signal, even where no mark moved.
    if (now == marks_ && words == misspelt_) return;
    marks_ = std::move(now);
    misspelt_ = std::move(words);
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
      // Ranges count from their block's start, so the block's position is added: a range at 3 in a
      // block at 20 is published as 23.
      out.append(
          QVariantMap{{"position", block.position() + r.start}, {"symbol", symbol}, {"glyph", Gate::glyph(symbol)}});
    }
  }
  return out;
}

// Finds words by the tag property rather than by underline style, with positions in the whole
// document as in readMarks.
QVariantList MentionHighlighter::readMisspelt() const {
  QVariantList out;
  QTextDocument* doc = document();
  if (!doc) return out;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    for (const QTextLayout::FormatRange& r : layout->formats())
      if (r.format.boolProperty(kMisspeltProperty))
        out.append(QVariantMap{{"start", block.position() + r.start}, {"length", r.length}});
  }
  return out;
}

QVariantMap MentionHighlighter::misspeltAt(int position) const {
  QTextDocument* doc = document();
  if (!doc || position < 0) return {};
  const QTextBlock block = doc->findBlock(position);
  if (!block.isValid() || !block.layout()) return {};
  for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
    const int start = block.position() + r.start;
    // The position just behind the word still counts as on it: a word at 10 with length 4 answers
    // for 10 through 14.
    if (!r.format.boolProperty(kMisspeltProperty) || position < start || position > start + r.length) continue;
    const QString word = block.text().mid(r.start, r.length);
    // The field's apostrophes are typographic, and so are its guesses'.
    QStringList guesses;
    // Guesses that differ only in their apostrophes become equal after the replacement and are
    // listed once, so fewer than five may remain.
    for (QString guess : dictionary().suggestions(word, 5))
      if (guess.replace(u'\'', u'\u2019'); !guesses.contains(guess)) guesses << guess;
    return {{"start", start}, {"length", r.length}, {"suggestions", guesses}};
  }
  return {};
}

}  // namespace korvessan
