#pragma once

// The databases of the films this process has open to write, so that every
// ending of the process but a crash leaves each film's project.sqlite whole.

#include "core/db/DatabaseQueue.hpp"

#include <memory>

namespace korvessan {

class OpenFilms {
public:
  // Noted by each store that opens a film to write; held weakly.
  static void note(const std::shared_ptr<DatabaseQueue>& database);
  // Checkpoints and closes the database of every film open to write; later
  // calls on those stores fail. Stores still held by work that outlives the
  // ending are closed all the same.
  static void closeAll() noexcept;
  // Every ending of the process but a crash, up to its exit: nothing new is
  // begun, the partial files of the work it stops are removed, the programs
  // it started are stopped (two seconds, then killed), every film is
  // closed, and what that work still made while the films closed (it runs on
  // until the exit) is removed after.
  static void closeAtEnding() noexcept;
};

}  // namespace korvessan
