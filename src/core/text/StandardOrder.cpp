/*
 * Compares two UTF-8 names with an ICU collator for the root locale, which each thread makes on
 * its first call and keeps. Where the collator can't be made or a comparison fails, the order is
 * that of the plain bytes.
 */
#include "core/text/StandardOrder.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvessan::text {

namespace {

// One collator per thread: a collator is not to be shared between threads
// while it compares.
icu::Collator* collator() {
  thread_local std::unique_ptr<icu::Collator> c = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    // Secondary strength ignores case but not accents: "Clip" and "clip" compare as 0, "e" and "é"
    // don't. A 0 therefore doesn't mean the same bytes.
    made->setStrength(icu::Collator::SECONDARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return made;
  }();
  return c.get();
}

}  // namespace

int standardCompare(std::string_view a, std::string_view b) {
  icu::Collator* c = collator();
  if (!c) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace korvessan::text
