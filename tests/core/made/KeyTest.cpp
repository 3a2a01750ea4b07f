#include "core/KorvessanError.hpp"
#include "core/made/Key.hpp"
#include "core/made/Overrides.hpp"
#include "core/support/KorvessanLog.hpp"
#include "support/HeldBus.hpp"
#include "support/PrivateKeyring.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
namespace Key = OpenRouter::Key;
using testing::TestFolder;

std::string run(const std::string& command, const std::string& input = "") {
  return testing::runWithKeyring(command, input);
}

class PrivateKeyring : public ::testing::Test {
protected:
  static void SetUpTestSuite() { keyring = new testing::PrivateKeyring; }
  static void TearDownTestSuite() {
    delete keyring;
    keyring = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(keyring->ready()) << "the test's keyring wasn't ready: " << keyring->why(); }
  // Every file under the test's home (its XDG folders too) and the log
  // folder holding `text`.
  static std::vector<std::string> filesHolding(const std::string& text) {
    std::vector<std::string> found;
    std::vector<fs::path> folders = {keyring->home().path()};
    if (fs::exists(KorvessanLog::directory())) folders.push_back(KorvessanLog::directory());
    for (const auto& folder : folders)
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().find(text) != std::string::npos) found.push_back(entry.path().string());
      }
    return found;
  }

  static testing::PrivateKeyring* keyring;
};

testing::PrivateKeyring* PrivateKeyring::keyring = nullptr;

TEST_F(PrivateKeyring, TheToolKeepsItsOwnKeyInTheKeyring) {
  const std::string tool = KORVESSAN_BINARY;
  EXPECT_EQ(run("'" + tool + "' --service t.svc key save", "  sk-or-test \n"), "");
  EXPECT_EQ(run("secret-tool lookup service t.svc account tools"), "sk-or-test");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key status"), "{\"readable\":true}\n");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key remove"), "");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key status"), "{\"readable\":false}\n");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key save", std::string(4097, 'k')),
            "[exit 1] Paste your OpenRouter key.\n");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key save", "   \n"), "[exit 1] Paste your OpenRouter key.\n");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key save", std::string(4096, 'k')), "");
  EXPECT_EQ(run("'" + tool + "' --service t.svc key save", "sk-or-test"), "");
  EXPECT_TRUE(filesHolding("sk-or-test").empty());
}

TEST_F(PrivateKeyring, TheApplicationKeepsItsKeyAndHandsItToItsCompanion) {
  Key::setHelper(fs::path(KORVESSAN_BINARY));
  OpenRouter::OverridesScope scope({.service = "t.app"});
  ASSERT_EQ(Key::role(), Key::Role::app);
  Key::save(" sk-or-app\n");
  EXPECT_EQ(run("secret-tool lookup service t.app account app"), "sk-or-app");
  EXPECT_EQ(run("secret-tool lookup service t.app account tools"), "sk-or-app");
  EXPECT_EQ(Key::read(), "sk-or-app");
  EXPECT_TRUE(Key::exists(Key::Role::tools));

  // The environment's key serves the default service only, and an override's
  // key comes before both.
  ::setenv("KORVESSAN_OPENROUTER_KEY", "sk-from-env", 1);
  EXPECT_EQ(Key::read(), "sk-or-app");
  {
    OpenRouter::OverridesScope defaults({.service = std::string(Key::defaultService)});
    EXPECT_EQ(Key::read(), "sk-from-env");
    OpenRouter::OverridesScope own({.key = "sk-override", .service = std::string(Key::defaultService)});
    EXPECT_EQ(Key::read(), "sk-override");
  }
  ::setenv("KORVESSAN_OPENROUTER_KEY", "", 1);
  EXPECT_EQ(Key::read(), "sk-or-app");
  ::unsetenv("KORVESSAN_OPENROUTER_KEY");

  // A companion that lost its copy gets it again.
  run("secret-tool clear service t.app account tools");
  EXPECT_FALSE(Key::exists(Key::Role::tools));
  Key::syncHelper();
  EXPECT_EQ(run("secret-tool lookup service t.app account tools"), "sk-or-app");

  Key::remove();
  EXPECT_FALSE(Key::exists(Key::Role::app));
  EXPECT_FALSE(Key::exists(Key::Role::tools));
  EXPECT_EQ(Key::read(), std::nullopt);
  EXPECT_TRUE(filesHolding("sk-or-app").empty());
}

TEST_F(PrivateKeyring, ALockedKeyringReadsAsNoKeyAndTakesNone) {
  OpenRouter::OverridesScope scope({.service = "t.locked"});
  Key::setHelper(std::nullopt);
  Key::store("sk-locked", Key::Role::app);
  ASSERT_EQ(Key::item(Key::Role::app), "sk-locked");
  // Locked through the Secret Service itself (secret-tool would wait on a prompt).
  ASSERT_NE(run("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                "--method org.freedesktop.Secret.Service.Lock "
                "\"[objectpath '/org/freedesktop/secrets/collection/login']\"")
                .find("collection/login"),
            std::string::npos);
  EXPECT_EQ(Key::item(Key::Role::app), std::nullopt);
  try {
    Key::store("sk-other", Key::Role::app);
    FAIL() << "stored into a locked keyring";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "keychain_failed");
    // The service's reason, not a status that is always 0.
    EXPECT_EQ(e.message(), "Couldn’t save the key to the keyring (the keyring is locked).");
  }
}

// A keyring still starting, its login collection not yet made (and so no
// default collection named): a key the companion is given is refused
// saying the keyring isn't ready, not that there is none.
TEST(KeyringStarting, AKeyForAKeyringNotReadyYetIsRefusedSayingSo) {
  testing::PrivateKeyring starting(testing::PrivateKeyring::Starting::unmade);
  ASSERT_TRUE(starting.ready()) << starting.why();
  const std::string tool = KORVESSAN_BINARY;
  EXPECT_EQ(run("'" + tool + "' --service t.starting key save", "sk-or-early"),
            "[exit 1] Couldn’t save the key to the keyring (the keyring isn’t ready yet: it has no default "
            "collection).\n");
  EXPECT_EQ(run("secret-tool lookup service t.starting account tools").rfind("[exit", 0), 0u);
}

// A session bus that takes the connection and never answers (a stopped or
// wedged dbus-daemon) would hold libsecret, and its caller, for as long as
// it stays so: the key reads as none, a save fails saying the keyring
// didn't answer, the log says so once, and the store is passed over until
// the call it holds has ended.
TEST(KeyringHeld, ABusThatNeverAnswersCostsTheKeyAndNeverHoldsTheCaller) {
  TestFolder logs;
  testing::ScopedEnv logFolder("KORVESSAN_LOG_DIR", logs.path().string());
  testing::HeldBus held;
  testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", held.address());
  Key::setKeyringLimit(std::chrono::milliseconds(500));
  EXPECT_FALSE(Key::item(Key::Role::app));
  EXPECT_FALSE(Key::exists(Key::Role::app));
  try {
    Key::store("sk-or-held", Key::Role::app);
    FAIL() << "a save the keyring never heard succeeded";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "keychain_failed");
    EXPECT_EQ(e.message(), "Couldn’t save the key to the keyring (it didn’t answer).");
  }
  Key::deleteItem(Key::Role::app);
  EXPECT_GE(held.taken(), 1) << "the keyring was never asked";
  std::ifstream in(KorvessanLog::file());
  const std::string log(std::istreambuf_iterator<char>(in), {});
  const std::string said = "The keyring didn’t answer within 500 ms";
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said, log.find(said) + 1), std::string::npos) << "said more than once:\n" << log;
  Key::setKeyringLimit(std::chrono::milliseconds(5000));
}

TEST(KeyCompanion, ItsFailuresAreTheCallersOwn) {
  TestFolder folder;
  auto script = [&](const std::string& name, const std::string& body) {
    fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
  };
  Key::setHelper(std::nullopt);
  try {
    Key::runHelper({"key", "status"}, std::nullopt);
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "no_helper");
    EXPECT_EQ(e.message(), "The korvessan tool isn’t beside this app.");
  }
  // Without a companion the application's save and remove still succeed:
  // nothing is handed over (checked here without a keyring: the store fails
  // first, so only the companion's part is tried).
  Key::setHelper(script("three", "cat >/dev/null; exit 3"));
  try {
    Key::runHelper({"key", "save"}, std::string("sk"));
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "keychain_failed");
    EXPECT_EQ(e.message(), "The korvessan tool couldn’t keep the key (3).");
  }
  // The key goes on standard input only, and the arguments name the service.
  fs::path seen = folder / "seen";
  Key::setHelper(script("echo", "echo \"$@\" > '" + seen.string() + "'; cat >> '" + seen.string() + "'; echo out"));
  OpenRouter::OverridesScope scope({.service = "t.args"});
  EXPECT_EQ(Key::runHelper({"key", "save"}, std::string("sk-secret")), "out\n");
  std::ifstream in(seen);
  std::string args, stdinText;
  std::getline(in, args);
  std::getline(in, stdinText);
  EXPECT_EQ(args, "--service t.args key save");
  EXPECT_EQ(stdinText, "sk-secret");

  // A companion that never answers is given up on at the limit, shortened here.
  Key::setHelper(script("silent", "exec sleep 600"));
  Key::setHelperLimit(std::chrono::seconds(1));
  try {
    Key::runHelper({"key", "status"}, std::nullopt);
    ADD_FAILURE() << "answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "helper_timeout");
    EXPECT_EQ(e.message(), "The korvessan tool didn’t answer.");
  }
  Key::setHelperLimit(std::chrono::seconds(15));
}

}  // namespace
}  // namespace korvessan
