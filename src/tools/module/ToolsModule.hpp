#pragma once

// What `korvessan` and its tools module agree on: the module's file name and
// its entries, looked up by name once the module is loaded.

#include "tools/server/ToolRouter.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

namespace ToolsModule {

inline constexpr const char* library = "libkorvessan_tools_module.so";

// Makes the router the tool server sends its calls to: bound to `store`'s
// film when one is given, else reaching every film in the library. Throws
// what making the film's runtime throws.
inline constexpr const char* makeRouterEntry = "korvessan_tools_make_router";
using MakeRouter = void (*)(std::shared_ptr<ProjectStore> store, std::shared_ptr<ToolRouter>& router);

// Serves `korvessan render-worker` on the two descriptors; its exit status.
inline constexpr const char* renderWorkerEntry = "korvessan_tools_render_worker";
using RenderWorker = int (*)(int in, int out);

// Sets `folder` to the sample film's, made first when it isn't there yet.
// Throws what making it throws.
inline constexpr const char* sampleFilmEntry = "korvessan_tools_sample_film";
using SampleFilm = void (*)(std::string& folder);

// Sets `card` to the score card of a cut of the film in `folder` (see
// ScoreCard::score). Throws what opening the film or scoring throws.
inline constexpr const char* scoreEntry = "korvessan_tools_score";
using Score = void (*)(const std::string& folder, const std::optional<std::string>& cut,
                       const std::optional<std::string>& reference, JSONValue& card);

// Sets `lines` to the measures of `after` that are worse than in `before`.
inline constexpr const char* compareEntry = "korvessan_tools_compare";
using Compare = void (*)(const JSONValue& before, const JSONValue& after, std::vector<std::string>& lines);

}  // namespace ToolsModule

}  // namespace korvessan
