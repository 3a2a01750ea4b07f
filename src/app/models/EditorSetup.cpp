#include "app/models/EditorSetup.hpp"

#include "app/models/AppPreferences.hpp"

#include <array>

namespace korvessan {

namespace {
constexpr std::array<std::string_view, 4> runsOnNames{"claudeCode", "codex", "gemini", "yourOwn"};
constexpr std::array<std::string_view, 4> runsOnLabels{"Claude Code", "Codex", "Gemini CLI", "Your own session"};
constexpr std::string_view runsOnKey = "editorRunsOn";
}  // namespace

std::optional<EditorProgram> editorProgramFromRaw(std::string_view raw) {
  for (size_t i = 0; i < 3; ++i)
    if (runsOnNames[i] == raw) return static_cast<EditorProgram>(i);
  return std::nullopt;
}

std::optional<EditorRunsOn> editorRunsOnFromRaw(std::string_view raw) {
  for (size_t i = 0; i < runsOnNames.size(); ++i)
    if (runsOnNames[i] == raw) return static_cast<EditorRunsOn>(i);
  return std::nullopt;
}

std::string_view rawValue(EditorRunsOn runsOn) {
  return runsOnNames[static_cast<size_t>(runsOn)];
}

std::string_view label(EditorRunsOn runsOn) {
  return runsOnLabels[static_cast<size_t>(runsOn)];
}

EditorSetup& EditorSetup::shared() {
  static EditorSetup setup;
  return setup;
}

EditorRunsOn EditorSetup::runsOn() {
  if (auto stored = AppPreferences::text(runsOnKey))
    if (auto runsOn = editorRunsOnFromRaw(*stored)) return *runsOn;
  return EditorRunsOn::claudeCode;
}

bool EditorSetup::chosen() {
  return AppPreferences::value(runsOnKey).has_value();
}

void EditorSetup::put(std::string_view key, std::optional<SettingsStore::Value> value) {
  if (value)
    AppPreferences::set(key, std::move(*value));
  else
    SharedSettings::standardDefaults()->remove(key);
  auto& setup = shared();
  ++setup.changes_;
  Q_EMIT setup.changed();
}

}  // namespace korvessan
