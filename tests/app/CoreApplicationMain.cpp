// The models run on Qt's event loop; one QCoreApplication serves every test.
#include <QCoreApplication>

#include <gtest/gtest.h>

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
    delete application_;
    application_ = nullptr;
  }

private:
  QCoreApplication* application_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

}  // namespace
