// The kit's views driven in this process: one QGuiApplication on Qt's
// offscreen platform with the software scene graph.
#include "app/kit/KitTypes.hpp"
#include "app/rooms/notes/NotesTypes.hpp"
#include "app/rooms/onboarding/OnboardingTypes.hpp"
#include "app/rooms/prep/PrepTypes.hpp"
#include "app/rooms/settings/SettingsPages.hpp"
#include "app/rooms/styles/StylesTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

class GuiApplication : public ::testing::Environment {
public:
  void SetUp() override {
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
    korvessan::Kit::registerTypes();
    korvessan::Notes::registerTypes();
    korvessan::Prep::registerTypes();
    korvessan::Onboarding::registerTypes();
    korvessan::Styles::registerTypes();
    korvessan::SettingsKit::registerTypes();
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
