/*
 * Builds the toast shown after music is imported: the wording depends on whether there is one song
 * or several, and the given callback is moved into the toast's action.
 */
#include "app/models/ImportNotices.hpp"

namespace korvessan::ImportNotices {

Toast music(const std::vector<std::string>& songs, std::function<void()> bringAsFootage) {
  // front() is read only when there is exactly one song.
  const bool one = songs.size() == 1;
  std::string title = one ? songs.front() + " is music, so it’s in your Library"
                          : std::to_string(songs.size()) + " songs are in your Library";
  std::string detail = "Sounds you keep are there for every film, not taken as footage. ";
  detail +=
      one ? "Name it in a note with @" + songs.front() + "." : std::string("Name one in a note with @ and its name.");
  Toast toast = Toast::make(std::move(title), std::move(detail));
  toast.actionTitle = "Bring In as Footage";
  toast.run = std::move(bringAsFootage);
  return toast;
}

}  // namespace korvessan::ImportNotices
