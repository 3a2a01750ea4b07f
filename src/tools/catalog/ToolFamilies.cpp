#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan::ToolCatalog {

// The runtime offers a call to the families in this order, and the catalog
// lists their tools in the same order. A family that is not built yet has
// no list here; it joins by naming its list, e.g. `&indexDefinitions`.
std::span<const Family> families() {
  static constexpr Family table[] = {
      {"index", 6, &indexDefinitions}, {"sync", 1, &syncDefinitions},           {"timeline", 2, &timelineDefinitions},
      {"looks", 2, &looksDefinitions}, {"graphics", 2, &graphicsDefinitions},   {"made", 3, &madeDefinitions},
      {"style", 3, &styleDefinitions}, {"technique", 4, &techniqueDefinitions}, {"library", 1, &libraryDefinitions},
      {"prep", 4, &prepDefinitions},   {"check", 1, &checkDefinitions},         {"cutPoint", 1, &cutPointDefinitions},
      {"copy", 1, &copyDefinitions},   {"script", 1, &scriptDefinitions},
  };
  return table;
}

std::vector<ToolDefinition> phase2Definitions() {
  std::vector<ToolDefinition> all;
  for (const auto& family : families())
    if (family.definitions) {
      const auto& list = family.definitions();
      all.insert(all.end(), list.begin(), list.end());
    }
  return all;
}

}  // namespace korvessan::ToolCatalog
