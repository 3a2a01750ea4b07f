/*
 * Reads, edits and describes the order in which kinds of note win, kept as one comma-separated
 * text. `conflictKinds` is the only parser: the summary, the move and the drop go through it, so
 * they work on a complete list without duplicates even when the text is damaged. The edits store
 * nothing; they return the new text, or nothing when the order would stay the same.
 */
#include "app/models/SettingsKey.hpp"

#include <algorithm>

namespace korvessan::SettingsKey {

std::string conflictOrderText(const std::vector<NoteKind>& kinds) {
  std::string out;
  for (NoteKind kind : kinds) out += (out.empty() ? "" : ",") + std::string(enumName(kind));
  return out;
}

InterfaceDefaults::Table defaults() {
  return InterfaceDefaults::table();
}

std::string defaultConflictOrder() {
  return InterfaceDefaults::conflictOrder();
}

std::vector<NoteKind> conflictKinds(std::string_view text) {
  std::vector<NoteKind> out;
  const auto keep = [&](NoteKind kind) {
    if (std::find(out.begin(), out.end(), kind) == out.end()) out.push_back(kind);
  };
  // "sound,,loud,sound" gives sound, feeling, story, pace, picture: the empty piece, the unknown
  // name and the repeat fall away, and the loop at the end adds the rest.
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = text.substr(from, comma - from);
    if (!piece.empty())
      if (const auto kind = enumFromName<NoteKind>(piece)) keep(*kind);
    from = comma + 1;
  }
  for (NoteKind kind : allNoteKinds) keep(kind);
  return out;
}

std::string conflictSummary(std::string_view text) {
  std::string out;
  for (NoteKind kind : conflictKinds(text)) {
    std::string name(enumName(kind));
    // Holds only for names that start with a lower-case ASCII letter.
    if (!name.empty()) name[0] = char(name[0] - 'a' + 'A');
    out += (out.empty() ? "" : " › ") + name;
  }
  return out;
}

std::string conflictDescription(NoteKind kind) {
  switch (kind) {
    case NoteKind::feeling:
      return "How it should feel";
    case NoteKind::story:
      return "What happens and in what order";
    case NoteKind::pace:
      return "Length and rhythm";
    case NoteKind::picture:
      return "Framing, crop, look";
    case NoteKind::sound:
      return "Music, levels, dialogue";
  }
  return {};
}

std::optional<std::string> movedConflictOrder(std::string_view order, NoteKind kind, int step) {
  auto kinds = conflictKinds(order);
  const auto at = std::find(kinds.begin(), kinds.end(), kind);
  if (at == kinds.end()) return std::nullopt;
  const int i = int(at - kinds.begin());
  // The two kinds trade places and those between stay put. From place 3, a step of 5 stops at 4;
  // from 1, a step of -3 stops at 0.
  int t = std::min(i + step, int(kinds.size()) - 1);
  if (t < 0) {
    if (i == 0) return std::nullopt;
    t = 0;
  } else if (t == i) {
    return std::nullopt;
  }
  std::swap(kinds[std::size_t(i)], kinds[std::size_t(t)]);
  return conflictOrderText(kinds);
}

std::optional<std::string> droppedConflictOrder(std::string_view order, std::string_view dropped, NoteKind target) {
  auto kinds = conflictKinds(order);
  const auto moved = enumFromName<NoteKind>(dropped);
  if (!moved || *moved == target) return std::nullopt;
  const auto at = std::find(kinds.begin(), kinds.end(), target);
  if (at == kinds.end()) return std::nullopt;
  // Taken before the erase, which gives the two landings. In the natural order, feeling dropped on
  // pace goes to place 2, now just below pace; sound dropped on story goes to place 1, just above
  // it.
  const auto place = std::size_t(at - kinds.begin());
  kinds.erase(std::remove(kinds.begin(), kinds.end(), *moved), kinds.end());
  kinds.insert(kinds.begin() + std::ptrdiff_t(std::min(place, kinds.size())), *moved);
  return conflictOrderText(kinds);
}

}  // namespace korvessan::SettingsKey
