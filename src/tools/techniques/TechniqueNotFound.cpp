/*
 * Turns a failed lookup into an error value for the caller to throw: a fixed sentence when the
 * folder is empty, otherwise the known names joined as "A, B, C".
 */
#include "tools/techniques/TechniqueNotFound.hpp"

#include "core/styles/Technique.hpp"

namespace korvessan {

KorvessanError TechniqueTools::notFound(const std::string& name, const std::filesystem::path& folder) {
  const std::vector<Technique> all = TechniqueLibrary::list(folder);
  if (all.empty()) return KorvessanError("technique_not_found", "There are no techniques yet.");
  std::string names;
  for (const Technique& t : all) names += (names.empty() ? "" : ", ") + t.name();
  return KorvessanError("technique_not_found", "There's no technique called " + name + ". There's " + names + ".");
}

}  // namespace korvessan
