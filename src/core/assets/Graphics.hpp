#pragma once

// A film's motion graphics as values: a graphic (a small web page the editor
// wrote, rendered into a see-through movie), the replaceable words its page
// declares, and its rendered movie. The director's text for a slot wins over
// the page's wherever the graphic is shown, rendered or described.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// One replaceable slot of a graphic's words; its key is its identity.
struct GraphicWord {
  std::string key;
  std::string label;
  std::string text;                  // the page's own text
  std::optional<int64_t> maxLength;  // in user-perceived characters; none: no limit

  GraphicWord() = default;
  GraphicWord(std::string key_, std::string label_, std::string text_, std::optional<int64_t> maxLength_)
      : key(std::move(key_)), label(std::move(label_)), text(std::move(text_)), maxLength(maxLength_) {}
  bool operator==(const GraphicWord&) const = default;
};

struct GraphicRender {
  std::string path;  // the movie, in the film's Renders/Graphics
  std::string hash;  // the renderer's own content hash
  MediaTime duration;
  int64_t width = 0;
  int64_t height = 0;
  FrameRate frameRate;
  int64_t frames = 0;
  int64_t fileSize = 0;
  double modifiedAt = 0;

  bool operator==(const GraphicRender&) const = default;
};

struct Graphic {
  std::string name;    // the folder's name under Editor/Graphics, unique in the film
  std::string folder;  // absolute
  double duration = 0;
  std::vector<GraphicWord> words;                    // in the page's order
  std::map<std::string, std::string> directorWords;  // slot key → the director's text
  std::optional<double> directorChangedAt;
  std::optional<std::string> assetID;
  std::optional<std::string> noteID;
  std::optional<GraphicRender> render;
  double updatedAt = 0;

  // Slot key → what it shows: the director's text, else the page's. Keys no
  // slot declares are left out.
  std::map<std::string, std::string> resolvedWords() const;
  // The director's text for the key (declared or not), else the first slot's.
  std::optional<std::string> text(std::string_view key) const;
  // "the lower third" for lower-third.
  std::string spokenName() const;
  // "Title · Hello", or the name for a graphic without slots.
  std::string displayName() const;
  // "unknown_word" or "too_long" for the first entry that fails.
  void validateDirectorWords(const std::map<std::string, std::string>& words) const;
  // 1–64 of a–z, 0–9, "_" and "-", starting with a letter or digit.
  static bool isValidName(std::string_view name);

  bool operator==(const Graphic&) const = default;
};

void toJSON(JSONValue& out, const GraphicWord& w);
void fromJSON(const JsonIn& in, GraphicWord& w);
void toJSON(JSONValue& out, const GraphicRender& r);
void fromJSON(const JsonIn& in, GraphicRender& r);
void toJSON(JSONValue& out, const Graphic& g);
void fromJSON(const JsonIn& in, Graphic& g);

void feed(HashFeed& h, const GraphicWord& w);
void feed(HashFeed& h, const GraphicRender& r);
void feed(HashFeed& h, const Graphic& g);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::GraphicWord);
KORVESSAN_STD_HASH(korvessan::GraphicRender);
KORVESSAN_STD_HASH(korvessan::Graphic);
