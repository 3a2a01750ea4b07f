#pragma once

// The one application model: the films the library knows, the one open film
// and an application-level error line. Main thread only.

#include "app/models/FilmModel.hpp"
#include "app/models/FilmSummary.hpp"
#include "core/store/ProjectLibrary.hpp"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class PlatformServices;

class AppModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString filmTitle READ filmTitleText NOTIFY filmChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
  Q_PROPERTY(korvessan::FilmModel* film READ film NOTIFY filmChanged)
  // A film's files are being opened; they may wait on another program.
  Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)
public:
  // `arguments` is the raw command line, program name first.
  AppModel(PlatformServices& platform, std::vector<std::string> arguments, QObject* parent = nullptr);
  ~AppModel() override;

  const std::vector<ProjectEntry>& films() const { return films_; }
  FilmModel* film() const { return film_.get(); }
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> text);
  bool hasStarted() const { return started_; }

  // "lastFilm", "films" or "newFilm"; and the folder shown last.
  static std::string whenOpening();
  static std::string lastFilm();
  // Whether "lastFilm" names this folder (links resolved while it is there).
  static bool isLastFilm(const std::filesystem::path& folder);
  // "libraryFolder", else the Videos folder's Korvessan.
  static std::filesystem::path libraryFolder();

  // Window › Library: the one Library window, made or raised.
  Q_INVOKABLE void showLibrary();
  // The Library's "Learn a Technique…": the film's sheet, then the main window raised.
  Q_INVOKABLE void learnTechnique();

  void start();
  void reloadFilms();
  // Reads the list again and tells observers only when it changed: for the
  // films screen's steady refresh.
  void reloadFilmsIfChanged();
  // Shows the film at `url`, or brings it forward when it is the open one,
  // then gives it to `then`. Asked while another film's files open, it is
  // answered after that one, as every ask is, in order. The film's files
  // open off this thread; called where no event loop turns (the top of a
  // test), it waits for them in a loop of its own.
  void open(const std::filesystem::path& url, std::function<void(FilmModel&)> then = {});
  bool isOpening() const { return opening_ != nullptr; }
  // Gives the open waiting on another program up: the window stays as it
  // was, and nothing is said. The films asked for after it are answered.
  Q_INVOKABLE void abandonOpening();
  void chooseFilm();
  // Makes a film of that name and shows it; `then` is given it once shown.
  void newFilm(const std::string& name, std::function<void(FilmModel&)> then = {});
  // Closes the open film (asking first while it delivers) and clears the
  // launcher's count; false when the director kept it.
  bool closeFilm();
  bool mayCloseFilm(const std::optional<std::string>& opening);
  // The launcher's count on the application's icon: the open film's open
  // questions and unreviewed answers; none at 0 or with no film. Each
  // notification the film posts brings it up to date.
  void updateDockBadge();
  // The library's name for the folder, else its name without the extension.
  std::string filmName(const std::filesystem::path& url) const;

  // --- The films screen's list (AppFilmList.cpp) -------------------------------
  // A fixed list shown in place of the library (previews and snapshots); the
  // films screen then changes nothing.
  const std::optional<std::vector<FilmSummary>>& previewFilms() const { return previewFilms_; }
  void setPreviewFilms(std::optional<std::vector<FilmSummary>> films);
  // The films to list: the preview list, else the library's less the trashed
  // films whose folder is gone, through the index.
  std::vector<FilmSummary> summaries() const;
  // How many listed films need the director.
  int waitingCount() const;
  // The library's last-opened time of the path, 0 when it isn't there.
  double lastOpened(const std::string& path) const;
  // A folder the director picks in the platform's panel, or nothing.
  std::optional<std::filesystem::path> chooseFolder(const std::string& title);

  // Asked before a delivering film is closed; true goes ahead.
  std::function<bool(FilmModel&, const std::optional<std::string>&)> askToStopDelivering;

  // A system notification for a film, unless the director switched its kind
  // (`key`) off; it carries the room and film a click leads back to.
  void post(FilmModel& film, const std::string& title, const std::string& body, const std::string& key);
  // Set by the system's notifications when installed: `post` then goes
  // through their holding, toasts and sounds.
  std::function<void(FilmModel&, const std::string&, const std::string&, const std::string&)> poster;

  // A clicked notification: brings the window forward, opens its film (an
  // empty path keeps the open one) and goes to its room.
  void routeNotification(const std::string& film, const std::string& room);

  // --- What the shell asks (AppLeaveFilm.cpp) ------------------------------------

  PlatformServices& platform() const { return platform_; }
  // The films the film menu offers: those whose folders are there now, most
  // recently opened first.
  std::vector<ProjectEntry> openableFilms() const;
  // Back to the films screen. An untitled film left with nothing in it (no
  // footage, none coming, no logline or feeling, no notes, no cuts) then goes
  // to the Trash, with its cache and its library entry.
  void leaveFilm();
  // After a film's folder went to the Trash: "lastFilm" no longer names it
  // when it did (`wasLast`, judged before the move), its cache and library row
  // are forgotten, and the list is read again.
  void forgetTrashedFilm(const std::filesystem::path& folder, const std::optional<std::string>& projectID,
                         bool wasLast);

  // The open film's title, or "No film open": the window's one line for now.
  QString filmTitleText() const;
  QString errorText() const;

Q_SIGNALS:
  void filmsChanged();
  void filmChanged();
  void openingChanged();
  void libraryAsked();
  void errorChanged();
  // Emitted when the cache clean-up of start() handed its reload back.
  void cachePruned();

private:
  struct Opening;
  // A film asked for (none: a new film) while another's files open or a
  // question is up.
  struct Asked {
    std::optional<std::filesystem::path> film;
    std::function<void()> answer;
  };
  // Opens the film's files off this thread; the open film stays as it is
  // until they are open, then gives way to the new one, which `then` is given.
  void show(const std::filesystem::path& url, std::function<void(FilmModel&)> then = {});
  void opened(const std::shared_ptr<Opening>& opening);
  void install(std::unique_ptr<FilmModel> next, const std::filesystem::path& url);
  bool busy() const { return opening_ || asking_; }
  void ask(Asked asked, bool plain);
  void answerNextAsked();
  void followFilmName();
  bool defaultAskToStopDelivering(FilmModel& film, const std::optional<std::string>& opening);

  PlatformServices& platform_;
  std::vector<std::string> arguments_;
  std::vector<ProjectEntry> films_;
  std::unique_ptr<FilmModel> film_;
  std::optional<std::string> error_;
  std::optional<std::vector<FilmSummary>> previewFilms_;
  bool started_ = false;
  // The open whose files are being opened, and what was asked meanwhile.
  std::shared_ptr<Opening> opening_;
  std::deque<Asked> asked_;
  // The question before a delivering film closes is up.
  bool asking_ = false;
  bool answering_ = false;
  // Declared last: destroyed first, it waits for its work before the rest goes.
  QThreadPool background_;
};

}  // namespace korvessan
