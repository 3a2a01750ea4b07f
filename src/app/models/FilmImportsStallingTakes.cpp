// Takes already in a film that stall playback after a seek get seekable
// copies, checked once per opening and remembered across openings in the
// film's cache folder.

#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/copies/SeekableTakes.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <set>

namespace korvessan {

namespace {

// The films whose pass is running, by folder; main thread only. A film
// opened again while its pass runs starts no second one.
std::set<std::string>& running() {
  static std::set<std::string> films;
  return films;
}

}  // namespace

void FilmImports::copyStallingTakes() {
  if (film_.isPreview() || !film_.runtime()) return;
  std::string film = film_.runtime()->filmPath().string();
  if (!running().insert(film).second) return;
  checkingTakes_ = true;
  QPointer<FilmImports> self(this);
  std::shared_ptr<ToolRuntime> runtime = film_.sharedRuntime();
  QThreadPool::globalInstance()->start([self, runtime, film] {
    std::vector<MediaAsset> copied =
        SeekableCopy::copyTakes(runtime->store(), runtime->cacheDirectory() / "keyframes-checked.json");
    auto finish = [self, film, copied] {
      running().erase(film);
      FilmImports* imports = self.data();
      if (!imports) return;
      imports->checkingTakes_ = false;
      if (copied.empty()) return;
      imports->film_.refresh(true);
      if (copied.size() == 1) {
        imports->film_.layers().setToast(
            Toast::make("Made a copy of " + copied.front().name + " that plays from any frame",
                        "Its file was written in a way that stalled playback. The copy is in the film’s "
                        "Footage folder, with the same picture and sound; the original stays as it is."));
      } else {
        imports->film_.layers().setToast(
            Toast::make("Made copies of " + std::to_string(copied.size()) + " takes that play from any frame",
                        "Their files were written in a way that stalled playback. The copies are in the "
                        "film’s Footage folder, with the same picture and sound; the originals stay as "
                        "they are."));
      }
    };
    // Through the application, so the film is let go even when its model is gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), finish, Qt::QueuedConnection);
  });
}

}  // namespace korvessan
