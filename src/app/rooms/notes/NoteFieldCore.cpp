/*
 * Keeps an "@" popup in step with the text of a note field. Each update looks for the mention
 * token at the caret, asks the shared library for entries that fit it, and then either holds token
 * and offer together or drops both through close(). The moves and the pick read that held state,
 * so they answer for the last update, not for text changed since.
 */
#include "app/rooms/notes/NoteFieldCore.hpp"

#include "app/rooms/notes/SmartPunctuation.hpp"

#include <algorithm>

namespace korvessan {

void NoteFieldCore::setFootage(std::vector<FootageName> footage) {
  if (footage == footage_) return;
  footage_ = std::move(footage);
  Q_EMIT footageChanged();
}

QVariantList NoteFieldCore::itemList() const {
  QVariantList out;
  for (const LibraryEntry& e : items_) out.append(FootageEntry::toVariant(e));
  return out;
}

void NoteFieldCore::update(const QString& text, int caret, bool canShow, bool opening) {
  LibraryModel& library = LibraryModel::shared();
  if (library.entries().empty()) library.load();
  if (!canShow) return close();
  const std::optional<MentionToken::Token> token = MentionToken::find(text, caret);
  if (!token) return close();
  // Deleting back into an old mention never opens the popup.
  if (!mention_ && !opening) return;
  std::vector<LibraryEntry> offer =
      MentionToken::offer(token->query, library.search(token->query, std::nullopt, footage_));
  if (offer.empty()) return close();
  // The lit row returns to the top only for another token. While the same one is typed on it
  // stays, clamped to the new offer: row 4 of a list now cut to 2 becomes row 1.
  if (!mention_ || mention_->start != token->start) selected_ = 0;
  mention_ = token;
  items_ = std::move(offer);
  selected_ = std::min(selected_, int(items_.size()) - 1);
  Q_EMIT popupChanged();
}

void NoteFieldCore::moveDown() {
  if (items_.empty()) return;
  selected_ = std::min(selected_ + 1, int(items_.size()) - 1);
  Q_EMIT popupChanged();
}

void NoteFieldCore::moveUp() {
  if (items_.empty()) return;
  selected_ = std::max(selected_ - 1, 0);
  Q_EMIT popupChanged();
}

QVariantMap NoteFieldCore::pick(int row) {
  if (!mention_ || row < 0 || row >= int(items_.size())) return {};
  // Token and name are copied first, because close() resets the one and clears the list holding
  // the other.
  const MentionToken::Token token = *mention_;
  const QString name = QString::fromStdString(items_[size_t(row)].name);
  close();
  return {{"start", token.start}, {"length", token.length}, {"text", u'@' + name + u' '}};
}

void NoteFieldCore::close() {
  if (!mention_ && items_.empty()) return;
  mention_.reset();
  items_.clear();
  Q_EMIT popupChanged();
}

QVariantMap NoteFieldCore::smartly(const QString& text, int caret, const QString& typed) const {
  const std::optional<SmartPunctuation::Edit> edit =
      SmartPunctuation::substitute(text, caret, typed, Mentions::candidates(footage_));
  if (!edit) return {};
  return {{"start", edit->start}, {"length", edit->length}, {"text", edit->text}};
}

}  // namespace korvessan
