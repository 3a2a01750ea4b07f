#pragma once

// ICU regular expressions over UTF-8 texts, compiled once and shared: a
// compiled pattern is safe to use from any thread, each call makes its own
// matcher.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace korvessan::prep {

class Regex {
public:
  // A bad pattern is a fault of this program: it throws "internal_error".
  explicit Regex(std::string_view pattern, bool ignoreCase = false, bool multiline = false);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The groups (0 is the whole match) when the pattern matches the whole text,
  // the start of it, or anywhere in it. A group that took no part is empty.
  std::optional<std::vector<std::string>> whole(std::string_view text) const;
  std::optional<std::vector<std::string>> atStart(std::string_view text) const;
  std::optional<std::vector<std::string>> first(std::string_view text) const;
  bool contains(std::string_view text) const { return first(text).has_value(); }
  // Every match, in order.
  std::vector<std::vector<std::string>> all(std::string_view text) const;
  // Every match replaced by `replacement` ($1 names a group).
  std::string replaceAll(std::string_view text, std::string_view replacement) const;

  const icu::RegexPattern& pattern() const { return *pattern_; }

private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

icu::UnicodeString unicode(std::string_view text);
std::string utf8(const icu::UnicodeString& text);

}  // namespace korvessan::prep
