// Drawing scenes into PNG files: Qt's offscreen platform with the software
// scene graph, which needs no display and draws the same pixels on every run.
#include "app/kit/HelpTips.hpp"
#include "app/kit/KitClock.hpp"
#include "app/kit/KitFonts.hpp"
#include "app/kit/KitTypes.hpp"
#include "app/kit/ShellClock.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/cut/ScreeningTypes.hpp"
#include "app/rooms/films/FilmsTypes.hpp"
#include "app/rooms/notes/NoteFieldTypes.hpp"
#include "app/shell/RoomWarmup.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app/snapshots/HelpSweep.hpp"
#include "app/snapshots/Probes.hpp"
#include "app/snapshots/SnapshotTree.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"

#include <QAnimationDriver>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QThreadPool>
#include <QTimer>

#include <vips/vips.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace korvessan::Snapshots {

namespace {

// The kit clock's moment in every scene: mid-sweep for the progress bar.
constexpr double pinnedClock = 1.2;

void fail(const std::string& name, const std::string& reason) {
  std::cerr << "The snapshot " << name << " " << reason << std::endl;
}

std::string oneLine(QString text) {
  text = text.trimmed();
  text.replace('\n', "; ");
  return text.toStdString();
}

// Settings, library, caches and XDG folders of the run's own, so that a scene
// never shows or changes the director's preferences and films; removed when
// the run ends.
class PrivatePlaces {
public:
  PrivatePlaces() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvessan-snapshot-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    root_ = pattern;
    auto place = [&](const char* variable, const fs::path& p, bool make = true) {
      std::error_code ec;
      if (make) fs::create_directories(p, ec);
      ::setenv(variable, p.c_str(), 1);
    };
    place("XDG_CONFIG_HOME", root_ / "config");
    place("XDG_DATA_HOME", root_ / "data");
    place("XDG_CACHE_HOME", root_ / "cache");
    place("XDG_STATE_HOME", root_ / "state");
    place("XDG_RUNTIME_DIR", root_ / "runtime");
    ::chmod((root_ / "runtime").c_str(), 0700);
    place("XDG_VIDEOS_DIR", root_ / "Videos");
    place("KORVESSAN_CONFIG_DIR", root_ / "config/korvessan");
    place("KORVESSAN_LIBRARY_PATH", root_ / "data/projects.sqlite", false);
    place("KORVESSAN_CACHE_DIR", root_ / "cache/korvessan");
    place("KORVESSAN_LOG_DIR", root_ / "state/log");
    place("KORVESSAN_TOOLS_DIR", root_ / "tools");
    // The desktop's settings stay out of the pictures, and nothing is drawn
    // through a display.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                          "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QML_IMPORT_PATH", "QML2_IMPORT_PATH"})
      ::unsetenv(v);
    writeFontConfig();
  }
  ~PrivatePlaces() {
    std::error_code ec;
    if (root_.empty()) return;
    // The run's log goes with its folders; KORVESSAN_SNAPSHOT_LOG keeps a copy
    // (empty when nothing was logged) for whoever asked for the pictures.
    if (const char* keep = std::getenv("KORVESSAN_SNAPSHOT_LOG"); keep && *keep) {
      const fs::path log = root_ / "state/log/Korvessan.log";
      if (!fs::copy_file(log, keep, fs::copy_options::overwrite_existing, ec)) std::ofstream(keep, std::ios::trunc);
    }
    fs::remove_all(root_, ec);
  }
  PrivatePlaces(const PrivatePlaces&) = delete;
  PrivatePlaces& operator=(const PrivatePlaces&) = delete;

private:
  fs::path root_;

  // Only the project's fonts, so a picture never depends on what else the
  // machine has installed.
  void writeFontConfig() {
    std::error_code ec;
    fs::path fonts = root_ / "fonts";
    fs::create_directories(fonts, ec);
    for (const auto& f : KitFonts::files()) fs::create_symlink(f, fonts / f.filename(), ec);
    fs::path conf = root_ / "fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << fonts.string() << "</dir>\n"
        << "  <cachedir>" << (root_ / "cache/fontconfig").string() << "</cachedir>\n"
        << "  <alias><family>sans-serif</family><prefer><family>Inter</family></prefer></alias>\n"
        << "  <alias><family>monospace</family><prefer><family>JetBrains Mono</family></prefer></alias>\n"
        << "  <match target=\"font\">\n"
        << "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
        << "    <edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit>\n"
        << "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
        << "  </match>\n</fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
};

void prepare(QGuiApplication& application) {
  KitFonts::registerBrandFonts();
  RoomWarmup::setEnabled(false);
  QPalette dark;
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(20, 20, 22));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(40, 40, 44));
  dark.setColor(QPalette::ButtonText, Qt::white);
  application.setPalette(dark);
  // A blinking caret shows or not by when a loaded machine gets to the grab.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  Shell::registerTypes();
  Films::registerTypes();
  Notes::registerFieldTypes();
  Changes::registerTypes();
  Screening::registerTypes();
  KitClock::pin(pinnedClock);
  ShellClock::freeze();
}

// Test aid: "x,y" moves the pointer there before the wait; "x,y,press" also
// presses its button and keeps it down.
// Where the pointer rests: the test aid's "x,y[,press]", else the scene's own.
struct Rest {
  QPointF at;
  bool press = false;
};

std::optional<Rest> restingPointer(const SnapshotScene& scene) {
  if (const char* spec = std::getenv("KORVESSAN_SNAPSHOT_POINTER"); spec && *spec) {
    QStringList parts = QString::fromUtf8(spec).split(',');
    if (parts.size() < 2) return std::nullopt;
    return Rest{QPointF(parts[0].toDouble(), parts[1].toDouble()), parts.size() > 2 && parts[2] == "press"};
  }
  if (scene.pointer) return Rest{*scene.pointer, false};
  return std::nullopt;
}

void applyPointer(QQuickWindow& window, const std::optional<Rest>& rest) {
  if (!rest) return;
  // Drawn once first, so the items stand where the pointer finds them and
  // what it rests on knows it is hovered now, not at some later frame.
  (void)window.grabWindow();
  const QPointF at = rest->at;
  auto* device = QPointingDevice::primaryPointingDevice();
  QMouseEvent move(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                   device);
  QCoreApplication::sendEvent(&window, &move);
  if (rest->press) {
    QMouseEvent press(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, device);
    QCoreApplication::sendEvent(&window, &press);
  }
}

// Test aid: "press x y [shift|alt]|move x y|release x y|…", sent in order,
// each after the events before it are handled; a move without a button down
// is a hover.
void applyEvents(QQuickWindow& window) {
  const char* spec = std::getenv("KORVESSAN_SNAPSHOT_EVENTS");
  if (!spec || !*spec) return;
  auto* device = QPointingDevice::primaryPointingDevice();
  Qt::MouseButtons down = Qt::NoButton;
  for (const QString& step : QString::fromUtf8(spec).split('|', Qt::SkipEmptyParts)) {
    QStringList words = step.simplified().split(' ');
    if (words.size() < 3) continue;
    QPointF at(words[1].toDouble(), words[2].toDouble());
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (int i = 3; i < words.size(); ++i) {
      if (words[i] == "shift") modifiers |= Qt::ShiftModifier;
      if (words[i] == "alt") modifiers |= Qt::AltModifier;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    if (words[0] == "press") {
      type = QEvent::MouseButtonPress;
      button = Qt::LeftButton;
      down = Qt::LeftButton;
    } else if (words[0] == "release") {
      type = QEvent::MouseButtonRelease;
      button = Qt::LeftButton;
      down = Qt::NoButton;
    }
    QMouseEvent event(type, at, at, window.mapToGlobal(at), button, down, modifiers, device);
    QCoreApplication::sendEvent(&window, &event);
    QCoreApplication::processEvents();
  }
}

void runEvents(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The scenes' animations run on this clock, not the wall's: each wait moves
// it on by exactly its length, so a fade or a spinner is at the same point in
// every run however busy the machine is.
class SceneClock : public QAnimationDriver {
public:
  qint64 elapsed() const override { return now_; }
  void pass(int milliseconds) {
    for (int step = 0; step < milliseconds; step += 16) {
      now_ += 16;
      advance();
      QCoreApplication::processEvents();
    }
  }

private:
  qint64 now_ = 0;
};

SceneClock& sceneClock() {
  static SceneClock* clock = [] {
    auto* c = new SceneClock;
    c->install();
    return c;
  }();
  return *clock;
}

// Whether anything the picture waits for is still on its way: an image or
// a loader still loading, a view's one-off timer due within the settle
// (a field taking focus once its view is in, say), or a tooltip due.
bool busy(QQuickItem* item, int milliseconds) {
  if (item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) {
    // Image.Loading and Loader.Loading are both 2.
    if (item->property("status").toInt() == 2) return true;
  }
  for (QObject* child : item->children()) {
    // A tooltip asked for shows after its delay on the wall's clock: the
    // scene is drawn with it shown.
    // (The shared tip stands on the item it was last shown for; until its
    // delay is up it is not open.)
    if (child->inherits("QQuickToolTipAttached") && !child->property("text").toString().isEmpty()) {
      auto* tip = child->property("toolTip").value<QObject*>();
      if (tip && tip->property("parent").value<QObject*>() == item && !tip->property("opened").toBool()) return true;
    }
  }
  for (QObject* child : item->children()) {
    if (!child->inherits("QQmlTimer") || !child->property("running").toBool() || child->property("repeat").toBool())
      continue;
    const int interval = child->property("interval").toInt();
    if (interval > 0 && interval <= milliseconds) return true;
  }
  for (QQuickItem* child : item->childItems())
    if (busy(child, milliseconds)) return true;
  return false;
}

// Events handled until the scene is quiet: nothing loading, no work running,
// and a few rounds in a row with nothing new. A scene that never quiets is
// drawn as it is after a long while rather than held forever, and says so.
void quiet(QQuickWindow& window, int milliseconds, const std::string& name) {
  constexpr int calmRounds = 3;
  QDeadlineTimer limit(10000);
  int calm = 0;
  while (calm < calmRounds && !limit.hasExpired()) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool working = busy(window.contentItem(), milliseconds) ||
                         (Kit::HelpTips::instance() && Kit::HelpTips::instance()->pending()) ||
                         QThreadPool::globalInstance()->activeThreadCount() > 0;
    calm = working ? 0 : calm + 1;
    if (working) runEvents(2);
  }
  if (calm < calmRounds)
    KorvessanLog::warning("The snapshot " + name + " was still loading or working after 10 s; drawn as it was.", "app");
}

// The scene settled: what it loads arrives, its animations run on by
// exactly as long on the scenes' clock, and what they set off arrives too.
void settle(QQuickWindow& window, int milliseconds, const std::string& name) {
  quiet(window, milliseconds, name);
  sceneClock().pass(milliseconds);
  quiet(window, milliseconds, name);
}

// The picture as a PNG file. Qt's writer tries every row filter on every
// row, and a whole run spent a third of its time there even at zlib's
// fastest level; the one "up" filter at level 2 takes little more than half
// as long, for files a tenth smaller of the same pixels and resolution.
bool writePNG(const QImage& rgba, const fs::path& file) {
  try {
    vips::start();
  } catch (const std::exception&) {
    return false;
  }
  vips::Unref<VipsImage> memory{vips_image_new_from_memory(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                           rgba.height(), 4, VIPS_FORMAT_UCHAR)};
  vips::Unref<VipsImage> placed;
  const bool written = memory.object &&
                       vips_copy(memory.object, &placed.object, "xres", rgba.dotsPerMeterX() / 1000.0, "yres",
                                 rgba.dotsPerMeterY() / 1000.0, nullptr) == 0 &&
                       vips_pngsave(placed.object, file.c_str(), "compression", 2, "filter", VIPS_FOREIGN_PNG_FILTER_UP,
                                    "strip", TRUE, nullptr) == 0;
  if (!written) vips_error_clear();
  return written;
}

// The engine's one shared tooltip takes its colours from the style or from
// the application, whichever reaches it first when it is made; a picture
// must not depend on which, so they are its own, set once for the engine.
void pinToolTipColours(QQmlEngine& engine) {
  QQmlComponent pin(&engine);
  pin.setData(
      "import QtQuick\nimport QtQuick.Controls\nItem { Component.onCompleted: {"
      " ToolTip.toolTip.palette.toolTipBase = \"#ffffff\";"
      " ToolTip.toolTip.palette.toolTipText = \"#000000\" } }",
      QUrl());
  std::unique_ptr<QObject> done(pin.create());
  if (!done) KorvessanLog::warning("The tooltip's colours couldn’t be set: " + oneLine(pin.errorString()), "app");
}

// An engine for scenes: the kit's imports, and the tooltip's colours.
void readyForScenes(QQmlEngine& engine) {
  Kit::addImportPath(engine);
  pinToolTipColours(engine);
}

}  // namespace

namespace {

// `tree`: where the scene's item tree goes, none when empty; `help`: where
// the tips its help texts show go, none when empty.
bool renderWith(QQmlEngine& engine, const std::string& name, const fs::path& file, const fs::path& tree,
                const fs::path& help) {
  auto frames = registry();
  auto found = frames.find(name);
  if (found == frames.end()) {
    std::cerr << unknownSceneMessage(name, frames) << std::endl;
    return false;
  }
  // What the scene's models and views log next belongs to it.
  KorvessanLog::info("Drawing the snapshot " + name + ".", "app");
  SnapshotScene scene;
  try {
    scene = found->second();
  } catch (const std::exception& e) {
    fail(name, std::string("couldn’t be built: ") + e.what());
    return false;
  }
  if (scene.size.isEmpty()) {
    fail(name, "couldn’t be drawn: its size is empty.");
    return false;
  }

  sceneClock();
  QQmlComponent component(&engine, scene.view);
  if (!component.isReady()) {
    fail(name, "couldn’t be built: " + oneLine(component.errorString()));
    return false;
  }
  std::unique_ptr<QObject> object(component.createWithInitialProperties(scene.properties));
  auto* view = qobject_cast<QQuickItem*>(object.get());
  if (!view) {
    fail(name, "couldn’t be built: " + oneLine(component.errorString()));
    return false;
  }

  // The "zz-" scenes are drawn at twice their size, at once, through a frame
  // scaled by 2; the others in a window of their size after the wait.
  const bool image = isImageScene(name);
  const double ratio = image ? 2 : 1;
  const std::optional<Rest> rest = restingPointer(scene);
  QQuickWindow window;
  window.setColor(image ? QColor(Qt::transparent) : QColor(Qt::black));
  window.resize(QSize(qRound(scene.size.width() * ratio), qRound(scene.size.height() * ratio)));
  QQuickItem frame;
  frame.setSize(scene.size);
  frame.setTransformOrigin(QQuickItem::TopLeft);
  frame.setScale(ratio);
  frame.setParentItem(window.contentItem());
  view->setParentItem(&frame);
  // A view of its own size is centred; one without fills the frame.
  double w =
      view->width() > 0 ? view->width() : (view->implicitWidth() > 0 ? view->implicitWidth() : scene.size.width());
  double h =
      view->height() > 0 ? view->height() : (view->implicitHeight() > 0 ? view->implicitHeight() : scene.size.height());
  view->setSize(QSizeF(w, h));
  view->setPosition(QPointF((scene.size.width() - w) / 2, (scene.size.height() - h) / 2));

  window.show();
  if (!image) {
    QCoreApplication::processEvents();
    applyPointer(window, rest);
    applyEvents(window);
    // What arrives after the first frame may move the item the pointer rests
    // on: once the scene is quiet the pointer comes to rest there again, so
    // what it hovers never depends on how soon the rest arrived.
    if (rest && !rest->press) {
      quiet(window, 400, name);
      applyPointer(window, rest);
    }
    settle(window, 400, name);
  }
  QImage picture = window.grabWindow();
  if (picture.isNull()) {
    fail(name, "couldn’t be drawn.");
    return false;
  }
  picture = picture.convertToFormat(QImage::Format_RGBA8888);

  if (!tree.empty()) {
    if (!SnapshotTree::write(&frame, tree.string(), SnapshotTree::Layout::indented,
                             rest ? std::optional<QPointF>(rest->at) : std::nullopt)) {
      fail(name, "couldn’t write its item tree to " + tree.string() + ".");
      return false;
    }
  }
  if (!writePNG(picture, file)) {
    fail(name, "couldn’t be written to " + file.string() + ".");
    return false;
  }
  // After the picture and the tree: the pointer goes all over the scene.
  if (!help.empty() && !HelpSweep::write(window, &frame, help.string())) {
    fail(name, "couldn’t write the tips of its help texts to " + help.string() + ".");
    return false;
  }
  window.hide();
  std::cout << "rendered " << name << " → " << file.string() << std::endl;
  return true;
}

}  // namespace

// The item tree asked for: the named file for one scene; with every scene,
// each one's beside its picture, as one file would keep only the last.
fs::path treeFile() {
  const char* tree = std::getenv("KORVESSAN_SNAPSHOT_TREE");
  return tree && *tree ? fs::path(tree) : fs::path();
}

// Test aid: the tips of a scene's help texts, each hovered in turn; like the
// tree, the named file for one scene, each one's beside its picture for all.
fs::path helpFile() {
  const char* help = std::getenv("KORVESSAN_SNAPSHOT_HELP");
  return help && *help ? fs::path(help) : fs::path();
}

bool render(const std::string& name, const fs::path& file) {
  QQmlEngine engine;
  readyForScenes(engine);
  return renderWith(engine, name, file, treeFile(), helpFile());
}

void runIfRequested(const std::vector<std::string>& arguments) {
  Request request = choose(arguments);
  switch (request.kind) {
    case Request::Kind::none:
      return;
    case Request::Kind::popoverProbe:
      Probes::popover(arguments);
    case Request::Kind::roomProbe:
      Probes::room(arguments);
    case Request::Kind::single:
    case Request::Kind::all:
      break;
  }

  int status = 0;
  {
    PrivatePlaces places;
    std::string program = arguments.empty() ? std::string("korvessan-app") : arguments.front();
    int argc = 1;
    char* argv[] = {program.data(), nullptr};
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Korvessan");
    prepare(application);
    if (request.kind == Request::Kind::single) {
      status = render(request.name, fs::absolute(request.output)) ? 0 : 1;
    } else {
      fs::path folder = fs::absolute(request.output);
      std::error_code ec;
      fs::create_directories(folder, ec);  // a failure shows in every write
      // One engine for the whole run: its types are loaded once, not for
      // every scene.
      QQmlEngine engine;
      readyForScenes(engine);
      for (const auto& name : shardOf(sortedNames(registry()), std::getenv("KORVESSAN_SNAPSHOT_SHARD")))
        if (!renderWith(engine, name, folder / (name + ".png"),
                        treeFile().empty() ? fs::path() : folder / (name + ".json"),
                        helpFile().empty() ? fs::path() : folder / (name + ".help")))
          status = 1;
    }
  }
  std::cout.flush();
  std::exit(status);
}

}  // namespace korvessan::Snapshots
