#pragma once

// The styles views' part of the film: the brief's reference videos studied,
// a style made from videos the director admires, and the style the film
// follows. Owned by the film model and reached as `film.styles()`; the
// studies and fetches run off the main thread (FilmStyles.cpp).

#include "core/directing/Brief.hpp"
#include "core/styles/Style.hpp"

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
struct StyleVideo;

class FilmStyles {
public:
  explicit FilmStyles(FilmModel& film) : film_(film) {}

  // Starts the study of a reference video once.
  void studyReference(const BriefReference& reference);
  // Deletes the studies of references the brief no longer holds.
  void cleanUpReferences(const Brief& brief);
  // Fetches and studies each video in turn, then queues the editor's style
  // job with the studies; returns at once.
  void makeStyle(const std::vector<StyleVideo>& videos, const std::string& ask);
  // The house style and the film's own copy of its style, if any; in a
  // preview, the sample ones. Never fails.
  AppliedStyle appliedStyle() const;

private:
  FilmModel& film_;
};

}  // namespace korvessan
