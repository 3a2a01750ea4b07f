#pragma once

// What the benchmarks that measure against ffmpeg share: running an outside
// program and a scratch folder for the media they make.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace korvessan::bench {

// Runs a program with nothing on its input and its output thrown away; its
// exit status, or -1.
inline int runQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program with nothing on its input; what it wrote to standard error.
inline std::string runForErrors(std::vector<std::string> argv) {
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  std::string text;
  char buffer[65536];
  ssize_t n;
  while (rc == 0 && (n = ::read(err[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(err[0]);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// CPU seconds used so far by this process and by the children it has
// waited for (render workers, ffmpeg): on a shared machine this says more
// than the time on the wall.
inline double cpuSecondsWithChildren() {
  auto seconds = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  rusage self{}, children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  return seconds(self) + seconds(children);
}

// A new folder under the temporary folder, "korvessan-bench-<name>-XXXXXX".
inline std::filesystem::path scratchFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("korvessan-bench-" + name + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// A 1920×1080 H.264 movie in Rec. 709 of an ffmpeg test pattern
// ("testsrc2", "testsrc"), 24 frames a second unless told (a phone's 60),
// made once: a file already there is kept.
inline std::filesystem::path testMovie(const std::filesystem::path& file, double seconds,
                                       const std::string& pattern = "testsrc2", int fps = 24) {
  if (std::filesystem::exists(file)) return file;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%g", seconds);
  runQuietly({"ffmpeg",
              "-v",
              "error",
              "-y",
              "-f",
              "lavfi",
              "-i",
              pattern + "=size=1920x1080:rate=" + std::to_string(fps) + ":duration=" + duration,
              "-c:v",
              "libx264",
              "-preset",
              "veryfast",
              "-pix_fmt",
              "yuv420p",
              "-colorspace",
              "bt709",
              "-color_primaries",
              "bt709",
              "-color_trc",
              "bt709",
              file.string()});
  return file;
}

}  // namespace korvessan::bench
