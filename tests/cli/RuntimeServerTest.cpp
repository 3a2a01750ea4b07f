// `korvessan mcp --project <film>` serving a real film: through the MCP SDK's
// own client, and over raw pipes for answers that overtake each other and
// for the end of input.

#include "LiveServer.hpp"
#include "Subprocess.hpp"

#include "../media/HubStandIn.hpp"
#include "../support/PidsGroup.hpp"
#include "../support/ProcFile.hpp"
#include "../support/TestFolder.hpp"
#include "core/db/Database.hpp"
#include "core/json/Json.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/ProcessGroups.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvessan::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* kBinary = KORVESSAN_BINARY;

// Threads of every process of `uid`, from /proc: RLIMIT_NPROC counts them all.
// Another program may end between the listing and the read.
long threadsOfUser(uid_t uid) {
  long total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::istringstream status(korvessan::testing::readProcFile(entry.path() / "status"));
    std::string line;
    bool mine = false;
    while (std::getline(status, line)) {
      if (line.rfind("Uid:", 0) == 0) mine = std::stoul(line.substr(4)) == uid;
      if (mine && line.rfind("Threads:", 0) == 0) total += std::stol(line.substr(8));
    }
  }
  return total;
}

long threadsOf(pid_t pid) {
  std::istringstream status(korvessan::testing::readProcFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
  return 0;
}

TEST(RuntimeServer, TheSdkClientReadsTheFilmAndMeetsRefusalsAndTheLimit) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/runtime-client.mjs";
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  HeldFilm film;
  auto run = subprocess::runProgram({"node", script, kBinary, film.path, film.job}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue seen = json::parse(run.out);
  EXPECT_EQ(seen["projectName"], "Held");
  EXPECT_GT(seen["tools"].get<int>(), 30);
  EXPECT_EQ(seen["notes"], JSONValue({{"comments", JSONValue::array()}, {"hasMore", false}, {"nextCursor", 0}}));
  EXPECT_EQ(seen["firstEvent"], "project.created");
  EXPECT_EQ(seen["refusal"],
            JSONValue({{"code", "invalid_arguments"},
                       {"message",
                        "arguments.since: expected a number, not the text “soon”. Nothing was changed; "
                        "call korvessan_events again with this put right."}}));
  EXPECT_EQ(seen["stuck"],
            JSONValue({{"code", "tool_stuck"},
                       {"message",
                        "korvessan_job didn’t finish in 0 minutes and was stopped. Don’t call it the same "
                        "way again: try a shorter passage or fewer frames, or look at what you changed there "
                        "last (an effect or graphic that never finishes). Then carry on."}}));
}

// Waits on a job have a lane of their own: with more of them in flight than
// the pool has threads, a read is still answered, while every wait is still
// waiting (their job ends only once the read has answered).
TEST(RuntimeServer, AReadIsAnsweredWhileManyWaitsAreInFlight) {
  HeldFilm film;
  LiveServer server(film.path);
  handshake(server);
  const int waits = 200;
  for (int id = 1; id <= waits; ++id)
    server.send(callLine(id, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 240}}));
  const int read = waits + 1;
  server.send(callLine(read, "korvessan_inspect", JSONValue::object()));
  // Far past any wait for a thread but well short of the waits' own 240 s.
  auto line = server.readLine(90s);
  ASSERT_TRUE(line) << "the read was not answered while the waits were in flight";
  JSONValue first = json::parse(*line);
  EXPECT_EQ(first["id"], read) << *line;
  EXPECT_EQ(first["result"]["isError"], false) << *line;
  EXPECT_EQ(json::parse(first["result"]["content"][0]["text"].get<std::string>())["project"]["name"], "Held");

  // The job ends: every wait answers with it.
  {
    ProjectStore store(film.path);
    JobRecord job = store.jobs().job(film.job);
    job.status = "completed";
    job.updatedAt = store::now();
    store.jobs().saveJob(job);
  }
  std::set<int> answered;
  for (int i = 0; i < waits; ++i) {
    auto next = server.readLine(60s);
    ASSERT_TRUE(next) << answered.size() << " waits answered";
    JSONValue answer = json::parse(*next);
    EXPECT_EQ(json::parse(answer["result"]["content"][0]["text"].get<std::string>())["status"], "completed") << *next;
    answered.insert(answer["id"].get<int>());
  }
  EXPECT_EQ(answered.size(), size_t(waits));
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

TEST(RuntimeServer, AnswersOvertakeEachOtherWholeAndEndOfInputCancels) {
  HeldFilm film;
  LiveServer server(film.path);
  handshake(server);
  // A call that waits a second, then a quick one: the quick answer comes first.
  server.send(callLine(1, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 1}}));
  server.send(callLine(2, "korvessan_events", JSONValue::object()));
  server.send(callLine(3, "korvessan_inspect", JSONValue::object()));
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    auto line = server.readLine();
    ASSERT_TRUE(line);
    JSONValue answer = json::parse(*line);  // every line is one whole message
    order.push_back(answer["id"].get<int>());
    EXPECT_EQ(answer["result"]["isError"], false) << *line;
    json::parse(answer["result"]["content"][0]["text"].get<std::string>());
  }
  EXPECT_EQ(order.back(), 1);

  // A call waiting on a job for a minute; the input ends: the server cancels it and exits.
  server.send(callLine(4, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 60}}));
  std::this_thread::sleep_for(300ms);
  auto start = Clock::now();
  server.closeInput();
  EXPECT_EQ(server.waitForExit(15s), 0);
  EXPECT_LT(Clock::now() - start, 10s);
}

// A film deleted or cut short under a running server: no write made after it
// is acknowledged. The first is refused as gone, and the calls after it open
// the film again, which is refused as well.
TEST(RuntimeServer, WritesOnAFilmThatIsGoneUnderTheServerAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& film)> harm;
    std::set<std::string> later;  // the refusals of the calls after the first
  } cases[] = {
      {"folder deleted",
       [](const std::filesystem::path& film) { std::filesystem::remove_all(film); },
       {"project_not_found"}},
      {"database emptied",
       [](const std::filesystem::path& film) { std::filesystem::resize_file(film / "project.sqlite", 0); },
       {"project_damaged"}},
      {"database cut in half",
       [](const std::filesystem::path& film) {
         auto size = std::filesystem::file_size(film / "project.sqlite");
         std::filesystem::resize_file(film / "project.sqlite", size / 2);
       },
       {"project_damaged"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    LiveServer server(film.path);
    handshake(server);
    int id = 0;
    const auto comment = [&](const std::string& text) {
      server.send(callLine(++id, "korvessan_add_comment", JSONValue{{"text", text}}));
      auto line = server.readLine();
      EXPECT_TRUE(line);
      if (!line) return JSONValue();
      JSONValue result = json::parse(*line)["result"];
      JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
      return result["isError"] == true ? JSONValue{{"refused", value["code"]}, {"message", value["message"]}}
                                       : JSONValue{{"ok", true}};
    };
    for (int i = 0; i < 5; ++i) ASSERT_EQ(comment("before " + std::to_string(i)), (JSONValue{{"ok", true}}));
    c.harm(film.path);
    JSONValue first = comment("after 0");
    EXPECT_EQ(first["refused"], "project_gone") << json::dump(first);
    for (int i = 1; i < 20; ++i) {
      JSONValue later = comment("after " + std::to_string(i));
      ASSERT_TRUE(later.contains("refused")) << "acknowledged: " << json::dump(later);
      EXPECT_TRUE(c.later.count(later["refused"].get<std::string>())) << json::dump(later);
    }
    server.closeInput();
    EXPECT_EQ(server.waitForExit(15s), 0);
  }
}

// However the server ends but a crash, the film's database file alone holds
// every comment it acknowledged: nothing is left only in the log.
TEST(RuntimeServer, EveryAcknowledgedCommentIsInTheDatabaseFileAloneOnceTheServerEnds) {
  struct Case {
    const char* name;
    std::function<void(LiveServer&)> end;
    int status;
    bool logDeleted = false;  // under the server, before it ends
  } cases[] = {
      {"end of input", [](LiveServer& server) { server.closeInput(); }, 0},
      {"SIGTERM", [](LiveServer& server) { ::kill(server.pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGINT", [](LiveServer& server) { ::kill(server.pid(), SIGINT); }, 128 + SIGINT},
      {"SIGHUP", [](LiveServer& server) { ::kill(server.pid(), SIGHUP); }, 128 + SIGHUP},
      {"log deleted, end of input", [](LiveServer& server) { server.closeInput(); }, 0, true},
      {"log deleted, SIGTERM", [](LiveServer& server) { ::kill(server.pid(), SIGTERM); }, 128 + SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    LiveServer server(film.path);
    handshake(server);
    std::set<std::string> acknowledged;
    for (int i = 1; i <= 30; ++i) {
      const std::string text = "comment " + std::to_string(i);
      ASSERT_EQ(addComment(server, i, text), (JSONValue{{"ok", true}}));
      acknowledged.insert(text);
    }
    if (c.logDeleted) {
      ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(film.path) / "project.sqlite-wal"));
    }
    c.end(server);
    ASSERT_EQ(server.waitForExit(30s), c.status);
    EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), acknowledged);
    // Checkpointed and let go: no log is left holding anything.
    const auto log = std::filesystem::path(film.path) / "project.sqlite-wal";
    EXPECT_TRUE(!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0);
  }
}

// A server killed at any moment leaves a log that is the film's own: the
// next open replays it (nothing set aside) and finds every note it
// acknowledged, loop after loop on the same film.
TEST(RuntimeServer, AServerKilledAtAnyMomentLeavesALogTheNextOpenReplays) {
  HeldFilm film;
  std::set<std::string> acknowledged;
  std::mt19937 random(20261231);
  int next = 1;
  for (int loop = 0; loop < 12; ++loop) {
    SCOPED_TRACE(loop);
    LiveServer server(film.path);
    handshake(server);
    const int notes = 5 + int(random() % 20);
    for (int i = 0; i < notes; ++i) {
      const std::string text = "comment " + std::to_string(next);
      ASSERT_EQ(addComment(server, next++, text), (JSONValue{{"ok", true}}));
      acknowledged.insert(text);
    }
    // One more on its way as the kill comes, at a moment of its own.
    server.send(callLine(next, "korvessan_add_comment", JSONValue{{"text", "comment " + std::to_string(next)}}));
    ++next;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ::kill(server.pid(), SIGKILL);
    server.waitForExit(30s);
    std::set<std::string> stored;
    {
      ProjectStore store(film.path);
      for (const auto& note : store.notes().notes()) stored.insert(note.text);
    }
    for (const auto& text : acknowledged) EXPECT_TRUE(stored.count(text)) << text;
    for (const auto& entry : std::filesystem::directory_iterator(film.path))
      EXPECT_EQ(entry.path().filename().string().find("set-aside"), std::string::npos) << entry.path();
    acknowledged = stored;
  }
}

// Servers started together on a film left with another film's log beside
// it (copied in while no program held it): the log is read once, by the
// first of them, and set aside; the others wait for that, every server
// starts, and every note any of them acknowledged is in the film, on the
// film's own notes.
TEST(RuntimeServer, ServersOpeningAFilmTogetherReadItsForeignLogOnce) {
  const auto notesInto = [](ProjectStore& store, int count, const std::string& lead) {
    for (int i = 0; i < count; ++i)
      store.notes().addComment(lead + " " + std::to_string(i), "director", std::nullopt, store.revision(), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    HeldFilm film;
    const std::filesystem::path folder = film.path;
    notesInto(*std::make_unique<ProjectStore>(film.path), 30, "ours");
    {
      const std::filesystem::path other = film.folder / "Other.korvessan";
      ProjectStore::create(other, "Other");
      auto store = std::make_unique<ProjectStore>(other);
      notesInto(*store, 60, "theirs");
      std::filesystem::copy_file(other / "project.sqlite-wal", folder / "project.sqlite-wal");
    }
    std::vector<std::unique_ptr<LiveServer>> servers;
    for (int i = 0; i < 4; ++i) servers.push_back(std::make_unique<LiveServer>(film.path));
    for (auto& server : servers) handshake(*server);
    std::set<std::string> acknowledged;
    int id = 1;
    for (int n = 0; n < 5; ++n)
      for (size_t i = 0; i < servers.size(); ++i) {
        const std::string text = fmt::format("server {} note {}", i, n);
        const JSONValue answer = addComment(*servers[i], id++, text);
        EXPECT_EQ(answer, (JSONValue{{"ok", true}})) << text;
        if (answer.contains("ok")) acknowledged.insert(text);
      }
    for (auto& server : servers) {
      server->closeInput();
      EXPECT_EQ(server->waitForExit(30s), 0);
    }
    std::set<std::string> stored;
    for (const auto& note : ProjectStore(film.path).notes().notes()) {
      EXPECT_NE(note.text.rfind("theirs", 0), 0u) << note.text;
      stored.insert(note.text);
    }
    EXPECT_EQ(stored.size(), 30 + acknowledged.size());
    for (const auto& text : acknowledged) EXPECT_TRUE(stored.count(text)) << text;
    int setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      setAside += entry.path().filename().string().rfind("project.sqlite-wal.set-aside-", 0) == 0;
    EXPECT_EQ(setAside, 1);
  }
}

// The film's log deleted under a running server: no write after it is
// acknowledged into the deleted log. The first is refused as gone; what the
// server answers after that, and every comment acknowledged before, is in
// the database file alone once it ends.
TEST(RuntimeServer, AWriteAfterTheFilmsLogIsDeletedIsNeverAcknowledgedIntoIt) {
  HeldFilm film;
  const std::filesystem::path folder = film.path;
  LiveServer server(film.path);
  handshake(server);
  std::set<std::string> acknowledged;
  int id = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string text = "before " + std::to_string(i);
    ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
    acknowledged.insert(text);
  }
  ASSERT_TRUE(std::filesystem::exists(folder / "project.sqlite-wal"));
  std::filesystem::remove(folder / "project.sqlite-wal");
  JSONValue first = addComment(server, ++id, "after 0");
  EXPECT_EQ(first["refused"], "project_gone") << json::dump(first);
  for (int i = 1; i < 20; ++i) {
    const std::string text = "after " + std::to_string(i);
    JSONValue answer = addComment(server, ++id, text);
    if (answer.contains("ok")) acknowledged.insert(text);
  }
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInTheFileAlone(folder, film.folder / "copy"), acknowledged);
}

// The film's log cut short in place under a running server: the write that
// meets it is refused as the film gone, what the server held is saved into
// the database file and the broken log never checkpointed into it; the
// film opened again takes the writes after it.
TEST(RuntimeServer, ALogCutShortUnderTheServerLosesNothingAcknowledged) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& log)> harm;
  } cases[] = {
      {"emptied", [](const std::filesystem::path& log) { std::filesystem::resize_file(log, 0); }},
      {"cut in half",
       [](const std::filesystem::path& log) {
         std::filesystem::resize_file(log, std::filesystem::file_size(log) / 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    const std::filesystem::path folder = film.path;
    LiveServer server(film.path);
    handshake(server);
    std::set<std::string> acknowledged;
    int id = 0;
    for (int i = 0; i < 20; ++i) {
      const std::string text = "before " + std::to_string(i);
      ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
      acknowledged.insert(text);
    }
    c.harm(folder / "project.sqlite-wal");
    JSONValue first = addComment(server, ++id, "after 0");
    EXPECT_EQ(first["refused"], "project_gone") << json::dump(first);
    for (int i = 1; i <= 20; ++i) {
      const std::string text = "after " + std::to_string(i);
      JSONValue answer = addComment(server, ++id, text);
      EXPECT_EQ(answer, (JSONValue{{"ok", true}}));
      if (answer.contains("ok")) acknowledged.insert(text);
    }
    server.closeInput();
    ASSERT_EQ(server.waitForExit(30s), 0);
    EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
  }
}

// Two servers on one film, and the film's log or index deleted under them:
// each refuses a call that meets the change as the film gone (never a
// disk's error), opens the film again for the next, and every comment
// either acknowledged is in the database file alone once both end.
TEST(RuntimeServer, TwoServersOnAFilmWhoseLogOrIndexIsDeletedLoseNothingAcknowledged) {
  struct Case {
    const char* name;
    const char* deleted;
    bool secondOpensAfter;  // the second server starts once the file is gone
  } cases[] = {
      {"log deleted", "project.sqlite-wal", false},
      {"index deleted, the second opening after", "project.sqlite-shm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    const std::filesystem::path folder = film.path;
    std::set<std::string> acknowledged;
    int id = 0;
    const auto write = [&](LiveServer& server, const std::string& text) {
      JSONValue answer = addComment(server, ++id, text);
      if (answer.contains("ok")) {
        acknowledged.insert(text);
        return std::string("ok");
      }
      return answer["refused"].get<std::string>();
    };
    const auto read = [&](LiveServer& server) {
      server.send(callLine(++id, "korvessan_inspect", JSONValue::object()));
      auto line = server.readLine();
      EXPECT_TRUE(line);
      if (!line) return std::string("no answer");
      JSONValue result = json::parse(*line)["result"];
      if (result["isError"] != true) return std::string("ok");
      return json::parse(result["content"][0]["text"].get<std::string>())["code"].get<std::string>();
    };
    auto first = std::make_unique<LiveServer>(film.path);
    handshake(*first);
    std::unique_ptr<LiveServer> second;
    const auto startSecond = [&] {
      second = std::make_unique<LiveServer>(film.path);
      handshake(*second);
    };
    if (!c.secondOpensAfter) startSecond();
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(write(*first, "first before " + std::to_string(i)), "ok");
      if (second) {
        ASSERT_EQ(write(*second, "second before " + std::to_string(i)), "ok");
      }
    }
    ASSERT_TRUE(std::filesystem::remove(folder / c.deleted));
    if (c.secondOpensAfter) startSecond();
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(round);
      // The first writes twice before the second is called: a film opened
      // again writes a log of its own, which the second must not read
      // through the one it had.
      std::vector<std::string> answers = {write(*first, "first " + std::to_string(round)),
                                          write(*first, "first again " + std::to_string(round)), read(*first),
                                          write(*second, "second " + std::to_string(round)), read(*second)};
      for (const auto& answer : answers) EXPECT_TRUE(answer == "ok" || answer == "project_gone") << answer;
      // The film opened again, each server goes on.
      if (round >= 3) {
        for (const auto& answer : answers) EXPECT_EQ(answer, "ok");
      }
    }
    for (auto* server : {first.get(), second.get()}) {
      server->closeInput();
      EXPECT_EQ(server->waitForExit(30s), 0);
    }
    EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
  }
}

// A server stopped by SIGTERM while it makes a film leaves the film at its
// place whole, or nothing there: never a folder that can be neither opened
// nor made again.
TEST(RuntimeServer, AFilmMadeByAServerStoppedHalfwayIsThereWholeOrNotAtAll) {
  HeldFilm film;
  const std::filesystem::path made = film.folder / "Made.korvessan";
  int none = 0;
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(run);
    LiveServer server("");
    handshake(server);
    server.send(callLine(1, "korvessan_create_project", JSONValue{{"path", made.string()}, {"name", "Made"}}));
    // Every moment of the making, over the runs.
    std::this_thread::sleep_for(std::chrono::microseconds(run * 400));
    ::kill(server.pid(), SIGTERM);
    server.waitForExit(30s);
    if (!std::filesystem::exists(made)) {
      ++none;
      continue;
    }
    EXPECT_TRUE(std::filesystem::exists(made / "manifest.json"));
    try {
      ProjectStore opened(made);
      EXPECT_EQ(opened.read().name, "Made");
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << e.code() << ": " << e.message();
    }
    std::filesystem::remove_all(made);
  }
  EXPECT_GT(none, 0);
  EXPECT_NO_THROW(ProjectStore::create(made, "Made"));
}

// A film whose database is damaged where no size gives it away: a new
// server refuses it before serving, with one plain sentence, and the file
// is left as it was.
TEST(RuntimeServer, ADamagedFilmIsRefusedAtOpenAndNothingIsWrittenIntoIt) {
  HeldFilm film;
  const std::filesystem::path database = std::filesystem::path(film.path) / "project.sqlite";
  {
    LiveServer server(film.path);
    handshake(server);
    for (int i = 1; i <= 40; ++i)
      ASSERT_EQ(addComment(server, i, std::string(2000, 'a' + i % 26)), (JSONValue{{"ok", true}}));
    server.closeInput();
    ASSERT_EQ(server.waitForExit(30s), 0);
  }
  // Pages past the first overwritten in place, the file's length kept.
  const auto size = std::filesystem::file_size(database);
  ASSERT_GT(size, 16384u);
  {
    std::fstream bytes(database, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(size / 2));
    const std::string noise(8192, '\xA5');
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  std::ifstream before(database, std::ios::binary);
  const std::string damaged((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  auto run = subprocess::runProgram({kBinary, "mcp", "--project", film.path}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "korvessan mcp: The film’s database at " + film.path + " is damaged, so the film can’t be opened.\n");
  std::ifstream after(database, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), damaged);
  EXPECT_FALSE(std::filesystem::exists(database.string() + "-wal") &&
               std::filesystem::file_size(database.string() + "-wal") > 0);
  // Nor is a log or an index left beside it: the folder is as it was found.
  EXPECT_FALSE(std::filesystem::exists(database.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(database.string() + "-shm"));
}

// A thousand calls waiting on a job at once: the server holds a bounded
// number of threads for them, and under a process limit it neither dies nor
// drops a call: each is answered with the job or with a plain refusal.
TEST(RuntimeServer, AThousandWaitingCallsAreAnsweredOnBoundedThreadsAndUnderAProcessLimit) {
  HeldFilm film;
  const bool root = ::getuid() == 0;
  const uid_t user = confinedUser();
  const std::filesystem::path home = film.folder / "home";
  std::filesystem::create_directories(home / "tmp");
  std::vector<std::string> environment = {
      "KORVESSAN_TESTING=1",
      "PATH=/usr/bin:/bin",
      "HOME=" + home.string(),
      "TMPDIR=" + (home / "tmp").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_STATE_HOME=" + (home / "state").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "KORVESSAN_LOG_DIR=" + (home / "log").string(),
      "KORVESSAN_CACHE_DIR=" + (film.folder / "caches").string(),
      "KORVESSAN_LIBRARY_PATH=" + (film.folder / "projects.sqlite").string(),
  };
  // The folders above the film let the confined user pass (the test's own temporary
  // folder is its owner's only), as they were again at the end.
  struct Passable {
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> opened;
    ~Passable() {
      for (const auto& [folder, perms] : opened) std::filesystem::permissions(folder, perms);
    }
  } passable;
  if (root) {
    for (auto folder = film.folder.path().parent_path(); folder != folder.root_path(); folder = folder.parent_path()) {
      auto perms = std::filesystem::status(folder).permissions();
      if ((perms & std::filesystem::perms::others_exec) != std::filesystem::perms::none) continue;
      passable.opened.emplace_back(folder, perms);
      std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    ASSERT_EQ(::chown(film.folder.path().c_str(), user, user), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(film.folder.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }
  const int calls = 1000;
  struct Case {
    const char* name;
    rlim_t threads;  // the user's limit
  } cases[] = {
      {"unlimited", RLIM_INFINITY},
      // Room for the server to start and serve, not for a thread per call.
      {"under a process limit", static_cast<rlim_t>(threadsOfUser(user) + 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveServer server(film.path, Confinement{c.threads, user, environment});
    handshake(server);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "the server ended with " << server.waitForExit(5s);
      return;
    }
    for (int id = 1; id <= calls; ++id)
      server.send(callLine(id, "korvessan_job", JSONValue{{"jobID", film.job}, {"wait", 0.5}}));
    std::map<int, std::string> answered;
    std::map<std::string, int> outcomes;
    long most = 0;
    while (answered.size() < size_t(calls)) {
      most = std::max(most, threadsOf(server.pid()));
      auto line = server.readLine(60s);
      ASSERT_TRUE(line) << answered.size() << " answered";
      JSONValue answer = json::parse(*line);
      ASSERT_TRUE(answer["id"].is_number()) << *line;
      JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
      std::string outcome = answer["result"]["isError"] == true ? value["code"].get<std::string>() : "job";
      if (outcome == "job") {
        EXPECT_EQ(value["status"], "running");
      }
      if (outcome == "busy" || outcome == "threads_unavailable") {
        EXPECT_FALSE(value["message"].get<std::string>().empty());
      }
      ++outcomes[outcome];
      EXPECT_TRUE(answered.emplace(answer["id"].get<int>(), outcome).second) << "answered twice: " << *line;
    }
    for (const auto& [outcome, count] : outcomes) {
      SCOPED_TRACE(outcome);
      EXPECT_TRUE(outcome == "job" || outcome == "busy" || outcome == "threads_unavailable");
    }
    EXPECT_GT(outcomes["job"], 0);
    if (c.threads == RLIM_INFINITY) {
      EXPECT_EQ(outcomes["job"], calls);
      EXPECT_LT(most, 200) << "threads held for " << calls << " waiting calls";
    }
    // The server still serves, and ends as it should when the input does.
    server.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
    auto pong = server.readLine();
    ASSERT_TRUE(pong);
    EXPECT_EQ(json::parse(*pong)["id"], "after");
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
  }
}

// Another process inside a transaction on a film: sqlite3 holding it from
// the moment it is made until it is let go.
class OtherConnection {
public:
  enum class Holding { writeLock, oldSnapshot };
  OtherConnection(const std::filesystem::path& database, Holding holding) : database_(database) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC)) ADD_FAILURE() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3", file = database.string();
    char* args[] = {program.data(), file.data(), nullptr};
    if (::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, args, environ) != 0) ADD_FAILURE() << "spawn failed";
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    input_ = in[1];
    // The server may be writing a moment longer; the shell waits for no lock unless told.
    const std::string begin =
        std::string(".timeout 10000\n") +
        (holding == Holding::writeLock ? "BEGIN IMMEDIATE;\n" : "BEGIN; SELECT count(*) FROM comments;\n");
    EXPECT_EQ(::write(input_, begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
    if (holding == Holding::oldSnapshot) {
      // Nothing outside tells when its read began; it begins at once.
      std::this_thread::sleep_for(500ms);
      return;
    }
    // Held once another connection, which doesn't wait, can't take it.
    for (auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(20ms))
      if (subprocess::runProgram({"sqlite3", database_.string(), "BEGIN IMMEDIATE; ROLLBACK;"}, "").status != 0) return;
    ADD_FAILURE() << "sqlite3 never took the write lock";
  }
  ~OtherConnection() { release(); }
  // Its transaction rolls back and it closes the film.
  void release() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  std::filesystem::path database_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// The comments a server acknowledged in what it wrote before it ended.
std::set<std::string> acknowledgedComments(LiveServer& server, const std::map<int, std::string>& sent) {
  std::set<std::string> texts;
  while (auto line = server.readLine(2s)) {
    JSONValue answer = json::parse(*line);
    if (!answer["id"].is_number() || answer["result"]["isError"] != false) continue;
    auto it = sent.find(answer["id"].get<int>());
    if (it != sent.end()) texts.insert(it->second);
  }
  return texts;
}

// Writes queued while another process holds the film's write lock: however
// the server ends, it is gone in seconds rather than the busy limit once a
// write, no queued write is acknowledged, and every comment acknowledged
// before is in the film's database.
TEST(RuntimeServer, AnEndingWhileAnotherProcessHoldsTheWriteLockTakesSecondsHoweverManyWritesWait) {
  struct Case {
    const char* name;
    int queued;
    std::function<void(LiveServer&)> end;
    int status;
  } cases[] = {
      {"SIGTERM, one write waiting", 1, [](LiveServer& server) { ::kill(server.pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGTERM, fifty writes waiting", 50, [](LiveServer& server) { ::kill(server.pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP, five writes waiting", 5, [](LiveServer& server) { ::kill(server.pid(), SIGHUP); }, 128 + SIGHUP},
      {"end of input, fifty writes waiting", 50, [](LiveServer& server) { server.closeInput(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    const std::filesystem::path database = std::filesystem::path(film.path) / "project.sqlite";
    LiveServer server(film.path);
    handshake(server);
    std::set<std::string> before;
    for (int i = 1; i <= 3; ++i) {
      const std::string text = "before " + std::to_string(i);
      ASSERT_EQ(addComment(server, i, text), (JSONValue{{"ok", true}}));
      before.insert(text);
    }
    OtherConnection lock(database, OtherConnection::Holding::writeLock);
    std::map<int, std::string> queued;
    for (int i = 0; i < c.queued; ++i) {
      queued[100 + i] = "queued " + std::to_string(i);
      server.send(callLine(100 + i, "korvessan_add_comment", JSONValue{{"text", queued[100 + i]}}));
    }
    // The first of them is under way by now, waiting for the lock.
    std::this_thread::sleep_for(1s);
    const auto start = Clock::now();
    c.end(server);
    EXPECT_EQ(server.waitForExit(120s), c.status);
    // A hang guard, not a measure: one write waiting out the busy limit takes 10 s.
    EXPECT_LT(Clock::now() - start, 7s);
    EXPECT_EQ(acknowledgedComments(server, queued), std::set<std::string>());
    lock.release();
    EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), before);
  }
}

// A note while another program holds the film's write lock: refused once
// the store's 10 s have passed, not after a second wait of the same length
// for the line of the editor's activity that names it, and in words that
// tell the editor what happened.
TEST(RuntimeServer, ANoteWhileAnotherProgramHoldsTheFilmWaitsOnceAndSaysWhy) {
  HeldFilm film;
  const std::filesystem::path database = std::filesystem::path(film.path) / "project.sqlite";
  LiveServer server(film.path);
  handshake(server);
  ASSERT_EQ(addComment(server, 1, "before"), (JSONValue{{"ok", true}}));
  OtherConnection lock(database, OtherConnection::Holding::writeLock);
  const auto start = Clock::now();
  server.send(callLine(2, "korvessan_add_comment", JSONValue{{"text", "late"}}));
  auto line = server.readLine(120s);
  const auto waited = Clock::now() - start;
  ASSERT_TRUE(line) << "the note was not answered";
  const JSONValue answer = json::parse(*line);
  EXPECT_EQ(answer["result"]["isError"], true) << *line;
  const JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
  EXPECT_EQ(value["code"], "database_busy");
  EXPECT_EQ(value["message"],
            "Another program held the film past 10 seconds, so this call wasn’t done. Call it again in a moment.");
  // Two waits of the store's limit take 20 s; one, ten and a little.
  EXPECT_LT(waited, 16s);
  lock.release();
  EXPECT_EQ(addComment(server, 3, "after"), (JSONValue{{"ok", true}}));
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), (std::set<std::string>{"before", "after"}));
}

// A server started on a film another program holds past the store's limit
// ends before serving, as any film that doesn't open, saying so in the
// film's words, not SQLite's.
TEST(RuntimeServer, AServerStartedWhileAnotherProgramHoldsTheFilmSaysWhyItEnds) {
  HeldFilm film;
  OtherConnection lock(std::filesystem::path(film.path) / "project.sqlite", OtherConnection::Holding::writeLock);
  // Its input stays open until it ends: an input that ends gives the wait up.
  const auto run = subprocess::runProgram({kBinary, "mcp", "--project", film.path}, [](int input) {
    pollfd ended{input, 0, 0};
    ::poll(&ended, 1, 120000);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "korvessan mcp: Another program held the film at " + film.path +
                         " past 10 seconds, so it wasn’t opened. Start the server again in a moment.\n");
  lock.release();
  EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), std::set<std::string>());
}

// A server without a film of its own opening one another program holds
// past the store's limit refuses the call in the film's words, as it does
// a call on a film it has open, and opens the film once it is let go.
TEST(RuntimeServer, AFilmTheRouterOpensWhileAnotherProgramHoldsItIsRefusedInTheFilmsWords) {
  HeldFilm film;
  LiveServer server("");
  handshake(server);
  OtherConnection lock(std::filesystem::path(film.path) / "project.sqlite", OtherConnection::Holding::writeLock);
  const auto answerTo = [&](int id, const std::string& tool, const JSONValue& arguments) {
    server.send(callLine(id, tool, arguments));
    auto line = server.readLine(120s);
    EXPECT_TRUE(line) << tool << " was not answered";
    return line ? json::parse(*line)["result"] : JSONValue();
  };
  const struct {
    const char* tool;
    JSONValue arguments;
  } calls[] = {{"korvessan_open_project", {{"path", film.path}}}, {"korvessan_inspect", {{"projectPath", film.path}}}};
  int id = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(call.tool);
    const JSONValue result = answerTo(++id, call.tool, call.arguments);
    ASSERT_EQ(result["isError"], true) << json::dump(result);
    EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>()),
              (JSONValue{{"code", "database_busy"},
                         {"message",
                          "Another program held the film past 10 seconds, so this call wasn’t done. Call it again "
                          "in a moment."}}));
  }
  lock.release();
  EXPECT_EQ(answerTo(++id, "korvessan_inspect", JSONValue{{"projectPath", film.path}})["isError"], false);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// A film left as a crash leaves it (a log with frames beside its database,
// no program holding it), on which another program holds the first
// reading's lock: a plain flock of the manifest, as a server stopped in the
// middle of its own first reading holds it. A server started on the film
// ends at the store's limit saying why; one that opens it answers the
// store's sentence at the limit, and a cancel ends that wait at once; the
// film opens whole once the lock is let go.
TEST(RuntimeServer, AFilmAnotherProgramIsFirstReadingWaitsNoLongerThanTheLimitAndACancelEndsTheWait) {
  HeldFilm film;
  const std::filesystem::path folder = film.path;
  {
    auto store = std::make_unique<ProjectStore>(folder);
    for (int i = 0; i < 3; ++i)
      store->notes().addComment("note " + std::to_string(i), "director", std::nullopt, store->revision(), std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt);
    const std::filesystem::path crashed = film.folder / "Crashed.korvessan";
    std::filesystem::create_directory(crashed);
    for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
      std::filesystem::copy_file(folder / name, crashed / name);
    store.reset();
    std::filesystem::remove_all(folder);
    std::filesystem::rename(crashed, folder);
  }
  const int reading = ::open((folder / "manifest.json").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ASSERT_EQ(::flock(reading, LOCK_EX), 0);
  // Bounded from outside, so a wait that never ends shows as its end by the limit.
  const auto run = subprocess::runProgram({"timeout", "120", kBinary, "mcp", "--project", film.path}, [](int input) {
    pollfd ended{input, 0, 0};
    ::poll(&ended, 1, 150000);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "korvessan mcp: Another program held the film at " + film.path +
                         " past 10 seconds, so it wasn’t opened. Start the server again in a moment.\n");
  LiveServer server("");
  handshake(server);
  const auto answer = [&](int id) -> JSONValue {
    auto line = server.readLine(120s);
    EXPECT_TRUE(line) << "call " << id << " was not answered";
    if (!line) return JSONValue();
    const JSONValue result = json::parse(*line)["result"];
    return JSONValue{{"isError", result["isError"]},
                     {"value", json::parse(result["content"][0]["text"].get<std::string>())}};
  };
  server.send(callLine(1, "korvessan_open_project", JSONValue{{"path", film.path}}));
  EXPECT_EQ(answer(1), (JSONValue{{"isError", true},
                                  {"value",
                                   {{"code", "database_busy"},
                                    {"message",
                                     "Another program held the film past 10 seconds, so this call wasn’t done. Call "
                                     "it again in a moment."}}}}));
  server.send(callLine(2, "korvessan_open_project", JSONValue{{"path", film.path}}));
  std::this_thread::sleep_for(500ms);
  server.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
  EXPECT_EQ(answer(2), (JSONValue{{"isError", true},
                                  {"value", {{"code", "operation_failed"}, {"message", "The call was cancelled."}}}}));
  ::close(reading);
  server.send(callLine(3, "korvessan_feedback", JSONValue{{"projectPath", film.path}}));
  const JSONValue notes = answer(3);
  EXPECT_EQ(notes["isError"], false) << json::dump(notes);
  EXPECT_EQ(notes["value"]["comments"].size(), 3u) << json::dump(notes);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// A note that waits for another program's write lock stops waiting when
// its client cancels it, as a running script does, rather than at the
// store's limit, and nothing of it is saved.
TEST(RuntimeServer, ACancelledNoteStopsWaitingForAnotherProgramsLock) {
  HeldFilm film;
  const std::filesystem::path database = std::filesystem::path(film.path) / "project.sqlite";
  LiveServer server(film.path);
  handshake(server);
  ASSERT_EQ(addComment(server, 1, "before"), (JSONValue{{"ok", true}}));
  OtherConnection lock(database, OtherConnection::Holding::writeLock);
  server.send(callLine(2, "korvessan_add_comment", JSONValue{{"text", "cancelled"}}));
  // Its activity line or the note itself waits now.
  std::this_thread::sleep_for(3s);
  server.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
  // A cancel ends the wait at once; the store's limit would end it 7 s on.
  auto line = server.readLine(5s);
  EXPECT_TRUE(line) << "the note still waits for the lock after its cancel";
  if (!line) line = server.readLine(120s);
  ASSERT_TRUE(line) << "the note was not answered";
  const JSONValue result = json::parse(*line)["result"];
  EXPECT_EQ(result["isError"], true) << *line;
  EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>()),
            (JSONValue{{"code", "operation_failed"}, {"message", "The call was cancelled."}}));
  lock.release();
  EXPECT_EQ(addComment(server, 3, "after"), (JSONValue{{"ok", true}}));
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), (std::set<std::string>{"before", "after"}));
}

// A film library another program holds (its write lock, held by a program
// stopped halfway through a write, say) keeps a film waiting for it no
// longer than the one limit the film's open shares with it: the film opens
// and is read, the list is read as it stands, and the film is listed once
// the library is let go.
TEST(RuntimeServer, AFilmLibraryAnotherProgramHoldsKeepsNoFilmWaitingForIt) {
  HeldFilm film;
  const std::filesystem::path library = film.folder / "projects.sqlite";
  {
    LiveServer listing("");
    handshake(listing);
    listing.send(callLine(1, "korvessan_projects", JSONValue::object()));
    ASSERT_TRUE(listing.readLine(120s));
  }
  OtherConnection lock(library, OtherConnection::Holding::writeLock);
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "a server for the film" : "a server that opens films");
    LiveServer server(bound ? film.path : "");
    handshake(server);
    const auto call = [&](int id, const std::string& tool, const JSONValue& arguments) {
      server.send(callLine(id, tool, arguments));
      // Three waits of the store's limit took 30 s; the one, ten and a little.
      auto line = server.readLine(20s);
      EXPECT_TRUE(line) << tool << " waited for the library past the limit";
      if (!line) line = server.readLine(120s);
      return line ? json::parse(*line)["result"] : JSONValue();
    };
    EXPECT_EQ(call(1, "korvessan_open_project", JSONValue{{"path", film.path}})["isError"], false);
    const JSONValue listed = call(2, "korvessan_projects", JSONValue::object());
    EXPECT_EQ(listed["isError"], false) << json::dump(listed);
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
  }
  lock.release();
  LiveServer server("");
  handshake(server);
  server.send(callLine(1, "korvessan_open_project", JSONValue{{"path", film.path}}));
  ASSERT_TRUE(server.readLine(120s));
  server.send(callLine(2, "korvessan_projects", JSONValue::object()));
  const auto line = server.readLine(120s);
  ASSERT_TRUE(line);
  const JSONValue projects =
      json::parse(json::parse(*line)["result"]["content"][0]["text"].get<std::string>())["projects"];
  ASSERT_EQ(projects.size(), 1u) << *line;
  EXPECT_EQ(projects[0]["name"], "Held");
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// Whether the process has ended (a zombie not yet waited for, whose id can't
// be taken by another process meanwhile).
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t after = line.rfind(')');
  return after == std::string::npos || line.compare(after + 2, 1, "Z") == 0;
}

// A flood of SIGTERM, SIGINT and SIGHUP during a slow ending (another
// process reads an older state of the film, so the last checkpoint waits for
// it): no signal handler blocks on the full pipe, and the server still ends.
TEST(RuntimeServer, AFloodOfEndingSignalsDuringASlowCloseStillEndsTheServer) {
  HeldFilm film;
  LiveServer server(film.path);
  handshake(server);
  ASSERT_EQ(addComment(server, 1, "before"), (JSONValue{{"ok", true}}));
  OtherConnection reader(std::filesystem::path(film.path) / "project.sqlite", OtherConnection::Holding::oldSnapshot);
  ASSERT_EQ(addComment(server, 2, "after"), (JSONValue{{"ok", true}}));
  const pid_t pid = server.pid();
  ASSERT_GT(pid, 0);
  std::atomic<bool> ended = false;
  std::vector<std::thread> flood;
  for (int t = 0; t < 3; ++t)
    flood.emplace_back([&] {
      while (!ended)
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::kill(pid, signal);
    });
  for (auto until = Clock::now() + 30s; Clock::now() < until && !ended; std::this_thread::sleep_for(10ms))
    ended = hasEnded(pid);
  ended = true;
  for (auto& thread : flood) thread.join();
  const int status = server.waitForExit(1s);
  EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGINT || status == 128 + SIGHUP)
      << "the server was still there 30 s into the flood (" << status << ")";
  reader.release();
  EXPECT_EQ(commentsInTheFileAlone(film.path, film.folder / "copy"), (std::set<std::string>{"before", "after"}));
}

// A film whose one take is a real minute-long movie, cut in whole: its
// export runs for a long while.
struct ExportingFilm : HeldFilm {
  std::filesystem::path movie = folder / "take.mov";
  std::filesystem::path out = folder / "Exports";
  ExportingFilm() {
    auto made = subprocess::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=24:duration=60",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()},
        "");
    EXPECT_EQ(made.status, 0) << made.err;
    struct stat st {};
    ::stat(movie.c_str(), &st);
    const double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    ProjectStore store(path);
    store.update(store.revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(MediaAsset("asset-a", "take.mov", movie.string(), MediaTime::fromSeconds(60),
                                          {VideoStream(0, 320, 180, 24)}, {}, static_cast<int64_t>(st.st_size),
                                          modified, std::nullopt));
      project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 60), 1));
    });
    std::filesystem::create_directories(out);
  }
  std::vector<std::string> besideTheExport() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    return names;
  }
};

// However a server ends under an export but a crash, the export's hidden
// partial movie beside its path goes with it.
TEST(RuntimeServer, AnEndingDuringAnExportRemovesItsPartialMovie) {
  struct Case {
    const char* name;
    std::function<void(LiveServer&)> end;
    int status;
  } cases[] = {
      {"SIGTERM", [](LiveServer& server) { ::kill(server.pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGINT", [](LiveServer& server) { ::kill(server.pid(), SIGINT); }, 128 + SIGINT},
      {"end of input", [](LiveServer& server) { server.closeInput(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportingFilm film;
    LiveServer server(film.path);
    handshake(server);
    server.send(
        callLine(1, "korvessan_export", JSONValue{{"path", (film.out / "Cut.mov").string()}, {"preset", "prores"}}));
    auto answer = server.readLine(60s);
    ASSERT_TRUE(answer);
    ASSERT_EQ(json::parse(*answer)["result"]["isError"], false) << *answer;
    // The partial movie is there and growing.
    for (auto until = Clock::now() + 60s; Clock::now() < until && film.besideTheExport().empty();)
      std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(film.besideTheExport().empty());
    ASSERT_EQ(film.besideTheExport().size(), 1u);
    EXPECT_EQ(film.besideTheExport().front().rfind(".korvessan-", 0), 0u) << film.besideTheExport().front();
    c.end(server);
    EXPECT_EQ(server.waitForExit(60s), c.status);
    EXPECT_EQ(film.besideTheExport(), std::vector<std::string>());
  }
}

// An export past the limit on the size of the files the server writes fails
// as a failed write: the server lives on and the export's hidden partial
// movie is removed.
TEST(RuntimeServer, AnExportPastTheFileSizeLimitFailsAndRemovesItsPartialMovie) {
  ExportingFilm film;
  LiveServer server(film.path, Confinement{RLIM_INFINITY, ::getuid(), thisEnvironment(), 2 << 20});
  handshake(server);
  server.send(
      callLine(1, "korvessan_export", JSONValue{{"path", (film.out / "Cut.mov").string()}, {"preset", "prores"}}));
  auto answer = server.readLine(60s);
  ASSERT_TRUE(answer);
  const JSONValue started = json::parse(*answer)["result"];
  ASSERT_EQ(started["isError"], false) << *answer;
  const std::string job = json::parse(started["content"][0]["text"].get<std::string>())["id"].get<std::string>();
  // The job ends failed, its partial movie gone and nothing at the export's path.
  server.send(callLine(2, "korvessan_job", JSONValue{{"jobID", job}, {"wait", 60}}));
  auto ended = server.readLine(90s);
  ASSERT_TRUE(ended);
  const JSONValue record = json::parse(json::parse(*ended)["result"]["content"][0]["text"].get<std::string>());
  EXPECT_EQ(record["status"], "failed") << *ended;
  EXPECT_EQ(film.besideTheExport(), std::vector<std::string>());
  server.send(callLine(3, "korvessan_inspect", JSONValue::object()));
  auto inspected = server.readLine();
  ASSERT_TRUE(inspected);
  EXPECT_EQ(json::parse(*inspected)["result"]["isError"], false);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// The film's log deleted under an export: the job still ends, done or
// failed with a film-level code, and the film's record says so.
TEST(RuntimeServer, AnExportWhoseLogIsDeletedMidwayStillEnds) {
  ExportingFilm film;
  LiveServer server(film.path);
  handshake(server);
  server.send(
      callLine(1, "korvessan_export", JSONValue{{"path", (film.out / "Cut.mov").string()}, {"preset", "prores"}}));
  auto answer = server.readLine(60s);
  ASSERT_TRUE(answer);
  const JSONValue started = json::parse(*answer)["result"];
  ASSERT_EQ(started["isError"], false) << *answer;
  const std::string job = json::parse(started["content"][0]["text"].get<std::string>())["id"].get<std::string>();
  for (auto until = Clock::now() + 60s; Clock::now() < until && film.besideTheExport().empty();)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(film.besideTheExport().empty());
  ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(film.path) / "project.sqlite-wal"));
  JSONValue record;
  for (int call = 2; call < 12; ++call) {
    server.send(callLine(call, "korvessan_job", JSONValue{{"jobID", job}, {"wait", 10}}));
    auto ended = server.readLine(30s);
    ASSERT_TRUE(ended);
    const JSONValue result = json::parse(*ended)["result"];
    if (result["isError"] == true) continue;  // the call that found the film gone
    record = json::parse(result["content"][0]["text"].get<std::string>());
    if (record["status"] != "running") break;
  }
  ASSERT_TRUE(record.is_object());
  if (record["status"] == "failed")
    EXPECT_EQ(record["errorCode"].get<std::string>().rfind("project_", 0), 0u) << json::dump(record);
  else
    EXPECT_EQ(record["status"], "completed") << json::dump(record);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(60s), 0);
  ProjectStore store(film.path);
  EXPECT_NE(store.jobs().job(job).status, "running");
}

// A film whose take has a big picture and ten minutes of sound, and a
// graphic twenty seconds long: each of its files takes a while to write.
struct WritingFilm : HeldFilm {
  std::filesystem::path movie = folder / "take.mov";
  // The film's own caches, under its id.
  std::filesystem::path caches;
  std::filesystem::path renders = std::filesystem::path(path) / "Renders" / "Graphics";
  WritingFilm() {
    auto made = subprocess::runProgram({"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=size=1920x1080:rate=24:duration=4",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=f=440:d=600:sample_rate=48000",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "ultrafast",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-c:a",
                                        "pcm_s16le",
                                        movie.string()},
                                       "");
    EXPECT_EQ(made.status, 0) << made.err;
    struct stat st {};
    ::stat(movie.c_str(), &st);
    const double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    ProjectStore store(path);
    caches = folder / "caches" / store.read().id;
    store.update(store.revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(MediaAsset("asset-a", "take.mov", movie.string(), MediaTime::fromSeconds(600),
                                          {VideoStream(1, 1920, 1080, 24)},
                                          {AudioStream(2, 0, "Audio 1", 1, 48000, std::nullopt, AudioSettings())},
                                          static_cast<int64_t>(st.st_size), modified, std::nullopt));
      project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 4), 1));
    });
    const std::filesystem::path graphic = std::filesystem::path(path) / "Editor" / "Graphics" / "title";
    std::filesystem::create_directories(graphic);
    std::ofstream(graphic / "index.html")
        << "<!doctype html><html><head><style>html, body { margin: 0; background: transparent; }\n"
           "#s { position: absolute; top: 50px; width: 100px; height: 100px; background: red; }</style></head>\n"
           "<body><div id=s></div><script>\n"
           "korvessan.graphic({ duration: 20, words: {}, render(t) {\n"
           "  document.getElementById('s').style.left = (100 + 40 * t) + 'px'; } });\n"
           "</script></body></html>\n";
    // The library's sample shots are kept under the version that drew them.
    for (const char* under : {"Frames", "Audio", "Sheets", "Render", "Feedback", "LibrarySamples-v3"})
      std::filesystem::create_directories(caches / under);
    std::filesystem::create_directories(renders);
  }
};

// What is left half made in `folder`: a hidden file, a picture without its
// end (PNG's IEND chunk, JPEG's end marker), a decoded sound not yet under
// its digest's name.
std::vector<std::string> halfMadeIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    bool whole = name.front() != '.';
    if (whole && (entry.path().extension() == ".png" || entry.path().extension() == ".jpg")) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      whole = entry.path().extension() == ".png"
                  ? bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0
                  : bytes.size() > 2 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
    }
    if (whole && entry.path().extension() == ".caf")
      whole = entry.path().stem().string().size() == 64 &&
              entry.path().stem().string().find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!whole) names.push_back(name);
  }
  return names;
}

// Whether every thread of the process is stopped.
bool everyThreadStopped(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t after = line.rfind(')');
    if (after == std::string::npos || after + 2 >= line.size()) return false;
    const char state = line[after + 2];
    if (state != 'T' && state != 't' && state != 'Z') return false;
  }
  return !error;
}

// Files of `folder` whose names end in `ending`.
std::vector<std::string> namedIn(const std::filesystem::path& folder, std::string_view ending) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().ends_with(ending)) names.push_back(entry.path().filename());
  return names;
}

// However a server ends under a call writing a file but a crash, the file
// it was writing, hidden or under its own name, goes with it. The server is
// stopped the moment the file appears, so the ending comes while it is
// written; a try whose file was already finished by then is made again.
// A case that follows one kind of file (`only`) watches that kind alone,
// and since none of it was finished, none of it may be left.
TEST(RuntimeServer, AnEndingWhileAPictureASoundOrAGraphicIsWrittenRemovesTheHalfMadeFile) {
  WritingFilm film;
  const std::string note = [&] {
    ProjectStore store(film.path);
    return store.notes()
        .addComment("Hear the hum here.", "Director", std::nullopt, store.revision(), std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt)
        .id;
  }();
  ScopedEnv techniques("KORVESSAN_TECHNIQUES_PATH", (film.folder / "Techniques").string());
  const struct {
    const char* name;
    const char* tool;
    JSONValue arguments;
    std::filesystem::path folder;
    int signal;
    const char* only = nullptr;
  } cases[] = {
      {"a frame of the cut", "korvessan_frame", {{"time", 1}, {"maxDimension", 1920}}, film.caches / "Frames", SIGTERM},
      {"a frame of the take",
       "korvessan_frame",
       {{"assetID", "asset-a"}, {"time", 1}, {"maxDimension", 1920}},
       film.caches / "Frames",
       SIGINT},
      {"the take's sound decoded", "korvessan_measure_audio", {{"assetID", "asset-a"}}, film.caches / "Audio", SIGTERM},
      {"a contact sheet of the take",
       "korvessan_contact_sheet",
       {{"assetID", "asset-a"}, {"frames", 36}, {"range", {{"start", 0}, {"end", 4}}}},
       film.caches / "Sheets",
       SIGTERM},
      {"a graphic's movie", "korvessan_graphic", {{"name", "title"}, {"note", "unasked"}}, film.renders, SIGINT},
      {"the render clock", "korvessan_frame", {{"time", 1}}, film.caches / "Render", SIGTERM, ".mov"},
      {"a note's sound sample",
       "korvessan_feedback_context",
       {{"commentID", note}},
       film.caches / "Feedback",
       SIGINT,
       ".wav"},
      {"a sample shot of a technique's preview",
       "korvessan_save_technique",
       {{"name", "Quick Push"},
        {"summary", "The next shot shoves the last one out."},
        {"kind", "transition"},
        {"when", "Between two beats of one idea."},
        {"transition", {{"type", "push"}, {"frames", 12}}}},
       film.caches / "LibrarySamples-v3",
       SIGTERM,
       ".mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool caught = false;
    for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
      for (const auto& entry : std::filesystem::directory_iterator(c.folder)) std::filesystem::remove_all(entry);
      const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, c.folder.c_str(), IN_CREATE | IN_CLOSE_WRITE), 0);
      LiveServer server(film.path);
      handshake(server);
      server.send(callLine(1, c.tool, c.arguments));
      // Read from the watch until `wanted` is seen or the limit passes.
      auto seen = [&](uint32_t wanted, std::chrono::milliseconds limit) {
        bool found = false;
        for (auto until = Clock::now() + limit; !found;) {
          alignas(inotify_event) char events[8192];
          const ssize_t n = ::read(watch, events, sizeof events);
          if (n > 0) {
            for (ssize_t at = 0; at < n;) {
              const auto* event = reinterpret_cast<const inotify_event*>(events + at);
              const bool followed = !c.only || (event->len > 0 && std::string_view(event->name).ends_with(c.only));
              found = found || (followed && (event->mask & wanted));
              at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            continue;
          }
          if (Clock::now() >= until) break;
          pollfd ready{watch, POLLIN, 0};
          ::poll(&ready, 1, 20);
        }
        return found;
      };
      const bool appeared = seen(IN_CREATE, 120s);
      ASSERT_TRUE(appeared) << "nothing was written for the call: " << server.readLine(1s).value_or("").substr(0, 400);
      ::kill(server.pid(), SIGSTOP);
      for (auto until = Clock::now() + 30s; Clock::now() < until && !everyThreadStopped(server.pid());)
        std::this_thread::sleep_for(5ms);
      ASSERT_TRUE(everyThreadStopped(server.pid()));
      // Finished before the stop came: a try that shows nothing.
      caught = !seen(IN_CLOSE_WRITE, 0ms);
      ::close(watch);
      if (!caught) {
        ::kill(server.pid(), SIGCONT);
        continue;
      }
      ::kill(server.pid(), c.signal);
      ::kill(server.pid(), SIGCONT);
      EXPECT_EQ(server.waitForExit(60s), 128 + c.signal);
      // A call the ending stopped says so, whatever it was doing then; one
      // that finished as the stopped server went on leaves its file whole.
      bool finished = false;
      if (auto answer = server.readLine(2s)) {
        const JSONValue result = json::parse(*answer)["result"];
        if (result["isError"] == true) {
          EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>())["code"], "program_ending") << *answer;
        } else {
          finished = result.is_object();
        }
      }
      // A movie under its own name is moved there only once written whole;
      // one whose ending isn't written can't be read.
      std::vector<std::string> left = c.only ? namedIn(c.folder, c.only) : halfMadeIn(c.folder);
      std::erase_if(left, [&](const std::string& name) {
        return name.front() != '.' && c.only &&
               subprocess::runProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                       (c.folder / name).string()},
                                      "")
                       .status == 0;
      });
      if (!finished) {
        EXPECT_EQ(left, std::vector<std::string>());
      }
      for (const std::string& name : left) EXPECT_NE(name.front(), '.') << "a half-made file was left: " << name;
    }
    EXPECT_TRUE(caught) << "every try's file was finished before the server was stopped";
  }
}

// A batch of 1,024 reads under a limit that leaves a server forty threads,
// with a render worker drawing beside it: a call that can't get a thread is
// refused at once with a sentence, so the whole batch is answered, and
// neither the worker nor the server's pools take more than a share of the
// limit, which leaves room to answer the next line.
TEST(RuntimeServer, ABatchUnderATightThreadLimitIsAnsweredAndRefusedAtOnce) {
  WritingFilm film;
  const bool root = ::getuid() == 0;
  const uid_t user = confinedUser();
  const std::filesystem::path home = film.folder / "home";
  std::filesystem::create_directories(home / "tmp");
  const std::vector<std::string> environment = {
      "KORVESSAN_TESTING=1",
      "PATH=/usr/bin:/bin",
      "HOME=" + home.string(),
      "TMPDIR=" + (home / "tmp").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_STATE_HOME=" + (home / "state").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "KORVESSAN_LOG_DIR=" + (home / "log").string(),
      "KORVESSAN_CACHE_DIR=" + (film.folder / "caches").string(),
      "KORVESSAN_LIBRARY_PATH=" + (film.folder / "projects.sqlite").string(),
  };
  // As root the server runs as a user of its own, whom the folders above the film let pass.
  struct Reopened {
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> folders;
    ~Reopened() {
      for (const auto& [folder, perms] : folders) std::filesystem::permissions(folder, perms);
    }
  } reopened;
  if (root) {
    for (auto folder = film.folder.path().parent_path(); folder != folder.root_path(); folder = folder.parent_path()) {
      auto perms = std::filesystem::status(folder).permissions();
      if ((perms & std::filesystem::perms::others_exec) != std::filesystem::perms::none) continue;
      reopened.folders.emplace_back(folder, perms);
      std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    ASSERT_EQ(::chown(film.folder.path().c_str(), user, user), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(film.folder.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }
  const rlim_t limit = static_cast<rlim_t>(threadsOfUser(user) + 40);
  LiveServer server(film.path, Confinement{limit, user, environment});
  handshake(server);
  if (::testing::Test::HasFailure()) {
    ADD_FAILURE() << "the server ended with " << server.waitForExit(5s);
    return;
  }
  // A frame first: the render worker is started, and stays.
  server.send(callLine(1, "korvessan_frame", JSONValue{{"time", 1}}));
  auto framed = server.readLine(120s);
  ASSERT_TRUE(framed) << "the frame was not answered";
  long workerThreads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string words = korvessan::testing::readProcFile(entry.path() / "cmdline");
    if (words.find(std::string("\0render-worker", 14)) == std::string::npos) continue;
    const std::string line = korvessan::testing::readProcFile(entry.path() / "stat");
    if (line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == server.pid())
      workerThreads = std::max(workerThreads, threadsOf(std::stoi(entry.path().filename().string())));
  }
  EXPECT_EQ(json::parse(*framed)["result"]["isError"], false) << framed->substr(0, 300);
  EXPECT_GT(workerThreads, 0) << "no render worker drew the frame";
  EXPECT_LE(workerThreads, static_cast<long>(limit) / 2) << "the render worker took the limit's threads";
  // A batch of `calls` reads: what each was answered.
  int nextID = 2;
  const auto readBatch = [&](int calls) {
    std::string batch = "[";
    for (int i = 0; i < calls; ++i)
      batch += (i > 0 ? "," : "") + callLine(nextID++, "korvessan_inspect", JSONValue::object());
    server.send(batch + "]");
    std::map<std::string, int> outcomes;
    // A hang guard, not a measure: each refusal comes at once, where a call
    // that waits for a thread holds its worker for seconds.
    std::optional<std::string> line = server.readLine(120s);
    EXPECT_TRUE(line) << "the batch was not answered";
    if (!line) return outcomes;
    const JSONValue answers = json::parse(*line);
    EXPECT_TRUE(answers.is_array()) << line->substr(0, 400);
    std::set<int> ids;
    for (const JSONValue& answer : answers) {
      ids.insert(answer["id"].get<int>());
      if (answer.contains("error")) {
        ++outcomes["error"];
        continue;
      }
      JSONValue value = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
      if (answer["result"]["isError"] != true) {
        ++outcomes["inspected"];
        EXPECT_TRUE(value.contains("project")) << json::dump(value).substr(0, 200);
        continue;
      }
      ++outcomes[value["code"].get<std::string>()];
      EXPECT_FALSE(value["message"].get<std::string>().empty());
    }
    EXPECT_EQ(ids.size(), size_t(calls)) << "each call is answered once";
    for (const auto& [outcome, count] : outcomes) {
      SCOPED_TRACE(outcome);
      EXPECT_TRUE(outcome == "inspected" || outcome == "threads_unavailable" || outcome == "busy") << count;
    }
    return outcomes;
  };
  {
    SCOPED_TRACE("with the worker beside the server");
    EXPECT_GT(readBatch(1024)["inspected"], 0);
  }
  {
    // Another program of the user's takes all but two of the threads the
    // limit leaves: the server's pools, sized as it started, find none.
    SCOPED_TRACE("with the limit taken by another program");
    // Other cases of the same user may hold its threads a while on a busy
    // machine: the room this one takes is waited for.
    const long held = static_cast<long>(limit) - 2;
    for (auto until = Clock::now() + 180s; threadsOfUser(user) >= held && Clock::now() < until;)
      std::this_thread::sleep_for(100ms);
    ASSERT_LT(threadsOfUser(user), held);
    // The other program tops the user's threads up as other cases end theirs,
    // so the room stays taken while the batch runs.
    std::vector<std::string> argv;
    if (root)
      argv = {"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user), "--clear-groups"};
    argv.insert(argv.end(), {"/usr/bin/python3", "-c",
                             "import os, sys, threading, time\n"
                             "uid, target, end = os.getuid(), int(sys.argv[1]), time.time() + 600\n"
                             "def count():\n"
                             "  total = 0\n"
                             "  for p in filter(str.isdigit, os.listdir('/proc')):\n"
                             "    try:\n"
                             "      f = dict(l.split(':', 1) for l in open('/proc/' + p + '/status') if ':' in l)\n"
                             "    except OSError: continue\n"
                             "    if int(f['Uid'].split()[0]) == uid: total += int(f['Threads'])\n"
                             "  return total\n"
                             "while time.time() < end:\n"
                             "  for _ in range(target - count()):\n"
                             "    try: threading.Thread(target=time.sleep, args=(600,), daemon=True).start()\n"
                             "    except RuntimeError: break\n"
                             "  time.sleep(0.05)\n",
                             std::to_string(held)});
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t holder = -1;
    ASSERT_EQ(::posix_spawnp(&holder, args[0], nullptr, nullptr, args.data(), environ), 0);
    struct Ended {
      pid_t pid;
      ~Ended() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } ended{holder};
    for (auto until = Clock::now() + 30s; Clock::now() < until && threadsOfUser(user) < held;)
      std::this_thread::sleep_for(20ms);
    ASSERT_GE(threadsOfUser(user), held) << "the other program never held its threads";
    EXPECT_GT(readBatch(1024)["threads_unavailable"], 0);
  }
  {
    SCOPED_TRACE("once the other program has ended");
    EXPECT_EQ(readBatch(64)["inspected"], 64);
  }
  EXPECT_LE(threadsOf(server.pid()), static_cast<long>(limit));
  server.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
  auto pong = server.readLine();
  ASSERT_TRUE(pong);
  EXPECT_EQ(json::parse(*pong)["id"], "after");
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// A film whose server runs under a limit on its user's threads: as root,
// as a user of its own, whom the folders above the film then let pass, with the film
// handed over to it; as another user, as that user.
struct ConfinedFilm : WritingFilm {
  bool root = ::getuid() == 0;
  uid_t user = confinedUser();
  std::filesystem::path home = folder / "home";
  std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> reopened;
  ConfinedFilm() {
    std::filesystem::create_directories(home / "tmp");
    if (!root) return;
    for (auto above = folder.path().parent_path(); above != above.root_path(); above = above.parent_path()) {
      auto perms = std::filesystem::status(above).permissions();
      if ((perms & std::filesystem::perms::others_exec) != std::filesystem::perms::none) continue;
      reopened.emplace_back(above, perms);
      std::filesystem::permissions(above, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    EXPECT_EQ(::chown(folder.path().c_str(), user, user), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
      EXPECT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }
  // Each call draws its picture anew.
  void forgetPictures() {
    for (const char* under : {"Frames", "Sheets", "Render"})
      for (const auto& entry : std::filesystem::directory_iterator(caches / under)) std::filesystem::remove_all(entry);
  }
  ~ConfinedFilm() {
    for (const auto& [above, perms] : reopened) std::filesystem::permissions(above, perms);
  }
  // A server under a limit that leaves the user `room` threads more than it
  // has now (a negative room: as this test's user, under no limit of its
  // own), and on its address space; without `bound`, one that opens films;
  // in a control group's folder, when given; with `more` in its environment.
  std::unique_ptr<LiveServer> serve(long room, rlim_t addressSpace = RLIM_INFINITY, bool bound = true,
                                    const std::string& group = {}, const std::vector<std::string>& more = {}) {
    std::vector<std::string> environment = {
        "KORVESSAN_TESTING=1",
        "PATH=/usr/bin:/bin",
        "HOME=" + home.string(),
        "TMPDIR=" + (home / "tmp").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_STATE_HOME=" + (home / "state").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "KORVESSAN_LOG_DIR=" + (home / "log").string(),
        "KORVESSAN_CACHE_DIR=" + (folder / "caches").string(),
        "KORVESSAN_LIBRARY_PATH=" + (folder / "projects.sqlite").string(),
    };
    environment.insert(environment.end(), more.begin(), more.end());
    const rlim_t limit = room < 0 ? RLIM_INFINITY : static_cast<rlim_t>(threadsOfUser(user) + room);
    Confinement confined{limit, room < 0 ? ::getuid() : user, environment};
    confined.addressSpace = addressSpace;
    confined.group = group;
    return std::make_unique<LiveServer>(bound ? path : std::string(), confined);
  }
};

// One call's answer: whether it failed, and its value.
JSONValue answerOf(LiveServer& server, int id, const std::string& tool, const JSONValue& arguments) {
  server.send(callLine(id, tool, arguments));
  const auto line = server.readLine(300s);
  EXPECT_TRUE(line) << tool << " was not answered";
  if (!line) return JSONValue();
  const JSONValue result = json::parse(*line)["result"];
  return JSONValue{{"isError", result["isError"]},
                   {"value", json::parse(result["content"][0]["text"].get<std::string>())}};
}

// A cache folder the server may not read or write: the work that draws or
// hears into it says so, naming the folder and why, and the film's other
// work goes on; once the folder can be used again, frames come back.
TEST(RuntimeServer, ACacheFolderThatCantBeUsedIsSaidAsSuchAndWorkWithoutItGoesOn) {
  ConfinedFilm film;
  const std::filesystem::path caches = film.folder / "caches";
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "unusable as the server starts" : "made unusable while it serves");
    std::filesystem::permissions(caches, before ? std::filesystem::perms::none : std::filesystem::perms::owner_all);
    auto server = film.serve(5000);
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    if (!before) {
      EXPECT_EQ(answerOf(*server, 1, "korvessan_frame", JSONValue{{"time", 1}})["isError"], false);
      std::filesystem::permissions(caches, std::filesystem::perms::none);
    }
    const std::string refusal = "Korvessan’s cache folder " + caches.string() +
                                " can’t be used (permission denied), so this wasn’t done. Make it a folder this "
                                "program can read and write, or set KORVESSAN_CACHE_DIR to one that is.";
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSONValue>>{
             {"korvessan_frame", {{"time", 2}}},
             {"korvessan_measure_audio", {{"assetID", "asset-a"}, {"levels", {{"start", 0}, {"end", 2}}}}}}) {
      SCOPED_TRACE(tool);
      EXPECT_EQ(answerOf(*server, 2, tool, arguments),
                (JSONValue{{"isError", true}, {"value", {{"code", "cache_unavailable"}, {"message", refusal}}}}));
    }
    const JSONValue note = answerOf(*server, 3, "korvessan_add_comment", JSONValue{{"text", "still noted"}});
    EXPECT_EQ(note["isError"], false) << json::dump(note);
    EXPECT_EQ(answerOf(*server, 4, "korvessan_inspect", JSONValue::object())["isError"], false);
    std::filesystem::permissions(caches, std::filesystem::perms::owner_all);
    const JSONValue frame = answerOf(*server, 5, "korvessan_frame", JSONValue{{"time", 3}});
    EXPECT_EQ(frame["isError"], false) << json::dump(frame);
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
}

// Work already under way when the cache folder is replaced by a file, or
// made unreadable: the frames and contact sheets in flight, and a
// transcription job held in its model's download meanwhile, each end made or
// refused as the cache folder that can't be used, with its sentence, never
// as a failure of another kind; once the folder is back, frames are made.
TEST(RuntimeServer, WorkUnderWayWhenTheCacheFolderGoesIsRefusedAsTheCacheFolders) {
  ConfinedFilm film;
  const std::filesystem::path caches = film.folder / "caches", away = film.folder / "caches-away";
  // The speech model's download, held until the harm is done, then sent
  // wrong twice: the job goes on without it, to the take's sound.
  HubStandIn hub({{"facebook/wav2vec2-base-960h",
                   {{"config.json", "{}" + std::string(100'000, ' ')},
                    {"vocab.json", "{}"},
                    {"model.safetensors", std::string(1'000'000, 'w')}}}});
  hub.step = 1000;
  struct Case {
    const char* name;
    std::function<void()> harm, mend;
    const char* why;
  };
  const Case cases[] = {
      {"replaced by a file",
       [&] {
         std::filesystem::rename(caches, away);
         std::ofstream(caches) << "not a folder";
         EXPECT_EQ(::chown(caches.c_str(), film.user, film.user), 0);
       },
       [&] {
         std::filesystem::remove(caches);
         std::filesystem::rename(away, caches);
       },
       "it isn’t a folder"},
      {"made unreadable", [&] { std::filesystem::permissions(caches, std::filesystem::perms::none); },
       [&] { std::filesystem::permissions(caches, std::filesystem::perms::owner_all); }, "permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = film.serve(5000, RLIM_INFINITY, true, {},
                             {"HF_ENDPOINT=" + hub.endpoint(), "HF_HUB_CACHE=" + (film.home / "hub").string()});
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    EXPECT_EQ(answerOf(*server, 1, "korvessan_frame", JSONValue{{"time", 0.5}})["isError"], false);
    film.forgetPictures();
    hub.hold();
    hub.spoiled = 2;
    const int64_t sentBefore = hub.bytesSent();
    const JSONValue started = answerOf(*server, 2, "korvessan_transcribe", JSONValue{{"assetID", "asset-a"}});
    ASSERT_EQ(started["isError"], false) << json::dump(started);
    ASSERT_TRUE(hub.waitForSent(sentBefore + 1)) << "the job didn't reach its model's download";
    int id = 10;
    for (double time : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75})
      server->send(callLine(id++, "korvessan_frame", JSONValue{{"time", time}, {"maxDimension", 1920}}));
    for (int end : {3, 4})
      server->send(callLine(id++, "korvessan_contact_sheet",
                            JSONValue{{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", end}}}}));
    // The first answer is made: the others are past their calls' look at
    // the folder, waiting their turn to draw.
    const auto first = server->readLine(300s);
    ASSERT_TRUE(first) << "the server ended with " << server->waitForExit(5s);
    EXPECT_NE(json::parse(*first)["result"]["isError"], true) << *first;
    c.harm();
    hub.release();
    const std::string refusal = "Korvessan’s cache folder " + caches.string() + " can’t be used (" + c.why +
                                "), so this wasn’t done. Make it a folder this program can read and write, or set "
                                "KORVESSAN_CACHE_DIR to one that is.";
    std::map<std::string, int> outcomes;
    for (int answered = 1; answered < 10; ++answered) {
      const auto line = server->readLine(300s);
      ASSERT_TRUE(line) << answered << " answered; the server ended with " << server->waitForExit(5s);
      const JSONValue result = json::parse(*line)["result"];
      const JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
      if (result["isError"] != true) {
        ++outcomes["made"];
        continue;
      }
      ++outcomes[value["code"].get<std::string>()];
      EXPECT_EQ(value, (JSONValue{{"code", "cache_unavailable"}, {"message", refusal}})) << *line;
    }
    EXPECT_EQ(outcomes["made"] + outcomes["cache_unavailable"], 9) << json::dump(JSONValue(outcomes));
    JSONValue job = started["value"];
    for (int call = 30; job["status"] == "running" && call < 100; ++call)
      job = answerOf(*server, call, "korvessan_job", JSONValue{{"jobID", job["id"]}, {"wait", 30}})["value"];
    EXPECT_EQ(job["status"], "failed") << json::dump(job);
    EXPECT_EQ(job.value("errorCode", JSONValue()), "cache_unavailable") << json::dump(job);
    EXPECT_EQ(job.value("error", JSONValue()), refusal) << json::dump(job);
    c.mend();
    const JSONValue frame = answerOf(*server, 100, "korvessan_frame", JSONValue{{"time", 3}});
    EXPECT_EQ(frame["isError"], false) << json::dump(frame);
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
  EXPECT_EQ(hub.spoiled, 0);
}

// A film library the server may not write: the library is the list of
// films, not the films, so a film opens, is made and answers its calls the
// same whether it was opened or named by projectPath; the list itself says
// in the program's words why it can't be read when it can't be opened.
TEST(RuntimeServer, AFilmLibraryThatCantBeWrittenKeepsNoFilmFromOpening) {
  ConfinedFilm film;
  const std::filesystem::path library = film.folder / "projects.sqlite";
  {
    // The film listed once, then the library made read-only.
    auto server = film.serve(5000, RLIM_INFINITY, false);
    handshake(*server);
    EXPECT_EQ(answerOf(*server, 1, "korvessan_open_project", JSONValue{{"path", film.path}})["isError"], false);
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
  std::filesystem::permissions(library, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "a server for the film" : "a server that opens films");
    auto server = film.serve(5000, RLIM_INFINITY, bound);
    handshake(*server);
    const JSONValue opened = answerOf(*server, 1, "korvessan_open_project", JSONValue{{"path", film.path}});
    EXPECT_EQ(opened["isError"], false) << json::dump(opened);
    EXPECT_EQ(opened["value"]["projectPath"], film.path);
    const JSONValue note = answerOf(*server, 2, "korvessan_add_comment",
                                    JSONValue{{"projectPath", film.path}, {"text", bound ? "bound" : "open"}});
    EXPECT_EQ(note["isError"], false) << json::dump(note);
    const JSONValue listed = answerOf(*server, 3, "korvessan_projects", JSONValue::object());
    EXPECT_EQ(listed["isError"], false) << json::dump(listed);
    EXPECT_EQ(listed["value"]["projects"].size(), 1u) << json::dump(listed);
    if (!bound) {
      // A film made where it can't be listed: the call fails with the
      // library's words, and the film is made and opens by its path.
      const std::string other = (film.folder / "Other.korvessan").string();
      const JSONValue made =
          answerOf(*server, 4, "korvessan_create_project", JSONValue{{"path", other}, {"name", "Other"}});
      EXPECT_EQ(
          made,
          (JSONValue{{"isError", true},
                     {"value",
                      {{"code", "library_unwritable"},
                       {"message", "The film library at " + library.string() + " can’t be written, so the film at " +
                                       other + " isn’t listed in it; the film itself is open."}}}}));
      EXPECT_EQ(answerOf(*server, 5, "korvessan_open_project", JSONValue{{"path", other}})["value"]["projectPath"],
                other);
    }
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
  // A library that can't even be made.
  std::filesystem::remove(library);
  std::filesystem::permissions(film.folder.path(), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec |
                                                       std::filesystem::perms::others_exec);
  auto server = film.serve(5000, RLIM_INFINITY, false);
  handshake(*server);
  EXPECT_EQ(answerOf(*server, 1, "korvessan_open_project", JSONValue{{"path", film.path}})["isError"], false);
  const std::string third = (film.folder / "sub" / "Third.korvessan").string();
  std::filesystem::permissions(film.folder.path(), std::filesystem::perms::owner_all);
  std::filesystem::create_directories(film.folder / "sub");
  if (film.root) EXPECT_EQ(::chown((film.folder / "sub").c_str(), film.user, film.user), 0);
  std::filesystem::permissions(film.folder.path(), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec |
                                                       std::filesystem::perms::others_exec);
  const JSONValue made =
      answerOf(*server, 3, "korvessan_create_project", JSONValue{{"path", third}, {"name", "Third"}});
  EXPECT_EQ(made["isError"], true) << json::dump(made);
  EXPECT_EQ(made["value"]["code"], "library_unavailable") << json::dump(made);
  EXPECT_NE(json::dump(made).find("The film itself is made at " + third + ": open it by its path."), std::string::npos)
      << json::dump(made);
  EXPECT_EQ(answerOf(*server, 4, "korvessan_inspect", JSONValue{{"projectPath", third}})["value"]["projectPath"],
            third);
  EXPECT_EQ(answerOf(*server, 2, "korvessan_projects", JSONValue::object()),
            (JSONValue{{"isError", true},
                       {"value",
                        {{"code", "library_unavailable"},
                         {"message", "The film library at " + library.string() +
                                         " can’t be opened (it can’t be written), so no film can be listed. Make its "
                                         "folder one this program can write, or set KORVESSAN_LIBRARY_PATH to one "
                                         "that is."}}}}));
  server->closeInput();
  EXPECT_EQ(server->waitForExit(60s), 0);
  std::filesystem::permissions(film.folder.path(), std::filesystem::perms::owner_all);
}

// The render worker `server` started, or 0.
pid_t renderWorkerOf(pid_t server) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string words = korvessan::testing::readProcFile(entry.path() / "cmdline");
    if (words.find(std::string("\0render-worker", 14)) == std::string::npos) continue;
    const std::string line = korvessan::testing::readProcFile(entry.path() / "stat");
    if (line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == server) return std::stoi(entry.path().filename().string());
  }
  return 0;
}

// A process's threads by name, for a failure's message.
std::string threadNamesOf(pid_t pid) {
  std::map<std::string, int> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    ++names[name];
  }
  std::string out;
  for (const auto& [name, count] : names) out += fmt::format("{} {}; ", name, count);
  return out;
}

// What a call's answer was: "made", or its error's code; "unanswered"
// when no answer came.
std::string outcomeOf(const std::optional<std::string>& line) {
  if (!line) return "unanswered";
  const JSONValue result = json::parse(*line)["result"];
  if (result["isError"] != true) return "made";
  const JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
  EXPECT_FALSE(value["message"].get<std::string>().empty());
  return value["code"].get<std::string>();
}

// Frames and contact sheets under limits that leave the server 20, 30 and
// 60 threads: every library pool the pictures call on takes its threads
// from a share of the limit, so a thread that can't start is a call refused
// with a sentence, never the server's end, and a frame whose row threads
// can't all start draws with fewer, never waits out its limit.
TEST(RuntimeServer, PicturesUnderATightThreadLimitAreAnsweredAndTheServerLives) {
  ConfinedFilm film;
  const struct {
    const char* name;
    const char* tool;
    JSONValue arguments;
  } calls[] = {
      {"a frame at the film's own size", "korvessan_frame", {{"time", 1}, {"maxDimension", 1920}}},
      {"a contact sheet",
       "korvessan_contact_sheet",
       {{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 4}}}}},
  };
  for (long room : {20L, 30L, 60L}) {
    for (const auto& c : calls) {
      SCOPED_TRACE(fmt::format("{} with room for {} threads", c.name, room));
      auto server = film.serve(room);
      handshake(*server);
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
        return;
      }
      std::map<std::string, int> outcomes;
      for (int id = 1; id <= 3; ++id) {
        film.forgetPictures();
        server->send(callLine(id, c.tool, c.arguments));
        // A hang guard past the frame's own limit, so a stall shows as its answer.
        const std::optional<std::string> line = server->readLine(300s);
        const std::string outcome = outcomeOf(line);
        ++outcomes[outcome];
        EXPECT_TRUE(outcome == "made" || outcome == "threads_unavailable" || outcome == "busy")
            << (line ? line->substr(0, 400) : "the server ended with " + std::to_string(server->waitForExit(5s)));
        if (!line) break;
      }
      server->send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
      auto pong = server->readLine(60s);
      ASSERT_TRUE(pong) << "the server ended with " << server->waitForExit(5s);
      EXPECT_EQ(json::parse(*pong)["id"], "after");
      server->closeInput();
      EXPECT_EQ(server->waitForExit(60s), 0);
    }
    // Frames and contact sheets at once, each sheet labelled anew: the
    // labels' font matching wants a thread of its own too.
    SCOPED_TRACE(fmt::format("frames and contact sheets at once with room for {} threads", room));
    auto server = film.serve(room);
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    film.forgetPictures();
    const int together = 8;
    for (int id = 1; id <= together; ++id)
      server->send(
          id % 2 ? callLine(id, "korvessan_frame", JSONValue{{"time", 0.5 * id}, {"maxDimension", 1920}})
                 : callLine(
                       id, "korvessan_contact_sheet",
                       JSONValue{{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 0.5 * id}}}}));
    for (int answered = 0; answered < together; ++answered) {
      const std::optional<std::string> line = server->readLine(300s);
      const std::string outcome = outcomeOf(line);
      EXPECT_TRUE(outcome == "made" || outcome == "threads_unavailable" || outcome == "busy")
          << (line ? line->substr(0, 400) : "the server ended with " + std::to_string(server->waitForExit(5s)));
      if (!line) break;
    }
    server->send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
    auto pong = server->readLine(60s);
    ASSERT_TRUE(pong) << "the server ended with " << server->waitForExit(5s);
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
}

// Once a frame and a contact sheet are made under a limit that leaves the
// server 80 threads, its pools and its render worker's give their threads
// back as they fall idle, and a batch of reads is answered as a fresh
// server's is: each read whole.
TEST(RuntimeServer, IdlePoolsGiveTheirThreadsBackUnderAThreadLimit) {
  ConfinedFilm film;
  auto server = film.serve(80);
  handshake(*server);
  if (::testing::Test::HasFatalFailure()) {
    ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
    return;
  }
  int nextID = 1;
  // Every read of a batch of `calls`, answered with the film.
  const auto readBatch = [&](int calls) {
    std::string batch = "[";
    for (int i = 0; i < calls; ++i)
      batch += (i > 0 ? "," : "") + callLine(nextID++, "korvessan_inspect", JSONValue::object());
    server->send(batch + "]");
    std::map<std::string, int> outcomes;
    std::optional<std::string> line = server->readLine(300s);
    EXPECT_TRUE(line) << "the batch was not answered";
    if (!line) return outcomes;
    for (const JSONValue& answer : json::parse(*line)) {
      const JSONValue result = answer["result"];
      if (result["isError"] != true) {
        ++outcomes["inspected"];
        continue;
      }
      ++outcomes[json::parse(result["content"][0]["text"].get<std::string>())["code"].get<std::string>()];
    }
    return outcomes;
  };
  // Once idle: the user's threads stop falling as the pools let theirs go.
  const auto settle = [&] {
    long last = threadsOfUser(film.user);
    for (auto until = Clock::now() + 240s, quiet = Clock::now(); Clock::now() < until && Clock::now() - quiet < 20s;) {
      std::this_thread::sleep_for(500ms);
      const long now = threadsOfUser(film.user);
      if (now < last) quiet = Clock::now();
      last = now;
    }
  };
  // A frame scaled down draws without the plain picture's rows: the render
  // worker, its drawing and its decoder start, and the tools are loaded.
  server->send(callLine(nextID++, "korvessan_frame", JSONValue{{"time", 2}}));
  EXPECT_EQ(outcomeOf(server->readLine(300s)), "made");
  const pid_t worker = renderWorkerOf(server->pid());
  ASSERT_GT(worker, 0) << "no render worker drew the frame";
  settle();
  const long serverBefore = threadsOf(server->pid()), workerBefore = threadsOf(worker);
  const std::string namesBefore = "server: " + threadNamesOf(server->pid()) + " worker: " + threadNamesOf(worker);
  server->send(callLine(nextID++, "korvessan_frame", JSONValue{{"time", 1}, {"maxDimension", 1920}}));
  EXPECT_EQ(outcomeOf(server->readLine(300s)), "made");
  server->send(callLine(nextID++, "korvessan_contact_sheet",
                        JSONValue{{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 4}}}}));
  EXPECT_EQ(outcomeOf(server->readLine(300s)), "made");
  ASSERT_EQ(renderWorkerOf(server->pid()), worker) << "the render worker was replaced";
  settle();
  SCOPED_TRACE("idle before the pictures, " + namesBefore +
               "; idle after them, server: " + threadNamesOf(server->pid()) + " worker: " + threadNamesOf(worker));
  // A thread or two may be on its way out; a pool that met slow reads on a
  // busy machine lets its threads go only after its idle minute, which the
  // settling above may not wait out.
  for (auto until = Clock::now() + 120s;
       Clock::now() < until && (threadsOf(server->pid()) > serverBefore + 2 || threadsOf(worker) > workerBefore + 2);)
    std::this_thread::sleep_for(500ms);
  EXPECT_LE(threadsOf(server->pid()), serverBefore + 2);
  EXPECT_LE(threadsOf(worker), workerBefore + 2);
  const std::map<std::string, int> after = readBatch(1024);
  EXPECT_EQ(after.count("inspected") ? after.at("inspected") : 0, 1024) << json::dump(JSONValue(after));
  server->closeInput();
  EXPECT_EQ(server->waitForExit(60s), 0);
}

using korvessan::testing::PidsGroup;

// A control group's limit on its tasks (a container's --pids-limit, a
// unit's TasksMax) is shared out as the user's thread limit is: with 20, 40
// and 60 tasks for the server and every program it starts, frames and
// contact sheets are answered, made or refused with a sentence, and reads
// and notes after them are answered, where the pools took the whole limit
// and kept it (and at 20 the server ended).
TEST(RuntimeServer, PicturesUnderAControlGroupsTaskLimitAreAnsweredAndTheServerLives) {
  ConfinedFilm film;
  for (int tasks : {20, 40, 60}) {
    SCOPED_TRACE(fmt::format("{} tasks", tasks));
    PidsGroup group;
    if (group.path().empty()) GTEST_SKIP() << "no pids control group can be made here";
    group.limit(tasks);
    // The group's limit alone holds it (root is exempt from the user's).
    auto server = film.serve(-1, RLIM_INFINITY, true, group.path().string());
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    int id = 0;
    for (int round = 0; round < 3; ++round)
      for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSONValue>>{
               {"korvessan_frame", {{"time", 1 + round}, {"maxDimension", 1920}}},
               {"korvessan_contact_sheet",
                {{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 1 + round}}}}}}) {
        film.forgetPictures();
        server->send(callLine(++id, tool, arguments));
        const std::optional<std::string> line = server->readLine(300s);
        const std::string outcome = outcomeOf(line);
        EXPECT_TRUE(outcome == "made" || outcome == "threads_unavailable" || outcome == "busy")
            << tool << ": " << (line ? line->substr(0, 400) : "unanswered");
        ASSERT_TRUE(line) << "the server ended with " << server->waitForExit(5s);
      }
    for (int n = 0; n < 3; ++n) {
      server->send(callLine(++id, "korvessan_inspect", JSONValue::object()));
      EXPECT_EQ(outcomeOf(server->readLine(300s)), "made");
      EXPECT_EQ(addComment(*server, ++id, fmt::format("note {} under {}", n, tasks)), (JSONValue{{"ok", true}}));
    }
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
}

// A limit on the tasks of the server's control group that comes to hold it
// while it serves: moved into the group after it started (as cgclassify or
// a container runtime's update does), or the group's limit lowered or raised
// under it. Once the image library has let its idle workers go (the
// program's own pools give theirs way to a thread the limit has no room
// for), they grow within the limit it is under now, as those of a server
// born under it do, and its render worker is begun again under it: with 60
// tasks every picture is made, with 30 each is made or refused with a
// sentence, and reads and notes are answered.
TEST(RuntimeServer, ATaskLimitThatComesWhileTheServerServesIsFollowed) {
  ConfinedFilm film;
  const struct {
    const char* name;
    bool movedIn;
    int before, after;
  } cases[] = {
      {"moved into a group of 60 tasks", true, 60, 60},
      {"moved into a group of 20 tasks", true, 20, 20},
      {"its group's limit lowered from 200 to 60", false, 200, 60},
      {"its group's limit lowered from 200 to 30", false, 200, 30},
      {"its group's limit raised from 20 to 60", false, 20, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PidsGroup group;
    ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
    group.limit(c.before);
    auto server = film.serve(-1, RLIM_INFINITY, true, c.movedIn ? std::string() : group.path().string());
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    int id = 0;
    // Pictures before the limit changes: the pools start what they need.
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSONValue>>{
             {"korvessan_frame", {{"time", 1}, {"maxDimension", 1920}}},
             {"korvessan_contact_sheet",
              {{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 1}}}}}}) {
      film.forgetPictures();
      server->send(callLine(++id, tool, arguments));
      ASSERT_TRUE(server->readLine(300s)) << "the server ended with " << server->waitForExit(5s);
    }
    if (c.movedIn) {
      std::ofstream(group.path() / "cgroup.procs") << server->pid() << "\n";
      ASSERT_NE(korvessan::testing::readProcFile(group.path() / "cgroup.procs").find(std::to_string(server->pid())),
                std::string::npos);
    }
    group.limit(c.after);
    // Idle: the threads of the server and its render worker stop falling, and
    // none of the server's is a worker of the image library, which ends them
    // only after their idle spell, however the limit stands.
    const auto imageWorkers = [](pid_t pid) {
      long workers = 0;
      std::error_code gone;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone))
        workers += korvessan::testing::readProcFile(task.path() / "comm").rfind("libvips worker", 0) == 0;
      return workers;
    };
    long last = threadsOf(server->pid()) + threadsOf(renderWorkerOf(server->pid()));
    for (auto until = Clock::now() + 240s, quiet = Clock::now();
         Clock::now() < until && (Clock::now() - quiet < 15s || imageWorkers(server->pid()) > 0);) {
      std::this_thread::sleep_for(500ms);
      const long now = threadsOf(server->pid()) + threadsOf(renderWorkerOf(server->pid()));
      if (now < last) quiet = Clock::now();
      last = now;
    }
    for (int round = 0; round < 3; ++round)
      for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSONValue>>{
               {"korvessan_frame", {{"time", 1 + round}, {"maxDimension", 1920}}},
               {"korvessan_contact_sheet",
                {{"assetID", "asset-a"}, {"frames", 4}, {"range", {{"start", 0}, {"end", 2 + round}}}}}}) {
        film.forgetPictures();
        server->send(callLine(++id, tool, arguments));
        const std::optional<std::string> line = server->readLine(300s);
        const std::string outcome = outcomeOf(line);
        if (c.after >= 60)
          EXPECT_EQ(outcome, "made") << tool << ": " << (line ? line->substr(0, 400) : "unanswered");
        else
          EXPECT_TRUE(outcome == "made" || outcome == "threads_unavailable" || outcome == "busy")
              << tool << ": " << (line ? line->substr(0, 400) : "unanswered");
        ASSERT_TRUE(line) << "the server ended with " << server->waitForExit(5s);
      }
    for (int n = 0; n < 3; ++n) {
      server->send(callLine(++id, "korvessan_inspect", JSONValue::object()));
      EXPECT_EQ(outcomeOf(server->readLine(300s)), "made");
      EXPECT_EQ(addComment(*server, ++id, fmt::format("note {} of {}", n, c.name)), (JSONValue{{"ok", true}}));
    }
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
}

// A shortage of tasks that passes: while the server's control group leaves
// no room for a render worker (none to start, or one whose libraries can't
// start their threads and end it), a frame is refused as the shortage it is,
// whichever step met it; once the limit is lifted, the next frame is drawn
// by a worker begun anew, where the first refusal was kept for the server's
// life.
TEST(RuntimeServer, AFrameRefusedForWantOfTasksIsDrawnOnceTheLimitIsLifted) {
  ConfinedFilm film;
  const struct {
    const char* name;
    int room;  // tasks the group leaves beyond those it holds: the call's own thread takes one
    std::vector<std::string> environment;
  } cases[] = {
      {"room for the call's thread, none for a worker", 1, {}},
      {"a worker whose BLAS threads can't start", 4, {"OPENBLAS_NUM_THREADS=8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PidsGroup group;
    ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
    auto server = film.serve(-1, RLIM_INFINITY, true, group.path().string(), c.environment);
    handshake(*server);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
      return;
    }
    // A call first, so the call pool has a thread of its own for the frame.
    server->send(callLine(1, "korvessan_inspect", JSONValue::object()));
    ASSERT_EQ(outcomeOf(server->readLine(300s)), "made");
    group.limit(std::stoi(korvessan::testing::readProcFile(group.path() / "pids.current")) + c.room);
    server->send(callLine(2, "korvessan_frame", JSONValue{{"time", 1}}));
    const std::optional<std::string> refused = server->readLine(300s);
    ASSERT_TRUE(refused) << "the server ended with " << server->waitForExit(5s);
    const std::string outcome = outcomeOf(refused);
    EXPECT_TRUE(outcome == "threads_unavailable" || outcome == "busy") << refused->substr(0, 400);
    group.lift();
    film.forgetPictures();
    server->send(callLine(3, "korvessan_frame", JSONValue{{"time", 2}}));
    const std::optional<std::string> drawn = server->readLine(300s);
    EXPECT_EQ(outcomeOf(drawn), "made") << (drawn ? drawn->substr(0, 400) : "unanswered");
    EXPECT_NE(renderWorkerOf(server->pid()), 0) << "no render worker was begun";
    server->closeInput();
    EXPECT_EQ(server->waitForExit(60s), 0);
  }
}

// Exports under limits that leave the server 20 and 30 threads: one that
// can't start a thread it needs fails with the program's own code and a
// sentence naming what couldn't start, not the system's words alone, and
// the server goes on.
TEST(RuntimeServer, AnExportShortOfThreadsSaysSoInItsOwnWords) {
  ConfinedFilm film;
  const std::filesystem::path out = film.folder / "Exports";
  std::filesystem::create_directories(out);
  ASSERT_EQ(::chown(out.c_str(), film.user, film.user), 0);
  for (long room : {20L, 30L}) {
    for (const char* preset : {"h264", "prores"}) {
      SCOPED_TRACE(fmt::format("{} with room for {} threads", preset, room));
      auto server = film.serve(room);
      handshake(*server);
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "the server ended with " << server->waitForExit(5s);
        return;
      }
      const std::string path = (out / fmt::format("Cut-{}-{}.mov", preset, room)).string();
      server->send(callLine(1, "korvessan_export", JSONValue{{"path", path}, {"preset", preset}}));
      auto started = server->readLine(120s);
      ASSERT_TRUE(started) << "the server ended with " << server->waitForExit(5s);
      const JSONValue result = json::parse(*started)["result"];
      const JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
      JSONValue job = value;
      if (result["isError"] == true) {
        EXPECT_EQ(value["code"], "threads_unavailable") << *started;
      } else {
        const std::string id = value["id"].get<std::string>();
        for (int call = 2; job["status"] == "running" && call < 200; ++call) {
          server->send(callLine(call, "korvessan_job", JSONValue{{"jobID", id}, {"wait", 5}}));
          auto line = server->readLine(120s);
          ASSERT_TRUE(line) << "the server ended with " << server->waitForExit(5s);
          job = json::parse(json::parse(*line)["result"]["content"][0]["text"].get<std::string>());
        }
        EXPECT_NE(job["status"], "running") << json::dump(job);
        if (job["status"] == "failed") {
          EXPECT_EQ(job.value("errorCode", JSONValue()), "threads_unavailable") << json::dump(job);
          const std::string error = job.value("error", JSONValue("")).get<std::string>();
          EXPECT_NE(error.find("Korvessan couldn’t start a thread for "), std::string::npos) << error;
        }
      }
      server->send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
      auto pong = server->readLine(60s);
      ASSERT_TRUE(pong) << "the server ended with " << server->waitForExit(5s);
      server->closeInput();
      EXPECT_EQ(server->waitForExit(60s), 0);
    }
  }
}

// Frames and contact sheets by the hundred under a limit on the server's
// address space (and its render worker's): a call that can't get the memory
// or the thread it needs is answered "busy" or "threads_unavailable" with a
// sentence, never as a picture that couldn't be written, a frame that
// couldn't be read or a clock that couldn't be made, and the server goes on
// to answer the next line.
TEST(RuntimeServer, PicturesPastTheMemoryThereIsAreAnsweredAsTheMachinesShortage) {
  WritingFilm film;
  const struct {
    const char* name;
    const char* tool;
    JSONValue arguments;
    rlim_t gigabytes;
  } cases[] = {
      {"frames of the cut in 3 GB", "korvessan_frame", {{"time", 1}, {"maxDimension", 1920}}, 3},
      {"frames of the cut in 4 GB", "korvessan_frame", {{"time", 1}, {"maxDimension", 1920}}, 4},
      {"contact sheets of the take in 3 GB",
       "korvessan_contact_sheet",
       {{"assetID", "asset-a"}, {"frames", 36}, {"range", {{"start", 0}, {"end", 4}}}},
       3},
      {"contact sheets of the take in 4 GB",
       "korvessan_contact_sheet",
       {{"assetID", "asset-a"}, {"frames", 36}, {"range", {{"start", 0}, {"end", 4}}}},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Confinement confined{RLIM_INFINITY, ::getuid(), thisEnvironment()};
    confined.addressSpace = c.gigabytes << 30;
    LiveServer server(film.path, confined);
    handshake(server);
    const int calls = 512;
    for (int id = 1; id <= calls; ++id) server.send(callLine(id, c.tool, c.arguments));
    std::map<std::string, int> outcomes;
    for (int answered = 0; answered < calls; ++answered) {
      auto line = server.readLine(300s);
      ASSERT_TRUE(line) << answered << " answered";
      JSONValue result = json::parse(*line)["result"];
      if (result["isError"] != true) {
        ++outcomes["made"];
        continue;
      }
      JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
      const std::string code = value["code"].get<std::string>();
      EXPECT_TRUE(code == "busy" || code == "threads_unavailable") << json::dump(value);
      EXPECT_FALSE(value["message"].get<std::string>().empty());
      ++outcomes[code];
    }
    server.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
    auto pong = server.readLine(60s);
    ASSERT_TRUE(pong);
    EXPECT_EQ(json::parse(*pong)["id"], "after");
  }
}

// The process groups of `parent`'s children but its own, from /proc.
std::set<pid_t> childGroupsOf(pid_t parent) {
  std::set<pid_t> groups;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t after = line.rfind(')');
    if (after == std::string::npos) continue;
    std::istringstream rest(line.substr(after + 2));
    char state = 0;
    pid_t ppid = 0, group = 0;
    if (!(rest >> state >> ppid >> group) || ppid != parent || group == ::getpgid(parent)) continue;
    // The server's own reaper is no program of its calls.
    const std::string words = korvessan::testing::readProcFile(entry.path() / "cmdline");
    if (words.find(std::string("\0reap\0", 6)) != std::string::npos) continue;
    groups.insert(group);
  }
  return groups;
}

// However a server ends, the programs its calls started end with it: by its
// own ending, or, killed outright, by its reaper. Stopped where they stand
// (SIGSTOP), they would otherwise outlive it for good. The test takes them
// in when the server goes, to see.
// Under a small limit on its address space the server starts (its libraries'
// pools don't reserve the limit away), and a frame is drawn or answered as
// the machine's shortage, never as a computer without drivers or a renderer
// that failed; with two gigabytes, drawn.
TEST(RuntimeServer, AFrameUnderASmallAddressSpaceIsDrawnOrAnsweredAsTheShortage) {
  WritingFilm film;
  const struct {
    rlim_t megabytes;
    bool drawn;
  } cases[] = {{700, false}, {1000, false}, {2000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.megabytes) + " MB");
    Confinement confined{RLIM_INFINITY, ::getuid(), thisEnvironment()};
    confined.addressSpace = c.megabytes << 20;
    LiveServer server(film.path, confined);
    handshake(server);
    server.send(callLine(1, "korvessan_frame", JSONValue{{"time", 1}}));
    auto line = server.readLine(120s);
    ASSERT_TRUE(line) << "the frame was not answered; the server ended with " << server.waitForExit(5s);
    const JSONValue result = json::parse(*line)["result"];
    const JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
    if (c.drawn) {
      EXPECT_EQ(result["isError"], false) << json::dump(value);
    } else if (result["isError"] == true) {
      const std::string code = value["code"].get<std::string>();
      EXPECT_TRUE(code == "busy" || code == "threads_unavailable") << json::dump(value);
    }
    server.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
    auto pong = server.readLine(60s);
    ASSERT_TRUE(pong);
    EXPECT_EQ(json::parse(*pong)["id"], "after");
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
  }
}

// Under a small address space and a limit on the user's threads at once,
// the render worker starts on the few threads it is given, and its decoder,
// short of memory for its pictures, drops them without a word: each frame is
// answered as the machine's shortage, never as a source frame missing from
// the edit.
TEST(RuntimeServer, AFrameShortOfMemoryUnderAThreadLimitIsAnsweredAsTheShortage) {
  for (long room : {20L, 40L, 80L}) {
    SCOPED_TRACE(std::to_string(room) + " threads");
    ConfinedFilm film;
    auto server = film.serve(room, rlim_t(700) << 20);
    handshake(*server);
    for (int time = 0; time < 4; ++time) {
      server->send(callLine(time + 1, "korvessan_frame", JSONValue{{"time", time}}));
      auto line = server->readLine(180s);
      ASSERT_TRUE(line) << "the frame was not answered; the server ended with " << server->waitForExit(5s);
      const JSONValue result = json::parse(*line)["result"];
      if (result["isError"] != true) continue;
      const JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
      const std::string code = value["code"].get<std::string>();
      EXPECT_TRUE(code == "busy" || code == "threads_unavailable") << json::dump(value);
    }
    server->send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
    auto pong = server->readLine(60s);
    ASSERT_TRUE(pong);
    EXPECT_EQ(json::parse(*pong)["id"], "after");
    server->closeInput();
    EXPECT_EQ(server->waitForExit(30s), 0);
  }
}

// The children of `parent`, from its threads' own lists: a child is there
// from the moment it is made, before its program has begun.
std::set<pid_t> childrenOf(pid_t parent) {
  std::set<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
    std::istringstream list(korvessan::testing::readProcFile(task.path() / "children"));
    for (pid_t child; list >> child;) children.insert(child);
  }
  return children;
}

// Calls that each start a program while the ending comes. The test stops
// every program the moment it is made, some before their program has begun
// (their start is then held up), and signals the ending after the first:
// whatever moment each start had reached, none outlives the server, neither
// by its ending nor by its reaper after it.
TEST(RuntimeServer, ProgramsStartingAsTheServerEndsEndWithIt) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  WritingFilm film;
  const JSONValue endless = {{"code", "while (true) {}"}, {"does", "Waiting"}};
  constexpr int rounds = 6, calls = 4;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    LiveServer server(film.path);
    handshake(server);
    const pid_t pid = server.pid();
    // Its reaper, there since it began.
    const std::set<pid_t> before = childrenOf(pid);
    for (int call = 0; call < calls; ++call) server.send(callLine(call + 1, "korvessan_run", endless));
    // Each program as it was made, by a pidfd, so a reused id is not taken for it.
    std::map<pid_t, int> made;
    bool signalled = false;
    for (auto until = Clock::now() + 60s; Clock::now() < until && !hasEnded(pid);) {
      for (pid_t child : childrenOf(pid)) {
        if (before.count(child) || made.count(child)) continue;
        const int pidfd = ProcessGroups::openPidfd(child);
        if (pidfd < 0) continue;
        made[child] = pidfd;
        ProcessGroups::signalPidfd(pidfd, SIGSTOP);
        if (!signalled) signalled = ::kill(pid, SIGTERM) == 0;
      }
    }
    ASSERT_TRUE(signalled) << "no call started a program: " << server.readLine(1s).value_or("");
    EXPECT_EQ(server.waitForExit(60s), 128 + SIGTERM);
    // Once the server has gone, its reaper stops what it was told of.
    auto living = [&made] {
      std::vector<int> left;
      for (const auto& [child, pidfd] : made)
        if (ProcessGroups::leaderRunning(pidfd)) left.push_back(pidfd);
      return left;
    };
    for (auto until = Clock::now() + 20s; Clock::now() < until && !living().empty();) std::this_thread::sleep_for(10ms);
    const std::vector<int> outlived = living();
    EXPECT_TRUE(outlived.empty()) << outlived.size() << " of " << made.size() << " programs outlived the server";
    for (int pidfd : outlived) ProcessGroups::signalPidfd(pidfd, SIGKILL);
    for (const auto& [child, pidfd] : made) {
      // Those the server left behind are ours now.
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
      ::close(pidfd);
    }
  }
}

TEST(RuntimeServer, AnEndingStopsTheProgramsItsCallsStarted) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  WritingFilm film;
  for (const auto& [name, signal] :
       {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT}, std::pair{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(name);
    LiveServer server(film.path);
    handshake(server);
    server.send(callLine(1, "korvessan_graphic", {{"name", "title"}, {"note", "unasked"}}));
    std::set<pid_t> groups;
    for (auto until = Clock::now() + 120s; Clock::now() < until && groups.empty();) {
      groups = childGroupsOf(server.pid());
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(groups.empty()) << "the call started no program: " << server.readLine(1s).value_or("");
    for (pid_t group : groups) ::kill(-group, SIGSTOP);
    ::kill(server.pid(), signal);
    EXPECT_EQ(server.waitForExit(60s), 128 + signal);
    std::set<pid_t> outlived = groups;
    for (auto until = Clock::now() + 20s; Clock::now() < until && !outlived.empty();) {
      std::erase_if(outlived, [](pid_t group) {
        while (::waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        return ::kill(-group, 0) != 0 && errno == ESRCH;
      });
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(outlived.empty()) << outlived.size() << " of " << groups.size() << " programs outlived the server";
    for (pid_t group : outlived) {
      ::kill(-group, SIGKILL);
      while (::waitpid(-group, nullptr, 0) > 0) {
      }
    }
  }
}

// How one server with scripts waiting for an engine ended.
struct EngineRound {
  bool ended = false;   // it exited (for a cancel: once every call was answered)
  double seconds = 0;   // from the ending's start to its exit
  size_t answered = 0;  // calls answered after a cancel of each
  size_t programs = 0;  // engines it started
  size_t outlived = 0;  // of them, still running 20 s after it ended
};

enum class EngineEnding { inputEnd, sigterm, cancel };

// A server whose script calls are more than its engines: the first run on,
// the rest wait for an engine; then the ending comes.
EngineRound endWhileScriptsWait(const std::string& film, EngineEnding ending, int calls) {
  const JSONValue endless = {{"code", "while (true) {}"}, {"does", "Waiting"}};
  EngineRound round;
  LiveServer server(film);
  // Five servers start at once beside the rest of the suite: a start takes seconds there.
  handshake(server, std::chrono::seconds(120));
  const pid_t pid = server.pid();
  const std::set<pid_t> before = childrenOf(pid);
  std::map<pid_t, int> made;  // each engine by a pidfd, so a reused id is not taken for it
  auto collect = [&] {
    for (pid_t child : childrenOf(pid)) {
      if (before.count(child) || made.count(child)) continue;
      const int pidfd = ProcessGroups::openPidfd(child);
      if (pidfd >= 0) made[child] = pidfd;
    }
  };
  for (int call = 0; call < calls; ++call) server.send(callLine(call + 1, "korvessan_run", endless));
  // The engines at once are running: the calls after them wait for one.
  for (auto until = Clock::now() + 120s; Clock::now() < until && made.size() < 2;) {
    collect();
    std::this_thread::sleep_for(2ms);
  }
  const auto start = Clock::now();
  int status = -1;
  switch (ending) {
    case EngineEnding::inputEnd:
      server.closeInput();
      break;
    case EngineEnding::sigterm:
      ::kill(pid, SIGTERM);
      break;
    case EngineEnding::cancel:
      for (int call = 0; call < calls; ++call)
        server.send(json::dump(JSONValue{{"jsonrpc", "2.0"},
                                         {"method", "notifications/cancelled"},
                                         {"params", {{"requestId", call + 1}, {"reason", "ending"}}}}));
      // A hang is minutes; a machine busy with builds takes seconds.
      while (round.answered < static_cast<size_t>(calls) && server.readLine(60s)) ++round.answered;
      server.closeInput();
      break;
  }
  for (auto until = Clock::now() + 60s; Clock::now() < until && status == -1;) {
    collect();
    status = server.waitForExit(20ms);
  }
  round.ended = status != -1 && (ending != EngineEnding::cancel || round.answered == static_cast<size_t>(calls));
  round.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  round.programs = made.size();
  auto living = [&made] {
    size_t left = 0;
    for (const auto& [child, pidfd] : made) left += ProcessGroups::leaderRunning(pidfd);
    return left;
  };
  for (auto until = Clock::now() + 20s; Clock::now() < until && living() > 0;) std::this_thread::sleep_for(10ms);
  round.outlived = living();
  for (const auto& [child, pidfd] : made) {
    ProcessGroups::signalPidfd(pidfd, SIGKILL);
    // Those the server left behind are this process's now; reaped by their
    // pidfd, so another round's server is never taken for one.
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
  }
  return round;
}

// Scripts waiting for an engine while the ending comes, at each ending a
// server has: its input closed (how an MCP client ends it), SIGTERM, and a
// client's cancel of every call. Fifty rounds each, a few servers at once: a
// wait that lets go of its engine slot as the stop comes never holds the
// server, which ends (or answers every cancelled call) and leaves no engine
// running.
TEST(RuntimeServer, ScriptsWaitingForAnEngineNeverHoldTheServerAtItsEnding) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  HeldFilm film;
  ScopedEnv engines{"KORVESSAN_SCRIPT_ENGINES", "2"};
  ScopedEnv seconds{"KORVESSAN_SCRIPT_SECONDS", "600"};
  constexpr int rounds = 50, calls = 6, together = 5;
  for (const auto& [name, ending] :
       {std::pair{"end of input", EngineEnding::inputEnd}, std::pair{"SIGTERM", EngineEnding::sigterm},
        std::pair{"a cancel of each call", EngineEnding::cancel}}) {
    SCOPED_TRACE(name);
    const EngineEnding how = ending;
    std::vector<EngineRound> results(rounds);
    std::atomic<int> next = 0;
    std::vector<std::thread> servers;
    for (int i = 0; i < together; ++i)
      servers.emplace_back([&] {
        for (int r; (r = next++) < rounds;) results[r] = endWhileScriptsWait(film.path, how, calls);
      });
    for (auto& thread : servers) thread.join();
    int held = 0, leftBehind = 0, started = 0;
    double slowest = 0;
    for (const EngineRound& round : results) {
      held += !round.ended;
      leftBehind += round.outlived > 0;
      started += round.programs >= 2;
      if (round.ended) slowest = std::max(slowest, round.seconds);
    }
    std::cout << name << ": " << rounds - held << " of " << rounds << " ended, the slowest in "
              << fmt::format("{:.2f}", slowest) << " s" << std::endl;
    EXPECT_EQ(started, rounds) << "rounds whose engines at once didn't all start";
    EXPECT_EQ(held, 0) << "rounds whose server was held at its ending";
    EXPECT_EQ(leftBehind, 0) << "rounds that left an engine running";
  }
}

}  // namespace
}  // namespace korvessan::testing
