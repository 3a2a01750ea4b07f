#pragma once

// Who edits a film. The programs themselves are not checked yet, so the
// application's choice is the stored preference or Claude Code.

#include "core/store/SharedSettings.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

enum class EditorProgram { claudeCode, codex, gemini };
enum class EditorRunsOn { claudeCode, codex, gemini, yourOwn };

std::optional<EditorProgram> editorProgramFromRaw(std::string_view raw);
std::optional<EditorRunsOn> editorRunsOnFromRaw(std::string_view raw);
std::string_view rawValue(EditorRunsOn runsOn);
// "Claude Code", "Codex", "Gemini CLI", "Your own session".
std::string_view label(EditorRunsOn runsOn);

class EditorSetup : public QObject {
  Q_OBJECT
public:
  static EditorSetup& shared();

  // A valid stored "editorRunsOn", else Claude Code.
  static EditorRunsOn runsOn();
  // Whether the director chose a program for every film.
  static bool chosen();
  // Stores (or with no value removes) a preference and tells whoever shows
  // the editor settings.
  static void put(std::string_view key, std::optional<SettingsStore::Value> value);
  // Whether the installed programs were checked; nothing checks them yet.
  static bool checked() { return false; }

  int changes() const { return changes_; }

Q_SIGNALS:
  void changed();

private:
  int changes_ = 0;
};

}  // namespace korvessan
