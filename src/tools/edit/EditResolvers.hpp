#pragma once

// What the edit tool works out for one operation of a batch before it runs,
// against the working film: times given in bars, snapping to cut points, and
// the values of the edit functions that measure the footage.

#include "core/styles/StyleMoves.hpp"
#include "tools/edit/CutPointSearch.hpp"

#include <map>
#include <set>
#include <string>

namespace korvessan {

struct ClipEffect;
struct EditOperation;
struct Sequence;

class EditResolvers : RuntimeServices {
public:
  explicit EditResolvers(ToolRuntime& runtime) : RuntimeServices(runtime), search_(runtime) {}

  void resolveMusic(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolveSnap(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolve(EditOperation& op, const Project& project, const Sequence& sequence);

  // The text of the agent's shader file `path` ("Effects/warm.glsl") in
  // `folder`: <film>/Editor/<folder> first, then <film>/<folder>.
  std::string editorSource(const std::string& path, const std::string& folder);

private:
  void resolveShaderEffect(EditOperation& op, const ClipEffect* existing);
  void resolveTransition(EditOperation& op, const Project& project);
  StyleMoves movesInForce();
  void resolveMoves(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolveZoom(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolveLayout(EditOperation& op, const Project& project, const Sequence& sequence);
  std::map<std::string, std::string> takeNames(const Project& project) { return search_.takeNames(project); }
  CutPointSearch::Found cutPoints(const MediaAsset& take, double from, double to, const std::set<std::string>& kinds,
                                  const std::string& name) {
    return search_.cutPoints(take, from, to, kinds, name);
  }

  CutPointSearch search_;
};

}  // namespace korvessan
