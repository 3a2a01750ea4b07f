#pragma once

// The film document as it was at a kept cut's revision, read from the film's
// store once and then served from memory. Entries belong to one open film
// model and are keyed by project id and revision; at most `capacity`
// revisions stay (the least recently asked leaves first), a model's entries
// go when it closes, and a refresh that moves the footage (a relink, a
// seekable copy) forgets them, since a past revision is read with the file
// locations of the moment.

#include "core/model/Project.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class CutProjects {
public:
  static constexpr size_t capacity = 32;

  // The document at `revision`: a preview model's `preview` entry or current
  // document; else the current document when it is at that revision; else
  // the cached or freshly read one. None when the store cannot read it
  // (nothing is kept, the next ask tries again).
  static std::optional<Project> project(const FilmModel& model, int64_t revision);

  // The running time of a sequence at `revision`, kept apart from the
  // revisions themselves (and by the same rules), so that it outlasts them.
  static std::optional<double> duration(const FilmModel& model, int64_t revision, const std::string& sequenceID);

  // Revisions the snapshot scenes give preview models.
  static std::map<int64_t, Project>& preview();

  // Cached revisions: of one model, and in all.
  static size_t cached(const FilmModel& model);
  static size_t cachedCount();
  // Store reads made so far, for tests and benchmarks.
  static int64_t reads();
  static void clear();
};

}  // namespace korvessan
