#pragma once

#include "core/db/TempFolder.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace korvessan::testing {

// Runs a shell command line made by the test (fixed programs, quoted temp
// paths) and returns its standard output.
inline std::string commandOutput(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The sqlite3 command-line shell on a database file.
inline std::string sqliteShell(const std::string& file, const std::string& sql) {
  return commandOutput("sqlite3 " + quoted(file) + " " + quoted(sql) + " 2>&1");
}

// Throws unless `f` fails with a KorvessanError of that code; returns it.
template <class F>
KorvessanError failure(F&& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "expected a failure";
  return {};
}

// A film in a fresh temp folder.
class FilmFixture : public ::testing::Test {
protected:
  void SetUp() override { store = ProjectStore::create(folder(), "Film"); }
  std::string folder() const { return temp / "Film.korvessan"; }
  std::string databasePath() const { return folder() + "/project.sqlite"; }
  int64_t count(const std::string& table) {
    return store->database().read(
        [&](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM " + table)->integer(); });
  }
  TempFolder temp;
  std::unique_ptr<ProjectStore> store;
};

}  // namespace korvessan::testing
