#include "cli/ToolsModuleLoader.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/ProjectStore.hpp"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace korvessan::cli {

namespace {

ToolsModuleEntries load() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::canonical("/proc/self/exe", error).parent_path();
  for (const fs::path& candidate :
       {folder / ToolsModule::library, folder.parent_path() / "lib" / "korvessan" / ToolsModule::library}) {
    if (!fs::exists(candidate, error)) continue;
    // Lazily bound: bound at once, every function of the module's three
    // hundred libraries was looked up at each start, most never called.
    void* module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      throw KorvessanError("operation_failed",
                           std::string("Korvessan couldn’t load its tools: ") + (why ? why : "unknown error") + ".");
    }
    ToolsModuleEntries entries;
    entries.makeRouter = reinterpret_cast<ToolsModule::MakeRouter>(::dlsym(module, ToolsModule::makeRouterEntry));
    entries.renderWorker = reinterpret_cast<ToolsModule::RenderWorker>(::dlsym(module, ToolsModule::renderWorkerEntry));
    entries.sampleFilm = reinterpret_cast<ToolsModule::SampleFilm>(::dlsym(module, ToolsModule::sampleFilmEntry));
    entries.score = reinterpret_cast<ToolsModule::Score>(::dlsym(module, ToolsModule::scoreEntry));
    entries.compare = reinterpret_cast<ToolsModule::Compare>(::dlsym(module, ToolsModule::compareEntry));
    if (!entries.makeRouter || !entries.renderWorker || !entries.sampleFilm || !entries.score || !entries.compare)
      throw KorvessanError("operation_failed", "Korvessan’s tools module lacks its entries.");
    return entries;
  }
  throw KorvessanError("operation_failed",
                       std::string("Korvessan couldn’t find its tools (") + ToolsModule::library + ").");
}

}  // namespace

const ToolsModuleEntries& loadToolsModule() {
  // Loaded once; a failure stays the answer, as a second try would fail alike.
  static const auto loaded = []() -> std::pair<ToolsModuleEntries, std::exception_ptr> {
    try {
      return {load(), nullptr};
    } catch (...) {
      return {ToolsModuleEntries{}, std::current_exception()};
    }
  }();
  if (loaded.second) std::rethrow_exception(loaded.second);
  return loaded.first;
}

ModuleRouter::ModuleRouter(std::shared_ptr<ProjectStore> store) : store_(std::move(store)) {}

void ModuleRouter::prepare() {
  started();
}

std::shared_future<std::shared_ptr<ToolRouter>> ModuleRouter::started() {
  std::lock_guard lock(mutex_);
  if (router_) return *router_;
  std::promise<std::shared_ptr<ToolRouter>> promise;
  std::shared_future<std::shared_ptr<ToolRouter>> made = promise.get_future().share();
  // Detached: a server whose client leaves before the tools are loaded ends
  // without waiting for them. A thread the system refuses refuses this call
  // only; the next one tries again.
  try {
    std::thread([promise = std::move(promise), store = store_]() mutable {
      try {
        std::shared_ptr<ToolRouter> router;
        loadToolsModule().makeRouter(std::move(store), router);
        promise.set_value(std::move(router));
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error& e) {
    throw KorvessanError("threads_unavailable", "Korvessan couldn’t start a thread for loading its tools: " +
                                                    e.code().message() + ". Try again in a moment.");
  }
  router_ = made;
  return *router_;
}

void ModuleRouter::ready() {
  started().get();
}

ToolResponse ModuleRouter::invoke(const std::string& name, const JSONValue& arguments) {
  return started().get()->invoke(name, arguments);
}

std::optional<CallPlace> ModuleRouter::place(const std::string& name, const JSONValue& arguments) {
  std::shared_future<std::shared_ptr<ToolRouter>> router;
  {
    std::lock_guard lock(mutex_);
    if (!router_) return std::nullopt;
    router = *router_;
  }
  if (router.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  try {
    return router.get()->place(name, arguments);
  } catch (...) {
    return std::nullopt;
  }
}

void ModuleRouter::cancelAll() {
  // Every call has been answered by now, so a router not yet made has no jobs.
  std::shared_future<std::shared_ptr<ToolRouter>> router;
  {
    std::lock_guard lock(mutex_);
    if (!router_) return;
    router = *router_;
  }
  if (router.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  try {
    router.get()->cancelAll();
  } catch (...) {
    // A router that could not be made has nothing to cancel.
  }
}

}  // namespace korvessan::cli
