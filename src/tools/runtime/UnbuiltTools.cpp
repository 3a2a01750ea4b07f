/*
 * Builds the refusal from the tool's name and the missing piece, and returns it: throwing is left
 * to the caller.
 */
#include "tools/runtime/UnbuiltTools.hpp"

#include <fmt/format.h>

namespace korvessan::UnbuiltTools {

KorvessanError missing(std::string_view tool, std::string_view what) {
  return KorvessanError("tool_unavailable",
                        fmt::format("{} can’t run in this copy of Korvessan yet: it needs {}, which isn’t built.", tool,
                                    what));
}

}  // namespace korvessan::UnbuiltTools
