#pragma once

// The sample film for the tests that need it: the per-user places it is made
// in, the calls served by `korvessan mcp --sample`, and one film made per
// build and shared by the tests that only open it, so a test run makes the
// film once where it can (making it takes most of a minute).
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::testing {

namespace sample {

namespace fs = std::filesystem;

// Every per-user place inside `root`, for this process and its children.
struct Places {
  explicit Places(fs::path folder) : root(std::move(folder)) {}
  fs::path root;
  ScopedEnv home{"HOME", (root / "home").string()};
  ScopedEnv data{"XDG_DATA_HOME", (root / "data").string()};
  ScopedEnv configHome{"XDG_CONFIG_HOME", (root / "config").string()};
  ScopedEnv stateHome{"XDG_STATE_HOME", (root / "state").string()};
  ScopedEnv cacheHome{"XDG_CACHE_HOME", (root / "cache").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (root / "projects.sqlite").string()};
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (root / "caches").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (root / "logs").string()};

  // Where the sample film is made in these places.
  fs::path film() const { return root / "data" / "Korvessan" / "Sample.korvessan"; }
};

// The places in a fresh folder of their own.
struct FreshPlaces {
  TestFolder folder;
  Places places{folder.path()};
};

inline std::string sql(const fs::path& film, const std::string& query) {
  auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), query}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// Answers of `korvessan mcp --sample` to the calls, by call: [content...] or
// an error. With no calls, the server makes the film (on a first run),
// initializes and ends.
inline std::map<int, JSONValue> serve(const std::vector<std::pair<std::string, JSONValue>>& calls) {
  std::string input =
      json::dump(JSONValue{{"jsonrpc", "2.0"},
                           {"id", 0},
                           {"method", "initialize"},
                           {"params", {{"protocolVersion", "2025-06-18"}, {"capabilities", JSONValue::object()}}}}) +
      "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n";
  for (size_t i = 0; i < calls.size(); ++i)
    input += json::dump(JSONValue{{"jsonrpc", "2.0"},
                                  {"id", int(i + 1)},
                                  {"method", "tools/call"},
                                  {"params", {{"name", calls[i].first}, {"arguments", calls[i].second}}}}) +
             "\n";
  auto run = subprocess::runProgram({KORVESSAN_BINARY, "mcp", "--sample"}, input, calls.size() + 1);
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<int, JSONValue> byID;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    JSONValue answer = json::parse(line);
    byID[answer["id"].get<int>()] = answer;
  }
  return byID;
}

// The build folder the tests run from.
inline fs::path buildFolder() {
  return fs::path(KORVESSAN_BINARY).parent_path().parent_path();
}

// What made the shared film: the tool server and the tools module it loads,
// by size and modification time. A rebuild of either makes the film anew.
inline std::string makerStamp() {
  std::string stamp;
  fs::path programs = fs::path(KORVESSAN_BINARY).parent_path();
  for (const fs::path& file : {programs / "korvessan", programs / "libkorvessan_tools_module.so"}) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) continue;
    stamp += file.filename().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
             "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return stamp;
}

// The sample film shared by the tests of one build: its places live in the
// build folder, and whoever holds it holds its lock, so one test at a time
// uses it. The first test of the run to need it makes it; the test of the
// first run makes it there itself when it comes first, as ctest arranges
// (SampleFilmOrder.cmake).
class Shared {
public:
  // Waits for the film's lock, then makes the film unless this build's is made.
  static std::unique_ptr<Shared> hold() {
    std::unique_ptr<Shared> shared(new Shared(LOCK_EX));
    if (!shared->isCurrent()) {
      shared->clear();
      {
        Places places(shared->root());
        serve({});
      }
      if (fs::exists(shared->film() / "project.sqlite")) shared->markMade();
    }
    return shared;
  }
  // The folder to make the film in for the first time, when no test holds
  // the shared one and it isn't made for this build; none otherwise. The
  // caller makes it there and calls markMade() once it is whole.
  static std::unique_ptr<Shared> toMakeFirst() {
    std::unique_ptr<Shared> shared(new Shared(LOCK_EX | LOCK_NB));
    if (!shared->locked_ || shared->isCurrent()) return nullptr;
    shared->clear();
    return shared;
  }

  ~Shared() {
    if (fd_ >= 0) ::close(fd_);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // The places' folder: data/Korvessan/Sample.korvessan is the film.
  fs::path root() const { return buildFolder() / "tests" / "sample-film" / "places"; }
  fs::path film() const { return root() / "data" / "Korvessan" / "Sample.korvessan"; }
  void markMade() const { std::ofstream(stampFile()) << makerStamp(); }

private:
  explicit Shared(int how) {
    fs::create_directories(root().parent_path());
    fd_ = ::open((root().parent_path() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    locked_ = fd_ >= 0 && ::flock(fd_, how) == 0;
    if (!locked_ && !(how & LOCK_NB)) ADD_FAILURE() << "the shared sample film's lock can't be taken";
  }
  fs::path stampFile() const { return root().parent_path() / "made-by"; }
  bool isCurrent() const {
    std::ifstream in(stampFile());
    if (!in) return false;
    std::stringstream stamp;
    stamp << in.rdbuf();
    return stamp.str() == makerStamp() && fs::exists(film() / "project.sqlite");
  }
  void clear() const {
    std::error_code ignored;
    fs::remove(stampFile(), ignored);
    fs::remove_all(root(), ignored);
    fs::create_directories(root());
  }

  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace sample

}  // namespace korvessan::testing
