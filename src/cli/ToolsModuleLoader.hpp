#pragma once

// The executable's side of the tools module: loading it once, and a router
// that makes the real one in the background and hands it every call.

#include "tools/module/ToolsModule.hpp"

#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace korvessan::cli {

struct ToolsModuleEntries {
  ToolsModule::MakeRouter makeRouter = nullptr;
  ToolsModule::RenderWorker renderWorker = nullptr;
  ToolsModule::SampleFilm sampleFilm = nullptr;
  ToolsModule::Score score = nullptr;
  ToolsModule::Compare compare = nullptr;
};

// Loads the module beside the executable (or in ../lib/korvessan) once;
// every later call answers the same. Throws a KorvessanError saying why when
// it cannot be loaded.
const ToolsModuleEntries& loadToolsModule();

// The tool server's router while the tools are loading: `prepare` begins
// loading the module and making the film's router on a thread of its own;
// `ready` and every call wait for it. A film that cannot be served fails
// each call with the reason.
class ModuleRouter : public ToolRouter {
public:
  explicit ModuleRouter(std::shared_ptr<ProjectStore> store);

  void prepare() override;
  void ready() override;
  ToolResponse invoke(const std::string& name, const JSONValue& arguments) override;
  // The made router's answer; none while it is being made.
  std::optional<CallPlace> place(const std::string& name, const JSONValue& arguments) override;
  // Only a router already made has jobs to cancel; a load still running is left to the process's end.
  void cancelAll() override;

private:
  std::shared_future<std::shared_ptr<ToolRouter>> started();

  std::shared_ptr<ProjectStore> store_;
  std::mutex mutex_;
  std::optional<std::shared_future<std::shared_ptr<ToolRouter>>> router_;
};

}  // namespace korvessan::cli
