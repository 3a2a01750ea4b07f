// An edit of the transcript's text read back as the words it deleted.

#include "core/KorvessanError.hpp"
#include "core/edit/TranscriptEditing.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>

namespace korvessan {

namespace {

// Pieces of the text between runs of Unicode white space.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  const char* s = text.data();
  // ICU's macros work with 32-bit offsets, so at most INT32_MAX bytes are read.
  int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t at = 0;
  int32_t begin = 0;
  while (at < length) {
    int32_t here = at;
    UChar32 c;
    U8_NEXT(s, at, length, c);
    // U8_NEXT gives a negative value for malformed bytes; these count as part of a word, not as a
    // break.
    if (c >= 0 && u_isUWhiteSpace(c)) {
      // Within a run of spaces nothing lies between `begin` and `here`, so no empty pieces are
      // made.
      if (here > begin) out.emplace_back(s + begin, static_cast<size_t>(here - begin));
      begin = at;
    }
  }
  if (length > begin) out.emplace_back(s + begin, static_cast<size_t>(length - begin));
  return out;
}

[[noreturn]] void notDeletion(const std::string& message) {
  throw KorvessanError("transcript_insert_not_supported", message);
}

}  // namespace

// Matches the remaining words in order against the original ones, once from the front and once
// from the back. These are the earliest and latest possible matches, so if they agree there is
// only one. With "the cat the dog" edited to "the dog", the front gives 0,3 and the back 2,3, and
// the edit is refused as ambiguous.
std::set<std::string> TranscriptEditing::deletedIDs(const std::vector<TimelineWord>& words,
                                                    const std::string& editedText) {
  std::vector<std::string> edited;
  // Pieces that are only punctuation normalize to nothing and are dropped.
  for (const std::string& piece : pieces(editedText))
    if (std::string token = normalized(piece); !token.empty()) edited.push_back(std::move(token));
  std::vector<std::string> original;
  original.reserve(words.size());
  // One token per word, empty or not, so that a position here is also a position in `words`.
  for (const TimelineWord& w : words) original.push_back(normalized(w.text));

  if (edited.size() > original.size())
    notDeletion("Text edits remove footage. New or rewritten speech cannot be created from the source recording.");
  if (edited == original) return {};

  std::vector<size_t> forward;
  size_t next = 0;
  for (const std::string& token : edited) {
    while (next < original.size() && original[next] != token) ++next;
    if (next == original.size())
      notDeletion("Only deletion of existing words changes footage. Use word selection for precise cuts.");
    // Stepping past the match keeps the order and stops one original word from serving two edited
    // ones.
    forward.push_back(next++);
  }
  std::vector<size_t> backward(edited.size());
  size_t limit = original.size();
  for (size_t k = edited.size(); k-- > 0;) {
    size_t i = limit;
    while (i > 0 && original[i - 1] != edited[k]) --i;
    // The forward match found every token, so a backward one exists too.
    if (i == 0) notDeletion("Only deletion of existing words changes footage. Use word selection for precise cuts.");
    backward[k] = i - 1;
    limit = i - 1;
  }
  if (forward != backward)
    throw KorvessanError("ambiguous_transcript_edit",
                         "This deletion matches repeated words. Select the exact words in the transcript instead.");
  std::vector<bool> matched(words.size(), false);
  // Words left unmarked are the deleted ones; an empty edited text marks none, so every word is
  // returned.
  for (size_t i : forward) matched[i] = true;
  std::set<std::string> out;
  for (size_t i = 0; i < words.size(); ++i)
    if (!matched[i]) out.insert(words[i].id);
  return out;
}

}  // namespace korvessan
