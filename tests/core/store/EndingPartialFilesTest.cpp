// The ending of a process that writes a film, with work still running under
// it: the stopped work goes on until the exit, so what it makes while the
// films close is removed too, and a short write the ending lets finish lands.
#include "core/assets/Files.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/PartialFile.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace ending_partial_files {

constexpr const char* caseVariable = "KORVESSAN_ENDING_CASE";
constexpr const char* folderVariable = "KORVESSAN_ENDING_FOLDER";

void waitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the process still has a film's database open.
bool aFilmIsOpen() {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code unreadable;
    if (fs::read_symlink(entry.path(), unreadable).filename() == "project.sqlite") return true;
  }
  return false;
}

struct Case {
  const char* name;
  // Work the ending stops, which never lets go of what it notes, as the exit
  // comes first: begun before the ending, and carried on from the film's
  // database once the ending's first sweep has passed.
  std::function<void(const fs::path&)> before;
  std::function<void(const fs::path&)> after;
  // What the folder holds once the process has gone.
  std::vector<std::string> left;
  // How long the process takes to go once its films are closed.
  std::chrono::milliseconds goes{0};
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"the stopped work makes its file once the first sweep has passed",
       [](const fs::path& folder) { new PartialFile(folder / ".movie.part"); },
       [](const fs::path& folder) { writeText(folder / ".movie.part", "half"); },
       {}},
      {"the stopped work makes its file only once the films have closed",
       [](const fs::path& folder) {
         new PartialFile(folder / ".graphic.mov");
         // Work off the film's database, which nothing the ending does waits for.
         std::thread([folder] {
           waitUntil([] { return !aFilmIsOpen(); });
           writeText(folder / ".graphic.mov", "half");
         }).detach();
       },
       [](const fs::path&) {},
       {},
       std::chrono::milliseconds(300)},
      {"a short write under way when the ending begins finishes while the films close",
       [](const fs::path& folder) {
         new PartialFile(folder / ".ledger.tmp", PartialFile::evenWhileEnding);
         writeText(folder / ".ledger.tmp", "spent");
       },
       [](const fs::path& folder) {
         std::error_code failed;
         fs::rename(folder / ".ledger.tmp", folder / "ledger.json", failed);
       },
       {"ledger.json"}},
      {"a short write the process's end cuts off half way",
       [](const fs::path& folder) {
         new PartialFile(folder / ".ledger.tmp", PartialFile::evenWhileEnding);
         writeText(folder / ".ledger.tmp", "sp");
       },
       [](const fs::path&) {},
       {}},
      {"a film asset's file still being written when the process ends",
       [](const fs::path&) {},
       [](const fs::path& folder) {
         // Long enough to write that the process ends under it.
         std::thread([folder] {
           try {
             AssetFiles::writeAtomically(folder / "catalog.json", std::string(size_t(256) << 20, 'x'));
           } catch (...) {
           }
         }).detach();
         waitUntil([&] { return namesIn(folder).size() == 1; });
       },
       {}},
  };
  return all;
}

// In a process of its own: the film open, the case's work running on its
// database when the ending comes, and the process ending as an ending does.
[[noreturn]] void endUnderTheWork(const Case& c, const fs::path& root) {
  const fs::path folder = root / "work";
  std::shared_ptr<ProjectStore> store = ProjectStore::create(root / "Film.korvessan", "Film");
  const fs::path sentinel = folder / ".sentinel";
  writeText(sentinel, "");
  new PartialFile(sentinel);
  c.before(folder);
  std::atomic<bool> running = false;
  std::thread work([&] {
    store->database().read([&](Database&) {
      running = true;
      // Gone with the first sweep.
      waitUntil([&] { return !fs::exists(sentinel); });
      c.after(folder);
    });
  });
  work.detach();
  waitUntil([&] { return running.load(); });
  OpenFilms::closeAtEnding();
  std::this_thread::sleep_for(c.goes);
  ::_exit(0);
}

TEST(EndingPartialFiles, WhatTheStoppedWorkMakesWhileTheFilmsCloseGoesAndAShortWriteLands) {
  if (const char* only = std::getenv(caseVariable))
    endUnderTheWork(cases().at(std::stoul(only)), std::getenv(folderVariable));
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    TempFolder root;
    const fs::path folder = root.path() / "work";
    fs::create_directories(folder);
    ChildLaunch how;
    how.program = fs::read_symlink("/proc/self/exe").string();
    how.arguments = {"--gtest_filter=EndingPartialFiles.*"};
    for (char** e = environ; e && *e; ++e) {
      const std::string entry = *e;
      if (const size_t eq = entry.find('='); eq != std::string::npos)
        how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    how.environment[caseVariable] = std::to_string(i);
    how.environment[folderVariable] = root.path().string();
    how.exactEnvironment = true;
    const ChildRun ended = ChildProcesses::run(how);
    EXPECT_EQ(ended.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << ended.output << ended.errors;
    EXPECT_EQ(namesIn(folder), cases()[i].left);
  }
}

}  // namespace ending_partial_files
