#pragma once

// One kit view in a window of its own: QML written by the test, loaded beside
// the kit's files so that it finds them as the application does, on a stepped
// animation clock.

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvessan::testing {

// The application's own QML files under their module's name, as the
// application's module gives them, for scenes that use room views.
inline void registerApplicationViews() {
  static const bool done = [] {
    QDirIterator files(QStringLiteral(KORVESSAN_APP_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QFileInfo file(files.next());
      qmlRegisterType(QUrl::fromLocalFile(file.absoluteFilePath()), "Korvessan", 1, 0,
                      file.baseName().toUtf8().constData());
    }
    return true;
  }();
  (void)done;
}

// Time for the animations that moves only when the test steps it, so a
// case reads a motion part of the way through without a clock.
class SteppedAnimationTime : public QAnimationDriver {
public:
  // Time counts from each start of the driver, as the animation timer expects.
  SteppedAnimationTime() {
    QObject::connect(this, &QAnimationDriver::started, [this] { start_ = now_; });
    install();
  }
  ~SteppedAnimationTime() override { uninstall(); }
  SteppedAnimationTime(const SteppedAnimationTime&) = delete;
  SteppedAnimationTime& operator=(const SteppedAnimationTime&) = delete;
  qint64 elapsed() const override { return now_ - start_; }
  void step(int milliseconds) {
    now_ += milliseconds;
    // A driver at rest has nothing to move; ticking it anyway runs the timer
    // ahead of the animations that start later.
    if (isRunning()) advance();
  }

private:
  qint64 now_ = 0;
  qint64 start_ = 0;
};

// A motion's cubic Bézier from (0, 0) through (x1, y1) and (x2, y2) to
// (1, 1), its value at `progress`.
inline double curveAt(double x1, double y1, double x2, double y2, double progress) {
  const auto along = [](double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  double low = 0, high = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (along(x1, x2, mid) < progress ? low : high) = mid;
  }
  return along(y1, y2, (low + high) / 2);
}

// The settle curve's value at `progress`: through (0.2, 0.8) and (0.2, 1).
inline double settled(double progress) {
  return curveAt(0.2, 0.8, 0.2, 1, progress);
}

// The glide's: through (0.6, 0) and (0.2, 1), over 0.36 s.
inline double glided(double progress) {
  return curveAt(0.6, 0, 0.2, 1, progress);
}

class KitView {
public:
  // `folder`: where under the application's source the view's QML sits, so
  // that it finds its neighbours by name.
  explicit KitView(const QString& qml, QSize size = QSize(600, 400), const QString& folder = QStringLiteral("kit")) {
    window_.resize(size);
    QQmlComponent component(&engine_);
    component.setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral(KORVESSAN_APP_SOURCE "/") + folder +
                                                        QStringLiteral("/TestView.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!root_) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    root_->setParentItem(window_.contentItem());
    root_->setSize(size);
    window_.show();
    window_.requestActivate();
    settle([&] { return QGuiApplication::focusWindow() == &window_ && window_.isExposed(); });
    run();
  }
  // The software scene graph deletes the texture of an image that has gone
  // only at its next sync, and neither when the window goes nor when its
  // render context does: one more frame after the items lets it. A Qt Quick
  // dialog's own panel is a popup that its dialog hands to the window when
  // it first opens and never takes back, so it would outlive the view: it
  // goes with the view. An image's picture stays in Qt's picture cache a
  // while after the image goes, and its texture with it, so the cache is
  // emptied before that frame too.
  ~KitView() {
    root_.reset();
    std::vector<QPointer<QObject>> popups;
    for (QObject* child : window_.children())
      if (child->inherits("QQuickPopup")) popups.emplace_back(child);
    for (const auto& popup : popups) delete popup.data();
    run();
    window_.releaseResources();
    (void)window_.grabWindow();
  }

  QQuickItem* root() const { return root_.get(); }
  QQuickWindow& window() { return window_; }
  QVariant get(const char* property) const { return root_->property(property); }
  void set(const char* property, const QVariant& v) {
    root_->setProperty(property, v);
    run();
  }
  // Items by name through the item tree (a repeater's items are no QObject
  // children of their parent), else any object below the root.
  QObject* object(const QString& name) const {
    std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
      if (item->objectName() == name) return item;
      for (auto* child : item->childItems())
        if (auto* found = search(child)) return found;
      return nullptr;
    };
    if (auto* item = search(root_.get())) return item;
    return root_->findChild<QObject*>(name);
  }
  QVariant get(const QString& object, const char* property) const {
    auto* o = this->object(object);
    EXPECT_TRUE(o) << object.toStdString();
    return o ? o->property(property) : QVariant();
  }
  QVariant call(const char* method, QVariant argument = {}) {
    QVariant result;
    if (argument.isValid())
      QMetaObject::invokeMethod(root_.get(), method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
    else
      QMetaObject::invokeMethod(root_.get(), method, Q_RETURN_ARG(QVariant, result));
    run();
    return result;
  }

  // Handles what is waiting, deleting what asked to be.
  void run() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Runs the event loop until the condition holds (animations run on the
  // real clock), checking `each` on every turn; false if it never did.
  bool runUntil(const std::function<bool()>& done, const std::function<void()>& each = {}, int milliseconds = 5000) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
      if (limit.elapsed() > milliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (each) each();
    }
    return true;
  }
  void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(&window_, Qt::LeftButton, modifiers, at.toPoint());
    run();
  }
  void press(QPointF at) {
    QTest::mousePress(&window_, Qt::LeftButton, {}, at.toPoint());
    run();
  }
  void move(QPointF at) {
    QTest::mouseMove(&window_, at.toPoint());
    run();
  }
  void release(QPointF at) {
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, at.toPoint());
    run();
  }
  void key(Qt::Key k) {
    QTest::keyClick(&window_, k);
    run();
  }
  // The centre of a named item, in the window.
  QPointF centre(const QString& name) const {
    auto* item = qobject_cast<QQuickItem*>(object(name));
    EXPECT_TRUE(item) << name.toStdString();
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF();
  }

private:
  QQmlEngine engine_;
  QQuickWindow window_;
  std::unique_ptr<QQuickItem> root_;

  // Waits on a condition the platform fulfils through its event queue.
  static void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

// With KORVESSAN_KEEP_SHOTS naming a folder, the window's picture as it is
// now stays there under `name`, to be looked at after the run.
inline void keepGrab(QQuickWindow& window, const QString& name) {
  const QByteArray keep = qgetenv("KORVESSAN_KEEP_SHOTS");
  if (keep.isEmpty()) return;
  QDir().mkpath(QString::fromUtf8(keep));
  window.grabWindow().save(QString::fromUtf8(keep) + "/" + name + ".png");
}

// The kit menu's list (or, with `submenu`, the submenu beside it) shown in
// the window, none while it is closed.
inline QQuickItem* shownMenu(QQuickWindow& window, bool submenu = false) {
  const QString name = submenu ? QStringLiteral("submenu") : QStringLiteral("menuList");
  for (auto* child : window.contentItem()->childItems())
    if (child->objectName() == name && child->isVisible()) return child;
  return nullptr;
}

// A shown menu's rows as they are drawn: "—" for a divider, else the title,
// " ›" after a submenu's, " (off)" after a disabled one's and "✓ " before a
// checked one's.
inline QStringList menuRows(QQuickItem* list) {
  QStringList out;
  if (!list) return out;
  std::vector<QQuickItem*> rows;
  for (auto* column : list->childItems())
    for (auto* row : column->childItems())
      if (row->property("divider").isValid()) rows.push_back(row);
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  for (auto* row : rows) {
    if (row->property("divider").toBool()) {
      out << QStringLiteral("—");
      continue;
    }
    const QVariantMap entry = row->property("modelData").toMap();
    QString shown =
        (entry.value("checked").toBool() ? QStringLiteral("✓ ") : QString()) + entry.value("title").toString();
    if (row->property("submenu").toBool()) shown += QStringLiteral(" ›");
    if (!row->property("usable").toBool()) shown += QStringLiteral(" (off)");
    out << shown;
  }
  return out;
}

// The row of a shown menu titled `title`.
inline QQuickItem* menuRow(QQuickItem* list, const QString& title) {
  if (!list) return nullptr;
  for (auto* column : list->childItems())
    for (auto* row : column->childItems())
      if (row->property("modelData").toMap().value("title").toString() == title) return row;
  return nullptr;
}

}  // namespace korvessan::testing
