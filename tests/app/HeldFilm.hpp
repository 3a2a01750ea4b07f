#pragma once

// Another program holding a film's write lock: a Python sqlite3 client in a
// transaction it never ends, until the test ends it by its process id.

#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::testing {

class HeldFilm {
public:
  enum class Hold {
    // The database's write lock, which an open takes to add its tables.
    writeLock,
    // A log of its own left unread, and the film's first reading of it,
    // which an open waits for before it opens the database.
    firstReading,
  };
  explicit HeldFilm(const std::filesystem::path& film, Hold hold = Hold::writeLock) {
    ChildLaunch how;
    how.program = "python3";
    how.arguments = {"-c",
                     "import fcntl, sqlite3, sys, time\n"
                     "c = sqlite3.connect(sys.argv[1] + '/project.sqlite', isolation_level=None)\n"
                     "if sys.argv[2] == 'writeLock':\n"
                     "    c.execute('BEGIN IMMEDIATE')\n"
                     "else:\n"
                     "    c.execute('CREATE TABLE IF NOT EXISTS held (x)')\n"
                     "    c.execute('INSERT INTO held VALUES (1)')\n"
                     "    m = open(sys.argv[1] + '/manifest.json')\n"
                     "    fcntl.flock(m, fcntl.LOCK_EX)\n"
                     "print('held', flush=True)\n"
                     "time.sleep(3600)\n",
                     film.string(), hold == Hold::writeLock ? "writeLock" : "firstReading"};
    how.errors = ChildStream::null;
    holder_ = ChildProcesses::launch(how);
    // The lock is taken once the line comes.
    std::string said;
    char c = 0;
    while (said.find("held\n") == std::string::npos && ::read(holder_->output(), &c, 1) == 1) said += c;
    EXPECT_EQ(said, "held\n") << "the other program never took the film";
  }
  ~HeldFilm() { letGo(); }
  HeldFilm(const HeldFilm&) = delete;
  HeldFilm& operator=(const HeldFilm&) = delete;

  pid_t pid() const { return holder_ ? holder_->pid() : -1; }
  // Ends the other program, and with it its lock.
  void letGo() {
    if (!holder_) return;
    ChildProcesses::stop(holder_->pid(), ChildProcesses::firmly);
    holder_->wait();
    holder_.reset();
  }

private:
  std::optional<ChildProcess> holder_;
};

}  // namespace korvessan::testing
