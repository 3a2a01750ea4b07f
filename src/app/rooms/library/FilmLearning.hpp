#pragma once

// Learning a technique into a film: the video fetched into a learn folder of
// its own, prepared for reading, then handed to the editor's technique job.

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace FilmLearning {

// The file when one is given, else the link; returns at once. Progress goes
// to the film's learning line, the toast and the error line.
void learnTechnique(FilmModel& film, const std::string& link, const std::optional<std::filesystem::path>& file,
                    const std::string& ask);

}  // namespace FilmLearning

}  // namespace korvessan
