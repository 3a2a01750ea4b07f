#pragma once

// The film window's small values: the room it shows, the sheet over it, the
// notes tab, the onboarding step and a room's main action. Rooms and sheets
// travel as their raw names (a notification carries the room to open), so
// each reads back from exactly its name.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

// A closed stretch of the cut, in seconds.
struct CutStretch {
  double lower = 0;
  double upper = 0;
  friend bool operator==(const CutStretch&, const CutStretch&) = default;
};

// A box on the picture, in fractions of the frame.
struct FractionRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const FractionRect&, const FractionRect&) = default;
};

enum class Room { script, breakdown, dailies, cut, finish };
inline constexpr std::array<Room, 5> allRooms{Room::script, Room::breakdown, Room::dailies, Room::cut, Room::finish};

enum class ActiveSheet {
  turnover,
  lockPicture,
  deliver,
  share,
  relink,
  brief,
  look,
  editorSetup,
  learnTechnique,
  styleFromVideo
};

enum class NotesTab { sheet, questions, outside };

enum class OnboardingStep { brief = 0, footage = 1 };

std::string_view rawValue(Room room);
std::string_view rawValue(ActiveSheet sheet);
std::string_view rawValue(NotesTab tab);
std::optional<Room> roomFromRaw(std::string_view raw);
std::optional<ActiveSheet> sheetFromRaw(std::string_view raw);
std::optional<NotesTab> notesTabFromRaw(std::string_view raw);
std::optional<OnboardingStep> onboardingStepFromRaw(int raw);

// A room's main action, made fresh each time a room is asked.
struct PrimaryAction {
  std::string title;
  std::optional<std::string> icon;
  std::optional<std::string> count;
  bool enabled = true;
  std::optional<std::string> help;
  std::optional<std::string> key;
  std::function<void()> action;
  // Ways of doing it the director picks between: with any, the button offers
  // them as a menu and `action` is the first.
  std::vector<std::pair<std::string, std::function<void()>>> choices;

  // An enabled button with its icon and help.
  static PrimaryAction button(std::string title, std::string icon, std::string help, std::function<void()> action) {
    PrimaryAction a;
    a.title = std::move(title);
    a.icon = std::move(icon);
    a.help = std::move(help);
    a.action = std::move(action);
    return a;
  }
};

// The open questions of the script and the breakdown, and the room that
// shows the first of them.
struct PrepQuestions {
  int count = 0;
  std::optional<Room> room;
  friend bool operator==(const PrepQuestions&, const PrepQuestions&) = default;
};

}  // namespace korvessan
