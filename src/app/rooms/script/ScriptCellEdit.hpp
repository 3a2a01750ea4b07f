#pragma once

// One text cell of the script page while the director edits it: the buffer
// of its own, what a Return, an Escape and leaving the cell do, and what the
// stored text's changes do to the buffer. The view holds one per cell and
// forwards the field's events; the decision of what gets stored lives here.

#include <functional>
#include <optional>
#include <string>

namespace korvessan {

class ScriptCellEdit {
public:
  // The text to store, trimmed of white space and line breaks at both ends,
  // or none: only a buffer that differs from the stored text as it stands,
  // and not merely by white space at its ends, is stored. A cell the editor
  // wrote with a line break at its end is thus never taken over by a click.
  static std::optional<std::string> toCommit(const std::string& buffer, const std::string& stored);
  static std::string trimmed(const std::string& text);

  explicit ScriptCellEdit(std::function<void(const std::string&)> commit) : commit_(std::move(commit)) {}

  const std::string& draft() const { return draft_; }
  bool editing() const { return editing_; }

  // First appearance: the buffer starts as the preview, else the stored text.
  void appear(const std::string& stored, const std::optional<std::string>& preview = std::nullopt);
  // The script was read again: the buffer follows unless the cell is edited.
  void storedChanged(const std::string& stored);
  void focusIn() { editing_ = true; }
  void type(std::string buffer) { draft_ = std::move(buffer); }
  // Return: save, and the page's focus goes (which saves again).
  void submit();
  // Escape: the buffer takes the stored text back, and the focus goes.
  void escape();
  // The page's focus left the cell, however.
  void focusOut();

private:
  void save();

  std::function<void(const std::string&)> commit_;
  std::string stored_;
  std::string draft_;
  bool loaded_ = false;
  bool editing_ = false;
};

}  // namespace korvessan
