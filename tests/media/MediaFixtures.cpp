/*
 * Runs ffmpeg and ffprobe as child processes and builds the test media with them on demand.
 * runProgram() gathers both output streams and the exit status; the wrappers above it turn a
 * nonzero status into an exception that carries the program's error text. fixture() calls make()
 * when a file isn't there yet and otherwise just returns its path, so a file is encoded when a
 * test first asks for it and then shared.
 */
#include "media/MediaFixtures.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stdexcept>

extern char** environ;

namespace korvessan::testing {

namespace fs = std::filesystem;

// Failures of the program itself don't throw: they are told by `status`, with -1 for one that
// couldn't be spawned or didn't exit normally. argv must hold at least the program's name, which
// is looked up in PATH.
ProgramResult runProgram(const std::vector<std::string>& argv) {
  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of the programs spawned here, also those started by
  // other threads meanwhile. A stray write end in another process would hold back the end of file
  // awaited below. The duplicates made onto 1 and 2 don't carry the flag, so the child keeps
  // those.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  // The pointers lead into the caller's strings, which outlive the spawn; the cast is there
  // because posix_spawnp takes char* without const.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent's write ends are closed right after this. As long as it held them, the reads below
  // would never see end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  ProgramResult result;
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    result.err = "spawn failed";
    return result;
  }
  // Both pipes are drained together. Reading one to its end first could hang for good: the child
  // would block on the other once that pipe was full, and never close the first.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    ::poll(fds, 2, -1);
    for (int i = 0; i < 2; ++i) {
      // poll() skips a negative descriptor, so a finished pipe can stay in the array. POLLHUP
      // counts too, because the end of a pipe may come without POLLIN; read() then returns 0 and
      // the pipe is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal has no exit status and gives -1, so it can't pass for a success.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void ffmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramResult r = runProgram(argv);
  if (r.status != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
}

JSONValue ffprobe(const fs::path& file) {
  ProgramResult r =
      runProgram({"ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams", file.string()});
  if (r.status != 0) throw std::runtime_error("ffprobe failed: " + r.err);
  return json::parse(r.out);
}

std::vector<JSONValue> ffprobePackets(const fs::path& file) {
  ProgramResult r = runProgram(
      {"ffprobe", "-v", "error", "-print_format", "json", "-show_packets", "-show_data_hash", "sha256", file.string()});
  if (r.status != 0) throw std::runtime_error("ffprobe failed: " + r.err);
  JSONValue v = json::parse(r.out);
  std::vector<JSONValue> packets;
  for (const auto& p : v["packets"]) packets.push_back(p);
  return packets;
}

namespace {

// The folder lives for the whole test run and is removed at exit.
struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp writes the real name over the X's in place, so it needs a writable buffer, and
    // `path` is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "korvessan-media-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const std::vector<std::string> patternInput{"-f", "lavfi", "-i", "testsrc=size=128x72:rate=24:duration=1"};
const std::vector<std::string> toneInput{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
const std::vector<std::string> h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// Strings the argument groups together in the order given. The order matters to ffmpeg: options
// apply to the next file named, so inputs come first, then the encoding options, then the output.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void make(const std::string& name, const fs::path& to) {
  const fs::path& dir = fixtureFolder();
  std::string out = to.string();
  if (name == "patterns.mov") {
    ffmpeg(join({patternInput,
                 toneInput,
                 h264,
                 {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-c:a", "aac", out}}));
  } else if (name == "rotated.mov") {
    // The streams are copied, not encoded again, so the stored picture stays 128x72.
    ffmpeg({"-i", fixture("patterns.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", out});
  } else if (name == "twosound.mov") {
    // Without the -map options ffmpeg would choose a single sound track. "-ac:a:1" makes only the
    // second one stereo.
    ffmpeg(join(
        {patternInput,
         toneInput,
         {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=1", "-map", "0", "-map", "1", "-map",
          "2"},
         h264,
         {"-c:a", "aac", "-ac:a:1", "2", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra", out}}));
  } else if (name == "timecode.mov") {
    ffmpeg(join({patternInput, toneInput, h264, {"-c:a", "aac", "-timecode", "01:00:00:00", out}}));
  } else if (name == "hlg.mov") {
    ffmpeg(join({patternInput,
                 toneInput,
                 {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt",
                  "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
                  "-tag:v", "hvc1", "-c:a", "aac", out}}));
  } else if (name == "opengop.mov") {
    // At 24 frames a second two seconds are 48 frames, so a key frame every 12 gives four groups.
    // With open-gop=1 and B-frames, frames shown before a key frame may depend on the group before
    // it.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x72:rate=24:duration=2", "-c:v", "libx265", "-preset", "ultrafast",
            "-x265-params", "log-level=error:keyint=12:min-keyint=12:scenecut=0:open-gop=1:bframes=3", "-tag:v", "hvc1",
            out});
  } else if (name == "closedgop.mov") {
    // The same settings as opengop.mov except open-gop=0, so a difference in how the two are
    // treated comes from that alone.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x72:rate=24:duration=2", "-c:v", "libx265", "-preset", "ultrafast",
            "-x265-params", "log-level=error:keyint=12:min-keyint=12:scenecut=0:open-gop=0:bframes=3", "-tag:v", "hvc1",
            out});
  } else if (name == "still.png") {
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", out});
  } else if (name == "sound.wav") {
    ffmpeg(join({toneInput, {out}}));
  } else {
    throw std::runtime_error("no fixture " + name);
  }
  (void)dir;
}

}  // namespace

const fs::path& fixtureFolder() {
  // Made on the first call, once even with several threads. If the constructor throws, the next
  // call tries again.
  static Folder folder;
  return folder.path;
}

fs::path fixture(const std::string& name) {
  // Recursive because make("rotated.mov") asks for fixture("patterns.mov") while this lock is
  // held. Holding it during make() keeps a second thread from returning a half-written file.
  static std::recursive_mutex lock;
  std::lock_guard guard(lock);
  fs::path path = fixtureFolder() / name;
  if (!fs::exists(path)) make(name, path);
  return path;
}

}  // namespace korvessan::testing
