#pragma once

// A real film in a fresh folder, with the caches and the film library kept
// inside that folder, and the log lines of the test collected.

#include "../../support/TestFolder.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvessan::testing {

struct LogLine {
  KorvessanLog::Level level;
  std::string category;
  std::string message;
};

// The code of the KorvessanError a call throws; empty when it succeeds.
template <class F>
std::string failureOf(F&& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const KorvessanError& e) {
    if (message) *message = e.message();
    return e.code();
  }
  return {};
}

class FilmFixture : public ::testing::Test {
protected:
  void SetUp() override {
    KorvessanLog::setObserver(
        [this](KorvessanLog::Level level, const std::string& category, const std::string& message) {
          std::lock_guard lock(logMutex);
          logged.push_back({level, category, message});
        });
    film = folder / "Film.korvessan";
    store = ProjectStore::create(film, "Film");
    runtime = ToolRuntime::make(store);
  }
  void TearDown() override {
    if (runtime) {
      runtime->cancelAll();
      runtime->waitForJobs(std::chrono::seconds(10));
    }
    KorvessanLog::setObserver(nullptr);
  }

  std::vector<LogLine> linesIn(const std::string& category) {
    std::lock_guard lock(logMutex);
    std::vector<LogLine> out;
    for (const auto& line : logged)
      if (line.category == category) out.push_back(line);
    return out;
  }

  // Adds a take with one sound stream (id 1) and, when `cut`, a 10-second
  // picture clip of it at the start of the first sequence. Answers the asset id.
  std::string addTake(const std::string& name, bool cut = true, bool withSound = true) {
    std::string id = "asset-" + name;
    int64_t revision = store->revision();
    store->update(revision, "take-" + name, "take " + name, "Imported " + name, [&](Project& project) {
      std::vector<AudioStream> audio;
      if (withSound) audio.push_back(AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings()));
      MediaAsset asset(id, name + ".mov", (folder / (name + ".mov")).string(), MediaTime::fromSeconds(20), {}, audio,
                       1000, 0, std::vector<uint8_t>{1, 2, 3});
      project.assets.push_back(asset);
      if (cut)
        project.sequences.front().clips.push_back(Clip("clip-" + name, id, name, ClipKind::video, 0,
                                                       MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 10), 1));
    });
    return id;
  }

  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::filesystem::path film;
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<ToolRuntime> runtime;
  std::mutex logMutex;
  std::vector<LogLine> logged;
};

}  // namespace korvessan::testing
