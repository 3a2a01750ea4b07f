#include "media/neural/ModelFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvessan::nn {

namespace fs = std::filesystem;

void refuseOpening(const std::string& code, const std::string& name, const std::string& doing, int error) {
  switch (error) {
    case EMFILE:
      throw MachineRefusal(code, name + " can't be " + doing + " while the program has too many files open");
    case ENFILE:
      throw MachineRefusal(code, name + " can't be " + doing + " while the computer has too many files open");
    case ENOMEM:
      throw MachineRefusal(code, name + " can't be " + doing + " while memory is short");
    case ENOENT:
    case ENOTDIR:
      throw KorvessanError(code, name + " is missing");
    default:
      throw KorvessanError(code, name + " can't be " + doing);
  }
}

std::string readModelFile(const fs::path& file, const std::string& code, uintmax_t most, const std::string& whose) {
  // Weighed before it is opened: a pipe in a file's place would hold the
  // reading for good.
  std::error_code ec;
  const std::string name = file.filename().string();
  const fs::file_status kind = fs::status(file, ec);
  if (!fs::exists(kind)) {
    if (ec && ec.value() != ENOENT && ec.value() != ENOTDIR) refuseOpening(code, name, "opened", ec.value());
    throw KorvessanError(code, name + " is missing");
  }
  if (!fs::is_regular_file(kind)) throw KorvessanError(code, name + " isn't a file");
  if (const uintmax_t size = fs::file_size(file, ec); ec || size > most)
    throw KorvessanError(code, name + " is larger than " + whose);
  // What is opened may not be what was weighed: it is opened without
  // waiting, weighed again, and read no further than a model's.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) refuseOpening(code, name, "opened", errno);
  // Closed on every way out, memory running short while the bytes grow among them.
  struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
  } closing{fd};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) throw KorvessanError(code, name + " isn't a file");
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    if (bytes.size() > most || uintmax_t(opened.st_size) > most)
      throw KorvessanError(code, name + " is larger than " + whose);
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw KorvessanError(code, name + " can't be read");
    if (n == 0) break;
    bytes.append(chunk, size_t(n));
  }
  return bytes;
}

KorvessanError damagedModel(const fs::path& folder, const KorvessanError& e, const std::string& what) {
  const fs::path repository = folder.parent_path().parent_path();
  std::string name = repository.filename().string();
  // The machine's refusal says nothing of the model: fetching it again wouldn't help.
  const bool sound = dynamic_cast<const MachineRefusal*>(&e) != nullptr;
  if (folder.parent_path().filename() == "snapshots" && name.starts_with("models--")) {
    name.erase(0, 8);
    for (size_t at; (at = name.find("--")) != std::string::npos;) name.replace(at, 2, "/");
    if (sound) return KorvessanError(e.code(), "The " + what + " " + name + " can't be read now: " + e.message() + ".");
    return KorvessanError(e.code(), "The " + what + " " + name + " can't be read: " + e.message() + ". Delete " +
                                        repository.string() + " to have it fetched again.");
  }
  return KorvessanError(e.code(), "The " + what + " in " + folder.string() + " can't be read" +
                                      (sound ? " now: " : ": ") + e.message() + ".");
}

}  // namespace korvessan::nn
