#pragma once

// What the hand-off folder is made of, decided before anything is drawn:
// the film each render is drawn from, the sound stems and what each plays,
// and the names of the files. Pure; the folder writer compiles and writes.

#include "core/interchange/Plan.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::Interchange {

// The film a render is drawn from: the cut keeps only its picture clips up
// to the render's layer, each with every sound stream of its media muted.
Project renderProject(const Project& project, const Sequence& cut, const Render& render);

// The looks a render is drawn with: the camera LUTs and the scene of each
// take, never the film's or a scene's look, which travel as LUT files.
std::optional<LookContext> renderLooks(const std::optional<LookContext>& looks);

struct Stem {
  std::string name;  // "Mix", "A1 Dialogue", "A2 Music", "V2 Sound", …
  Project project;   // the film with the cut playing only the stem's clips
};

// The stems that have something to play, in the order they are written.
std::vector<Stem> stems(const Project& project, const Sequence& cut);

// Relative paths inside the folder.
std::string renderFile(const Render& render);                                    // "Renders/<name>.mov"
std::string stemFile(const std::string& filmName, const std::string& stemName);  // "Sound/<film> – <stem>.wav"
std::string timelineFile(const std::string& filmName, const std::string& cutName);

}  // namespace korvessan::Interchange
