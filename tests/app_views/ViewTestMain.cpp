// The kit's views driven in this process: one QGuiApplication on Qt's
// offscreen platform with the software scene graph.
#include "app/AppTestSupport.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

class GuiApplication : public ::testing::Environment {
public:
  void SetUp() override {
    korvessan::testing::holdPlaceNames();
    // Settings of the run's own, and nothing from the desktop.
    settings_ = std::make_unique<korvessan::testing::TestFolder>();
    ::setenv("KORVESSAN_CONFIG_DIR", settings_->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", settings_->path().c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    static int argc = 1;
    static char name[] = "app_view_tests";
    static char* argv[] = {name, nullptr};
    application_ = new QGuiApplication(argc, argv);
    // Every room's types, as the application has them: a view of one room
    // draws pieces of others (a row's made tag, its thread).
    korvessan::Shell::registerTypes();
  }
  void TearDown() override {
    delete application_;
    application_ = nullptr;
    settings_.reset();
  }

private:
  QGuiApplication* application_ = nullptr;
  std::unique_ptr<korvessan::testing::TestFolder> settings_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiApplication);

}  // namespace
