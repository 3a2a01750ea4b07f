// Reading song and part names from file names, and gathering loose full
// mixes and stems of a shelf into songs in parts.

#include "core/model/LibraryFolders.hpp"
#include "core/model/ShelfItem.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// In seconds, and inclusive: 120 and 120.25 still belong together, 120.5 does not.
constexpr double lengthTolerance = 0.25;

struct WordPart {
  std::string_view word;
  std::string_view part;
};
// Words are in lower case because the lookup is exact. Parts such as "Pads" or "Keys" have no
// place of their own in Stems::rank and sort last there.
constexpr WordPart partWords[] = {
    {"full", "Full mix"},
    {"main", "Full mix"},
    {"mix", "Full mix"},
    {"mixdown", "Full mix"},
    {"master", "Full mix"},
    {"drums", "Drums"},
    {"drum", "Drums"},
    {"percussion", "Drums"},
    {"perc", "Drums"},
    {"bass", "Bass"},
    {"instruments", "Instruments"},
    {"instrument", "Instruments"},
    {"inst", "Instruments"},
    {"pads", "Pads"},
    {"melody", "Melody"},
    {"melodies", "Melody"},
    {"lead", "Melody"},
    {"vocals", "Vocals"},
    {"vocal", "Vocals"},
    {"vox", "Vocals"},
    {"keys", "Keys"},
    {"piano", "Piano"},
    {"guitar", "Guitar"},
    {"guitars", "Guitar"},
    {"synth", "Synth"},
    {"synths", "Synth"},
    {"strings", "Strings"},
    {"fx", "FX"},
};

// The prefix is what stands before a file name's first underscore; title() takes prefixes of two
// or three capitals, so a row of another shape would never match.
struct SampleLibrary {
  std::string_view prefix;
  std::string_view name;
};
constexpr SampleLibrary sampleLibraries[] = {{"ES", "Epidemic Sound"}};

// Expects a lower-cased word. The returned view points at a literal and stays valid.
std::optional<std::string_view> partOfWord(std::string_view word) {
  for (const auto& row : partWords)
    if (row.word == word) return row.part;
  return std::nullopt;
}

icu::UnicodeString stemUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Every match of an ICU pattern replaced ("$1" names a group).
std::string replaced(std::string_view text, const char* pattern, const char* replacement) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = stemUnicode(text);  // the matcher keeps a reference to it
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
  // A pattern that fails to compile or run leaves the text as it was.
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
  return U_FAILURE(status) ? std::string(text) : utf8(out);
}

std::string nameBeforeExtension(const std::string& file) {
  size_t at = file.rfind('.');
  return at == std::string::npos ? file : file.substr(0, at);
}

bool withinLengthTolerance(double a, double b) {
  return std::fabs(a - b) <= lengthTolerance;
}

// The lower-cased song a name reads as: what groups files together.
std::string keyOf(std::string_view name) {
  return text::lowercased(Stems::clean(Stems::read(name).song));
}

// Unlike keyOf this keeps the part words: "Night Drive Drums" gives "night drive drums" here and
// "night drive" there.
std::string cleanLower(std::string_view name) {
  return text::lowercased(Stems::clean(name));
}

size_t characters(std::string_view s) {
  return text::graphemeCount(s);
}

// One file placed in a group, with the song and part its name gave. The item points into the list
// handed to found(), so a Member must not outlive that call.
struct Member {
  const ShelfItem* item;
  std::string song;
  std::string part;
};

}  // namespace

std::string Stems::clean(std::string_view text) {
  std::string s(text);
  // Underscores go first so that the patterns below see them as white space. "Night_Drive_(_)"
  // becomes "Night Drive ( )", then loses the brackets and the blank at its end.
  std::replace(s.begin(), s.end(), '_', ' ');
  s = replaced(s, R"(\(\s*\)|\[\s*\]|\{\s*\})", "");
  // At least two separators must meet, and the first is kept: "A - , B" becomes "A - B", while the
  // hyphen in "Lo-Fi" stays.
  s = replaced(s, "\\s*([-–—·,])(\\s*[-–—·,])+\\s*", " $1 ");
  s = replaced(s, R"(\s+)", " ");
  icu::UnicodeString u = stemUnicode(s);
  static const icu::UnicodeString trimmedOff = icu::UnicodeString::fromUTF8(" -–—·,.");
  int32_t start = 0, end = u.length();
  while (start < end && trimmedOff.indexOf(u.char32At(start)) >= 0) start += U16_LENGTH(u.char32At(start));
  // Steps back by whole code points, so a surrogate pair is never split. Text made of nothing but
  // separators ends up empty.
  while (end > start) {
    int32_t before = u.moveIndex32(end, -1);
    if (trimmedOff.indexOf(u.char32At(before)) < 0) break;
    end = before;
  }
  return utf8(u.tempSubStringBetween(start, end));
}

// Splits the name into words, picks the one that names a part, cuts it and any "stem" or "stems"
// out, and cleans what is left into the song. "Night_Drive_Drums_Stem" gives the song "Night
// Drive" and the part "Drums". Without a part word the part is absent, which callers treat as a
// possible full mix.
Stems::Reading Stems::read(std::string_view name) {
  struct Word {
    std::string text;   // lower-cased
    // Offsets refer to the name as given, not to the lower-cased text, whose length in bytes can
    // differ.
    size_t start, end;  // bytes of the name
    bool bracketed;
  };
  auto isWordStart = [](UChar32 c) {
    int8_t type = u_charType(c);
    return u_isalpha(c) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
  };
  std::vector<Word> words;
  int depth = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    int32_t at = i;
    UChar32 c;
    // Moves i past one whole character, so its start was saved in "at". Malformed bytes give a
    // negative value and end up in no word.
    U8_NEXT(bytes, i, length, c);
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      // A stray closing bracket must not push the depth below zero, or the next opening one would
      // go unnoticed. The kinds of bracket share one counter.
      depth = std::max(0, depth - 1);
    } else if (c >= 0 && isWordStart(c)) {
      int32_t end = i;
      while (end < length) {
        int32_t next = end;
        UChar32 d;
        U8_NEXT(bytes, next, length, d);
        // An apostrophe can continue a word but not start one, so "don't" stays whole. The end
        // moves on only once the character is accepted.
        if (d < 0 || !(isWordStart(d) || d == '\'')) break;
        end = next;
      }
      words.push_back({text::lowercased(name.substr(static_cast<size_t>(at), static_cast<size_t>(end - at))),
                       static_cast<size_t>(at), static_cast<size_t>(end), depth > 0});
      i = end;
    }
  }

  struct Place {
    std::string part;
    size_t start, end;
  };
  auto partAt = [&](size_t i) -> std::optional<Place> {
    // "full mix" is taken as one place, so that both words are cut; matching "mix" alone would
    // leave "Full" in the song name.
    if (words[i].text == "mix" && i > 0 && words[i - 1].text == "full")
      return Place{std::string(fullMix), words[i - 1].start, words[i].end};
    if (auto part = partOfWord(words[i].text)) return Place{std::string(*part), words[i].start, words[i].end};
    return std::nullopt;
  };
  std::optional<Place> found;
  // A word in brackets wins over any outside them, and the last one wins among several: "Heavy
  // Bass (Drums)" is the part "Drums".
  for (size_t i = words.size(); i-- > 0 && !found;)
    if (words[i].bracketed) found = partAt(i);
  // The first word counts only when it stands alone, so "Bass Nation" remains a song title while
  // "Drums" is a part with an empty song.
  for (size_t i = words.size(); i-- > 0 && !found;)
    if (i > 0 || words.size() == 1) found = partAt(i);

  std::vector<std::pair<size_t, size_t>> removals;
  for (const auto& word : words)
    if (word.text == "stem" || word.text == "stems") removals.emplace_back(word.start, word.end);
  if (found) removals.emplace_back(found->start, found->end);
  // Cut from back to front, so the offsets of the earlier ranges stay valid.
  std::sort(removals.begin(), removals.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string rest(name);
  for (const auto& [start, end] : removals) rest.erase(start, end - start);
  // Cleaning also removes the brackets a cut has emptied: "Night Drive (Drums)" passes through
  // "Night Drive ()".
  return Reading{clean(rest), found ? std::optional<std::string>(found->part) : std::nullopt};
}

// Takes off a known library prefix, then splits song from artist at the last " - ". "ES_Night
// Drive Drums - The Artist" gives the title "Night Drive" and the artist "The Artist".
Stems::Title Stems::title(std::string_view given) {
  std::string name(given);
  Title title;
  for (const auto& library : sampleLibraries) {
    size_t underscore = name.find('_');
    // A name without an underscore is skipped too, since npos is greater than 3.
    if (underscore < 2 || underscore > 3 || name.substr(0, underscore) != library.prefix) continue;
    bool capitals = std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(underscore),
                                [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!capitals) continue;
    title.library = std::string(library.name);
    name.erase(0, underscore + 1);
    break;
  }
  std::string song = read(name).song;
  size_t songDash = song.rfind(" - ");
  size_t nameDash = name.rfind(" - ");
  // Both must still hold the dash. In "Night Drive - Drums" it goes once the part is cut, so
  // "Drums" is not taken for an artist.
  if (songDash != std::string::npos && nameDash != std::string::npos) {
    title.longTitle = song.substr(0, songDash);
    std::string tail = name.substr(nameDash + 3);
    size_t first = tail.find_first_not_of(" \t"), last = tail.find_last_not_of(" \t");
    tail = first == std::string::npos ? "" : tail.substr(first, last - first + 1);
    // The artist is taken as spelled in the name, unless a part word stands there: for "Night
    // Drive - The Artist Drums" the song text, already without "Drums", is used.
    title.artist = read(tail).part ? song.substr(songDash + 3) : tail;
  } else {
    title.longTitle = song;
  }
  // Drops one bracketed group at the end, "Night Drive (Remix)" to "Night Drive". A title that is
  // nothing but brackets keeps its long form.
  title.shortTitle = replaced(title.longTitle, R"(\s*[\(\[][^\)\]]*[\)\]]\s*$)", "");
  if (title.shortTitle.empty()) title.shortTitle = title.longTitle;
  if (title.artist && title.artist->empty()) title.artist.reset();
  return title;
}

// Works in passes: loose files first join songs already in the library, then stems form new
// groups, full mixes join those, and lone stems are looked at again. Each surviving group is
// checked by length, given one file per part and named. The result is keyed by file name; files
// that fit nowhere are left out of it.
std::map<std::string, Stems::Found> Stems::found(const std::vector<ShelfItem>& items) {
  std::map<std::string, Found> result;
  std::vector<const ShelfItem*> candidates;
  for (const auto& item : items) {
    // A song that is set but empty also keeps the file out, and without a measured length there is
    // nothing to compare.
    if (item.song || !item.measured || !item.measured->seconds) continue;
    if (item.kind == ShelfItem::Kind::music || (item.kind == ShelfItem::Kind::effect && *item.measured->seconds >= 30))
      candidates.push_back(&item);
  }
  // Looks at the result as it stands now, so a file claimed by an earlier song or pass is not
  // placed twice.
  auto open = [&](const ShelfItem* item) { return !result.count(item->file); };

  // Loose files that belong to a song already in the library.
  const std::vector<Song> existing = MediaLibrary::songs(items);
  for (const Song& song : existing) {
    const ShelfItem& lead = song.lead();
    if (!lead.measured || !lead.measured->seconds) continue;
    // A file can match by the song's own name or by what any of its part files reads as.
    std::set<std::string> names{cleanLower(song.name)};
    for (const auto& part : song.parts) names.insert(keyOf(nameBeforeExtension(part.file)));
    std::set<std::string> taken;
    for (const auto& part : song.parts)
      if (part.part) taken.insert(text::lowercased(*part.part));
    for (const ShelfItem* candidate : candidates) {
      if (!open(candidate)) continue;
      std::string stem = nameBeforeExtension(candidate->file);
      std::string part;
      // A name that reads as the song but names no part is its full mix. The next test covers
      // songs whose title ends in a part word: "Heavy Bass" reads as the song "Heavy", yet matches
      // as a whole.
      if (names.count(keyOf(stem)))
        part = read(stem).part.value_or(std::string(fullMix));
      else if (names.count(cleanLower(stem)))
        part = fullMix;
      else
        continue;
      // The length must agree with the lead's, and a part the song has, or has just been given, is
      // not filled again.
      if (!withinLengthTolerance(*candidate->measured->seconds, *lead.measured->seconds) ||
          taken.count(text::lowercased(part)))
        continue;
      taken.insert(text::lowercased(part));
      result[candidate->file] = Found{song.name, part, std::nullopt};
    }
  }

  // Stems grouped by the song their names read as, then their full mixes.
  std::map<std::string, std::vector<Member>> groups;
  std::set<const ShelfItem*> members;
  for (const ShelfItem* candidate : candidates) {
    if (!open(candidate)) continue;
    std::string stem = nameBeforeExtension(candidate->file);
    Reading reading = read(stem);
    std::string key = text::lowercased(clean(reading.song));
    // Only real stems open a group. A file called just "Drums" has an empty song and opens none.
    if (!reading.part || *reading.part == fullMix || characters(key) < 2) continue;
    groups[key].push_back({candidate, reading.song, *reading.part});
    members.insert(candidate);
  }
  // Runs after all stems are grouped, so a full mix listed before its stems still finds them. One
  // without a group stays loose.
  for (const ShelfItem* candidate : candidates) {
    if (!open(candidate) || members.count(candidate)) continue;
    std::string stem = nameBeforeExtension(candidate->file);
    Reading reading = read(stem);
    if (reading.part && *reading.part != fullMix) continue;
    auto group = groups.find(text::lowercased(clean(reading.song)));
    if (group == groups.end()) continue;
    group->second.push_back({candidate, reading.song, std::string(fullMix)});
  }
  // A lone stem whose whole name is another group's song is that song's full mix.
  std::vector<std::string> lone;
  // The keys are gathered first because the next loop erases groups, which would invalidate this
  // iteration.
  for (const auto& [key, group] : groups)
    if (group.size() == 1 && group.front().part != fullMix) lone.push_back(key);
  for (const std::string& key : lone) {
    auto group = groups.find(key);
    // Looked up again, since an earlier round may have added a full mix to this group.
    if (group == groups.end() || group->second.size() != 1) continue;
    Member member = group->second.front();
    std::string stem = nameBeforeExtension(member.item->file);
    // "Heavy Bass" first lands alone under "heavy" as a bass stem; if "Heavy Bass Drums" opened
    // the group "heavy bass", it moves there as the full mix.
    auto other = groups.find(cleanLower(stem));
    if (other == groups.end() || other == group) continue;
    other->second.push_back({member.item, stem, std::string(fullMix)});
    groups.erase(group);
  }

  struct FoundSong {
    Title title;
    std::vector<Member> chosen;
  };
  std::vector<FoundSong> songs;
  for (auto& [key, group] : groups) {
    std::vector<double> lengths;
    for (const auto& m : group) lengths.push_back(*m.item->measured->seconds);
    std::sort(lengths.begin(), lengths.end());
    // The middle length, so one stray file does not set the measure: 30, 120 and 120.1 give 120.
    // Of two lengths the longer is taken.
    double length = lengths[lengths.size() / 2];
    std::vector<Member> ordered = group;
    // Sorted by name so that the choice between two files for one part does not hang on shelf
    // order; equal names keep the order they had.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Member& a, const Member& b) {
      return nameBeforeExtension(a.item->file) < nameBeforeExtension(b.item->file);
    });
    std::vector<Member> chosen;
    std::set<std::string> parts;
    for (const auto& m : ordered) {
      if (!withinLengthTolerance(*m.item->measured->seconds, length) || parts.count(text::lowercased(m.part))) continue;
      parts.insert(text::lowercased(m.part));
      chosen.push_back(m);
    }
    auto stem = std::find_if(chosen.begin(), chosen.end(), [](const Member& m) { return m.part != fullMix; });
    // A song needs two parts, at least one of them a stem.
    if (chosen.size() < 2 || stem == chosen.end()) continue;
    // The title is worked out before the members are moved away, as braced values are evaluated in
    // order; the stem iterator points into that list.
    songs.push_back({title(nameBeforeExtension(stem->item->file)), std::move(chosen)});
  }

  std::set<std::string> taken;
  for (const Song& song : existing) taken.insert(text::lowercased(song.name));
  for (size_t i = 0; i < songs.size(); ++i) {
    const Title& t = songs[i].title;
    std::vector<std::string> choices;
    bool shortShared = false;
    // When two new songs share a short title, neither uses it, and both start from the long one.
    for (size_t j = 0; j < songs.size(); ++j)
      if (j != i && text::lowercased(songs[j].title.shortTitle) == text::lowercased(t.shortTitle)) shortShared = true;
    if (!shortShared) choices.push_back(t.shortTitle);
    choices.push_back(t.longTitle);
    if (t.artist) choices.push_back(t.longTitle + " - " + *t.artist);
    choices.push_back(songs[i].chosen.front().song);
    std::optional<std::string> name;
    // Takes the first free name, from short title to long title, long title with artist, and the
    // song as read. Case is ignored, and names given to earlier songs in this loop count as taken.
    for (const auto& choice : choices)
      if (!taken.count(text::lowercased(choice))) {
        name = choice;
        break;
      }
    if (!name) name = t.longTitle + " " + std::to_string(taken.size() + 1);
    taken.insert(text::lowercased(*name));
    std::optional<std::string> source;
    if (t.library) source = t.artist ? *t.library + ", by " + *t.artist : *t.library;
    for (const auto& m : songs[i].chosen) result[m.item->file] = Found{*name, m.part, source};
  }
  return result;
}

}  // namespace korvessan
