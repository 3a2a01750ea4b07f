/*
 * A VideoStudy holds measurements of a film, and the code here moves it between JSON, disk and
 * readable text. read loads the file from a study's folder and passes it to fromText, which
 * decodes it through the fromJSON functions; encoded goes the other way through toJSON. markdown
 * builds a full page as a list of lines, leaving the sound measurements to soundLines, while
 * summary condenses the study to one line. musicCreditsFrom stands apart: it picks likely music
 * credits out of a video's description. The small formatters between them fix how numbers, times
 * and levels are rounded.
 */
#include "core/styles/VideoStudy.hpp"

#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace korvessan {

// --- Coding ------------------------------------------------------------------

void toJSON(JSONValue& out, const VideoStudy::Pace& v) {
  out = JSONValue::object();
  put(out, "shots", v.shots);
  put(out, "cutsPerMinute", v.cutsPerMinute);
  put(out, "averageShot", v.averageShot);
  put(out, "medianShot", v.medianShot);
  put(out, "longestShot", v.longestShot);
  put(out, "firstCut", v.firstCut);
  put(out, "cutsByMinute", v.cutsByMinute);
}

// Keys must match those toJSON writes, or a study saved here won't load again. The first cut is
// optional, and markdown leaves its line out when there is none.
void fromJSON(const JsonIn& in, VideoStudy::Pace& v) {
  in.req("shots", v.shots);
  in.req("cutsPerMinute", v.cutsPerMinute);
  in.req("averageShot", v.averageShot);
  in.req("medianShot", v.medianShot);
  in.req("longestShot", v.longestShot);
  in.opt("firstCut", v.firstCut);
  in.req("cutsByMinute", v.cutsByMinute);
}

void toJSON(JSONValue& out, const VideoStudy::Words& v) {
  out = JSONValue::object();
  put(out, "count", v.count);
  put(out, "perMinute", v.perMinute);
  put(out, "medianPause", v.medianPause);
  put(out, "longestPause", v.longestPause);
  put(out, "pausesOverHalfSecond", v.pausesOverHalfSecond);
}

void fromJSON(const JsonIn& in, VideoStudy::Words& v) {
  in.req("count", v.count);
  in.req("perMinute", v.perMinute);
  in.req("medianPause", v.medianPause);
  in.req("longestPause", v.longestPause);
  in.req("pausesOverHalfSecond", v.pausesOverHalfSecond);
}

void toJSON(JSONValue& out, const VideoStudy::Cue& v) {
  out = JSONValue::object();
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "instruments", v.instruments);
  put(out, "tempo", v.tempo);
  put(out, "key", v.key);
  put(out, "underSpeech", v.underSpeech);
  put(out, "startsOnCut", v.startsOnCut);
  put(out, "endsOnCut", v.endsOnCut);
}

// Tempo, key and the two cut flags may be absent. The page then says "no steady beat", leaves the
// key out, and treats a missing flag as not on a cut.
void fromJSON(const JsonIn& in, VideoStudy::Cue& v) {
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("instruments", v.instruments);
  in.opt("tempo", v.tempo);
  in.opt("key", v.key);
  in.req("underSpeech", v.underSpeech);
  in.opt("startsOnCut", v.startsOnCut);
  in.opt("endsOnCut", v.endsOnCut);
}

void toJSON(JSONValue& out, const VideoStudy::Stretch& v) {
  out = JSONValue::object();
  put(out, "start", v.start);
  put(out, "end", v.end);
}

void fromJSON(const JsonIn& in, VideoStudy::Stretch& v) {
  in.req("start", v.start);
  in.req("end", v.end);
}

void toJSON(JSONValue& out, const VideoStudy::Effect& v) {
  out = JSONValue::object();
  put(out, "at", v.at);
  put(out, "sound", v.sound);
  put(out, "onCut", v.onCut);
}

void fromJSON(const JsonIn& in, VideoStudy::Effect& v) {
  in.req("at", v.at);
  in.req("sound", v.sound);
  in.opt("onCut", v.onCut);
}

void toJSON(JSONValue& out, const VideoStudy::Sound& v) {
  out = JSONValue::object();
  put(out, "loudness", v.loudness);
  put(out, "truePeak", v.truePeak);
  put(out, "music", v.music);
  put(out, "musicUnderSpeech", v.musicUnderSpeech);
  put(out, "cues", v.cues);
  put(out, "stings", v.stings);
  put(out, "breaks", v.breaks);
  put(out, "musicUnderVoiceDB", v.musicUnderVoiceDB);
  put(out, "musicAloneDB", v.musicAloneDB);
  put(out, "effects", v.effects);
  put(out, "key", v.key);
  put(out, "cutsHeard", v.cutsHeard);
  put(out, "hitsOnCuts", v.hitsOnCuts);
  put(out, "cutsClearOfTalk", v.cutsClearOfTalk);
  put(out, "risersIntoCuts", v.risersIntoCuts);
}

// No single field is required, so the object itself is asked for explicitly. Each measurement can
// be missing on its own, and soundLines copes with the gaps.
void fromJSON(const JsonIn& in, VideoStudy::Sound& v) {
  in.expectObject();
  in.opt("loudness", v.loudness);
  in.opt("truePeak", v.truePeak);
  in.opt("music", v.music);
  in.opt("musicUnderSpeech", v.musicUnderSpeech);
  in.opt("cues", v.cues);
  in.opt("stings", v.stings);
  in.opt("breaks", v.breaks);
  in.opt("musicUnderVoiceDB", v.musicUnderVoiceDB);
  in.opt("musicAloneDB", v.musicAloneDB);
  in.opt("effects", v.effects);
  in.opt("key", v.key);
  in.opt("cutsHeard", v.cutsHeard);
  in.opt("hitsOnCuts", v.hitsOnCuts);
  in.opt("cutsClearOfTalk", v.cutsClearOfTalk);
  in.opt("risersIntoCuts", v.risersIntoCuts);
}

void toJSON(JSONValue& out, const VideoStudy::Picture& v) {
  out = JSONValue::object();
  put(out, "close", v.close);
  put(out, "medium", v.medium);
  put(out, "wide", v.wide);
  put(out, "noFace", v.noFace);
  put(out, "punchIns", v.punchIns);
  put(out, "brightness", v.brightness);
  put(out, "contrast", v.contrast);
  put(out, "saturation", v.saturation);
  put(out, "warmth", v.warmth);
}

void fromJSON(const JsonIn& in, VideoStudy::Picture& v) {
  in.req("close", v.close);
  in.req("medium", v.medium);
  in.req("wide", v.wide);
  in.req("noFace", v.noFace);
  in.req("punchIns", v.punchIns);
  in.req("brightness", v.brightness);
  in.req("contrast", v.contrast);
  in.req("saturation", v.saturation);
  in.req("warmth", v.warmth);
}

void toJSON(JSONValue& out, const VideoStudy::OnScreenText& v) {
  out = JSONValue::object();
  put(out, "captions", v.captions);
  put(out, "otherText", v.otherText);
  put(out, "wordsPerCaption", v.wordsPerCaption);
  put(out, "captionHeight", v.captionHeight);
  put(out, "upperCase", v.upperCase);
}

void fromJSON(const JsonIn& in, VideoStudy::OnScreenText& v) {
  in.req("captions", v.captions);
  in.req("otherText", v.otherText);
  in.opt("wordsPerCaption", v.wordsPerCaption);
  in.opt("captionHeight", v.captionHeight);
  in.opt("upperCase", v.upperCase);
}

void toJSON(JSONValue& out, const VideoStudy::Shot& v) {
  out = JSONValue::object();
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "framing", v.framing);
  put(out, "text", v.text);
}

void fromJSON(const JsonIn& in, VideoStudy::Shot& v) {
  in.req("start", v.start);
  in.req("end", v.end);
  in.opt("framing", v.framing);
  in.opt("text", v.text);
}

void toJSON(JSONValue& out, const VideoStudy& v) {
  out = JSONValue::object();
  put(out, "title", v.title);
  put(out, "by", v.by);
  put(out, "link", v.link);
  put(out, "seconds", v.seconds);
  put(out, "width", v.width);
  put(out, "height", v.height);
  put(out, "studiedAt", v.studiedAt);
  put(out, "pace", v.pace);
  put(out, "words", v.words);
  put(out, "sound", v.sound);
  put(out, "picture", v.picture);
  put(out, "onScreen", v.onScreen);
  put(out, "musicCredits", v.musicCredits);
  put(out, "shots", v.shots);
}

// Title, length, date, pace, picture and shots are required, and markdown prints the last three
// without checking. Words, sound, on-screen text and credits are optional, and their sections
// disappear when absent.
void fromJSON(const JsonIn& in, VideoStudy& v) {
  in.req("title", v.title);
  in.opt("by", v.by);
  in.opt("link", v.link);
  in.req("seconds", v.seconds);
  in.opt("width", v.width);
  in.opt("height", v.height);
  in.req("studiedAt", v.studiedAt);
  in.req("pace", v.pace);
  in.opt("words", v.words);
  in.opt("sound", v.sound);
  in.req("picture", v.picture);
  in.opt("onScreen", v.onScreen);
  in.opt("musicCredits", v.musicCredits);
  in.req("shots", v.shots);
}

// --- Files -------------------------------------------------------------------

std::filesystem::path VideoStudy::referenceFolder(std::string_view name, const std::filesystem::path& film) {
  // Only puts the path together; nothing is created or looked up.
  return film / "Editor" / "References" / std::string(name);
}

// Catches std::exception and not just the program's own error, so other standard errors raised
// while decoding also end as none.
std::optional<VideoStudy> VideoStudy::fromText(std::string_view text) {
  try {
    return decodeText<VideoStudy>(std::string(text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A missing file and text that doesn't decode both give none, so the caller can't tell them apart.
// Binary mode keeps the bytes as they are on disk.
std::optional<VideoStudy> VideoStudy::read(const std::filesystem::path& folder) {
  std::ifstream in(folder / std::string(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return fromText(text);
}

// JSON has no way to write NaN or infinity, so an encoding error is reported in terms of the
// study, under the code "bad_argument".
std::string VideoStudy::encoded() const {
  try {
    return encodeText(*this);
  } catch (const KorvessanError&) {
    throw KorvessanError("bad_argument", "The study holds a number that isn’t finite, so it can’t be written.");
  }
}

// --- Text --------------------------------------------------------------------

namespace {

// One decimal under 10, none from 10 up.
std::string shortNumber(double value) {
  // The size is judged without its sign: 3.14 gives "3.1", 12.7 gives "13" and -12.7 gives "-13".
  return std::fabs(value) < 10 ? fmt::format("{:.1f}", value) : fmt::format("{:.0f}", value);
}

// The inner braces take the second argument as the precision, so n(3.14159, 2) gives "3.14".
std::string n(double value, int decimals) {
  return fmt::format("{:.{}f}", value, decimals);
}

// Takes a share from 0 to 1. Rounding first sends halves away from zero: 0.125 gives 12.5 and then
// "13%", where the format alone would round to the even 12.
std::string pct(double share) {
  return fmt::format("{:.0f}%", std::round(share * 100));
}

// Minutes and seconds to a tenth, with the seconds padded to four characters: 125.4 gives
// "2:05.4".
std::string clock(double seconds) {
  return fmt::format("{}:{:04.1f}", static_cast<int64_t>(seconds / 60), std::fmod(seconds, 60.0));
}

// Rounds to whole seconds before splitting, so 59.6 becomes 60 and then "1:00", never "0:60".
std::string mmss(double seconds) {
  const auto s = static_cast<int64_t>(std::round(seconds));
  return fmt::format("{}:{:02d}", s / 60, s % 60);
}

// Shows the first `limit` times in the order given and counts the rest: ten times with a limit of
// 8 give eight of them and " and 2 more". The subtraction is unsigned, so it stays behind the size
// check.
std::string times(const std::vector<double>& list, size_t limit) {
  std::vector<std::string> shown;
  for (size_t i = 0; i < list.size() && i < limit; ++i) shown.push_back(mmss(list[i]));
  std::string text = fmt::format("{}", fmt::join(shown, ", "));
  if (list.size() > limit) text += fmt::format(" and {} more", list.size() - limit);
  return text;
}

// The word carries the sign, so the number is printed without one: -12.4 gives "12 dB under" and 3
// gives "3 dB over". Zero reads as under. Callers add what the level is compared with.
std::string db(double level) {
  return fmt::format("{:.0f} dB {}", std::round(std::fabs(level)), level <= 0 ? "under" : "over");
}

std::string plural(size_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// Appends to the lines markdown has already begun with the heading. Each sentence appears only
// when its measurement exists, so a study with little sound data gives a short section and no
// blanks.
void soundLines(const VideoStudy& study, const VideoStudy::Sound& sound, std::vector<std::string>& lines) {
  // The true peak is a clause of the loudness sentence and isn't shown without it. Music under
  // speech depends on the music share in the same way.
  if (sound.loudness)
    lines.push_back("- " + n(*sound.loudness, 1) + " LUFS integrated" +
                    (sound.truePeak ? ", true peak " + n(*sound.truePeak, 1) + " dBTP" : "") + ".");
  if (sound.music)
    lines.push_back(
        "- Music " + pct(*sound.music) + " of the time" +
        (sound.musicUnderSpeech ? ", under the speech " + pct(*sound.musicUnderSpeech) + " of the time" : "") + ".");
  // The level with nobody talking is a clause when the level under the voice is known and a
  // sentence of its own otherwise, so it is never said twice.
  if (sound.musicUnderVoiceDB)
    lines.push_back("- In the pauses between words the music sits " + db(*sound.musicUnderVoiceDB) + " the voice" +
                    (sound.musicAloneDB ? "; with nobody talking it plays " + db(*sound.musicAloneDB) + " it" : "") +
                    ".");
  else if (sound.musicAloneDB)
    lines.push_back("- With nobody talking the music plays " + db(*sound.musicAloneDB) + " the voice.");
  if (sound.key) {
    // A set lists each differing key once, in sorted order: with "A minor" overall and cues in C
    // major, A minor and C major, only "C major" is named.
    std::set<std::string> others;
    if (sound.cues)
      for (const auto& cue : *sound.cues)
        if (cue.key && *cue.key != *sound.key) others.insert(*cue.key);
    std::string line = "- Across the cues, the notes fit " + *sound.key + " best";
    if (!others.empty()) line += fmt::format("; cues read in another key: {}", fmt::join(others, ", "));
    lines.push_back(line + ".");
  }
  // Guards the averages here, which divide by the number of cues, and the numbered list at the end
  // of the method.
  const bool hasCues = sound.cues && !sound.cues->empty();
  if (hasCues) {
    const auto& cues = *sound.cues;
    double total = 0, longest = 0;
    for (const auto& cue : cues) {
      total += cue.end - cue.start;
      longest = std::max(longest, cue.end - cue.start);
    }
    const double c = static_cast<double>(cues.size());
    // The film counts as at least one minute, so a short clip doesn't inflate the rate: 3 cues in
    // 30 seconds give 3.0 a minute, not 6.0. Cues of 30 and 60 seconds average "0:45", the longest
    // "1:00".
    lines.push_back(fmt::format("- {} {}, {} on average, the longest {}; {} a minute.", cues.size(),
                                plural(cues.size(), "music cue", "music cues"), mmss(total / c), mmss(longest),
                                n(c / std::max(study.seconds / 60, 1.0), 1)));
  }
  if (sound.breaks && !sound.breaks->empty()) {
    std::vector<double> starts;
    double longest = 0;
    for (const auto& stretch : *sound.breaks) {
      starts.push_back(stretch.start);
      // The longest is taken over all the breaks, though the line shows at most eight starts.
      longest = std::max(longest, stretch.end - stretch.start);
    }
    lines.push_back(fmt::format("- The music stops for {} {} of talk, the longest {}: at {}.", starts.size(),
                                plural(starts.size(), "stretch", "stretches"), mmss(longest), times(starts, 8)));
  }
  if (sound.stings && !sound.stings->empty())
    lines.push_back(fmt::format("- {} {} of music (risers, transitions, hits) at {}.", sound.stings->size(),
                                plural(sound.stings->size(), "short burst", "short bursts"), times(*sound.stings, 12)));
  // No line without cuts to judge, since "of the 0 cuts" says nothing. The test also keeps the
  // cast to an unsigned count valid. A missing hit count prints as 0.
  if (sound.cutsHeard && *sound.cutsHeard > 0)
    lines.push_back(fmt::format(
        "- Of the {} {} with music playing and no word starting on them, {} have a sound "
        "starting right on the cut: a hit, or the next shot’s own sound.",
        *sound.cutsHeard, plural(static_cast<size_t>(*sound.cutsHeard), "cut", "cuts"), sound.hitsOnCuts.value_or(0)));
  // Takes at least five such cuts; with four or fewer the line is left out.
  if (sound.cutsClearOfTalk && *sound.cutsClearOfTalk > 4)
    lines.push_back(
        fmt::format("- Of the {} {} with no talk in the two seconds before, the level rises into {} (a "
                    "riser). Under the voice a riser can’t be told.",
                    *sound.cutsClearOfTalk, plural(static_cast<size_t>(*sound.cutsClearOfTalk), "cut", "cuts"),
                    sound.risersIntoCuts.value_or(0)));
  if (sound.effects && !sound.effects->empty()) {
    std::map<std::string, std::vector<const VideoStudy::Effect*>> groups;
    // The groups hold pointers into sound.effects, which stays alive and unchanged for the whole
    // call, so no effect is copied.
    for (const auto& effect : *sound.effects) groups[effect.sound].push_back(&effect);
    // A map can't be reordered by group size, hence the copy into a vector. With three whooshes,
    // one click and one boom the order becomes whoosh, boom, click.
    std::vector<std::pair<std::string, std::vector<const VideoStudy::Effect*>>> ordered(groups.begin(), groups.end());
    // Largest first; the map already gave name order to break ties.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::vector<std::string> parts;
    for (const auto& [name, effects] : ordered) {
      std::vector<double> at;
      size_t onCut = 0;
      for (const auto* effect : effects) {
        at.push_back(effect->at);
        // An effect with no cut flag counts as off the cut, and the note in brackets appears only
        // when at least one is on a cut.
        if (effect->onCut.value_or(false)) ++onCut;
      }
      parts.push_back(fmt::format("{} {}{} at {}", name, effects.size(),
                                  onCut > 0 ? fmt::format(" ({} on a cut)", onCut) : "", times(at, 6)));
    }
    lines.push_back(
        fmt::format("- Other sounds heard (added effects, or the footage’s own): {}.", fmt::join(parts, "; ")));
  }
  if (hasCues) {
    // Empty strings become blank lines when markdown joins the page, which sets the heading apart
    // from the list above it.
    lines.emplace_back();
    lines.emplace_back("## Music cues");
    lines.emplace_back();
    size_t number = 0;
    for (const auto& cue : *sound.cues) {
      std::vector<std::string> pieces;
      if (!cue.instruments.empty()) pieces.push_back(fmt::format("{}", fmt::join(cue.instruments, ", ")));
      // The beat and the speech pieces are added in either case, so a cue without instruments or
      // key still has a description after its colon.
      pieces.push_back(cue.tempo ? fmt::format("about {:.0f} beats a minute", std::round(*cue.tempo))
                                 : "no steady beat");
      if (cue.key) pieces.push_back(*cue.key);
      // Below 5% the overlap is treated as none: 0.04 reads "no one talking over it", 0.05 reads
      // "under the voice 5% of it".
      pieces.push_back(cue.underSpeech >= 0.05 ? "under the voice " + pct(cue.underSpeech) + " of it"
                                               : "no one talking over it");
      if (cue.startsOnCut.value_or(false)) pieces.emplace_back("starts on a cut");
      if (cue.endsOnCut.value_or(false)) pieces.emplace_back("ends on a cut");
      lines.push_back(fmt::format("{}. {}–{} ({}): {}", ++number, mmss(cue.start), mmss(cue.end),
                                  mmss(cue.end - cue.start), fmt::join(pieces, " · ")));
    }
    lines.emplace_back();
    // Printed only along with cues, because the cautions are about how the beats, keys and
    // boundaries above may be misread.
    lines.emplace_back(
        "Beats and keys are estimated from the whole mix, voice and all: a beat can read double or "
        "half, and a minor key and its relative major (A minor, C major) are easy to confuse. A cue "
        "boundary inside continuous music is where its chords changed. Genre isn’t measured; name "
        "it from these.");
  }
}

// The length is passed along, so the view needn't end in a zero byte.
icu::UnicodeString unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// Other white space, such as a no-break space, stays. Text of nothing but blanks gives "", and
// past that test the second search is bound to find a character.
std::string trimSpacesAndTabs(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// The length in bytes of the newline character at `at`, or 0: the ASCII
// line ends, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
size_t newlineWidth(std::string_view s, size_t at) {
  // `at` must lie inside the text. The longer separators are compared through substr, which
  // shortens itself at the end, so a cut-off sequence simply doesn't match. "\r\n" counts as two
  // line ends with an empty line between them, which musicCreditsFrom skips.
  const char c = s[at];
  if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
  if (s.substr(at, 2) == "\u0085") return 2;
  if (s.substr(at, 3) == "\u2028" || s.substr(at, 3) == "\u2029") return 3;
  return 0;
}

}  // namespace

// Builds the page top to bottom as separate lines and joins them at the end, so a section can be
// left out without disturbing its neighbours. Pace, picture and shots are always there; the other
// sections depend on what was measured.
std::string VideoStudy::markdown() const {
  std::vector<std::string> lines;
  lines.push_back("# " + title);
  lines.emplace_back();
  std::vector<std::string> heading;
  if (by) heading.push_back("By " + *by + ".");
  if (link) heading.push_back("From " + *link + ".");
  // The frame size is given only when both sides are known.
  heading.push_back(clock(seconds) + " long" + (width && height ? fmt::format(", {}×{}", *width, *height) : "") + ".");
  lines.push_back(fmt::format("{}", fmt::join(heading, " ")));
  lines.emplace_back();
  lines.emplace_back(
      "Measured by Korvessan. Use these numbers as they are; judge the rest from the contact sheets "
      "and the words.");
  lines.emplace_back();

  lines.emplace_back("## Pace");
  lines.push_back(fmt::format("- {} shots: {} s on average, {} s at the median, the longest {} s; {} cuts a minute.",
                              pace.shots, n(pace.averageShot, 1), n(pace.medianShot, 1), n(pace.longestShot, 1),
                              n(pace.cutsPerMinute, 1)));
  if (pace.firstCut) lines.push_back("- The first cut comes at " + n(*pace.firstCut, 1) + " s.");
  if (!pace.cutsByMinute.empty())
    lines.push_back(fmt::format("- Cuts in each minute: {}.", fmt::join(pace.cutsByMinute, ", ")));

  if (words) {
    lines.emplace_back();
    lines.emplace_back("## Words");
    lines.push_back(fmt::format("- {} words, {:.0f} a minute.", words->count, std::round(words->perMinute)));
    lines.push_back("- Gaps between words: " + n(words->medianPause, 2) + " s at the median, the longest " +
                    n(words->longestPause, 1) + " s; of the pauses, " + pct(words->pausesOverHalfSecond) +
                    " run over half a second.");
  }

  if (sound) {
    lines.emplace_back();
    lines.emplace_back("## Sound");
    soundLines(*this, *sound, lines);
  }

  // An empty list of credits is treated like a missing one, so the heading never stands over
  // nothing.
  if (musicCredits && !musicCredits->empty()) {
    lines.emplace_back();
    lines.emplace_back("## Music on the page");
    lines.emplace_back();
    lines.emplace_back("As the video’s page lists it:");
    for (const auto& credit : *musicCredits) lines.push_back("- " + credit);
  }

  lines.emplace_back();
  lines.emplace_back("## Picture");
  lines.push_back("- Shots by the face: " + pct(picture.close) + " close, " + pct(picture.medium) + " medium, " +
                  pct(picture.wide) + " wide, " + pct(picture.noFace) + " with no face.");
  lines.push_back("- Cuts between two shots of the same face that change its size: " + pct(picture.punchIns) + ".");
  lines.push_back("- Brightness " + n(picture.brightness, 2) + ", contrast " + n(picture.contrast, 2) +
                  ", saturation " + n(picture.saturation, 2) + ", warmth " + n(picture.warmth, 2) + " (0 is neutral).");

  if (onScreen) {
    lines.emplace_back();
    lines.emplace_back("## Words on screen");
    // The optional clauses are independent of one another, and the full stop comes last so the
    // sentence closes whichever are present.
    lines.push_back(
        "- Captions on " + pct(onScreen->captions) + " of the looks (one a second)" +
        (onScreen->wordsPerCaption ? ", " + n(*onScreen->wordsPerCaption, 1) + " words at a time" : "") +
        (onScreen->captionHeight ? ", centered " + pct(*onScreen->captionHeight) + " of the way down" : "") +
        (onScreen->upperCase ? ", " + pct(*onScreen->upperCase) + " of their words in capitals" : "") + ".");
    lines.push_back("- Other text on " + pct(onScreen->otherText) + " of the looks.");
  }

  lines.emplace_back();
  lines.emplace_back("## Shots");
  lines.emplace_back();
  size_t number = 0;
  // Shots are numbered from 1 and timed to a tenth, finer than the cues: a first shot from 5 to
  // 8.5 seconds reads "1. 0:05.0–0:08.5 (3.5 s)". Framing and text follow when known.
  for (const auto& shot : shots)
    lines.push_back(
        fmt::format("{}. {}–{} ({} s)", ++number, clock(shot.start), clock(shot.end), n(shot.end - shot.start, 1)) +
        (shot.framing ? ", " + *shot.framing : "") + (shot.text ? ": “" + *shot.text + "”" : ""));

  std::string page;
  for (const auto& line : lines) page += line + "\n";
  return page;
}

// Pace is always given and the rest joins only when it says something. An average of 3.14 seconds
// and 18.7 cuts a minute read "3.1 s each (19 cuts a minute)".
std::string VideoStudy::summary() const {
  std::vector<std::string> pieces;
  pieces.push_back(fmt::format("{} shot{}, {} s each ({} cuts a minute)", pace.shots, pace.shots == 1 ? "" : "s",
                               shortNumber(pace.averageShot), shortNumber(pace.cutsPerMinute)));
  if (words && words->count > 0) pieces.push_back(fmt::format("{:.0f} words a minute", std::round(words->perMinute)));
  // Captions on fewer than 20% of the looks go unmentioned; from there up to 60% they are "some of
  // the time", and from 60% "most".
  if (onScreen && onScreen->captions >= 0.2)
    pieces.push_back(onScreen->captions >= 0.6 ? "captions most of the time" : "captions some of the time");
  if (sound) {
    if (sound->cues && !sound->cues->empty())
      pieces.push_back(fmt::format("{} music cue{}", sound->cues->size(), sound->cues->size() == 1 ? "" : "s"));
    // The number is printed without its sign and a typographic minus is put in front: -14.2 gives
    // "−14 LUFS". The threshold keeps a level such as -0.3, which rounds to 0, from showing as
    // minus zero.
    if (sound->loudness)
      pieces.push_back(
          fmt::format("{}{:.0f} LUFS", *sound->loudness < -0.5 ? "−" : "", std::round(std::fabs(*sound->loudness))));
  }
  return fmt::format("{}", fmt::join(pieces, " · "));
}

std::vector<std::string> VideoStudy::musicCreditsFrom(const std::optional<std::string>& description,
                                                      const std::optional<std::string>& track,
                                                      const std::optional<std::string>& artist) {
  // The track line counts toward the limit, so it leaves room for seven from the description.
  constexpr size_t limit = 8;
  std::vector<std::string> lines;
  // The named track goes first, ahead of lines merely guessed from the description. The artist is
  // used only beside a track.
  if (track) {
    const std::string trimmed = trimSpacesAndTabs(*track);
    if (!trimmed.empty()) lines.push_back("“" + trimmed + "”" + (artist ? " by " + *artist : ""));
  }
  UErrorCode status = U_ZERO_ERROR;
  // Compiled once, on the first call, and shared by later ones; the matcher that holds the state
  // of a search is made anew for each line.
  static const std::unique_ptr<icu::RegexPattern> pattern([] {
    UErrorCode made = U_ZERO_ERROR;
    // Case is ignored. The word boundaries let "music" and "songs" match but not "musical" or
    // "songwriter", and "track" on its own needs a colon, so "Track: Dawn" counts and "on track"
    // doesn't.
    return icu::RegexPattern::compile(
        unicode("(?i)\\bmusic\\b|\\bsongs?\\b|soundtrack|\\btrack\\s*:|\\blicensed\\b|\\bcompos(?:er|ed)\\b|"
                "artlist|epidemic sound|musicbed|soundstripe|\\x{266A}|\\x{266B}|\\x{1F3B5}|\\x{1F3B6}"),
        0, made);
  }());
  // Without a pattern no line can be judged, so the result is the track line alone, if there is
  // one.
  if (!pattern) return lines;
  const std::string text = description.value_or("");
  size_t start = 0;
  while (start <= text.size()) {
    // Past the last line `next` is one more than the size, which ends the loop. For "a\nb", of
    // size 3, `start` goes 0, 2, 4. A missing description is one empty line, which is skipped.
    size_t end = start, next = text.size() + 1;
    for (; end < text.size(); ++end) {
      if (const size_t width = newlineWidth(text, end)) {
        next = end + width;
        break;
      }
    }
    const std::string line = trimSpacesAndTabs(std::string_view(text).substr(start, end - start));
    // Moves on before the tests below; a `continue` would otherwise come back to the same line
    // forever.
    start = next;
    if (line.empty() || lines.size() >= limit) continue;
    const icu::UnicodeString u = unicode(line);
    // The matcher refers to `u` and doesn't copy it, so `u` is declared first and outlives it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(u, status));
    if (U_FAILURE(status) || !matcher->find()) {
      // ICU calls do nothing when handed a status that already holds an error, so without this
      // reset one failed line would make all the later ones fail.
      status = U_ZERO_ERROR;
      continue;
    }
    // Counts what a reader sees as characters, not bytes, so an accent or emoji isn't cut in half.
    // A line of 160 stays whole; one of 161 keeps 159 and the ellipsis makes 160.
    lines.push_back(text::graphemeCount(line) > 160 ? text::graphemePrefix(line, 159) + "…" : line);
  }
  return lines;
}

}  // namespace korvessan
