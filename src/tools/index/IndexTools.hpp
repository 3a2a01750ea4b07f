#pragma once

// The footage looking tools: korvessan_index starts (or stops) looking at the
// footage, korvessan_shots, korvessan_contact_sheet, korvessan_screen_text
// and korvessan_search_footage read what it found, and korvessan_watch
// watches a passage of the cut. None of them edits the film.

#include "core/index/IndexRecords.hpp"
#include "core/model/MediaAsset.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct Dailies;
class RenderWorker;

class IndexTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // The six tools; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // {"waiting", "looking", "done", "failed"}: how many takes are in each state.
  JSONValue stateCounts();
  // The take's setup and slate ("3A T2"), else the asset's name, else its id.
  static std::string label(const std::string& assetID, const Dailies& dailies,
                           const std::map<std::string, MediaAsset>& assets);
  static JSONValue shotJSON(const Shot& shot, const MediaAsset* asset, const Dailies& dailies,
                            const std::vector<IndexSound>& sounds, const std::vector<ScreenText>& screen);
  // A PNG copy of the sheet in the cache's "Sheets" folder; "image_unreadable" when it can't be read.
  std::filesystem::path pngCopy(const std::filesystem::path& image);

  // korvessan_watch: a filmstrip of a passage of the cut, recorded as watched.
  ToolResponse watch(const JSONValue& arguments);
  // The passages the open notes turnover changed and nobody watched since, up to 8.
  ToolResponse watchChanged(const JSONValue& arguments);
  // korvessan_frame of a take: its exact frame at a source time.
  static ToolResponse sourceFrame(ProjectStore& store, const std::filesystem::path& cacheDirectory,
                                  const JSONValue& arguments);

private:
  ToolResponse index(const JSONValue& arguments);
  ToolResponse shots(const JSONValue& arguments);
  ToolResponse contactSheet(const JSONValue& arguments);
  ToolResponse screenText(const JSONValue& arguments);
  ToolResponse searchFootage(const JSONValue& arguments);

  std::shared_ptr<RenderWorker> worker();
  std::mutex mutex_;
  std::shared_ptr<RenderWorker> worker_;  // the watch's frames, one worker kept between calls
};

// Halves away from zero.
double roundedTo(double value, int decimals);

}  // namespace korvessan
