/*
 * Runs ICU regular expressions on UTF-8 strings. ICU works in UTF-16, so each call converts its
 * text on the way in and the matched groups on the way out. The three single-match methods share
 * run, which differs only in how the pattern is anchored, while all and replaceAll drive a matcher
 * of their own.
 */
#include "core/prep/PrepRegex.hpp"

#include "core/KorvessanError.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace korvessan::prep {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

Regex::Regex(std::string_view pattern, bool ignoreCase, bool multiline) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError error;
  uint32_t flags = (ignoreCase ? UREGEX_CASE_INSENSITIVE : 0) | (multiline ? UREGEX_MULTILINE : 0);
  // ICU reports a bad pattern through status rather than by throwing, so status has to be checked
  // before pattern_ is used.
  pattern_.reset(icu::RegexPattern::compile(unicode(pattern), flags, error, status));
  if (U_FAILURE(status) || !pattern_)
    throw KorvessanError("internal_error", "A text pattern of Korvessan doesn’t compile.");
}

Regex::~Regex() = default;

namespace {

std::vector<std::string> groups(icu::RegexMatcher& m) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<std::string> out;
  for (int32_t g = 0; g <= m.groupCount(); ++g) {
    // A group that took no part starts at -1. An empty string holds its place, so an index stays
    // the group's number: "(a)|(b)" on "b" gives "b", "", "b".
    if (m.start(g, status) < 0) {
      status = U_ZERO_ERROR;
      out.emplace_back();
      continue;
    }
    out.push_back(utf8(m.group(g, status)));
  }
  return out;
}

enum class How { whole, start, first };

std::optional<std::vector<std::string>> run(const icu::RegexPattern& p, std::string_view text, How how) {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to this string without copying it, so u has to outlive m.
  icu::UnicodeString u = unicode(text);
  std::unique_ptr<icu::RegexMatcher> m(p.matcher(u, status));
  if (U_FAILURE(status)) return std::nullopt;
  bool found = how == How::whole ? m->matches(status) : how == How::start ? m->lookingAt(status) : m->find();
  if (U_FAILURE(status) || !found) return std::nullopt;
  return groups(*m);
}

}  // namespace

std::optional<std::vector<std::string>> Regex::whole(std::string_view text) const {
  return run(*pattern_, text, How::whole);
}

std::optional<std::vector<std::string>> Regex::atStart(std::string_view text) const {
  return run(*pattern_, text, How::start);
}

std::optional<std::vector<std::string>> Regex::first(std::string_view text) const {
  return run(*pattern_, text, How::first);
}

std::vector<std::vector<std::string>> Regex::all(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = unicode(text);
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  std::vector<std::vector<std::string>> out;
  if (U_FAILURE(status)) return out;
  while (m->find()) out.push_back(groups(*m));
  return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = unicode(text);
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  // On an ICU error the caller gets the text back unchanged.
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString result = m->replaceAll(unicode(replacement), status);
  if (U_FAILURE(status)) return std::string(text);
  return utf8(result);
}

}  // namespace korvessan::prep
