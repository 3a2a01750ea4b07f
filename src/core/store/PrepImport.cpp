/*
 * Brings a script in from a file or from text and merges it with the stored one, so that rows
 * whose words match keep what was already done on them. The file form checks the size, reads the
 * bytes and makes sure they are UTF-8, then hands over to the text form, which parses and merges.
 * Everything that can be refused is refused before changeScript is called, so a failed import
 * leaves the stored script alone.
 */
#include "core/KorvessanError.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/StoreSupport.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include <fstream>
#include <map>
#include <sstream>

namespace korvessan {

namespace {

// U8_NEXT moves i on by itself and gives a negative value for an ill-formed sequence. Empty text
// is valid.
bool validUTF8(const std::string& bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(b, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Latin-1 bytes are the first 256 code points, so each high byte becomes two: 0xE9 gives 0xC3
// 0xA9.
std::string latin1(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Letters and digits only, lowercased: rows match across drafts by their words.
std::string matchKey(const AVRow& row) {
  // The prefix sets a story row apart from a sound row with the same words: "Rain" gives
  // "storyrain" for one and "rain" for the other.
  std::string source = row.story ? "story " + *row.story : row.sound.text;
  std::string lower = text::lowercased(source);
  std::string key;
  const auto* b = reinterpret_cast<const uint8_t*>(lower.data());
  int32_t length = static_cast<int32_t>(lower.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(b, i, length, c);
    // The bytes of a whole character are copied at once, so accented letters stay intact. Text
    // with no letter or digit gives an empty key.
    if (c >= 0 && (u_isalpha(c) || u_isdigit(c))) key.append(lower, size_t(start), size_t(i - start));
  }
  return key;
}

}  // namespace

AVScript PrepStore::importScript(const std::filesystem::path& file, ScriptKind kind) {
  // With the error code a failed size check doesn't throw; the read below then reports the file as
  // unreadable. A file over the limit is refused before it is read.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > ScriptImport::fileLimit) throw ScriptImport::tooLarge(file.filename().string(), size, false);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  // An empty file sets the fail bit on bytes, not on in, so it passes here and goes on as empty
  // text.
  if (!in || in.bad())
    throw KorvessanError("script_unreadable", "Korvessan can’t read " + file.filename().string() +
                                                  ". Bring in a text, Markdown or Fountain file.");
  std::string text = bytes.str();
  // Every byte sequence reads as ISO Latin-1, so only an unreadable file fails.
  if (!validUTF8(text)) text = latin1(text);
  return importScript(text, file.filename().string(), file.string(), kind);
}

AVScript PrepStore::importScript(const std::string& text, const std::string& fileName,
                                 const std::optional<std::string>& path, ScriptKind kind) {
  if (text.size() > ScriptImport::textLimit) throw ScriptImport::tooLarge(fileName, text.size(), true);
  const bool isStory = kind == ScriptKind::story;
  ScriptImport::Result read = isStory ? ScriptImport::story(text, fileName) : ScriptImport::read(text, fileName);
  if (read.rows.empty())
    throw KorvessanError("script_empty", fileName + " has no " + (isStory ? "story" : "words") + " Korvessan can use.");
  return changeScript("Brought in " + fileName, [&](AVScript& script) {
    // The pointers are into script.rows, which must stay untouched until merged replaces it after
    // the loop.
    std::map<std::string, std::vector<const AVRow*>> groups;
    for (const AVRow& row : script.rows) {
      std::string key = matchKey(row);
      if (!key.empty()) groups[key].push_back(&row);
    }
    std::map<std::string, size_t> taken;
    std::vector<AVRow> merged;
    for (const AVRow& fresh : read.rows) {
      auto group = groups.find(matchKey(fresh));
      // Rows with equal words pair up in order. With two old rows "Yes" and three new ones, the
      // first two take the old rows and the third comes in fresh. An empty key is never in groups,
      // so such a row is fresh too.
      size_t& next = taken[matchKey(fresh)];
      if (group == groups.end() || next >= group->second.size()) {
        merged.push_back(fresh);
        continue;
      }
      // The old row is the base, so its id stays and notes on it still find it. The new draft
      // decides section, kind and speaker, but gives picture and hint only where the old row has
      // none.
      AVRow row = *group->second[next++];
      row.section = fresh.section;
      if (!fresh.story) {
        row.sound.kind = fresh.sound.kind;
        row.sound.speaker = fresh.sound.speaker;
      }
      if (row.picture.isEmpty()) row.picture = fresh.picture;
      if (!row.hint) row.hint = fresh.hint;
      merged.push_back(std::move(row));
    }
    script.sections = read.sections;
    script.rows = std::move(merged);
    script.storyNotes = read.notes;
    if (isStory)
      script.kind = ScriptKind::story;
    else
      script.kind.reset();
    // Runs after the rows are replaced, since row() must look among the new ones. A note is
    // dropped only when every row it names is gone; done notes stay as they are.
    for (PrepNote& note : script.notes) {
      if (note.state == PrepNoteState::done || !note.rowIDs) continue;
      bool any = std::any_of(note.rowIDs->begin(), note.rowIDs->end(),
                             [&](const std::string& id) { return script.row(id) != nullptr; });
      if (!any) note.state = PrepNoteState::dropped;
    }
    script.source = ScriptSource{fileName, path, read.words, store::now()};
  });
}

}  // namespace korvessan
