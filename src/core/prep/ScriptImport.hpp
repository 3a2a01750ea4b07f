#pragma once

// Reading script and story files into the two-column script's sections and
// rows: Markdown tables, Fountain, prose, and stories of numbered or plain
// beats. Pure: no file, no store, callable from any thread.

#include "core/KorvessanError.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::ScriptImport {

struct Result {
  std::vector<AVSection> sections;
  std::vector<AVRow> rows;
  int64_t words = 0;
  std::optional<std::string> notes;
};

using Parts = std::pair<std::vector<AVSection>, std::vector<AVRow>>;

// The most a script or story brought in may be: its file, and the text read
// from it. A feature's script is well under a megabyte of either.
inline constexpr uint64_t fileLimit = uint64_t(32) << 20;
inline constexpr uint64_t textLimit = uint64_t(16) << 20;
// "script_too_large" for a file (or its text) of that many bytes.
KorvessanError tooLarge(std::string_view fileName, uint64_t bytes, bool ofText);

// A text brought in as a script: a table, Fountain or prose, by what it holds.
Result read(std::string_view text, std::string_view fileName);
// A text brought in as a story.
Result story(std::string_view text, std::string_view fileName = {});

// Lines without front matter, comments or carriage returns, each trimmed.
std::vector<std::string> clean(std::string_view text);
// One line without its Markdown marks.
std::string plain(std::string_view line);
std::vector<std::string> sentences(std::string_view text);
// Whole sentences gathered into pieces of about a dozen words.
std::vector<std::string> beats(std::string_view text);
// (speaker, words) of "GUIDE: We should go."
std::optional<std::pair<std::string, std::string>> speakerLine(std::string_view line);
// The text without its bracketed picture ideas, and those ideas.
std::pair<std::string, std::optional<std::string>> takeHints(std::string_view text);
// The picture a "[...]", "(...)" or "VIDEO: ..." line describes.
std::optional<std::string> pictureLine(std::string_view line);
// Trimmed of white space and line breaks, or nothing when that leaves nothing.
std::optional<std::string> nilIfEmpty(std::string_view text);

std::optional<Parts> table(const std::vector<std::string>& lines);
Parts fountain(const std::vector<std::string>& lines);
bool isCharacterCue(std::string_view line);
Parts prose(const std::vector<std::string>& lines);
std::optional<HeardKind> modeSwitch(std::string_view line);

std::vector<std::string> storyBeats(std::string_view text);
// The length a writer gave a beat ("0:05–0:12").
std::optional<double> writersTime(std::string_view line);
struct Lead {
  std::optional<std::string> title;
  std::string body;
  bool operator==(const Lead&) const = default;
};
// The title and body of "Beat 3 · The lake · 0:05–0:12. She waits."
Lead beatLead(std::string_view text);

}  // namespace korvessan::ScriptImport
