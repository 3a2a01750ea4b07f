#pragma once

// A pids control group of a test's own, under the one the test runs in
// (cgroup v1's pids hierarchy); none where it can't be made here. What is
// moved into it ends before the test does; the group goes with it.

#include "support/ProcFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace korvessan::testing {

class PidsGroup {
public:
  PidsGroup() {
    std::string mount, group;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point, field, type, source, options;
      fields >> id >> parent >> device >> root >> point;
      while (fields >> field && field != "-") {
      }
      fields >> type >> source >> options;
      if (type == "cgroup" && ("," + options + ",").find(",pids,") != std::string::npos && root == "/") mount = point;
    }
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);)
      if (const auto at = line.find(":pids:"); at != std::string::npos) group = line.substr(at + 6);
    if (mount.empty() || group.empty()) return;
    const std::filesystem::path made = std::filesystem::path(mount) / std::filesystem::path(group).relative_path() /
                                       ("korvessan-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made_));
    if (::mkdir(made.c_str(), 0755) == 0) path_ = made;
  }
  ~PidsGroup() {
    if (path_.empty()) return;
    // Its processes end with what started them; the group goes once they have.
    using namespace std::chrono_literals;
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
      if (readProcFile(path_ / "cgroup.procs").empty()) break;
    if (::rmdir(path_.c_str()) != 0) ADD_FAILURE() << "the control group " << path_ << " stays";
  }
  PidsGroup(const PidsGroup&) = delete;
  PidsGroup& operator=(const PidsGroup&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void limit(int tasks) { std::ofstream(path_ / "pids.max") << tasks << "\n"; }
  void lift() { std::ofstream(path_ / "pids.max") << "max\n"; }

  // Run in the group (a test's child moved into it): holds it to the tasks
  // it counts now, so that no thread more can start, once it no longer
  // counts a thread of this process that has already gone.
  static void holdHere(const std::filesystem::path& group) {
    const auto tasks = [] {
      size_t n = 0;
      for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
      return n;
    };
    for (int i = 0; i < 500 && std::stoul(readProcFile(group / "pids.current")) != tasks(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream(group / "pids.max") << readProcFile(group / "pids.current");
  }
  static void liftHere(const std::filesystem::path& group) { std::ofstream(group / "pids.max") << "max\n"; }

private:
  static inline int made_ = 0;
  std::filesystem::path path_;
};

}  // namespace korvessan::testing
