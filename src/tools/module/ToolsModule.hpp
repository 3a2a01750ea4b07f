#pragma once

// What `korvessan` and its tools module agree on: the module's file name and
// its entries, looked up by name once the module is loaded.

#include "tools/server/ToolRouter.hpp"

#include <memory>
#include <string>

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

}  // namespace ToolsModule

}  // namespace korvessan
