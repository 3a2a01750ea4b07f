#pragma once

// Actions on the open film that the titlebar, the menus and the command layer
// share. `platform` asks the director; without one (previews) nothing is asked
// and the answer is "Cancel".

#include "core/directing/Dailies.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class FilmModel;
class PlatformServices;

class FilmActions {
public:
  FilmActions(FilmModel& film, PlatformServices* platform) : film_(film), platform_(platform) {}

  // Puts the playhead's time on the clipboard and tells so in a toast.
  void copyTimecode();
  // Asks, then unlocks the picture through the store and reloads the film.
  void confirmUnlockPicture();

  // In the cut room of a film with a kept cut: pauses and drops a note at the
  // playhead, holding `text` when one opened for writing.
  void startNote(const std::string& text = {});
  // The logged scene under the playhead.
  std::optional<DailiesScene> currentScene() const;
  void toggleCurrentSceneLock();
  // Why the scene or the picture can't be locked now; none when it can.
  std::optional<std::string> lockSceneUnavailableReason() const;
  std::optional<std::string> lockPictureUnavailableReason() const;
  // Moves the playhead by scenes; going back from inside a scene first
  // returns to its start.
  void jumpScene(int delta);
  // Asks for a time in an alert with a field and goes there.
  void askForTimecode();
  // Asks where, then exports the watched cut as a timeline folder for an
  // editing application; toasts tell how it went.
  void exportTimeline();
  // The film's folder in the file manager, selected; without a store, the
  // library folder.
  void revealInFinder();
  // Shows `path` selected in the file manager, else opens its folder.
  static void reveal(const std::filesystem::path& path);

  // "72", "1:12", "1:02:03" (with `hours`), "m:s:f" or "h:m:s:f" at `fps`
  // frames a second; none for anything else or a sum past 64 bits.
  static std::optional<double> parseTimecode(std::string_view text, double fps, bool hours);

private:
  FilmModel& film_;
  PlatformServices* platform_;
};

}  // namespace korvessan
