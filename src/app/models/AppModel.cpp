#include "app/models/AppModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/RunningExports.hpp"
#include "core/KorvessanError.hpp"
#include "core/Version.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/CacheCleanup.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <stop_token>

namespace korvessan {

namespace Reports {
std::optional<std::string> release();
}

namespace {

std::filesystem::path resolved(const std::filesystem::path& p) {
  std::error_code ec;
  auto r = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : r;
}

// Decimal units, as the file manager writes sizes.
std::string byteCount(std::int64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB"};
  double value = double(bytes);
  int unit = -1;
  while (value >= 1000 && unit < 4) {
    value /= 1000;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, units[unit]);
}

void checkFilmName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    throw KorvessanError("invalid_film_name", "A film’s name can’t be empty, start with a dot or hold a slash.");
}

}  // namespace

struct AppModel::Opening {
  std::filesystem::path url;
  std::function<void(FilmModel&)> then;
  std::stop_source stop;
  // Given up by the director or the quit: what it opens is let go.
  bool abandoned = false;
  // Written by the opener's thread before it says it is done.
  std::mutex mutex;
  std::optional<FilmModel::Opened> files;
  std::exception_ptr failed;
};

AppModel::AppModel(PlatformServices& platform, std::vector<std::string> arguments, QObject* parent)
    : QObject(parent), platform_(platform), arguments_(std::move(arguments)) {
  askToStopDelivering = [this](FilmModel& f, const std::optional<std::string>& opening) {
    return defaultAskToStopDelivering(f, opening);
  };
  // A quit doesn't wait for an open: its waits are given up, and nothing
  // asked after it is answered.
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, [this] {
      asked_.clear();
      abandonOpening();
    });
}

AppModel::~AppModel() {
  asked_.clear();
  // The pool, destroyed first, waits for the opener, which gives up its waits now.
  abandonOpening();
}

void AppModel::setError(std::optional<std::string> text) {
  if (text == error_) return;
  error_ = std::move(text);
  if (error_) KorvessanLog::error("Alert: " + *error_, "app");
  Q_EMIT errorChanged();
}

std::string AppModel::whenOpening() {
  return AppPreferences::string(AppPreferences::Key::whenOpening);
}

std::string AppModel::lastFilm() {
  return AppPreferences::text(AppPreferences::Key::lastFilm).value_or("");
}

bool AppModel::isLastFilm(const std::filesystem::path& folder) {
  const std::string last = lastFilm();
  return !last.empty() && resolved(last) == resolved(folder);
}

std::filesystem::path AppModel::libraryFolder() {
  auto stored = AppPreferences::text(AppPreferences::Key::libraryFolder);
  if (stored && !stored->empty()) return *stored;
  return KorvessanPaths::videosFolder() / "Korvessan";
}

void AppModel::showLibrary() {
  Q_EMIT libraryAsked();
}

void AppModel::learnTechnique() {
  if (!film_) return;
  film_->state().setSheet(ActiveSheet::learnTechnique);
  platform_.raiseMainWindow();
}

void AppModel::start() {
  if (started_) return;
  started_ = true;
  // The media library comes with its own subsystem.
  std::string version = kVersion[0] ? kVersion : "dev";
  std::string build = Reports::release().value_or("?");
  KorvessanLog::info(
      fmt::format("Korvessan {} ({}) started on {}", version, build, QSysInfo::prettyProductName().toStdString()),
      "app");

  auto trashedList = AppPreferences::trashedFilms();
  std::set<std::string> trashed(trashedList.begin(), trashedList.end());
  background_.start([trashed, this] {
    std::unique_ptr<ProjectLibrary> library;
    try {
      library = std::make_unique<ProjectLibrary>();
    } catch (const std::exception&) {
    }
    auto result = CacheCleanup::prune(trashed, library.get(), 604'800, std::chrono::system_clock::now());
    if (result.folders > 0)
      KorvessanLog::info(fmt::format("Cleared the cache of {} film{} that aren’t here anymore ({})", result.folders,
                                     result.folders == 1 ? "" : "s", byteCount(result.bytes)),
                         "cache");
    QMetaObject::invokeMethod(
        this,
        [this] {
          reloadFilms();
          Q_EMIT cachePruned();
        },
        Qt::QueuedConnection);
  });

  reloadFilms();

  for (std::size_t i = 1; i < arguments_.size(); ++i) {
    if (arguments_[i] != "--project") continue;
    if (i + 1 < arguments_.size()) {
      open(arguments_[i + 1]);
      return;
    }
    break;
  }
  std::string when = whenOpening();
  if (when == "lastFilm") {
    std::string last = lastFilm();
    std::error_code ec;
    if (!last.empty() && std::filesystem::exists(last, ec)) open(last);
    return;
  }
  if (when == "newFilm") newFilm("Untitled film");
}

void AppModel::reloadFilms() {
  try {
    ProjectLibrary library;
    films_ = library.list();
  } catch (const std::exception&) {
    films_.clear();
  }
  Q_EMIT filmsChanged();
}

void AppModel::open(const std::filesystem::path& url, std::function<void(FilmModel&)> then) {
  // Asked while another film's files open or the question is up (a
  // notification, a second launch, a card): answered once that one is.
  if (busy()) {
    const bool plain = !then;
    ask({url, [this, url, then = std::move(then)]() mutable { open(url, std::move(then)); }}, plain);
    return;
  }
  if (film_ && film_->runtime() && resolved(film_->runtime()->store().url()) == resolved(url)) {
    platform_.raiseMainWindow();
    if (then) then(*film_);
    return;
  }
  asking_ = true;
  const bool may = mayCloseFilm("“" + filmName(url) + "”");
  asking_ = false;
  if (!may) {
    answerNextAsked();
    return;
  }
  show(url, std::move(then));
}

void AppModel::chooseFilm() {
  if (auto picked = platform_.choosePath("Open a film")) open(*picked);
}

void AppModel::newFilm(const std::string& name, std::function<void(FilmModel&)> then) {
  try {
    checkFilmName(name);
  } catch (const KorvessanError& e) {
    setError(e.message());
    return;
  }
  if (busy()) {
    ask({std::nullopt, [this, name, then = std::move(then)]() mutable { newFilm(name, std::move(then)); }}, false);
    return;
  }
  asking_ = true;
  const bool may = mayCloseFilm(std::string("a new film"));
  asking_ = false;
  if (!may) {
    answerNextAsked();
    return;
  }
  auto folder = libraryFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto candidate = folder / (name + ".korvessan");
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
    candidate = folder / fmt::format("{} {}.korvessan", name, n);
  try {
    ProjectStore::create(candidate, candidate.stem().string());
  } catch (const std::exception& e) {
    setError(e.what());
    answerNextAsked();
    return;
  }
  // A new film starts by choosing who edits it.
  show(candidate, [then = std::move(then)](FilmModel& made) {
    if (!made.sheet()) made.state().setSheet(ActiveSheet::editorSetup);
    if (then) then(made);
  });
}

bool AppModel::closeFilm() {
  if (!mayCloseFilm(std::nullopt)) return false;
  if (film_) {
    film_->close();
    film_.reset();
    Q_EMIT filmChanged();
  }
  reloadFilms();
  platform_.setBadgeCount(0);
  return true;
}

void AppModel::updateDockBadge() {
  const std::size_t waiting =
      film_ ? film_->queries().openQuestions().size() + film_->queries().unreviewedAnswers().size() : 0;
  platform_.setBadgeCount(int(std::min<std::size_t>(waiting, std::numeric_limits<int>::max())));
}

bool AppModel::mayCloseFilm(const std::optional<std::string>& opening) {
  if (!film_) return true;
  // A delivery still queued has no job yet; a screening copy or timeline
  // export has no delivery items.
  if (runningExports(film_.get()).empty() && !film_->delivery().isRunning()) return true;
  if (!askToStopDelivering(*film_, opening)) return false;
  film_->delivery().stop();
  return true;
}

bool AppModel::defaultAskToStopDelivering(FilmModel& f, const std::optional<std::string>& opening) {
  std::string name = f.project() ? f.project()->name : "Film";
  AlertRequest alert;
  if (opening) {
    alert.message = "Open " + *opening + " and stop delivering?";
    alert.informative = name +
                        " is still being delivered. If you open another film now, the files won’t be finished. "
                        "You can deliver again later.";
    alert.buttons = {"Stop and Open", "Keep Delivering"};
  } else {
    alert.message = "Close " + name + " and stop delivering?";
    alert.informative = name +
                        " is still being delivered. If you close it now, the files won’t be finished. "
                        "You can deliver again later.";
    alert.buttons = {"Stop and Close", "Keep Delivering"};
  }
  alert.destructive = 0;
  return platform_.alert(alert) == 0;
}

std::string AppModel::filmName(const std::filesystem::path& url) const {
  for (const auto& entry : films_)
    if (std::filesystem::path(entry.path) == url || resolved(entry.path) == resolved(url)) return entry.name;
  return url.stem().string();
}

void AppModel::show(const std::filesystem::path& url, std::function<void(FilmModel&)> then) {
  auto opening = std::make_shared<Opening>();
  opening->url = url;
  opening->then = std::move(then);
  opening_ = opening;
  Q_EMIT openingChanged();
  const auto openFiles = [opening] {
    // Given up, the waits on another program end at once.
    DatabaseQueue::GivesUpWhen givesUp(opening->stop.get_token());
    std::optional<FilmModel::Opened> files;
    std::exception_ptr failed;
    try {
      files = FilmModel::openFiles(opening->url);
    } catch (...) {
      failed = std::current_exception();
    }
    std::lock_guard lock(opening->mutex);
    opening->files = std::move(files);
    opening->failed = failed;
  };
  if (!QCoreApplication::instance()) {
    openFiles();
    opened(opening);
    return;
  }
  // No loop waits here: the window goes on answering (Quit, Escape, other
  // asks) while another program holds the film, and the film changes from
  // the loop, never under a handler that asked for it.
  background_.start([this, opening, openFiles] {
    openFiles();
    QMetaObject::invokeMethod(
        this, [this, opening] { opened(opening); }, Qt::QueuedConnection);
  });
  if (QThread::currentThread()->loopLevel() > 0) return;
  // Where no event loop turns (the top of a test), the open is waited for in one of its own.
  QEventLoop loop;
  connect(this, &AppModel::openingChanged, &loop, [&] {
    if (opening_ != opening) loop.quit();
  });
  if (opening_ == opening) loop.exec();
}

void AppModel::opened(const std::shared_ptr<Opening>& opening) {
  std::optional<FilmModel::Opened> files;
  std::exception_ptr failed;
  {
    std::lock_guard lock(opening->mutex);
    files = std::exchange(opening->files, std::nullopt);
    failed = opening->failed;
  }
  if (opening->abandoned || opening_ != opening) {
    // Let go off this thread: closing its store checkpoints the film.
    if (files) background_.start([files = std::make_shared<FilmModel::Opened>(std::move(*files))] {});
    return;
  }
  opening_.reset();
  std::unique_ptr<FilmModel> next;
  std::optional<std::string> failure;
  try {
    if (failed) std::rethrow_exception(failed);
    next = std::make_unique<FilmModel>(std::move(*files));
  } catch (const std::exception& e) {
    // SQLite's own words name no film.
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    failure = database && database->isBusy() ? "Another program held “" + filmName(opening->url) +
                                                   "” past 10 seconds, so it wasn’t opened. Open it again in a moment."
                                             : std::string(e.what());
  }
  // A film that fails to open leaves the window as it was: the open film
  // stays open.
  if (next) install(std::move(next), opening->url);
  Q_EMIT openingChanged();
  if (failure) setError(*failure);
  if (film_ && !failure && opening->then) opening->then(*film_);
  answerNextAsked();
}

void AppModel::install(std::unique_ptr<FilmModel> next, const std::filesystem::path& url) {
  FilmModel* shown = next.get();
  next->platform = &platform_;
  next->onNotify = [this, shown](const std::string& title, const std::string& body, const std::string& key) {
    post(*shown, title, body, key);
    updateDockBadge();
  };
  next->startPolling();
  if (film_) film_->close();
  film_ = std::move(next);
  connect(&film_->state(), &FilmState::projectChanged, this, &AppModel::filmChanged);
  connect(&film_->state(), &FilmState::projectChanged, this, &AppModel::followFilmName);
  Q_EMIT filmChanged();
  auto path = std::filesystem::absolute(url).lexically_normal();
  AppPreferences::set(AppPreferences::Key::lastFilm, path.string());
  AppPreferences::noteRestored(path);
  platform_.addRecentDocument(path);
  reloadFilms();
}

void AppModel::abandonOpening() {
  if (!opening_) return;
  const auto opening = std::exchange(opening_, nullptr);
  opening->abandoned = true;
  opening->stop.request_stop();
  Q_EMIT openingChanged();
  answerNextAsked();
}

void AppModel::ask(Asked asked, bool plain) {
  // The same film asked for again before it is answered is one ask.
  if (plain && asked.film) {
    const std::optional<std::filesystem::path> last = !asked_.empty() ? asked_.back().film
                                                      : opening_      ? std::optional(opening_->url)
                                                                      : std::nullopt;
    if (last && resolved(*last) == resolved(*asked.film)) return;
  }
  asked_.push_back(std::move(asked));
}

void AppModel::answerNextAsked() {
  if (asked_.empty() || answering_) return;
  answering_ = true;
  // From the loop: the ask that ended may still be on the stack.
  QMetaObject::invokeMethod(
      this,
      [this] {
        answering_ = false;
        if (busy() || asked_.empty()) return;
        Asked next = std::move(asked_.front());
        asked_.pop_front();
        next.answer();
        // Answered at once (the open film, a kept delivery): the next one.
        if (!busy()) answerNextAsked();
      },
      Qt::QueuedConnection);
}

void AppModel::followFilmName() {
  if (!film_ || !film_->project() || !film_->runtime()) return;
  const auto url = resolved(film_->runtime()->store().url());
  // The film menu and the films list read names from the library, which a
  // rename of the open film (the brief's title, an agent) has just written.
  for (const auto& entry : films_)
    if (resolved(entry.path) == url) {
      if (entry.name != film_->project()->name) reloadFilms();
      return;
    }
}

void AppModel::post(FilmModel& film, const std::string& title, const std::string& body, const std::string& key) {
  if (poster) return poster(film, title, body, key);
  if (AppPreferences::boolean(key) == false) return;
  NotificationRequest request{title, body, {{"key", key}}};
  request.hints["room"] = key == "notifyDelivery" ? "finish" : "cut";
  request.hints["film"] = film.runtime() ? film.runtime()->store().url().string() : "";
  platform_.notify(request);
}

void AppModel::routeNotification(const std::string& film, const std::string& room) {
  std::optional<Room> target = roomFromRaw(room);
  if (room == "screening" || room == "notes" || room == "changes") target = Room::cut;
  platform_.raiseMainWindow();
  const auto go = [target](FilmModel& shown) {
    if (!target) return;
    if (*target == Room::cut && !shown.queries().openQuestions().empty())
      shown.writing().setNotesTab(NotesTab::questions);
    shown.rooms().go(*target, false);
  };
  // The open film is never opened again: that would close and reload it.
  // Another goes to its room once it shows.
  const bool isOpen = film_ && film_->runtime() && resolved(film_->runtime()->store().url()) == resolved(film);
  if (!film.empty() && !isOpen && std::filesystem::exists(film)) {
    open(film, go);
    return;
  }
  if (film_) go(*film_);
}

QString AppModel::filmTitleText() const {
  if (!film_) return QStringLiteral("No film open");
  return QString::fromStdString(film_->queries().filmTitle());
}

QString AppModel::errorText() const {
  return error_ ? QString::fromStdString(*error_) : QString();
}

}  // namespace korvessan
