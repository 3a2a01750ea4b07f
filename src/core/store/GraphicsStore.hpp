#pragma once

// The film's motion graphics in its database: one row per graphic, the
// director's words guarded against the editor's remakes, and each rendered
// movie registered as a media asset of the film document.

#include "core/assets/Graphics.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class Database;
class Row;

class GraphicsStore {
public:
  explicit GraphicsStore(ProjectStore& store) : store_(store) {}

  // Ordered by name (the database's byte order).
  std::vector<Graphic> graphics();
  std::optional<Graphic> graphic(const std::string& name);
  // The first graphic whose movie is that asset.
  std::optional<Graphic> graphicForAsset(const std::string& assetID);
  std::optional<std::string> graphicAssetID(const std::string& name);

  // Written as given, `updatedAt` now; "graphic.updated" with the summary.
  void saveGraphic(Graphic graphic, const std::string& summary);
  // The director's complete map of words, checked against the slots;
  // "graphic.words". Returns the graphic as written.
  Graphic setDirectorWords(const std::string& name, const std::map<std::string, std::string>& words,
                           const std::optional<GraphicRender>& render);
  // Puts earlier words back unchecked (an undo).
  void restoreDirectorWords(const std::string& name, const std::map<std::string, std::string>& words,
                            std::optional<double> changedAt, const std::optional<GraphicRender>& render,
                            const std::optional<std::string>& summary);
  // The rendered movie as an asset of the film: (asset id, edit revision).
  // A movie of the same length and picture format as the registered one
  // makes no revision. Starts again after up to two revision conflicts.
  // `beforeCommit`, when given, runs before each attempt's commit (another
  // writer's moment, for tests).
  std::pair<std::string, int64_t> registerGraphicAsset(const std::string& name, const MediaAsset& asset,
                                                       const std::function<void(int attempt)>& beforeCommit = {});
  // The director's words a remake keeps; "words_are_yours" when the page
  // changes a slot the director set and no newer note of theirs asks for it.
  std::map<std::string, std::string> checkGraphicWords(const std::string& name,
                                                       const std::vector<GraphicWord>& declared,
                                                       const std::optional<std::string>& noteID);

  std::filesystem::path graphicsFolder() const { return store_.url() / "Editor" / "Graphics"; }
  std::filesystem::path graphicRendersFolder() const { return store_.url() / "Renders" / "Graphics"; }

  // Inside an access the caller holds.
  static Graphic graphicFrom(const Row& row);
  static void writeGraphic(Database& db, const Graphic& graphic);
  static int64_t revisionNow(Database& db);
  // Each graphic asset pointed at its graphic's current render.
  static Project withCurrentGraphics(Database& db, Project project);

  // Whether the note, since the director last changed the words, names the
  // graphic (case and diacritics aside).
  static bool noteNames(const ReviewComment& note, const Graphic& graphic);

private:
  ProjectStore& store_;
};

inline GraphicsStore ProjectStore::graphics() {
  return GraphicsStore(*this);
}

}  // namespace korvessan
