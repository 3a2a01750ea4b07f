/*
 * Draws the picture of a loaded render model at a given time, as packed rows or as planes. A frame
 * made of bare clips, alone or in a dissolve, can be drawn on the CPU; other frames go through GL
 * passes. There, a layer is decoded into linear light, placed, graded and given its effects,
 * joined with its lane and laid over the lanes below, after which the look and the layers above it
 * follow. Load must come before drawing, since it sets the model and the canvas size. Decoders,
 * converted stills, the look's cube and grid textures are kept between frames.
 */
#include "media/render/gl/Compositor.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "media/ffmpeg/PackedPicture.hpp"
#include "media/looks/LUTCache.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/CameraLUTFile.hpp"
#include "media/render/ClipRendering.hpp"
#include "media/render/gl/ColorMath.hpp"
#include "media/render/shaders/ShaderSource.hpp"
#include "media/techniques/PixelGrid.hpp"

#include <GLES3/gl32.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace korvessan {

namespace {

using ClipRendering::Transform;
using M3 = std::array<double, 9>;  // row-major, acting on (x, y, 1)

constexpr double endless = std::numeric_limits<double>::infinity();
// Stands for no limit, from -1e9 to 1e9 on both axes. It is finite because intersect adds origin
// and width, and minus infinity plus infinity would give NaN.
const Rect everywhere{-1e9, -1e9, 2e9, 2e9};

// A source picture into premultiplied linear light, rows turned to run from
// the bottom. Stored pictures are 8-bit RGBA or Y'CbCr planes.
const char* sourceBody = R"(
uniform int uSource;   // 1 RGBA, 2 Y'CbCr planes
uniform int uTransfer; // 0 sRGB, 1 Rec. 709
uniform vec2 uKrKb;
uniform int uFullRange;
float fromSRGB(float v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
// A plane read between its samples, held to its edges, written out so that
// a CPU reading agrees with it (a texture unit's own weights are coarser).
float between(highp sampler2D s, vec2 uv) {
  ivec2 size = textureSize(s, 0);
  vec2 q = uv * vec2(size) - 0.5;
  vec2 base = floor(q);
  vec2 f = q - base;
  ivec2 i = ivec2(base), hi = size - 1;
  float a = texelFetch(s, clamp(i, ivec2(0), hi), 0).r;
  float b = texelFetch(s, clamp(i + ivec2(1, 0), ivec2(0), hi), 0).r;
  float c = texelFetch(s, clamp(i + ivec2(0, 1), ivec2(0), hi), 0).r;
  float d = texelFetch(s, clamp(i + ivec2(1, 1), ivec2(0), hi), 0).r;
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
void main() {
  vec2 size = vec2(textureSize(uIn0, 0));
  vec2 uv = vec2(gl_FragCoord.x, size.y - gl_FragCoord.y) / size;
  vec3 rgb;
  float a = 1.0;
  if (uSource == 1) {
    vec4 c = texture(uIn0, uv);
    rgb = c.rgb;
    a = c.a;
  } else {
    float y = texelFetch(uIn0, ivec2(uv * size), 0).r;
    float cb = between(uIn1, uv);
    float cr = between(uIn2, uv);
    if (uFullRange == 0) {
      y = (y * 255.0 - 16.0) / 219.0;
      cb = (cb * 255.0 - 128.0) / 224.0;
      cr = (cr * 255.0 - 128.0) / 224.0;
    } else {
      cb -= 128.0 / 255.0;
      cr -= 128.0 / 255.0;
    }
    float kr = uKrKb.x, kb = uKrKb.y;
    float r = y + 2.0 * (1.0 - kr) * cr;
    float b = y + 2.0 * (1.0 - kb) * cb;
    float g = (y - kr * r - kb * b) / (1.0 - kr - kb);
    rgb = clamp(vec3(r, g, b), 0.0, 1.0);
  }
  if (uTransfer == 0)
    rgb = vec3(fromSRGB(rgb.r), fromSRGB(rgb.g), fromSRGB(rgb.b));
  else
    rgb = vec3(from709(rgb.r), from709(rgb.g), from709(rgb.b));
  outColor = vec4(rgb * a, a);
})";

// One picture carried into another space: each output pixel inside uOutCrop
// is taken back (projectively) into the source's space, kept when it falls
// inside uSourceCrop (or held to its edge), and read between the texture's
// pixels.
const char* placeBody = R"(
uniform mat3 uToSource;
uniform vec4 uOutCrop;
uniform vec4 uSourceCrop;
uniform int uHoldCrop;
uniform mat3 uToTexture;
uniform int uHoldTexture;
bool inside(vec2 p, vec4 r) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }
void main() {
  vec2 p = gl_FragCoord.xy;
  if (!inside(p, uOutCrop)) { outColor = vec4(0.0); return; }
  vec3 q = uToSource * vec3(p, 1.0);
  if (q.z <= 0.0) { outColor = vec4(0.0); return; }
  vec2 s = q.xy / q.z;
  if (uHoldCrop == 1)
    s = clamp(s, uSourceCrop.xy, uSourceCrop.xy + uSourceCrop.zw - 1e-3);
  else if (!inside(s, uSourceCrop)) { outColor = vec4(0.0); return; }
  vec2 u = (uToTexture * vec3(s, 1.0)).xy;
  if (uHoldTexture == 1) u = clamp(u, vec2(0.5), vec2(textureSize(uIn0, 0)) - 0.5);
  outColor = bilinear(uIn0, u);
})";

// A mask's shape over black: white in the rectangle, or an ellipse filling
// it whose edge softens over its outer 0.5 of 100 units.
const char* maskBody = R"(
uniform vec4 uRect;
uniform int uEllipse;
void main() {
  vec2 p = gl_FragCoord.xy;
  float v;
  if (uEllipse == 1) {
    vec2 d = (p - (uRect.xy + uRect.zw * 0.5)) / (uRect.zw / 200.0);
    v = (abs(d.x) <= 100.0 && abs(d.y) <= 100.0) ? 1.0 - clamp((length(d) - 99.5) / 0.5, 0.0, 1.0) : 0.0;
  } else {
    v = (p.x >= uRect.x && p.y >= uRect.y && p.x < uRect.x + uRect.z && p.y < uRect.y + uRect.w) ? 1.0 : 0.0;
  }
  outColor = vec4(v, v, v, 1.0);
})";

// A pixel grid: the picture kept in the cells its subject fills (uIn1, one
// byte a cell, the top row first, read cell by cell) and the grid lines over
// it (uIn2, premultiplied device RGB placed at the bounds, rows from the
// bottom); laid over the lanes below it when asked, in the same pass.
const char* pixelGridBody = R"(
uniform vec4 uBounds;
uniform ivec2 uGrid;
uniform int uLines;
uniform int uOntoBase;
uniform highp sampler2D uBase;
float fromSRGB(float v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
void main() {
  vec2 p = gl_FragCoord.xy;
  float m = 0.0;
  if (p.x >= uBounds.x && p.y >= uBounds.y && p.x < uBounds.x + uBounds.z && p.y < uBounds.y + uBounds.w) {
    int c = min(int(floor((p.x - uBounds.x) * float(uGrid.x) / uBounds.z)), uGrid.x - 1);
    int r = min(int(floor((uBounds.y + uBounds.w - p.y) * float(uGrid.y) / uBounds.w)), uGrid.y - 1);
    m = texelFetch(uIn1, ivec2(max(c, 0), max(r, 0)), 0).r;
  }
  // Most cells are off: their picture isn't read.
  vec4 kept = m > 0.0 ? here0() * m : vec4(0.0);
  if (uLines == 1) {
    vec4 l = px(uIn2, ivec2(floor(p - uBounds.xy)));
    if (l.a > 0.0) {
      vec3 s = l.rgb / l.a;
      vec3 lin = vec3(fromSRGB(s.r), fromSRGB(s.g), fromSRGB(s.b));
      kept = vec4(lin * l.a, l.a) + kept * (1.0 - l.a);
    }
  }
  if (uOntoBase == 1) kept += texelFetch(uBase, ivec2(p), 0) * (1.0 - kept.a);
  outColor = kept;
})";

M3 matrixOf(const Transform& t) {
  return {t.a, t.c, t.tx, t.b, t.d, t.ty, 0, 0, 1};
}

M3 matrixOf(const std::array<double, 6>& m) {
  return {m[0], m[2], m[4], m[1], m[3], m[5], 0, 0, 1};
}

M3 times(const M3& x, const M3& y) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += x[i * 3 + k] * y[k * 3 + j];
  return r;
}

// The uniform goes to the program in use, so glUseProgram(p) must come before this and setRect.
// GLSL keeps matrices by columns, so row and col swap places while copying and the transpose flag
// stays false.
void setMatrix(unsigned p, const char* name, const M3& m) {
  float f[9];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) f[col * 3 + row] = static_cast<float>(m[row * 3 + col]);
  glUniformMatrix3fv(glGetUniformLocation(p, name), 1, GL_FALSE, f);
}

void setRect(unsigned p, const char* name, const Rect& r) {
  // Endless sides stay finite for the GPU.
  auto finite = [](double v) { return static_cast<float>(std::clamp(v, -1e9, 2e9)); };
  glUniform4f(glGetUniformLocation(p, name), finite(r.x), finite(r.y), finite(r.width), finite(r.height));
}

bool isEmpty(const Rect& r) {
  return !(r.width > 0 && r.height > 0);
}

Rect intersect(const Rect& a, const Rect& b) {
  double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (!(x1 > x0 && y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect unite(const Rect& a, const Rect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool within(const Rect& inner, const Rect& outer) {
  return isEmpty(inner) ||
         (inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
          inner.y + inner.height <= outer.y + outer.height);
}

// The smallest rectangle of whole pixels around r.
Rect integral(const Rect& r) {
  if (isEmpty(r)) return {};
  // Both edges move outwards: x 1.2 with width 2.3 ends at 3.5, which gives x 1 and width 3.
  double x0 = std::floor(r.x), y0 = std::floor(r.y);
  return {x0, y0, std::ceil(r.x + r.width) - x0, std::ceil(r.y + r.height) - y0};
}

Rect boundsOf(const std::array<Vec2, 4>& points) {
  double x0 = endless, y0 = endless, x1 = -endless, y1 = -endless;
  for (const Vec2& p : points) {
    x0 = std::min(x0, p[0]);
    y0 = std::min(y0, p[1]);
    x1 = std::max(x1, p[0]);
    y1 = std::max(y1, p[1]);
  }
  // A corner thrown to infinity gives the widest rectangle, since a box that is too large costs
  // work while one too small would cut the picture.
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return everywhere;
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect mapped(const Transform& t, const Rect& r) {
  auto p = [&](double x, double y) {
    auto q = t(x, y);
    return Vec2{q[0], q[1]};
  };
  return boundsOf({p(r.x, r.y), p(r.x + r.width, r.y), p(r.x, r.y + r.height), p(r.x + r.width, r.y + r.height)});
}

double srgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// An opaque colour text as premultiplied linear light.
std::optional<Color> colorOf(const std::map<std::string, JSONValue>& params, const char* key) {
  auto found = params.find(key);
  if (found == params.end() || !found->second.is_string()) return std::nullopt;
  std::optional<std::array<float, 3>> c = ClipRendering::color(found->second.get<std::string>());
  if (!c) return std::nullopt;
  // The text's channels are taken as sRGB and brought to light. Alpha is 1, so the premultiplied
  // values equal the plain ones. A missing key, a value that is not text or an unreadable colour
  // gives none, and the caller leaves that drawing out.
  return Color{float(srgbToLinear((*c)[0])), float(srgbToLinear((*c)[1])), float(srgbToLinear((*c)[2])), 1.f};
}

KorvessanError unavailable(const std::string& sentence) {
  return KorvessanError("render_unavailable", sentence);
}

struct LumaWeights {
  float kr, kb;
};

// Red and blue weights of the luma sum; green is the rest, so BT.709 gives 1 - 0.2126 - 0.0722 =
// 0.7152 in the shader. The plain drawing and the passes both take them from here, so the two
// paths agree on a frame's matrix.
LumaWeights matrixOf(const AVFrame* frame) {
  switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
      return {0.2126f, 0.0722f};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return {0.2627f, 0.0593f};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return {0.299f, 0.114f};
    default:
      // Untagged: HD is BT.709, smaller pictures BT.601.
      return frame->height >= 720 ? LumaWeights{0.2126f, 0.0722f} : LumaWeights{0.299f, 0.114f};
  }
}

// These formats hold three separate 8-bit planes, which sourceOf uploads as they are. Other
// formats, such as 10-bit or interleaved ones, are turned into RGBA first.
bool planarEightBit(int format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV440P:
    case AV_PIX_FMT_YUVJ440P:
      return true;
    default:
      return false;
  }
}

void uploadPlane(unsigned texture, int width, int height, const uint8_t* data, int stride, GLenum format,
                 int bytesPerPixel) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL counts row length in pixels while stride is in bytes: a luma plane 1918 wide with a stride
  // of 1920 skips two bytes a row. The setting belongs to the whole context, so it goes back to 0
  // after the upload, or later uploads would read with this stride. Alignment 1 admits rows of any
  // byte length.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
  GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, format, GL_UNSIGNED_BYTE, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Carries `texture` into an out-sized picture (see placeBody).
GLImage place(Filters& f, const GLImage& texture, const M3& toSource, const Rect& sourceCrop, bool holdCrop,
              const M3& toTexture, bool holdTexture, const Rect& outCrop, int outWidth, int outHeight) {
  // Both matrices run backwards, from output to input, so callers hand over inverses. toSource
  // takes a canvas point into the picture's space, where sourceCrop is measured, and toTexture
  // takes that point on to texels. Holding moves a point that falls outside to the nearest edge.
  unsigned p = f.program("kvPlace", placeBody);
  glUseProgram(p);
  setMatrix(p, "uToSource", toSource);
  setRect(p, "uOutCrop", outCrop);
  setRect(p, "uSourceCrop", sourceCrop);
  glUniform1i(glGetUniformLocation(p, "uHoldCrop"), holdCrop ? 1 : 0);
  setMatrix(p, "uToTexture", toTexture);
  glUniform1i(glGetUniformLocation(p, "uHoldTexture"), holdTexture ? 1 : 0);
  GLImage out = GLImage::fromFloats(outWidth, outHeight, nullptr);
  f.draw(p, out, {texture});
  return out;
}

}  // namespace

struct Compositor::Source {
  GLImage picture;  // premultiplied linear light, rows from the bottom
};

// What the CPU needs to draw one frame without passes. The frame is borrowed from a decoder, so a
// Plain must be used up before that decoder reads again.
struct Compositor::Plain {
  const AVFrame* frame = nullptr;
  PlainPicture::Coding coding;
  PlainPicture::Placement placement;
};

bool Compositor::isPlainAt(const MediaTime& t) {
  // The answer is found by placing the frame, so once the cheap tests pass this call decodes it,
  // and it can throw as decoding does.
  return plainAt(t).has_value();
}

namespace {

// A layer drawn as its picture alone: no effect, grade, LUT, picture of the
// compile's or blend of its own.
bool bareLayer(const RenderLayer& layer) {
  const Clip& C = layer.clip;
  const ColorGrade& g = layer.grade;
  // The track ID is required because placed reads it without a test. The grade tests match those
  // that decide on passes in renderLayer: a value at its neutral point, 0 or 1, draws nothing.
  if (layer.kind != LayerKind::video || !layer.trackID || layer.image || layer.lut || !layer.trackEffects.empty() ||
      (C.effects && !C.effects->empty()) || g.exposure != 0 || g.temperature != 0 || g.tint != 0 || g.contrast != 1 ||
      g.saturation != 1)
    return false;
  // Layer 0 is laid as normal whatever its blend says, as composeOver does, so a blend there does
  // not bar the plain drawing.
  return !(C.layer != 0 && C.blend && *C.blend != "normal");
}

// The layers drawn at `t`, in the order they are drawn.
std::vector<const RenderLayer*> drawnAt(const RenderInstruction& instruction, double t) {
  // A layer from 1 s to 2 s is drawn from 0.999999 up to just before 1.999999. Shifting both ends
  // by the same amount lets a time rounded slightly under a cut show the later clip, with no gap
  // and no overlap. composeOver picks its layers by the same test, and the two must stay alike.
  std::vector<const RenderLayer*> out;
  for (const RenderLayer& layer : instruction.layers())
    if (layer.start - 1e-6 <= t && t < layer.end - 1e-6) out.push_back(&layer);
  return out;
}

// Whether `C`'s transition in is still under way at `t`.
bool inTransition(const Clip& C, double t) {
  const std::optional<ClipTransition>& in = C.transition;
  // Without a usable timescale the start is NaN and the comparison below fails, so the transition
  // counts as under way and the frame goes to the passes. With a start of 10 s and 0.5 s after it,
  // a transition ends at 10.5 s. Times before the transition count too; callers have already
  // picked the layers drawn.
  const double c = C.start.timescale >= 1 ? C.start.seconds() : std::nan("");
  return in && in->before + in->after > 0 && !(t >= c + in->after);
}

// The film's look over the frame whose story clip is `story` (the last clip
// of the main lane drawn).
std::optional<LookSettings> lookOver(const RenderSettings& settings, const Clip* story, const MediaTime& time) {
  if (!settings.looks) return std::nullopt;
  std::optional<std::string> scene;
  // A scene's own look needs a main-lane clip that covers this moment and has an asset; without
  // one, the look is asked for with no scene. composeOver chooses its scene in the same way, so
  // the CPU and GPU paths grade alike.
  if (story && story->layer == 0 && story->range().contains(time) && story->assetID &&
      !settings.looks->sceneForAsset.empty()) {
    auto found = settings.looks->sceneForAsset.find(*story->assetID);
    if (found != settings.looks->sceneForAsset.end()) scene = found->second;
  }
  std::optional<LookSettings> look = settings.looks->look.look(scene);
  if (look && look->isNone()) return std::nullopt;
  return look;
}

}  // namespace

std::optional<Compositor::Plain> Compositor::plainAt(const MediaTime& time) {
  if (!filters_ || model_.hasLook) return std::nullopt;
  const RenderInstruction* instruction = model_.video.instructionAt(time);
  if (!instruction) return std::nullopt;
  const RenderSettings& settings = *instruction->settings();
  const double t = time.seconds();
  const std::vector<const RenderLayer*> drawn = drawnAt(*instruction, t);
  // The tests run from cheap to dear, and the frame is decoded last, in placed. A refusal is no
  // error: the caller tries mixAt or the passes.
  if (drawn.size() != 1) return std::nullopt;
  const RenderLayer& layer = *drawn.front();
  const Clip& C = layer.clip;
  if (!bareLayer(layer)) return std::nullopt;
  // No transition in or out, and nothing fading.
  if (inTransition(C, t)) return std::nullopt;
  const double s = ClipRendering::sourceTime(C, t);
  ClipRendering::Fade fade = ClipRendering::fade(C, layer.framing, layer.outgoing, t, s);
  if (fade.opacity != 1 || fade.dip != 0) return std::nullopt;
  if (lookOver(settings, &C, time)) return std::nullopt;
  return placed(layer, time);
}

std::optional<Compositor::Mix> Compositor::mixAt(const MediaTime& time) {
  if (!filters_ || model_.hasLook) return std::nullopt;
  const RenderInstruction* instruction = model_.video.instructionAt(time);
  if (!instruction) return std::nullopt;
  const RenderSettings& settings = *instruction->settings();
  const double t = time.seconds();
  const std::vector<const RenderLayer*> drawn = drawnAt(*instruction, t);
  if (drawn.empty() || drawn.size() > 2) return std::nullopt;
  Mix mix;
  const Clip* story = nullptr;
  for (size_t k = 0; k < drawn.size(); ++k) {
    const RenderLayer& layer = *drawn[k];
    const Clip& C = layer.clip;
    if (!bareLayer(layer) || layer.aboveLook || C.layer != drawn.front()->clip.layer) return std::nullopt;
    // A dissolve adds the incoming picture to the outgoing one; any other
    // transition under way is the passes' to draw.
    const std::optional<ClipTransition>& in = C.transition;
    const bool under = inTransition(C, t);
    const bool dissolving = under && !in->source && in->type == "dissolve";
    if (under && !dissolving) return std::nullopt;
    // A second picture that is not dissolving would cover the first, while drawMix adds. Such a
    // frame goes to the passes.
    if (k > 0 && !dissolving) return std::nullopt;
    const double s = ClipRendering::sourceTime(C, t);
    ClipRendering::Fade fade = ClipRendering::fade(C, layer.framing, layer.outgoing, t, s);
    if (fade.dip != 0) return std::nullopt;
    mix.layers.push_back({&layer, static_cast<float>(std::clamp(fade.opacity, 0.0, 1.0))});
    if (C.layer == 0 && C.range().contains(time)) story = &C;
  }
  if (std::optional<LookSettings> look = lookOver(settings, story, time)) {
    // A look of a LUT alone; its filters are the passes' to draw.
    if (!look->lut || !look->active().empty()) return std::nullopt;
    if (look->strength > 0) {
      // A look's cube is the same from frame to frame: made once for its
      // file as it stands, which a frame only stats.
      const double strength = std::min(look->strength, 1.0);
      const std::string stamp = LUTCache::stamp(*look->lut);
      // The cube is rebuilt when the strength, the path or the file's stamp differs, since make
      // stores the strength within it. The members are set after make succeeds, so a file that
      // cannot be read leaves the earlier cube and its key matching each other.
      if (!lightCube_ || lightCubeStrength_ != strength || lightCubePath_ != *look->lut || lightCubeStamp_ != stamp) {
        LUTCache::Result result = LUTCache::prepared(*look->lut);
        const auto* cube = std::get_if<LUTCache::Prepared>(&result);
        if (!cube) return std::nullopt;
        std::optional<LightCube> made =
            LightCube::make(static_cast<int>(cube->dimension), cube->data.data(), cube->data.size(), strength);
        if (!made) return std::nullopt;
        lightCube_ = std::make_shared<const LightCube>(std::move(*made));
        lightCubePath_ = *look->lut;
        lightCubeStamp_ = stamp;
        lightCubeStrength_ = strength;
      }
      mix.cube = lightCube_;
    }
  } else if (drawn.size() == 1 && mix.layers.front().opacity == 1) {
    return std::nullopt;  // a plain frame
  }
  return mix;
}

std::optional<Compositor::Plain> Compositor::placed(const RenderLayer& layer, const MediaTime& time) {
  const Clip& C = layer.clip;
  const double t = time.seconds();
  const double s = ClipRendering::sourceTime(C, t);
  const CompositionTrack* track = model_.track(*layer.trackID);
  const CompositionSegment* segment = track ? track->segmentAt(time) : nullptr;
  std::optional<ExactTime> at = segment ? exactSourceTime(*segment, time) : std::nullopt;
  if (!at) return std::nullopt;
  const AVFrame* frame = decoded(*track, *at);
  if (!PlainPicture::takes(frame)) return std::nullopt;

  // Placed as the layer's drawing places it, with nothing but its framing.
  Filters& f = filters();
  const Rect B{0, 0, double(f.width()), double(f.height())};
  const double sw = frame->width, sh = frame->height;
  const Affine& down = layer.transform;
  // Texture rows count up from the bottom while the layer's transform counts down from the top, so
  // the point is turned over, transformed and turned back. With an identity transform and sh 1080,
  // y 100 becomes 980 and then -980; the extent starts at -1080, and subtracting it returns 100.
  // renderLayer must use the same chain, or the two paths would place a frame differently.
  Transform oriented = Transform{1, 0, 0, -1, 0, sh}
                           .then(Transform{down.a, down.b, down.c, down.d, down.tx, down.ty})
                           .then(Transform{1, 0, 0, -1, 0, 0});
  Rect extent = mapped(oriented, Rect{0, 0, sw, sh});
  const double w = extent.width, h = extent.height;
  if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return std::nullopt;
  std::optional<std::array<double, 6>> toTexture = oriented.then(Transform::translate(-extent.x, -extent.y)).inverse();
  if (!toTexture) return std::nullopt;
  Rect crop{0, 0, w, h};
  if (std::optional<Rect> r = ClipRendering::cropRect(nullptr, w, h, s)) crop = intersect(crop, *r);
  if (isEmpty(crop)) return std::nullopt;
  Transform framing = ClipRendering::framing(layer.framing, nullptr, w, h, B, s);
  std::optional<std::array<double, 6>> toSource = framing.inverse();
  if (!toSource || isEmpty(intersect(mapped(framing, crop), B))) return std::nullopt;

  Plain plain;
  plain.frame = frame;
  LumaWeights m = matrixOf(frame);
  plain.coding.kr = m.kr;
  plain.coding.kb = m.kb;
  // Either the range tag or one of the J formats marks full range. Reading full-range luma as
  // limited would stretch it: code 235 would come out as white instead of 235/255.
  plain.coding.fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
                           frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P ||
                           frame->format == AV_PIX_FMT_YUVJ440P;
  plain.placement.toSource = matrixOf(*toSource);
  plain.placement.crop = {crop.x, crop.y, crop.width, crop.height};
  plain.placement.toTexture = matrixOf(*toTexture);
  return plain;
}

Compositor::Compositor(ShaderCache* shaders) : shaders_(shaders ? *shaders : ownShaders_) {
  // Construction, drawing and destruction make GL calls, so the same context must be current for
  // them. The three planes are reused from frame to frame; uploadPlane sets their size anew.
  glGenTextures(3, planes_);
}

Compositor::~Compositor() {
  for (auto& [image, texture] : imageTextures_) glDeleteTextures(1, &texture);
  glDeleteTextures(3, planes_);
  if (gridTextures_[0]) glDeleteTextures(2, gridTextures_);
}

void Compositor::load(WorkerModel::Model model) {
  // Both caches are keyed by the address of a LayerImage. They are emptied before the old model
  // goes, since a picture of the new model could be given the same address and would show the old
  // texture.
  for (auto& [image, texture] : imageTextures_) glDeleteTextures(1, &texture);
  imageTextures_.clear();
  pictures_.clear();
  // Decoders of files the new model still reads are kept for sequential reads.
  std::map<int32_t, std::unique_ptr<FrameDecoder>> kept;
  for (auto& [id, decoder] : decoders_) {
    // model_ still holds the old model here, so the comparison must come before the assignment
    // below. A track keeps its decoder when its file and stream match; the rest are closed when
    // decoders_ is replaced.
    const CompositionTrack* before = model_.track(id);
    const CompositionTrack* after = model.track(id);
    if (before && after && before->file == after->file && before->stream == after->stream)
      kept[id] = std::move(decoder);
  }
  decoders_ = std::move(kept);
  model_ = std::move(model);
  int W = static_cast<int>(model_.video.renderWidth), H = static_cast<int>(model_.video.renderHeight);
  // Size fixes the filters' targets, so they are remade when it changes; clear_ is of canvas size
  // and goes with them, to be drawn again on first need.
  if (!filters_ || filters_->width() != W || filters_->height() != H) {
    filters_ = std::make_unique<Filters>(W, H);
    clear_.reset();
  }
}

Filters& Compositor::filters() {
  if (!filters_) throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  return *filters_;
}

const GLImage& Compositor::clear() {
  if (!clear_) clear_ = filters().color({0, 0, 0, 0});
  return *clear_;
}

unsigned Compositor::textureFor(const LayerImage* image) {
  auto found = imageTextures_.find(image);
  if (found != imageTextures_.end()) return found->second;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadPlane(texture, image->width, image->height, image->rgba.data(), image->width * 4, GL_RGBA, 4);
  imageTextures_[image] = texture;
  return texture;
}

FrameDecoder& Compositor::decoderFor(const CompositionTrack& track) {
  // The slot is added before the file is opened. If opening throws, the slot stays null and the
  // next frame tries again.
  auto& slot = decoders_[track.trackID];
  if (!slot) slot = std::make_unique<FrameDecoder>(track.file, track.stream);
  return *slot;
}

const AVFrame* Compositor::decoded(const CompositionTrack& track, const ExactTime& at) {
  const double began = RenderStages::now();
  const AVFrame* frame = nullptr;
  try {
    frame = decoderFor(track).frameAt(at);
  } catch (const KorvessanError& e) {
    // A decoder whose reading found the machine short reads no more: the
    // next frame opens the file afresh. One whose footage failed or stalled
    // is kept, and says so at once, rather than wait on the file again.
    if (Shortage::is(e)) decoders_.erase(track.trackID);
    throw;
  } catch (const std::bad_alloc&) {
    decoders_.erase(track.trackID);
    throw;
  }
  stages_.decode += RenderStages::now() - began;
  return frame;
}

Compositor::Source Compositor::sourceOf(const RenderLayer& layer, const MediaTime& time) {
  Filters& f = filters();
  unsigned p = f.program("kvSource", sourceBody);
  std::array<unsigned, 3> bound{};
  int boundCount = 0;
  auto attach = [&] {
    for (int i = 0; i < boundCount; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, bound[i]);
    }
  };
  auto convert = [&](int width, int height) {
    // Making the target binds it; the planes are bound again after.
    GLImage out = GLImage::fromFloats(width, height, nullptr);
    attach();
    f.draw(p, out, {});
    return out;
  };
  auto bind = [&](int count, const unsigned* textures) {
    glUseProgram(p);
    const char* names[3] = {"uIn0", "uIn1", "uIn2"};
    boundCount = count;
    for (int i = 0; i < count; ++i) {
      bound[i] = textures[i];
      glUniform1i(glGetUniformLocation(p, names[i]), i);
    }
    attach();
  };
  if (layer.image) {
    // A still's converted light is kept by address until the next load, so later frames skip both
    // the upload and the pass.
    auto found = pictures_.find(layer.image.get());
    if (found != pictures_.end()) return {found->second};
    unsigned texture = textureFor(layer.image.get());
    bind(1, &texture);
    glUniform1i(glGetUniformLocation(p, "uSource"), 1);
    glUniform1i(glGetUniformLocation(p, "uTransfer"), layer.image->transfer == Transfer::srgb ? 0 : 1);
    GLImage picture = convert(layer.image->width, layer.image->height);
    pictures_[layer.image.get()] = picture;
    return {picture};
  }
  const CompositionTrack* track = layer.trackID ? model_.track(*layer.trackID) : nullptr;
  const CompositionSegment* segment = track ? track->segmentAt(time) : nullptr;
  std::optional<ExactTime> at = segment ? exactSourceTime(*segment, time) : std::nullopt;
  // No track, no segment at this time or no source time in it end here alike, so a gap raises an
  // error instead of drawing black.
  if (!at) throw KorvessanError("missing_frame", "A source frame is unavailable for this edit.");
  const AVFrame* frame = decoded(*track, *at);
  // A decoder short of memory for its pictures drops them without a word:
  // under a limit on the address space that is the likeliest why.
  if (!frame)
    throw Shortage::addressSpaceLimited() && Shortage::memoryTight()
        ? Shortage::ofMemory()
        : KorvessanError("missing_frame", "A source frame is unavailable for this edit.");
  if (planarEightBit(frame->format)) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Chroma sizes round up, so an odd width keeps its last column: 1919 wide in 4:2:0 has 960
    // chroma samples.
    int cw = AV_CEIL_RSHIFT(frame->width, d->log2_chroma_w), ch = AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h);
    uploadPlane(planes_[0], frame->width, frame->height, frame->data[0], frame->linesize[0], GL_RED, 1);
    uploadPlane(planes_[1], cw, ch, frame->data[1], frame->linesize[1], GL_RED, 1);
    uploadPlane(planes_[2], cw, ch, frame->data[2], frame->linesize[2], GL_RED, 1);
    bind(3, planes_);
    LumaWeights m = matrixOf(frame);
    bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
                frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P ||
                frame->format == AV_PIX_FMT_YUVJ440P;
    glUniform1i(glGetUniformLocation(p, "uSource"), 2);
    glUniform2f(glGetUniformLocation(p, "uKrKb"), m.kr, m.kb);
    glUniform1i(glGetUniformLocation(p, "uFullRange"), full ? 1 : 0);
  } else {
    LayerImage converted = uprightPicture(frame, 0);
    uploadPlane(planes_[0], converted.width, converted.height, converted.rgba.data(), converted.width * 4, GL_RGBA, 4);
    bind(1, planes_);
    glUniform1i(glGetUniformLocation(p, "uSource"), 1);
  }
  glUniform1i(glGetUniformLocation(p, "uTransfer"), 1);
  return {convert(frame->width, frame->height)};
}

Compositor::Layer Compositor::cropped(const Layer& picture, const Rect& r) {
  // A picture already inside r needs no pass. One wholly outside becomes an empty layer, which
  // callers know by its empty image; the extent returned is what remains of the old one, not r.
  if (picture.image.empty() || within(picture.extent, r)) return picture;
  Rect kept = intersect(picture.extent, r);
  if (isEmpty(kept)) return {};
  return {filters().crop(picture.image, r), kept};
}

Compositor::Layer Compositor::blended(const std::string& blend, const Layer& picture, const Layer& base) {
  if (picture.image.empty()) return base;
  Filters::Join how = blend == "screen"     ? Filters::Join::screen
                      : blend == "multiply" ? Filters::Join::multiply
                      : blend == "overlay"  ? Filters::Join::overlay
                      : blend == "add"      ? Filters::Join::addition
                                            : Filters::Join::sourceOver;
  // Laying over nothing is the picture itself, so the pass is saved. Other joins still run against
  // a transparent base. A blend with an unknown name is laid as normal.
  if (base.image.empty() && how == Filters::Join::sourceOver) return picture;
  return {filters().join(how, picture.image, base.image.empty() ? clear() : base.image),
          unite(picture.extent, base.extent)};
}

// Draws one clip onto the canvas in a fixed order: upright, stabilize, crop, framing or pin,
// colour, backdrop, effects, place, card and last the fade. Animated values are read at the clip's
// source time s, while t is the time in the film. An empty layer comes back when a matrix cannot
// be inverted or nothing lands on the canvas; the caller goes on without it.
Compositor::Layer Compositor::renderLayer(const RenderLayer& layer, const Source& source, double t, int64_t frame,
                                          double scale) {
  Filters& f = filters();
  const Clip& C = layer.clip;
  const Rect B{0, 0, double(f.width()), double(f.height())};
  const double s = ClipRendering::sourceTime(C, t);
  const double sw = source.picture.width(), sh = source.picture.height();

  // Upright: the layer's transform counts y downwards from the stored top row.
  const Affine& down = layer.transform;
  Transform oriented = Transform{1, 0, 0, -1, 0, sh}
                           .then(Transform{down.a, down.b, down.c, down.d, down.tx, down.ty})
                           .then(Transform{1, 0, 0, -1, 0, 0});
  Rect extent = mapped(oriented, Rect{0, 0, sw, sh});
  const double w = extent.width, h = extent.height;
  if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return {};
  Transform toPicture = oriented.then(Transform::translate(-extent.x, -extent.y));

  bool held = false;
  if (const ClipEffect* E = ClipRendering::first(C, "stabilize")) {
    toPicture = toPicture.then(ClipRendering::stabilize(*E, w, h, s).transform);
    // Stabilizing moves the picture within its own frame, which can open gaps at the sides; held
    // makes place repeat the edge there.
    held = true;
  }
  std::optional<std::array<double, 6>> pictureToTexture = toPicture.inverse();
  if (!pictureToTexture) return {};
  const M3 toTexture = matrixOf(*pictureToTexture);

  const Rect whole{0, 0, w, h};
  const ClipEffect* T = ClipRendering::first(C, "transform");
  Rect crop = whole;
  if (std::optional<Rect> r = ClipRendering::cropRect(T, w, h, s)) crop = intersect(whole, *r);
  if (isEmpty(crop)) return {};

  // Camera LUT and grade: colour alone, so drawn once the picture is placed.
  auto colour = [&](GLImage image) {
    if (layer.lut)
      if (std::optional<CameraLUTFile> lut = CameraLUTFile::load(layer.lut->path)) image = lut->apply(f, image);
    const ColorGrade& g = layer.grade;
    if (g.exposure != 0) image = f.exposure(image, g.exposure);
    if (g.temperature != 0 || g.tint != 0) image = f.temperatureAndTint(image, g.temperature, g.tint);
    if (g.contrast != 1 || g.saturation != 1) image = f.colorControls(image, g.saturation, 0, g.contrast);
    return image;
  };

  const ClipEffect* pin = ClipRendering::first(C, "pin");
  M3 toSource{};
  Rect covered;
  if (pin) {
    std::array<Vec2, 4> corners = ClipRendering::pinCorners(*pin, B, s);  // tl, tr, br, bl
    // homography wants its corners from the bottom left, counterclockwise, so the list is taken
    // backwards. It maps a rectangle at the origin, the size of the crop; the inverse therefore
    // gives points within the crop, and the translation below adds the crop's own corner to reach
    // picture space.
    std::optional<std::array<double, 9>> H =
        homography(Rect{0, 0, crop.width, crop.height}, {corners[3], corners[2], corners[1], corners[0]});
    std::optional<std::array<double, 9>> inverse = H ? invert3(*H) : std::nullopt;
    if (!inverse) return {};
    toSource = times(matrixOf(Transform::translate(crop.x, crop.y)), *inverse);
    covered = intersect(boundsOf(corners), B);
  } else {
    Transform framing = ClipRendering::framing(layer.framing, T, w, h, B, s);
    std::optional<std::array<double, 6>> inverse = framing.inverse();
    if (!inverse) return {};
    toSource = matrixOf(*inverse);
    covered = intersect(mapped(framing, crop), B);
  }
  if (isEmpty(covered)) return {};
  // A picture of the canvas's size placed as it stands reads each texel at
  // its centre, so the placement would copy it exactly: it is used as is.
  const M3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const bool asItStands = toSource == identity && toTexture == identity && crop.x == 0 && crop.y == 0 &&
                          crop.width == w && crop.height == h && sw == B.width && sh == B.height && w == sw && h == sh;
  Layer picture{
      colour(asItStands ? source.picture
                        : place(f, source.picture, toSource, crop, false, toTexture, held, B, f.width(), f.height())),
      covered};

  const ClipEffect* placeEffect = ClipRendering::first(C, "place");
  if (const ClipEffect* D = ClipRendering::first(C, "backdrop"); D && !pin && !placeEffect) {
    GLImage back;
    if (w > 1 && h > 1 && B.width > 1 && B.height > 1) {
      double blur = D->number("blur", std::nullopt, 0.5), dim = D->number("dim", std::nullopt, 0.3);
      // The picture is scaled to cover the canvas with 6% to spare. A 1080 × 1920 clip on 1920 ×
      // 1080 gives 1920 / 1080 × 1.06 = 1.884, and k is an eighth of that, 0.2356. At the default
      // blur, sigma is 0.5 × 0.05 × 1080 × 0.125 = 3.375, the radius 11 and the margin 12, so the
      // small picture is 255 + 24 by 453 + 24 pixels.
      double fill = std::max(B.width / w, B.height / h) * 1.06;
      double k = fill * 0.125;
      double sigma = std::max(blur * 0.05 * B.height * 0.125, 0.5);
      // An eighth of the size, with room around it for the held edges the blur reads.
      int margin = blurRadius(sigma) + 1;
      int smallWidth = static_cast<int>(std::ceil(w * k)) + 2 * margin;
      int smallHeight = static_cast<int>(std::ceil(h * k)) + 2 * margin;
      Transform toSmall = Transform::scale(k, k).then(Transform::translate(margin, margin));
      M3 smallToPicture = matrixOf(*toSmall.inverse());
      GLImage small = place(f, source.picture, smallToPicture, whole, true, toTexture, true,
                            Rect{0, 0, double(smallWidth), double(smallHeight)}, smallWidth, smallHeight);
      small = f.gaussianBlur(colour(small), sigma, true);
      // Enlarging by 8 brings k back to fill. The offset centres the picture on the canvas and
      // takes off the margin, which has grown eightfold with the rest.
      Transform up = Transform::scale(8, 8).then(Transform::translate(B.x + B.width / 2 - fill * w / 2 - 8 * margin,
                                                                      B.y + B.height / 2 - fill * h / 2 - 8 * margin));
      back = place(f, small, matrixOf(*up.inverse()), everywhere, false, matrixOf(Transform{}), true, B, f.width(),
                   f.height());
      if (dim > 0) back = f.exposure(back, dim * -2.5);
    } else {
      back = f.color({0, 0, 0, 1});
    }
    picture = {f.join(Filters::Join::sourceOver, picture.image, back), B};
  }

  {
    const ClipRendering::Fade ahead = ClipRendering::fade(C, layer.framing, layer.outgoing, t, s);
    // The fade is worked out ahead because a grid may be left to composeOver only if nothing later
    // here alters the picture: no place, card, opacity or dip. The flag is put back after the
    // effects, as composeOver sets it for the group.
    const bool deferring = mayDefer_;
    mayDefer_ =
        deferring && !placeEffect && !ClipRendering::first(C, "card") && !(ahead.opacity < 1) && !(ahead.dip > 0);
    picture = applyEffects(C.effects.value_or(std::vector<ClipEffect>{}), picture, s, frame, B, scale);
    mayDefer_ = deferring;
  }

  if (placeEffect) {
    auto [from, to] = ClipRendering::placeRects(*placeEffect, B, s);
    // From 1920 × 1080 at the origin into 960 × 540 at (960, 0) scales by 0.5, so (1920, 1080)
    // lands on (1920, 540). What lies outside the source rectangle is cut before the move, and
    // what lands outside the target is cut after.
    Transform m = Transform::translate(-from.x, -from.y)
                      .then(Transform::scale(to.width / from.width, to.height / from.height))
                      .then(Transform::translate(to.x, to.y));
    std::optional<std::array<double, 6>> inverse = m.inverse();
    Rect kept = intersect(picture.extent, from);
    if (!inverse || isEmpty(kept) || picture.image.empty()) return {};
    picture = {place(f, picture.image, matrixOf(*inverse), kept, false, matrixOf(Transform{}), false, to, f.width(),
                     f.height()),
               intersect(mapped(m, kept), intersect(to, B))};
    if (isEmpty(picture.extent)) return {};
  }

  if (const ClipEffect* cardEffect = ClipRendering::first(C, "card")) picture = card(picture, *cardEffect, B);

  ClipRendering::Fade fade = ClipRendering::fade(C, layer.framing, layer.outgoing, t, s);
  if (picture.image.empty()) return {};
  if (fade.opacity < 1) {
    auto o = static_cast<float>(std::max(fade.opacity, 0.0));
    picture.image = f.colorMatrix(
        picture.image, {Color{1, 0, 0, 0}, Color{0, 1, 0, 0}, Color{0, 0, 1, 0}, Color{0, 0, 0, o}}, Color{0, 0, 0, 0});
  }
  if (fade.dip > 0) {
    float a = static_cast<float>(std::min(fade.dip, 1.0));
    float v = fade.white ? a : 0.f;
    // sourceAtop keeps the picture's own alpha, so the dip stays inside its shape. The colour is
    // premultiplied: white at 0.25 is (0.25, 0.25, 0.25, 0.25) and leaves three quarters of the
    // picture.
    picture.image = f.join(Filters::Join::sourceAtop, f.color({v, v, v, a}), picture.image);
  }
  return cropped(picture, B);
}

Compositor::Layer Compositor::applyEffects(const std::vector<ClipEffect>& effects, const Layer& image,
                                           std::optional<double> at, int64_t frameIndex, const Rect& B, double scale) {
  // Transform and stabilize are used in placing, and a mask alone has no effect to limit, so such
  // a list costs no pass. An empty list also ends here. Pin, place, card and backdrop match no
  // branch below and change nothing in this method.
  bool untouched = std::all_of(effects.begin(), effects.end(), [](const ClipEffect& e) {
    return e.name == "transform" || e.name == "stabilize" || e.name == "mask";
  });
  if (untouched) return image;
  Filters& f = filters();
  auto pictureOf = [&](const Layer& l) -> const GLImage& { return l.image.empty() ? clear() : l.image; };
  Layer current = image;
  std::vector<const ClipEffect*> masks;
  for (const ClipEffect& e : effects) {
    if (e.name == "blur") {
      double r = e.number("radius", at, 0);
      // Radii are given for the settings' width and scaled to this canvas: 20 on a half-size
      // canvas blurs by 10. Blurs of 0.01 pixels or less are skipped.
      if (scale * r > 0.01 && !current.image.empty()) {
        // Without the held edges the blur would mix in the transparency outside and thin the
        // border. The result then spreads without limit, so it is cut back to the extent the
        // effects started from.
        GLImage edges = f.clampToExtent(current.image, current.extent);
        current = cropped({f.gaussianBlur(edges, scale * r, true), everywhere}, image.extent);
      }
    } else if (e.name == "sharpen") {
      double a = e.number("amount", std::nullopt, 0);
      if (a > 0 && !current.image.empty())
        current = cropped({f.unsharpMask(current.image, scale * 2.5, a * 1.5), everywhere}, image.extent);
    } else if (e.name == "shader") {
      current = cropped(current, B);
      if (e.source) {
        try {
          std::shared_ptr<ShaderProgram> program = shaders_.program(*e.source, ShaderKind::effect);
          std::vector<float> values = ShaderSource::effectValues(program->signature().params, e, at);
          current = {program->apply(f, pictureOf(current), nullptr, values), B};
        } catch (const KorvessanError&) {
          // A shader that does not compile is left out.
        }
      }
    } else if (e.name == "pixelGrid") {
      current = cropped(current, B);
      if (std::optional<PixelGrid::Drawing> grid = PixelGrid::drawing(e, at, B)) {
        // The last drawing of a lane laid straight onto the lanes below: the
        // grid is drawn there, in the same pass as the laying.
        const bool last = &e == &effects.back() && std::none_of(effects.begin(), effects.end(),
                                                                [](const ClipEffect& x) { return x.name == "mask"; });
        if (mayDefer_ && last) {
          // The picture goes on without its grid, which composeOver must draw from deferred_. With
          // lines the extent becomes the canvas, because they can lie where the picture does not.
          if (grid->lines) current.extent = B;
          deferred_ = std::move(*grid);
        } else {
          current = pixelGrid(current, *grid, B);
        }
      }
    } else if (e.name.rfind("filter.", 0) == 0) {
      std::string_view key = std::string_view(e.name).substr(7);
      // The prefix may stand twice, so filter.x and filter.filter.x name the same filter. key
      // views e.name and owns no text. Unknown names are passed over.
      if (key.rfind("filter.", 0) == 0) key.remove_prefix(7);
      if (!ClipRendering::isLookFilter(key) || current.image.empty()) continue;
      std::optional<std::string> option;
      if (auto found = e.params.find("option"); found != e.params.end() && found->second.is_string())
        option = found->second.get<std::string>();
      current = cropped(
          {LookPipeline::filter(current.image, f, std::string(key), e.number("amount", at, 0.5), option, frameIndex),
           everywhere},
          image.extent);
    } else if (e.name == "mask") {
      // Masks are gathered here and used after the loop, so a mask limits the whole list, wherever
      // it stands in it.
      masks.push_back(&e);
    }
  }
  if (masks.empty()) return cropped(current, B);
  GLImage combined = mask(*masks[0], at, B);
  // Several masks join by maximum, so a pixel inside one of them counts as inside. The picture
  // with effects is then blended with the one that came in, which still shows outside the masks;
  // hence the union of both extents.
  for (size_t i = 1; i < masks.size(); ++i) combined = f.join(Filters::Join::maximum, mask(*masks[i], at, B), combined);
  Layer effected = cropped(current, B);
  return cropped(
      {f.blendWithMask(pictureOf(effected), pictureOf(image), combined), unite(effected.extent, image.extent)}, B);
}

Compositor::Layer Compositor::pixelGrid(const Layer& picture, const PixelGrid::Drawing& grid, const Rect& B,
                                        const Layer* base) {
  Filters& f = filters();
  if (!gridTextures_[0]) glGenTextures(2, gridTextures_);
  // Made first: making it draws, which would unbind this pass's program.
  const GLImage& empty = clear();
  GLImage out = f.target();
  uploadPlane(gridTextures_[0], grid.cols, grid.rows, grid.mask.data(), grid.cols, GL_RED, 1);
  // The lines of a shape are one drawing for every frame: uploaded once.
  if (grid.lines && grid.lines != gridLines_) {
    uploadPlane(gridTextures_[1], grid.lines->width, grid.lines->height, grid.lines->rgba.data(), grid.lines->width * 4,
                GL_RGBA, 4);
    gridLines_ = grid.lines;
  }
  unsigned p = f.program("kvPixelGrid", pixelGridBody);
  glUseProgram(p);
  setRect(p, "uBounds", B);
  glUniform2i(glGetUniformLocation(p, "uGrid"), grid.cols, grid.rows);
  glUniform1i(glGetUniformLocation(p, "uLines"), grid.lines ? 1 : 0);
  const bool onto = base && !base->image.empty();
  glUniform1i(glGetUniformLocation(p, "uOntoBase"), onto ? 1 : 0);
  // draw is given one picture, for unit 0, so the other three inputs go to units 1 to 3. uBase
  // gets the clear picture when there is no base, so the sampler has a texture even though
  // uOntoBase is 0.
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, onto ? base->image.texture() : empty.texture());
  glUniform1i(glGetUniformLocation(p, "uBase"), 3);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gridTextures_[0]);
  glUniform1i(glGetUniformLocation(p, "uIn1"), 1);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, gridTextures_[1]);
  glUniform1i(glGetUniformLocation(p, "uIn2"), 2);
  f.draw(p, out, {picture.image.empty() ? empty : picture.image});
  // Unit 0 is made active again because uploadPlane binds to whichever unit is active.
  glActiveTexture(GL_TEXTURE0);
  if (onto) return {out, unite(grid.lines ? B : picture.extent, base->extent)};
  return {out, grid.lines ? B : picture.extent};
}

GLImage Compositor::mask(const ClipEffect& e, std::optional<double> at, const Rect& B) {
  Filters& f = filters();
  Rect r = ClipRendering::maskRect(e, B, at);
  auto shape = e.params.find("shape");
  bool ellipse = shape != e.params.end() && shape->second.is_string() && shape->second.get<std::string>() == "ellipse";
  unsigned p = f.program("kvMask", maskBody);
  glUseProgram(p);
  setRect(p, "uRect", r);
  glUniform1i(glGetUniformLocation(p, "uEllipse"), ellipse ? 1 : 0);
  GLImage m = f.target();
  f.draw(p, m, {});
  // The default feather of 0.05 on a canvas whose short side is 1080 gives a blur of 0.05 × 1080 ×
  // 0.5 = 27 pixels. Inverting comes after, so the soft edge turns with the shape.
  double feather = e.number("feather", at, 0.05) * std::min(B.width, B.height) * 0.5;
  if (feather > 0.5) m = f.gaussianBlur(m, feather, true);
  auto invert = e.params.find("invert");
  if (invert != e.params.end() && invert->second.is_boolean() && invert->second.get<bool>()) m = f.invert(m);
  return m;
}

Compositor::Layer Compositor::card(const Layer& image, const ClipEffect& e, const Rect& B) {
  Filters& f = filters();
  Rect r = integral(intersect(image.extent, B));
  if (image.image.empty() || !(r.width > 2 && r.height > 2)) return image;
  double n = std::min(r.width, r.height);
  double rho = e.number("radius", std::nullopt, 0.2) * n;
  GLImage shape = f.roundedRectangle(r, rho, {1, 1, 1, 1});
  GLImage result = f.blendWithAlphaMask(image.image, clear(), shape);
  Rect extent = r;

  double edge = e.number("edge", std::nullopt, 0);
  std::optional<Color> edgeColor = colorOf(e.params, "edgeColor");
  std::optional<std::pair<double, Color>> stroke;
  // A readable edge colour wins over edge. On a short side of 1080 its line is 12.96 pixels wide,
  // against 8.64 for the white edge; neither falls below one pixel. The white is premultiplied, so
  // its alpha stands in all four channels.
  if (edgeColor)
    stroke = std::pair{std::max(n * 0.012, 1.0), *edgeColor};
  else if (edge > 0) {
    float a = static_cast<float>(std::min(edge * 0.5, 1.0));
    stroke = std::pair{std::max(n * 0.008, 1.0), Color{a, a, a, a}};
  }
  if (stroke) {
    double width = stroke->first;
    // The stroke is centred on its path. Moving the path in by half the width puts the line's
    // outer side on the card's border, and the corner radius shrinks by the same half so both
    // curves keep one centre.
    Rect inset{r.x + width / 2, r.y + width / 2, r.width - width, r.height - width};
    GLImage line = f.roundedRectangleStroke(inset, std::max(rho - width / 2, 0.0), width, stroke->second);
    result = f.join(Filters::Join::sourceOver, line, result);
  }

  double shadow = e.number("shadow", std::nullopt, 0);
  if (shadow > 0) {
    float a = static_cast<float>(shadow * 0.7);
    // The shadow is the card's shape with its colour set to zero and its alpha scaled by shadow ×
    // 0.7. It is shifted and blurred, by 54 pixels for a short side of 1080, and laid beneath. It
    // spreads past the card, so the extent grows to the canvas.
    GLImage dark = f.colorMatrix(shape, {Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, a}},
                                 Color{0, 0, 0, 0});
    dark = f.affine(dark, {1, 0, 0, 1, 0, n * 0.03});
    dark = f.gaussianBlur(dark, n * 0.05);
    result = f.join(Filters::Join::sourceOver, result, dark);
    extent = B;
  }
  if (std::optional<Color> background = colorOf(e.params, "background")) {
    result = f.join(Filters::Join::sourceOver, result, f.color(*background));
    extent = B;
  }
  return {result, intersect(extent, B)};
}

GLImage Compositor::compose(const MediaTime& time) {
  bool overBlack = false;
  GLImage frame = composeOver(time, overBlack);
  // composeOver leaves the black out when it can; here it is added, so callers get an opaque frame
  // on either path.
  if (!overBlack) return frame;
  return filters().join(Filters::Join::sourceOver, frame, filters().color({0, 0, 0, 1}));
}

GLImage Compositor::composeOver(const MediaTime& time, bool& overBlack) {
  Filters& f = filters();
  const VideoComposition& video = model_.video;
  const RenderInstruction* instruction = video.instructionAt(time);
  if (!instruction) throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  const RenderSettings& settings = *instruction->settings();
  const double t = time.seconds();
  const int64_t frame = ClipRendering::frameIndex(t, settings.fps);
  const Rect R{0, 0, double(f.width()), double(f.height())};
  // Turns the settings' pixels into this canvas's: 960 wide for settings of 1920 gives 0.5. A
  // width of 0 is read as 1 to keep the division finite.
  const double scale = R.width / std::max<double>(double(settings.width), 1);
  if (model_.hasLook)
    throw unavailable("The film look is drawn by a look of the caller’s, which a render worker can’t reach yet.");

  // The frame lies over opaque black; the black is drawn only when a blend
  // or the look needs it, else the encoding adds it.
  Layer base;
  bool lazy = true;
  // Puts opaque black under what has been drawn, at most once: lazy turns false and later calls
  // return at once.
  auto solid = [&] {
    if (!lazy) return;
    base = base.image.empty() ? Layer{f.color({0, 0, 0, 1}), R}
                              : Layer{f.join(Filters::Join::sourceOver, base.image, f.color({0, 0, 0, 1})), R};
    lazy = false;
  };
  auto onto = [&](const Layer& picture, const std::string& blend) {
    // These blends read the colour below, so it must be the real, opaque one. A normal laying may
    // wait: laying pictures over each other and then over black gives the same as starting from
    // black.
    if (blend == "screen" || blend == "multiply" || blend == "overlay" || blend == "add") solid();
    base = cropped(blended(blend, picture, base), R);
  };
  std::vector<std::vector<const RenderLayer*>> groups;
  for (const RenderLayer& layer : instruction->layers()) {
    if (!(layer.start - 1e-6 <= t && t < layer.end - 1e-6)) continue;
    // Neighbours in the list on the same lane and on the same side of the look form a group, so a
    // transition joins its clips before the lane is laid over the others. Layers of a lane that
    // are not next to each other stay apart.
    if (!groups.empty() && groups.back().back()->clip.layer == layer.clip.layer &&
        groups.back().back()->aboveLook == layer.aboveLook)
      groups.back().push_back(&layer);
    else
      groups.push_back({&layer});
  }

  std::optional<std::string> baseAsset;
  bool baseKnown = false;
  std::vector<std::pair<Layer, std::string>> above;
  for (const auto& group : groups) {
    Layer picture;
    const RenderLayer& only = *group.front();
    // A lone clip laid plainly over what is below may leave its pixel grid to the laying.
    deferred_.reset();
    mayDefer_ = group.size() == 1 && only.trackEffects.empty() && !only.aboveLook &&
                (only.clip.layer == 0 || !only.clip.blend || *only.clip.blend == "normal") &&
                !(only.clip.transition && only.clip.transition->before + only.clip.transition->after > 0);
    for (const RenderLayer* layer : group) {
      Source source = sourceOf(*layer, time);
      Layer drawn = renderLayer(*layer, source, t, frame, scale);
      // The flag holds for the first layer's own effects; the rest of the group and the track
      // effects must draw their grids at once.
      mayDefer_ = false;
      const Clip& clip = layer->clip;
      const std::optional<ClipTransition>& in = clip.transition;
      double c = clip.start.timescale >= 1 ? clip.start.seconds() : std::nan("");
      double b = in ? in->before : 0, a = in ? in->after : 0;
      bool joined = false;
      // The transition spans the clip's start: with 0.5 s on both sides of 10 s it covers 9.5 to
      // 10.5, and progress is 0.5 at 10. A NaN start fails the comparisons, and the clip is laid
      // plainly.
      if (in && in->source && !in->isDip() && b + a > 0 && (c - b) - 1e-9 <= t && t < c + a - 1e-9) {
        try {
          std::shared_ptr<ShaderProgram> program = shaders_.program(*in->source, ShaderKind::transition);
          double progress = (t - (c - b)) / (b + a);
          progress = progress > 0 ? std::min(progress, 1.0) : 0.0;
          std::vector<float> values = ShaderSource::transitionValues(program->signature().params, in->params, progress);
          const GLImage& from = picture.image.empty() ? clear() : picture.image;
          const GLImage& to = drawn.image.empty() ? clear() : drawn.image;
          picture = {program->apply(f, from, &to, values), R};
          joined = true;
        } catch (const KorvessanError&) {
          // Drawn over what is there, as if it had no transition.
        }
      } else if (in && in->type == "dissolve" && b + a > 0 && t < c + a) {
        // The fade has already weighted both pictures. For white at 0.3 and 0.7 adding gives 1,
        // while laying one over the other gives 0.7 + 0.3 × 0.3 = 0.79 and would let the
        // background through. mixAt and drawMix add as well.
        picture = blended("add", drawn, picture);
        joined = true;
      }
      if (!joined) picture = blended("normal", drawn, picture);
      if (clip.layer == 0 && clip.range().contains(time)) {
        // The last clip of layer 0 that covers the moment gives the scene for the look, even one
        // without an asset.
        baseAsset = clip.assetID;
        baseKnown = true;
      }
    }
    const RenderLayer& last = *group.back();
    if (deferred_) {
      // Taken out of the member before drawing so that no later lane finds it. With pictures on
      // both sides the grid and the laying share one pass; otherwise the grid is drawn alone and
      // laid as usual.
      PixelGrid::Drawing grid = std::move(*deferred_);
      deferred_.reset();
      if (!base.image.empty() && !picture.image.empty()) {
        base = cropped(pixelGrid(picture, grid, R, &base), R);
        continue;
      }
      picture = pixelGrid(picture.image.empty() ? Layer{clear(), R} : picture, grid, R);
    }
    // Track effects come from the group's last layer and run on the joined picture. Their values
    // are read at film time t, as the group has no single source time.
    if (!last.trackEffects.empty()) picture = applyEffects(last.trackEffects, cropped(picture, R), t, frame, R, scale);
    std::string blend = last.clip.layer == 0 || !last.clip.blend ? "normal" : *last.clip.blend;
    if (last.aboveLook)
      above.emplace_back(picture, blend);
    else
      onto(picture, blend);
  }

  if (settings.looks) {
    std::optional<std::string> scene;
    if (baseKnown && baseAsset && !settings.looks->sceneForAsset.empty()) {
      auto found = settings.looks->sceneForAsset.find(*baseAsset);
      if (found != settings.looks->sceneForAsset.end()) scene = found->second;
    }
    if (std::optional<LookSettings> look = settings.looks->look.look(scene); look && !look->isNone()) {
      // The look works on an opaque frame, so the black goes in first. Layers above the look are
      // added afterwards and keep their own colours.
      solid();
      base.image = LookPipeline::apply(*look, f, base.image, frame);
    }
  }
  for (const auto& [picture, blend] : above) onto(picture, blend);
  if (base.image.empty()) solid();
  // True while the black has not been drawn; the caller must then add it or ask the encoding to.
  overBlack = lazy;
  return base.image;
}

Compositor::Picture Compositor::draw(const MediaTime& time, int64_t maxDimension, int bands) {
  bands = bands == 4 ? 4 : 3;
  stages_ = {};
  const double began = RenderStages::now();
  // Drawing is what the other stages leave of the whole.
  auto drawn = [&](double from) { stages_.draw = from - began - stages_.decode; };
  if (plainDrawing_ && filters_) {
    const int W = filters_->width(), H = filters_->height();
    // The CPU paths write at canvas size, so they serve when nothing is to be shrunk: a 1920 ×
    // 1080 canvas held to 1280 gives 0.667 and goes to the passes. Larger limits do not enlarge,
    // as 1 is the ceiling.
    if (std::min({1.0, double(maxDimension) / W, double(maxDimension) / H}) >= 1) {
      if (std::optional<Plain> plain = plainAt(time)) {
        Picture out;
        out.width = W;
        out.height = H;
        out.bands = bands;
        out.rgb.resize(static_cast<size_t>(W) * H * bands);
        PlainPicture::draw(plain->frame, plain->coding, plain->placement, W, H, bands, out.rgb.data(),
                           static_cast<size_t>(W) * bands);
        drawn(RenderStages::now());
        return out;
      }
      if (std::optional<Mix> mix = mixAt(time)) {
        Picture out;
        if (drawMix(*mix, time, bands, out)) {
          drawn(RenderStages::now());
          return out;
        }
      }
    }
  }
  bool overBlack = false;
  GLImage frame = composeOver(time, overBlack);
  const int W = frame.width(), H = frame.height();
  const double composed = RenderStages::now();
  drawn(composed);
  std::vector<uint8_t> rgba = filters().encode709(frame, overBlack);
  const double read = RenderStages::now();
  stages_.readBack = read - composed;
  // The rest of this call turns and scales the rows.
  struct Scaled {
    // The destructor writes the time, so both returns below and a throw are measured.
    RenderStages& stages;
    double from;
    ~Scaled() { stages.scale = RenderStages::now() - from; }
  } scaled{stages_, read};
  const size_t stride = static_cast<size_t>(W) * 4;
  double fit = std::min({1.0, double(maxDimension) / W, double(maxDimension) / H});
  Picture out;
  out.bands = bands;
  if (fit >= 1 && bands == 4) {
    // Rows leave from the top, as they are.
    out.width = W;
    out.height = H;
    out.rgb.resize(rgba.size());
    for (int y = 0; y < H; ++y)
      std::memcpy(&out.rgb[static_cast<size_t>(H - 1 - y) * stride], &rgba[static_cast<size_t>(y) * stride], stride);
    return out;
  }
  // Rows leave from the top.
  std::vector<uint8_t> rows(rgba.size());
  for (int y = 0; y < H; ++y)
    std::memcpy(&rows[static_cast<size_t>(H - 1 - y) * stride], &rgba[static_cast<size_t>(y) * stride], stride);

  // A side does not fall to 0: a 4000 × 1 strip held to 1000 has a height of 0.25, which rounds to
  // 0 and is raised to 1.
  out.width = std::max(1, static_cast<int>(std::lround(W * fit)));
  out.height = std::max(1, static_cast<int>(std::lround(H * fit)));
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * bands);
  // Shrinking averages the area under an output pixel. At full size the context merely drops the
  // alpha byte, so it copies points.
  SwsContext* sws =
      sws_getContext(W, H, AV_PIX_FMT_RGBA, out.width, out.height, bands == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24,
                     fit < 1 ? SWS_AREA : SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws)
    throw Shortage::memoryTight() ? Shortage::ofMemory()
                                  : KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  const uint8_t* src[4] = {rows.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {W * 4, 0, 0, 0};
  scalePacked(sws, src, srcStride, H, out.rgb.data(), out.width, out.height, bands);
  sws_freeContext(sws);
  return out;
}

bool Compositor::drawMix(const Mix& mix, const MediaTime& time, int bands, Picture& out) {
  const int W = filters_->width(), H = filters_->height();
  const size_t pixels = static_cast<size_t>(W) * H;
  // Each picture's light is taken before the next is decoded: two clips of
  // one track share a decoder, whose frame the next decode replaces.
  mixLight_.resize(pixels * 3);
  bool first = true;
  for (const Mix::Layer& layer : mix.layers) {
    // The picture is placed even at opacity 0, so a frame that cannot be drawn here still sends
    // the whole mix to the passes.
    std::optional<Plain> plain = placed(*layer.layer, time);
    if (!plain) return false;
    if (layer.opacity <= 0) continue;
    // The first picture is the sum so far; later ones are added to it.
    std::vector<float>& into = first ? mixLight_ : layerLight_;
    into.resize(pixels * 3);
    PlainPicture::light(plain->frame, plain->coding, plain->placement, W, H, into.data());
    const float o = layer.opacity;
    float* sum = mixLight_.data();
    const float* add = layerLight_.data();
    const bool adding = !first;
    // The first picture at full opacity is already the sum and needs no further work. Otherwise
    // the lambda writes just the floats of the rows it is handed, so bands of rows can be worked
    // separately.
    if (adding || o != 1)
      PlainPicture::rows(H, [&](int from, int to) {
        const size_t begin = size_t(from) * W * 3, end = size_t(to) * W * 3;
        if (adding)
          for (size_t i = begin; i < end; ++i) sum[i] += add[i] * o;
        else
          for (size_t i = begin; i < end; ++i) sum[i] *= o;
      });
    first = false;
  }
  // first is still true when no picture had any opacity; the buffer may then hold light from an
  // earlier frame, and black is written over it.
  if (first) std::fill(mixLight_.begin(), mixLight_.end(), 0.0f);
  out.width = W;
  out.height = H;
  out.bands = bands;
  out.rgb.resize(pixels * bands);
  const LightCube* cube = mix.cube.get();
  float* light = mixLight_.data();
  uint8_t* rgb = out.rgb.data();
  // Over black, as the frame is written out: the light clipped and coded.
  PlainPicture::rows(H, [&](int from, int to) {
    const size_t start = size_t(from) * W, count = size_t(to - from) * W;
    if (cube) cube->apply(light + start * 3, count);
    PlainPicture::coded(light + start * 3, count, bands, rgb + start * bands);
  });
  return true;
}

std::pair<int, int> Compositor::drawPlanes(const MediaTime& time, std::vector<uint8_t>& out) {
  stages_ = {};
  const double began = RenderStages::now();
  if (plainDrawing_)
    if (std::optional<Plain> plain = plainAt(time)) {
      const int W = filters_->width(), H = filters_->height();
      out.resize(Filters::planesSize(W, H));
      // The planes are made straight from the frame when planesAtOwnSize accepts it; otherwise the
      // frame goes through RGB in plainRGB_, a member so that its memory is reused. Mixes are not
      // tried here and take the passes.
      if (!PlainPicture::planesAtOwnSize(plain->frame, plain->coding, plain->placement, W, H,
                                         Filters::planesLineSize(W), out.data())) {
        plainRGB_.resize(static_cast<size_t>(W) * H * 3);
        PlainPicture::draw(plain->frame, plain->coding, plain->placement, W, H, 3, plainRGB_.data(),
                           static_cast<size_t>(W) * 3);
        PlainPicture::planes(plainRGB_.data(), W, H, Filters::planesLineSize(W), out.data());
      }
      stages_.draw = RenderStages::now() - began - stages_.decode;
      return {W, H};
    }
  bool overBlack = false;
  GLImage frame = composeOver(time, overBlack);
  const double composed = RenderStages::now();
  stages_.draw = composed - began - stages_.decode;
  out.resize(Filters::planesSize(frame.width(), frame.height()));
  filters().encode709Planes(frame, overBlack, out.data());
  stages_.readBack = RenderStages::now() - composed;
  return {frame.width(), frame.height()};
}

}  // namespace korvessan
