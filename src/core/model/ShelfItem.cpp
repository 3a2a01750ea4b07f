/*
 * Turns shelf items and songs into one-line descriptions, and carries items to and from JSON and
 * into a hash. An item's summary is a row of pieces joined by one separator; a song's summary cuts
 * its lead's finished text apart at that same separator and slips in the list of its parts. The
 * order of pieces in the first and the insert position in the second must therefore change
 * together. A new measured or item field has to be added to its writer, its reader and its hash
 * feed alike.
 */
#include "core/model/ShelfItem.hpp"

#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <charconv>
#include <cmath>

namespace korvessan {

namespace {

constexpr std::string_view dot = " · ";

// Spaces and tabs off both ends; line breaks stay.
std::string trimmedShelfText(std::string_view s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(start, end - start + 1));
}

// A whole number the rounding can still hold.
std::optional<int64_t> roundedWhole(double value) {
  // NaN would slip through the size comparison, so finiteness is tested first. The limit lies just
  // below 2 to the power 53, where doubles still hold whole numbers exactly, and it keeps the cast
  // within int64_t.
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e15) return std::nullopt;
  return static_cast<int64_t>(std::round(value));
}

std::optional<std::string> lengthText(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  // The choice is made before rounding, so 9.96 reads "10.0 s" while 10 reads "0:10".
  if (seconds < 10) return fmt::format("{:.1f} s", seconds);
  // Rounding the total before splitting it keeps the seconds below 60: 119.6 becomes 120 and reads
  // "2:00". There is no hours field, so 3725 reads "62:05".
  auto whole = roundedWhole(seconds);
  if (!whole) return std::nullopt;
  return fmt::format("{}:{:02}", *whole / 60, *whole % 60);
}

// The double that reads as the same text as the float: levels are floats,
// and 0.1f is written 0.1, not 0.10000000149011612.
double asWritten(float value) {
  char buffer[32];
  // Without a format, to_chars writes the shortest text that reads back as the same float; parsing
  // that text as a double gives the nearest double to it.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  double out = value;
  std::from_chars(buffer, end, out);
  return out;
}

}  // namespace

std::string ShelfItem::name() const {
  // The last dot counts: "a.b.wav" gives "a.b", and a name that starts with its one dot gives an
  // empty string.
  size_t at = file.rfind('.');
  return at == std::string::npos ? file : file.substr(0, at);
}

std::string_view ShelfItem::label(Kind kind) {
  switch (kind) {
    case Kind::music:
      return "Music";
    case Kind::effect:
      return "Sound effect";
    case Kind::image:
      return "Image";
  }
  return {};
}

std::string ShelfItem::summary() const {
  if (!measured)
    return kind == Kind::image ? std::string(label(kind)) : std::string(label(kind)) + ", not listened to yet";
  const Measured& m = *measured;
  std::vector<std::string> parts{std::string(label(kind))};
  if (kind == Kind::image) {
    // The size needs both sides; transparency is mentioned as part of it, so it goes unsaid when
    // either side is absent.
    if (m.width && m.height)
      parts.push_back(fmt::format("{} × {}{}", *m.width, *m.height, m.transparent == true ? " with transparency" : ""));
    if (m.words && !m.words->empty()) parts.push_back("reads “" + *m.words + "”");
    return fmt::format("{}", fmt::join(parts, dot));
  }
  if (m.seconds)
    if (auto length = lengthText(*m.seconds)) parts.push_back(*length);
  if (kind == Kind::effect) {
    if (m.sounds && !m.sounds->empty()) parts.push_back(fmt::format("{}", fmt::join(*m.sounds, ", ")));
    return fmt::format("{}", fmt::join(parts, dot));
  }
  // Steadiness is looked at when there is no tempo, so "no steady beat" takes the place of the BPM
  // piece. Song::summary relies on label, length, tempo and key coming in this order.
  if (m.tempo) {
    if (auto bpm = roundedWhole(*m.tempo)) parts.push_back(fmt::format("{} BPM", *bpm));
  } else if (m.steady == false) {
    parts.push_back("no steady beat");
  }
  if (m.key) parts.push_back(*m.key);
  if (m.instruments && !m.instruments->empty()) parts.push_back(fmt::format("{}", fmt::join(*m.instruments, ", ")));
  // Absent says nothing, while a measured false is worth saying.
  if (m.vocals) parts.push_back(*m.vocals ? "vocals" : "no vocals");
  return fmt::format("{}", fmt::join(parts, dot));
}

void toJSON(JSONValue& out, const ShelfItem::Measured& m) {
  out = JSONValue::object();
  put(out, "seconds", m.seconds);
  put(out, "tempo", m.tempo);
  put(out, "key", m.key);
  put(out, "loudness", m.loudness);
  put(out, "instruments", m.instruments);
  put(out, "vocals", m.vocals);
  put(out, "sounds", m.sounds);
  if (m.levels) {
    JSONValue levels = JSONValue::array();
    // Each level goes through asWritten, or the JSON would show the float's long double expansion.
    for (float level : *m.levels) levels.push_back(asWritten(level));
    out["levels"] = std::move(levels);
  }
  put(out, "grid", m.grid);
  put(out, "steady", m.steady);
  put(out, "version", m.version);
  put(out, "width", m.width);
  put(out, "height", m.height);
  put(out, "transparent", m.transparent);
  put(out, "words", m.words);
}

void fromJSON(const JsonIn& in, ShelfItem::Measured& m) {
  // No key below is required, so this is the one demand made on the shape of the input.
  in.expectObject();
  in.opt("seconds", m.seconds);
  in.opt("tempo", m.tempo);
  in.opt("key", m.key);
  in.opt("loudness", m.loudness);
  in.opt("instruments", m.instruments);
  in.opt("vocals", m.vocals);
  in.opt("sounds", m.sounds);
  in.opt("levels", m.levels);
  in.opt("grid", m.grid);
  in.opt("steady", m.steady);
  in.opt("version", m.version);
  in.opt("width", m.width);
  in.opt("height", m.height);
  in.opt("transparent", m.transparent);
  in.opt("words", m.words);
}

void toJSON(JSONValue& out, const ShelfItem& item) {
  out = JSONValue::object();
  put(out, "file", item.file);
  put(out, "kind", item.kind);
  put(out, "note", item.note);
  put(out, "source", item.source);
  put(out, "song", item.song);
  put(out, "part", item.part);
  put(out, "measured", item.measured);
  put(out, "fileSize", item.fileSize);
  put(out, "modifiedAt", item.modifiedAt);
  put(out, "addedAt", item.addedAt);
}

void fromJSON(const JsonIn& in, ShelfItem& item) {
  // File, kind, size and the two times must be present; what is known or measured of the file may
  // be missing.
  in.req("file", item.file);
  in.req("kind", item.kind);
  in.opt("note", item.note);
  in.opt("source", item.source);
  in.opt("song", item.song);
  in.opt("part", item.part);
  in.opt("measured", item.measured);
  in.req("fileSize", item.fileSize);
  in.req("modifiedAt", item.modifiedAt);
  in.req("addedAt", item.addedAt);
}

void feed(HashFeed& h, const ShelfItem::Measured& m) {
  h(m.seconds, m.tempo, m.key, m.loudness, m.instruments, m.vocals, m.sounds);
  // The count plus one tells an absent list (0) from an empty one (1), and fixes how many values
  // follow.
  h.raw(m.levels ? m.levels->size() + 1 : 0);
  if (m.levels)
    for (float level : *m.levels) feed(h, static_cast<double>(level));
  h(m.grid, m.steady, m.version, m.width, m.height, m.transparent, m.words);
}

void feed(HashFeed& h, const ShelfItem& item) {
  // Takes in each field that operator== compares, so a field added to one belongs in the other.
  h(item.file, item.kind, item.note, item.source, item.song, item.part, item.measured, item.fileSize, item.modifiedAt,
    item.addedAt);
}

// --- Songs ---------------------------------------------------------------------

int Stems::rank(const std::optional<std::string>& part) {
  static constexpr std::array<std::string_view, 6> order = {"Full mix",    "Drums",  "Bass",
                                                            "Instruments", "Melody", "Vocals"};
  // A missing name sorts last, together with names outside the list. The match is exact: "Drums"
  // gives 1, "drums" gives 6.
  if (!part) return 6;
  for (size_t i = 0; i < order.size(); ++i)
    if (*part == order[i]) return static_cast<int>(i);
  return 6;
}

std::string Song::nameOf(std::string_view song, std::string_view part) {
  return std::string(song) + " " + std::string(part);
}

std::optional<ShelfItem> Song::part(std::string_view wanted) const {
  // Both sides are lower-cased, but blanks are trimmed from the wanted name alone.
  std::string key = text::lowercased(trimmedShelfText(wanted));
  // Items are tried in part order and the first hit is returned as a copy. In the song "Night
  // Drive", both "drums" and "night drive drums" find the item whose part is "Drums".
  for (const auto& item : parts) {
    std::string partName = item.part.value_or("");
    for (const std::string& candidate : {partName, name + " " + partName, item.name(), item.file})
      if (text::lowercased(candidate) == key) return item;
  }
  return std::nullopt;
}

bool Song::hasFullMix() const {
  for (const auto& item : parts)
    if (item.part == Stems::fullMix) return true;
  return false;
}

std::string Song::partsText() const {
  std::vector<std::string> stems;
  for (const auto& item : parts)
    if (item.part && *item.part != Stems::fullMix) stems.push_back(*item.part);
  // Parts without a name are not counted as stems. One named stem gives "1 stem: Drums".
  std::string text = stems.size() == 1 ? "1 stem" : fmt::format("{} stems", stems.size());
  if (hasFullMix()) text = "full mix and " + text;
  if (!stems.empty()) text += fmt::format(": {}", fmt::join(stems, ", "));
  return text;
}

std::string Song::summary() const {
  // The lead is the front of the list, which must not be touched when the list is empty.
  if (parts.empty()) return partsText();
  std::string lead = this->lead().summary();
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    // The last piece is added before the loop ends, so text without a separator still yields one
    // piece.
    size_t at = lead.find(dot, start);
    pieces.push_back(lead.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + dot.size();
  }
  // Label, length and tempo make three pieces and the key a fourth, so the parts text follows the
  // key: "Music · 2:00 · 120 BPM · A minor" gets it at index 4.
  size_t position = this->lead().measured && this->lead().measured->key ? 4 : 3;
  // The cap keeps the insert inside the list when the lead has fewer pieces than that.
  pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(std::min(position, pieces.size())), partsText());
  return fmt::format("{}", fmt::join(pieces, dot));
}

std::optional<std::string> Song::note() const {
  // Chosen apart from the source, so the two can come from different parts.
  for (const auto& item : parts)
    if (item.note && !item.note->empty()) return item.note;
  return std::nullopt;
}

std::optional<std::string> Song::source() const {
  for (const auto& item : parts)
    if (item.source && !item.source->empty()) return item.source;
  return std::nullopt;
}

}  // namespace korvessan
