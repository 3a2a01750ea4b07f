#include "core/prep/FinalDraft.hpp"

#include "core/KorvessanError.hpp"
#include "core/prep/PrepRegex.hpp"
#include "core/text/Unicode.hpp"

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace korvessan::FinalDraft {

namespace {

struct Reader {
  std::vector<std::pair<std::string, std::string>> paragraphs;
  std::optional<std::string> type;
  std::string text;
  bool inText = false;
};

bool named(const xmlChar* name, const char* wanted) {
  return name && std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  auto* reader = static_cast<Reader*>(context);
  if (named(name, "Paragraph")) {
    reader->type = "Action";
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
      if (named(a[0], "Type")) reader->type = a[1] ? reinterpret_cast<const char*>(a[1]) : "";
    reader->text.clear();
  } else if (named(name, "Text")) {
    reader->inText = true;
  }
}

void characters(void* context, const xmlChar* chars, int length) {
  auto* reader = static_cast<Reader*>(context);
  if (reader->inText && reader->type && length > 0)
    reader->text.append(reinterpret_cast<const char*>(chars), static_cast<size_t>(length));
}

void endElement(void* context, const xmlChar* name) {
  auto* reader = static_cast<Reader*>(context);
  if (named(name, "Text")) {
    reader->inText = false;
  } else if (named(name, "Paragraph")) {
    if (reader->type) reader->paragraphs.emplace_back(*reader->type, reader->text);
    reader->type.reset();
  }
}

// What the reader hears are characters alone: CDATA sections are passed over.
void cdata(void*, const xmlChar*, int) {}
void quiet(void*, const char*, ...) {}

[[noreturn]] void unreadable() {
  throw KorvessanError("script_unreadable", "That Final Draft file couldn’t be read.");
}

}  // namespace

std::string fountain(std::string_view bytes) {
  static const prep::Regex sceneHeading("^(INT|EXT|EST|INT\\./EXT|INT/EXT|I/E)[. ]", true);
  Reader reader;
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
  constexpr size_t chunk = 1 << 20;
  size_t at = 0;
  do {
    size_t n = std::min(chunk, bytes.size() - at);
    const bool last = at + n == bytes.size();
    if (xmlParseChunk(context, bytes.data() + at, static_cast<int>(n), last ? 1 : 0) != 0) ok = false;
    at += n;
  } while (ok && at < bytes.size());
  ok = ok && context->wellFormed;
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  xmlFreeParserCtxt(context);
  if (!ok) unreadable();

  std::vector<std::string> lines;
  for (const auto& [type, raw] : reader.paragraphs) {
    std::string text = text::trimmed(raw);
    if (text.empty()) continue;
    if (type == "Scene Heading") {
      std::string heading;
      if (sceneHeading.atStart(text) || (text.starts_with(".") && !text.starts_with("..")))
        heading = text::uppercased(text);
      else
        heading = "." + text;
      lines.insert(lines.end(), {"", heading, ""});
    } else if (type == "Character") {
      lines.insert(lines.end(), {"", text::uppercased(text)});
    } else if (type == "Parenthetical") {
      lines.push_back(text.starts_with("(") ? text : "(" + text + ")");
    } else if (type == "Dialogue") {
      lines.push_back(text);
    } else if (type == "Transition") {
      std::string upper = text::uppercased(text);
      if (!upper.ends_with(":")) upper += ":";
      lines.insert(lines.end(), {"", upper, ""});
    } else {
      lines.insert(lines.end(), {"", text, ""});
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace korvessan::FinalDraft
