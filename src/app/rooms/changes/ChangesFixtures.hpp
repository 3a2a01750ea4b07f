#pragma once

// The changes scenes: cut 4 arriving with its answers, two options compared,
// the reel of changes playing, a reply thread and every answer reviewed; and
// the builders other scene sets use to put the sample film into a reviewed
// state.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>
#include <optional>
#include <string>

namespace korvessan::ChangesFixtures {

SceneFrames frames();

// A reply whose id is "reply-" and the whole seconds of `at`; `at` must be a
// finite time that fits 64 bits.
FeedbackReply reply(const std::string& author, const std::string& text, int64_t revision, double at);

// The reel passage holding `position`, else 0.
int changeIndexAt(const FilmModel& model, double position);

// The prepared films of the scenes (and `changesFilm()`, lent to other sets).
std::unique_ptr<FilmModel> arrived();
std::unique_ptr<FilmModel> options();
std::unique_ptr<FilmModel> playing();
std::unique_ptr<FilmModel> replying();
std::unique_ptr<FilmModel> history();
std::unique_ptr<FilmModel> question();
// "33-history": the every-answer film with the answers of the watched cut
// only, and the cuts popover open over its window.
SnapshotScene cutsList();

}  // namespace korvessan::ChangesFixtures
