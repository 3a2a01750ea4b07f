/*
 * Keeps the end of a growing text, at most `kept` characters, and tells waiters when that text has
 * ended. One mutex guards the text and both flags, so one thread can append while others read or
 * wait. Text is held as code points and turned into UTF-8 on the way out.
 */
#include "media/footage/ErrorTail.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace korvessan {

namespace {

std::u32string decode(std::string_view bytes) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  std::u32string out;
  out.reserve(static_cast<size_t>(text.length()));
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    // ICU stores UTF-16, so a code point beyond U+FFFF takes two units and the index must skip
    // both.
    i += U16_LENGTH(c);
  }
  return out;
}

std::string encode(const std::u32string& text) {
  icu::UnicodeString u;
  for (char32_t c : text) u.append(static_cast<UChar32>(c));
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

void ErrorTail::append(std::string_view bytes) {
  std::u32string chunk = decode(bytes);
  std::lock_guard guard(lock_);
  text_ += chunk;
  // Fewer code points than that is fewer characters too; only past it are
  // characters (a letter and its accents as one) counted.
  if (text_.size() <= kept) return;
  std::string all = encode(text_);
  size_t characters = text::graphemeCount(all);
  // Drops the oldest characters: three too many means cutting the bytes of the first three, never
  // splitting a letter from its accent.
  if (characters > kept)
    text_ = decode(std::string_view(all).substr(text::graphemePrefix(all, characters - kept).size()));
}

// Walks back line by line to the last one that isn't blank: "a\nb\n" first gives an empty line,
// then "b". Empty when there is none.
std::string ErrorTail::last() const {
  std::lock_guard guard(lock_);
  size_t end = text_.size();
  while (end > 0) {
    size_t start = text_.rfind(U'\n', end - 1);
    size_t from = start == std::u32string::npos ? 0 : start + 1;
    std::u32string line = text_.substr(from, end - from);
    for (char32_t c : line)
      if (!u_isblank(static_cast<UChar32>(c))) return encode(line);
    if (start == std::u32string::npos) break;
    end = start;
  }
  return {};
}

std::string ErrorTail::text() const {
  std::lock_guard guard(lock_);
  return encode(text_);
}

bool ErrorTail::stopped() const {
  std::lock_guard guard(lock_);
  return stopped_;
}

void ErrorTail::setStopped() {
  std::lock_guard guard(lock_);
  stopped_ = true;
}

void ErrorTail::end() {
  {
    // Set under the lock, so a waiter can't check the flag and then miss the notification.
    std::lock_guard guard(lock_);
    atEnd_ = true;
  }
  ended_.notify_all();
}

bool ErrorTail::waitEnded(std::chrono::milliseconds limit) const {
  std::unique_lock guard(lock_);
  // The predicate covers false wakeups and an end() that came first; running out of time gives
  // false.
  return ended_.wait_for(guard, limit, [&] { return atEnd_; });
}

}  // namespace korvessan
