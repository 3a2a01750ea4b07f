/*
 * Return and leaving the cell both end in save(), which lets toCommit() decide whether the buffer
 * differs enough from stored_ to be handed to the commit callback. The callback may call
 * storedChanged() on the same object, so the order of steps around it matters.
 */
#include "app/rooms/script/ScriptCellEdit.hpp"

namespace korvessan {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string ScriptCellEdit::trimmed(const std::string& text) {
  // A no-break space (C2 A0) is white space too.
  auto leading = [&](size_t at) -> size_t {
    if (blank(text[at])) return 1;
    return at + 1 < text.size() && text[at] == '\xC2' && text[at + 1] == '\xA0' ? 2 : 0;
  };
  auto trailing = [&](size_t end) -> size_t {
    if (blank(text[end - 1])) return 1;
    return end >= 2 && text[end - 2] == '\xC2' && text[end - 1] == '\xA0' ? 2 : 0;
  };
  // Each step takes one or two bytes. A space, an A and a no-break space make 4 bytes: begin goes
  // to 1, end from 4 to 2, and A is left.
  size_t begin = 0, end = text.size();
  while (begin < end && leading(begin)) begin += leading(begin);
  while (end > begin && trailing(end)) end -= trailing(end);
  return text.substr(begin, end - begin);
}

std::optional<std::string> ScriptCellEdit::toCommit(const std::string& buffer, const std::string& stored) {
  if (buffer == stored) return std::nullopt;
  std::string text = trimmed(buffer);
  if (text == trimmed(stored)) return std::nullopt;
  return text;
}

void ScriptCellEdit::appear(const std::string& stored, const std::optional<std::string>& preview) {
  stored_ = stored;
  // A cell that appears again keeps its buffer; only stored_ is brought up to date.
  if (loaded_) return;
  draft_ = preview.value_or(stored);
  loaded_ = true;
}

void ScriptCellEdit::storedChanged(const std::string& stored) {
  stored_ = stored;
  if (!editing_) draft_ = stored;
}

void ScriptCellEdit::save() {
  if (auto text = toCommit(draft_, stored_)) commit_(*text);
}

void ScriptCellEdit::submit() {
  save();
  focusOut();
}

void ScriptCellEdit::escape() {
  // Set back first, so the save() in focusOut() finds nothing to store.
  draft_ = stored_;
  focusOut();
}

void ScriptCellEdit::focusOut() {
  if (!editing_) return;
  // Cleared before save(), so a storedChanged() from the callback can put the trimmed text into
  // the buffer.
  editing_ = false;
  save();
}

}  // namespace korvessan
