#pragma once

// The drawing path of a render worker until the full compositor replaces
// it: a black base, then the active layers in order, each turned upright,
// framed and joined source over, in linear light at half-float precision,
// written out in Rec. 709. A frame that needs more than that is refused
// with "render_unavailable", naming what it needs.
//
// Pictures are built as recipes (a texture, planes of a video frame, or a
// colour of endless extent; an affine placement; a crop; edges clamped or
// not), each drawn in one pass.

#include "media/render/FrameDecoder.hpp"
#include "media/render/WorkerModel.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korvessan {

class PlainCompositor {
public:
  // Needs a current GLES 3.2 context.
  PlainCompositor();
  ~PlainCompositor();
  PlainCompositor(const PlainCompositor&) = delete;
  PlainCompositor& operator=(const PlainCompositor&) = delete;

  void load(WorkerModel::Model model);

  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
  };
  // The picture at exactly `t`, scaled down (never up) to fit `maxDimension`.
  Picture draw(const MediaTime& t, int64_t maxDimension);

  struct Recipe;

private:
  void drawRecipe(const Recipe& recipe);
  unsigned textureFor(const LayerImage* image);
  FrameDecoder& decoderFor(const CompositionTrack& track);
  void ensureTargets(int width, int height);

  WorkerModel::Model model_;
  std::map<const LayerImage*, unsigned> imageTextures_;
  std::map<int32_t, std::unique_ptr<FrameDecoder>> decoders_;
  unsigned planes_[3] = {0, 0, 0};
  unsigned layerProgram_ = 0;
  unsigned encodeProgram_ = 0;
  unsigned vertexArray_ = 0;
  unsigned workFramebuffer_ = 0, workTexture_ = 0;
  unsigned outFramebuffer_ = 0, outTexture_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
};

}  // namespace korvessan
