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
    if (!name.empty()) name[0] = char(name[0] - 'a' + 'A');
    out += (out.empty() ? "" : " › ") + name;
  }
  return out;
}

}  // namespace korvessan::SettingsKey
