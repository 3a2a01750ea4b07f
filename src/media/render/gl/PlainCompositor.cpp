/*
 * Draws one video frame at a given time on the GPU and returns it as packed RGB bytes. Each
 * picture or colour becomes a recipe that one shader program draws into a half-float target
 * holding premultiplied linear light; a second program encodes that target to eight bits, which
 * are read back and shrunk on the CPU. The model has to be loaded before drawing, since layers,
 * tracks and settings are looked up in it. Image textures and decoders are kept between frames,
 * while the three plane textures and both targets are reused. GL calls rely on the context current
 * when the compositor was built.
 */
#include "media/render/gl/PlainCompositor.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/gl/GLDevice.hpp"

#include <GLES3/gl32.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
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

// Target rows are stored top row first: gl_FragCoord.y counts down the picture.
const char* layerSource = R"(#version 320 es
precision highp float;
uniform int uSource;          // 0 colour, 1 RGBA texture, 2 Y'CbCr planes
uniform vec4 uColor;          // linear, premultiplied
uniform highp sampler2D uPlane0;
uniform highp sampler2D uPlane1;
uniform highp sampler2D uPlane2;
uniform mat3 uInverse;        // target pixels to source pixels
uniform vec2 uSize;           // source extent in pixels
uniform int uTransfer;        // 0 sRGB, 1 Rec. 709
uniform vec2 uKrKb;
uniform int uFullRange;
uniform int uClamp;
uniform float uOpacity;
out vec4 outColor;

float from709(float v) { return v < 0.081 ? v / 4.5 : pow((v + 0.099) / 1.099, 1.0 / 0.45); }
float fromSRGB(float v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }

void main() {
  if (uSource == 0) { outColor = uColor * uOpacity; return; }
  vec2 p = (uInverse * vec3(gl_FragCoord.xy, 1.0)).xy;
  if (uClamp == 0 && (p.x < 0.0 || p.y < 0.0 || p.x >= uSize.x || p.y >= uSize.y)) discard;
  vec2 uv = p / uSize;
  vec3 rgb;
  float a = 1.0;
  if (uSource == 1) {
    vec4 c = texture(uPlane0, uv);
    rgb = c.rgb;
    a = c.a;
  } else {
    float y = texture(uPlane0, uv).r;
    float cb = texture(uPlane1, uv).r;
    float cr = texture(uPlane2, uv).r;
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
  a *= uOpacity;
  outColor = vec4(rgb * a, a);
}
)";

// Second pass: turns the work target's premultiplied linear light into opaque Rec. 709 codes.
// Colour is divided by alpha first, with black where alpha is zero to avoid dividing by it, and
// clamped before the curve because pow is undefined for negative input. Light 0.5 becomes 1.099 ×
// 0.732 − 0.099 ≈ 0.7055, which is stored as code 180. texelFetch reads the pixel at the same
// position, so both targets must have the same size.
const char* encodeSource = R"(#version 320 es
precision highp float;
uniform highp sampler2D uFrame;
out vec4 outColor;
float to709(float l) { return l < 0.018 ? 4.5 * l : 1.099 * pow(l, 0.45) - 0.099; }
void main() {
  vec4 c = texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0);
  vec3 rgb = clamp(c.a > 0.0 ? c.rgb / c.a : vec3(0.0), 0.0, 1.0);
  outColor = vec4(to709(rgb.r), to709(rgb.g), to709(rgb.b), 1.0);
}
)";

// Throws instead of returning 0, unlike the three-argument overload in GLDevice.hpp, because these
// sources are built in and no caller could carry on without them. The driver's log is cut to 2047
// characters and goes into the error.
unsigned compileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    throw KorvessanError("render_failed", std::string("The renderer's own shader did not compile: ") + log);
  }
  return shader;
}

unsigned linkProgram(const char* fragment) {
  GLuint program = glCreateProgram();
  GLuint vs = compileShader(GL_VERTEX_SHADER, fullFrameVertexSource);
  GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; it lives until the program that uses it is deleted,
  // so the program handle is the only one left to look after.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) throw KorvessanError("render_failed", "The renderer's own shader did not link.");
  return program;
}

// Applies inner first, then outer, so the argument order matters. With outer scaling by 2 and
// inner moving by 5, tx is 2 × 5 = 10; the other way round it would stay 5.
Affine compose(const Affine& outer, const Affine& inner) {
  // outer ∘ inner
  return Affine{outer.a * inner.a + outer.c * inner.b,
                outer.b * inner.a + outer.d * inner.b,
                outer.a * inner.c + outer.c * inner.d,
                outer.b * inner.c + outer.d * inner.d,
                outer.a * inner.tx + outer.c * inner.ty + outer.tx,
                outer.b * inner.tx + outer.d * inner.ty + outer.ty};
}

// Solves the 2×2 part by its determinant, then picks the translation that cancels the original
// one. For a scale of 2 with tx 10, det is 4, a becomes 0.5 and tx becomes −5, so target x 10 maps
// back to source x 0. A determinant that is not finite or is nearly zero gives nullopt, which
// drawRecipe takes as nothing to draw.
std::optional<Affine> inverted(const Affine& m) {
  double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  Affine r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  r.tx = -(r.a * m.tx + r.c * m.ty);
  r.ty = -(r.b * m.tx + r.d * m.ty);
  return r;
}

// Builds the refusal but does not throw it; draw() throws. `what` is placed in the middle of a
// sentence, so it needs its article, as in "a crop".
KorvessanError unavailable(const std::string& what) {
  return KorvessanError("render_unavailable",
                        "This frame needs " + what + ", which this copy of Korvessan can’t draw yet.");
}

// Half open, so a time on the border between two windows falls only in the later one.
bool inWindow(double t, double from, double to) {
  return from <= t && t < to;
}

// What of the layer at t the plain path cannot draw; none when it can.
std::optional<std::string> needs(const RenderLayer& layer, double t) {
  // Checks run in a fixed order and the first hit is the one named, so a layer with both a LUT and
  // an effect reports the LUT.
  if (layer.lut) return "a camera LUT";
  if (layer.grade != ColorGrade{}) return "a colour grade";
  for (const ClipEffect& effect : layer.clip.effects.value_or(std::vector<ClipEffect>{})) {
    // Any effect refuses the frame; a transform with a non-zero crop edge just gets a more exact
    // name. The loop returns on its first pass, so the first effect in the list decides the
    // wording.
    if (effect.name == "transform") {
      for (const char* edge : {"crop.l", "crop.r", "crop.t", "crop.b"})
        if (effect.number(edge, std::nullopt, 0) != 0) return "a crop";
    }
    return "an effect";
  }
  if (!layer.trackEffects.empty()) return "an effect";
  const Clip& clip = layer.clip;
  double c = clip.start.seconds(), e = clip.end().seconds();
  // The clip's own transition acts around its start c. A dip counts only from c onwards; other
  // kinds also reach back before it. With c = 10 and before and after both 0.5, a dip is active
  // from 10 to 10.5 and any other kind from 9.5 to 10.5. The 1e-9 keeps a time that rounds just
  // under the first edge inside.
  if (const auto& in = clip.transition) {
    bool active = in->isDip() ? in->after > 0 && inWindow(t, c - 1e-9, c + in->after)
                              : in->before + in->after > 0 && inWindow(t, c - in->before - 1e-9, c + in->after);
    if (active) return "a transition";
  }
  // The mirror case around the clip's end e: a dip covers only the stretch before e, other kinds
  // run on past it. A transition with no length is never active.
  if (const auto& out = layer.outgoing) {
    bool active = out->isDip() ? out->before > 0 && inWindow(t, e - out->before, e)
                               : out->before + out->after > 0 && inWindow(t, e - out->before, e + out->after);
    if (active) return "a transition";
  }
  // A blend mode matters only above layer 0, so one set on a base clip does not refuse the frame.
  if (clip.layer != 0 && clip.blend && *clip.blend != "normal") return "a blend mode";
  return std::nullopt;
}

// Red and blue luma weights of a Y'CbCr matrix. Green is not stored: the shader takes it as 1 − kr
// − kb, for BT.709 1 − 0.2126 − 0.0722 = 0.7152.
struct Matrix {
  float kr, kb;
};

Matrix matrixOf(const AVFrame* frame) {
  switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
      return {0.2126f, 0.0722f};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return {0.2627f, 0.0593f};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return {0.299f, 0.114f};
    // Tags not listed above land here too, so for them the height decides as well.
    default:
      // Untagged: HD is BT.709, smaller pictures BT.601.
      return frame->height >= 720 ? Matrix{0.2126f, 0.0722f} : Matrix{0.299f, 0.114f};
  }
}

// Formats with three separate 8-bit planes, which can go to the GPU as they are and be converted
// in the shader. draw() has everything else converted to RGBA first. A format added here must keep
// Y', Cb and Cr in data[0], data[1] and data[2], one byte a sample.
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

// Replaces the texture's whole storage, so one texture can take pictures of changing size. It
// binds on whichever unit is active and leaves the texture bound there; drawRecipe binds its own
// textures again before drawing.
void uploadPlane(unsigned texture, int width, int height, const uint8_t* data, int stride, GLenum format,
                 int bytesPerPixel) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Decoder rows are often padded, and the row length, counted in pixels, makes GL skip the
  // padding. A plane 1080 wide with a stride of 1088 would otherwise slant by 8 pixels a row. It
  // is reset below so that later uploads are not read with this stride.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
  GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, format, GL_UNSIGNED_BYTE, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The default minifying filter expects mipmaps; without them the texture would be incomplete and
  // would not sample properly. Clamping to the edge stops linear reads at the border from mixing
  // in the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Everything drawRecipe needs for one pass. The textures are borrowed: they belong to planes_ or
// imageTextures_, and a recipe never deletes them.
struct PlainCompositor::Recipe {
  // The order is part of the contract with the shader: the value is cast to int and sent as
  // uSource, so color, rgba and planes must stay 0, 1 and 2.
  enum class Source { color, rgba, planes } source = Source::color;
  // Linear and premultiplied, as the shader expects; the default is opaque black, which draw()
  // uses as its base.
  std::array<float, 4> color{0, 0, 0, 1};
  // An rgba source uses only the first; planes uses all three, in the order Y', Cb, Cr.
  unsigned textures[3] = {0, 0, 0};
  int width = 0, height = 0;  // the source's extent; endless for a colour
  Transfer transfer = Transfer::srgb;
  Matrix matrix{0.2126f, 0.0722f};
  bool fullRange = false;
  Affine placement;                        // source pixels to target pixels
  std::optional<std::array<int, 4>> crop;  // x, y, width, height in target pixels
  bool clamp = false;
  float opacity = 1;
};

PlainCompositor::PlainCompositor() {
  layerProgram_ = linkProgram(layerSource);
  encodeProgram_ = linkProgram(encodeSource);
  glGenVertexArrays(1, &vertexArray_);
  glGenTextures(3, planes_);
}

// The same context must still be current here, since these names mean nothing in another one.
PlainCompositor::~PlainCompositor() {
  for (auto& [image, texture] : imageTextures_) glDeleteTextures(1, &texture);
  glDeleteTextures(3, planes_);
  // The targets are made by the first ensureTargets call, so they may still be 0 if nothing was
  // drawn.
  if (workTexture_) glDeleteTextures(1, &workTexture_);
  if (outTexture_) glDeleteTextures(1, &outTexture_);
  if (workFramebuffer_) glDeleteFramebuffers(1, &workFramebuffer_);
  if (outFramebuffer_) glDeleteFramebuffers(1, &outFramebuffer_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteProgram(layerProgram_);
  glDeleteProgram(encodeProgram_);
}

void PlainCompositor::load(WorkerModel::Model model) {
  // Textures are keyed by the image's address, and a new model may put a different image at an old
  // address, so the cache cannot outlive the model.
  for (auto& [image, texture] : imageTextures_) glDeleteTextures(1, &texture);
  imageTextures_.clear();
  // Decoders of files the new model still reads are kept for sequential reads.
  std::map<int32_t, std::unique_ptr<FrameDecoder>> kept;
  for (auto& [id, decoder] : decoders_) {
    // Compares the old model with the new one, so model_ must not be replaced until this loop is
    // done. A decoder survives only if its track id is in both with the same file and stream; the
    // others are destroyed when the map is overwritten.
    const CompositionTrack* before = model_.track(id);
    const CompositionTrack* after = model.track(id);
    if (before && after && before->file == after->file && before->stream == after->stream)
      kept[id] = std::move(decoder);
  }
  decoders_ = std::move(kept);
  model_ = std::move(model);
}

// Uploads an image the first time it is drawn and returns the same texture until the next load().
// The pixels are taken as tightly packed RGBA, four bytes a pixel.
unsigned PlainCompositor::textureFor(const LayerImage* image) {
  auto found = imageTextures_.find(image);
  if (found != imageTextures_.end()) return found->second;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadPlane(texture, image->width, image->height, image->rgba.data(), image->width * 4, GL_RGBA, 4);
  imageTextures_[image] = texture;
  return texture;
}

// Opens the track's decoder on first use. If opening throws, the slot stays empty and the next
// call tries again. The reference holds until load() drops the decoder.
FrameDecoder& PlainCompositor::decoderFor(const CompositionTrack& track) {
  auto& slot = decoders_[track.trackID];
  if (!slot) slot = std::make_unique<FrameDecoder>(track.file, track.stream);
  return *slot;
}

void PlainCompositor::ensureTargets(int width, int height) {
  if (width == targetWidth_ && height == targetHeight_) return;
  if (!workFramebuffer_) {
    glGenFramebuffers(1, &workFramebuffer_);
    glGenFramebuffers(1, &outFramebuffer_);
    glGenTextures(1, &workTexture_);
    glGenTextures(1, &outTexture_);
  }
  glBindTexture(GL_TEXTURE_2D, workTexture_);
  // Linear light needs more than eight bits in the shadows: light 0.001 would round to 0 of 255,
  // although it encodes to about code 1 in Rec. 709.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, workFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, workTexture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  glBindTexture(GL_TEXTURE_2D, outTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, outFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outTexture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  targetWidth_ = width;
  targetHeight_ = height;
}

// Draws into the framebuffer, viewport and blend state the caller has set. Only the scissor is
// changed, and it is switched off again at the end.
void PlainCompositor::drawRecipe(const Recipe& recipe) {
  GLuint p = layerProgram_;
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uSource"), static_cast<int>(recipe.source));
  glUniform4fv(glGetUniformLocation(p, "uColor"), 1, recipe.color.data());
  glUniform1f(glGetUniformLocation(p, "uOpacity"), recipe.opacity);
  if (recipe.source != Recipe::Source::color) {
    std::optional<Affine> inverse = inverted(recipe.placement);
    // This return comes before the scissor is enabled, so it leaves no state behind.
    if (!inverse) return;  // a picture squeezed to nothing draws nothing
    const Affine& m = *inverse;
    // Column-major 3×3: source = M × (x, y, 1).
    const float matrix[9] = {float(m.a), float(m.b), 0, float(m.c), float(m.d), 0, float(m.tx), float(m.ty), 1};
    glUniformMatrix3fv(glGetUniformLocation(p, "uInverse"), 1, GL_FALSE, matrix);
    glUniform2f(glGetUniformLocation(p, "uSize"), float(recipe.width), float(recipe.height));
    glUniform1i(glGetUniformLocation(p, "uTransfer"), recipe.transfer == Transfer::srgb ? 0 : 1);
    glUniform2f(glGetUniformLocation(p, "uKrKb"), recipe.matrix.kr, recipe.matrix.kb);
    glUniform1i(glGetUniformLocation(p, "uFullRange"), recipe.fullRange ? 1 : 0);
    glUniform1i(glGetUniformLocation(p, "uClamp"), recipe.clamp ? 1 : 0);
    const char* names[3] = {"uPlane0", "uPlane1", "uPlane2"};
    int count = recipe.source == Recipe::Source::planes ? 3 : 1;
    for (int i = 0; i < count; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, recipe.textures[i]);
      glUniform1i(glGetUniformLocation(p, names[i]), i);
    }
  }
  // Target row 0 is the top of the picture, so the crop's y goes to glScissor without being
  // flipped.
  if (recipe.crop) {
    glEnable(GL_SCISSOR_TEST);
    glScissor((*recipe.crop)[0], (*recipe.crop)[1], (*recipe.crop)[2], (*recipe.crop)[3]);
  }
  // No attributes are attached: the vertex stage works out its three corners from gl_VertexID.
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisable(GL_SCISSOR_TEST);
}

// Picks the active layers, refuses what it cannot draw, composes in linear light, encodes, reads
// back and scales. Throws render_unavailable for unsupported needs, missing_frame when a source
// has no picture at this time, and render_failed when there is no instruction or a buffer cannot
// be made.
PlainCompositor::Picture PlainCompositor::draw(const MediaTime& time, int64_t maxDimension) {
  const VideoComposition& video = model_.video;
  const RenderInstruction* instruction = video.instructionAt(time);
  if (!instruction) throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  const RenderSettings& settings = *instruction->settings();
  const double t = time.seconds();
  const int W = static_cast<int>(video.renderWidth), H = static_cast<int>(video.renderHeight);

  std::vector<const RenderLayer*> active;
  // Both ends are moved 1e-6 earlier, so a time that rounds just short of a cut already shows the
  // next layer. For layers 2 to 4 and 4 to 6, t = 3.9999995 picks only the second.
  for (const RenderLayer& layer : instruction->layers())
    if (layer.start - 1e-6 <= t && t < layer.end - 1e-6) active.push_back(&layer);

  // Everything is checked before anything is drawn or read.
  std::optional<std::string> baseAsset;
  bool baseKnown = false;
  for (const RenderLayer* layer : active) {
    if (auto what = needs(*layer, t)) throw unavailable(*what);
    // The base clip's asset decides which scene's look applies below. If several layer 0 clips
    // contain the time, the last one wins.
    if (layer->clip.layer == 0 && layer->clip.range().contains(time)) {
      baseAsset = layer->clip.assetID;
      baseKnown = true;
    }
  }
  if (model_.hasLook) throw unavailable("a look");
  if (settings.looks) {
    std::optional<std::string> scene;
    if (baseKnown && baseAsset && !settings.looks->sceneForAsset.empty()) {
      auto found = settings.looks->sceneForAsset.find(*baseAsset);
      if (found != settings.looks->sceneForAsset.end()) scene = found->second;
    }
    // With no scene found for the asset, the look is asked for with an empty scene; only a look
    // that does something refuses the frame.
    if (auto look = settings.looks->look.look(scene); look && !look->isNone()) throw unavailable("a look");
  }

  ensureTargets(W, H);
  // Needed even right after ensureTargets, which leaves the output framebuffer bound when it
  // rebuilds the targets.
  glBindFramebuffer(GL_FRAMEBUFFER, workFramebuffer_);
  glViewport(0, 0, W, H);
  // With blending off, the black base overwrites whatever the previous frame left, so it also
  // serves as the clear.
  glDisable(GL_BLEND);
  Recipe base;  // opaque black of endless extent, cropped to the frame
  base.crop = std::array<int, 4>{0, 0, W, H};
  drawRecipe(base);
  glEnable(GL_BLEND);
  // Source over for premultiplied colour: result = source + target × (1 − source alpha). White at
  // opacity 0.25 over the black base gives light 0.25 and alpha 0.25 + 0.75 = 1, so the target
  // stays opaque.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  for (const RenderLayer* layer : active) {
    Recipe recipe;
    int storedWidth = 0, storedHeight = 0;
    if (layer->image) {
      recipe.source = Recipe::Source::rgba;
      recipe.textures[0] = textureFor(layer->image.get());
      recipe.transfer = layer->image->transfer;
      storedWidth = layer->image->width;
      storedHeight = layer->image->height;
    } else {
      const CompositionTrack* track = layer->trackID ? model_.track(*layer->trackID) : nullptr;
      const CompositionSegment* segment = track ? track->segmentAt(time) : nullptr;
      std::optional<ExactTime> at = segment ? exactSourceTime(*segment, time) : std::nullopt;
      // A missing track, a time outside its segments and a time with no source time all end here,
      // so a gap is an error and not a black layer.
      if (!at) throw KorvessanError("missing_frame", "A source frame is unavailable for this edit.");
      FrameDecoder& decoder = decoderFor(*track);
      const AVFrame* frame = decoder.frameAt(*at);
      if (!frame) throw KorvessanError("missing_frame", "A source frame is unavailable for this edit.");
      storedWidth = frame->width;
      storedHeight = frame->height;
      recipe.transfer = Transfer::bt709;
      if (planarEightBit(frame->format)) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        // Chroma sizes round up, as the decoder stores them: a 4:2:0 frame 1919 wide has 960
        // chroma columns, where a plain shift would give 959 and lose the last.
        int cw = AV_CEIL_RSHIFT(frame->width, d->log2_chroma_w), ch = AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h);
        // Every video layer reuses these three textures, so each layer must be drawn before the
        // next one uploads; that is why drawRecipe is called inside this loop.
        uploadPlane(planes_[0], frame->width, frame->height, frame->data[0], frame->linesize[0], GL_RED, 1);
        uploadPlane(planes_[1], cw, ch, frame->data[1], frame->linesize[1], GL_RED, 1);
        uploadPlane(planes_[2], cw, ch, frame->data[2], frame->linesize[2], GL_RED, 1);
        recipe.source = Recipe::Source::planes;
        for (int i = 0; i < 3; ++i) recipe.textures[i] = planes_[i];
        recipe.matrix = matrixOf(frame);
        // The YUVJ formats are full range by definition, so they count as such even when the
        // frame's range tag is unset.
        recipe.fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
                           frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P ||
                           frame->format == AV_PIX_FMT_YUVJ440P;
      } else {
        LayerImage converted = uprightPicture(frame, 0);
        uploadPlane(planes_[0], converted.width, converted.height, converted.rgba.data(), converted.width * 4, GL_RGBA,
                    4);
        recipe.source = Recipe::Source::rgba;
        recipe.textures[0] = planes_[0];
      }
    }
    recipe.width = storedWidth;
    recipe.height = storedHeight;

    // Upright: the layer's transform, moved back to the origin.
    const Affine& turn = layer->transform;
    // The four corners are sent through the transform to find its bounding box. A quarter turn x'
    // = −y, y' = x of a 1920×1080 picture spans x from −1080 to 0 and y from 0 to 1920, so w is
    // 1080, h is 1920, and moving by 1080 in x brings it back to the origin.
    double xs[4], ys[4];
    const double cx[4] = {0, double(storedWidth), 0, double(storedWidth)};
    const double cy[4] = {0, 0, double(storedHeight), double(storedHeight)};
    for (int i = 0; i < 4; ++i) {
      xs[i] = turn.a * cx[i] + turn.c * cy[i] + turn.tx;
      ys[i] = turn.b * cx[i] + turn.d * cy[i] + turn.ty;
    }
    double minX = std::min({xs[0], xs[1], xs[2], xs[3]}), maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    double minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    double w = maxX - minX, h = maxY - minY;
    // Written as a negated test so that NaN is caught too. Only this layer is skipped; the rest of
    // the frame is still drawn.
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) continue;  // nothing to draw
    Affine upright = compose(Affine{1, 0, 0, 1, -minX, -minY}, turn);

    // Framing: fit shows the whole picture, fill covers the frame; offsets are
    // fractions of the frame, y downwards.
    const Framing& f = layer->framing;
    // An upright 1080×1920 picture in a 1920×1080 frame has ratios 1.78 and 0.5625. Fit takes
    // 0.5625, giving 607.5×1080 with x0 = 656.25; fill takes 1.78 and runs over the top and
    // bottom, where the crop cuts it off. An offsetX of 0.1 adds 192 pixels.
    double k = f.fit ? std::min(W / w, H / h) : std::max(W / w, H / h);
    double u = f.scale * k;
    double x0 = (W - w * u) / 2 + f.offsetX * W;
    double y0 = (H - h * u) / 2 + f.offsetY * H;
    recipe.placement = compose(Affine{u, 0, 0, u, x0, y0}, upright);
    recipe.crop = std::array<int, 4>{0, 0, W, H};
    recipe.opacity = static_cast<float>(std::clamp(f.opacity, 0.0, 1.0));
    drawRecipe(recipe);
  }
  glDisable(GL_BLEND);

  // Out of linear light into Rec. 709, eight bits.
  glBindFramebuffer(GL_FRAMEBUFFER, outFramebuffer_);
  glViewport(0, 0, W, H);
  glUseProgram(encodeProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, workTexture_);
  glUniform1i(glGetUniformLocation(encodeProgram_, "uFrame"), 0);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row 0 comes first, and it is the top row of the picture, so the bytes need no flipping.
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

  // The smaller ratio wins and 1.0 caps it: 1920×1080 with a limit of 640 gives a third, so
  // 640×360. The floor of 1 below keeps very thin pictures from rounding to nothing: 4000×1 with a
  // limit of 100 would otherwise have height 0.
  double fit = std::min({1.0, double(maxDimension) / W, double(maxDimension) / H});
  Picture out;
  out.width = std::max(1, static_cast<int>(std::lround(W * fit)));
  out.height = std::max(1, static_cast<int>(std::lround(H * fit)));
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  // Area scaling averages all source pixels under each output pixel when shrinking; at full size,
  // point sampling is enough because only the pixel layout changes, from RGBA to RGB.
  SwsContext* sws = sws_getContext(W, H, AV_PIX_FMT_RGBA, out.width, out.height, AV_PIX_FMT_RGB24,
                                   fit < 1 ? SWS_AREA : SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) throw KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  const uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {W * 4, 0, 0, 0};
  uint8_t* dst[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {out.width * 3, 0, 0, 0};
  sws_scale(sws, src, srcStride, 0, H, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

}  // namespace korvessan
