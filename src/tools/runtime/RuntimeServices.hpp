#pragma once

// What a tool family is given of its film's runtime: the store, the film's
// folders, the commit gate and the argument readers the families share, all
// by reference to the one runtime. A family derives from it and keeps its own
// state beside it.

#include "tools/runtime/ToolRuntime.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace korvessan {

class RuntimeServices {
public:
  explicit RuntimeServices(ToolRuntime& runtime) : runtime_(runtime), store_(runtime.sharedStore()) {}

protected:
  ProjectStore& store() const { return *store_; }
  // The film's cache folder, usable: else "cache_unavailable" (the folder and why).
  const std::filesystem::path& cacheDirectory() const { return runtime_.usableCache(); }

  static void beginCommit() { ToolRuntime::beginCommit(); }
  static MediaRange secondsRange(const JSONValue& object) { return ToolRuntime::secondsRange(object); }
  static std::optional<MediaTime> optionalTime(const JSONValue& value) { return ToolRuntime::optionalTime(value); }
  static int64_t requiredInt(const JSONValue& arguments, std::string_view key) {
    return ToolRuntime::requiredInt(arguments, key);
  }
  static std::optional<int64_t> optionalInt(const JSONValue& arguments, std::string_view key) {
    return ToolRuntime::optionalInt(arguments, key);
  }

  ToolRuntime& runtime_;
  const std::shared_ptr<ProjectStore>& store_;
};

}  // namespace korvessan
