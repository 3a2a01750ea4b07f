#pragma once

// The scenes of the first minutes with the program: the films screen empty,
// full and with films that have no picture yet, the brand mark alone, a new
// film's brief and footage drop, the editor logging footage and cutting the
// assembly, and a film window showing a tall cut.

#include "app/models/FilmModel.hpp"
#include "app/models/FilmSummary.hpp"
#include "app/fixtures/Fixtures.hpp"
#include "core/json/Coding.hpp"
#include "core/json/Json.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace korvessan::StartFixtures {

SceneFrames frames();

// The two fixed lists the films screen shows.
std::vector<FilmSummary> films();
std::vector<FilmSummary> filmsWithoutPictures();

// The dailies film while the editor logs it: a take without sound, an
// unreadable file, takes not logged yet, a transcription running.
std::unique_ptr<FilmModel> logging();
// The dailies film with the first assembly half cut.
std::unique_ptr<FilmModel> assembling();
// The assembly stopped on the editor's question about two circled takes.
std::unique_ptr<FilmModel> assemblyQuestion();
// The assembly delivered and kept, with its toast.
std::unique_ptr<FilmModel> assemblyReady();

// A value decoded from a JSON object of the given members; none when the
// members don't make one.
template <class T>
std::optional<T> decode(const JSONValue& members) {
  try {
    return decodeText<T>(json::dump(members));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace korvessan::StartFixtures
