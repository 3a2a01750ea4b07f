/*
 * Streams a screenplay's XML through libxml2's SAX interface and writes Fountain text as it goes.
 * fountain feeds the bytes in chunks, and the callbacks share one Reader, passed to them as their
 * context pointer. A Paragraph start sets the kind and clears the text, characters gather inside
 * Text, and the Paragraph end trims them and writes lines by kind. The output is returned only
 * when the entire input was well formed; otherwise unreadable throws.
 */
#include "core/prep/FinalDraft.hpp"

#include "core/KorvessanError.hpp"
#include "core/prep/PrepRegex.hpp"
#include "core/text/Unicode.hpp"

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::FinalDraft {

namespace {

enum class Kind { sceneHeading, character, parenthetical, dialogue, transition, other };

// Matches exactly, letter case included; a type not listed, such as "Action", becomes other.
Kind kindOf(const char* type) {
  if (std::strcmp(type, "Scene Heading") == 0) return Kind::sceneHeading;
  if (std::strcmp(type, "Character") == 0) return Kind::character;
  if (std::strcmp(type, "Parenthetical") == 0) return Kind::parenthetical;
  if (std::strcmp(type, "Dialogue") == 0) return Kind::dialogue;
  if (std::strcmp(type, "Transition") == 0) return Kind::transition;
  return Kind::other;
}

const prep::Regex& sceneHeadingPattern() {
  static const prep::Regex pattern("^(INT|EXT|EST|INT\\./EXT|INT/EXT|I/E)[. ]", true);
  return pattern;
}

bool asciiStartsWith(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

// The heading pattern, without a matcher for the common case: when the first
// bytes are ASCII, case folding can't reach past them.
bool isSceneHeading(std::string_view text) {
  // Nine bytes cover the longest stem, "int./ext" with eight, and the separator after it.
  const size_t reach = std::min<size_t>(text.size(), 9);
  for (size_t i = 0; i < reach; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return sceneHeadingPattern().atStart(text).has_value();
  // The stem must be followed by a period or a space, so "INT. HOUSE" counts and "Interior"
  // doesn't.
  for (std::string_view stem : {"int./ext", "int/ext", "int", "ext", "est", "i/e"})
    if (asciiStartsWith(text, stem) && text.size() > stem.size() &&
        (text[stem.size()] == '.' || text[stem.size()] == ' '))
      return true;
  return false;
}

// Paragraphs become Fountain lines as they end: a line break goes before
// every line but the first.
struct Reader {
  std::string out;
  bool first = true;
  // Set only between a Paragraph's start and its end, so it also tells whether text belongs to a
  // paragraph.
  std::optional<Kind> kind;
  std::string text;
  bool inText = false;

  void line(std::string_view words) {
    if (!first) out += '\n';
    first = false;
    out += words;
  }

  // Needs kind to be set, which endElement checks before the call.
  void paragraph() {
    // ASCII is trimmed in place; anything else the Unicode way.
    std::string_view words = text;
    // words only views its characters, so this string is declared outside the branch to outlive
    // the switch below.
    std::string trimmed;
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
      while (!words.empty() && space(words.front())) words.remove_prefix(1);
      while (!words.empty() && space(words.back())) words.remove_suffix(1);
    } else {
      trimmed = text::trimmed(text);
      words = trimmed;
    }
    // A blank paragraph leaves no line at all, not even a separator.
    if (words.empty()) return;
    switch (*kind) {
      case Kind::sceneHeading:
        line("");
        // "int. house" becomes "INT. HOUSE" and ".kitchen" becomes ".KITCHEN", while "Kitchen"
        // keeps its case and gets the leading period that forces a heading in Fountain.
        if (isSceneHeading(words) || (words.starts_with(".") && !words.starts_with("..")))
          line(text::uppercased(words));
        else
          line("." + std::string(words));
        line("");
        break;
      case Kind::character:
        // A blank line goes before the name and none after it, since Fountain reads the lines
        // right below a character's name as dialogue. "Anna" followed by the dialogue "Hi." gives
        // an empty line, "ANNA" and "Hi." in a row.
        line("");
        line(text::uppercased(words));
        break;
      case Kind::parenthetical:
        if (words.starts_with("("))
          line(words);
        else
          line("(" + std::string(words) + ")");
        break;
      case Kind::dialogue:
        line(words);
        break;
      case Kind::transition: {
        std::string upper = text::uppercased(words);
        // "Cut to" becomes "CUT TO:"; a colon already there isn't doubled.
        if (!upper.ends_with(":")) upper += ":";
        line("");
        line(upper);
        line("");
        break;
      }
      case Kind::other:
        line("");
        line(words);
        line("");
        break;
    }
  }
};

bool named(const xmlChar* name, const char* wanted) {
  return name && std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  auto* reader = static_cast<Reader*>(context);
  if (named(name, "Paragraph")) {
    reader->kind = Kind::other;  // no Type reads as Action
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
      if (named(a[0], "Type")) reader->kind = a[1] ? kindOf(reinterpret_cast<const char*>(a[1])) : Kind::other;
    reader->text.clear();
  } else if (named(name, "Text")) {
    reader->inText = true;
  }
}

// libxml2 may deliver one run of text in several calls, so each piece is appended.
void characters(void* context, const xmlChar* chars, int length) {
  auto* reader = static_cast<Reader*>(context);
  if (reader->inText && reader->kind && length > 0)
    reader->text.append(reinterpret_cast<const char*>(chars), static_cast<size_t>(length));
}

void endElement(void* context, const xmlChar* name) {
  auto* reader = static_cast<Reader*>(context);
  if (named(name, "Text")) {
    reader->inText = false;
  } else if (named(name, "Paragraph")) {
    if (reader->kind) reader->paragraph();
    reader->kind.reset();
  }
}

// What the reader hears are characters alone: CDATA sections are passed over.
void cdata(void*, const xmlChar*, int) {}
// Swallows libxml2's messages; failure is learned from the return code and wellFormed instead.
void quiet(void*, const char*, ...) {}

[[noreturn]] void unreadable() {
  throw KorvessanError("script_unreadable", "That Final Draft file couldn’t be read.");
}

}  // namespace

std::string fountain(std::string_view bytes) {
  Reader reader;
  reader.out.reserve(bytes.size() / 2);
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  // The first version of the handler record: elements arrive by their names
  // as written ("fd:Paragraph" stays that), namespaces unprocessed.
  handler.initialized = 1;
  handler.startElement = startElement;
  handler.endElement = endElement;
  handler.characters = characters;
  handler.cdataBlock = cdata;
  handler.warning = quiet;
  handler.error = quiet;
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, &reader, nullptr, 0, nullptr);
  if (!context) unreadable();
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  bool ok = true;
  // Keeps each length within the int that xmlParseChunk takes.
  constexpr size_t chunk = 1 << 20;
  size_t at = 0;
  // Runs once even for empty input, so the parser is told that the input has ended and can reject
  // it. An input of 2.5 MiB goes in as three chunks, the third marked as the last.
  do {
    size_t n = std::min(chunk, bytes.size() - at);
    const bool last = at + n == bytes.size();
    if (xmlParseChunk(context, bytes.data() + at, static_cast<int>(n), last ? 1 : 0) != 0) ok = false;
    at += n;
  } while (ok && at < bytes.size());
  ok = ok && context->wellFormed;
  // xmlFreeParserCtxt doesn't free the document, and both must be released before unreadable
  // throws.
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  xmlFreeParserCtxt(context);
  if (!ok) unreadable();
  return std::move(reader.out);
}

}  // namespace korvessan::FinalDraft
