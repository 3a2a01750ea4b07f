// The application's entry: single instance, launch steps, the main window.
#include "app/entry/SingleInstance.hpp"
#include "app/kit/DesktopBus.hpp"
#include "app/kit/KitFonts.hpp"
#include "app/kit/KitTypes.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/cut/ScreeningTypes.hpp"
#include "app/rooms/films/FilmsTypes.hpp"
#include "app/rooms/notes/NoteFieldTypes.hpp"
#include "app/rooms/system/ReaperLaunch.hpp"
#include "app/shell/AppUpdates.hpp"
#include "app/shell/CrashReportsLaunch.hpp"
#include "app/shell/DesktopPlatform.hpp"
#include "app/shell/MoveToApplications.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app/shell/WindowChrome.hpp"
#include "app/snapshots/KeyArrivals.hpp"
#include "app/snapshots/SnapshotTree.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "core/store/EndingWatcher.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/CrashHandler.hpp"
#include "core/support/FreedMemory.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/ProcessEnding.hpp"
#include "tools/sample/SampleFilmMaker.hpp"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace korvessan;

namespace {

int signalPipe[2] = {-1, -1};

// What Qt and its plugins say (a missing sound server, a QML warning) goes to
// the program's log with the rest, never to the director's terminal.
void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::string text = message.toStdString();
  if (context.category && std::string_view(context.category) != "default")
    text = std::string(context.category) + ": " + text;
  constexpr std::string_view category = "qt";
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
      KorvessanLog::info(text, category);
      break;
    case QtWarningMsg:
      KorvessanLog::warning(text, category);
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      KorvessanLog::error(text, category);
      break;
  }
  // Qt ends the run after a fatal message: the terminal is told why.
  if (type == QtFatalMsg) std::cerr << "korvessan-app: " << text << "\n";
}

void onQuitSignal(int) {
  char byte = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// Under test, SIGUSR1 asks for the window's item tree, so a test driving the
// window finds where things are.
void onTreeSignal(int) {
  char byte = 2;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

std::optional<std::string> treeFile() {
  const char* file = std::getenv("KORVESSAN_SNAPSHOT_TREE");
  if (!KorvessanPaths::isTesting() || !file || !*file) return std::nullopt;
  return std::string(file);
}

void pruneLogs() {
  QThreadPool::globalInstance()->start(
      [] { KorvessanLog::prune(KorvessanLog::directory(), std::chrono::system_clock::now()); });
}

// Relative paths mean the folder the later launch ran in.
QStringList handOverArguments(const std::vector<std::string>& raw) {
  QStringList out;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    std::string a = raw[i];
    if (!a.empty() && a[0] != '-') a = std::filesystem::absolute(a).string();
    out << QString::fromStdString(a);
  }
  return out;
}

int runApplication(int argc, char** argv) {
  // Qt takes some arguments out of argv; the models read them all.
  std::vector<std::string> arguments(argv, argv + argc);
  // A snapshot run draws and leaves, on private folders it must leave empty.
  Snapshots::runIfRequested(arguments);
  qInstallMessageHandler(logQtMessage);
  // The application's crash files carry its own name, so the next launch
  // knows the application itself crashed.
  CrashHandler::install("KorvessanApp");
  // A write past the file size limit fails (EFBIG) and is answered as a
  // failed write, rather than ending the process with what it holds.
  ::signal(SIGXFSZ, SIG_IGN);
  // Whether the session's bus answers is decided on a thread of its own from
  // here on, and settled before the window is built: Qt's screen reader
  // bridge asks it on this thread as the window's items are made.
  DesktopBus::decideSession(std::chrono::seconds(2));
  // `--sample` opens the sample film as `--project` would, made first on a first run.
  if (std::find(arguments.begin() + 1, arguments.end(), "--sample") != arguments.end()) {
    try {
      // The sample is made before the window and its own quit exist. A
      // signal meanwhile ends the process as it would have, but as every
      // ending does: without the half-made film.
      EndingWatcher ending;
      arguments.push_back("--project");
      arguments.push_back(SampleFilmMaker::ensure().string());
    } catch (const std::exception& e) {
      std::cerr << "korvessan-app: " << e.what() << "\n";
      return 1;
    }
  }

  // The panels are Qt's own, drawn in the kit's colours, on every desktop:
  // GTK's file chooser, which Qt's GTK theme would show in their place, asks
  // the session bus for its document portal on this thread as it is made, and
  // a bus that keeps still holds the window for as long as it waits.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // GTK's screen reader bridge would greet the bus on this thread as Qt's
  // GTK theme loads GTK, for windows of GTK's this application never shows.
  const bool gtkBridgeOff = !qEnvironmentVariableIsSet("NO_AT_BRIDGE");
  if (gtkBridgeOff) qputenv("NO_AT_BRIDGE", "1");
  // A widgets application, for the print panel.
  QApplication application(argc, argv);
  // Read by GTK as the application object was made; the programs it starts don't need it.
  if (gtkBridgeOff) qunsetenv("NO_AT_BRIDGE");
  // What still hangs from the application at the end (the interface's
  // pieces the engine left behind, caches) is let go, not destroyed: the
  // application lets go of the screen and its fonts before its children,
  // and an item laid out while it goes ends the run. The process ends
  // without them just after.
  struct LetGoOfChildren {
    QObject& parent;
    ~LetGoOfChildren() {
      const QObjectList all = parent.children();
      for (QObject* child : all) child->setParent(nullptr);
    }
  } letGo{application};
  QGuiApplication::setApplicationName("Korvessan");
  // The desktop entry installed with the application: the launcher finds its
  // icon, and its count, by it.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopLauncherEntry::desktopID));
  QGuiApplication::setQuitOnLastWindowClosed(false);

  if (SingleInstance::handOver(handOverArguments(arguments))) return 0;
  SingleInstance instance;
  if (!instance.listen()) KorvessanLog::warning("Another launch can’t reach this one.", "app");

  // Launch steps, in their order around the window's making: activation and
  // window tabbing have no form here.
  KitFonts::registerBrandFonts();
  ReaperLaunch::start();
  SharedSettings::adopt({std::string(SharedSettings::Key::loudnessTarget)}, *SharedSettings::standardDefaults());

  if (::pipe2(signalPipe, O_CLOEXEC) == 0) {
    // A flood of signals while the quit is slow must never block a handler:
    // a byte already waiting in the pipe is enough.
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    if (treeFile()) {
      action.sa_handler = onTreeSignal;
      ::sigaction(SIGUSR1, &action, nullptr);
    }
  }
  // The test asking for item trees also reads, in them, which presses each
  // window took.
  std::optional<KeyArrivals> keyArrivals;
  if (treeFile()) keyArrivals.emplace();

  DesktopPlatform platform;
  QSocketNotifier quitSignals(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&quitSignals, &QSocketNotifier::activated, &application, [&platform] {
    char byte = 0;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
    if (byte == 2) {
      if (auto file = treeFile(); file && platform.window()) {
        // Each other window shown beside it goes to "<file>.<its title>",
        // before the main window's: a test takes that one as the sign that
        // all are written.
        for (QWindow* other : QGuiApplication::topLevelWindows()) {
          auto* quick = qobject_cast<QQuickWindow*>(other);
          if (!quick || quick == platform.window() || !quick->isVisible() || quick->title().isEmpty()) continue;
          const std::string named = *file + "." + quick->title().toStdString();
          if (!SnapshotTree::write(quick->contentItem(), named, SnapshotTree::Layout::compact))
            KorvessanLog::warning("The item tree couldn’t be written to " + named + ".", "app");
        }
        if (!SnapshotTree::write(platform.window()->contentItem(), *file, SnapshotTree::Layout::compact))
          KorvessanLog::warning("The item tree couldn’t be written to " + *file + ".", "app");
      }
      return;
    }
    quitAfterPausingEditor();
  });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&platform] {
    // The pool is waited for below: what the quit doesn't ask about is cancelled first.
    stopBackgroundWork();
    // Questions still up answer their cancel button; the screen is let go.
    platform.shutDown();
    ChildProcesses::stopAll(ChildProcesses::firmly);
  });

  AppModel app(platform, arguments);

  QObject::connect(&instance, &SingleInstance::argumentsArrived, &app, [&](const QStringList& list) {
    std::vector<std::string> handed;
    for (const auto& a : list) handed.push_back(a.toStdString());
    auto film = SingleInstance::firstFilm(handed);
    if (!film) {
      platform.raiseMainWindow();
      return;
    }
    // Before the window first showed, there is no model to hand it to.
    if (app.hasStarted()) app.open(*film);
  });

  SystemNotifications::Desktop desktop;
  desktop.mainWindowFocused = [&platform] {
    return platform.window() && QGuiApplication::applicationState() == Qt::ApplicationActive &&
           QGuiApplication::focusWindow() == platform.window();
  };
  desktop.notify = [&platform](const NotificationRequest& request) { platform.notifications().post(request); };
  desktop.serverInformation = [&platform](std::function<void()> answered) {
    platform.notifications().askServer(std::move(answered));
  };
  SystemNotifications::install(app, std::move(desktop));
  SystemNotifications::follow(app);

  QObject::connect(&platform.notifications(), &DesktopNotifications::activated, &app,
                   [&app](const std::string& film, const std::string& room) { app.routeNotification(film, room); });

  Shell::registerTypes();
  Films::registerTypes();
  Notes::registerFieldTypes();
  LibraryModel::shared().setPlatform(&platform);
  EditorConnection::setDesktop(&platform);
  // The agent programs are looked for as the application starts, film or no
  // film: the settings' Who edits line then shows its answer from the first,
  // not "Looking for …" turning into lines that push the rows below it down.
  applicationEditorPrograms().refresh();
  // Loaded at start, so the first "@" and the Library window find their cards.
  LibraryModel::shared().load();
  Changes::registerTypes();
  Screening::registerTypes();
  DesktopBus::settleSession();
  QQmlApplicationEngine engine;
  Kit::addImportPath(engine);
  engine.setInitialProperties({{"app", QVariant::fromValue(static_cast<QObject*>(&app))},
                               {"desktop", QVariant::fromValue(static_cast<QObject*>(&platform))}});
  engine.load(QUrl(QStringLiteral("qrc:/Korvessan/shell/Main.qml")));
  if (engine.rootObjects().isEmpty()) {
    std::cerr << "korvessan-app: the window couldn’t be built; the log says why: " << KorvessanLog::file().string()
              << "\n";
    return 1;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  platform.setWindow(window);
  platform.follow(app);
  if (window) WindowChrome::keepFrame(*window);

  auto startOnce = [&app] { QTimer::singleShot(0, &app, [&app] { app.start(); }); };
  if (window && window->isVisible()) {
    startOnce();
  } else if (window) {
    QObject::connect(window, &QWindow::visibleChanged, &app, [startOnce](bool visible) {
      if (visible) startOnce();
    });
  }

  // Launch services: the updater (none without a feed), the move offer
  // (nothing to offer here) and the look at last run's crashes.
  AppUpdates::shared(arguments, &platform);
  QTimer::singleShot(0, &application, [] { MoveToApplications::offerIfNeeded(); });
  CrashReportsLaunch crashReports(CrashReportsLaunch::Services::standard(&platform));
  crashReports.start();
  pruneLogs();
  FreedMemory::giveBackEvery(std::chrono::seconds(15));
  QTimer logPruning;
  logPruning.setInterval(std::chrono::hours(24));
  QObject::connect(&logPruning, &QTimer::timeout, pruneLogs);
  logPruning.start();

  int status = application.exec();
  QThreadPool::globalInstance()->waitForDone();
  endBackgroundWork();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: the C library gives each thread that allocates an
  // arena of its own, up to eight a core, and each keeps what its thread
  // freed. The application's hundred threads (decoders, the player, looks,
  // pools) held twice what they used that way; four are shared instead.
  ::mallopt(M_ARENA_MAX, 4);
  const int status = runApplication(argc, argv);
  // The window and the films are closed by now. Work still on threads of its
  // own (a program asked its version, a closed film's tool call) would run on
  // into the statics being torn down, so the process ends here without them;
  // a store such work still holds is checkpointed and closed first, and
  // the half-written files of work stopped under it are removed.
  OpenFilms::closeAtEnding();
  std::fflush(nullptr);
  std::quick_exit(status);
}
