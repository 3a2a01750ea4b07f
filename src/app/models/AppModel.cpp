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
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <fmt/format.h>

#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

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

AppModel::AppModel(PlatformServices& platform, std::vector<std::string> arguments, QObject* parent)
    : QObject(parent), platform_(platform), arguments_(std::move(arguments)) {
  askToStopDelivering = [this](FilmModel& f, const std::optional<std::string>& opening) {
    return defaultAskToStopDelivering(f, opening);
  };
}

AppModel::~AppModel() = default;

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

void AppModel::open(const std::filesystem::path& url) {
  // Asked while another film's files open (a notification, a second
  // launch): opened once that one is done.
  if (opening_) {
    openNext_ = url;
    return;
  }
  if (film_ && film_->runtime() && resolved(film_->runtime()->store().url()) == resolved(url)) {
    platform_.raiseMainWindow();
    return;
  }
  if (!mayCloseFilm("“" + filmName(url) + "”")) return;
  show(url);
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
  if (opening_ || !mayCloseFilm(std::string("a new film"))) return;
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
    return;
  }
  // A new film starts by choosing who edits it.
  show(candidate, [this, then = std::move(then)] {
    if (!film_) return;
    if (!film_->sheet()) film_->state().setSheet(ActiveSheet::editorSetup);
    if (then) then(*film_);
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
  return true;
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

FilmModel::Opened AppModel::openAside(const std::filesystem::path& url) {
  if (!QCoreApplication::instance()) return FilmModel::openFiles(url);
  struct Opening {
    std::mutex mutex;
    bool done = false;
    std::optional<FilmModel::Opened> opened;
    std::exception_ptr failed;
    std::stop_source stop;
  };
  auto opening = std::make_shared<Opening>();
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  std::thread opener([opening, url, waiting] {
    const std::stop_token stop = opening->stop.get_token();
    DatabaseQueue::GivesUpWhen givesUp(stop);
    std::optional<FilmModel::Opened> opened;
    std::exception_ptr failed;
    try {
      opened = FilmModel::openFiles(url);
    } catch (...) {
      failed = std::current_exception();
    }
    {
      std::lock_guard lock(opening->mutex);
      opening->opened = std::move(opened);
      opening->failed = failed;
      opening->done = true;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiting] {
          if (waiting) waiting->quit();
        },
        Qt::QueuedConnection);
  });
  const auto done = [&] {
    std::lock_guard lock(opening->mutex);
    return opening->done;
  };
  opening_ = true;
  if (!done()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The application quitting ends every loop: the open's waits are given up.
  if (!done()) opening->stop.request_stop();
  opener.join();
  opening_ = false;
  if (opening->failed) std::rethrow_exception(opening->failed);
  return std::move(*opening->opened);
}

void AppModel::show(const std::filesystem::path& url, std::function<void()> then) {
  // Asked from inside a handler (a card's tap, a menu's action), the open's
  // wait would turn the event loop under that handler, and what handles it
  // may go meanwhile (the films grid read again): the open starts afresh
  // from the loop, a film asked for before then opening after it.
  if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) {
    opening_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, url, then = std::move(then)]() mutable {
          opening_ = false;
          showNow(url, std::move(then));
        },
        Qt::QueuedConnection);
    return;
  }
  showNow(url, std::move(then));
}

void AppModel::showNow(const std::filesystem::path& url, std::function<void()> then) {
  if (film_) film_->close();
  std::unique_ptr<FilmModel> next;
  try {
    next = std::make_unique<FilmModel>(openAside(url));
  } catch (const std::exception& e) {
    // The old film is closed already; the films screen shows rather than a
    // closed film.
    if (film_) {
      film_.reset();
      Q_EMIT filmChanged();
    }
    // SQLite's own words name no film.
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    setError(database && database->isBusy() ? "Another program held “" + filmName(url) +
                                                  "” past 10 seconds, so it wasn’t opened. Open it again in a moment."
                                            : std::string(e.what()));
    openNextAsked();
    return;
  }
  FilmModel* shown = next.get();
  next->platform = &platform_;
  next->onNotify = [this, shown](const std::string& title, const std::string& body, const std::string& key) {
    post(*shown, title, body, key);
  };
  next->startPolling();
  film_ = std::move(next);
  connect(&film_->state(), &FilmState::projectChanged, this, &AppModel::filmChanged);
  connect(&film_->state(), &FilmState::projectChanged, this, &AppModel::followFilmName);
  Q_EMIT filmChanged();
  auto path = std::filesystem::absolute(url).lexically_normal();
  AppPreferences::set(AppPreferences::Key::lastFilm, path.string());
  AppPreferences::noteRestored(path);
  platform_.addRecentDocument(path);
  reloadFilms();
  if (then) then();
  openNextAsked();
}

void AppModel::openNextAsked() {
  if (auto next = std::exchange(openNext_, std::nullopt))
    QMetaObject::invokeMethod(
        this, [this, url = *next] { open(url); }, Qt::QueuedConnection);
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
  // The open film is never opened again: that would close and reload it.
  const bool isOpen = film_ && film_->runtime() && resolved(film_->runtime()->store().url()) == resolved(film);
  if (!film.empty() && !isOpen && std::filesystem::exists(film)) open(film);
  if (!film_ || !target) return;
  if (*target == Room::cut && !film_->queries().openQuestions().empty())
    film_->writing().setNotesTab(NotesTab::questions);
  film_->rooms().go(*target, false);
}

QString AppModel::filmTitleText() const {
  if (!film_) return QStringLiteral("No film open");
  return QString::fromStdString(film_->queries().filmTitle());
}

QString AppModel::errorText() const {
  return error_ ? QString::fromStdString(*error_) : QString();
}

}  // namespace korvessan
