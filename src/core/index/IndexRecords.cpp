/*
 * Turns the index's records into stored JSON and back, and works out the small texts and choices
 * made from them: fingerprints, screen-text summaries and timecodes. Each toJSON has a fromJSON
 * that reads the same keys, so a renamed key has to change on both sides. Fingerprints lean on
 * decimalText and chosenTranscript, so another number format or another choice of transcript gives
 * an unchanged take a new fingerprint. The gist of many stretches merges their lines, then hands
 * them to the gist of one. Nothing here keeps state between calls.
 */
#include "core/index/IndexRecords.hpp"

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace korvessan {

namespace {

// A 32-bit float as the double its shortest text reads back as, so the
// stored JSON says -9.03, not -9.029999732971191.
double shortestFloat(float value) {
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double out = value;
  std::from_chars(buffer, written.ptr, out);
  return out;
}

// Runs of spaces give no empty words, so two spaces between "a" and "b" still yield two words. A
// tab doesn't part words.
std::vector<std::string> spaceSeparated(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i <= line.size()) {
    size_t next = line.find(' ', i);
    if (next == std::string::npos) next = line.size();
    if (next > i) words.push_back(line.substr(i, next - i));
    i = next + 1;
  }
  return words;
}

}  // namespace

std::string decimalText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // The shortest form of 5 is "5", which gains ".0"; 0.5, 1e+20, inf and nan each hold one of the
  // searched characters and stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string_view kindText(IndexSearchRow::Kind kind) {
  switch (kind) {
    case IndexSearchRow::Kind::words:
      return "words";
    case IndexSearchRow::Kind::screen:
      return "screen";
    case IndexSearchRow::Kind::picture:
      break;
  }
  return "picture";
}

IndexSearchRow::Kind searchKindOf(std::string_view text) {
  if (text == "words") return IndexSearchRow::Kind::words;
  if (text == "screen") return IndexSearchRow::Kind::screen;
  return IndexSearchRow::Kind::picture;
}

// --- Take records --------------------------------------------------------------

std::string TakeIndex::fingerprintOf(const MediaAsset& asset) {
  return asset.path + "|" + std::to_string(asset.fileSize) + "|" + decimalText(asset.modifiedAt);
}

// The result points into the given vector and is null when that is empty, so it lasts no longer
// than the vector's elements. A missing selection time counts as 0.
const SourceTranscript* chosenTranscript(const std::vector<SourceTranscript>& transcripts) {
  const SourceTranscript* best = nullptr;
  for (const SourceTranscript& t : transcripts) {
    if (!best) {
      best = &t;
      continue;
    }
    const double at = t.selectedAt.value_or(0), bestAt = best->selectedAt.value_or(0);
    // Strict comparisons keep the earlier transcript on a full tie. With (time 10, 50 words), (10,
    // 80) and (12, 5), the second beats the first on words and the third wins on time.
    if (at > bestAt || (at == bestAt && t.words.size() > best->words.size())) best = &t;
  }
  return best;
}

std::string TakeIndex::wordsFingerprintOf(const std::vector<SourceTranscript>& transcripts) {
  const SourceTranscript* t = chosenTranscript(transcripts);
  if (!t) return {};
  // Track 1 of provider "p" with 120 words and no selection time gives "1|p|120|0.0". The words
  // take part by their count, not their text.
  return std::to_string(t->audioTrackID) + "|" + t->provider + "|" + std::to_string(t->words.size()) + "|" +
         decimalText(t->selectedAt.value_or(0));
}

bool TakeIndex::needsDescriptions(const std::optional<std::string>& by) const {
  // An engine that was tried already isn't asked again for the shots still without a look: with 3
  // of 8 described and triedEngine "a", "a" gives false and "b" gives true.
  return state == IndexState::done && described < shotCount && by && (!triedEngine || *triedEngine != *by);
}

// --- Screen text ------------------------------------------------------------------

std::string ScreenText::text() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Whole lines are taken while they fit, and the first that doesn't ends the list. With a limit of
// 5, lines of 3, 4 and 1 words give just the first, since 3 + 4 is over and the last isn't tried.
std::string ScreenText::gist(size_t limit) const {
  std::vector<std::string> kept;
  size_t count = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = spaceSeparated(line);
    if (count + words.size() <= limit) {
      kept.push_back(line);
      count += words.size();
      continue;
    }
    // A line is cut inside just when nothing was kept before it: a first line of 8 words under a
    // limit of 5 gives its first five words and "…".
    if (!kept.empty()) break;
    std::string cut;
    for (size_t i = 0; i < limit && i < words.size(); ++i) cut += (i ? " " : "") + words[i];
    kept.push_back(cut + "…");
    break;
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? " · " : "") + kept[i];
  return out;
}

// Equal lengths go by the earlier start. Sorting first means the text that stood longest gets its
// share of the word limit first.
std::string ScreenText::gist(std::vector<ScreenText> items, size_t limit) {
  std::stable_sort(items.begin(), items.end(), [](const ScreenText& a, const ScreenText& b) {
    const double la = a.end - a.start, lb = b.end - b.start;
    if (la != lb) return la > lb;
    return a.start < b.start;
  });
  ScreenText joined;
  std::vector<std::string> seen;
  for (const ScreenText& item : items)
    for (const std::string& line : item.lines) {
      const std::string key = text::lowercased(line);
      // The first spelling met is kept: "EXIT" from a longer stretch hides "Exit" from a shorter
      // one.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      joined.lines.push_back(line);
    }
  return joined.gist(limit);
}

// --- Timecodes ----------------------------------------------------------------------

namespace SourceTimecode {

std::string format(double seconds, double fps) {
  // This test must come before the cast to an integer, which is undefined for NaN and for values
  // out of range. 360000 seconds are 100 hours.
  if (!std::isfinite(seconds) || seconds >= 360000) return "--:--:--";
  if (seconds < 0) seconds = 0;
  // Frames are counted at the rounded rate, so 29.97 counts 30 to the second; a rate that isn't
  // finite or above 0 counts as 24.
  const int64_t rate = std::isfinite(fps) && fps > 0 ? std::max<int64_t>(1, std::llround(fps)) : 24;
  const auto whole = static_cast<int64_t>(seconds);
  // The small addition mends fractions that land just under a frame: 1.16 s at 25 fps gives
  // 3.999999999999998 and reads as frame 4. The cap keeps it from spilling into the next second:
  // 0.99999999 s would give 25 and stays at 24.
  const int64_t frame =
      std::min(rate - 1, static_cast<int64_t>(std::floor(double(rate) * (seconds - double(whole)) + 0.000001)));
  const int64_t minutes = whole % 3600 / 60, secs = whole % 60;
  if (whole < 3600) return fmt::format("{:02d}:{:02d}:{:02d}", minutes, secs, frame);
  // 3725.5 s at 25 fps is 1 hour, 2 minutes, 5 seconds and frame 12: "1:02:05:12".
  return fmt::format("{:d}:{:02d}:{:02d}:{:02d}", whole / 3600, minutes, secs, frame);
}

std::string range(double start, double end, double fps) {
  return format(start, fps) + "–" + format(end, fps);
}

}  // namespace SourceTimecode

// --- JSON ---------------------------------------------------------------------------------

void toJSON(JSONValue& out, const ShotLook& v) {
  out = JSONValue::object();
  put(out, "description", v.description);
  put(out, "size", v.size);
  put(out, "movement", v.movement);
  put(out, "people", v.people);
  put(out, "setting", v.setting);
  put(out, "flags", v.flags);
}

// The look is taken as stored; ShotLook::validated isn't applied on reading.
void fromJSON(const JsonIn& in, ShotLook& v) {
  in.req("description", v.description);
  in.opt("size", v.size);
  in.opt("movement", v.movement);
  in.req("people", v.people);
  in.opt("setting", v.setting);
  in.req("flags", v.flags);
}

void toJSON(JSONValue& out, const Shot& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "assetID", v.assetID);
  put(out, "number", v.number);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "keyframes", v.keyframes);
  put(out, "look", v.look);
  put(out, "engine", v.engine);
}

void fromJSON(const JsonIn& in, Shot& v) {
  in.req("id", v.id);
  in.req("assetID", v.assetID);
  in.req("number", v.number);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("keyframes", v.keyframes);
  in.opt("look", v.look);
  in.opt("engine", v.engine);
}

void toJSON(JSONValue& out, const IndexSound& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "kind", v.kind);
  put(out, "label", v.label);
  put(out, "confidence", v.confidence);
}

void fromJSON(const JsonIn& in, IndexSound& v) {
  in.req("assetID", v.assetID);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("kind", v.kind);
  in.req("label", v.label);
  in.req("confidence", v.confidence);
}

void toJSON(JSONValue& out, const ScreenText& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "shotID", v.shotID);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "lines", v.lines);
}

void fromJSON(const JsonIn& in, ScreenText& v) {
  in.req("assetID", v.assetID);
  in.req("shotID", v.shotID);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("lines", v.lines);
}

void toJSON(JSONValue& out, const TakeIndex& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "state", v.state);
  put(out, "step", v.step);
  put(out, "fingerprint", v.fingerprint);
  put(out, "shotCount", v.shotCount);
  put(out, "described", v.described);
  put(out, "contactSheet", v.contactSheet);
  put(out, "sheetTimes", v.sheetTimes);
  JSONValue loudness = JSONValue::array();
  // Built by hand so that each level passes through shortestFloat.
  for (float level : v.loudness) loudness.push_back(shortestFloat(level));
  out["loudness"] = std::move(loudness);
  put(out, "engine", v.engine);
  put(out, "describeSkipped", v.describeSkipped);
  put(out, "error", v.error);
  put(out, "spend", v.spend);
  put(out, "wordsFingerprint", v.wordsFingerprint);
  put(out, "firstPassDone", v.firstPassDone);
  put(out, "triedEngine", v.triedEngine);
  put(out, "screenTextVersion", v.screenTextVersion);
  put(out, "updatedAt", v.updatedAt);
}

void fromJSON(const JsonIn& in, TakeIndex& v) {
  in.req("assetID", v.assetID);
  in.req("state", v.state);
  in.opt("step", v.step);
  in.req("fingerprint", v.fingerprint);
  in.req("shotCount", v.shotCount);
  in.req("described", v.described);
  in.opt("contactSheet", v.contactSheet);
  in.req("sheetTimes", v.sheetTimes);
  in.req("loudness", v.loudness);
  in.opt("engine", v.engine);
  in.opt("describeSkipped", v.describeSkipped);
  in.opt("error", v.error);
  in.opt("spend", v.spend);
  in.opt("wordsFingerprint", v.wordsFingerprint);
  in.req("firstPassDone", v.firstPassDone);
  in.opt("triedEngine", v.triedEngine);
  in.opt("screenTextVersion", v.screenTextVersion);
  in.req("updatedAt", v.updatedAt);
}

void toJSON(JSONValue& out, const WatchedRange& v) {
  out = JSONValue::object();
  put(out, "revision", v.revision);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "at", v.at);
}

void fromJSON(const JsonIn& in, WatchedRange& v) {
  in.req("revision", v.revision);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("at", v.at);
}

}  // namespace korvessan
