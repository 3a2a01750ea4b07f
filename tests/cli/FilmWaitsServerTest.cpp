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
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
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

// A second of a tone as a WAV file: 8 kHz, 16-bit, one channel.
void writeTone(const fs::path& path) {
  constexpr uint32_t rate = 8000, samples = 8000;
  std::string bytes = "RIFF";
  const auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(36 + samples * 2, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) put(static_cast<uint16_t>((i % 16 < 8) ? 8000 : -8000), 2);
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads answers, one a line, until each of `ids` has one: every answer
// read, in order, each with its value.
std::vector<JSONValue> answersTo(LiveServer& server, std::set<int> ids) {
  std::vector<JSONValue> read;
  while (!ids.empty()) {
    const auto answer = nextAnswer(server, 120s);
    if (!answer) {
      ADD_FAILURE() << ids.size() << " calls were never answered";
      break;
    }
    read.push_back(*answer);
    if (answer->is_object()) ids.erase((*answer)["id"].get<int>());
  }
  return read;
}

// The film's two open, a note on each.
void openBoth(LiveServer& server, const fs::path& one, const fs::path& other) {
  server.send(callLine(1, "korvessan_add_comment", note(one, "first")));
  server.send(callLine(2, "korvessan_add_comment", note(other, "first")));
  for (const auto& answer : answersTo(server, {1, 2})) EXPECT_EQ(answer["isError"], false) << json::dump(answer);
}

// A figure of the server's /proc status ("VmHWM", "Threads"), as a number
// (kilobytes for memory).
long statusOf(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  ADD_FAILURE() << "no " << field << " in the server's status";
  return 0;
}

// The most threads a process has had while it lasts, looked at every 20 ms.
class ThreadsSeen {
public:
  explicit ThreadsSeen(pid_t pid)
      : looking_([this, pid](std::stop_token stop) {
          while (!stop.stop_requested()) {
            size_t threads = 0;
            std::error_code error;
            for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end; !error && it != end;
                 it.increment(error))
              ++threads;
            most_ = std::max(most_.load(), threads);
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  size_t most() const { return most_; }

private:
  std::atomic<size_t> most_ = 0;
  std::jthread looking_;
};

// A note of `size` bytes on `film`, as the line that calls for it with the
// id left for `withID` to put in.
std::string noteLineOf(const fs::path& film, size_t size) {
  const std::string line = callLine(0, "korvessan_add_comment", note(film, std::string(size, 'n')));
  EXPECT_EQ(line.rfind(R"({"id":0,)", 0), 0u);
  return line.substr(std::strlen(R"({"id":0)"));
}
std::string withID(int id, const std::string& rest) {
  return R"({"id":)" + std::to_string(id) + rest;
}

const JSONValue serverBusy = {
    {"code", "busy"},
    {"message", "The tool server has too many calls waiting. Call again once some of them have answered."}};

// The names of the films a server lists.
std::set<std::string> listedBy(LiveServer& server, int id) {
  server.send(callLine(id, "korvessan_projects", JSONValue::object()));
  const auto answer = nextAnswer(server, 120s);
  EXPECT_TRUE(answer) << "the films weren't listed";
  std::set<std::string> names;
  if (answer)
    for (const auto& entry : (*answer)["value"]["projects"]) names.insert(entry["name"].get<std::string>());
  return names;
}

// How a test ends a server: its input's end, or a signal.
struct Ending {
  const char* name;
  int signal;  // 0: the input's end
  void end(LiveServer& server) const {
    if (signal)
      ::kill(server.pid(), signal);
    else
      server.closeInput();
  }
  int status() const { return signal ? 128 + signal : 0; }
};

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
// the log says why it isn't listed yet, and the new film is made and open
// but its making answers that it isn't listed; both are listed at the next
// call that reaches the library once it is let go.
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
    const fs::path made = films.folder / "New.korvessan";
    server.send(callLine(2, "korvessan_create_project", JSONValue{{"path", made.string()}, {"name", "New"}}));
    const auto answered = nextAnswer(server, 120s);
    ASSERT_TRUE(answered);
    EXPECT_EQ((*answered)["value"],
              (JSONValue{{"code", "database_busy"},
                         {"message", "Another program held the film library at " + library.string() +
                                         " past 10 seconds, so the film made at " + made.string() +
                                         " isn’t listed in it yet. The film itself is made and open: carry on with "
                                         "it by its path; it is listed at the next call that reaches the library."}}))
        << json::dump(*answered);
    EXPECT_LT(Clock::now() - making, 20s);
    EXPECT_NE(films.log().find("Another program held the film library at " + library.string() +
                               " past 10 seconds, so the film at " + film.string() +
                               " isn’t listed in it yet; it is listed at the next call that reaches the library, "
                               "and the film itself is open."),
              std::string::npos)
        << films.log();
    server.send(callLine(3, "korvessan_add_comment", note(made, "on the new film")));
    const auto noted = nextAnswer(server, 120s);
    ASSERT_TRUE(noted);
    EXPECT_EQ((*noted)["isError"], false) << json::dump(*noted);
    holder->release();
    const JSONValue names = listed(4);
    for (const char* name : {"Held", "New"})
      EXPECT_NE(std::find(names.begin(), names.end(), JSONValue(name)), names.end())
          << name << " isn't listed: " << json::dump(names);
    server.closeInput();
    EXPECT_EQ(server.waitForExit(30s), 0);
    EXPECT_EQ(ProjectStore(made).read().name, "New");
  }
}

// Whatever tool a call on a held film names (an import, a script that adds
// a note, an export's job started, a wait on a job), behind a note waiting
// there for the lock: a hundred and fifty of them wait set aside, so a note
// on another film, sent after them, is answered before the waiting note's
// limit; every call on the held film that must write is answered at its
// limit that the film was held, and a wait on a job, which only reads, with
// its own answer. Once the film is let go, a script writes it.
TEST(FilmWaitsServer, EveryKindOfCallOnAHeldFilmWaitsSetAsideAndKeepsAnotherFilmAnswered) {
  Films films;
  const fs::path held = films.make("Held"), other = films.make("Other");
  const fs::path media = films.folder / "take.wav";
  writeTone(media);
  LiveServer server("");
  handshake(server);
  openBoth(server, held, other);
  Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
  const JSONValue script = {{"code", "korvessan.add_comment({text: 'from a script'}); return 1;"},
                            {"does", "Adding a note"}};
  const struct {
    const char* name;
    const char* tool;
    JSONValue arguments;
    bool writes;
    // What one let on as the one at a time may answer instead, once its
    // own write is refused.
    const char* ownRefusal;
  } kinds[] = {
      {"imports", "korvessan_import", {{"path", media.string()}}, true, "database_busy"},
      {"scripts that add a note", "korvessan_run", script, true, "script_failed"},
      {"exports' jobs started",
       "korvessan_export",
       {{"path", (films.folder / "out.mov").string()}},
       true,
       "database_busy"},
      {"waits on a job", "korvessan_job", {{"jobID", "no-such-job"}, {"wait", 5}}, false, nullptr},
  };
  int id = 100;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The note that waits for the lock, answered at its limit.
    const int waiting = ++id;
    server.send(callLine(waiting, "korvessan_add_comment", note(held, "waiting")));
    std::set<int> onHeld = {waiting};
    for (int i = 0; i < 150; ++i) {
      JSONValue arguments = kind.arguments;
      arguments["projectPath"] = held.string();
      onHeld.insert(++id);
      server.send(callLine(id, kind.tool, arguments));
    }
    const int elsewhere = ++id;
    server.send(callLine(elsewhere, "korvessan_add_comment", note(other, "meanwhile")));
    onHeld.insert(elsewhere);
    bool answeredElsewhere = false;
    for (const auto& answer : answersTo(server, onHeld)) {
      if (answer["id"] == elsewhere) {
        answeredElsewhere = true;
        EXPECT_EQ(answer["isError"], false) << json::dump(answer);
      } else if (kind.writes || answer["id"] == waiting) {
        // At a limit, ten seconds on: the other film's note was answered first.
        EXPECT_TRUE(answeredElsewhere) << "the other film's note waited for " << json::dump(answer);
        const JSONValue& value = answer["value"];
        EXPECT_TRUE(value == heldPastTheLimit ||
                    (value["code"] == kind.ownRefusal &&
                     value["message"].get<std::string>().find("database_busy") != std::string::npos))
            << json::dump(answer);
      } else {
        // It needs no lock: it may answer at once.
        EXPECT_EQ(answer["value"]["code"], "job_not_found") << json::dump(answer);
      }
    }
  }
  holder.release();
  JSONValue arguments = script;
  arguments["projectPath"] = held.string();
  server.send(callLine(++id, "korvessan_run", arguments));
  const auto after = nextAnswer(server, 120s);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["isError"], false) << json::dump(*after);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
  ProjectStore store(held);
  std::set<std::string> texts;
  for (const auto& comment : store.notes().comments(0)) texts.insert(comment.text);
  EXPECT_TRUE(texts.count("from a script"));
  EXPECT_FALSE(texts.count("waiting"));
}

// Reads of a held film behind a note waiting there for the lock (the
// timeline, the brief, the film's events, six of each) each give their
// result, their activity lines left out once the lock outlasts their limit;
// only the note, which must write, is answered that the film was held.
TEST(FilmWaitsServer, ReadsBehindANoteWaitingOnAHeldFilmGiveTheirResults) {
  Films films;
  const fs::path held = films.make("Held"), other = films.make("Other");
  LiveServer server("");
  handshake(server);
  openBoth(server, held, other);
  Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
  server.send(callLine(10, "korvessan_add_comment", note(held, "waiting")));
  const JSONValue film = {{"projectPath", held.string()}};
  std::map<int, std::string> reads;
  int id = 100;
  for (int round = 0; round < 6; ++round)
    for (const char* tool : {"korvessan_timeline", "korvessan_brief", "korvessan_events"}) {
      reads[++id] = tool;
      server.send(callLine(id, tool, film));
    }
  std::set<int> all = {10};
  for (const auto& [read, tool] : reads) all.insert(read);
  for (const auto& answer : answersTo(server, all)) {
    const int at = answer["id"].get<int>();
    if (at == 10) {
      EXPECT_EQ(answer["value"], heldPastTheLimit) << json::dump(answer);
      continue;
    }
    SCOPED_TRACE(reads[at]);
    EXPECT_EQ(answer["isError"], false) << json::dump(answer);
  }
  holder.release();
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// A film library another program holds in an exclusive lock (which keeps
// its readers out too): a hundred and fifty calls that list films or make
// one wait set aside, holding no thread each, so a note on an open film,
// sent after them, is answered while they wait; each is answered at its
// limit as when the library can't be had, the films made all the same.
TEST(FilmWaitsServer, CallsWaitingOnAHeldFilmLibraryKeepAnOpenFilmAnswered) {
  Films films;
  const fs::path film = films.make("Open");
  const fs::path library = films.folder / "projects.sqlite";
  { ProjectLibrary made(library); }
  LiveServer server("");
  handshake(server);
  server.send(callLine(1, "korvessan_add_comment", note(film, "first")));
  const auto first = nextAnswer(server, 120s);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["isError"], false) << json::dump(*first);
  Holder holder(library, "BEGIN EXCLUSIVE;");
  std::set<int> waiting;
  std::set<int> making;
  for (int i = 0; i < 150; ++i) {
    const int id = 100 + i;
    waiting.insert(id);
    if (i % 2) {
      making.insert(id);
      server.send(callLine(id, "korvessan_create_project",
                           JSONValue{{"path", (films.folder / ("New " + std::to_string(i) + ".korvessan")).string()},
                                     {"name", "New " + std::to_string(i)}}));
    } else {
      server.send(callLine(id, "korvessan_projects", JSONValue::object()));
    }
  }
  server.send(callLine(2, "korvessan_add_comment", note(film, "meanwhile")));
  const auto meanwhile = nextAnswer(server, 120s);
  ASSERT_TRUE(meanwhile);
  EXPECT_EQ((*meanwhile)["id"], 2) << "the film's note waited: " << json::dump(*meanwhile);
  EXPECT_EQ((*meanwhile)["isError"], false) << json::dump(*meanwhile);
  // Its answer came once the calls were read and placed: those waiting on
  // the library hold no thread each, so the server has fewer threads than
  // calls waiting (it had 245 when each held one). The pool's threads that
  // read the burst stay up their idle minute, more of them on a busy
  // machine, so the bound is the calls' count, not the pool's size.
  size_t threads = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/" + std::to_string(server.pid()) + "/task"))
    ++threads;
  EXPECT_LT(threads, waiting.size()) << "the calls waiting on the library each held a thread";
  if ((*meanwhile)["id"] != 2) waiting.erase((*meanwhile)["id"].get<int>());
  // The first, waiting for the library's lock, and one set aside behind it
  // are cancelled.
  server.send(cancelLine(100));
  server.send(cancelLine(102));
  for (const auto& answer : answersTo(server, waiting)) {
    const int id = answer["id"].get<int>();
    if (id == 100 || id == 102) {
      EXPECT_EQ(answer["value"], cancelled) << json::dump(answer);
    } else if (making.count(id)) {
      EXPECT_EQ(answer["value"]["code"], "database_busy") << json::dump(answer);
      const fs::path made = films.folder / ("New " + std::to_string(id - 100) + ".korvessan");
      EXPECT_TRUE(fs::exists(made / "project.sqlite")) << "a film wasn't made for the library: " << json::dump(answer);
    } else {
      EXPECT_EQ(answer["isError"], true) << json::dump(answer);
    }
  }
  holder.release();
  // Every film made while the library was held is listed at the next call.
  server.send(callLine(3, "korvessan_projects", JSONValue::object()));
  const auto listed = nextAnswer(server, 120s);
  ASSERT_TRUE(listed);
  std::set<std::string> names;
  for (const auto& entry : (*listed)["value"]["projects"]) names.insert(entry["name"].get<std::string>());
  for (int id : making)
    EXPECT_TRUE(names.count("New " + std::to_string(id - 100))) << id << ": " << json::dump(*listed);
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// Notes of 4 MB each on a held film, eighty of them (320 MB): those taken
// hold at most a bound of bytes between them, and past it each is refused
// as busy at once, as the one past their count is; the rest go on at their
// limit to the note's own check, which refuses words that long, and a note
// on another film is answered before them.
TEST(FilmWaitsServer, CallsSetAsideHoldABoundedAmountOfMemory) {
  Films films;
  const fs::path held = films.make("Held"), other = films.make("Other");
  LiveServer server("");
  handshake(server);
  openBoth(server, held, other);
  Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
  // Written once: made again for each, the lines took the test longer to
  // send than the limit.
  const std::string line = callLine(0, "korvessan_add_comment", note(held, std::string(size_t(4) << 20, 'n')));
  ASSERT_EQ(line.rfind(R"({"id":0,)", 0), 0u);
  std::set<int> all;
  for (int i = 0; i < 80; ++i) {
    all.insert(100 + i);
    server.send(R"({"id":)" + std::to_string(100 + i) + line.substr(std::strlen(R"({"id":0)")));
  }
  server.send(callLine(10, "korvessan_add_comment", note(other, "meanwhile")));
  all.insert(10);
  const JSONValue busy = {
      {"code", "busy"},
      {"message", "The tool server has too many calls waiting. Call again once some of them have answered."}};
  int refused = 0;
  bool answeredElsewhere = false;
  for (const auto& answer : answersTo(server, all)) {
    if (answer["id"] == 10) {
      answeredElsewhere = true;
      EXPECT_EQ(answer["isError"], false) << json::dump(answer);
    } else if (answer["value"] == busy) {
      ++refused;
    } else {
      EXPECT_TRUE(answeredElsewhere) << "the other film's note waited for " << answer["id"];
      EXPECT_EQ(answer["value"]["code"], "invalid_comment") << answer["id"] << json::dump(answer["value"]);
    }
  }
  // At most 256 MB taken, each note counted twice.
  EXPECT_GE(refused, 80 - 32);
  holder.release();
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
}

// Notes of 16 MB while another program holds films: sixty on one film, one
// on each of forty, and sixteen on one film let go while they wait. Every
// call under way or waiting (set aside, queued or running) counts toward one
// bound, so each way raises the server's peak by at most 400 MB, where
// counting only those set aside let it pass a gigabyte; the server starts no
// thread for each held film's call; past the bound a call is answered busy
// at once, and every call is answered, those taken by their tool's own check
// of a note that long. One call at the line limit still goes through.
TEST(FilmWaitsServer, EveryCallUnderWayOrWaitingCountsTowardOneBoundOfMemory) {
  const struct {
    const char* name;
    int films;
    int notesEach;
    bool letGo;  // while the notes wait
  } cases[] = {
      {"sixty notes on one film", 1, 60, false},
      {"one note on each of forty films", 40, 1, false},
      {"sixteen notes on a film let go", 1, 16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Films films;
    std::vector<fs::path> held;
    for (int i = 0; i < c.films; ++i) held.push_back(films.make("Held " + std::to_string(i)));
    LiveServer server("");
    handshake(server);
    int id = 0;
    for (const fs::path& film : held) {
      server.send(callLine(++id, "korvessan_add_comment", note(film, "first")));
      const auto first = nextAnswer(server, 120s);
      ASSERT_TRUE(first);
      EXPECT_EQ((*first)["isError"], false) << json::dump(*first);
    }
    const long before = statusOf(server.pid(), "VmHWM");
    const long threadsBefore = statusOf(server.pid(), "Threads");
    auto letGo = holdWriteLocks(held);
    std::set<int> notes;
    {
      ThreadsSeen threads(server.pid());
      for (const fs::path& film : held) {
        const std::string line = noteLineOf(film, size_t(16) << 20);
        for (int i = 0; i < c.notesEach; ++i) {
          notes.insert(++id);
          server.send(withID(id, line));
        }
      }
      if (c.letGo) {
        std::this_thread::sleep_for(1s);
        letGo();
      }
      int refused = 0, checked = 0;
      for (const auto& answer : answersTo(server, notes)) {
        if (answer["value"] == serverBusy) {
          ++refused;
        } else {
          ++checked;
          EXPECT_EQ(answer["value"]["code"], "invalid_comment") << json::dump(answer);
        }
      }
      EXPECT_GT(refused, 0) << "no call met the bound";
      EXPECT_GT(checked, 0);
      // It had 85 for the forty films; those taken are a few.
      EXPECT_LT(threads.most(), size_t(threadsBefore) + 24) << "a thread for each held film's call";
    }
    const long raised = statusOf(server.pid(), "VmHWM") - before;
    EXPECT_LE(raised, 400 << 10) << "the peak rose " << raised / 1024 << " MB";
    letGo();
    if (c.letGo) {
      // The server's line limit, 64 MB, to the byte.
      constexpr size_t lineLimit = size_t(64) << 20;
      const size_t envelope = withID(++id, noteLineOf(held.front(), 0)).size();
      server.send(withID(id, noteLineOf(held.front(), lineLimit - envelope)));
      const auto whole = nextAnswer(server, 120s);
      ASSERT_TRUE(whole);
      EXPECT_EQ((*whole)["value"]["code"], "invalid_comment") << json::dump(*whole);
    }
    server.closeInput();
    EXPECT_EQ(server.waitForExit(60s), 0);
  }
}

// Behind a script waiting on a held film, the first call there and so set
// aside nowhere: a note that must write, and notes whose own checks refuse
// them (a moment at -5 s, 30,000 characters, no words), then a second script
// sent two seconds on. Each is answered within the store's limit of its
// sending, not one limit after another: a script whose note is refused when
// the film was held, and each refused note with its own code.
TEST(FilmWaitsServer, EveryCallOnAHeldFilmIsAnsweredWithinTheLimitOfItsSendingByItsOwnChecks) {
  Films films;
  const fs::path held = films.make("Held"), other = films.make("Other");
  LiveServer server("");
  handshake(server);
  openBoth(server, held, other);
  Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
  JSONValue script = {{"projectPath", held.string()},
                      {"code", "korvessan.add_comment({text: 'from a script'}); return 1;"},
                      {"does", "Adding a note"}};
  const struct {
    int id;
    const char* tool;
    JSONValue arguments;
    const char* code;
  } calls[] = {
      {10, "korvessan_run", script, "script_failed"},
      {11, "korvessan_add_comment", note(held, "waiting"), "database_busy"},
      {12, "korvessan_add_comment", {{"projectPath", held.string()}, {"text", "before"}, {"time", -5}}, "invalid_time"},
      {13, "korvessan_add_comment", note(held, std::string(30'000, 'n')), "invalid_comment"},
      {14, "korvessan_add_comment", note(held, ""), "invalid_arguments"},
      {15, "korvessan_run", script, "script_failed"},
  };
  std::map<int, Clock::time_point> sent;
  std::set<int> ids;
  for (const auto& call : calls) {
    if (call.id == 15) std::this_thread::sleep_for(2s);
    sent[call.id] = Clock::now();
    ids.insert(call.id);
    server.send(callLine(call.id, call.tool, call.arguments));
  }
  for (const auto& answer : answersTo(server, ids)) {
    const int at = answer["id"].get<int>();
    SCOPED_TRACE(at);
    // The limit of 10 s, and enough for a busy machine: a script took two.
    EXPECT_LT(Clock::now() - sent[at], 16s) << "answered past the limit of its sending";
    const auto& call = *std::find_if(std::begin(calls), std::end(calls), [&](const auto& c) { return c.id == at; });
    EXPECT_EQ(answer["value"]["code"], call.code) << json::dump(answer);
    if (call.tool == std::string("korvessan_run")) {
      EXPECT_NE(answer["value"]["message"].get<std::string>().find("database_busy"), std::string::npos)
          << json::dump(answer);
    }
  }
  holder.release();
  server.closeInput();
  EXPECT_EQ(server.waitForExit(30s), 0);
  ProjectStore store(held);
  for (const auto& comment : store.notes().comments(0)) EXPECT_EQ(comment.text, "first");
}

// An ending signal while notes wait on a held film, one for its lock and
// the rest set aside: every one of them is answered that the program is
// ending, before the process ends by the signal.
TEST(FilmWaitsServer, AnEndingSignalAnswersEveryCallWaitingOnAHeldFilm) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Films films;
    const fs::path held = films.make("Held"), other = films.make("Other");
    LiveServer server("");
    handshake(server);
    openBoth(server, held, other);
    Holder holder(held / "project.sqlite", "BEGIN IMMEDIATE;");
    std::set<int> waiting;
    for (int i = 0; i < 5; ++i) {
      waiting.insert(100 + i);
      server.send(callLine(100 + i, "korvessan_add_comment", note(held, "waiting")));
    }
    // Read and placed once a call sent after them is answered.
    server.send(callLine(10, "korvessan_add_comment", note(other, "meanwhile")));
    const auto meanwhile = nextAnswer(server, 120s);
    ASSERT_TRUE(meanwhile);
    ASSERT_EQ((*meanwhile)["id"], 10) << json::dump(*meanwhile);
    ::kill(server.pid(), signal);
    while (const auto answer = nextAnswer(server, 60s)) {
      const int id = (*answer)["id"].get<int>();
      EXPECT_TRUE(waiting.erase(id)) << json::dump(*answer);
      EXPECT_EQ((*answer)["value"]["code"], "program_ending") << json::dump(*answer);
    }
    EXPECT_TRUE(waiting.empty()) << waiting.size() << " calls waiting were never answered";
    EXPECT_EQ(server.waitForExit(60s), 128 + signal);
  }
}

// Films made while another program holds the film library's write lock,
// the server ended under them (its input's end, SIGINT, SIGTERM) once the
// first is made and waits to be listed: no call answers its film made and
// listed; each whose film was made answers that Korvessan is closing and
// where the film is, the rest that they were never begun. Once the library
// is let go, the next server lists every film that was made.
TEST(FilmWaitsServer, AFilmMadeAsTheServerEndsWithTheLibraryHeldAnswersThatItIsNotListed) {
  for (const Ending ending : {Ending{"the input's end", 0}, Ending{"SIGINT", SIGINT}, Ending{"SIGTERM", SIGTERM}}) {
    SCOPED_TRACE(ending.name);
    Films films;
    const fs::path library = films.folder / "projects.sqlite";
    { ProjectLibrary made(library); }
    std::vector<fs::path> making;
    for (int i = 0; i < 5; ++i) making.push_back(films.folder / ("New " + std::to_string(i) + ".korvessan"));
    {
      Holder holder(library, "BEGIN IMMEDIATE;");
      LiveServer server("");
      handshake(server);
      for (int i = 0; i < 5; ++i)
        server.send(callLine(10 + i, "korvessan_create_project",
                             JSONValue{{"path", making[size_t(i)].string()}, {"name", "New " + std::to_string(i)}}));
      for (const auto until = Clock::now() + 60s; !fs::exists(making.front() / "project.sqlite");) {
        ASSERT_LT(Clock::now(), until) << "the first film was never made";
        std::this_thread::sleep_for(10ms);
      }
      ending.end(server);
      std::set<int> unanswered = {10, 11, 12, 13, 14};
      while (const auto answer = nextAnswer(server, 60s)) {
        const int id = (*answer)["id"].get<int>();
        EXPECT_TRUE(unanswered.erase(id)) << json::dump(*answer);
        const fs::path& film = making[size_t(id - 10)];
        const JSONValue& value = (*answer)["value"];
        EXPECT_EQ((*answer)["isError"], true) << "answered as made and listed: " << json::dump(*answer);
        EXPECT_EQ(value["code"], "program_ending") << json::dump(*answer);
        if (fs::exists(film / "project.sqlite")) {
          EXPECT_EQ(value["message"],
                    "Korvessan is closing, so the film made at " + film.string() +
                        " isn’t listed in the film library at " + library.string() +
                        " yet. The film itself is made: open it by its path; it is listed the next time the film "
                        "library is opened.");
        }
      }
      EXPECT_TRUE(unanswered.empty()) << unanswered.size() << " calls were never answered";
      EXPECT_EQ(server.waitForExit(60s), ending.status());
    }
    LiveServer next("");
    handshake(next);
    const std::set<std::string> names = listedBy(next, 1);
    for (size_t i = 0; i < making.size(); ++i)
      if (fs::exists(making[i] / "project.sqlite")) {
        EXPECT_TRUE(names.count("New " + std::to_string(i))) << making[i] << " was made and isn't listed";
      }
    next.closeInput();
    EXPECT_EQ(next.waitForExit(30s), 0);
  }
}

// Films made while another program holds the film library past its limit,
// told they are listed at the next call that reaches the library, and the
// server ended before the library is let go (its input's end, SIGTERM,
// SIGKILL): once it is, the next server lists them, but not one that has
// left its folder since, and keeps nothing more waiting.
TEST(FilmWaitsServer, FilmsPromisedAListingAreListedByTheNextServerHoweverTheFirstEnded) {
  for (const Ending ending : {Ending{"the input's end", 0}, Ending{"SIGTERM", SIGTERM}, Ending{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(ending.name);
    Films films;
    const fs::path library = films.folder / "projects.sqlite";
    { ProjectLibrary made(library); }
    const fs::path kept = films.folder / "Kept.korvessan", moved = films.folder / "Moved.korvessan";
    auto holder = std::make_unique<Holder>(library, "BEGIN EXCLUSIVE;");
    {
      LiveServer server("");
      handshake(server);
      server.send(callLine(1, "korvessan_create_project", JSONValue{{"path", kept.string()}, {"name", "Kept"}}));
      server.send(callLine(2, "korvessan_create_project", JSONValue{{"path", moved.string()}, {"name", "Moved"}}));
      for (const auto& answer : answersTo(server, {1, 2})) {
        const JSONValue& value = answer["value"];
        EXPECT_EQ(value["code"], "database_busy") << json::dump(answer);
        EXPECT_NE(value["message"].get<std::string>().find("it is listed at the next call that reaches the library"),
                  std::string::npos)
            << json::dump(answer);
      }
      ending.end(server);
      EXPECT_EQ(server.waitForExit(60s), ending.status());
    }
    fs::rename(moved, films.folder / "Elsewhere");
    holder->release();
    LiveServer next("");
    handshake(next);
    EXPECT_EQ(listedBy(next, 1), (std::set<std::string>{"Kept"}));
    next.closeInput();
    EXPECT_EQ(next.waitForExit(30s), 0);
    EXPECT_FALSE(fs::exists(ProjectLibrary::unlistedFolder(library))) << "films are still kept waiting";
    EXPECT_EQ(subprocess::runProgram({"sqlite3", library.string(), "SELECT name FROM projects"}, "").out, "Kept\n");
  }
}

}  // namespace korvessan::testing
