// A model's files that the computer can't open now (too many files open,
// memory short) are said to be so, in a process of its own with its limits
// lowered, and never called missing with the advice to fetch the model
// again; a file that is truly missing still is.

#include "media/neural/ModelFolder.hpp"
#include "media/neural/SafeTensors.hpp"

#include "support/HeldOpen.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace korvessan {
namespace modelFolderTests {

namespace fs = std::filesystem;

// A weights file of one small tensor, made `size` bytes long (sparse) when
// that is given.
void writeWeights(const fs::path& file, uintmax_t size = 0) {
  std::string header = R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})";
  header.append((8 - header.size() % 8) % 8, ' ');
  {
    std::ofstream out(file, std::ios::binary);
    const uint64_t length = header.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out << header;
    out.write("\0\0\0\0", 4);
  }
  if (size) fs::resize_file(file, size);
}

enum class Limit { none, files, memory };

size_t openFiles() {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) n += entry.exists() ? 1 : 0;
  return n;
}

// The failure `load` gives in a child process under `limit`, as
// damagedModel says it of `folder`'s sound model, or "read" when it loads;
// under the memory limit, also whether it left a file open.
std::string failureUnder(Limit limit, const fs::path& folder, const std::function<void()>& load) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said = "read";
    const size_t opened = openFiles();
    if (limit == Limit::files) {
      // The lowest free descriptor is the last one allowed.
      const int next = ::dup(0);
      ::close(next);
      const rlimit files{rlim_t(next), rlim_t(next)};
      ::setrlimit(RLIMIT_NOFILE, &files);
    } else if (limit == Limit::memory) {
      // Room for the program's own small needs, not for a mapping of the weights.
      std::ifstream statm("/proc/self/statm");
      uint64_t pages = 0;
      statm >> pages;
      const rlimit space{rlim_t(pages * ::sysconf(_SC_PAGESIZE) + (64u << 20)), RLIM_INFINITY};
      ::setrlimit(RLIMIT_AS, &space);
    }
    try {
      load();
    } catch (const KorvessanError& e) {
      said = nn::damagedModel(folder, e, "sound model").message();
    } catch (const std::bad_alloc&) {
      said = "memory ran short";
    }
    if (limit == Limit::memory && openFiles() != opened) said += ", and a file was left open";
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char chunk[4096];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? said : "the child ended with signal " + std::to_string(WTERMSIG(status));
}

TEST(ModelFiles, OnlyAFileThatIsntThereIsCalledMissing) {
  TestFolder root;
  const fs::path repository = root / "models--laion--clap-htsat-unfused";
  const fs::path folder = repository / "snapshots" / "0123abcd";
  fs::create_directories(folder);
  const std::string refetch = "Delete " + repository.string() + " to have it fetched again.";
  const std::string named = "The sound model laion/clap-htsat-unfused can't be read";
  const std::string program = " can't be opened while the program has too many files open.";
  const struct {
    const char* name;
    const char* file;
    uintmax_t size;  // 0: absent
    bool weights;    // read as weights, else whole
    Limit limit;
    std::string said;
  } cases[] = {
      {"weights that aren't there", "model.safetensors", 0, true, Limit::none,
       named + ": model.safetensors is missing. " + refetch},
      {"weights with too many files open", "model.safetensors", 1, true, Limit::files,
       named + " now: model.safetensors" + program},
      {"weights too large to map in the memory left", "model.safetensors", 256u << 20, true, Limit::memory,
       named + " now: model.safetensors can't be mapped while memory is short."},
      {"a settings file that isn't there", "config.json", 0, false, Limit::none,
       named + ": config.json is missing. " + refetch},
      {"a settings file with too many files open", "config.json", 1, false, Limit::files,
       named + " now: config.json" + program},
      // Read with no bound, as the speech model's vocabulary is.
      {"a settings file larger than the memory left", "config.json", 256u << 20, false, Limit::memory,
       "memory ran short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / c.file;
    fs::remove(file);
    if (c.size && c.weights) writeWeights(file, c.size);
    if (c.size && !c.weights) {
      std::ofstream(file) << "{}";
      fs::resize_file(file, std::max<uintmax_t>(c.size, 2));
    }
    EXPECT_EQ(failureUnder(c.limit, folder,
                           [&] {
                             if (c.weights)
                               SafeTensors weights(file, "sound_model_unreadable");
                             else
                               nn::readModelFile(file, "sound_model_unreadable");
                           }),
              c.said);
  }
  // The same weights read once the computer has room.
  EXPECT_EQ(failureUnder(Limit::none, folder, [&] { SafeTensors weights(folder / "model.safetensors", "x"); }), "read");
}

// What reading `file` as a model's settings says, in a child process held
// as it opens the file while `swap` puts something else at its name.
std::string readAsSwapped(const fs::path& file, const std::function<void()>& swap) {
  return testing::saidWhenSwappedAtOpen(
      file,
      [&]() -> std::string {
        try {
          return "read " + std::to_string(nn::readModelFile(file, "sound_model_unreadable", 1u << 20).size()) +
                 " bytes";
        } catch (const KorvessanError& e) {
          return e.message();
        }
      },
      swap);
}

// The file weighed before it is opened may not be the one opened: what is
// opened is what is weighed and read.
TEST(ModelFiles, WhatIsPutInASettingsFilesPlaceAsItIsOpenedIsWeighed) {
  TestFolder folder;
  const fs::path file = folder / "config.json";
  const struct {
    const char* name;
    std::function<void()> swap;
    std::string said;
  } cases[] = {
      {"a pipe",
       [&] {
         fs::remove(file);
         ::mkfifo(file.c_str(), 0600);
       },
       "config.json isn't a file"},
      {"a file larger than a model's",
       [&] {
         const fs::path larger = folder / "larger.json";
         std::ofstream(larger, std::ios::binary) << std::string(2u << 20, ' ');
         fs::rename(larger, file);
       },
       "config.json is larger than a model's"},
      {"nothing", [&] { fs::remove(file); }, "config.json is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    std::ofstream(file) << "{}";
    EXPECT_EQ(readAsSwapped(file, c.swap), c.said);
  }
  // Unswapped, the file is read whole.
  std::ofstream(file) << "{}";
  EXPECT_EQ(readAsSwapped(file, [] {}), "read 2 bytes");
}

}  // namespace modelFolderTests
}  // namespace korvessan
