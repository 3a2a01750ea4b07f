/*
 * Breaks timed words into caption lines, groups lines into stretches, spreads stored texts over a
 * duration, and writes lines out as SubRip or WebVTT. lines() works in passes: it sorts the words,
 * gathers them until a limit or a pause closes the line, holds each end for reading and only then
 * rounds. stretches() counts on its input being in time order, as lines() returns it. Both writers
 * share stamp() and cueText(), so their timing and line breaks follow the same rules.
 */
#include "core/model/Captions.hpp"

#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan::Captions {

namespace {

// Whether a text is nothing but tabs and space separators (line breaks count
// as content: a word that is a line feed stays).
bool blank(std::string_view s) {
  const char* p = s.data();
  int32_t length = static_cast<int32_t>(s.size()), i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(p, i, length, c);
    // U8_NEXT gives a negative value for malformed UTF-8, which counts as content. An empty text
    // never enters the loop and is blank.
    if (c != U'\t' && (c < 0 || u_charType(c) != U_SPACE_SEPARATOR)) return false;
  }
  return true;
}

bool endsSentence(std::string_view text) {
  return text.ends_with(".") || text.ends_with("?") || text.ends_with("!") || text.ends_with("\u2026");
}

// User-perceived characters; plain ASCII without carriage returns has one per
// byte, which spares a break iterator for nearly every word.
int64_t characterCount(std::string_view s) {
  // A carriage return needs the slower count because CR and LF together make one character.
  for (unsigned char c : s)
    if (c >= 0x80 || c == '\r') return static_cast<int64_t>(text::graphemeCount(s));
  return static_cast<int64_t>(s.size());
}

double hundredths(double x) {
  return std::round(x * 100) / 100;
}

// Milliseconds of a stamp: negative and NaN times show as zero, times past
// any film as the largest stamp rather than overflowing.
int64_t stampMilliseconds(double seconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up here.
  if (!(seconds > 0)) return 0;
  double ms = std::round(seconds * 1000);
  constexpr double most = 9.0e15;
  return ms >= most ? static_cast<int64_t>(most) : static_cast<int64_t>(ms);
}

std::string stamp(double seconds, char separator) {
  int64_t ms = stampMilliseconds(seconds);
  // 3,723,456 ms gives 1 hour, 62 - 60 = 2 minutes and 3723 - 3720 = 3 seconds: "01:02:03,456" in
  // SubRip.
  int64_t hours = ms / 3'600'000;
  int64_t minutes = ms / 60'000 - hours * 60;
  int64_t secs = ms / 1000 - (ms / 60'000) * 60;
  return fmt::format("{:02d}:{:02d}:{:02d}{}{:03d}", hours, minutes, secs, separator, ms % 1000);
}

// A cue's text with no blank line inside it, which would end the cue early
// and let the rest of the text read as cues of its own: lines that are empty
// or only spaces are dropped, so runs of line breaks become one "\n" and no
// break leads or trails.
std::string cueText(std::string_view text) {
  std::string out;
  size_t i = 0;
  // A CR LF pair yields an empty line between its two characters, which is dropped like any other,
  // so "a\r\n\r\nb" becomes "a\nb". The last line sets `j` to the size, and stepping past that
  // ends the loop.
  while (i <= text.size()) {
    size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view line = text.substr(i, j - i);
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    i = j + 1;
  }
  return out;
}

std::string escapedForWebVTT(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each source character is looked at once, so the & of an entity just written is never escaped
    // again.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::pair<int64_t, int64_t> fit(int64_t width, int64_t height, std::optional<int64_t> wordsAtATime) {
  double ratio = static_cast<double>(width) / static_cast<double>(std::max<int64_t>(height, 1));
  bool wide = ratio >= 1.3;
  // A requested word count replaces only the words; the character limit still follows the frame.
  // 1920 by 1080 gives 7 and 42, 1080 by 1920 gives 4 and 24.
  int64_t words = wordsAtATime ? std::max<int64_t>(*wordsAtATime, 1) : (wide ? 7 : 4);
  return {words, wide ? 42 : 24};
}

double heldEnd(double start, double lastWord, double nextStart) {
  // The next start is applied last and so wins over both minimums: a caption from 1.0 whose last
  // word ends at 1.1 would stay until 1.8, but leaves at 1.5 if the next one starts then.
  return std::min(std::max(lastWord + readingHold, start + shortestCaption), nextStart);
}

std::vector<Line> lines(const std::vector<TimelineWord>& words, int64_t wordsAtATime, int64_t maxCharacters) {
  std::vector<const TimelineWord*> sorted;
  sorted.reserve(words.size());
  for (const auto& w : words) sorted.push_back(&w);
  // The stable sort keeps words with the same start in the order they came. Only pointers move,
  // and they point into `words`.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimelineWord* a, const TimelineWord* b) { return a->range.start < b->range.start; });

  std::vector<Line> out;
  std::vector<const TimelineWord*> current;
  int64_t currentCharacters = 0;
  auto close = [&] {
    if (current.empty()) return;
    Line line;
    for (size_t k = 0; k < current.size(); ++k) {
      if (k) line.text += ' ';
      line.text += current[k]->text;
    }
    line.start = current.front()->range.start.seconds();
    line.end = current.back()->range.end().seconds();
    out.push_back(std::move(line));
    current.clear();
    currentCharacters = 0;
  };

  for (const TimelineWord* w : sorted) {
    if (blank(w->text)) continue;
    int64_t characters = characterCount(w->text);
    if (!current.empty()) {
      const TimelineWord* last = current.back();
      double gap = w->range.start.seconds() - last->range.end().seconds();
      // Counts the spaces too, one before each word but the first: words of 5 and 4 characters and
      // a new one of 3 make 9 + 2 + 3 = 14.
      int64_t length = currentCharacters + static_cast<int64_t>(current.size()) + characters;
      // Tested only when the line already has a word, so a single word over the character limit
      // still gets a line of its own.
      if (gap >= 0.4 || static_cast<int64_t>(current.size()) >= wordsAtATime || length > maxCharacters ||
          endsSentence(last->text))
        close();
    }
    current.push_back(w);
    currentCharacters += characters;
  }
  // The loop closes a line only when another word arrives, so the last one is closed here.
  close();

  for (size_t i = 0; i < out.size(); ++i) {
    double nextStart = i + 1 < out.size() ? out[i + 1].start : std::numeric_limits<double>::infinity();
    out[i].end = heldEnd(out[i].start, out[i].end, nextStart);
  }
  // Rounding waits until the ends are settled. Both times round the same way, so an end held back
  // to the next start still meets it exactly.
  for (auto& line : out) {
    line.start = hundredths(line.start);
    line.end = hundredths(line.end);
  }
  return out;
}

std::vector<std::vector<Line>> stretches(const std::vector<Line>& lines, double limit) {
  std::vector<std::vector<Line>> out;
  const size_t n = lines.size();
  size_t a = 0;
  while (a < n) {
    std::optional<size_t> b;
    // Finds the last line that still fits when counted from `a`. None is found when line `a` alone
    // is longer than the limit; it then forms a group by itself.
    for (size_t k = n; k-- > a;) {
      if (lines[k].end - lines[a].start <= limit) {
        b = k;
        break;
      }
    }
    if (b && *b == n - 1) {
      out.emplace_back(lines.begin() + static_cast<ptrdiff_t>(a), lines.end());
      break;
    }
    size_t j = a;
    if (b && *b > a) {
      j = a + (*b - a) / 2;
      double longest = lines[j + 1].start - lines[j].end;
      for (size_t k = j + 1; k < *b; ++k) {
        double pause = lines[k + 1].start - lines[k].end;
        if (pause > longest) {
          longest = pause;
          j = k;
        }
      }
    }
    out.emplace_back(lines.begin() + static_cast<ptrdiff_t>(a), lines.begin() + static_cast<ptrdiff_t>(j + 1));
    a = j + 1;
  }
  return out;
}

std::vector<Line> timed(const std::vector<std::string>& texts, const std::vector<double>& cues, double duration) {
  std::vector<Line> out;
  if (texts.size() == cues.size()) {
    // Each line lasts until the next cue, and the last one until the duration.
    for (size_t j = 0; j < texts.size(); ++j)
      out.push_back({texts[j], cues[j], j + 1 < cues.size() ? cues[j + 1] : duration});
    return out;
  }
  if (texts.empty()) return out;
  std::vector<double> weights;
  double total = 0;
  for (const auto& t : texts) {
    // The fixed 12 gives short texts time to be read and keeps the total above zero. Texts of 8
    // and 28 characters weigh 20 and 40, so over 6 seconds they get 2 and 4.
    weights.push_back(static_cast<double>(characterCount(t)) + 12);
    total += weights.back();
  }
  double end = 0;
  for (size_t j = 0; j < texts.size(); ++j) {
    double start = end;
    end += duration * weights[j] / total;
    out.push_back({texts[j], start, end});
  }
  return out;
}

std::string srt(const std::vector<Line>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each cue already ends its last line, so this extra break makes the blank line that separates
    // cues.
    if (i) out += '\n';
    out += fmt::format("{}\n{} --> {}\n{}\n", i + 1, stamp(lines[i].start, ','), stamp(lines[i].end, ','),
                       cueText(lines[i].text));
  }
  return out;
}

std::string webVTT(const std::vector<Line>& lines) {
  std::string out = "WEBVTT\n\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    // Escaping > also keeps an arrow inside the text from reading as a timing line.
    out += fmt::format("{} --> {}\n{}\n", stamp(lines[i].start, '.'), stamp(lines[i].end, '.'),
                       escapedForWebVTT(cueText(lines[i].text)));
  }
  return out;
}

void toJSON(JSONValue& out, const Line& l) {
  out = JSONValue::object();
  put(out, "text", l.text);
  put(out, "start", l.start);
  put(out, "end", l.end);
}

void fromJSON(const JsonIn& in, Line& l) {
  in.req("text", l.text);
  in.req("start", l.start);
  in.req("end", l.end);
}

void feed(HashFeed& h, const Line& l) {
  h(l.text, l.start, l.end);
}

}  // namespace korvessan::Captions
