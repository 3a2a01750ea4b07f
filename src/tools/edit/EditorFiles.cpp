/*
 * Opens a file, checks through the open descriptor that it is a regular file under a root folder,
 * and only then reads it, so the file checked is the one read. A refusal and a failed read both
 * come back as no value.
 */
#include "tools/edit/EditorFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace korvessan::EditorFiles {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> realPath(const fs::path& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  fs::path out(real);
  std::free(real);
  return out;
}

// Compares whole components of resolved paths: /film/Editor2 is not within /film/Editor, but a
// path is within itself.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

}  // namespace

bool isUTF8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // 0xE2 >> 4 is 14, so three bytes; a stray continuation byte such as 0x80 gives 0 and fails.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

bool isInside(const fs::path& file, const fs::path& root) {
  // With a limit of 0 no bytes are read, yet an accepted file still yields an empty string, which
  // counts as a value.
  return readInside(file, root, 0).has_value();
}

std::optional<std::string> readInside(const fs::path& file, const fs::path& root, size_t limit) {
  std::optional<fs::path> base = realPath(root);
  if (!base) return std::nullopt;
  // O_NONBLOCK keeps a FIFO from stalling the open before the regular-file check can refuse it.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct FD {
    int fd;
    ~FD() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Where the open file really is: a folder on the way may be a link.
  std::optional<fs::path> opened = realPath("/proc/self/fd/" + std::to_string(fd));
  if (!opened || !within(*opened, *base)) return std::nullopt;
  std::string text;
  char chunk[1 << 14];
  // A longer file comes back as its first `limit` bytes.
  while (text.size() < limit) {
    ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace korvessan::EditorFiles
