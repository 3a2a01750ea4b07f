// The entries of the tools module: everything the tool server reaches
// through its router, and the render worker, with the media libraries they
// need. The executable loads it on first need.

#include "tools/module/ToolsModule.hpp"

#include "core/store/ProjectStore.hpp"
#include "media/render/RenderWorkerProcess.hpp"
#include "media/threads/OpenCVLoops.hpp"
#include "tools/runtime/ProjectRouter.hpp"
#include "tools/sample/SampleFilmMaker.hpp"
#include "tools/score/ScoreCard.hpp"
#include "tools/script/ScriptRunner.hpp"

using namespace korvessan;

// OpenCV's loops are put on the program's own threads as the module loads,
// before any entry can reach them.
[[maybe_unused]] static const bool loopsOnOurThreads = (OpenCVLoops::install(), true);

extern "C" __attribute__((visibility("default"))) void korvessan_tools_make_router(
    std::shared_ptr<ProjectStore> store, std::shared_ptr<ToolRouter>& router) {
  // Tests may shorten the script limits; the runner reads them here, before any call.
  ScriptRunner::applyTestSettings();
  std::shared_ptr<ToolRuntime> film;
  if (store) film = ToolRuntime::make(std::move(store));
  router = std::make_shared<ProjectRouter>(film, nullptr);
}

extern "C" __attribute__((visibility("default"))) int korvessan_tools_render_worker(int in, int out) {
  return RenderWorkerProcess::serve(in, out);
}

extern "C" __attribute__((visibility("default"))) void korvessan_tools_sample_film(std::string& folder) {
  folder = SampleFilmMaker::ensure().string();
}

extern "C" __attribute__((visibility("default"))) void korvessan_tools_score(
    const std::string& folder, const std::optional<std::string>& cut, const std::optional<std::string>& reference,
    JSONValue& card) {
  auto store = std::make_shared<ProjectStore>(folder);
  store->read(std::nullopt);
  auto runtime = ToolRuntime::make(store);
  card = ScoreCard::score(*runtime, cut, reference);
}

extern "C" __attribute__((visibility("default"))) void korvessan_tools_compare(const JSONValue& before,
                                                                               const JSONValue& after,
                                                                               std::vector<std::string>& lines) {
  lines = Bench::worse(before, after);
}

// The entries keep the types the executable calls them through.
static_assert(std::is_same_v<decltype(&korvessan_tools_make_router), ToolsModule::MakeRouter>);
static_assert(std::is_same_v<decltype(&korvessan_tools_render_worker), ToolsModule::RenderWorker>);
static_assert(std::is_same_v<decltype(&korvessan_tools_sample_film), ToolsModule::SampleFilm>);
static_assert(std::is_same_v<decltype(&korvessan_tools_score), ToolsModule::Score>);
static_assert(std::is_same_v<decltype(&korvessan_tools_compare), ToolsModule::Compare>);
