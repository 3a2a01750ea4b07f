#pragma once

// One film as the films screen lists it, and what the film library index
// read from the film itself. A film on the films screen is known by its
// folder path.

#include "app/kit/KitValues.hpp"
#include "core/directing/Brief.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct FilmSummary {
  std::string id;  // the folder path, as `path`
  std::string name;
  std::string path;
  std::optional<std::string> duration;  // the latest cut's length, or "N takes"
  std::string status;
  bool editorBusy = false;
  std::optional<std::string> waiting;  // "2 notes waiting"
  bool locked = false;
  std::optional<FootageArt> art;  // only fixed preview lists paint one
  std::optional<std::string> thumbnail;

  friend bool operator==(const FilmSummary&, const FilmSummary&) = default;
};

struct FilmIndexCard {
  FilmSummary summary;
  bool needsYou = false;
  std::optional<double> progress;
  std::vector<std::string> footage;  // the first 50 assets' paths
  Brief brief;
  double stamp = 0;

  friend bool operator==(const FilmIndexCard&, const FilmIndexCard&) = default;
};

}  // namespace korvessan
