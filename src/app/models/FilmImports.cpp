// Bringing footage into the film: one task per call takes its files in
// order; the checks, the copy and the import tool run off the main thread,
// and every counter, notice and reload happens on the main thread.

#include "app/models/FilmImports.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmOnMain.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/ImportNotices.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/models/Observed.hpp"
#include "app/models/OnboardingSession.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TakeFilingStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/copies/SDRCopy.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/library/LibraryMeasuring.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <sys/stat.h>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan {

namespace fs = std::filesystem;

// Turns lists of files into takes of the film, with observed counters that follow the work.
// importFootage raises the counters, gathers what the run needs into an ImportRun and hands it to
// a pool thread. There importOne settles each file, through copyWatched when it is to be copied,
// and posts results back with onMain. The counters come down file by file, for failures too, so
// every path must count its file once. Music is set aside for one toast, whose action calls
// importFootage again.
FilmImports::FilmImports(FilmModel& film) : film_(film) {}

template <class T>
void FilmImports::assign(T& field, T value, void (FilmImports::*signal)()) {
  // A value that counts as the same is stored without a signal, so setting a counter to what it
  // already holds wakes no listener.
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

void FilmImports::told(void (FilmImports::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmImports::setImportingFootage(int value) {
  assign(importingFootage_, value, &FilmImports::importingFootageChanged);
}
void FilmImports::setIncomingFootage(std::vector<std::string> value) {
  assign(incomingFootage_, std::move(value), &FilmImports::incomingFootageChanged);
}
void FilmImports::setCopyingFootage(std::optional<FootageCopying> value) {
  assign(copyingFootage_, value, &FilmImports::copyingFootageChanged);
}

void FilmImports::setCopyingFraction(double fraction) {
  // A timer tick that comes after the progress has ended must not bring it back.
  if (!copyingFootage_) return;
  copyingFootage_->fraction = fraction;
  told(&FilmImports::copyingFootageChanged);
}

// Only a finite rate the program can cut at reaches the import tool.
std::optional<double> FilmImports::frameRateForNewFilms() {
  auto value = AppPreferences::value(AppPreferences::Key::frameRateForNewFilms);
  std::optional<double> rate;
  if (value) {
    if (const auto* d = std::get_if<double>(&*value))
      rate = *d;
    else if (const auto* i = std::get_if<int64_t>(&*value))
      rate = static_cast<double>(*i);
    else if (const auto* s = std::get_if<std::string>(&*value)) {
      double parsed = 0;
      auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), parsed);
      // The whole text has to be a number: "24" gives 24, while "24fps" and "match" give no rate.
      if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) rate = parsed;
    }
  }
  // from_chars also reads "nan" and "inf", and NaN would slip past both comparisons, so finiteness
  // is tested on its own. The limits 1 and 120 themselves pass.
  if (!rate || !std::isfinite(*rate) || *rate < 1 || *rate > 120) return std::nullopt;
  return rate;
}

namespace {

std::string describe(const std::exception& e) {
  if (const auto* k = dynamic_cast<const KorvessanError*>(&e)) return k->message();
  if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&e)) {
    // The code's message is only the reason, without the file paths that what() usually adds.
    std::string what = f->code().message();
    return what.empty() ? f->what() : what;
  }
  return e.what();
}

bool isMusic(const fs::path& file) {
  return LibraryMeasuring::isMusic(file);
}

// What one import call carries from file to file.
struct ImportRun {
  // Turns null when the film model is deleted, while the shared runtime below stays alive for as
  // long as the run does.
  QPointer<FilmModel> model;
  std::shared_ptr<ToolRuntime> runtime;
  std::vector<fs::path> urls;
  std::map<std::string, FootagePlace> places;
  bool musicAsFootage = false;
  std::optional<fs::path> target;
  std::optional<double> frameRate;
  bool hdrShown = false;
  bool stallShown = false;
  // Files that went to the Sounds library, with their library names.
  std::vector<std::pair<fs::path, std::string>> music;
};

double sizeOf(const fs::path& file) {
  struct stat st {};
  // A file that can't be read gives -1, which keeps it apart from an empty one at 0.
  return ::stat(file.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : -1;
}

}  // namespace

// Counts one file of a copying import as done; the last one ends the progress.
static void countCopied(FilmModel& model, bool byCopy) {
  std::optional<FootageCopying> copying = model.imports().copyingFootage();
  if (!copying) return;
  // With a total of 3, done goes to 1 and then 2; the third file clears the progress instead of
  // showing 3 of 3.
  if (copying->done + 1 < copying->total) {
    ++copying->done;
    if (byCopy) copying->fraction = 0;
    model.imports().setCopyingFootage(copying);
  } else {
    model.imports().setCopyingFootage(std::nullopt);
  }
}

namespace {

// Copies off the main thread, the progress sampled every 0.25 s on the main
// thread from the staging file's size. Answers the file in the folder and
// whether this call wrote it; the file counts as copied either way.
std::pair<fs::path, bool> copyWatched(const QPointer<FilmModel>& model, const fs::path& url, const fs::path& folder) {
  // The staging path is settled before the copy starts, so that the timer can measure the same
  // file the copy writes to.
  fs::path staging = FootageFiles::stagingFile(folder);
  double source = sizeOf(url);
  if (source < 0) source = 1;
  // Shared by two main-thread tasks: the first fills it with the timer, the second reads it to
  // stop that timer. Their order matters, since a stop that ran first would find nothing.
  auto watcher = std::make_shared<QPointer<QTimer>>();
  onMain(model, [watcher, staging, source](FilmModel& m) {
    // Made on the main thread because a QTimer fires through the event loop of the thread it lives
    // in, and the pool task runs none.
    auto* timer = new QTimer(&m);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, &m, [&m, staging, source] {
      if (!m.imports().copyingFootage()) return;
      // A staging file that doesn't exist yet measures -1 and shows as 0. With 50 MB written of
      // 200 MB the fraction is 0.25; the lower bound of 1 on the source avoids dividing by zero
      // for an empty file.
      double size = std::max(sizeOf(staging), 0.0);
      m.imports().setCopyingFraction(std::min(1.0, size / std::max(source, 1.0)));
    });
    timer->start();
    *watcher = timer;
  });
  // Runs on success and on failure alike, and counts the file itself, so callers of copyWatched
  // must not count it again.
  auto stop = [&] {
    onMain(model, [watcher](FilmModel& m) {
      if (QTimer* t = watcher->data()) t->deleteLater();
      countCopied(m, true);
    });
  };
  try {
    bool wrote = false;
    fs::path copy = FootageFiles::copy(url, folder, staging, &wrote);
    stop();
    return {copy, wrote};
  } catch (...) {
    stop();
    throw;
  }
}

void showOnce(const QPointer<FilmModel>& model, bool& shown, std::string title, std::string detail) {
  if (shown) return;
  // Set on the worker before the toast is posted, so later files of the same run stay quiet.
  shown = true;
  onMain(model, [title = std::move(title), detail = std::move(detail)](FilmModel& m) {
    m.layers().setToast(Toast::make(title, detail));
  });
}

// Answers whether the file went to the library rather than the film.
bool importOne(ImportRun& run, const fs::path& url) {
  const QPointer<FilmModel>& model = run.model;
  // Declared outside the try so that the handler can see them: imported differs from url only once
  // copyWatched has returned.
  fs::path imported = url;
  bool wrote = false;
  try {
    // Music goes to the library, not the film, unless the director asked for it as footage.
    if (!run.musicAsFootage && MediaLibrary::shelfFor(url) == MediaLibrary::Shelf::sounds && isMusic(url)) {
      std::optional<ShelfItem> item;
      try {
        item = MediaLibrary::sounds().add(url);
      } catch (...) {
        // Counted once whatever its outcome, like every file of the import.
        if (run.target) onMain(model, [](FilmModel& m) { countCopied(m, false); });
        throw;
      }
      run.music.emplace_back(url, item->name());
      if (run.target) onMain(model, [](FilmModel& m) { countCopied(m, false); });
      return true;
    }
    // Files of this kind and the next go to the tool by their original path, with no copy made
    // here, so they are counted as done at once. HDR is tested first, so a clip that is both gets
    // only the HDR notice.
    if (SDRCopy::isHDR(url)) {
      showOnce(model, run.hdrShown, "Making SDR copies",
               "Your HDR clips come in as SDR copies in the film’s Footage folder. The originals stay as they are.");
      if (run.target) onMain(model, [](FilmModel& m) { countCopied(m, false); });
    } else if (SeekableCopy::isNeeded(url)) {
      showOnce(model, run.stallShown, "Making copies that play from any frame",
               "Some of your clips were written in a way that stalls playback. They come in as copies in the "
               "film’s Footage folder, with the same picture and sound. The originals stay as they are.");
      if (run.target) onMain(model, [](FilmModel& m) { countCopied(m, false); });
    } else if (run.target) {
      std::tie(imported, wrote) = copyWatched(model, url, *run.target);
    }

    JSONValue arguments = JSONValue::object();
    arguments["path"] = imported.string();
    arguments["append"] = false;
    if (run.frameRate) arguments["frameRate"] = *run.frameRate;
    ToolResponse answer = run.runtime->invoke("korvessan_import", arguments);

    std::optional<std::string> id = json::asString(json::member(json::member(answer.value, "asset"), "id"));
    std::optional<std::string> filingError;
    // Places are keyed by the path the caller gave, so the lookup uses url and not the copy's
    // path.
    auto place = run.places.find(url.string());
    if (id && place != run.places.end()) {
      // Filing has its own handler because the take is already in the film by now. In the outer
      // one, a filing error would be told as a failed import.
      try {
        run.runtime->store().takeFiling().fileTakes({{*id, place->second}});
      } catch (const std::exception& e) {
        filingError = describe(e);
      }
    }
    onMain(model, [filingError](FilmModel& m) {
      if (filingError) m.state().setError(*filingError);
      m.refresh(true);
    });
  } catch (const std::exception& e) {
    const auto* k = dynamic_cast<const KorvessanError*>(&e);
    // A file the film already has is no error to show, but a fresh copy of it is still cleared
    // away below.
    if (!k || k->code() != "already_imported") {
      std::string line = url.filename().string() + ": " + describe(e);
      onMain(model, [line](FilmModel& m) { m.state().setError(line); });
    }
    if (imported != url) {
      // Only a copy this import wrote goes, and only when no take uses it.
      onMain(model, [imported, wrote](FilmModel& m) {
        // The project is reloaded first, so that the assets checked next include takes that were
        // just added.
        m.refresh(true);
        // Without a project there is no telling whether a take uses the copy, so it stays.
        if (!wrote || !m.project()) return;
        for (const MediaAsset& asset : m.project()->assets)
          if (asset.path == imported.string()) return;
        // The error_code form doesn't throw, so a copy that can't be removed is simply left.
        std::error_code ignored;
        fs::remove(imported, ignored);
      });
    }
  }
  return false;
}

}  // namespace

void FilmImports::importFootage(const std::vector<fs::path>& urls, const std::map<std::string, FootagePlace>& places,
                                bool musicAsFootage) {
  if (!film_.runtime() || film_.isPreview() || urls.empty()) return;
  // The run holds its own copies of the arguments, since the pool task goes on after this call has
  // returned and the caller's references may be gone.
  auto run = std::make_shared<ImportRun>();
  run->model = &film_;
  run->runtime = film_.sharedRuntime();
  run->urls = urls;
  run->places = places;
  run->musicAsFootage = musicAsFootage;
  run->frameRate = frameRateForNewFilms();
  if (AppPreferences::string(AppPreferences::Key::footageImport) == "copy")
    run->target = film_.runtime()->store().url() / "Footage";

  // The whole batch is added before the task starts, so the worker's later steps down have
  // something to take from. A second import on top of a running one adds to it: 2 left and 3 new
  // make 5.
  setImportingFootage(importingFootage_ + static_cast<int>(urls.size()));
  std::vector<std::string> incoming = incomingFootage_;
  for (const auto& url : urls) incoming.push_back(url.string());
  setIncomingFootage(std::move(incoming));
  if (run->target) {
    // Joins a progress already under way: 1 of 4 done and 2 new files become 1 of 6.
    FootageCopying copying = copyingFootage_.value_or(FootageCopying{});
    copying.total += static_cast<int>(urls.size());
    setCopyingFootage(copying);
  }

  QThreadPool::globalInstance()->start([run] {
    for (const fs::path& url : run->urls) {
      // importOne reports a std::exception itself and returns false, so one bad file doesn't stop
      // those after it.
      const bool toLibrary = importOne(*run, url);
      onMain(run->model, [url, toLibrary](FilmModel& m) {
        m.imports().setImportingFootage(std::max(m.imports().importingFootage() - 1, 0));
        std::vector<std::string> left = m.imports().incomingFootage();
        std::erase(left, url.string());
        m.imports().setIncomingFootage(std::move(left));
        // A file that went to the library leaves the film as it was, so no reload is needed.
        if (!toLibrary) m.refresh(true);
      });
    }
    if (run->music.empty()) return;
    onMain(run->model, [music = run->music, places = run->places](FilmModel& m) {
      std::vector<std::string> songs;
      std::vector<fs::path> files;
      for (const auto& [file, name] : music) {
        files.push_back(file);
        songs.push_back(name);
      }
      // The library shows the songs before the toast says to name one with @.
      LibraryModel& library = LibraryModel::shared();
      library.load();
      library.measure();
      // The toast's action may be used after the film is gone, so it holds the film weakly.
      QPointer<FilmModel> weak(&m);
      m.layers().setToast(ImportNotices::music(songs, [weak, files, places] {
        // Passing true skips the music check, or the same files would go to the library again.
        if (weak) weak->imports().importFootage(files, places, true);
      }));
    });
  });
}

void FilmImports::copyIn(const fs::path& url, const fs::path& folder,
                         std::function<void(std::optional<fs::path>, std::optional<std::string>)> done) {
  QPointer<FilmModel> self(&film_);
  QThreadPool::globalInstance()->start([self, url, folder, done = std::move(done)] {
    std::optional<fs::path> copy;
    std::optional<std::string> failure;
    try {
      // Whether this call wrote the file is dropped here; done learns only where the file is.
      copy = copyWatched(self, url, folder).first;
    } catch (const std::exception& e) {
      failure = describe(e);
    }
    onMain(self, [done, copy, failure](FilmModel&) { done(copy, failure); });
  });
}

void FilmImports::bring(const FootageDrop& drop) {
  if (!drop.footage.empty()) {
    if (!film_.rooms().onboardingStep()) {
      importFootage(drop.footage, drop.places, false);
    } else {
      OnboardingSession::of(film_).add(drop.footage, drop.places, true);
    }
    // Footage wins in a mixed drop: scripts that came along are not taken.
    return;
  }
  if (!drop.scripts.empty()) {
    // A film with a script takes the file as its new draft, of the same kind.
    const auto& file = drop.scripts.front();
    if (film_.script()) {
      film_.prep().bringScript(file, std::nullopt);
    } else if (film_.platform) {
      // The kind is asked only when the film has no script yet; without an answer nothing is
      // brought in.
      if (auto kind = FilmPrep::askKind(*film_.platform, file)) film_.prep().bringScript(file, kind);
    }
    return;
  }
  film_.layers().setToast(Toast::make("Those aren’t video, sound or script files."));
}

void FilmImports::chooseFootage(bool folder) {
  if (!onChooseFiles || film_.isPreview()) return;
  // The dialog answers through a callback, by which time this object may be gone.
  QPointer<FilmImports> self(this);
  onChooseFiles("Bring footage", folder, [self](std::vector<fs::path> chosen) {
    if (!self || chosen.empty()) return;
    // Only the footage part of the routed files is used here; an empty list ends quietly in
    // importFootage.
    FootageDrop drop = FootageFiles::route(chosen);
    self->importFootage(drop.footage, drop.places, false);
  });
}

}  // namespace korvessan
