#include "media/neural/ModelFolder.hpp"

#include <fstream>
#include <sstream>

namespace korvessan::nn {

namespace fs = std::filesystem;

std::string readModelFile(const fs::path& file, const std::string& code, uintmax_t most) {
  // Weighed before it is opened: a pipe in a file's place would hold the
  // reading for good.
  std::error_code ec;
  const fs::file_status kind = fs::status(file, ec);
  if (!fs::exists(kind)) throw KorvessanError(code, file.filename().string() + " is missing");
  if (!fs::is_regular_file(kind)) throw KorvessanError(code, file.filename().string() + " isn't a file");
  if (const uintmax_t size = fs::file_size(file, ec); ec || size > most)
    throw KorvessanError(code, file.filename().string() + " is larger than a model's");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw KorvessanError(code, file.filename().string() + " can't be read");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

KorvessanError damagedModel(const fs::path& folder, const KorvessanError& e, const std::string& what) {
  const fs::path repository = folder.parent_path().parent_path();
  std::string name = repository.filename().string();
  if (folder.parent_path().filename() == "snapshots" && name.starts_with("models--")) {
    name.erase(0, 8);
    for (size_t at; (at = name.find("--")) != std::string::npos;) name.replace(at, 2, "/");
    return KorvessanError(e.code(), "The " + what + " " + name + " can't be read: " + e.message() + ". Delete " +
                                        repository.string() + " to have it fetched again.");
  }
  return KorvessanError(e.code(), "The " + what + " in " + folder.string() + " can't be read: " + e.message() + ".");
}

}  // namespace korvessan::nn
