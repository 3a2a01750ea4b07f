#pragma once

// What the edit tool works out for one operation of a batch before it runs,
// against the working film: times given in bars, snapping to cut points, and
// the values of the edit functions that measure the footage.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/styles/StyleMoves.hpp"
#include "tools/captions/Captioning.hpp"
#include "tools/edit/CutPointSearch.hpp"
#include "tools/graphics/GraphicMaking.hpp"

#include <map>
#include <set>
#include <string>

namespace korvessan {

struct ClipEffect;
struct EditOperation;
struct Sequence;
struct Style;
struct StyleTransition;
struct Technique;

// What a transition technique comes to in one cut.
struct TechniqueTransition {
  std::string type;
  int64_t frames = 0;
  std::map<std::string, JSONValue> params;
  std::optional<std::string> source;  // the technique's own shader text
  std::optional<MediaAsset> sound;    // the film's asset, or one read anew and not yet added
  double soundDB = -18;
};

class EditResolvers : RuntimeServices {
public:
  // Captions and credits are made through `maker`.
  explicit EditResolvers(ToolRuntime& runtime, std::shared_ptr<GraphicMaking> maker = webGraphics())
      : RuntimeServices(runtime), search_(runtime), captioning_(runtime, std::move(maker)) {}

  void resolveMusic(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolveSnap(EditOperation& op, const Project& project, const Sequence& sequence);
  // `graphicsRevision` is the film's revision the batch stands on; each
  // caption or credit graphic made commits once and moves it on.
  void resolve(EditOperation& op, const Project& project, const Sequence& sequence, int64_t& graphicsRevision,
               bool validateOnly);

  // The text of the agent's shader file `path` ("Effects/warm.glsl") in
  // `folder`: <film>/Editor/<folder> first, then <film>/<folder>.
  std::string editorSource(const std::string& path, const std::string& folder);

  // A transition technique, one of its variants and the caller's frames and
  // parameters laid over it.
  TechniqueTransition techniqueTransition(const Technique& technique, const std::optional<std::string>& variant,
                                          std::optional<int64_t> frames,
                                          const std::optional<std::map<std::string, JSONValue>>& params,
                                          const Project& project);
  // Rewrites a "technique" operation into the transition or effect it stands
  // for. True when nothing is left to resolve; false when it became an
  // ordinary addEffect.
  bool resolveTechnique(EditOperation& op, const Project& project);

private:
  void resolveShaderEffect(EditOperation& op, const ClipEffect* existing);
  void resolveTransition(EditOperation& op, const Project& project);
  void resolveStyledTechnique(EditOperation& op, const Project& project, const Style& style,
                              const StyleTransition& styled);
  // The film's own asset for a sound file, else the file read anew.
  MediaAsset soundAsset(const Project& project, const std::filesystem::path& file);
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
  Captioning captioning_;
};

}  // namespace korvessan
