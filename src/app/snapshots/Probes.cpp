/*
 * Drives the real film window through timed steps and prints measurements to standard output. One
 * probe opens and closes the editor popover and reports its opacity and scale; the other switches
 * rooms and times each switch. Both settle the environment first, because Qt reads it when the
 * application object is made, then build a Stage, queue their steps and enter the event loop. The
 * last step ends the process, so neither probe returns to its caller. The room probe's film comes
 * from JSON files when they can be read, else from generated data of a fixed size.
 */
#include "app/snapshots/Probes.hpp"

#include "app/fixtures/SampleFilm.hpp"
#include "app/kit/KitFonts.hpp"
#include "app/kit/KitTypes.hpp"
#include "app/models/FilmValues.hpp"
#include "app/rooms/prep/PrepFixtures.hpp"
#include "app/rooms/prep/PrepSamples.hpp"
#include "app/shell/ShellTypes.hpp"
#include "core/json/Coding.hpp"
#include "core/support/KorvessanLog.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <stdlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

namespace korvessan::Probes {

namespace {

Q_LOGGING_CATEGORY(probeLog, "probe")

// Without a display the probes draw offscreen, as the snapshots do.
void choosePlatform() {
  // A variable that is set but empty counts as unset.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Members are destroyed in reverse order, so the view goes before its window, engine and film, and
// the application goes last. Keep that order when adding one.
struct Stage {
  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<FilmModel> film;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> view;
};

void start(Stage& s, const std::vector<std::string>& arguments, const std::function<std::unique_ptr<FilmModel>()>& make,
           QSize size) {
  // QGuiApplication keeps references to argc and argv for its whole life, so they are static. Only
  // the program name is passed on, so Qt does not see the probe's other arguments.
  static std::string program = arguments.empty() ? std::string("korvessan-app") : arguments.front();
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  s.application = std::make_unique<QGuiApplication>(argc, argv);
  QGuiApplication::setApplicationName("Korvessan");
  KitFonts::registerBrandFonts();
  Shell::registerTypes();
  s.film = make();
  s.engine = std::make_unique<QQmlEngine>();
  Kit::addImportPath(*s.engine);
  QQmlComponent component(s.engine.get(), QUrl("qrc:/Korvessan/shell/FilmWindow.qml"));
  // The film is an initial property, so it is already set when the view's bindings are first
  // evaluated. A root object that is not an item casts to null and ends in the error below.
  s.view.reset(qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{"film", QVariant::fromValue<QObject*>(s.film.get())}})));
  if (!s.view) {
    std::cerr << "The film window couldn’t be built: " << component.errorString().toStdString() << std::endl;
    std::exit(1);
  }
  s.window = std::make_unique<QQuickWindow>();
  s.window->setFlags(Qt::Window | Qt::FramelessWindowHint);
  s.window->resize(size);
  // This sets only the visual parent; the Stage still owns the view.
  s.view->setParentItem(s.window->contentItem());
  s.view->setSize(QSizeF(size));
  // Made a little at a time between frames, as the application's windows make it.
  s.engine->setIncubationController(s.window->incubationController());
}

// Runs `steps` one after another, each after its wait in seconds.
void sequence(std::shared_ptr<std::vector<std::pair<double, std::function<void()>>>> steps, std::size_t at = 0) {
  if (at >= steps->size()) return;
  // The next wait starts only once this step has returned, so time spent in steps adds to the
  // schedule. The captured pointer keeps the list alive between timers.
  QTimer::singleShot(int((*steps)[at].first * 1000), [steps, at] {
    (*steps)[at].second();
    sequence(steps, at + 1);
  });
}

bool contains(const QString& text) {
  return text.contains(QStringLiteral("Popover"), Qt::CaseSensitive);
}

// The visible kit popovers, by their type or object name, or those of the
// popup they belong to; opacity and the kit's zoom (else the item's scale).
std::string report(QQuickWindow& window, const char* label) {
  std::vector<std::string> described;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    // The QObject parent can differ from the visual one: a popup owns its item, while the item is
    // shown elsewhere in the tree. The popup's name then identifies the item.
    QObject* owner = item->parent();
    const bool popover = contains(item->metaObject()->className()) || contains(item->objectName()) ||
                         (owner && owner != item->parentItem() &&
                          (contains(owner->metaObject()->className()) || contains(owner->objectName())));
    if (popover && item->isVisible()) {
      double scale = item->scale();
      if (owner) {
        QVariant zoom = owner->property("zoom");
        // The zoom multiplies the item's own scale: scale 1 with zoom 0.96 prints as 0.9600.
        if (zoom.isValid()) scale *= zoom.toDouble();
      }
      char text[96];
      std::snprintf(text, sizeof text, "popover at alpha %.2f, scale %.4f", item->opacity(), scale);
      described.push_back(text);
      // The walk stops at a match, so parts inside a popover are not listed as further popovers.
      return;
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(window.contentItem());
  std::string line = std::string(label) + ": ";
  if (described.empty()) return line + "no popover";
  for (std::size_t i = 0; i < described.size(); ++i) line += (i ? ", " : "") + described[i];
  return line;
}

void say(const std::string& line) {
  std::cout << line << std::endl;
}

}  // namespace

// The room is padded to nine characters and the time, rounded to whole milliseconds, is
// right-aligned in six, so the columns line up.
std::string roundLine(int round, const std::string& room, double milliseconds) {
  char text[96];
  std::snprintf(text, sizeof text, "round %d  %-9s %6.0f ms", round, room.c_str(), milliseconds);
  return text;
}

// Null, empty, a lone sign, other characters and overflow all give 3. "+5" gives 5, while "12x"
// and " 4" give 3. Zero and negative numbers pass through, and the room probe then makes no switch
// at all.
long long rounds(const char* value) {
  if (!value || !*value) return 3;
  const char* p = value;
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return 3;
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return 3;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would be
  // mistaken for one.
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(value, &end, 10);
  if (errno == ERANGE || *end) return 3;
  return n;
}

void popover(const std::vector<std::string>& arguments) {
  choosePlatform();
  Stage s;
  start(
      s, arguments, [] { return SampleFilm::make(Room::cut); }, QSize(1280, 800));
  // The screen with the lowest refresh rate; the first of equals.
  QScreen* screen = QGuiApplication::primaryScreen();
  for (QScreen* candidate : QGuiApplication::screens())
    if (!screen || candidate->refreshRate() < screen->refreshRate()) screen = candidate;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    s.window->setScreen(screen);
    const QPoint centre = screen->availableGeometry().center();
    // 640 and 400 are half the 1280 by 800 window, which centres it on the screen.
    s.window->setPosition(centre.x() - 640, centre.y() - 400);
  }
  s.window->show();
  s.window->requestActivate();
  say("screen: " + (screen ? screen->name().toStdString() : std::string()) + " " +
      std::to_string(screen ? qRound(screen->refreshRate()) : 0));

  FilmModel* film = s.film.get();
  QQuickWindow* window = s.window.get();
  auto steps = std::make_shared<std::vector<std::pair<double, std::function<void()>>>>();
  auto first = true;
  // The reports come 60 ms and 500 ms after each change, one amid the transition and one later.
  // From the second cycle on, the waits add up to 1.8 s; the first cycle opens after 2 s instead
  // of 0.3 s, leaving the window time to settle.
  for (int cycle = 0; cycle < 5; ++cycle) {
    steps->push_back({first ? 2.0 : 0.3, [film] {
                        qCInfo(probeLog) << "signpost open";
                        film->layers().setShowEditorPopover(true);
                      }});
    first = false;
    steps->push_back({0.06, [window] { say(report(*window, "opening")); }});
    steps->push_back({0.44, [window] { say(report(*window, "open")); }});
    steps->push_back({0.5, [film] {
                        qCInfo(probeLog) << "signpost close";
                        film->layers().setShowEditorPopover(false);
                      }});
    steps->push_back({0.06, [window] { say(report(*window, "closing")); }});
    steps->push_back({0.44, [window] { say(report(*window, "closed")); }});
  }
  steps->push_back({0.3, [] {
                      std::cout.flush();
                      // _Exit runs no destructors and flushes no streams, hence the flush before
                      // it.
                      std::_Exit(0);
                    }});
  sequence(steps);
  s.application->exec();
  // Reached when the event loop ends before the last step, for instance because the window was
  // closed.
  std::cout.flush();
  std::_Exit(0);
}

void room(const std::vector<std::string>& arguments) {
  // One synchronous frame per switch: the basic render loop draws on the
  // main thread.
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  choosePlatform();
  const char* script = std::getenv("ROOM_PROBE_SCRIPT");
  const char* breakdown = std::getenv("ROOM_PROBE_BREAKDOWN");
  const char* only = std::getenv("ROOM_PROBE_ROOM");
  const long long count = rounds(std::getenv("ROOM_PROBE_ROUNDS"));
  Stage s;
  start(
      s, arguments, [&] { return probeFilm(script, breakdown); }, QSize(1440, 900));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    s.window->setPosition(free.x() + (free.width() - s.window->width()) / 2,
                          free.y() + (free.height() - s.window->height()) / 2);
  }
  s.window->show();
  s.window->requestActivate();

  // A name that matches no room leaves this empty, and the full round runs.
  std::optional<Room> chosen;
  if (only)
    for (Room r : allRooms)
      if (rawValue(r) == only) chosen = r;
  // The film starts in dailies, so the first switch goes nowhere new. The six after it cover each
  // direction between the three rooms once. With 3 rounds this prints 21 lines.
  std::vector<Room> round = {Room::dailies, Room::script,    Room::dailies, Room::breakdown,
                             Room::script,  Room::breakdown, Room::dailies};
  // From the second round on, the dailies step times the way back from the chosen room.
  if (chosen) round = {Room::dailies, *chosen};

  FilmModel* film = s.film.get();
  QQuickWindow* window = s.window.get();
  auto steps = std::make_shared<std::vector<std::pair<double, std::function<void()>>>>();
  double wait = 1.5;
  for (long long n = 1; n <= count; ++n)
    for (Room r : round) {
      steps->push_back({wait, [film, window, n, r] {
                          QElapsedTimer clock;
                          clock.start();
                          film->rooms().go(r, false);
                          // grabWindow renders a frame and reads it back before returning, so the
                          // time covers the switch, the drawing and the readback.
                          window->grabWindow();
                          const double ms = double(clock.nsecsElapsed()) / 1e6;
                          std::string name(rawValue(r));
                          // The cast matters because toupper is undefined for negative char
                          // values.
                          name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
                          say(roundLine(int(n), name, ms));
                        }});
      wait = 0.6;
    }
  steps->push_back({steps->empty() ? 1.5 : 0.6, [] {
                      std::cout.flush();
                      std::_Exit(0);
                    }});
  sequence(steps);
  s.application->exec();
  std::cout.flush();
  std::_Exit(0);
}

AVScript probeScript() {
  AVScript script = PrepFixtures::script(INT_MAX, 1);
  // Copied before the rows are cleared, since the loop below repeats them. The fixture must give
  // at least one row, or the modulo divides by zero.
  const std::vector<AVRow> base = script.rows;
  script.rows.clear();
  for (size_t i = 0; i < 279; ++i) {
    AVRow row = base[i % base.size()];
    // Renumbered from row-1 to row-279, so repeated rows stay distinct and the generated breakdown
    // can refer to them by id.
    row.id = "row-" + std::to_string(i + 1);
    if (row.picture.isEmpty()) {
      AVPicture filler;
      filler.text = "Sam at the desk, close, lit by the screen.";
      filler.size = ShotSize::close;
      filler.board = BoardKind::close;
      row.picture = filler;
    }
    script.rows.push_back(std::move(row));
  }
  script.okAt = 1.0;
  // The approval carries the script's current revision, so the two agree.
  script.okRevision = script.revision;
  return script;
}

Breakdown probeBreakdown(const AVScript& script) {
  Breakdown b;
  for (int n = 1; n <= 13; ++n)
    b.setups.push_back({"setup-" + std::to_string(n), n, "Setup " + std::to_string(n),
                        std::string("After dark · lamp off"), std::nullopt});
  BreakdownShot first;
  first.id = "shot-1A";
  first.code = "1A";
  first.setupID = "setup-1";
  // This one sound shot spans rows 1 to 234, and the shots below refer to the same rows again.
  for (int k = 1; k <= 234; ++k) first.rowIDs.push_back("row-" + std::to_string(k));
  first.what = "The narration, read through.";
  first.seconds = 1375;
  first.source = ShotSource::sound;
  b.shots.push_back(std::move(first));
  int k = 0;
  // Twelve setups with 23 letters each give 276 shots, from 2A on row-1 to 13W on row-276. That
  // stays within the 279 rows; more setups or letters would name rows that don't exist.
  for (int n = 2; n <= 13; ++n)
    for (char letter = 'A'; letter <= 'W'; ++letter) {
      BreakdownShot shot;
      shot.code = std::to_string(n) + letter;
      shot.id = "shot-" + shot.code;
      shot.setupID = "setup-" + std::to_string(n);
      shot.rowIDs = {"row-" + std::to_string(++k)};
      shot.what = "Hands on the keyboard, close.";
      shot.size = ShotSize::detail;
      shot.seconds = 3;
      shot.source = ShotSource::shoot;
      shot.board = BoardKind::detail;
      b.shots.push_back(std::move(shot));
    }
  b.scriptRevision = script.revision;
  return b;
}

namespace {

// A null path, a file that won't open and text that won't decode all end as no value, so the
// caller can't tell them apart.
template <class T>
std::optional<T> readJSON(const char* path) {
  if (!path) return std::nullopt;
  std::ifstream in(std::filesystem::absolute(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  try {
    return decodeText<T>(bytes.str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ProbePrep probePrep(const char* scriptPath, const char* breakdownPath) {
  // The breakdown file is read only when the script file was. If it then fails, the breakdown
  // stays empty; the generated one is used only with the generated script, whose row ids it names.
  if (auto script = readJSON<AVScript>(scriptPath)) return {std::move(*script), readJSON<Breakdown>(breakdownPath)};
  AVScript script = probeScript();
  Breakdown breakdown = probeBreakdown(script);
  return {std::move(script), std::move(breakdown)};
}

std::unique_ptr<FilmModel> probeFilm(const char* scriptPath, const char* breakdownPath) {
  ProbePrep prep = probePrep(scriptPath, breakdownPath);
  return PrepFixtures::film(Room::dailies, std::move(prep.script), std::move(prep.breakdown));
}

}  // namespace korvessan::Probes
