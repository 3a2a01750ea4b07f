/*
 * Answers reads of an asset's shots, screen text and sounds by asking the film's index store on
 * each call; nothing is kept here between calls.
 */
#include "editor/jobs/FootageIndexReads.hpp"

#include "core/store/IndexStore.hpp"

namespace korvessan {

std::vector<Shot> FilmIndexReads::shots(const std::string& assetID) const {
  return store_.index().shots(assetID);
}

std::vector<ScreenText> FilmIndexReads::screenText(const std::string& assetID) const {
  return store_.index().screenText(assetID);
}

std::vector<IndexSound> FilmIndexReads::sounds(const std::string& assetID) const {
  return store_.index().sounds(assetID);
}

}  // namespace korvessan
