#pragma once

// What the engine advice looks at on this computer: the processor, the
// memory, the free space where the vision models are kept, whether the local
// vision model can run and which of its tiers are already downloaded, and
// whether a model-routing key is kept. Reading blocks (files, the keyring, a
// probe of Python): it belongs on a worker.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace korvessan {

struct MacFacts {
  std::string chip;
  uint64_t memory = 0;
  // An Apple-designed arm64 processor; the local vision model runs only there.
  bool appleSilicon = false;
  int64_t freeBytes = 0;
  std::string volume;
  bool mlxVLM = false;
  std::set<std::string> downloaded;
  bool hasOpenRouterKey = false;

  friend bool operator==(const MacFacts&, const MacFacts&) = default;

  // Blocking: run it off the main thread.
  static MacFacts read();
  // The fixed facts of previews and stills.
  static MacFacts preview();

  // The first "model name" of a /proc/cpuinfo text (empty when the line is
  // there but says nothing), else "This computer".
  static std::string chipFrom(std::string_view cpuinfo);
  // An arm64 machine ("aarch64" from uname) whose cpuinfo names the
  // implementer 0x61.
  static bool appleSiliconFrom(std::string_view machine, std::string_view cpuinfo);
};

}  // namespace korvessan
