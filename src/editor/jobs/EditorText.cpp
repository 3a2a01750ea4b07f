/*
 * Checks, repairs and reads UTF-8 text, and words tool names and counts for prompts. Reading is
 * strict and gives none on bad bytes, while repairing keeps the text and replaces what doesn't
 * decode.
 */
#include "editor/jobs/EditorText.hpp"

#include "tools/catalog/JobToolSets.hpp"
#include "tools/edit/EditorFiles.hpp"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <iterator>

namespace korvessan::EditorText {

namespace {

icu::UnicodeString unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

bool isUTF8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT also moves `i` past the character it read, and sets `c` negative on an ill-formed
    // sequence.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairedUTF8(std::string_view bytes) {
  if (isUTF8(bytes)) return std::string(bytes);
  return utf8(unicode(bytes));
}

std::optional<std::string> readUTF8(const std::filesystem::path& file, const std::filesystem::path& root,
                                    size_t limit) {
  // One byte beyond the limit is asked for, so that a longer file shows up as too large and is
  // refused, not passed on cut short.
  auto text = EditorFiles::readInside(file, root, limit + 1);
  if (!text || text->size() > limit || !isUTF8(*text)) return std::nullopt;
  return text;
}

std::string scriptToolNames(std::string_view text) {
  if (text.find("korvessan_") == std::string_view::npos) return std::string(text);
  return ToolCatalog::scriptNames(text);
}

std::string counted(int64_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

}  // namespace korvessan::EditorText
