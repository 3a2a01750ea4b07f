#pragma once

// The film window's right-click menus as data: the picture, a scene of the
// strip and a note. Each list is built afresh from the film model when the
// menu opens; entries that cannot act now are disabled. The same lists are
// shown natively and drawn as the kit's card.

#include "app/kit/KitValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class PlatformServices;

struct GateMenuEntry {
  enum class Kind { submenu, item, header, separator };
  int id = 0;
  Kind kind = Kind::item;
  std::string title;
  std::optional<std::string> icon;      // a symbol name, or "mark" for the pin
  std::optional<std::string> key;       // the hint at the card row's end
  std::optional<std::string> shortcut;  // a key sequence for the native item
  bool destructive = false;
  bool disabled = false;
  bool checked = false;
  std::vector<GateMenuEntry> entries;  // a submenu's own list
  std::function<void()> action = [] {};

  static GateMenuEntry separator();
  static GateMenuEntry header(std::string title);
  // A copy whose ids are the positions in the list.
  static std::vector<GateMenuEntry> numbered(std::vector<GateMenuEntry> entries);
};

// Where copies go: the desktop's clipboard (or the platform's).
using CopyText = std::function<void(const std::string&)>;

namespace PictureContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, PlatformServices* platform = nullptr);
// The take under the playhead on the story layer, or none.
std::optional<std::string> takeUnderPlayhead(const FilmModel& model);
// Renders the frame at the playhead and puts it on the clipboard.
void copyFrame(FilmModel& model);
}  // namespace PictureContextMenu

namespace SceneContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, const StripScene& scene);
}

namespace NoteContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, const ReviewComment& note, CopyText copy = {});
// "korvessan://film/<project id or film>/note/<number>".
std::string link(const FilmModel& model, const ReviewComment& note);
// The note's kind is changed in the store (no undo), or the draft's while
// it is being written; the film then reloads.
void setKind(FilmModel& model, const ReviewComment& note, std::optional<NoteKind> kind);
}  // namespace NoteContextMenu

}  // namespace korvessan
