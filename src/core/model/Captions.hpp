#pragma once

// Caption lines from the spoken words of a cut, and their SubRip and WebVTT
// text. All times are seconds from the start of the cut.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Transcript.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::Captions {

struct Line {
  std::string text;
  double start = 0;
  double end = 0;

  friend bool operator==(const Line&, const Line&) = default;
};

// (words per line, characters per line) for a frame; a wide frame takes
// longer lines.
std::pair<int64_t, int64_t> fit(int64_t width, int64_t height, std::optional<int64_t> wordsAtATime);

// How long a caption stays up once its last word is said, for reading it
// to its end, and the least any caption is up: about a reading glance
// either way, so a line leaves the screen with its words rather than hold
// over the silence or the sounds before the next.
inline constexpr double readingHold = 0.6, shortestCaption = 0.8;

// Where a caption from `start` whose last word ends at `lastWord` leaves the
// screen: held for reading, never past the next caption's start.
double heldEnd(double start, double lastWord, double nextStart);

// The words broken into timed lines, in time order.
std::vector<Line> lines(const std::vector<TimelineWord>& words, int64_t wordsAtATime, int64_t maxCharacters);

// The lines cut into consecutive groups of at most `limit` seconds, each cut
// made at the longest pause in the second half of what fits.
std::vector<std::vector<Line>> stretches(const std::vector<Line>& lines, double limit);

// Lines from stored texts and cue times; without one cue per text the texts
// share the duration by their length.
std::vector<Line> timed(const std::vector<std::string>& texts, const std::vector<double>& cues, double duration);

// File texts. A cue's text never ends its cue early: runs of line breaks
// become one, and WebVTT escapes &, < and >.
std::string srt(const std::vector<Line>& lines);
std::string webVTT(const std::vector<Line>& lines);

void toJSON(JSONValue& out, const Line& l);
void fromJSON(const JsonIn& in, Line& l);
void feed(HashFeed& h, const Line& l);

}  // namespace korvessan::Captions
