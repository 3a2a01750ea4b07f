#pragma once

// Bringing footage into the film and the film's shape: imports (one task per
// call takes its files in order; counters and notices change on the main
// thread), copies into the film's folder, files dropped or chosen, the
// seekable copies of takes that stall, and changing the cut's frame. Owned by
// the film model and reached as `film.imports()`; each field tells its own
// signal, and the film model's `derivedChanged` after it.

#include "core/directing/DirectingState.hpp"
#include "core/directing/FootageFolders.hpp"
#include "core/model/FilmShape.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
struct FootageDrop;

// Copying footage into the film: files done, files in all, and how far the
// current file is.
struct FootageCopying {
  int done = 0;
  int total = 0;
  double fraction = 0;
  friend bool operator==(const FootageCopying&, const FootageCopying&) = default;
};

class FilmImports : public QObject {
  Q_OBJECT
public:
  explicit FilmImports(FilmModel& film);

  // "frameRateForNewFilms" as a rate the import tool may take: a finite
  // number from 1 to 120, else none ("match" and anything else).
  static std::optional<double> frameRateForNewFilms();

  // --- Observed fields ---------------------------------------------------------

  // Footage imports running, the files being brought in, and the copying.
  int importingFootage() const { return importingFootage_; }
  const std::vector<std::string>& incomingFootage() const { return incomingFootage_; }
  const std::optional<FootageCopying>& copyingFootage() const { return copyingFootage_; }
  void setImportingFootage(int value);
  void setIncomingFootage(std::vector<std::string> value);
  void setCopyingFootage(std::optional<FootageCopying> value);
  // In place, which always tells.
  void setCopyingFraction(double fraction);

  // --- Bringing footage in ------------------------------------------------------------

  // Brings files in, one after another on a task of their own; counters and
  // notices change on the main thread. Music goes to the Sounds library
  // unless `musicAsFootage`.
  void importFootage(const std::vector<std::filesystem::path>& urls, const std::map<std::string, FootagePlace>& places,
                     bool musicAsFootage);
  // Copies one file into `folder` off the main thread, keeping the copy
  // progress current; `done` gets the file in the folder, or the failure.
  void copyIn(const std::filesystem::path& url, const std::filesystem::path& folder,
              std::function<void(std::optional<std::filesystem::path>, std::optional<std::string>)> done);
  // Files dropped on the film window.
  void bring(const FootageDrop& drop);
  // Asks for files (or, with `folder`, one folder) and imports them routed.
  void chooseFootage(bool folder);
  // Checks the film's takes for stalling playback off the main thread and
  // swaps those that stall for seekable copies; one pass per film at a time.
  void copyStallingTakes();
  // This film's pass is running.
  bool checkingTakes() const { return checkingTakes_; }

  // Shows the file dialog with its title and mode, and hands back what was
  // chosen (nothing when cancelled). The window binds it.
  std::function<void(const std::string& title, bool folder, std::function<void(std::vector<std::filesystem::path>)>)>
      onChooseFiles;

  // --- The film's shape -------------------------------------------------------------------

  // What a change of shape would do to the latest cut.
  struct ShapeChange {
    ReviewCut cut;
    std::string from;  // aspect labels: "16:9", "9:16" …
    std::string to;
    bool taller = false;
  };
  struct ReshapeResult {
    bool ok = true;
    std::optional<std::string> note;  // the fill note written for the editor
  };
  // The aspect label of the footage itself; none without footage with a picture.
  std::optional<std::string> footageShapeLabel() const;
  // None when the change would show nothing (no cut, or the same aspect).
  std::optional<ShapeChange> shapeChange(const std::optional<FilmShape>& shape) const;
  // Why the shape cannot change now.
  std::optional<std::string> shapeBlocker() const;
  // Changes the cut's frame (none: the footage's own); with `fill`, a note
  // asks the editor to crop each shot to fill it. Refused while blocked.
  ReshapeResult reshape(const std::optional<FilmShape>& shape, bool fill);

Q_SIGNALS:
  void importingFootageChanged();
  void incomingFootageChanged();
  void copyingFootageChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmImports::*signal)());
  void told(void (FilmImports::*signal)());

  FilmModel& film_;
  int importingFootage_ = 0;
  std::vector<std::string> incomingFootage_{};
  std::optional<FootageCopying> copyingFootage_{};
  bool checkingTakes_ = false;
};

}  // namespace korvessan
