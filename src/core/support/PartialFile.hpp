#pragma once

// A file or folder being written beside the place it will be moved to (an
// export's hidden movie, a hand-off folder): removed by its holder when the
// work fails or is cancelled, and by every ending of the process but a crash,
// which stops the work before it gets to.

#include <filesystem>

namespace korvessan {

class PartialFile {
public:
  // For a short write the ending must not refuse (a record of money spent, a
  // setting saved as a film closes): it goes on while the films close, and
  // only what it left half-written when the process goes is removed.
  struct EvenWhileEnding {};
  static constexpr EvenWhileEnding evenWhileEnding{};

  // Notes `path` before anything is written there. Once the process's ending
  // has begun nothing new is begun: "program_ending".
  explicit PartialFile(std::filesystem::path path);
  PartialFile(std::filesystem::path path, EvenWhileEnding);
  // Removes what is at the path, unless it was kept.
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Moved into place: nothing is left at the path to remove.
  void keep() noexcept;

  // For the process's ending, before its films close: removes the partial
  // files of the work it stops, and refuses new ones from now on.
  static void removeEvery() noexcept;
  // For the ending's last step, once its films are closed: removes every
  // partial file still noted, whatever the stopped work made after the
  // first sweep and the short writes left half-written included. A file
  // noted but not made yet is waited for, a few seconds at most, until its
  // writer makes it (and it is removed) or lets it go.
  static void removeLeft() noexcept;

private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace korvessan
