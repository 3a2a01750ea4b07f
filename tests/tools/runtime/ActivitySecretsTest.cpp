// A tool call whose argument holds a key: the activity line and its event
// keep the key masked, read back from the film with sqlite3.

#include "FilmFixture.hpp"

#include "core/support/ChildProcesses.hpp"

namespace korvessan::testing {
namespace {

using ActivitySecrets = FilmFixture;

std::string sqlite(const std::filesystem::path& film, const std::string& query) {
  ChildLaunch how;
  how.program = "sqlite3";
  how.arguments = {(film / "project.sqlite").string(), query};
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

TEST_F(ActivitySecrets, AnImportPathHoldingAKeyIsKeptMasked) {
  const std::string key = "sk-ant-api03-Zq8XvT3mK9pLw2RbN7cYd4Hs6Jf1Gu5Ea0Io";
  const std::string aws = "AKIAIOSFODNN7EXAMPLE";
  const std::string path = (folder / ("take " + key + " " + aws + ".mov")).string();
  // There is no such file; the call is recorded all the same.
  EXPECT_EQ(failureOf([&] { runtime->invoke("korvessan_import", JSONValue{{"path", path}}); }), "file_error");
  std::string events = sqlite(film, "SELECT kind || ' ' || summary FROM events");
  std::string activity = sqlite(film, "SELECT payload FROM editor_activity");
  EXPECT_NE(activity.find("Bringing in"), std::string::npos) << activity;
  EXPECT_NE(events.find("editor.activity Bringing in take \u2022\u2022\u2022 \u2022\u2022\u2022.mov"),
            std::string::npos)
      << events;
  for (const std::string& secret : {key, aws}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(events.find(secret), std::string::npos) << events;
    EXPECT_EQ(activity.find(secret), std::string::npos) << activity;
  }
}

}  // namespace
}  // namespace korvessan::testing
