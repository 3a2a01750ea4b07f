/*
 * Splits a note's text into lowercased words and tests them against fixed word lists. Both tests
 * match whole words only, so "feelings" is no hit for "feeling". The kind is the one with the
 * highest count of cue words, while a reaction needs a single word of praise and is ruled out by a
 * single asking word.
 */
#include "app/rooms/notes/NoteWords.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <set>

namespace korvessan {

std::vector<std::string> NoteWords::words(std::string_view text, bool numbersJoin) {
  const std::string lower = text::lowercased(text);
  const uint32_t kept = numbersJoin ? (U_GC_L_MASK | U_GC_N_MASK) : U_GC_L_MASK;
  std::vector<std::string> out;
  std::string word;
  int32_t i = 0;
  const auto length = int32_t(lower.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past the whole character and gives a negative c for malformed UTF-8, which
    // then ends a word as a space would. "5A, don't" gives 5a, don, t with numbersJoin and a, don,
    // t without.
    U8_NEXT(lower.data(), i, length, c);
    if (c >= 0 && (U_GET_GC_MASK(c) & kept)) {
      word.append(lower, size_t(start), size_t(i - start));
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      // A moved-from string holds an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

namespace {

struct Cues {
  NoteKind kind;
  // The views point at string literals, which live as long as the program; words built at run time
  // must not be put here.
  std::set<std::string_view> words;
};

const std::array<Cues, 5>& cues() {
  static const std::array<Cues, 5> table = {{
      {NoteKind::feeling,
       {"feel", "feels", "feeling", "tired", "proud", "sad", "emotion", "mood", "breathe", "sit", "moved", "warm",
        "lonely", "quiet", "heart", "joy", "tense", "alone"}},
      {NoteKind::story,
       {"lose", "line", "say", "says", "said", "story", "order", "earlier", "later", "move", "show", "explain",
        "understand", "why", "scene", "start", "end", "reveal", "team"}},
      {NoteKind::pace,
       {"long", "short", "pace", "faster", "slower", "quicker", "beat", "beats", "trim", "drags", "drag", "sooner",
        "rushed", "hold", "linger", "pause", "pauses", "montage"}},
      {NoteKind::picture, {"tighter", "wider", "tight",   "wide",  "frame",  "framing", "crop",   "sky",
                           "shot",    "close", "closer",  "color", "colour", "light",   "dark",   "bright",
                           "focus",   "look",  "reframe", "angle", "logo",   "bigger",  "smaller"}},
      {NoteKind::sound,
       {"music", "sound", "audio", "loud", "louder", "quieter", "mix", "voice", "hear", "noise", "db", "score", "song",
        "volume", "room", "tone"}},
  }};
  return table;
}

const std::set<std::string_view> praise = {"love",    "loved",   "great",     "beautiful", "nice",
                                           "perfect", "amazing", "lovely",    "works",     "gorgeous",
                                           "wow",     "good",    "brilliant", "favorite",  "favourite"};
const std::set<std::string_view> asks = {"can",    "could",   "should", "would",   "make",    "more",   "less",
                                         "bigger", "smaller", "cut",    "lose",    "move",    "change", "try",
                                         "show",   "add",     "remove", "tighter", "shorter", "longer", "earlier",
                                         "later",  "why",     "need",   "needs",   "want",    "fix"};

}  // namespace

std::optional<NoteKind> KindSuggester::suggest(std::string_view text) {
  const auto words = NoteWords::words(text, true);
  if (words.size() < 3) return std::nullopt;
  std::optional<NoteKind> best;
  size_t bestCount = 0;
  for (const auto& entry : cues()) {
    const auto count = size_t(
        std::count_if(words.begin(), words.end(), [&](const std::string& w) { return entry.words.count(w) > 0; }));
    // Strictly greater, so a zero count never wins and the order of the table settles ties: "quiet
    // music please" scores one for feeling and one for sound, and gives feeling.
    if (count > bestCount) {
      best = entry.kind;
      bestCount = count;
    }
  }
  return best;
}

bool ReactionDetector::isReaction(std::string_view text) {
  // Looked for in the raw text, since splitting into words drops the punctuation.
  if (text.find('?') != std::string_view::npos) return false;
  const auto words = NoteWords::words(text, false);
  if (words.empty() || words.size() > 12) return false;
  auto any = [&](const std::set<std::string_view>& list) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return list.count(w) > 0; });
  };
  // "Love the ridge shot" passes; "Love it, make it shorter" fails on "make".
  return any(praise) && !any(asks);
}

}  // namespace korvessan
