// Learning a technique from a video: the video fetched into a learn folder of
// the film's own, read for its words and frames on a pool thread, then handed
// to the editor's technique job. What it changes comes back to the main
// thread by queued calls.

#include "app/rooms/library/FilmLearning.hpp"

#include "app/models/EditorSetup.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmOnMain.hpp"
#include "app/models/LearnFolder.hpp"
#include "app/models/ReferenceVideo.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ErrorSentence.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <fmt/format.h>

#include <filesystem>

namespace korvessan {

namespace fs = std::filesystem;

// The caller's thread does the quick part: it claims the folder, sets the learning line and the
// toast, and queues the work. Fetching and preparing run on a pool thread, and each change to the
// film from there goes through onMain.
void FilmLearning::learnTechnique(FilmModel& film, const std::string& link, const std::optional<fs::path>& file,
                                  const std::string& ask) {
  // A preview film, or one with no runtime, returns here without a toast or an error, so nothing
  // the director sees changes.
  if (film.isPreview() || !film.runtime()) return;
  const fs::path learn = fs::absolute(film.runtime()->store().url()) / "Editor" / "Learn";
  std::optional<fs::path> folder;
  std::optional<std::string> folderProblem;
  try {
    // Either the folder is set or the problem text is. The return on a problem further down is
    // what lets the pool job dereference the folder without a check.
    folder = LearnFolder::claim(learn);
  } catch (const std::exception& e) {
    folderProblem = sentenceOf(e);
  }
  film.layers().setLearning(file ? "Reading the video" : "Downloading the video");
  Toast toast = Toast::make("Getting the video ready",
                            file ? "Reading its words and frames. The editor starts when it’s ready."
                                 : "Downloading it and reading its words. The editor starts when it’s ready.");
  toast.editor = true;
  toast.glass = false;
  film.layers().setToast(std::move(toast));
  if (folderProblem) {
    film.layers().setLearning(std::nullopt);
    film.state().setError(*folderProblem);
    return;
  }

  const StyleVideo video = file ? StyleVideo::ofFile(*file) : StyleVideo::ofLink(link);
  // The film may be destroyed while the video downloads. The job therefore holds a QPointer, which
  // turns null with the film, and passes it to onMain instead of using the film on the pool
  // thread.
  QPointer<FilmModel> self(&film);
  // The shared runtime is captured so that its cache directory can still be asked for if the film
  // closes meanwhile. The rest is captured by value, because the caller's references end when this
  // method returns.
  QThreadPool::globalInstance()->start([self, video, folder = *folder, ask, keep = film.sharedRuntime()] {
    fs::path onDisk;
    try {
      onDisk = ReferenceVideo::fetch(video, folder).video;
      onMain(self, [](FilmModel& model) { model.layers().setLearning("Reading the video"); });
      // Runs only once the fetch has given a path. A throw from either step lands in the same
      // catch, so the editor is never started on a half-prepared folder.
      TutorialStudy::prepare(onDisk, folder, keep->cacheDirectory(), std::nullopt, backgroundWorkStop());
    } catch (const std::exception& e) {
      // The folder is this request's alone; a chosen file is only linked from it.
      std::error_code skipped;
      // The error_code overload keeps a failed removal from throwing inside the handler, where it
      // would leave the pool thread uncaught and hide the problem still to be reported.
      fs::remove_all(folder, skipped);
      onMain(self, [problem = sentenceOf(e)](FilmModel& model) {
        model.layers().setLearning(std::nullopt);
        model.state().setError(problem);
      });
      return;
    }
    onMain(self, [folder, onDisk, ask](FilmModel& model) {
      model.layers().setLearning(std::nullopt);
      // The folder is kept whether or not the job starts. On false the error line names it, so
      // that the director's own session can learn from what was prepared.
      if (model.runs().learnTechnique(model.runsLink(), ask, folder.string(), onDisk.string())) {
        Toast learned = Toast::make("Learning a technique",
                                    "The editor is watching the video now. It goes in your techniques when it’s done.");
        learned.editor = true;
        learned.glass = false;
        model.layers().setToast(std::move(learned));
        return;
      }
      model.state().setError(
          "Korvessan doesn’t start the editor here. Ask your own session to learn the technique in " + folder.string() +
          " (the learn-technique skill).");
    });
  });
}

}  // namespace korvessan
