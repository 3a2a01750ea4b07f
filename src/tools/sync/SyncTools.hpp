#pragma once

// The sync family (korvessan_sync_takes): whether any take is new to the sync
// passes or has gone, and if so a durable "sync" job that runs one pass. The
// passes of one film's runtime take turns, so a burst of calls decodes each
// take once; a later pass finds the earlier one's curves and pairs cached.

#include "core/model/MediaAsset.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace korvessan {

struct Project;

class SyncTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_sync_takes; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // The footage a pass compares, in the film's order: not a still, with
  // sound, and at least ten seconds long on a positive timescale.
  static std::vector<MediaAsset> takes(const Project& film, const std::filesystem::path& filmFolder);

private:
  ToolResponse syncTakes(const JSONValue& arguments);

  // One pass at a time; a waiting pass still stops when its job is cancelled.
  // Passes run one at a time in the order they were asked for: each takes a
  // ticket when its call comes in, not when its thread happens to start.
  struct Turns {
    std::mutex mutex;
    std::condition_variable_any free;
    std::deque<uint64_t> waiting;
    uint64_t next = 0;
  };
  std::shared_ptr<Turns> turns_ = std::make_shared<Turns>();
};

}  // namespace korvessan
