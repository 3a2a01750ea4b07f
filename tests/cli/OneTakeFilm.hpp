#pragma once

// A film with one 20-second take "asset-a" cut in whole at the start, in a
// folder that also holds the caches and the film library, served to tool
// calls through the MCP SDK's own client.

#include "SdkCalls.hpp"

#include "../support/TestFolder.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include <filesystem>
#include <memory>

namespace korvessan::testing::sdk {

struct OneTakeFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  std::filesystem::path film = folder / "Directed.korvessan";
  std::shared_ptr<ProjectStore> store;

  OneTakeFilm() {
    // The take is no real movie, so nothing starts looking at it by itself.
    std::filesystem::create_directories(folder / "config");
    SettingsStore(folder / "config" / (std::string(SharedSettings::suiteName) + ".json"))
        .set("lookAutomatically", false);
    store = ProjectStore::create(film, "Directed");
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(MediaAsset("asset-a", "a.mov", (folder / "a.mov").string(), MediaTime::fromSeconds(20),
                                          {}, {}, 1000, 0, std::nullopt));
      project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 20), 1));
    });
  }

  // Runs the calls in order in one server; answers [{isError, value}].
  JSONValue call(const JSONValue& calls) { return callTools(folder.path(), film, calls); }
};

}  // namespace korvessan::testing::sdk
