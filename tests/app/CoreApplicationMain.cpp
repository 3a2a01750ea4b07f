// The models run on Qt's event loop; one QCoreApplication serves every test.
#include "app/AppTestSupport.hpp"
#include "app/models/EditorSetup.hpp"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class CoreApplication : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    application_ = new QCoreApplication(argc, argv);
  }
  void TearDown() override {
    // Work a test's film left running ends while what it uses is still there.
    korvessan::endBackgroundWork();
    delete application_;
    application_ = nullptr;
  }

private:
  QCoreApplication* application_ = nullptr;
};

[[maybe_unused]] auto* const coreApplicationEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

}  // namespace

int main(int argc, char** argv) {
  // GSettings in memory, as the view tests have it: the desktop's dconf
  // backend keeps a thread that logs (and so reads the environment) when a
  // test's folder holding its database goes, just as the next test's places
  // set theirs, and glibc's setenv may move the environment under it.
  ::setenv("GSETTINGS_BACKEND", "memory", 0);
  korvessan::testing::holdPlaceNames();
  ::testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // As the application does: a thread a test's film left (a program asked
  // its version, a tool call) must not run on into the statics' teardown.
  std::fflush(nullptr);
  std::quick_exit(result);
}
