#include "media/footage/ProcessorBlas.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>

namespace korvessan::ProcessorBlas {

std::optional<std::string> library() {
  // Debian's and Ubuntu's multiarch folders, then Fedora's and Arch's.
  static constexpr std::array places = {"/usr/lib/x86_64-linux-gnu/libopenblas.so.0",
                                        "/usr/lib/aarch64-linux-gnu/libopenblas.so.0", "/usr/lib64/libopenblas.so.0",
                                        "/usr/lib/libopenblas.so.0"};
  for (const char* place : places)
    if (::access(place, R_OK) == 0) return std::string(place);
  return std::nullopt;
}

void preferSystemLibrary(std::map<std::string, std::string>& environment) {
  std::optional<std::string> blas = library();
  if (!blas) return;
  std::string already;
  if (auto it = environment.find("LD_PRELOAD"); it != environment.end()) already = it->second;
  if (already.find(*blas) != std::string::npos) return;
  environment["LD_PRELOAD"] = already.empty() ? *blas : *blas + ":" + already;
  // Its threads wait spinning: beside the rest of the program's work, more
  // than a few cost more processor than they save time. The user's own
  // choice holds.
  if (environment.contains("OPENBLAS_NUM_THREADS")) return;
  if (const char* own = std::getenv("OPENBLAS_NUM_THREADS"); own && *own)
    environment["OPENBLAS_NUM_THREADS"] = own;
  else
    environment["OPENBLAS_NUM_THREADS"] = std::to_string(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

}  // namespace korvessan::ProcessorBlas
