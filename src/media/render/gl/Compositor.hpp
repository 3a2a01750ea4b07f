#pragma once

// The drawing of a render worker: every picture of a cut, one frame at a
// time. Each visible layer is drawn as its clip asks (orientation,
// stabiliser, camera LUT, grade, crop, framing or pin, backdrop, effects and
// masks, placement, card, opacity and dips), lanes are joined by their
// transitions and blend modes, the film look goes over all but the lanes
// above it, and the frame leaves in Rec. 709.
//
// Pictures are canvas-sized RGBA16F textures of premultiplied linear light
// with the rectangle they cover; coordinates are render pixels from the
// bottom left.

#include "media/render/FrameDecoder.hpp"
#include "media/render/RenderStages.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/gl/ColorMath.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/PlainPicture.hpp"
#include "media/render/shaders/ShaderCache.hpp"
#include "media/techniques/PixelGrid.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class Compositor {
public:
  // Needs a current GLES 3.2 context. The editor's shaders compile into
  // `shaders` when given (a worker's one cache, which knows the sources that
  // stalled a worker before), else into a cache of this compositor's own.
  explicit Compositor(ShaderCache* shaders = nullptr);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  void load(WorkerModel::Model model);
  // Whether plain frames are drawn without the GPU (on unless told; the
  // tests draw both ways to hold them equal).
  void drawPlainWithoutGPU(bool on) { plainDrawing_ = on; }
  // Whether the frame at `t` is one plain clip's picture and nothing else.
  bool isPlainAt(const MediaTime& t);
  // Whether the frame at `t` is plain clips of one lane dissolving, or plain
  // clips under a LUT look, which are drawn without the GPU as well.
  bool isMixAt(const MediaTime& t) { return mixAt(t).has_value(); }

  struct Picture {
    int width = 0;
    int height = 0;
    int bands = 3;
    std::vector<uint8_t> rgb;  // RGB or RGBA (alpha 255), rows from the top
  };
  // The picture at exactly `t`, scaled down (never up) to fit `maxDimension`,
  // with 3 or 4 bands.
  Picture draw(const MediaTime& t, int64_t maxDimension, int bands = 3);
  // The picture at `t`, at the render size, as the encoders take it (see
  // Filters::encode709Planes), written to `out`; its width and height.
  std::pair<int, int> drawPlanes(const MediaTime& t, std::vector<uint8_t>& out);

  // Where the last draw() or drawPlanes() spent its time (no round trip).
  const RenderStages& lastStages() const { return stages_; }

  // The frame at `t` before it is written out: premultiplied linear light at
  // the render size, rows from the bottom.
  GLImage compose(const MediaTime& t);

  // A picture and the rectangle it covers; an empty image is transparent.
  struct Layer {
    GLImage image;
    Rect extent;
  };

private:
  struct Source;
  struct Plain;
  // The frame at `t` when it is one plain clip's picture and nothing else,
  // drawn then without the GPU; none for any other frame.
  std::optional<Plain> plainAt(const MediaTime& t);
  // The frame at `t` when it is plain pictures of one lane added in light
  // (a dissolve), with a LUT look over them or not, drawn then without the
  // GPU; none for any other frame.
  struct Mix {
    struct Layer {
      const RenderLayer* layer;
      float opacity;
    };
    std::vector<Layer> layers;
    std::shared_ptr<const LightCube> cube;
  };
  std::optional<Mix> mixAt(const MediaTime& t);
  // False when a picture turns out not to be plain once decoded.
  bool drawMix(const Mix& mix, const MediaTime& t, int bands, Picture& out);
  // A bare layer's decoded picture and where it lands.
  std::optional<Plain> placed(const RenderLayer& layer, const MediaTime& t);
  Filters& filters();
  // The frame, and whether it still has to be laid over opaque black.
  GLImage composeOver(const MediaTime& t, bool& overBlack);
  Layer renderLayer(const RenderLayer& layer, const Source& source, double t, int64_t frame, double scale);
  Layer applyEffects(const std::vector<ClipEffect>& effects, const Layer& image, std::optional<double> at,
                     int64_t frame, const Rect& bounds, double scale);
  GLImage mask(const ClipEffect& effect, std::optional<double> at, const Rect& bounds);
  Layer card(const Layer& image, const ClipEffect& effect, const Rect& bounds);
  // Over `base` in the same pass when given.
  Layer pixelGrid(const Layer& picture, const PixelGrid::Drawing& grid, const Rect& bounds,
                  const Layer* base = nullptr);
  Layer cropped(const Layer& picture, const Rect& r);
  Layer blended(const std::string& blend, const Layer& picture, const Layer& base);
  const GLImage& clear();

  Source sourceOf(const RenderLayer& layer, const MediaTime& time);
  unsigned textureFor(const LayerImage* image);
  FrameDecoder& decoderFor(const CompositionTrack& track);
  // The decoder's frame at `at`, its time counted as decoding.
  const AVFrame* decoded(const CompositionTrack& track, const ExactTime& at);

  WorkerModel::Model model_;
  std::unique_ptr<Filters> filters_;
  std::optional<GLImage> clear_;
  ShaderCache ownShaders_;
  ShaderCache& shaders_;
  std::map<const LayerImage*, unsigned> imageTextures_;
  std::map<const LayerImage*, GLImage> pictures_;  // the compile's pictures in linear light
  std::map<int32_t, std::unique_ptr<FrameDecoder>> decoders_;
  unsigned planes_[3] = {0, 0, 0};
  unsigned gridTextures_[2] = {0, 0};  // a pixel grid's cells and its lines
  std::shared_ptr<const PixelGrid::Lines> gridLines_;
  // A lane's pixel grid left to the laying of the lane (see composeOver).
  bool mayDefer_ = false;
  std::optional<PixelGrid::Drawing> deferred_;
  bool plainDrawing_ = true;
  std::vector<uint8_t> plainRGB_;
  std::vector<float> mixLight_, layerLight_;
  std::shared_ptr<const LightCube> lightCube_;
  std::string lightCubePath_;
  std::string lightCubeStamp_;
  double lightCubeStrength_ = 0;
  RenderStages stages_;
};

}  // namespace korvessan
