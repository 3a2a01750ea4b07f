#pragma once

// The engines this computer should run on, worked out from its facts: where
// footage is looked at and with which tier, which engine transcribes, which
// program edits, and what to install first. Pure: the facts, the choice of
// editor and the installed programs are given.

#include "app/rooms/settings/MacFacts.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorProgram.hpp"
#include "editor/programs/EditorSetup.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct EngineAdvice {
  struct Missing {
    std::string name;
    std::string why;
    // What to type in a terminal; copied, never run.
    std::string command;
    friend bool operator==(const Missing&, const Missing&) = default;
  };

  SharedSettings::LookEngine lookEngine = SharedSettings::LookEngine::openRouter;
  // The tier's id; only with the local engine.
  std::optional<std::string> lookDetail;
  SharedSettings::TranscriptionEngine transcription = SharedSettings::TranscriptionEngine::apple;
  // None: no recommendation of who edits.
  std::optional<EditorRunsOn> editor;
  std::vector<Missing> missing;

  friend bool operator==(const EngineAdvice&, const EngineAdvice&) = default;

  // The editor the advice names, from the chosen one and what is installed;
  // none for the director's own session or when nothing is installed.
  static std::optional<EditorRunsOn> advisedEditor(std::optional<EditorRunsOn> editor,
                                                   const std::set<EditorProgram::Value>& installed);
  // `claudeCommand` is what installs Claude Code, offered when no agent is.
  static EngineAdvice advise(const MacFacts& facts, std::optional<EditorRunsOn> editor,
                             const std::set<EditorProgram::Value>& installed, const std::string& claudeCommand);

  // "OpenRouter", "Best (Qwen3-VL 30B-A3B)", or "This computer" for a tier the table lacks.
  std::string lookName() const;

  // The settings in force, as stored.
  struct Current {
    std::string lookEngine;
    std::string lookDetail;
    std::string transcription;
  };
  // What the advice would change, each as the current choice's short name.
  struct Differences {
    std::optional<std::string> look;
    std::optional<std::string> transcription;
    std::optional<std::string> editor;
    bool any = false;
    friend bool operator==(const Differences&, const Differences&) = default;
  };
  Differences differences(const Current& current, EditorRunsOn editorNow) const;
  // The recommended row's detail: the look line, the transcription line and,
  // with an advised editor, the editor line.
  std::string recommendedDetail(const Differences& differences) const;
};

}  // namespace korvessan
