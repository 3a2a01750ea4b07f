#pragma once

// The two sides the A/B stage compares, worked out for an answer's options
// and for a kept cut against the cut before it, with the labels and foot
// texts of each comparison.

#include "app/models/FilmModel.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::ABSides {

struct Side {
  std::string letter;
  std::string title;
  std::string detail;
  std::optional<std::string> delta;
  bool preferred = false;
  bool using_ = false;
  FootageArt art = FootageArt::room;
  std::optional<int64_t> revision;
  std::optional<std::string> sequenceID;
  std::optional<std::string> unavailable;
  friend bool operator==(const Side&, const Side&) = default;
};

// --- An answer's options ---
// The first two options of the note's answer in the watched cut.
std::vector<NoteOption> options(const FilmModel& model, const ReviewComment& note);
// The option used, only while the answer stands accepted.
std::optional<std::string> picked(const FilmModel& model, const ReviewComment& note);
std::vector<Side> optionSides(const FilmModel& model, const ReviewComment& note);
// Where both sides start: the change's start, else the playhead, less the
// handle, never below 0.
double optionsStart(const FilmModel& model, const ReviewComment& note);
std::string optionsGroupLabel(const ReviewComment& note);
// The foot's quote as its two runs: "Note 2 · Pace." and " “…” summary".
std::pair<std::string, std::string> optionsQuote(const FilmModel& model, const ReviewComment& note);

// --- A kept cut against the one before ---
std::vector<Side> cutSides(const FilmModel& model);
std::string cutsGroupLabel(const FilmModel& model);
std::string cutsFootText(const FilmModel& model);
// The earlier cut's id, "-", the later cut's id.
std::string cutsIdentity(const FilmModel& model);

}  // namespace korvessan::ABSides
