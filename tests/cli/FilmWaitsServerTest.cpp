// `korvessan mcp` opening films another program holds, over raw pipes: a
// film held keeps no call on another film waiting, the calls on it wait for
// its one open within their own limit, and a film library another program
// holds costs an open one limit in all.

#include "LiveServer.hpp"
#include "Subprocess.hpp"

#include "../support/PidsGroup.hpp"
#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvessan::testing {
namespace film_waits_server_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder with its own film library, log and caches.
struct Films {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  fs::path make(const std::string& name) {
    const fs::path film = folder / (name + ".korvessan");
    ProjectStore::create(film, name);
    return film;
  }
  std::string log() {
    std::ifstream in(folder / "logs" / "Korvessan.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The sqlite3 shell holding databases (the first, and up to ten attached to
// it) in a transaction begun with `begin` until it is let go.
class Holder {
public:
  Holder(const fs::path& database, const std::string& begin) : Holder(std::vector<fs::path>{database}, begin) {}
  Holder(const std::vector<fs::path>& databases, const std::string& begin) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC)) ADD_FAILURE() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3", file = databases.front().string();
    char* args[] = {program.data(), file.data(), nullptr};
    if (::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, args, environ) != 0) ADD_FAILURE() << "spawn failed";
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    input_ = in[1];
    std::string text = ".timeout 10000\n";
    for (size_t i = 1; i < databases.size(); ++i)
      text += "ATTACH '" + databases[i].string() + "' AS held" + std::to_string(i) + ";\n";
    text += begin + "\n";
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Held once another connection, which doesn't wait, can't take the write lock.
    for (const fs::path& database : databases) {
      const auto until = Clock::now() + 20s;
      while (subprocess::runProgram({"sqlite3", database.string(), "BEGIN IMMEDIATE; ROLLBACK;"}, "").status == 0) {
        if (Clock::now() > until) {
          ADD_FAILURE() << "sqlite3 never took the lock of " << database;
          return;
        }
        std::this_thread::sleep_for(20ms);
      }
    }
  }
  ~Holder() { release(); }
  void release() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// A film left as a crash leaves it, whose first reading another program
// holds: a flock of its manifest, as a program stopped halfway through its
// own reading holds it.
class FirstReadingHeld {
public:
  explicit FirstReadingHeld(const fs::path& film) {
    {
      auto store = std::make_unique<ProjectStore>(film);
      store->notes().addComment("before", "director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt);
      const fs::path crashed = film.parent_path() / "Crashed.korvessan";
      fs::create_directory(crashed);
      for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
        fs::copy_file(film / name, crashed / name);
      store.reset();
      fs::remove_all(film);
      fs::rename(crashed, film);
    }
    fd_ = ::open((film / "manifest.json").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~FirstReadingHeld() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

// One call's answer as {"id", "isError", "value"}: its text read as JSON.
JSONValue answerOf(const JSONValue& line) {
  const JSONValue& result = line["result"];
  return JSONValue{{"id", line["id"]},
                   {"isError", result["isError"]},
                   {"value", json::parse(result["content"][0]["text"].get<std::string>())}};
}

std::optional<JSONValue> nextAnswer(LiveServer& server, std::chrono::milliseconds limit) {
  auto line = server.readLine(limit);
  if (!line) return std::nullopt;
  const JSONValue parsed = json::parse(*line);
  if (parsed.is_array()) {
    JSONValue all = JSONValue::array();
    for (const auto& one : parsed) all.push_back(answerOf(one));
    return all;
  }
  return answerOf(parsed);
}

JSONValue note(const fs::path& film, const std::string& text) {
  return JSONValue{{"projectPath", film.string()}, {"text", text}};
}

std::string cancelLine(int id) {
  return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::to_string(id) + "}}";
}

const JSONValue heldPastTheLimit = {
    {"code", "database_busy"},
    {"message", "Another program held the film past 10 seconds, so this call wasn’t done. Call it again in a moment."}};
const JSONValue cancelled = {{"code", "operation_failed"}, {"message", "The call was cancelled."}};

// Another program holding the write locks of films: ten in one shell, and
// one more attached to the first.
std::function<void()> holdWriteLocks(const std::vector<fs::path>& films) {
  std::vector<std::shared_ptr<Holder>> holders;
  for (size_t at = 0; at < films.size(); at += 11) {
    std::vector<fs::path> databases;
    for (size_t i = at; i < std::min(films.size(), at + 11); ++i) databases.push_back(films[i] / "project.sqlite");
    holders.push_back(std::make_shared<Holder>(databases, "BEGIN IMMEDIATE;"));
  }
  return [holders] {
    for (const auto& holder : holders) holder->release();
  };
}

}  // namespace film_waits_server_test

using namespace film_waits_server_test;

// While another program holds films (their write locks, or the first
// reading of one after a crash), a note on film B, already open, is answered
// at once, before any call on a held film: however many calls wait there
// (a hundred notes one a line on a held film already open, a batch of a
// hundred on a held film being opened, one note on each of seventy held
// films), they hold no thread that B's note needs, under a limit on the
// server's tasks too. The batch shares its film's one open and is answered
// once, at the store's limit; every call on a held film is answered at the
// store's limit of when it was sent, not at one limit after another; once
// the films are let go, they are written.
TEST(FilmWaitsServer, CallsWaitingOnHeldFilmsKeepNoOtherFilmWaitingAndEachIsAnsweredAtItsLimit) {
  const struct {
    const char* name;
    // Held besides the film the batch opens; the first of them opened
    // before it is held, when `opened`.
    int alsoHeld;
    bool opened;
    int tasks;  // the server's control group's limit, when not 0
    std::function<std::function<void()>(const std::vector<fs::path>& films)> hold;
  } holds[] = {
      {"their write locks", 69, true, 0, holdWriteLocks},
      // Its pools then have some twenty-five threads.
      {"its first reading, and forty more films' write locks, under a limit of 200 tasks", 40, false, 200,
       [](const std::vector<fs::path>& films) {
         auto reading = std::make_shared<FirstReadingHeld>(films.front());
         auto locks = holdWriteLocks(std::vector<fs::path>(films.begin() + 1, films.end()));
         return [reading, locks] {
           reading->release();
           locks();
         };
       }},
  };
  for (const auto& hold : holds) {
    SCOPED_TRACE(hold.name);
    Films films;
    const fs::path other = films.make("Other");
    std::vector<fs::path> held = {films.make("Held")};
    for (int i = 0; i < hold.alsoHeld; ++i) held.push_back(films.make("Held " + std::to_string(i)));
    PidsGroup group;
    std::unique_ptr<LiveServer> started;
    if (hold.tasks > 0) {
      ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
      group.limit(hold.tasks);
      started = std::make_unique<LiveServer>("", Confinement{RLIM_INFINITY, ::getuid(), thisEnvironment(),
                                                             RLIM_INFINITY, RLIM_INFINITY, group.path().string()});
    } else {
      started = std::make_unique<LiveServer>("");
    }
    LiveServer& server = *started;
    handshake(server);
    server.send(callLine(1, "korvessan_add_comment", note(other, "first")));
    const fs::path* open = hold.opened ? &held[1] : nullptr;
    if (open) server.send(callLine(3, "korvessan_add_comment", note(*open, "first")));
    for (int i = 0; i < (open ? 2 : 1); ++i) {
      const auto first = nextAnswer(server, 120s);
      ASSERT_TRUE(first);
      EXPECT_EQ((*first)["isError"], false) << json::dump(*first);
    }
    const auto letGo = hold.hold(held);
    std::map<int, Clock::time_point> sent;
    JSONValue batch = JSONValue::array();
    for (int i = 0; i < 100; ++i)
      batch.push_back(JSONValue{{"jsonrpc", "2.0"},
                                {"id", 100 + i},
                                {"method", "tools/call"},
                                {"params", {{"name", "korvessan_add_comment"}, {"arguments", note(held[0], "held")}}}});
    const auto batchSent = Clock::now();
    server.send(json::dump(batch));
    // A hundred notes one a line: on the held film already open, else on the batch's.
    for (int i = 0; i < 100; ++i) {
      sent[1000 + i] = Clock::now();
      server.send(callLine(1000 + i, "korvessan_add_comment", note(open ? *open : held[0], "line")));
    }
    for (size_t i = open ? 2 : 1; i < held.size(); ++i) {
      sent[2000 + int(i)] = Clock::now();
      server.send(callLine(2000 + int(i), "korvessan_add_comment", note(held[i], "held")));
    }
    server.send(callLine(2, "korvessan_add_comment", note(other, "meanwhile")));
    // Sixty calls waiting held every thread calls are answered on, and the
    // note waited for the first of them to end, ten seconds on.
    const auto meanwhile = nextAnswer(server, 60s);
    ASSERT_TRUE(meanwhile) << "nothing was answered while the held films were waited on";
    ASSERT_TRUE(meanwhile->is_object() && (*meanwhile)["id"] == 2)
        << "the other film's note waited for calls on held films: " << json::dump(*meanwhile);
    EXPECT_EQ((*meanwhile)["isError"], false) << json::dump(*meanwhile);
    // The limit of 10 s, and more than enough for a busy machine: waiting
    // for a thread first took another limit for each sixty calls.
    const auto answeredInTime = [](Clock::time_point since) { return Clock::now() - since < 20s; };
    bool batchAnswered = false;
    while (!batchAnswered || !sent.empty()) {
      const auto answers = nextAnswer(server, 60s);
      ASSERT_TRUE(answers) << sent.size() << " calls waited past many limits";
      if (answers->is_array()) {
        EXPECT_FALSE(batchAnswered);
        batchAnswered = true;
        EXPECT_TRUE(answeredInTime(batchSent)) << "the batch waited past its limit";
        EXPECT_EQ(answers->size(), 100u);
        for (const auto& answer : *answers) EXPECT_EQ(answer["value"], heldPastTheLimit) << json::dump(answer);
        continue;
      }
      const auto at = sent.find((*answers)["id"].get<int>());
      ASSERT_NE(at, sent.end()) << json::dump(*answers);
      EXPECT_TRUE(answeredInTime(at->second)) << "call " << at->first << " waited past its limit";
      EXPECT_EQ((*answers)["value"], heldPastTheLimit) << json::dump(*answers);
      sent.erase(at);
    }
    letGo();
    std::vector<fs::path> written = {held.front()};
    if (open) written.insert(written.end(), {*open, held.back()});
    int id = 3000;
    for (const fs::path& film : written) {
      server.send(callLine(++id, "korvessan_add_comment", note(film, "after")));
      const auto after = nextAnswer(server, 120s);
      ASSERT_TRUE(after);
      EXPECT_EQ((*after)["isError"], false) << json::dump(*after);
    }
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
  }
}

// An ending signal while another program holds twenty films, ten of them
// open and ten being opened, with five notes on each waiting: the server is
// gone in seconds, not the closes' bound once for each held film, and no
// note waiting is acknowledged.
TEST(FilmWaitsServer, AnEndingWhileManyHeldFilmsAreWaitedOnTakesSeconds) {
  Films films;
  std::vector<fs::path> held;
  for (int i = 0; i < 20; ++i) held.push_back(films.make("Held " + std::to_string(i)));
  LiveServer server("");
  handshake(server);
  for (int i = 0; i < 10; ++i) {
    server.send(callLine(1 + i, "korvessan_add_comment", note(held[i], "first")));
    const auto first = nextAnswer(server, 120s);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["isError"], false) << json::dump(*first);
  }
  const auto letGo = holdWriteLocks(held);
  for (int round = 0; round < 5; ++round)
    for (int i = 0; i < 20; ++i)
      server.send(callLine(100 + round * 20 + i, "korvessan_add_comment", note(held[i], "waiting")));
  // The first on each film waits for its lock by now, the rest behind it.
  std::this_thread::sleep_for(1s);
  const auto start = Clock::now();
  ::kill(server.pid(), SIGTERM);
  EXPECT_EQ(server.waitForExit(120s), 128 + SIGTERM);
  // A hang guard, not a measure: each held film's close waiting out its
  // bound took 40 s.
  EXPECT_LT(Clock::now() - start, 7s);
  while (const auto answer = nextAnswer(server, 1s))
    EXPECT_EQ((*answer)["isError"], true) << "a note waiting was acknowledged: " << json::dump(*answer);
  letGo();
}

// A call waiting for the open of a film another program holds stops waiting
// at its cancel, while the open goes on for the call that began it; that
// call's own cancel ends the open, and a call still waiting then opens the
// film itself, within its own limit.
TEST(FilmWaitsServer, ACancelledCallStopsWaitingForTheOpenOfAHeldFilm) {
  Films films;
  const fs::path held = films.make("Held");
  LiveServer server("");
  handshake(server);
  Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
  const struct {
    const char* name;
    int cancelledCall;
  } cases[] = {{"the waiting call cancelled", 2}, {"the opening call cancelled", 1}};
  int base = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base += 10;
    server.send(callLine(base + 1, "korvessan_open_project", JSONValue{{"path", held.string()}}));
    // So that the first call begins the open (either way round, one waits for the other's).
    std::this_thread::sleep_for(300ms);
    server.send(callLine(base + 2, "korvessan_add_comment", note(held, "waiting")));
    std::this_thread::sleep_for(300ms);
    server.send(cancelLine(base + c.cancelledCall));
    // The open itself answers at the store's limit, ten seconds and a little on.
    const auto firstAnswer = nextAnswer(server, 120s);
    ASSERT_TRUE(firstAnswer);
    EXPECT_EQ((*firstAnswer)["id"], base + c.cancelledCall) << "the cancelled call waited on";
    EXPECT_EQ((*firstAnswer)["value"], cancelled) << json::dump(*firstAnswer);
    const auto secondAnswer = nextAnswer(server, 120s);
    ASSERT_TRUE(secondAnswer);
    EXPECT_EQ((*secondAnswer)["id"], base + 3 - c.cancelledCall);
    EXPECT_EQ((*secondAnswer)["value"], heldPastTheLimit) << json::dump(*secondAnswer);
  }
  holder.release();
  server.send(callLine(99, "korvessan_add_comment", note(held, "after")));
  const auto after = nextAnswer(server, 120s);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["isError"], false) << json::dump(*after);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// A film library another program holds, in either lock it may take: held a
// moment, it costs the film's open that moment and the film is listed
// after; held past the limit, it costs the open and a new film's making one
// limit in all, not one for each wait on it, the film opens all the same and
// the log says why it isn't listed; it is listed once the library is let go.
TEST(FilmWaitsServer, AFilmLibraryAnotherProgramHoldsCostsAFilmsOpenOneLimitInAll) {
  const struct {
    const char* name;
    const char* begin;
    bool pastTheLimit;
  } cases[] = {
      {"its write lock a moment", "BEGIN IMMEDIATE;", false},
      {"an exclusive lock a moment", "BEGIN EXCLUSIVE;", false},
      {"an exclusive lock past the limit", "BEGIN EXCLUSIVE;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Films films;
    const fs::path film = films.make("Held");
    const fs::path library = films.folder / "projects.sqlite";
    {
      // Made before another program takes it, as any library a program has used.
      ProjectLibrary made(library);
    }
    LiveServer server("");
    handshake(server);
    const auto listed = [&](int id) {
      server.send(callLine(id, "korvessan_projects", JSONValue::object()));
      const auto answer = nextAnswer(server, 120s);
      EXPECT_TRUE(answer);
      JSONValue names = JSONValue::array();
      if (answer)
        for (const auto& entry : (*answer)["value"]["projects"]) names.push_back(entry["name"]);
      return names;
    };
    auto holder = std::make_unique<Holder>(library, c.begin);
    const auto sent = Clock::now();
    server.send(callLine(1, "korvessan_open_project", JSONValue{{"path", film.string()}}));
    if (!c.pastTheLimit) {
      std::this_thread::sleep_for(3s);
      holder->release();
    }
    const auto opened = nextAnswer(server, 120s);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["isError"], false) << json::dump(*opened);
    if (!c.pastTheLimit) {
      EXPECT_EQ(listed(2), JSONValue::array({"Held"}));
      server.closeInput();
      EXPECT_EQ(server.waitForExit(30s), 0);
      continue;
    }
    // Three waits of the limit took 30 s; the one, ten and a little.
    EXPECT_LT(Clock::now() - sent, 20s);
    const auto making = Clock::now();
    server.send(callLine(2, "korvessan_create_project",
                         JSONValue{{"path", (films.folder / "New.korvessan").string()}, {"name", "New"}}));
    const auto made = nextAnswer(server, 120s);
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)["isError"], false) << json::dump(*made);
    EXPECT_LT(Clock::now() - making, 20s);
    EXPECT_NE(films.log().find("The film library at " + library.string() + " can’t be opened"), std::string::npos)
        << films.log();
    holder->release();
    server.send(callLine(3, "korvessan_open_project", JSONValue{{"path", film.string()}}));
    const auto again = nextAnswer(server, 120s);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["isError"], false) << json::dump(*again);
    const JSONValue names = listed(4);
    EXPECT_NE(std::find(names.begin(), names.end(), JSONValue("Held")), names.end()) << json::dump(names);
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
  }
}

}  // namespace korvessan::testing
