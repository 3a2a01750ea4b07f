#pragma once

// The looks family: korvessan_looks reads the film's looks and what could be
// proposed, korvessan_make_look saves a look among the editor's own and shows
// it beside the film's current look on a few moments of the cut. Neither ever
// sets the film's look: that is the director's pick.

#include "media/looks/LookMaker.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class RenderWorker;

class LooksTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;
  ~LooksTools();

  // The two looks tools; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  ToolResponse looks();
  ToolResponse makeLook(const JSONValue& arguments);

  // One moment of the cut drawn without any look.
  struct PlainStill {
    LookMaker::StillPick pick;
    LookMaker::Picture image;
    int64_t frameIndex = 0;
    std::filesystem::path file;
  };
  std::vector<PlainStill> plainStills(int64_t count);

  // A LUT of the Looks folder by name or path ("~" expanded); "lut_not_found"
  // when nothing there answers to it.
  static std::filesystem::path folderLUT(const std::string& text, const std::filesystem::path& looksFolder);

private:
  RenderWorker& worker();

  std::mutex mutex_;
  std::shared_ptr<RenderWorker> worker_;
};

}  // namespace korvessan
