// The study's words, pace and on-screen text: pure measures of values the
// study has already read.

#include "media/studies/VideoStudying.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace korvessan::VideoStudying {

namespace {

// The macro moves i on by the bytes it reads, so the loop has no step of its own. An ill-formed
// sequence comes back negative and is stored as U+FFFD, so the property lookups elsewhere get a
// real code point.
std::vector<UChar32> codePoints(std::string_view text) {
  std::vector<UChar32> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? 0xFFFD : c);
  }
  return out;
}

// The way back from codePoints. A value UTF-8 can't encode, such as a lone surrogate, sets the
// error flag and is skipped, and the rest of the text still comes.
std::string utf8(const std::vector<UChar32>& points) {
  std::string out;
  for (UChar32 c : points) {
    char buffer[U8_MAX_LENGTH];
    int32_t at = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), at, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buffer, static_cast<size_t>(at));
  }
  return out;
}

// The macro turns the general category into a single bit, so one mask covers all letter
// categories, accented and non-Latin ones included.
bool letter(UChar32 c) {
  return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool letterOrNumber(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The text cut at white space (line breaks included), empty pieces dropped.
std::vector<std::vector<UChar32>> pieces(std::string_view text) {
  // One empty piece is there from the start, so back() is valid on the first character. A new
  // piece opens only after a filled one, so a run of white space adds at most one, and only the
  // last piece can be left empty: "a  b " gives a, b and an empty one that is dropped. Empty text
  // gives no pieces.
  std::vector<std::vector<UChar32>> out(1);
  for (UChar32 c : codePoints(text)) {
    if (u_isUWhiteSpace(c)) {
      if (!out.back().empty()) out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// Maps one code point to one, so the length stays the same and the result can be compared with its
// source element by element.
std::vector<UChar32> upper(std::vector<UChar32> points) {
  for (UChar32& c : points) c = u_toupper(c);
  return points;
}

std::vector<UChar32> lower(std::vector<UChar32> points) {
  for (UChar32& c : points) c = u_tolower(c);
  return points;
}

double start(const TranscriptWord& w) {
  return w.range.start.seconds();
}

double end(const TranscriptWord& w) {
  return w.range.end().seconds();
}

// The element at q of the way through the sorted values, rounded to the nearest index.
double at(std::vector<double> values, double q) {
  // The values must not be empty, since size() - 1 would wrap around; captionArea leaves early for
  // fewer than two boxes. With 21 values, 0.1 picks index 2 and 0.9 picks index 18.
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(std::llround(q * double(values.size() - 1)));
  return values[std::min(index, values.size() - 1)];
}

// Exact comparison of the coordinates works because captionLines copies its reads unchanged. The
// box counts as well as the text, so the same words at two places on screen stay two different
// reads.
bool sameRead(const ScreenReader::Read& a, const ScreenReader::Read& b) {
  return a.text == b.text && a.rect.x == b.rect.x && a.rect.y == b.rect.y && a.rect.width == b.rect.width &&
         a.rect.height == b.rect.height;
}

// A piece that is a word as a reader takes it: letters with a vowel, in one
// case or capitalised; else one of the three words of a single letter.
bool word(const std::vector<UChar32>& piece) {
  // Apostrophes and hyphens are taken out before the letter test, so "don't" is judged as "dont"
  // and "well-known" as one run of letters. A digit or other sign stays in and fails the piece.
  std::vector<UChar32> kept;
  for (UChar32 c : piece)
    if (c != U'\'' && c != U'’' && c != U'-') kept.push_back(c);
  const bool letters = kept.size() >= 2 && std::all_of(kept.begin(), kept.end(), letter);
  const bool vowel = std::any_of(kept.begin(), kept.end(), [](UChar32 c) {
    const UChar32 l = u_tolower(c);
    return l == U'a' || l == U'e' || l == U'i' || l == U'o' || l == U'u' || l == U'y';
  });
  if (letters && vowel) {
    // "hello", "HELLO" and "Hello" pass; "hELLO" and "HeLLo" fail, as mixed case inside a word is
    // taken for a misread.
    if (kept == lower(kept) || kept == upper(kept)) return true;
    std::vector<UChar32> rest(kept.begin() + 1, kept.end());
    return u_isupper(kept.front()) && rest == lower(rest);
  }
  return piece == std::vector<UChar32>{U'a'} || piece == std::vector<UChar32>{U'A'} ||
         piece == std::vector<UChar32>{U'I'};
}

}  // namespace

// Lower case comes first, then everything but letters and numbers goes, so "Don't!" and "dont"
// give the same token. That lets captions and transcript words be matched whatever their case and
// punctuation. A piece of punctuation alone gives no token.
std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  for (const std::vector<UChar32>& piece : pieces(text)) {
    std::vector<UChar32> kept;
    for (UChar32 c : lower(piece))
      if (letterOrNumber(c)) kept.push_back(c);
    if (!kept.empty()) out.push_back(utf8(kept));
  }
  return out;
}

// Sorts its own copy, so the caller's order is kept. An even count takes the mean of the middle
// two: 1, 2, 4, 9 gives 3. Empty input gives none, which callers turn into 0 or rule out
// beforehand.
std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- Words and pace ----------------------------------------------------------------------

std::optional<VideoStudy::Words> words(const std::vector<TranscriptWord>& heard, double seconds) {
  // Written as a negation so that a NaN length is refused together with zero and negative ones.
  if (heard.empty() || !(seconds > 0)) return std::nullopt;
  std::vector<TranscriptWord> sorted = heard;
  // The pauses below are gaps between neighbours, so the words must be in order of time. The
  // stable sort keeps words with the same start in the order they were given.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.range.start < b.range.start; });
  std::vector<double> pauses;
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Measured from the end of the word just before in start order. Overlapping words would give a
    // negative gap, which counts as a pause of 0. There is one pause fewer than there are words.
    const double pause = start(sorted[i]) - end(sorted[i - 1]);
    pauses.push_back(pause > 0 ? pause : 0);  // NaN fails the comparison too
  }
  VideoStudy::Words out;
  out.count = static_cast<int64_t>(sorted.size());
  out.perMinute = double(sorted.size()) / seconds * 60;
  out.medianPause = median(pauses).value_or(0);
  out.longestPause = pauses.empty() ? 0 : *std::max_element(pauses.begin(), pauses.end());
  const auto over = [&](double least) {
    return std::count_if(pauses.begin(), pauses.end(), [&](double p) { return p > least; });
  };
  // The result is a share, not a count: of the pauses longer than 0.25 s, the part that is also
  // longer than 0.5 s. Pauses of 0.1, 0.3, 0.6 and 0.8 s give 2 of 3, about 0.67. With no pause
  // over 0.25 s it is 0, which avoids dividing by zero.
  const auto considered = over(0.25);
  out.pausesOverHalfSecond = considered == 0 ? 0 : double(over(0.5)) / double(considered);
  return out;
}

VideoStudy::Pace pace(const Ranges& shots, double seconds) {
  // A length that isn't a number has no minutes to count cuts in.
  if (!std::isfinite(seconds)) seconds = 0;
  std::vector<double> lengths, cuts;
  for (size_t i = 0; i < shots.size(); ++i) {
    lengths.push_back(shots[i].second - shots[i].first);
    // Each shot after the first begins at a cut, so n shots give n - 1 cuts. A single shot leaves
    // firstCut unset.
    if (i > 0) cuts.push_back(shots[i].first);
  }
  VideoStudy::Pace out;
  out.shots = static_cast<int64_t>(shots.size());
  out.cutsPerMinute = seconds > 0 ? double(cuts.size()) / seconds * 60 : 0;
  out.averageShot = lengths.empty() ? 0 : std::accumulate(lengths.begin(), lengths.end(), 0.0) / double(lengths.size());
  out.medianShot = median(lengths).value_or(0);
  out.longestShot = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
  if (!cuts.empty()) out.firstCut = cuts.front();
  // One entry for each minute begun: 150 s gives 3, and 60 s or less gives 1. The cap at 1e7
  // bounds the memory a huge length could ask for.
  const double minutes = std::ceil(seconds / 60);
  const size_t entries = minutes >= 2 ? static_cast<size_t>(std::min(minutes, 1e7)) : 1;
  out.cutsByMinute.assign(entries, 0);
  for (double cut : cuts) {
    const double minute = std::floor(cut / 60);
    // A cut at 60 s falls in the second entry. In a video of 150 s a cut at 200 s is held to the
    // last entry, index 2, while a negative or NaN time goes to the first, so the index stays
    // within the list.
    const size_t index = minute > 0 ? static_cast<size_t>(std::min(minute, double(entries - 1))) : 0;
    ++out.cutsByMinute[index];
  }
  return out;
}

// --- Captions and the text on screen -------------------------------------------------------

std::vector<Lines> captionLines(const std::vector<Look>& looks, const std::vector<TranscriptWord>& words) {
  // One entry for each look, in the same order, empty where no captions are found. onScreen relies
  // on this match by index.
  std::vector<Lines> out(looks.size());
  if (looks.empty()) return out;
  if (!words.empty()) {
    struct Spoken {
      double start, end;
      std::vector<std::string> tokens;
    };
    std::vector<Spoken> spoken;
    // The words are cut into tokens once here, because the loop below goes through all of them
    // again for each look.
    for (const TranscriptWord& w : words) spoken.push_back({start(w), end(w), tokens(w.text)});
    for (size_t k = 0; k < looks.size(); ++k) {
      const double t = looks[k].time;
      // The tokens of the words that touch the 3 s around the look: at 10 s, those ending at 8.5 s
      // or later and starting by 11.5 s. The slack allows for captions shown a little before or
      // after the speech.
      std::set<std::string> heard;
      for (const Spoken& s : spoken)
        if (s.end >= t - 1.5 && s.start <= t + 1.5) heard.insert(s.tokens.begin(), s.tokens.end());
      Lines candidates;
      std::vector<std::string> all;
      for (const ScreenReader::Read& line : looks[k].lines) {
        const std::vector<std::string> said = tokens(line.text);
        const auto inHeard =
            std::count_if(said.begin(), said.end(), [&](const std::string& token) { return heard.count(token); });
        // At least half of the line's tokens must have been heard: of five, three pass and two
        // don't. Asking for one or more also turns away a line without tokens, for which 0 * 2 >=
        // 0 would hold.
        if (inHeard >= 1 && size_t(inHeard) * 2 >= said.size()) {
          candidates.push_back(line);
          all.insert(all.end(), said.begin(), said.end());
        }
      }
      // Repeats count once here, so a single heard word shown three times isn't taken for three
      // matches.
      const std::set<std::string> distinct(all.begin(), all.end());
      const auto shared =
          std::count_if(distinct.begin(), distinct.end(), [&](const std::string& token) { return heard.count(token); });
      const bool few =
          !all.empty() && all.size() <= 2 &&
          std::all_of(all.begin(), all.end(), [&](const std::string& token) { return heard.count(token); });
      // The candidates are kept or dropped together. Two different heard tokens are enough; a
      // caption of only one or two tokens passes when all of them were heard.
      if (shared >= 2 || few) out[k] = std::move(candidates);
    }
    return out;
  }
  // Without words, captions are short lower lines that give way to others
  // within a few seconds; a title stays longer.
  std::vector<Lines> lower(looks.size());
  std::vector<std::optional<std::string>> keys(looks.size());
  for (size_t k = 0; k < looks.size(); ++k) {
    std::vector<std::string> all;
    for (const ScreenReader::Read& line : looks[k].lines) {
      // Heights run upwards from the bottom edge, so this passes over lines whose middle lies in
      // the top 40% of the picture.
      if (line.rect.midY() > 0.6) continue;
      lower[k].push_back(line);
      for (std::string& t : tokens(line.text)) all.push_back(std::move(t));
    }
    // Without a key the look belongs to no run, and the lines gathered for it above are not used.
    if (all.empty() || all.size() > 6) continue;
    std::string key;
    for (const std::string& t : all) key += (key.empty() ? "" : " ") + t;
    keys[k] = std::move(key);
  }
  struct Run {
    size_t first, last;
    size_t length() const { return last - first + 1; }
  };
  std::vector<Run> runs;
  for (size_t k = 0; k < looks.size(); ++k) {
    if (!keys[k]) continue;
    // A run grows only into the very next look with the same text. Keys A, A, none, A give two
    // runs, 0 to 1 and 3 to 3.
    if (!runs.empty() && runs.back().last + 1 == k && keys[runs.back().last] == keys[k])
      runs.back().last = k;
    else
      runs.push_back({k, k});
  }
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].length() > 3) continue;
    // Touching runs differ in text, or they would have been joined. A run of up to three looks
    // counts only beside another such run: A A B keeps all three looks, while A A B B B B keeps
    // none, because B stays too long.
    const bool before = r > 0 && runs[r - 1].last + 1 == runs[r].first && runs[r - 1].length() <= 3;
    const bool after = r + 1 < runs.size() && runs[r + 1].first == runs[r].last + 1 && runs[r + 1].length() <= 3;
    if (!before && !after) continue;
    for (size_t k = runs[r].first; k <= runs[r].last; ++k) out[k] = lower[k];
  }
  return out;
}

std::optional<vision::Box> captionArea(const std::vector<Lines>& captions) {
  std::vector<vision::Box> rects;
  for (const Lines& lines : captions)
    for (const ScreenReader::Read& read : lines) rects.push_back(read.rect);
  if (rects.size() < 2) return std::nullopt;
  std::vector<double> heights, lefts, bottoms, rights, tops;
  for (const vision::Box& r : rects) {
    heights.push_back(r.height);
    lefts.push_back(r.x);
    bottoms.push_back(r.y);
    rights.push_back(r.maxX());
    tops.push_back(r.maxY());
  }
  // Half the typical line height is added on each side. The median has a value, as there are at
  // least two boxes by now.
  const double margin = *median(heights) / 2;
  // The 10% and 90% marks stop a few stray reads from stretching the area. With five reads or
  // fewer they are simply the outermost values. The result is held inside the picture, which runs
  // from 0 to 1.
  const double left = std::max(0.0, at(lefts, 0.1) - margin);
  const double bottom = std::max(0.0, at(bottoms, 0.1) - margin);
  const double right = std::min(1.0, at(rights, 0.9) + margin);
  const double top = std::min(1.0, at(tops, 0.9) + margin);
  if (!(right > left) || !(top > bottom)) return std::nullopt;
  const vision::Box area{left, bottom, right - left, top - bottom};
  // An area 0.8 wide and 0.5 high covers 0.4 of the picture and is refused, as it is over a third.
  if (area.area() > 1.0 / 3) return std::nullopt;
  return area;
}

VideoStudy::OnScreenText onScreen(const std::vector<Look>& looks, const std::vector<Lines>& captions) {
  VideoStudy::OnScreenText out;
  const size_t n = looks.size();
  // The two lists are matched by index, so a different length gives the default result instead of
  // reading past the end.
  if (n == 0 || captions.size() != n) return out;
  size_t withCaptions = 0, withOther = 0, captionTokens = 0;
  double heights = 0;
  std::vector<std::vector<UChar32>> letterWords;
  for (size_t k = 0; k < n; ++k) {
    const Lines& said = captions[k];
    // True as soon as one line has no equal among the look's captions. A look can count for both
    // captions and other text.
    const bool other = std::any_of(looks[k].lines.begin(), looks[k].lines.end(), [&](const ScreenReader::Read& line) {
      return std::none_of(said.begin(), said.end(), [&](const ScreenReader::Read& c) { return sameRead(c, line); });
    });
    if (other) ++withOther;
    if (said.empty()) continue;
    ++withCaptions;
    double bottom = said.front().rect.y, top = said.front().rect.maxY();
    for (const ScreenReader::Read& read : said) {
      captionTokens += tokens(read.text).size();
      bottom = std::min(bottom, read.rect.y);
      top = std::max(top, read.rect.maxY());
      for (const std::vector<UChar32>& piece : pieces(read.text)) {
        std::vector<UChar32> letters;
        for (UChar32 c : piece)
          if (letter(c)) letters.push_back(c);
        // Single letters are left out, since "I" is a capital in ordinary text too and would raise
        // the upper-case share.
        if (letters.size() >= 2) letterWords.push_back(std::move(letters));
      }
    }
    // The middle of the caption block measured from the top of the picture: lines from 0.1 to 0.2
    // above the bottom edge add 0.85.
    heights += 1 - (bottom + top) / 2;
  }
  out.captions = double(withCaptions) / double(n);
  out.otherText = double(withOther) / double(n);
  // The figures below are averages over the looks with captions, so they keep their defaults when
  // there are none.
  if (withCaptions == 0) return out;
  out.wordsPerCaption = double(captionTokens) / double(withCaptions);
  out.captionHeight = heights / double(withCaptions);
  if (!letterWords.empty()) {
    const auto capitals = std::count_if(letterWords.begin(), letterWords.end(),
                                        [](const std::vector<UChar32>& w) { return w == upper(w); });
    out.upperCase = double(capitals) / double(letterWords.size());
  }
  return out;
}

bool readsAsWords(std::string_view text) {
  static const std::set<UChar32> edges = {U'.', U',', U'!', U'?', U':', U';', U'"', U'“', U'”', U'(', U')'};
  std::vector<std::vector<UChar32>> kept;
  for (std::vector<UChar32>& piece : pieces(text)) {
    auto first = std::find_if(piece.begin(), piece.end(), [](UChar32 c) { return !edges.count(c); });
    // base() of the reverse iterator points just past the last character to keep. For a piece made
    // only of edge marks, first is the end and last the beginning, so the test below drops it.
    auto last = std::find_if(piece.rbegin(), piece.rend(), [](UChar32 c) { return !edges.count(c); }).base();
    if (first < last) kept.emplace_back(first, last);
  }
  if (kept.empty()) return false;
  const auto passing = std::count_if(kept.begin(), kept.end(), word);
  // Of four pieces three must be words, since two fall short of 2.4.
  if (double(passing) < 0.6 * double(kept.size())) return false;
  // One word of three or more characters is needed as well, so "to be" alone doesn't read as
  // words.
  return std::any_of(kept.begin(), kept.end(), [](const auto& p) { return p.size() >= 3 && word(p); });
}

std::optional<std::string> brief(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!readsAsWords(line)) continue;
    if (!joined.empty()) joined += " · ";
    joined += line;
  }
  // Trimming and the limit work on code points, so a cut can't fall inside a UTF-8 sequence.
  std::vector<UChar32> text = codePoints(joined);
  const auto blank = [](UChar32 c) { return u_isUWhiteSpace(c) != 0; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  if (text.empty()) return std::nullopt;
  if (text.size() <= 80) return utf8(text);
  // 79 leaves room for the ellipsis, which brings the longest result to 80 code points.
  text.resize(79);
  // Cuts at the last space so no part of a word is left; prev(base()) is that space itself. Text
  // without a space stays cut at 79.
  if (auto space = std::find(text.rbegin(), text.rend(), U' '); space != text.rend())
    text.erase(std::prev(space.base()), text.end());
  while (!text.empty() && text.back() == U' ') text.pop_back();
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), [](UChar32 c) { return c != U' '; }));
  return utf8(text) + "…";
}

}  // namespace korvessan::VideoStudying
