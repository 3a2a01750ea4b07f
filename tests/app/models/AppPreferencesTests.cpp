// The interface's preferences over their registered factory values, read
// from and written to a settings folder of the test's own.

#include "app/kit/KitGrain.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/models/SettingsKey.hpp"
#include "app/rooms/cut/ScreeningRules.hpp"
#include "core/json/Json.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/TestFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;

namespace {

using Value = SettingsStore::Value;

class AppPreferencesTest : public ::testing::Test {
protected:
  // The initialisers run in member declaration order, so the process-wide shared store is already
  // held in shared_ when the body swaps in one whose file lies in this test's folder.
  AppPreferencesTest()
      : configDir_("KORVESSAN_CONFIG_DIR", folder_.path().string()), shared_(SharedSettings::defaults()) {
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder_ / "shared.json"));
  }
  // This body runs before the members are destroyed, so the earlier shared store is back in place
  // while the test's folder and its environment variable still exist.
  ~AppPreferencesTest() override { SharedSettings::setDefaults(shared_); }

  std::filesystem::path interfaceFile() const { return SharedSettings::standardDefaults()->file(); }

  // The settings file as it lies on disk: its top-level keys, none when absent.
  static std::vector<std::string> keysOnDisk(const std::filesystem::path& file) {
    // A file that can't be opened and a document without keys both give an empty list. Nested
    // objects aren't entered, and the order is whatever the parsed document's items() yields.
    std::vector<std::string> keys;
    std::ifstream in(file);
    if (!in) return keys;
    std::stringstream text;
    text << in.rdbuf();
    const JSONValue doc = json::parse(text.str());
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    return keys;
  }

  // The order of these members matters: configDir_ is built from folder_'s path, so the folder has
  // to be constructed first and destroyed after it.
  TestFolder folder_;
  ScopedEnv configDir_;
  std::shared_ptr<SettingsStore> shared_;
};

}  // namespace

TEST_F(AppPreferencesTest, AnEmptyFileReadsEveryKeyAsTheTableWithoutWritingIt) {
  const auto table = SettingsKey::defaults();
  // The size is pinned so that adding or removing a registered key fails here and gets noticed. It
  // is an ASSERT because the lookups below use at(), which throws on a missing key.
  ASSERT_EQ(table.size(), 31u);
  // std::get throws when the variant holds another alternative, so these lines pin the kind as
  // well as the value: 7 days is an integer, -14.0 a double.
  EXPECT_EQ(std::get<std::string>(table.at("whenOpening")), "lastFilm");
  EXPECT_EQ(std::get<std::int64_t>(table.at("linkExpiryDays")), 7);
  EXPECT_EQ(std::get<double>(table.at("loudnessTarget")), -14.0);
  EXPECT_EQ(std::get<double>(table.at("hideControlsAfter")), 2.0);
  EXPECT_EQ(std::get<std::string>(table.at("conflictOrder")), "feeling,story,pace,picture,sound");
  EXPECT_EQ(std::get<std::string>(table.at("conflictOrder")), SettingsKey::defaultConflictOrder());
  // The settings tab has no entry in the table. Its fallback comes from passing the text that was
  // read through AppPreferences::settingsTab, which gives "general" here.
  EXPECT_FALSE(table.contains("settingsTab"));
  EXPECT_EQ(AppPreferences::settingsTab(AppPreferences::text(AppPreferences::Key::settingsTab)), "general");

  for (const auto& [key, factory] : table) {
    SCOPED_TRACE(key);
    EXPECT_EQ(AppPreferences::value(key), factory);
    // The kind of the factory value picks the branch, so each key is read through the two typed
    // readers of its own kind. The init-capture gives the lambda an ordinary reference instead of
    // capturing the structured binding itself.
    std::visit(
        [&key = key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(AppPreferences::boolean(key), v);
            EXPECT_EQ(AppPreferences::flag(key), v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            EXPECT_EQ(AppPreferences::integer(key), v);
            EXPECT_EQ(AppPreferences::whole(key), v);
          } else if constexpr (std::is_same_v<T, double>) {
            EXPECT_EQ(AppPreferences::number(key), v);
            EXPECT_EQ(AppPreferences::real(key), v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            EXPECT_EQ(AppPreferences::text(key), v);
            EXPECT_EQ(AppPreferences::string(key), v);
          } else {
            // A kind without a branch fails the test here instead of passing unchecked.
            ADD_FAILURE() << "a factory value of a kind the table doesn't use";
          }
        },
        factory);
  }
  // Reading registered nothing on disk.
  EXPECT_TRUE(keysOnDisk(interfaceFile()).empty());

  // A write keeps only what was written; the rest stays in memory.
  AppPreferences::set("filmGrain", false);
  // The whole list is compared, so a write that also spilled factory values into the file would
  // fail.
  EXPECT_EQ(keysOnDisk(interfaceFile()), std::vector<std::string>{"filmGrain"});
  EXPECT_EQ(AppPreferences::value("whenOpening"), Value(std::string("lastFilm")));
}

TEST_F(AppPreferencesTest, AStoredValueWinsUnlessItIsOfAnotherKind) {
  // The alternative held by read selects which typed reader is called, so its type matters as much
  // as its number: std::int64_t(7) goes through whole(), 2.0 through real().
  struct Case {
    std::string key;
    Value stored;
    Value read;
  };
  // Conversion goes one way. An integer 4 under a double key reads as 4.0, but 30.0 under an
  // integer key falls back to 7, and an integer 1 under a boolean key falls back to false.
  const std::vector<Case> cases = {
      {"linkExpiryDays", std::int64_t(30), std::int64_t(30)},
      {"linkExpiryDays", std::string("30"), std::int64_t(7)},
      {"linkExpiryDays", 30.0, std::int64_t(7)},
      {"hideControlsAfter", 4.0, 4.0},
      {"hideControlsAfter", std::int64_t(4), 4.0},
      {"hideControlsAfter", true, 2.0},
      {"filmGrain", false, false},
      {"filmGrain", std::string("off"), true},
      {"linkAllowDownload", std::int64_t(1), false},
      {"whenOpening", std::string("films"), std::string("films")},
      {"whenOpening", std::int64_t(3), std::string("lastFilm")},
      {"musicDucking", std::string("loud"), 6.0},
      {"conflictOrder", std::string("story,sound"), std::string("story,sound")},
  };
  for (const auto& c : cases) {
    // Several rows share a key, so the variant index is needed to tell which one failed.
    SCOPED_TRACE(c.key + " stored as variant " + std::to_string(c.stored.index()));
    AppPreferences::set(c.key, c.stored);
    // What a relaunch reads: the file itself, under a fresh store.
    SettingsStore reopened(interfaceFile());
    // The value comes back from disk as it was stored, even when its kind is wrong for the key.
    // The fallback happens on reading and doesn't repair the file.
    EXPECT_EQ(reopened.value(c.key), c.stored);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(AppPreferences::flag(c.key), v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            EXPECT_EQ(AppPreferences::whole(c.key), v);
          } else if constexpr (std::is_same_v<T, double>) {
            EXPECT_EQ(AppPreferences::real(c.key), v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            EXPECT_EQ(AppPreferences::string(c.key), v);
          }
        },
        c.read);
    // Several rows reuse a key, so each one cleans up after itself; removing the stored value must
    // also uncover the factory one.
    AppPreferences::remove(c.key);
    EXPECT_EQ(AppPreferences::value(c.key), SettingsKey::defaults().at(c.key));
  }
}

TEST_F(AppPreferencesTest, ReadersOutsideTheModelsTakeTheTablesFallback) {
  // The grain overlay: a value of another kind is the factory "on".
  EXPECT_TRUE(GrainOverlay::enabledByPreference());
  // The text "no" isn't taken as false. Only a stored boolean turns the grain off.
  AppPreferences::set("filmGrain", std::string("no"));
  EXPECT_TRUE(GrainOverlay::enabledByPreference());
  AppPreferences::set("filmGrain", false);
  EXPECT_FALSE(GrainOverlay::enabledByPreference());

  // The screening's idle time: nothing stored, and a kind it can't read.
  EXPECT_EQ(ScreeningRules::hideAfter(std::nullopt), 2.0);
  EXPECT_EQ(ScreeningRules::hideAfter(Value(true)), 2.0);
  // With nothing stored, value() already supplies the factory 2.0, so this path must agree with
  // the empty optional above.
  EXPECT_EQ(ScreeningRules::hideAfter(AppPreferences::value("hideControlsAfter")), 2.0);
}

TEST_F(AppPreferencesTest, ReducedMotionIsExactlyOnOrOffElseTheDesktops) {
  // The stored choice has to go first, or the next line would record that choice as the desktop's
  // setting.
  AppPreferences::remove("reduceMotion");
  const bool desktop = SettingsKey::reducesMotion();
  struct Case {
    std::optional<Value> stored;
    bool reduces;
  };
  // The match is exact, with no trimming or case folding: "ON", " on" and a boolean true all
  // follow the desktop, just as a missing value does.
  const std::vector<Case> cases = {
      {Value(std::string("on")), true}, {Value(std::string("off")), false},  {Value(std::string("system")), desktop},
      {std::nullopt, desktop},          {Value(std::string("ON")), desktop}, {Value(std::string(" on")), desktop},
      {Value(true), desktop},
  };
  for (const auto& c : cases) {
    // The boolean row holds no string, so the alternative is checked before std::get, which would
    // otherwise throw.
    SCOPED_TRACE(c.stored ? std::to_string(c.stored->index()) + " " +
                                (std::holds_alternative<std::string>(*c.stored) ? std::get<std::string>(*c.stored) : "")
                          : "missing");
    if (c.stored)
      AppPreferences::set("reduceMotion", *c.stored);
    else
      AppPreferences::remove("reduceMotion");
    EXPECT_EQ(SettingsKey::reducesMotion(), c.reduces);
  }
}

TEST_F(AppPreferencesTest, EveryWriteIsAnnouncedOnceWithItsKey) {
  // The spy records emissions from its construction on, so it has to exist before the first write.
  QSignalSpy spy(&PreferenceSignals::instance(), &PreferenceSignals::changed);
  const auto film = folder_ / "Rain.korvessan";
  // The order counts: the removal follows a write of the same key, and the restore follows the
  // trashing of the same film. Both film notes are announced under the one key "trashedFilms".
  const std::vector<std::pair<std::string, std::function<void()>>> writes = {
      {"linkExpiryDays", [] { AppPreferences::set("linkExpiryDays", std::int64_t(14)); }},
      {"linkExpiryDays", [] { AppPreferences::remove("linkExpiryDays"); }},
      {"settingsFlash", [] { AppPreferences::set("settingsFlash", std::string("Loudness target")); }},
      {"trashedFilms", [&] { AppPreferences::noteTrashed(film); }},
      {"trashedFilms", [&] { AppPreferences::noteRestored(film); }},
      {"loudnessTarget", [] { AppPreferences::setShared("loudnessTarget", -16.0); }},
      {"transitions", [] { AppPreferences::setShared("transitions", std::string("editor")); }},
  };
  for (const auto& [key, write] : writes) {
    SCOPED_TRACE(key);
    spy.clear();
    write();
    // This is an ASSERT because the next line indexes the first emission, which doesn't exist if
    // nothing was announced.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString().toStdString(), key);
  }
  // The two shared preferences reached the shared file, not the interface's.
  EXPECT_EQ(SharedSettings::loudnessTarget(), -16.0);
  EXPECT_EQ(SharedSettings::transitions(), "editor");
  const auto interfaceKeys = keysOnDisk(interfaceFile());
  EXPECT_EQ(std::count(interfaceKeys.begin(), interfaceKeys.end(), "loudnessTarget"), 0);
  // A read announces nothing.
  spy.clear();
  (void)AppPreferences::value("linkExpiryDays");
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(AppPreferencesTest, TheSharedFileFallsBackToTheTableAndAdoptsTheLoudnessOnce) {
  EXPECT_EQ(SharedSettings::loudnessTarget(), -14.0);
  EXPECT_EQ(SharedSettings::transitions(), "hard");

  // An empty optional means that the file in question holds no loudness target before adoption.
  struct Case {
    std::string name;
    std::optional<double> interfaceStored;
    std::optional<double> sharedStored;
    double after;
    // What the shared file holds after: nothing chosen anywhere writes the
    // registered target there, where the tool server reads it.
    std::optional<double> onDisk;
  };
  // The interface's -23.0 is adopted while the shared file has no target. Once -16.0 is there, it
  // stays and the interface's value is ignored.
  const std::vector<Case> cases = {
      {"first launch, nothing chosen", std::nullopt, std::nullopt, -14.0, -14.0},
      {"first launch, chosen before", -23.0, std::nullopt, -23.0, -23.0},
      {"later launch", -23.0, -16.0, -16.0, -16.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both stores are cleared for each row. The first row leaves -14.0 in the shared file, which
    // would otherwise make the second look like a later launch and block the -23.0.
    SharedSettings::defaults()->remove("loudnessTarget");
    AppPreferences::remove("loudnessTarget");
    if (c.interfaceStored) AppPreferences::set("loudnessTarget", *c.interfaceStored);
    if (c.sharedStored) SharedSettings::defaults()->set("loudnessTarget", *c.sharedStored);
    SharedSettings::adopt({"loudnessTarget"}, *SharedSettings::standardDefaults());
    // A second store opened on the same file after adopting shows what was written, apart from
    // what the live store holds in memory.
    SettingsStore sharedOnDisk(SharedSettings::defaults()->file());
    EXPECT_EQ(sharedOnDisk.number("loudnessTarget"), c.onDisk);
    EXPECT_EQ(SharedSettings::loudnessTarget(), c.after);
  }
}
