/*
 * Runs ICU regular expressions over UTF-8 text and gives matches back as UTF-8. Patterns are
 * compiled into one process-wide map under a lock; each search then uses a matcher of its own,
 * outside the lock.
 */
#include "editor/streams/TextPatterns.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

namespace korvessan::TextPatterns {

namespace {

const icu::RegexPattern* compiled(const char* source) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<icu::RegexPattern>> patterns;
  std::lock_guard guard(lock);
  // Keyed by the pattern's text, not its address, so equal literals in different places share one
  // entry.
  auto& slot = patterns[source];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    slot.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), error, status));
    // A pattern that fails to compile leaves its slot empty, and firstMatch then answers none.
    if (U_FAILURE(status)) slot.reset();
  }
  // Entries are never erased, so the pointer stays good after the lock is let go.
  return slot.get();
}

}  // namespace

std::optional<std::string> firstMatch(const char* pattern, std::string_view text) {
  const icu::RegexPattern* p = compiled(pattern);
  if (!p) return std::nullopt;
  icu::UnicodeString subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(p->matcher(subject, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString found = matcher->group(status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  found.toUTF8String(out);
  return out;
}

std::string repaired(std::string_view bytes) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), int32_t(bytes.size()))).toUTF8String(out);
  return out;
}

}  // namespace korvessan::TextPatterns
