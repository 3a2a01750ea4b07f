#pragma once

// One kit view in a window of its own: QML written by the test, loaded beside
// the kit's files so that it finds them as the application does, on a stepped
// animation clock.

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace korvessan::testing {

class SteppedAnimationDriver : public QAnimationDriver {
public:
  static SteppedAnimationDriver* shared;
  qint64 elapsed() const override { return now_; }
  void step(int milliseconds) {
    now_ += milliseconds;
    advance();
  }

private:
  qint64 now_ = 0;
};

class KitView {
public:
  explicit KitView(const QString& qml, QSize size = QSize(600, 400)) {
    window_.resize(size);
    QQmlComponent component(&engine_);
    component.setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral(KORVESSAN_APP_SOURCE "/kit/TestView.qml")));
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
    run(0);
  }
  ~KitView() { root_.reset(); }

  QQuickItem* root() const { return root_.get(); }
  QQuickWindow& window() { return window_; }
  QVariant get(const char* property) const { return root_->property(property); }
  void set(const char* property, const QVariant& v) {
    root_->setProperty(property, v);
    run(0);
  }
  QObject* object(const QString& name) const {
    if (root_->objectName() == name) return root_.get();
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
    run(0);
    return result;
  }

  // Moves the animation clock on, in 4-millisecond steps, handling events.
  void run(int milliseconds) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int t = 0; t < milliseconds; t += 4) {
      SteppedAnimationDriver::shared->step(std::min(4, milliseconds - t));
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  }
  void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(&window_, Qt::LeftButton, modifiers, at.toPoint());
    run(0);
  }
  void press(QPointF at) {
    QTest::mousePress(&window_, Qt::LeftButton, {}, at.toPoint());
    run(0);
  }
  void move(QPointF at) {
    QTest::mouseMove(&window_, at.toPoint());
    run(0);
  }
  void release(QPointF at) {
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, at.toPoint());
    run(0);
  }
  void key(Qt::Key k) {
    QTest::keyClick(&window_, k);
    run(0);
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

}  // namespace korvessan::testing
