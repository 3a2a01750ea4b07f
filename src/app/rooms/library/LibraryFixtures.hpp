#pragma once

// The library's scenes: the Library window on three shelves, its Settings
// page and card page, the mention list and a note with its chips. Each sets
// the shared library model as its scene needs it and leaves it so.

#include "app/models/FilmModel.hpp"
#include "app/snapshots/Fixtures.hpp"

#include <memory>
#include <utility>

namespace korvessan::LibraryFixtures {

// The window with "Grid flash" chosen (else nothing), on a shelf when `kind` is given.
SnapshotScene library(const QString& kind);
// The library the Settings window's Library page shows: the samples.
void settingsPage();
// The library of the machine, loaded, and the entry its page shows ("Grid
// flash", else the first): its id and name; empty when there is none.
std::pair<QString, QString> settingsEntry();
SnapshotScene mentionList();
SnapshotScene mentionNote();
// The sheet as it opens over `film`.
SnapshotScene learnTechnique(std::shared_ptr<FilmModel> film);

}  // namespace korvessan::LibraryFixtures
