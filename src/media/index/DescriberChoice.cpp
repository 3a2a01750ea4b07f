/*
 * Picks the describer for an index run, or the reason to go without one. chosenDescriber() takes
 * the override's answer if there is one, and otherwise hands standardSources() to
 * chooseDescriber(). That function checks the process setting, the engine, and for the local
 * engine the model's status and the free disk space, and returns at the first refusal. The order
 * matters, since a source is called only once the checks before it have passed.
 */
#include "media/index/DescriberChoice.hpp"

#include "core/made/Key.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/LocalDescriber.hpp"
#include "media/index/OpenRouterDescriber.hpp"
#include "media/made/MadeProcessing.hpp"

namespace korvessan::FootageIndexer {

// Empty at the start, which leaves the choice to chosenDescriber().
std::function<DescriberChoice()> describerOverride;

namespace {

DescriberChoice skip(std::string reason) {
  return DescriberChoice{nullptr, std::move(reason), std::nullopt};
}

// A tier in `download` tells the caller that the model's files still have to be fetched.
DescriberChoice made(std::shared_ptr<ShotDescriber> describer,
                     std::optional<SharedSettings::LookDetail> download = std::nullopt) {
  return DescriberChoice{std::move(describer), std::nullopt, std::move(download)};
}

}  // namespace

// The lambdas capture nothing and read their setting when called, not when this struct is built.
DescriberSources standardSources() {
  DescriberSources s;
  s.lookOverride = [] { return SharedSettings::lookOverride(); };
  s.openRouterEngine = [] { return SharedSettings::lookEngine() == SharedSettings::LookEngine::openRouter; };
  s.hasKey = [] { return OpenRouter::Key::read().has_value(); };
  s.openRouterVersion = [] { return SharedSettings::lookOpenRouterVersion(); };
  s.lookDetail = [] { return SharedSettings::lookDetail(); };
  s.status = [](const SharedSettings::LookDetail& tier) { return VisionHelper::status(tier); };
  s.freeBytes = [] { return VisionHelper::freeBytes(); };
  s.volumeName = [] { return VisionHelper::volumeName(); };
  s.downloadedBytes = [](const std::string& repo) { return VisionHelper::downloadedBytes(repo); };
  // The key is left to the describer, which asks for it at each request.
  s.openRouter = [](const std::string& version) -> std::shared_ptr<ShotDescriber> {
    return std::make_shared<OpenRouterDescriber>(version);
  };
  s.local = [](const std::string& repo) -> std::shared_ptr<ShotDescriber> {
    return std::make_shared<LocalDescriber>(repo);
  };
  return s;
}

DescriberChoice chooseDescriber(const DescriberSources& sources) {
  // An absent override compares unequal to "none", so it goes on to the engines, as does any other
  // value.
  if (sources.lookOverride() == "none") return skip("Descriptions are off for this process.");
  if (sources.openRouterEngine()) {
    if (!sources.hasKey()) return skip("Add an OpenRouter key in Settings \u203a Engines.");
    return made(sources.openRouter(sources.openRouterVersion()));
  }
  const SharedSettings::LookDetail tier = sources.lookDetail();
  switch (sources.status(tier)) {
    case VisionHelper::Status::noPython:
      return skip(std::string(VisionHelper::notInstalled));
    case VisionHelper::Status::needsMemory:
      // Bytes to whole gigabytes by integer division: 17,179,869,184 gives 16.
      return skip(tier.name + " needs " + std::to_string(tier.minimumMemory / 1'073'741'824) +
                  " GB of memory or more.");
    case VisionHelper::Status::downloaded:
      return made(sources.local(tier.repo));
    // The one status that still depends on disk space, checked below.
    case VisionHelper::Status::notDownloaded:
      break;
  }
  // Read once, so the check and the message use the same figure.
  const int64_t free = sources.freeBytes();
  if (!VisionHelper::hasRoom(tier.bytes, sources.downloadedBytes(tier.repo), free))
    return skip("Only " + MadeProcessing::formatFileSize(free) + " free on " + sources.volumeName() + ". " + tier.name +
                " needs " + MadeProcessing::formatFileSize(tier.bytes) + ".");
  return made(sources.local(tier.repo), tier);
}

DescriberChoice chosenDescriber() {
  if (describerOverride) return describerOverride();
  try {
    return chooseDescriber(standardSources());
  } catch (const std::exception& e) {
    // The choice never stops a run: whatever went wrong is its reason.
    return skip(e.what());
  }
}

}  // namespace korvessan::FootageIndexer
