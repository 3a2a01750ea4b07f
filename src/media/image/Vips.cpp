#include "media/image/Vips.hpp"

#include "core/KorvessanError.hpp"

#include <mutex>

#include <vips/vips.h>

namespace korvessan::vips {

void start() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    if (VIPS_INIT("korvessan") != 0) return;
    vips_block_untrusted_set(TRUE);
    // The cache would answer a changed file at the same path from memory.
    vips_cache_set_max(0);
    started = true;
  });
  if (!started) throw KorvessanError("media_error", "The image library couldn't start.");
}

}  // namespace korvessan::vips
