#pragma once

// The open film's state as one flat, ordered list of searchable commands for
// the command palette. Nothing is kept: every call reads the film afresh, and
// each item's `run` acts on the film as it is when it runs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class AppModel;
class FilmModel;
struct DailiesScene;

enum class CommandSection { recent, suggested, actions, notes, scenes, takes, cuts, settings, help };
inline constexpr int commandSectionCount = 9;
// "Recent", "Suggested", "Actions", … "Help".
std::string_view sectionTitle(CommandSection section);
std::optional<CommandSection> commandSection(int raw);

struct CommandItem {
  struct Trailing {
    enum class Kind { none, keys, caption };
    Kind kind = Kind::none;
    std::vector<std::string> keys;
    std::string caption;
    static Trailing none() { return {}; }
    // No caps (a cleared key) is no trailing at all.
    static Trailing caps(std::vector<std::string> caps) {
      if (caps.empty()) return {};
      return {Kind::keys, std::move(caps), {}};
    }
    static Trailing text(std::string caption) { return {Kind::caption, {}, std::move(caption)}; }
    friend bool operator==(const Trailing&, const Trailing&) = default;
  };

  std::string id;
  CommandSection section = CommandSection::actions;
  std::string icon;
  std::string title;
  std::optional<std::string> sub;
  std::optional<std::string> number;
  Trailing trailing;
  std::vector<std::string> synonyms;
  std::optional<std::string> disabledReason;
  bool keepsOpen = false;
  std::function<void()> run = [] {};

  // The text the matcher scores: the title, and the sub after one space.
  std::string text() const { return sub ? title + " " + *sub : title; }
};

class CommandCatalog {
public:
  using OpenSettings = std::function<void(const std::string& tab, const std::optional<std::string>& row)>;
  using ShowHelp = std::function<void(const std::string& title, const std::string& text)>;

  CommandCatalog(FilmModel& model, AppModel* app, OpenSettings openSettings, ShowHelp showHelp)
      : model_(model), app_(app), openSettings_(std::move(openSettings)), showHelp_(std::move(showHelp)) {}

  // Actions, notes, scenes, takes, cuts, settings rows, help topics.
  std::vector<CommandItem> items() const;
  std::vector<CommandItem> actionItems() const;
  std::vector<CommandItem> noteItems() const;
  std::vector<CommandItem> sceneItems() const;
  std::vector<CommandItem> takeItems() const;
  std::vector<CommandItem> cutItems() const;
  std::vector<CommandItem> settingsItems() const;
  std::vector<CommandItem> helpItems() const;

  // The first clause of a text, its first letter lowered: "Wide shot, slow
  // push." gives "wide shot".
  static std::string shortText(std::string_view text);
  // Where "Go to end" seeks: the last frame of the sequence, not below 0.
  static double endTarget(const FilmModel& film);
  // "Mar 4" in the director's locale.
  static std::string cutDate(double createdAt);

  struct SettingsRow {
    std::string_view tab;
    std::string_view row;
  };
  static const std::vector<SettingsRow>& settingsRows();
  struct HelpTopic {
    std::string_view title;
    std::string_view text;
    std::vector<std::string> words;
  };
  static const std::vector<HelpTopic>& helpTopics();

private:
  std::optional<std::string> lockedSince(const DailiesScene& scene) const;

  FilmModel& model_;
  AppModel* app_;
  OpenSettings openSettings_;
  ShowHelp showHelp_;
};

}  // namespace korvessan
