#pragma once

// The three outside agents and everything fixed about how each is started:
// executable names, run and readiness command lines, the tool server's
// command line and configuration, the result schema and the update command.

#include "core/json/Coding.hpp"
#include "core/store/EditorRun.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ACPConversation;

// One entry of a version or effort list: the id given to the agent and the
// name shown. An empty id is the agent's own default.
struct EditorChoice {
  std::string id;
  std::string name;
  bool operator==(const EditorChoice&) const = default;
};

class EditorProgram {
public:
  enum Value { claudeCode, codex, gemini };

  constexpr EditorProgram(Value v = claudeCode) : value_(v) {}
  constexpr operator Value() const { return value_; }

  static const std::array<EditorProgram, 3> allCases;
  static std::optional<EditorProgram> fromRaw(std::string_view raw);

  std::string_view rawValue() const;
  // "Claude Code", "Codex", "Gemini CLI".
  std::string_view displayName() const;
  std::vector<std::string> commands() const;

  // What one start of a run hands its agent.
  struct Invocation {
    std::string job;
    std::string role;
    std::string version;
    std::string effort;
    std::optional<std::string> session;
    std::filesystem::path folder;
    std::filesystem::path mcpConfig;
    std::filesystem::path schema;
    std::string helper;
    std::filesystem::path film;
    std::string runID;
    std::optional<EditorJob> kind;
  };

  std::vector<std::string> arguments(const Invocation& invocation) const;
  std::vector<std::string> readyArguments(const std::string& version) const;
  static std::vector<std::string> serverArguments(const std::filesystem::path& film, std::optional<EditorJob> job);
  static JSONValue mcpConfig(const std::string& helper, const std::filesystem::path& film, const std::string& runID,
                             std::optional<EditorJob> job);
  static const JSONValue& resultSchema();
  ACPConversation conversation(const Invocation& invocation, const std::string& wholeJob) const;
  // The command that brings the program up to date, shown after "In a terminal, run ".
  std::string updateCommand(const std::optional<std::string>& path) const;

  // Model versions and efforts. Codex's come from its own model cache, read
  // afresh at every call so a list Codex updated is seen at the next run.
  std::vector<EditorChoice> versions() const;
  std::vector<EditorChoice> efforts(const std::string& version, const std::filesystem::path& codexCache) const;
  static std::vector<EditorChoice> codexModels(const std::filesystem::path& cache);
  std::string versionName(const std::string& id) const;
  static std::string effortName(const std::string& id);
  // ~/.codex/models_cache.json, fixed at first use.
  static const std::filesystem::path& codexCache();

private:
  Value value_;
};

inline constexpr std::array<EditorProgram, 3> EditorProgram::allCases = {EditorProgram::claudeCode,
                                                                         EditorProgram::codex, EditorProgram::gemini};

template <>
struct EnumNames<EditorProgram> {
  static constexpr std::pair<EditorProgram, std::string_view> names[] = {
      {EditorProgram::claudeCode, "claudeCode"}, {EditorProgram::codex, "codex"}, {EditorProgram::gemini, "gemini"}};
};

// Joins an agent's role and its prompt.
inline constexpr std::string_view roleSeparator = "\n\n---\n\n";

// A value written as a TOML basic string, as Codex's --config settings take
// it: backslashes and double quotes escaped, and control characters too, so a
// path holding a line break stays one valid value.
std::string tomlQuoted(std::string_view value);

// What discovery found of one program.
struct EditorInstall {
  EditorProgram program;
  std::string path;
  std::optional<std::string> version;
  std::optional<std::vector<std::string>> acp;

  // Gemini CLI's ACP form (or "--acp"); the others' run command line.
  std::vector<std::string> arguments(const EditorProgram::Invocation& invocation) const;
  bool operator==(const EditorInstall&) const = default;
};

}  // namespace korvessan
