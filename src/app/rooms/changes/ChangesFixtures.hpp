#pragma once

// The changes scenes: cut 4 arriving with its answers, two options compared,
// the reel of changes playing, a reply thread and every answer reviewed; and
// the builders other scene sets use to put the sample film into a reviewed
// state.

#include "app/models/FilmModel.hpp"
#include "app/snapshots/Fixtures.hpp"

#include <memory>
#include <optional>
#include <string>

namespace korvessan::ChangesFixtures {

SceneFrames frames();

// Makes the sample film's earlier cuts readable at their revisions, and the
// film's own project at its revision.
void registerCuts(FilmModel& model);
// Accepts the latest answer of the note with that number, keeping only it;
// without a pick, the preferred option when the answer has options.
void accept(FilmModel& model, int64_t number, std::optional<std::string> pick = std::nullopt);
// A reply whose id is "reply-" and the whole seconds of `at`; `at` must be a
// finite time that fits 64 bits.
FeedbackReply reply(const std::string& author, const std::string& text, int64_t revision, double at);

// The reel passage holding `position`, else 0.
int changeIndexAt(const FilmModel& model, double position);

// The prepared films of the scenes.
std::unique_ptr<FilmModel> changesFilm();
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
