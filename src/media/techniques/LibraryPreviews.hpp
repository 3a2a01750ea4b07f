#pragma once

// Short moving samples of the library's transitions, moves and effects: a
// three-second 640 × 360 movie of a small cut made from four shots the
// program draws itself, edited through the edit reducer and rendered by the
// sequence renderer as any film is, with a still of its key moment beside it.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/styles/LibraryCatalog.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace korvessan::LibraryPreviews {

// Names the samples folder; a new version draws new shots.
inline constexpr int version = 3;

// What a card's sample shows.
struct Subject {
  enum class Kind { transition, move, effect };
  Kind kind = Kind::effect;
  std::string name;  // the transition's type, the move's or the clip effect's name
  int64_t frames = 0;
  std::map<std::string, JSONValue> params;
  std::optional<std::string> source;  // a shader's GLSL

  static Subject transition(std::string type, int64_t frames, std::map<std::string, JSONValue> params,
                            std::optional<std::string> source);
  static Subject move(std::string name);
  static Subject effect(std::string name, std::map<std::string, JSONValue> params, std::optional<std::string> source);

  bool operator==(const Subject&) const = default;
};

// The four drawn shots as film assets, ids "sample-" and the stem.
struct Shots {
  MediaAsset warm;    // sunset
  MediaAsset cool;    // city
  MediaAsset figure;  // figure
  MediaAsset screen;  // screen
};

// One frame into a 640 × 360 context whose origin is the bottom left, at `t` seconds.
using Drawing = std::function<void(cairo_t*, double)>;

// The sample of a card; none for a library item or a recipe.
std::optional<Subject> subject(const LibraryEntry& card);

// Writes the movie (an ".mp4") and its still beside it (".jpg", holding PNG
// bytes), replacing both. Throws what the shots, the measuring, the edit,
// compiling or exporting throw; a still that can't be made is left out.
void render(const Subject& subject, const std::filesystem::path& to, const std::filesystem::path& cacheDirectory);

// The samples folder inside a cache folder.
std::filesystem::path samplesFolder(const std::filesystem::path& cacheDirectory);
// The still of a movie, and the moment it shows.
std::filesystem::path stillOf(const std::filesystem::path& movie);
double stillTime(const Subject& subject);
// The columns a sample's pixel grid is measured with: the "cells" number
// truncated and kept within 4…64 as the edit tools keep it, else 16.
int columns(const std::map<std::string, JSONValue>& params);

// The four shots in `folder`, each drawn only when its movie is missing.
Shots samples(const std::filesystem::path& folder);

// A four-second shot: 120 frames at 30 a second, H.264 in QuickTime, written
// beside `movie` and moved over it when complete. Throws "preview_failed"
// when a frame can't be had, and the writer's own errors.
void write(const std::filesystem::path& movie, const Drawing& draw);

// The drawings.
void sunset(cairo_t* context, double t);
void city(cairo_t* context, double t);
void figure(cairo_t* context, double t);
void screen(cairo_t* context, double t);

}  // namespace korvessan::LibraryPreviews
