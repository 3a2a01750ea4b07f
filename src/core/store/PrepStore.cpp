#include "core/store/PrepStore.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/DirectingValues.hpp"

namespace korvessan {

std::optional<AVScript> PrepStore::script() {
  return store_.database().read([](Database& db) { return DirectingValues::value<AVScript>(db, "script"); });
}

std::optional<Breakdown> PrepStore::breakdown() {
  return store_.database().read([](Database& db) { return DirectingValues::value<Breakdown>(db, "breakdown"); });
}

std::map<std::string, std::string> PrepStore::fileBySlate() {
  throw KorvessanError("prep_unavailable",
                       "Filing takes by slate needs the script and breakdown tools, which this "
                       "copy of Korvessan doesn’t have yet.");
}

}  // namespace korvessan
