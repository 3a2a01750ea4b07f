/*
 * Checks how ProjectRouter finds the film a tool call is for and when it refuses. A router built
 * without a runtime is open: it takes the film from the path in the call, keeps the runtime it
 * opened and records the film in the library. One built with a runtime is bound to that film. A
 * CallScope around a call adds the job, the script flag and the stop token that the router then
 * goes by. Tests share the fixture's film and a library file beside it.
 */
#include "FilmFixture.hpp"

#include "core/store/ProjectLibrary.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ProjectRouter.hpp"

#include <sqlite3.h>

#include <fstream>
#include <stop_token>
#include <thread>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

class RouterTest : public FilmFixture {
protected:
  // The base class is built first, so folder is ready when this initialiser runs. Tests open the
  // same projects.sqlite by name when they need a second connection.
  std::shared_ptr<ProjectLibrary> libraryDB = std::make_shared<ProjectLibrary>(folder / "projects.sqlite");
};

// HOME points at the test folder, so ~/Film.korvessan is the fixture's film. Plain, tilde,
// symlinked and dotted spellings all have to lead to that film.
TEST_F(RouterTest, OpenRouterSharesOneRuntimePerFolder) {
  ScopedEnv home("HOME", folder.path().string());
  fs::create_directory_symlink(film, folder / "Link.korvessan");
  ProjectRouter router(nullptr, libraryDB);
  for (const auto& path : {film.string(), std::string("~/Film.korvessan"), (folder / "Link.korvessan").string(),
                           (folder / "." / "Film.korvessan").string()}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(router.invoke("korvessan_events", JSONValue{{"projectPath", path}}).value.is_array());
  }
  auto cached = router.cached(film);
  ASSERT_TRUE(cached);
  // Compares the runtime itself, not just its answers. Two runtimes on one folder would fail here.
  EXPECT_EQ(router.cached(folder / "Link.korvessan"), cached);
  // Using a film registers it in the library.
  auto listed = router.invoke("korvessan_projects", JSONValue::object()).value["projects"];
  // Four spellings were used but one film is listed, under its canonical path. Recording the path
  // as typed would give several entries.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["path"], fs::canonical(film).string());
  EXPECT_EQ(listed[0]["name"], "Film");
  EXPECT_EQ(listed[0]["available"], true);
}

TEST_F(RouterTest, OpenRouterRefusals) {
  ProjectRouter router(nullptr, libraryDB);
  // An empty message means that only the code is compared.
  struct Case {
    std::string tool;
    JSONValue arguments;
    std::string code, message;
  };
  // The order of checks shows in the codes. korvessan_nothing is sent without a projectPath and
  // still answers unknown_tool, so the name is looked up before a film is asked for. A name of
  // three spaces counts as no name, the extension has to match in case, and an empty path is
  // invalid_arguments, not a path that fails to be absolute.
  const Case cases[] = {
      {"korvessan_events", JSONValue::object(), "project_required",
       "Pass projectPath on this call. Use korvessan_projects, korvessan_create_project, or korvessan_open_project "
       "first."},
      {"korvessan_nothing", JSONValue::object(), "unknown_tool", ""},
      {"korvessan_events", JSONValue{{"projectPath", "Film.korvessan"}}, "invalid_project_path",
       "Project paths must be absolute (or start with ~/)."},
      {"korvessan_events", JSONValue{{"projectPath", (folder / "None.korvessan").string()}}, "project_not_found", ""},
      {"korvessan_create_project", JSONValue{{"path", (folder / "New.korvessan").string()}, {"name", "   "}},
       "invalid_project_name", "Provide a project name."},
      {"korvessan_create_project", JSONValue{{"path", "New.korvessan"}, {"name", "New"}}, "invalid_project_path",
       "Project paths must be absolute (or start with ~/)."},
      {"korvessan_create_project", JSONValue{{"path", (folder / "New.film").string()}, {"name", "New"}},
       "invalid_project_path", "Use a .korvessan package path."},
      {"korvessan_create_project", JSONValue{{"path", (folder / "New.KORVESSAN").string()}, {"name", "New"}},
       "invalid_project_path", "Use a .korvessan package path."},
      {"korvessan_create_project", JSONValue{{"path", film.string()}, {"name", "Again"}}, "project_exists", ""},
      {"korvessan_open_project", JSONValue{{"path", ""}}, "invalid_arguments", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments.dump());
    std::string message;
    EXPECT_EQ(failureOf([&] { router.invoke(c.tool, c.arguments); }, &message), c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
  }
  EXPECT_FALSE(fs::exists(folder / "New.korvessan"));
}

// The bound film is used when projectPath is left out and also accepted when named. Naming,
// creating or opening another film is refused with other_film.
TEST_F(RouterTest, BoundRouterServesItsFilmOnly) {
  auto other = ProjectStore::create(folder / "Other.korvessan", "Other");
  // Recorded on purpose, so that a listing of one film below comes from the router's limit and not
  // from an empty library.
  libraryDB->registerStore(*other);
  ProjectRouter router(runtime, libraryDB);
  auto listed = router.invoke("korvessan_projects", JSONValue::object()).value["projects"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "Film");
  EXPECT_TRUE(router.invoke("korvessan_events", JSONValue::object()).value.is_array());
  EXPECT_TRUE(router.invoke("korvessan_events", JSONValue{{"projectPath", film.string()}}).value.is_array());
  const std::string refused = "This run is for Film only; other films are out of reach.";
  std::string message;
  EXPECT_EQ(failureOf(
                [&] {
                  router.invoke("korvessan_events", JSONValue{{"projectPath", (folder / "Other.korvessan").string()}});
                },
                &message),
            "other_film");
  EXPECT_EQ(message, refused);
  EXPECT_EQ(failureOf(
                [&] {
                  router.invoke("korvessan_create_project",
                                JSONValue{{"path", (folder / "Third.korvessan").string()}, {"name", "Third"}});
                },
                &message),
            "other_film");
  EXPECT_EQ(message, refused);
  EXPECT_EQ(failureOf([&] {
              router.invoke("korvessan_open_project", JSONValue{{"path", (folder / "Other.korvessan").string()}});
            }),
            "other_film");
  EXPECT_FALSE(fs::exists(folder / "Third.korvessan"));
}

// The same router answers differently by the CallContext in force. Its first field is the job and
// its second tells whether the call comes from a script. A direct korvessan_job call failing with
// job_not_found is the good result here: it got past the check on the job's tools and reached the
// tool itself.
TEST_F(RouterTest, JobServerAnswersDirectCallsOnlyForItsJobsTools) {
  ProjectRouter router(runtime, libraryDB);
  std::stop_source never;
  {
    CallScope scope(CallContext{EditorJob::finish, false, never.get_token(), nullptr});
    // korvessan_job is in every job's set; korvessan_events and korvessan_projects are in none.
    EXPECT_EQ(failureOf([&] { router.invoke("korvessan_job", JSONValue{{"jobID", "job-x"}}); }), "job_not_found");
    std::string message;
    EXPECT_EQ(failureOf([&] { router.invoke("korvessan_events", JSONValue::object()); }, &message), "outside_job");
    EXPECT_EQ(message,
              "korvessan_events isn’t one of the tools of this finish run. Reach it from a script with korvessan_run.");
    EXPECT_EQ(failureOf([&] { router.invoke("korvessan_projects", JSONValue::object()); }), "outside_job");
    // Unknown names are still unknown first.
    EXPECT_EQ(failureOf([&] { router.invoke("korvessan_nothing", JSONValue::object()); }), "unknown_tool");
  }
  {
    // Calls made from a script reach every tool.
    CallScope scope(CallContext{EditorJob::finish, true, never.get_token(), nullptr});
    // The same call was refused with outside_job in the block above; only the script flag differs.
    EXPECT_TRUE(router.invoke("korvessan_events", JSONValue::object()).value.is_array());
  }
}

TEST_F(RouterTest, CreateAndOpenAnswerTheInspectOfTheFilm) {
  ProjectRouter router(nullptr, libraryDB);
  fs::path made = folder / "Made.korvessan";
  JSONValue created =
      router.invoke("korvessan_create_project", JSONValue{{"path", made.string()}, {"name", "  Made  "}}).value;
  EXPECT_EQ(created["project"]["name"], "Made");
  EXPECT_EQ(created["projectPath"], made.string());
  EXPECT_TRUE(router.cached(made));

  JSONValue opened = router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}}).value;
  EXPECT_EQ(opened["project"]["name"], "Film");
  // The field is there only when showing was asked for. Passing showInApp false leaves it out too,
  // as the comparison below requires.
  EXPECT_FALSE(opened.contains("shownInApp"));
  // The same answer but for the event cursor, which each recorded call moves on.
  JSONValue again =
      router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}, {"showInApp", false}}).value;
  opened.erase("eventCursor");
  again.erase("eventCursor");
  EXPECT_EQ(again, opened);
  // Made and Film. Opening Film twice adds no second entry.
  EXPECT_EQ(router.invoke("korvessan_projects", JSONValue::object()).value["projects"].size(), 2u);
}

// A film opened by a call cancelled while it waits for the library another
// program holds: the call answers its cancel, and the log says nothing of
// the library, which a later open records the film in once let go.
TEST_F(RouterTest, ACancelledWaitForTheLibraryIsNotToldAsTheLibrarysOwn) {
  ProjectRouter router(nullptr, libraryDB);
  sqlite3* other = nullptr;
  // A second connection to the library's own file. Its exclusive transaction keeps the router's
  // connection from writing.
  ASSERT_EQ(sqlite3_open((folder / "projects.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::stop_source cancelled;
  // Stopped before the call begins, so the outcome doesn't hang on timing or on how long the
  // library would wait.
  cancelled.request_stop();
  {
    CallScope scope(CallContext{std::nullopt, false, cancelled.get_token(), nullptr});
    EXPECT_THROW(router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}}), CancellationError);
  }
  for (const auto& line : linesIn("tools"))
    EXPECT_EQ(line.message.find("film library"), std::string::npos) << line.message;
  // The lock has to go before the next open, which also runs outside the CallScope and so without
  // the stopped token.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}});
  const auto listed = router.invoke("korvessan_projects", JSONValue::object()).value["projects"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "Film");
}

TEST_F(RouterTest, ShowingInTheAppStartsOurApplicationWithTheFolderAsOneArgument) {
  ProjectRouter router(nullptr, libraryDB);
  {
    // No application to show it in: the film is opened all the same, and the answer says it wasn't shown.
    ScopedEnv app("KORVESSAN_APP", (folder / "no-such-app").string());
    JSONValue opened =
        router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}, {"showInApp", true}}).value;
    EXPECT_EQ(opened["project"]["name"], "Film");
    EXPECT_EQ(opened["shownInApp"], false);
  }
  {
    // One that can't be started says the same.
    fs::path unrunnable = folder / "unrunnable-app";
    // The temporary stream closes at the end of this statement, before the file is made
    // executable. The file then exists and may be run, so the failure comes only from starting it.
    std::ofstream(unrunnable) << "#!/no/such/interpreter\n";
    fs::permissions(unrunnable, fs::perms::owner_all);
    ScopedEnv app("KORVESSAN_APP", unrunnable.string());
    JSONValue opened =
        router.invoke("korvessan_open_project", JSONValue{{"path", film.string()}, {"showInApp", true}}).value;
    EXPECT_EQ(opened["shownInApp"], false);
  }
  // A stand-in application records its arguments, one per line.
  fs::path record = folder / "argv.txt";
  fs::path fake = folder / "korvessan-app";
  {
    // The block closes the stream, so the script is fully written before it runs. The script
    // writes to a .tmp file and renames it, which means that argv.txt is complete as soon as it
    // exists and the wait below can go by existence alone.
    std::ofstream script(fake);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".tmp'\nmv '"
           << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  fs::permissions(fake, fs::perms::owner_all);
  // A film folder whose name would mean something to a shell stays one argument.
  fs::path odd = folder / "A film; echo no.korvessan";
  ProjectStore::create(odd, "Odd");
  ScopedEnv app("KORVESSAN_APP", fake.string());
  JSONValue shown =
      router.invoke("korvessan_open_project", JSONValue{{"path", odd.string()}, {"showInApp", true}}).value;
  EXPECT_EQ(shown["shownInApp"], true);
  // The application runs as its own process, so the test polls: 500 tries of 10 ms give it about 5
  // s.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::string first, second, extra;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "--open");
  EXPECT_EQ(second, odd.string());
  // No third line means the path wasn't split. A shell would have cut it at the spaces and the
  // semicolon.
  EXPECT_FALSE(std::getline(in, extra));
}

}  // namespace
}  // namespace korvessan::testing
