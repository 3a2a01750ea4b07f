/*
 * Walks from the film's folder down to one study file a directory at a time, opening each step
 * relative to the descriptor before it, then reads the file and hands its text to
 * VideoStudy::fromText. A failed open or an empty text ends in none.
 */
#include "tools/directing/ReferenceStudies.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace korvessan::ReferenceStudies {

namespace {

// An embedded NUL is refused because c_str() would end the name there and openat would look up a
// shorter one.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<VideoStudy> read(const std::filesystem::path& film, const std::string& referenceID) {
  if (!plainName(referenceID)) return std::nullopt;
  int folder = ::open(film.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::nullopt;
  std::array<std::string_view, 3> below = {"Editor", "References", referenceID};
  for (std::string_view name : below) {
    int next = ::openat(folder, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    if (next < 0) return std::nullopt;
    folder = next;
  }
  // O_NONBLOCK keeps this open from waiting on a FIFO with no writer; the S_ISREG test then drops
  // it.
  int file =
      ::openat(folder, std::string(VideoStudy::fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(folder);
  if (file < 0) return std::nullopt;
  struct stat info {};
  std::string text;
  // A study is a small file; anything else is no study.
  if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= (16 << 20)) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::read(file, text.data() + done, text.size() - done);
      // A file that shrank since fstat ends the loop early, and the resize below cuts the unread
      // zero bytes.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(file);
  if (text.empty()) return std::nullopt;
  return VideoStudy::fromText(text);
}

}  // namespace korvessan::ReferenceStudies
