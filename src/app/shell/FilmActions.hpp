#pragma once

// Actions on the open film that the titlebar, the menus and the command layer
// share. `platform` asks the director; without one (previews) nothing is asked
// and the answer is "Cancel".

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

private:
  FilmModel& film_;
  PlatformServices* platform_;
};

}  // namespace korvessan
