#pragma once

// The film window's right-click menus as data: the picture, a scene of the
// strip and a note. Each list is built afresh from the film model when the
// menu opens; entries that cannot act now are disabled. The same lists are
// shown natively and drawn as the kit's card.

#include "app/kit/GateMenuEntry.hpp"
#include "app/kit/KitValues.hpp"
#include "app/rooms/notes/NoteContextMenu.hpp"
#include "core/model/ReviewComment.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class PlatformServices;

namespace PictureContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, PlatformServices* platform = nullptr);
// Renders the frame at the playhead and puts it on the clipboard.
void copyFrame(FilmModel& model);
}  // namespace PictureContextMenu

namespace SceneContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, const StripScene& scene);
}

}  // namespace korvessan
