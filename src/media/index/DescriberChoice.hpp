#pragma once

// Which engine describes the shots of an index run: the local vision model
// or a model through OpenRouter, each with its reasons to refuse. A refusal
// never stops a run; it goes on without descriptions and says why.

#include "core/store/SharedSettings.hpp"
#include "media/index/ShotDescriber.hpp"
#include "media/index/VisionHelper.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvessan::FootageIndexer {

// Exactly one of `describer` and `skipped`; `download` only with the local describer.
struct DescriberChoice {
  std::shared_ptr<ShotDescriber> describer;
  std::optional<std::string> skipped;
  std::optional<SharedSettings::LookDetail> download;
};

// Set by nothing in the program: when set, its answer is taken as it is.
extern std::function<DescriberChoice()> describerOverride;

// The override's answer, else the choice made from the settings, the key,
// the interpreter and the model files. Never throws.
DescriberChoice chosenDescriber();

// What the choice reads, each asked only when the choice needs it, and the
// two describers it can make.
struct DescriberSources {
  std::function<std::optional<std::string>()> lookOverride;
  std::function<bool()> openRouterEngine;
  std::function<bool()> hasKey;
  std::function<std::string()> openRouterVersion;
  std::function<SharedSettings::LookDetail()> lookDetail;
  std::function<VisionHelper::Status(const SharedSettings::LookDetail&)> status;
  std::function<int64_t()> freeBytes;
  std::function<std::string()> volumeName;
  std::function<int64_t(const std::string& repo)> downloadedBytes;
  std::function<std::shared_ptr<ShotDescriber>(const std::string& version)> openRouter;
  std::function<std::shared_ptr<ShotDescriber>(const std::string& repo)> local;
};

// The settings, the key store, VisionHelper and the real describers.
DescriberSources standardSources();
DescriberChoice chooseDescriber(const DescriberSources& sources);

}  // namespace korvessan::FootageIndexer
