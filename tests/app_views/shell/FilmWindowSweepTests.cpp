// The sweep across the film window as it is drawn: the band comes at once and
// crosses on the sweep's curve, and the whole line fades out where it lies on
// the settle curve, never running back across the window as it goes.
#include "app/kit/ShellClock.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/shell/FilmWindowView.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace korvessan::testing {
namespace {

const char* sweepSceneHost = R"(
import QtQuick
Item {
    Loader { id: loader; anchors.fill: parent }
    function load(url, properties) { loader.setSource(url, properties); return loader.status; }
}
)";

TEST(FilmWindowSweep, TheLineComesAtOnceCrossesAndFadesOutWhereItLies) {
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    registerApplicationViews();
    SteppedAnimationTime steps;
    const SceneFrames registry = Snapshots::registry();
    ASSERT_TRUE(registry.count("00-shell"));
    const SnapshotScene shell00 = registry.at("00-shell")();
    KitView view(QString::fromUtf8(sweepSceneHost), shell00.size.toSize(), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    const QString file = QStringLiteral(KORVESSAN_APP_SOURCE "/") + shell00.view.path().section('/', 2);
    QVariant status;
    QMetaObject::invokeMethod(view.root(), "load", Q_RETURN_ARG(QVariant, status),
                              Q_ARG(QVariant, QUrl::fromLocalFile(file).toString()),
                              Q_ARG(QVariant, shell00.properties));
    QObject* band = nullptr;
    ASSERT_TRUE(view.runUntil([&] { return (band = view.object(QStringLiteral("sweepBand"))) != nullptr; }));
    // The band's own line: the kit's progress bars have sweeps of their own.
    auto* line = qobject_cast<QQuickItem*>(band)->parentItem();
    auto* window = view.object(QStringLiteral("filmWindow"));
    ASSERT_TRUE(line && window);
    auto* shell = qobject_cast<FilmWindowView*>(window->property("view").value<QObject*>());
    auto* film = qobject_cast<FilmModel*>(window->property("film").value<QObject*>());
    ASSERT_TRUE(shell && film);
    auto clock = std::make_shared<ManualClock>();
    shell->setClock(clock);
    const double W = line->width();
    ASSERT_GT(W, 0);
    const auto bandX = [&] { return band->property("x").toDouble(); };
    const auto bandWidth = [&] { return band->property("width").toDouble(); };

    EXPECT_FALSE(line->isVisible());
    film->layers().raiseSweepToken();
    view.run();
    steps.step(0);
    steps.step(30);
    // In at once: the line shows whole from its first frame.
    EXPECT_TRUE(line->isVisible());
    EXPECT_DOUBLE_EQ(line->opacity(), 1);
    // The band starts left of the window and crosses it.
    EXPECT_LT(bandX(), 0);
    EXPECT_NEAR(bandWidth(), 0.4 * W, 0.5);
    steps.step(1000);
    EXPECT_DOUBLE_EQ(bandX(), 0);
    EXPECT_DOUBLE_EQ(bandWidth(), W);

    // 3.3 seconds on the line goes, on the settle curve, lying where it is.
    clock->advance(3.3);
    view.run();
    steps.step(0);
    steps.step(60);
    EXPECT_TRUE(line->isVisible());
    EXPECT_DOUBLE_EQ(bandX(), 0);
    EXPECT_DOUBLE_EQ(bandWidth(), W);
    // A quarter of the way through its 0.22 s the settle curve has taken most of it.
    EXPECT_LT(line->opacity(), 0.5);
    EXPECT_GT(line->opacity(), 0);
    steps.step(300);
    EXPECT_FALSE(line->isVisible());
  }
  AppPreferences::remove("reduceMotion");
}

// The film window's sheet asked for again during its closing glide: the
// style-from-video sheet comes back a new one, without the old one's rows.
TEST(FilmWindowSheet, AStyleFromVideoSheetAskedForAgainWhileItGlidesOutComesBackNew) {
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    registerApplicationViews();
    SteppedAnimationTime steps;
    const SceneFrames registry = Snapshots::registry();
    const SnapshotScene shell00 = registry.at("00-shell")();
    KitView view(QString::fromUtf8(sweepSceneHost), shell00.size.toSize(), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    const QString file = QStringLiteral(KORVESSAN_APP_SOURCE "/") + shell00.view.path().section('/', 2);
    QVariant status;
    QMetaObject::invokeMethod(view.root(), "load", Q_RETURN_ARG(QVariant, status),
                              Q_ARG(QVariant, QUrl::fromLocalFile(file).toString()),
                              Q_ARG(QVariant, shell00.properties));
    QObject* window = nullptr;
    ASSERT_TRUE(view.runUntil([&] { return (window = view.object(QStringLiteral("filmWindow"))) != nullptr; }));
    auto* film = qobject_cast<FilmModel*>(window->property("film").value<QObject*>());
    ASSERT_TRUE(film);
    const auto sheet = [&] { return view.object(QStringLiteral("sheet-styleFromVideo")); };
    film->state().setSheet(ActiveSheet::styleFromVideo);
    view.run();
    for (int i = 0; i < 60; ++i) steps.step(16), view.run();
    QPointer<QObject> first = sheet();
    ASSERT_TRUE(first);
    first->setProperty("askedBefore", true);

    film->state().setSheet(std::nullopt);
    view.run();
    steps.step(0);
    for (int i = 0; i < 5; ++i) steps.step(16), view.run();
    ASSERT_TRUE(first) << "the sheet went before its glide ended";
    film->state().setSheet(ActiveSheet::styleFromVideo);
    view.run();
    QPointer<QObject> again = sheet();
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_FALSE(again->property("askedBefore").isValid());
    EXPECT_FALSE(first) << "the old sheet stayed beside the new one";
  }
  AppPreferences::remove("reduceMotion");
}

}  // namespace
}  // namespace korvessan::testing
