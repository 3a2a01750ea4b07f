// Studying the brief's reference videos, and making a style from videos the
// director admires. The fetches and studies run on pool threads; everything
// they change comes back to the main thread by queued calls.

#include "app/models/FilmStyles.hpp"

#include "app/models/EditorSetup.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmOnMain.hpp"
#include "app/models/LearnFolder.hpp"
#include "app/models/ReferenceVideo.hpp"
#include "app/models/StyleSamples.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/support/ErrorSentence.hpp"
#include "core/text/Unicode.hpp"
#include "media/studies/VideoStudying.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <fmt/format.h>

#include <sys/stat.h>
#include <cerrno>
#include <filesystem>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// A folder of this run alone: made here, refused when it is there already.
void makeOwnFolder(const fs::path& folder) {
  // `mkdir` fails on a folder that exists, where `create_directories` would accept it. It makes
  // only the last part of the path, so the parent has to be there.
  if (::mkdir(folder.c_str(), 0755) == 0) return;
  // Read at once, before another call can overwrite it.
  const int why = errno;
  throw KorvessanError("file_error", fmt::format("Can’t make the folder {}: {}.", folder.filename().string(),
                                                 std::generic_category().message(why)));
}

// A single video is shown without a count: "Studying the video", but "Studying video 2 of 3".
std::string learningText(bool one, bool downloading, size_t n, size_t m) {
  if (downloading) return one ? "Downloading the video" : fmt::format("Downloading video {} of {}", n, m);
  return one ? "Studying the video" : fmt::format("Studying video {} of {}", n, m);
}

}  // namespace

AppliedStyle FilmStyles::appliedStyle() const {
  if (film_.isPreview()) return StyleSamples::applied(film_.brief().style);
  // The house style is the answer until the store gives a better one, so a film without a runtime
  // still has a style.
  AppliedStyle applied{StyleLibrary::house(LibraryFolders::stylesFolder()), std::nullopt};
  if (!film_.runtime()) return applied;
  try {
    applied.style = film_.runtime()->store().brief().style();
  } catch (const std::exception&) {
    // A copy that can't be read leaves the house style alone.
  }
  return applied;
}

void FilmStyles::cleanUpReferences(const Brief& brief) {
  if (film_.isPreview() || !film_.runtime()) return;
  ReferenceVideo::cleanUp(brief, film_.runtime()->store().url());
}

void FilmStyles::studyReference(const BriefReference& reference) {
  if (film_.isPreview() || !film_.runtime() || !reference.path || !ReferenceVideo::isVideo(*reference.path)) return;
  // An id is a folder name here: one that would lead out of the references
  // folder is never studied.
  if (!ReferenceVideo::isFolderName(reference.id)) return;
  // Runs on the main thread, and the id joins the set before the worker starts, so a second
  // request for the same reference stops here while the first is at work.
  if (film_.layers().studyingReferences().contains(reference.id)) return;
  const fs::path film = film_.runtime()->store().url();
  const fs::path folder = VideoStudy::referenceFolder(reference.id, film);
  if (VideoStudy::read(folder)) return;  // studied once

  // The set is copied, changed and handed back through its setter rather than edited in place.
  auto studying = film_.layers().studyingReferences();
  studying.insert(reference.id);
  film_.layers().setStudyingReferences(std::move(studying));
  auto problems = film_.layers().referenceProblems();
  // Clears the message of an earlier attempt; the setter is called only if there was one.
  if (problems.erase(reference.id)) film_.layers().setReferenceProblems(std::move(problems));

  const std::string path = *reference.path;
  // Anything with a scheme separator is fetched as a link; the rest is taken as a path on this
  // computer.
  const bool isLink = path.find("://") != std::string::npos;
  const StyleVideo video = isLink ? StyleVideo::ofLink(path) : StyleVideo::ofFile(fs::path(path));
  // The worker may outlast the film's window. `self` turns null when the model goes, and `keep`
  // holds the runtime, whose cache folder the study uses.
  QPointer<FilmModel> self(&film_);
  QThreadPool::globalInstance()->start([self, reference, video, folder, path, keep = film_.sharedRuntime()] {
    std::optional<std::string> problem;
    try {
      const ReferenceVideo::Fetched fetched = ReferenceVideo::fetch(video, folder);
      const ReferenceVideo::About info = ReferenceVideo::about(folder);
      // A download is recorded under its full link, a local video only under its file name:
      // "/clips/ride.mov" becomes "ride.mov".
      const std::string link = fetched.downloaded ? path : fs::path(path).filename().string();
      VideoStudying::study(fetched.video, folder, keep->cacheDirectory(), info.title.value_or(reference.title), info.by,
                           link, info.credits, std::nullopt, {}, backgroundWorkStop());
    } catch (const std::exception& e) {
      // Carried to the main thread as text, since an exception must not leave the pool's task.
      problem = sentenceOf(e);
    }
    // Reached after success and failure alike, so a failed study doesn't keep its video either.
    ReferenceVideo::removeVideo(folder);
    // Both collections are read afresh here. Other studies may have started or ended meanwhile,
    // and writing back a copy taken at the start would undo their changes.
    onMain(self, [id = reference.id, problem](FilmModel& model) {
      if (problem) {
        auto shown = model.layers().referenceProblems();
        shown[id] = *problem;
        model.layers().setReferenceProblems(std::move(shown));
      }
      auto still = model.layers().studyingReferences();
      still.erase(id);
      model.layers().setStudyingReferences(std::move(still));
    });
  });
}

// Works in three stages: the main thread claims a folder and shows the toast, a pool thread
// fetches and studies the videos one after another, and the main thread then starts the editor on
// the finished studies. One failing video ends the whole run.
void FilmStyles::makeStyle(const std::vector<StyleVideo>& videos, const std::string& ask) {
  if (film_.isPreview() || !film_.runtime() || videos.empty()) return;
  const bool one = videos.size() == 1;
  // Made absolute because the folders' paths are later handed to the editor's run as text.
  const fs::path learn = fs::absolute(film_.runtime()->store().url()) / "Editor" / "Learn";

  // The first video's folder is claimed here, so runs started in the same
  // second never share one; the others take its stamp with their number.
  std::string stamp;
  std::optional<std::string> firstFolderProblem;
  try {
    const std::string first = LearnFolder::claim(learn, "-1").filename().string();
    // Cuts off the "-1" asked for in the claim: "abc-1" leaves "abc", and the second video gets
    // "abc-2".
    stamp = first.substr(0, first.size() - 2);
  } catch (const KorvessanError& e) {
    // Kept rather than shown here: the worker throws it again, so it reaches the error line by the
    // same way as a failed download.
    firstFolderProblem = e.message();
  }

  const std::string ready = one ? "Getting the video ready" : "Getting the videos ready";
  film_.layers().setLearning(ready);
  Toast toast = Toast::make(ready, one ? "Korvessan is fetching it and studying it on this computer. The editor "
                                         "starts when it’s ready."
                                       : "Korvessan is fetching them and studying each one on this computer. The "
                                         "editor starts when they’re ready.");
  toast.editor = true;
  toast.glass = false;
  film_.layers().setToast(std::move(toast));

  QPointer<FilmModel> self(&film_);
  QThreadPool::globalInstance()->start([self, videos, learn, stamp, one, ask, firstFolderProblem,
                                        keep = film_.sharedRuntime()] {
    std::vector<fs::path> folders;
    try {
      for (size_t i = 0; i < videos.size(); ++i) {
        const StyleVideo& video = videos[i];
        const size_t n = i + 1;
        const fs::path folder = learn / fmt::format("{}-{}", stamp, n);
        // No folder was made for this run: there is none of its own to clear.
        if (n == 1 && firstFolderProblem) throw KorvessanError("file_error", *firstFolderProblem);
        folders.push_back(folder);
        if (n > 1) makeOwnFolder(folder);
        // Shown before the fetch: a link reads as downloading, a file as studying from the start.
        // The second message below switches a link over once its video is here.
        onMain(self, [text = learningText(one, !video.isFile(), n, videos.size())](FilmModel& model) {
          model.layers().setLearning(text);
        });
        const ReferenceVideo::Fetched fetched = ReferenceVideo::fetch(video, folder);
        onMain(self, [text = learningText(one, false, n, videos.size())](FilmModel& model) {
          model.layers().setLearning(text);
        });
        const ReferenceVideo::About info = ReferenceVideo::about(folder);
        const std::string link = text::trimmed(video.link);
        // The video's own title comes first, then the file's name without its extension
        // ("ride.mov" gives "ride"), and for a link the link itself.
        std::string title = info.title.value_or(video.isFile() ? video.file->stem().string() : link);
        VideoStudying::study(fetched.video, folder, keep->cacheDirectory(), title, info.by,
                             fetched.downloaded ? link : video.file->filename().string(), info.credits, std::nullopt,
                             {}, backgroundWorkStop());
      }
    } catch (const std::exception& e) {
      for (const fs::path& folder : folders) {
        // The error-code form doesn't throw on a folder that can't be removed, so the loop goes on
        // and the first problem still reaches the director.
        std::error_code skipped;
        fs::remove_all(folder, skipped);
      }
      onMain(self, [problem = sentenceOf(e)](FilmModel& model) {
        // The progress line goes before the error shows, so the two don't stand together.
        model.layers().setLearning(std::nullopt);
        model.state().setError(problem);
      });
      return;
    }
    // Queued only when each video has its study. The director's own words are used as they are; an
    // empty request gets a default that fits one video or several.
    onMain(self, [folders, one, ask](FilmModel& model) {
      model.layers().setLearning(std::nullopt);
      const std::string request =
          !ask.empty() ? ask
          : one        ? "Make a style from this video: how it’s paced, framed, captioned and how it sounds."
                       : "Make a style from these videos: how they’re paced, framed, captioned and how they sound.";
      std::vector<std::string> studies;
      for (const fs::path& folder : folders) studies.push_back(folder.string());
      // True means the editor has the request. Otherwise the studies stay on disk and the message
      // lists their folders, so another session can work from them.
      if (model.runs().makeStyle(model.runsLink(), request, false, studies)) {
        Toast making =
            Toast::make("Making a style", std::string("The editor is watching ") + (one ? "the video" : "the videos") +
                                              " now. The style goes in your styles when it’s done, and "
                                              "the downloads go.");
        making.editor = true;
        making.glass = false;
        model.layers().setToast(std::move(making));
        return;
      }
      std::string paths;
      // Puts a comma only between paths: two folders read "a, b".
      for (const std::string& s : studies) paths += (paths.empty() ? "" : ", ") + s;
      model.state().setError(
          "Korvessan doesn’t start the editor here. Ask your own session to make a style from "
          "the studies in " +
          paths + " (the make-style skill).");
    });
  });
}

}  // namespace korvessan
