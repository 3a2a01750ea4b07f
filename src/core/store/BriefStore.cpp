// The brief and the film's own copy of the style it names.

#include "core/store/BriefStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"

namespace korvessan {

void BriefStore::saveBrief(const Brief& given, const std::filesystem::path& styles) {
  Brief brief = given;
  brief.updatedAt = store::now();
  if (brief.style && !StyleLibrary::isSafe(*brief.style))
    throw KorvessanError("style_not_found", "There's no style " + *brief.style + ".");
  const Brief stored = this->brief();

  if (!brief.style) {
    if (stored.style) StyleLibrary::use(std::nullopt, store_.url());
  } else {
    bool copy = stored.style != brief.style;
    if (!copy) {
      try {
        StyleLibrary::read(store_.url() / "Style");
      } catch (const KorvessanError&) {
        copy = true;  // missing or broken: take the library's again
      }
    }
    if (copy) StyleLibrary::use(StyleLibrary::read(StyleLibrary::folder(*brief.style, styles)), store_.url());
  }

  store_.database().write([&](Database& db) {
    DirectingValues::setValue(db, "brief", brief);
    DirectingValues::appendEvent(db, "brief.updated", DirectingValues::currentRevision(db), "Updated the brief");
  });
}

std::optional<Style> BriefStore::style() {
  const Brief brief = this->brief();
  if (!brief.style) return std::nullopt;
  try {
    Style style = StyleLibrary::read(store_.url() / "Style");
    style.id = *brief.style;
    return style;
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

AppliedStyle BriefStore::appliedStyle(const std::filesystem::path& styles) {
  return AppliedStyle{StyleLibrary::house(styles), style()};
}

void BriefStore::refreshStyle(const std::filesystem::path& styles) {
  const Brief brief = this->brief();
  if (!brief.style) return;
  // The stored name is checked again where it becomes a path: a brief may
  // have been written by another program.
  StyleLibrary::use(StyleLibrary::read(StyleLibrary::folder(*brief.style, styles)), store_.url());
  store_.database().write([&](Database& db) {
    DirectingValues::appendEvent(db, "brief.updated", DirectingValues::currentRevision(db), "Updated the style");
  });
}

}  // namespace korvessan
