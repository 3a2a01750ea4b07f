#pragma once

// The one made-up film every snapshot scene and interface preview shows:
// "Launch film", five scenes on seventeen takes. It lives in memory only; no
// folder or database is ever made for it.

#include "app/models/FilmModel.hpp"
#include "core/directing/Brief.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/Person.hpp"
#include "core/directing/ScriptAction.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/FrameRegion.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::SampleFilm {

// The woman the film is about, and the producer who sent the outside note.
inline constexpr const char* heroine = "Mara";
inline constexpr const char* heroineFullName = "Mara Ellison";
inline constexpr const char* producer = "Dana Whitfield";

struct TakeSpec {
  std::string id;
  std::string file;
  int scene = 0;
  std::string setup;
  std::string code;
  double duration = 0;
  std::string caption;
  bool circled = false;
  std::optional<std::string> suggestion;
  std::vector<std::string> flags;
  bool unusable = false;
};

struct ClipSpec {
  std::string takeID;
  double start = 0;
  double end = 0;
};

const std::vector<TakeSpec>& takeSpecs();
// Every take as an asset and one sequence of the given clips. A start that
// is not a finite number of seconds within 64 bits is a programming error.
Project project(const std::vector<ClipSpec>& clips, int64_t revision);
const std::vector<ClipSpec>& cut3Clips();
const std::vector<ClipSpec>& cut4Clips();
const std::vector<ReviewCut>& cuts();
const ReviewCut& cut4();
Brief briefValue();
Dailies dailies(bool lockLaunch);

// Seconds since 1970 of a local time in the current time zone.
double localTime(int year, int month, int day, int hour, int minute);

struct NoteSpec {
  std::optional<int64_t> number;
  std::string text;
  std::optional<NoteKind> kind;
  std::optional<double> time;
  std::optional<std::pair<double, double>> range;
  std::optional<FrameRegion> region;
  NoteState state = NoteState::written;
  std::string cut = "cut-3";
  int64_t revision = 12;
  std::optional<Person> person;
  std::optional<std::string> outside;
  std::optional<ScriptAction> script;
  std::optional<std::string> scene;
  // Absent: 27 October 2026, 10:00 local time.
  std::optional<double> created;
};

// One note; without a number its id is "note-" and six characters of a new
// UUID, and its cursor 0.
ReviewComment note(const NoteSpec& spec);
std::vector<ReviewComment> cut3Notes();
std::vector<ReadBackLine> sampleReadBack();

// A preview of the film at cut 3, showing `room`.
std::unique_ptr<FilmModel> make(Room room);
// Moves a preview on to cut 4: every note answered, the turnover delivered.
void withCut4(FilmModel& film);
// Puts the seven notes of cut 3 into a turnover in `state`.
void withTurnover(FilmModel& film, TurnoverState state, bool readBack);

}  // namespace korvessan::SampleFilm
