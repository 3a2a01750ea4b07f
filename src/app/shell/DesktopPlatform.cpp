#include "app/shell/DesktopPlatform.hpp"

#include <QApplication>

#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/PanelLink.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"
#include "app/shell/DesktopRecentDocuments.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace korvessan {

namespace fs = std::filesystem;

DesktopPlatform::DesktopPlatform(QObject* parent) : QObject(parent) {
  // The rooms' own panels come to their window's panel view too.
  PanelLink::setOpen([this](QObject* asker, const PanelRequest& request, PanelLink::Done done) {
    DesktopPanels* panels = panelsAsked(asker);
    if (!panels) return false;
    panels->open(request, std::move(done));
    return true;
  });
}

QObject* DesktopPlatform::panelsFor(QObject* window) {
  if (!window || window == window_) return &panels_;
  auto& made = windowPanels_[window];
  if (!made) {
    // A parent keeps the view's engine from taking it as its own.
    made = std::make_unique<DesktopPanels>(this);
    // Whatever it still shows answers nothing as the window goes.
    connect(window, &QObject::destroyed, this, [this, window] {
      auto at = windowPanels_.find(window);
      if (at == windowPanels_.end()) return;
      std::unique_ptr<DesktopPanels> gone = std::move(at->second);
      windowPanels_.erase(at);
      gone->cancelAll();
    });
  }
  return made.get();
}

DesktopPanels* DesktopPlatform::panelsAsked(QObject* asker) {
  // A panel declared in a view has that view (or one around it) for its
  // parent, and the view stands in its window.
  QQuickWindow* window = nullptr;
  for (QObject* at = asker; at && !window; at = at->parent()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(at))
      window = quick;
    else if (auto* item = qobject_cast<QQuickItem*>(at))
      window = item->window();
  }
  if (window && window != window_)
    if (auto at = windowPanels_.find(window); at != windowPanels_.end() && at->second->viewAttached())
      return at->second.get();
  return panels_.viewAttached() ? &panels_ : nullptr;
}

DesktopPlatform::~DesktopPlatform() {
  PanelLink::setOpen({});
  shutDown();
}

void DesktopPlatform::setWindow(QQuickWindow* window) {
  window_ = window;
}

QQuickWindow* DesktopPlatform::window() const {
  return window_;
}

void DesktopPlatform::shutDown() {
  alerts_.cancelAll();
  panels_.cancelAll();
  for (auto& [window, panels] : windowPanels_) panels->cancelAll();
  awake_.release();
  // What the desktop is still owed (a hold on the screen saver to give
  // back) is heard before the process ends, or given up on: a bus that
  // keeps still costs the quit two seconds at most.
  DesktopBus::shared().finish(std::chrono::seconds(2));
}

AlertAnswer DesktopPlatform::ask(const AlertRequest& request) {
  if (!alerts_.viewAttached()) {
    KorvessanLog::warning("No window to ask in: " + request.message, "app");
    return {std::max(0, int(request.buttons.size()) - 1), {}};
  }
  return alerts_.ask(request);
}

std::vector<fs::path> DesktopPlatform::choosePaths(const PanelRequest& request) {
  if (!panels_.viewAttached()) {
    KorvessanLog::warning("No window to show the panel “" + request.title + "” in.", "app");
    return {};
  }
  return panels_.run(request);
}

void DesktopPlatform::setClipboard(const std::string& text) {
  if (auto* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

bool DesktopPlatform::showFiles(const std::vector<fs::path>& files) {
  std::vector<std::string> uris;
  for (const auto& f : files)
    uris.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())).toString(QUrl::FullyEncoded).toStdString());
  return !uris.empty() && FilmsViewModel::showItems(uris);
}

void DesktopPlatform::openPath(const fs::path& path) {
  try {
    ChildLaunch how;
    how.program = "xdg-open";
    how.arguments = {path.string()};
    how.output = ChildStream::null;
    how.errors = ChildStream::null;
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("Couldn't open ") + path.string() + ": " + e.what(), "app");
  }
}

void DesktopPlatform::raiseMainWindow() {
  if (!window_) return;
  window_->show();
  window_->raise();
  window_->requestActivate();
}

void DesktopPlatform::beep() {
  QApplication::beep();
}

void DesktopPlatform::addRecentDocument(const fs::path& path) {
  DesktopRecentDocuments::add(path);
}

std::vector<std::string> DesktopPlatform::footageFilters() {
  // The panel matches names as written, so each extension comes in both cases.
  std::string globs;
  for (const auto* kind : {&FootageFiles::video(), &FootageFiles::sound(), &FootageFiles::still()})
    for (const std::string& ext : *kind) {
      std::string upper = ext;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      globs += (globs.empty() ? "*." : " *.") + ext + " *." + upper;
    }
  return {"Footage (" + globs + ")", "All files (*)"};
}

void DesktopPlatform::follow(AppModel& app) {
  app_ = &app;
  auto rebind = [this, &app] {
    if (FilmModel* film = app.film(); film && film != bound_) bind(*film);
  };
  connect(&app, &AppModel::filmChanged, this, rebind);
  rebind();
}

void DesktopPlatform::bind(FilmModel& film) {
  bound_ = &film;
  askingToStop_ = false;
  film.imports().onChooseFiles = [this](const std::string& title, bool folder,
                                        std::function<void(std::vector<fs::path>)> done) {
    PanelRequest request(folder ? PanelRequest::Mode::openFolder : PanelRequest::Mode::openFiles, title, "Bring");
    if (!folder) request.nameFilters = footageFilters();
    request.kind = "footage";
    if (!panels_.viewAttached()) {
      KorvessanLog::warning("No window to show the panel “" + title + "” in.", "app");
      done({});
      return;
    }
    panels_.open(request, std::move(done));
  };
  connect(&film.runsLink(), &FilmRunsLink::stopQuestionChanged, this, [this, f = QPointer<FilmModel>(&film)] {
    // Asked from the editor's own work: the alert waits for the loop.
    if (f && f->runsLink().stopQuestion() && !askingToStop_)
      QTimer::singleShot(0, this, [this, f] {
        if (f) askToStop(*f);
      });
  });
}

void DesktopPlatform::askToStop(FilmModel& film) {
  if (!film.runsLink().stopQuestion() || askingToStop_) return;
  askingToStop_ = true;
  QPointer<FilmModel> f(&film);
  AlertRequest alert;
  alert.message = "Stop the editor?";
  alert.informative = *film.runsLink().stopQuestion();
  alert.buttons = {"Stop", "Cancel"};
  alert.destructive = 0;
  const bool stop = ask(alert).button == 0;
  // The film may have closed while the alert was up.
  if (!f) return;
  askingToStop_ = false;
  f->runsLink().answerStopQuestion(stop);
}

}  // namespace korvessan
