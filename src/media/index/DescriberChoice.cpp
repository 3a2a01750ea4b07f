#include "media/index/DescriberChoice.hpp"

#include "core/made/Key.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/LocalDescriber.hpp"
#include "media/index/OpenRouterDescriber.hpp"
#include "media/made/MadeProcessing.hpp"

#include <cstdlib>

namespace korvessan::FootageIndexer {

std::function<DescriberChoice()> describerOverride;

namespace {

std::optional<std::string> environment(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

std::optional<std::string> stored(std::string_view key) {
  try {
    return SharedSettings::defaults()->text(key);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

DescriberChoice skip(std::string reason) {
  return DescriberChoice{nullptr, std::move(reason), std::nullopt};
}

DescriberChoice made(std::shared_ptr<ShotDescriber> describer,
                     std::optional<SharedSettings::LookDetail> download = std::nullopt) {
  return DescriberChoice{std::move(describer), std::nullopt, std::move(download)};
}

}  // namespace

DescriberSources standardSources() {
  DescriberSources s;
  s.lookOverride = [] { return environment("KORVESSAN_LOOK_ENGINE"); };
  s.openRouterEngine = [] {
    std::optional<std::string> given = environment("KORVESSAN_LOOK_ENGINE");
    if (given == "openRouter") return true;
    if (given == "thisMac") return false;
    return stored("lookEngine") == "openRouter";
  };
  s.hasKey = [] { return OpenRouter::Key::read().has_value(); };
  s.openRouterVersion = [] { return stored("lookOpenRouterVersion").value_or("google/gemini-3.1-flash-lite"); };
  s.lookDetail = [] {
    const auto& tiers = SharedSettings::lookDetails();
    std::optional<std::string> id = environment("KORVESSAN_LOOK_DETAIL");
    if (!id) id = stored("lookDetail");
    if (!id) id = VisionHelper::physicalMemory() < (32ull << 30) ? "standard" : "best";
    for (const SharedSettings::LookDetail& tier : tiers)
      if (tier.id == *id) return tier;
    return tiers[1];
  };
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
      return skip(tier.name + " needs " + std::to_string(tier.minimumMemory / 1'073'741'824) +
                  " GB of memory or more.");
    case VisionHelper::Status::downloaded:
      return made(sources.local(tier.repo));
    case VisionHelper::Status::notDownloaded:
      break;
  }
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
