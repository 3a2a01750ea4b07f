#pragma once

// Who edits and whether that editor is ready: the director's saved choices
// (in the application's preferences file, which every process reads), the
// cached answers of sign-in checks, and the one record of the agent programs
// found and of the checks running.

#include "core/model/FilmQuality.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvessan {

class EventLoop;

enum class EditorRunsOn { claudeCode, codex, gemini, yourOwn };

template <>
struct EnumNames<EditorRunsOn> {
  static constexpr std::pair<EditorRunsOn, std::string_view> names[] = {{EditorRunsOn::claudeCode, "claudeCode"},
                                                                        {EditorRunsOn::codex, "codex"},
                                                                        {EditorRunsOn::gemini, "gemini"},
                                                                        {EditorRunsOn::yourOwn, "yourOwn"}};
};

std::optional<EditorProgram> editorProgramFromRaw(std::string_view raw);
std::optional<EditorRunsOn> editorRunsOnFromRaw(std::string_view raw);
std::string_view rawValue(EditorRunsOn runsOn);
// "Claude Code", "Codex", "Gemini CLI", "Your own session".
std::string_view label(EditorRunsOn runsOn);
std::optional<EditorProgram> program(EditorRunsOn runsOn);

// The application's one record of the agent programs. Lives on the loop's
// thread; discovery and checks run on threads of their own and apply their
// answers on the loop in one step each.
class EditorPrograms {
public:
  // How checks and discovery are done: the real ones, or a test's.
  struct Probes {
    std::function<std::optional<EditorInstall>(EditorProgram)> find;
    std::function<void()> loginPath;
    std::function<SignInCheck(const EditorInstall&, const std::string& version, bool shellKey)> checkSignedIn;
    std::function<bool(EditorProgram)> hasShellKey;
    static Probes real();
  };

  // The settings live in `preferences` (korvessan-app.json in the settings
  // folder when none is given).
  explicit EditorPrograms(EventLoop& loop, std::shared_ptr<SettingsStore> preferences = nullptr,
                          Probes probes = Probes::real());

  std::map<EditorProgram::Value, EditorInstall> installs;
  bool checked = false;
  bool checking = false;
  std::set<EditorProgram::Value> signingIn;
  std::map<EditorProgram::Value, std::string> couldNotCheck;
  bool preview = false;
  std::map<std::string, SettingsStore::Value> previewValues;
  int64_t changes = 0;
  // Told after every change, on the loop.
  std::function<void()> onChange;
  // Told on the loop once discovery or a sign-in check has ended, after
  // `onChange`: runs that waited for it can start.
  std::function<void()> onSettled;

  std::optional<EditorInstall> install(EditorProgram program) const;
  std::vector<EditorProgram> installed() const;
  void refresh();
  void checkSignIn(EditorProgram program, bool force);
  void setPreview(std::map<EditorProgram::Value, EditorInstall> installs,
                  std::map<std::string, SettingsStore::Value> values);

  SettingsStore& preferences() { return *preferences_; }
  void changed();
  void settled();

private:
  EventLoop& loop_;
  std::shared_ptr<SettingsStore> preferences_;
  Probes probes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
  ~EditorPrograms() { *alive_ = false; }
};

namespace EditorSetup {

inline constexpr std::string_view preferencesFile = "korvessan-app.json";

std::optional<SettingsStore::Value> value(EditorPrograms& programs, std::string_view key);
void put(EditorPrograms& programs, std::string_view key, std::optional<SettingsStore::Value> value);
EditorRunsOn runsOn(EditorPrograms& programs);
bool chosen(EditorPrograms& programs);
bool asksFirst(EditorPrograms& programs);
bool usesShellKey(EditorPrograms& programs, EditorProgram program);
void setUsesShellKey(EditorPrograms& programs, EditorProgram program, bool on);
std::optional<bool> signedIn(EditorPrograms& programs, EditorProgram program);
FilmQuality defaultQuality(EditorPrograms& programs);
bool ready(EditorPrograms& programs, EditorRunsOn runsOn, bool chosen);
std::string fitted(const std::string& effort, const std::vector<std::string>& allowed);

}  // namespace EditorSetup

}  // namespace korvessan
