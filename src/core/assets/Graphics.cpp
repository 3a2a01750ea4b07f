/*
 * Gives a graphic's words, names, JSON form and hash. The page's own slots and the director's
 * replacements are stored apart and merged only on reading, so a replacement never overwrites the
 * page's text. Replacements are checked by validateDirectorWords, which stores nothing; the other
 * methods take whatever the maps hold. The JSON and hash functions are found by argument-dependent
 * lookup, a graphic's using those of its words and its render.
 */
#include "core/assets/Graphics.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

namespace korvessan {

// Walks the slots, not the director's map. With slots title "Hello" and date "May" and a
// director's title "Goodbye", the result is title "Goodbye", date "May".
std::map<std::string, std::string> Graphic::resolvedWords() const {
  std::map<std::string, std::string> out;
  for (const auto& word : words) {
    if (out.count(word.key)) continue;  // a repeated key: its first slot counts
    auto director = directorWords.find(word.key);
    out.emplace(word.key, director != directorWords.end() ? director->second : word.text);
  }
  return out;
}

std::optional<std::string> Graphic::text(std::string_view key) const {
  // Presence decides, not content: an empty director's text still hides the page's.
  if (auto director = directorWords.find(std::string(key)); director != directorWords.end()) return director->second;
  for (const auto& word : words)
    if (word.key == key) return word.text;
  return std::nullopt;
}

std::string Graphic::spokenName() const {
  std::string spoken = name;
  for (char& c : spoken)
    if (c == '-' || c == '_') c = ' ';
  return "the " + text::lowercased(spoken);
}

std::string Graphic::displayName() const {
  if (words.empty()) return name;
  const GraphicWord& first = words.front();
  // The key comes from a slot, so the lookup finds at least that slot's own text.
  return first.label + " · " + text(first.key).value_or("");
}

// Entries are tried in the map's key order, not the page's slot order, so with several bad ones
// the lowest key is reported. It stops at the first failure and changes nothing.
void Graphic::validateDirectorWords(const std::map<std::string, std::string>& given) const {
  for (const auto& [key, replacement] : given) {
    const GraphicWord* slot = nullptr;
    for (const auto& word : words)
      if (word.key == key) {
        slot = &word;
        break;
      }
    if (!slot) throw KorvessanError("unknown_word", fmt::format("{} has no word called {}.", name, key));
    // The limit is inclusive: with maxLength 5, five characters pass and six are refused. An
    // accented letter built from two code points counts once. The cast keeps the comparison
    // signed.
    if (slot->maxLength && static_cast<int64_t>(text::graphemeCount(replacement)) > *slot->maxLength)
      throw KorvessanError("too_long", fmt::format("{} can be {} characters at most.", slot->label, *slot->maxLength));
  }
}

bool Graphic::isValidName(std::string_view name) {
  // The size is in bytes, which equals characters here because the checks below let through ASCII
  // alone.
  if (name.empty() || name.size() > 64) return false;
  auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  // Rules out names such as "-title" or "_title". Dots and slashes fail in the loop, so an
  // accepted name is a single path component.
  if (!lowerOrDigit(name.front())) return false;
  for (char c : name)
    if (!lowerOrDigit(c) && c != '_' && c != '-') return false;
  return true;
}

void toJSON(JSONValue& out, const GraphicWord& w) {
  out = JSONValue::object();
  put(out, "key", w.key);
  put(out, "label", w.label);
  put(out, "text", w.text);
  put(out, "maxLength", w.maxLength);
}

void fromJSON(const JsonIn& in, GraphicWord& w) {
  in.req("key", w.key);
  in.req("label", w.label);
  in.req("text", w.text);
  in.opt("maxLength", w.maxLength);
}

void toJSON(JSONValue& out, const GraphicRender& r) {
  out = JSONValue::object();
  put(out, "path", r.path);
  put(out, "hash", r.hash);
  put(out, "duration", r.duration);
  put(out, "width", r.width);
  put(out, "height", r.height);
  put(out, "frameRate", r.frameRate);
  put(out, "frames", r.frames);
  put(out, "fileSize", r.fileSize);
  put(out, "modifiedAt", r.modifiedAt);
}

void fromJSON(const JsonIn& in, GraphicRender& r) {
  in.req("path", r.path);
  in.req("hash", r.hash);
  in.req("duration", r.duration);
  in.req("width", r.width);
  in.req("height", r.height);
  in.req("frameRate", r.frameRate);
  in.req("frames", r.frames);
  in.req("fileSize", r.fileSize);
  in.req("modifiedAt", r.modifiedAt);
}

void toJSON(JSONValue& out, const Graphic& g) {
  out = JSONValue::object();
  put(out, "name", g.name);
  put(out, "folder", g.folder);
  put(out, "duration", g.duration);
  put(out, "words", g.words);
  put(out, "directorWords", g.directorWords);
  put(out, "directorChangedAt", g.directorChangedAt);
  put(out, "assetID", g.assetID);
  put(out, "noteID", g.noteID);
  put(out, "render", g.render);
  put(out, "updatedAt", g.updatedAt);
}

void fromJSON(const JsonIn& in, Graphic& g) {
  in.req("name", g.name);
  in.req("folder", g.folder);
  in.req("duration", g.duration);
  in.req("words", g.words);
  in.req("directorWords", g.directorWords);
  in.opt("directorChangedAt", g.directorChangedAt);
  in.opt("assetID", g.assetID);
  in.opt("noteID", g.noteID);
  in.opt("render", g.render);
  in.req("updatedAt", g.updatedAt);
}

void feed(HashFeed& h, const GraphicWord& w) {
  h(w.key, w.label, w.text, w.maxLength);
}

void feed(HashFeed& h, const GraphicRender& r) {
  h(r.path, r.hash, r.duration, r.width, r.height, r.frameRate, r.frames, r.fileSize, r.modifiedAt);
}

// Feeds the same fields that the defaulted equality compares. A field added to the struct belongs
// here and in both JSON functions too, or it is lost on saving.
void feed(HashFeed& h, const Graphic& g) {
  h(g.name, g.folder, g.duration, g.words, g.directorWords, g.directorChangedAt, g.assetID, g.noteID, g.render,
    g.updatedAt);
}

}  // namespace korvessan
