/*
 * Draws picture operations as full-frame fragment shader passes on RGBA16F textures, each giving
 * its result as a new GLImage. An operation fetches its program by name from the Filters' cache,
 * makes it current, sets its uniforms, takes a target texture and hands both to draw(), which
 * binds up to three inputs and draws three vertices. Targets come from a per-thread pool, and a
 * texture goes back there when the last GLImage sharing it dies. Pictures carry premultiplied
 * colour, so passes whose arithmetic is not a plain scaling divide by alpha first and multiply it
 * back. A frame ends in drawEncoded709, which writes 8-bit Rec. 709, read back as RGBA or packed
 * first into Y', Cb and Cr planes. All of it needs the GL context current.
 */
#include "media/render/gl/Filters.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "media/render/gl/ColorMath.hpp"

#include "media/render/gl/GLDevice.hpp"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Shared by every pass: reads outside a picture are transparent black, and
// bilinear reads are written out so that they agree with a CPU reading.
const char* fragmentHeader = R"(#version 320 es
precision highp float;
precision highp int;
precision highp sampler3D;
uniform highp sampler2D uIn0;
uniform highp sampler2D uIn1;
uniform highp sampler2D uIn2;
out vec4 outColor;

vec4 px(highp sampler2D s, ivec2 p) {
  ivec2 size = textureSize(s, 0);
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return vec4(0.0);
  return texelFetch(s, p, 0);
}
vec4 bilinear(highp sampler2D s, vec2 p) {
  vec2 q = p - 0.5;
  vec2 base = floor(q);
  vec2 f = q - base;
  ivec2 i = ivec2(base);
  vec4 bottom = mix(px(s, i), px(s, i + ivec2(1, 0)), f.x);
  vec4 top = mix(px(s, i + ivec2(0, 1)), px(s, i + ivec2(1, 1)), f.x);
  return mix(bottom, top, f.y);
}
vec4 here0() { return texelFetch(uIn0, ivec2(gl_FragCoord.xy), 0); }
vec4 here1() { return texelFetch(uIn1, ivec2(gl_FragCoord.xy), 0); }
vec4 here2() { return texelFetch(uIn2, ivec2(gl_FragCoord.xy), 0); }
vec3 straight(vec4 c) { return c.a > 0.0 ? c.rgb / c.a : vec3(0.0); }
float to709(float l) { return l < 0.018 ? 4.5 * l : 1.099 * pow(l, 0.45) - 0.099; }
float from709(float v) { return v < 0.081 ? v / 4.5 : pow((v + 0.099) / 1.099, 1.0 / 0.45); }
float roundedRectDistance(vec2 p, vec4 rect, float radius) {
  vec2 centre = rect.xy + rect.zw * 0.5;
  vec2 half_ = rect.zw * 0.5;
  float r = min(radius, min(half_.x, half_.y));
  vec2 d = abs(p - centre) - (half_ - vec2(r));
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}
#line 1
)";

// Throws instead of returning 0, so callers can use the name unchecked; the compile log travels in
// the message. The caller owns the shader and has to delete it.
unsigned compiled(GLenum kind, const std::string& source) {
  std::string log;
  unsigned shader = compileShader(kind, source, log);
  if (!shader) throw KorvessanError("render_failed", "The renderer's own shader did not compile: " + log);
  return shader;
}

// glUniform writes to the program in use, and `p` serves just to look the name up, so
// glUseProgram(p) must come before this and the setters below. A name the linker dropped gives
// location -1, which GL ignores.
void setFloat(unsigned p, const char* name, double v) {
  glUniform1f(glGetUniformLocation(p, name), static_cast<float>(v));
}
void setVec2(unsigned p, const char* name, double x, double y) {
  glUniform2f(glGetUniformLocation(p, name), static_cast<float>(x), static_cast<float>(y));
}
void setVec4(unsigned p, const char* name, const Color& c) {
  glUniform4fv(glGetUniformLocation(p, name), 1, c.data());
}
// The shaders receive x, y, width, height, and so work out the far corner as xy + zw.
void setFilterRect(unsigned p, const char* name, const Rect& r) {
  glUniform4f(glGetUniformLocation(p, name), float(r.x), float(r.y), float(r.width), float(r.height));
}
void setMat3(unsigned p, const char* name, const std::array<double, 9>& m) {
  // Row-major in, column-major out.
  float f[9];
  // For example m[1], row 0 and column 1, lands in f[3], the first entry of the second column.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) f[col * 3 + row] = static_cast<float>(m[row * 3 + col]);
  glUniformMatrix3fv(glGetUniformLocation(p, name), 1, GL_FALSE, f);
}

}  // namespace

namespace {

// Textures freed in one frame are drawn into again in the next: their
// storage is kept rather than allocated (and cleared) for every pass. Every
// pass writes each pixel of its target, so a kept texture shows nothing of
// what it held. Kept per thread and per context, since names belong to one.
struct KeptTextures {
  // The number of the current context generation. Each texture remembers the one it was made
  // under, and its deleter compares the two before pooling it.
  uint64_t context = 1;
  // Textures no GLImage holds at the moment, by exact width and height. Their storage is
  // immutable, so one can stand in only for a request of the same size.
  std::map<std::pair<int, int>, std::vector<unsigned>> free;
};
thread_local KeptTextures keptTextures;
// A limit for each size, not for the pool as a whole: with eight free textures of a size waiting,
// the next one released is deleted.
constexpr size_t keptPerSize = 8;

}  // namespace

// Empties the calling thread's pool and starts a new generation. Images still alive keep the old
// number, so their textures stay out of the pool when released and cannot be handed out under the
// new context.
void GLImage::contextChanged() {
  for (auto& [size, textures] : keptTextures.free)
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
  keptTextures.free.clear();
  ++keptTextures.context;
}

// Takes a texture of this exact size from the pool, or allocates one. With null `rgba` the content
// is undefined, possibly an earlier picture, so the caller must then write every pixel. Floats are
// read as four per pixel, bottom row first. The texture is left bound to the active unit.
GLImage GLImage::fromFloats(int width, int height, const float* rgba) {
  GLImage image;
  GLuint texture = 0;
  // Indexing creates an empty list for a size not met before, which then leads to the allocating
  // branch.
  std::vector<unsigned>& free = keptTextures.free[{width, height}];
  if (!free.empty()) {
    texture = free.back();
    free.pop_back();
    glBindTexture(GL_TEXTURE_2D, texture);
    // An earlier holder may have changed the wrap modes. GL_REPEAT is what a new texture starts
    // with, so reused and new ones behave alike.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, width, height);
  }
  if (rgba) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, rgba);
  }
  // The shared shader helpers fetch single texels and mix them by hand, so the sampler's own
  // filtering is not needed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The deleter runs when the last copy of the image goes. It captures the generation by value at
  // creation and compares it with that of the releasing thread, so an image should die on the
  // thread that made it.
  image.texture_ = std::shared_ptr<unsigned>(new unsigned(texture), [=, context = keptTextures.context](unsigned* t) {
    std::vector<unsigned>* back = nullptr;
    // The pool is looked up afresh here instead of keeping a reference from creation, since
    // contextChanged() may have cleared the map in between.
    if (context == keptTextures.context) back = &keptTextures.free[{width, height}];
    if (back && back->size() < keptPerSize)
      back->push_back(*t);
    else
      glDeleteTextures(1, t);
    delete t;
  });
  image.width_ = width;
  image.height_ = height;
  return image;
}

// Reads the picture back as four floats a pixel, bottom row first, waiting for the GPU to finish
// drawing it. It makes a framebuffer of its own because an image knows nothing of the Filters that
// drew it, and leaves framebuffer 0 bound.
std::vector<float> GLImage::floats() const {
  std::vector<float> out(static_cast<size_t>(width_) * height_ * 4);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture(), 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, out.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return out;
}

// `width` and `height` are the render size that target() without an argument uses. The vertex
// array gets no attributes: the passes draw three vertices with no buffer behind them.
Filters::Filters(int width, int height) : width_(width), height_(height) {
  glGenFramebuffers(1, &framebuffer_);
  glGenVertexArrays(1, &vertexArray_);
}

// Has to run with the context current. The three textures are made on first use, so a zero name
// means that their pass did not run.
Filters::~Filters() {
  if (encoded_) glDeleteTextures(1, &encoded_);
  if (cube_) glDeleteTextures(1, &cube_);
  if (packed_) glDeleteTextures(1, &packed_);
  for (auto& [name, p] : programs_) glDeleteProgram(p);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteFramebuffers(1, &framebuffer_);
}

unsigned Filters::program(const std::string& name, const std::string& body) {
  auto found = programs_.find(name);
  if (found != programs_.end()) return found->second;
  GLuint p = glCreateProgram();
  GLuint vs = compiled(GL_VERTEX_SHADER, fullFrameVertexSource);
  GLuint fs = 0;
  try {
    fs = compiled(GL_FRAGMENT_SHADER, std::string(fragmentHeader) + body);
  } catch (...) {
    // Nothing else owns the vertex shader and the program yet, so they are freed before the error
    // goes on.
    glDeleteShader(vs);
    glDeleteProgram(p);
    throw;
  }
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; the driver frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    throw KorvessanError("render_failed", "The renderer's own shader did not link.");
  }
  // Stored only after a successful link, so a failed name is tried again at the next call rather
  // than returning a dead program.
  programs_[name] = p;
  return p;
}

// A target of the render size, whatever size the inputs have. Its content is undefined until a
// pass has drawn all of it.
GLImage Filters::target() {
  return GLImage::fromFloats(width_, height_, nullptr);
}

// A target as large as `like`, for passes that also run on pictures shrunk below the render size,
// such as those of the blurs.
GLImage Filters::target(const GLImage& like) {
  return GLImage::fromFloats(like.width(), like.height(), nullptr);
}

void Filters::clearToTransparent(const GLImage& image) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.texture(), 0);
  glViewport(0, 0, image.width(), image.height());
  // A scissor box limits glClear, while the viewport does not, so a box left on would keep old
  // pixels outside it.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Runs one pass with the uniforms already set on `p`. `out` must not be among the inputs, since
// reading a texture while drawing into it is undefined in GL. Inputs beyond the third are ignored.
// The framebuffer, program and vertex array stay bound afterwards.
void Filters::draw(unsigned p, const GLImage& out, const std::vector<GLImage>& inputs) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out.texture(), 0);
  // The driver's own buffers, under a limit on the address space, are the first to go.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw Shortage::memoryTight() ? Shortage::ofMemory()
                                  : KorvessanError("render_failed", "Cannot allocate a video render buffer.");
  glViewport(0, 0, out.width(), out.height());
  // The shader's value must replace what the target holds. Blending would mix in what a reused
  // texture showed before, and a scissor box would leave part of it standing.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Made current here as well, so that operations without uniforms can skip their own
  // glUseProgram.
  glUseProgram(p);
  const char* names[3] = {"uIn0", "uIn1", "uIn2"};
  for (size_t i = 0; i < inputs.size() && i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, inputs[i].texture());
    glUniform1i(glGetUniformLocation(p, names[i]), static_cast<GLint>(i));
  }
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Writes `c` as it is, so it has to be premultiplied already. It also supplies the transparent
// picture for cases with nothing to show.
GLImage Filters::color(const Color& c) {
  unsigned p = program("color", "uniform vec4 uColor; void main() { outColor = uColor; }");
  glUseProgram(p);
  setVec4(p, "uColor", c);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// Clears what lies outside `r` without moving or resizing the picture. Pixel centres are tested,
// with the far edges excluded: x 10 and width 4 keep columns 10 to 13, so two touching rectangles
// share no pixel. When the whole picture is kept, the result shares the input's texture.
GLImage Filters::crop(const GLImage& in, const Rect& r) {
  // A rectangle over the whole picture keeps every pixel: no pass.
  if (in.width() == width_ && in.height() == height_ && r.x <= 0 && r.y <= 0 && r.x + r.width >= in.width() &&
      r.y + r.height >= in.height())
    return in;
  unsigned p = program("crop", R"(
uniform vec4 uRect;
void main() {
  vec2 h = gl_FragCoord.xy;
  bool inside = h.x >= uRect.x && h.y >= uRect.y && h.x < uRect.x + uRect.z && h.y < uRect.y + uRect.w;
  outColor = inside ? here0() : vec4(0.0);
})");
  glUseProgram(p);
  setFilterRect(p, "uRect", r);
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Projects each pixel onto the line from `p0` to `p1` and holds the end colours beyond it. From
// (0,0) to (100,0), the pixel centre at x 25.5 gets t = 0.255. Coincident points would divide by
// zero, so they give `c0` everywhere.
GLImage Filters::linearGradient(Vec2 p0, Vec2 p1, const Color& c0, const Color& c1) {
  unsigned p = program("linearGradient", R"(
uniform vec2 uP0; uniform vec2 uP1; uniform vec4 uC0; uniform vec4 uC1;
void main() {
  vec2 d = uP1 - uP0;
  float len2 = dot(d, d);
  float t = len2 > 0.0 ? clamp(dot(gl_FragCoord.xy - uP0, d) / len2, 0.0, 1.0) : 0.0;
  outColor = mix(uC0, uC1, t);
})");
  glUseProgram(p);
  setVec2(p, "uP0", p0[0], p0[1]);
  setVec2(p, "uP1", p1[0], p1[1]);
  setVec4(p, "uC0", c0);
  setVec4(p, "uC1", c1);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// `c0` up to radius `r0`, `c1` from `r1`, and a ramp between them. `r1` may be the smaller one, as
// the signs cancel in the division. Equal radii give a hard edge instead of a division by zero.
GLImage Filters::radialGradient(Vec2 centre, double r0, double r1, const Color& c0, const Color& c1) {
  unsigned p = program("radialGradient", R"(
uniform vec2 uCentre; uniform float uR0; uniform float uR1; uniform vec4 uC0; uniform vec4 uC1;
void main() {
  float d = distance(gl_FragCoord.xy, uCentre);
  float t = uR1 != uR0 ? clamp((d - uR0) / (uR1 - uR0), 0.0, 1.0) : (d < uR0 ? 0.0 : 1.0);
  outColor = mix(uC0, uC1, t);
})");
  glUseProgram(p);
  setVec2(p, "uCentre", centre[0], centre[1]);
  setFloat(p, "uR0", r0);
  setFloat(p, "uR1", r1);
  setVec4(p, "uC0", c0);
  setVec4(p, "uC1", c1);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// Four squares meet at `centre`, and the one up and right of it has `c0`. GLSL's mod stays
// positive for negative cells (a sum of -1 gives 1), so the pattern runs on unbroken across the
// centre.
GLImage Filters::checkerboard(Vec2 centre, const Color& c0, const Color& c1, double squareWidth) {
  unsigned p = program("checkerboard", R"(
uniform vec2 uCentre; uniform vec4 uC0; uniform vec4 uC1; uniform float uWidth;
void main() {
  vec2 cell = floor((gl_FragCoord.xy - uCentre) / uWidth);
  outColor = mod(cell.x + cell.y, 2.0) == 0.0 ? uC0 : uC1;
})");
  glUseProgram(p);
  setVec2(p, "uCentre", centre[0], centre[1]);
  setVec4(p, "uC0", c0);
  setVec4(p, "uC1", c1);
  // The shader divides by the width, so zero and negative ones are raised to a tiny positive
  // value.
  setFloat(p, "uWidth", std::max(squareWidth, 1e-3));
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// Turns the signed distance to the outline into coverage: a pixel centre on the edge gets half the
// colour, one half a pixel inside gets all of it, one half a pixel outside none. The shader limits
// the radius to half the shorter side. Scaling all four channels keeps the colour premultiplied.
GLImage Filters::roundedRectangle(const Rect& r, double radius, const Color& c) {
  unsigned p = program("roundedRectangle", R"(
uniform vec4 uRect; uniform float uRadius; uniform vec4 uColor;
void main() {
  float d = roundedRectDistance(gl_FragCoord.xy, uRect, uRadius);
  outColor = uColor * clamp(0.5 - d, 0.0, 1.0);
})");
  glUseProgram(p);
  setFilterRect(p, "uRect", r);
  setFloat(p, "uRadius", std::max(radius, 0.0));
  setVec4(p, "uColor", c);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// The line is centred on the outline, half its width to each side. With width 2 the colour is full
// up to 0.5 pixels from the outline and fades to nothing at 1.5.
GLImage Filters::roundedRectangleStroke(const Rect& r, double radius, double lineWidth, const Color& c) {
  unsigned p = program("roundedRectangleStroke", R"(
uniform vec4 uRect; uniform float uRadius; uniform float uWidth; uniform vec4 uColor;
void main() {
  float d = abs(roundedRectDistance(gl_FragCoord.xy, uRect, uRadius)) - uWidth * 0.5;
  outColor = uColor * clamp(0.5 - d, 0.0, 1.0);
})");
  glUseProgram(p);
  setFilterRect(p, "uRect", r);
  setFloat(p, "uRadius", std::max(radius, 0.0));
  setFloat(p, "uWidth", std::max(lineWidth, 0.0));
  setVec4(p, "uColor", c);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

// Multiplies light by 2 to the power `ev`: 1 doubles it and -1 halves it. A plain gain acts alike
// on premultiplied and straight colour, so no division by alpha is needed. Values above 1 are
// kept.
GLImage Filters::exposure(const GLImage& in, double ev) {
  unsigned p = program("exposure", R"(
uniform float uGain;
void main() { vec4 c = here0(); outColor = vec4(c.rgb * uGain, c.a); })");
  glUseProgram(p);
  setFloat(p, "uGain", std::exp2(ev));
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

GLImage Filters::colorControls(const GLImage& in, double saturation, double brightness, double contrast) {
  unsigned p = program("colorControls", R"(
uniform float uSaturation; uniform float uBrightness; uniform float uContrast;
void main() {
  vec4 c = here0();
  vec3 rgb = straight(c) + uBrightness;
  rgb = (rgb - 0.5) * uContrast + 0.5;
  float luma = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
  rgb = mix(vec3(luma), rgb, uSaturation);
  outColor = vec4(rgb * c.a, c.a);
})");
  glUseProgram(p);
  setFloat(p, "uSaturation", saturation);
  setFloat(p, "uBrightness", brightness);
  setFloat(p, "uContrast", contrast);
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// The gains are worked out once on the CPU and then scale the premultiplied colour directly,
// leaving alpha alone.
GLImage Filters::temperatureAndTint(const GLImage& in, double temperature, double tint) {
  unsigned p = program("temperatureAndTint", R"(
uniform vec3 uGains;
void main() { vec4 c = here0(); outColor = vec4(c.rgb * uGains, c.a); })");
  glUseProgram(p);
  std::array<double, 3> g = whiteBalanceGains(temperature, tint);
  glUniform3f(glGetUniformLocation(p, "uGains"), float(g[0]), float(g[1]), float(g[2]));
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Each row holds the weights of straight red, green, blue and alpha for one output channel, and
// `bias` is added after them. The new alpha is clamped to 0..1 before the colour is multiplied by
// it; the colour itself may leave that range. A bias on colour therefore shows nothing where the
// new alpha is 0.
GLImage Filters::colorMatrix(const GLImage& in, const std::array<Color, 4>& rows, const Color& bias) {
  unsigned p = program("colorMatrix", R"(
uniform vec4 uR; uniform vec4 uG; uniform vec4 uB; uniform vec4 uA; uniform vec4 uBias;
void main() {
  vec4 c = here0();
  vec4 s = vec4(straight(c), c.a);
  vec4 o = vec4(dot(uR, s), dot(uG, s), dot(uB, s), dot(uA, s)) + uBias;
  float a = clamp(o.a, 0.0, 1.0);
  outColor = vec4(o.rgb * a, a);
})");
  glUseProgram(p);
  setVec4(p, "uR", rows[0]);
  setVec4(p, "uG", rows[1]);
  setVec4(p, "uB", rows[2]);
  setVec4(p, "uA", rows[3]);
  setVec4(p, "uBias", bias);
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Inverts the straight colour, so transparent pixels stay black and empty. Light above 1 turns
// negative, as nothing is clamped.
GLImage Filters::invert(const GLImage& in) {
  unsigned p = program("invert", R"(
void main() { vec4 c = here0(); outColor = vec4((vec3(1.0) - straight(c)) * c.a, c.a); })");
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// The curve is not linear, so it has to see straight colour: 0.25 stored at alpha 0.5 is encoded
// as 0.5. The result is premultiplied but no longer light, and fromRec709 has to follow before a
// pass that expects light.
GLImage Filters::toRec709(const GLImage& in) {
  unsigned p = program("toRec709", R"(
void main() {
  vec4 c = here0();
  vec3 s = straight(c);
  outColor = vec4(vec3(to709(s.r), to709(s.g), to709(s.b)) * c.a, c.a);
})");
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

GLImage Filters::fromRec709(const GLImage& in) {
  unsigned p = program("fromRec709", R"(
void main() {
  vec4 c = here0();
  vec3 s = straight(c);
  outColor = vec4(vec3(from709(s.r), from709(s.g), from709(s.b)) * c.a, c.a);
})");
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Reads each straight channel through points spaced evenly over 0..1, with straight lines between
// them. With 5 points, 0.6 gives x = 2.4, so points 2 and 3 are mixed by 0.4; at 1.0 the index is
// held at 3 and the fraction is 1, which gives point 4. Fewer than 2 points or more than the
// shader's 65 return the input unchanged.
GLImage Filters::curve(const GLImage& in, const std::vector<float>& points) {
  if (points.size() < 2 || points.size() > 65) return in;
  unsigned p = program("curve", R"(
uniform float uPoints[65];
uniform int uCount;
float through(float v) {
  float x = clamp(v, 0.0, 1.0) * float(uCount - 1);
  int i = min(int(floor(x)), uCount - 2);
  return mix(uPoints[i], uPoints[i + 1], x - float(i));
}
void main() {
  vec4 c = here0();
  vec3 s = straight(c);
  outColor = vec4(vec3(through(s.r), through(s.g), through(s.b)) * c.a, c.a);
})");
  glUseProgram(p);
  // Only the given points are uploaded. Entries left from a longer curve do no harm, because the
  // shader reads no index beyond uCount - 1.
  glUniform1fv(glGetUniformLocation(p, "uPoints"), static_cast<GLsizei>(points.size()), points.data());
  glUniform1i(glGetUniformLocation(p, "uCount"), static_cast<GLint>(points.size()));
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Clips straight colour, not the stored values: 0.8 stored at alpha 0.5 is really 1.6 and has to
// come down to 0.5, though 0.8 itself looks in range.
GLImage Filters::colorClamp(const GLImage& in) {
  unsigned p = program("colorClamp", R"(
void main() {
  vec4 c = here0();
  float a = clamp(c.a, 0.0, 1.0);
  outColor = vec4(clamp(straight(c), 0.0, 1.0) * a, a);
})");
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Darkens outward over a ring of `radius` × `falloff` to each side of `radius`. With radius 100
// and falloff 0.5 it starts at 50, is half done at 100 and complete at 150. The ring has a minimum
// width because smoothstep is undefined for equal edges.
GLImage Filters::vignette(const GLImage& in, Vec2 centre, double radius, double intensity, double falloff) {
  unsigned p = program("vignette", R"(
uniform vec2 uCentre;
uniform float uRadius, uIntensity, uFalloff;
void main() {
  vec4 c = here0();
  float d = distance(gl_FragCoord.xy, uCentre);
  float ring = max(uRadius * uFalloff, 1e-3);
  float t = smoothstep(uRadius - ring, uRadius + ring, d);
  outColor = vec4(c.rgb * (1.0 - clamp(uIntensity * t, 0.0, 1.0)), c.a);
})");
  glUseProgram(p);
  setVec2(p, "uCentre", centre[0], centre[1]);
  setFloat(p, "uRadius", radius);
  setFloat(p, "uIntensity", intensity);
  setFloat(p, "uFalloff", falloff);
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// Gives each cell of `scale` pixels one grey value, depending on nothing but the cell's place, so
// a frame can be redrawn exactly. `offset` shifts the pattern by whole cells. Dropping 8 bits of
// the hash leaves 24, which a float holds exactly, and the value stays below 1. grain709 has the
// same hash in its own shader, and the two must change together.
GLImage Filters::noise(Vec2 origin, double scale, Vec2 offset) {
  unsigned p = program("noise", R"(
uniform vec2 uOrigin, uOffset;
uniform float uScale;
// A stateless integer hash of the cell: the same cell always gives the same value.
uint hashed(uvec2 q) {
  uint h = q.x * 0x8da6b343u ^ q.y * 0xd8163841u;
  h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
  return h;
}
void main() {
  ivec2 cell = ivec2(floor((gl_FragCoord.xy - uOrigin) / uScale)) + ivec2(uOffset);
  float v = float(hashed(uvec2(cell)) >> 8) / 16777216.0;
  outColor = vec4(vec3(v), 1.0);
})");
  glUseProgram(p);
  setVec2(p, "uOrigin", origin[0], origin[1]);
  setVec2(p, "uOffset", offset[0], offset[1]);
  setFloat(p, "uScale", scale);
  GLImage out = target();
  draw(p, out, {});
  return out;
}

GLImage Filters::colorCube(const GLImage& in, int dimension, const std::vector<float>& data) {
  return colorCube(in, dimension, data.data(), data.size() * sizeof(float));
}

// Looks colours up in a cube of RGBA floats with red running fastest, mixing the eight entries
// around each. Lookup and entries are in Rec. 709 encoding, the result goes back to light, and the
// entries' alpha is ignored. A size of 33 needs 33 × 33 × 33 × 16 = 574992 bytes; when size and
// byte count disagree the input returns unchanged.
GLImage Filters::colorCube(const GLImage& in, int dimension, const void* data, size_t bytes) {
  if (dimension < 2 || dimension > 256 || bytes != size_t(dimension) * dimension * dimension * 4 * sizeof(float))
    return in;
  unsigned p = program("colorCube", R"(
uniform highp sampler3D uCube;
uniform int uSize;
vec3 entry(ivec3 i) { return texelFetch(uCube, i, 0).rgb; }
void main() {
  vec4 c = here0();
  vec3 s = straight(c);
  vec3 v = clamp(vec3(to709(s.r), to709(s.g), to709(s.b)), 0.0, 1.0) * float(uSize - 1);
  ivec3 i0 = min(ivec3(floor(v)), ivec3(uSize - 2));
  vec3 f = v - vec3(i0);
  vec3 c00 = mix(entry(i0), entry(i0 + ivec3(1, 0, 0)), f.x);
  vec3 c10 = mix(entry(i0 + ivec3(0, 1, 0)), entry(i0 + ivec3(1, 1, 0)), f.x);
  vec3 c01 = mix(entry(i0 + ivec3(0, 0, 1)), entry(i0 + ivec3(1, 0, 1)), f.x);
  vec3 c11 = mix(entry(i0 + ivec3(0, 1, 1)), entry(i0 + ivec3(1, 1, 1)), f.x);
  vec3 r = mix(mix(c00, c10, f.y), mix(c01, c11, f.y), f.z);
  r = vec3(from709(r.r), from709(r.g), from709(r.b));
  outColor = vec4(r * c.a, c.a);
})");
  const auto* first = static_cast<const unsigned char*>(data);
  // The content is compared, not the pointer, so a buffer refilled in place is noticed and an
  // equal copy elsewhere costs no upload.
  const bool same = cube_ && cubeDimension_ == dimension && cubeBytes_.size() == bytes &&
                    std::equal(cubeBytes_.begin(), cubeBytes_.end(), first);
  // Units 0 to 2 belong to the inputs that draw() binds, so the cube sits on unit 3, where its
  // binding survives until the pass runs.
  glActiveTexture(GL_TEXTURE3);
  if (!same) {
    if (!cube_) glGenTextures(1, &cube_);
    glBindTexture(GL_TEXTURE_3D, cube_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, dimension, dimension, dimension, 0, GL_RGBA, GL_FLOAT, data);
    // 32-bit float textures cannot be relied on for linear filtering in GLES, hence the mixing in
    // the shader. The default filter would also expect mipmaps, and none are made.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    cubeBytes_.assign(first, first + bytes);
    cubeDimension_ = dimension;
  } else {
    glBindTexture(GL_TEXTURE_3D, cube_);
  }
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uCube"), 3);
  glUniform1i(glGetUniformLocation(p, "uSize"), dimension);
  // Making the target binds a 2D texture while unit 3 is active. That is a separate binding point,
  // so the cube's 3D one stays.
  GLImage out = target(in);
  draw(p, out, {in});
  return out;
}

// A two-dimensional Gaussian done as a pass along the rows and one along the columns, so the cost
// grows with the radius and not with its square. With `heldEdges` the border pixels repeat
// outward; without it the outside is transparent and the borders fade. `sigma` must be above zero,
// since the weights divide by its square.
GLImage Filters::separableBlur(const GLImage& in, double sigma, bool heldEdges) {
  // Up to 128 taps a side the weights come from the CPU; wider ones are
  // worked out per tap.
  constexpr int tabled = 128;
  const int radius = blurRadius(sigma);
  const bool table = radius <= tabled;
  unsigned p = table ? program("blurTable", R"(
uniform float uW[129]; uniform int uRadius; uniform ivec2 uStep; uniform int uHold;
void main() {
  ivec2 h = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uIn0, 0) - 1;
  vec4 sum = vec4(0.0);
  for (int i = -uRadius; i <= uRadius; ++i) {
    ivec2 q = h + uStep * i;
    if (uHold == 1) q = clamp(q, ivec2(0), last);
    sum += uW[abs(i)] * px(uIn0, q);
  }
  outColor = sum;
})")
                     : program("blur", R"(
uniform float uSigma; uniform int uRadius; uniform ivec2 uStep; uniform int uHold;
void main() {
  ivec2 h = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uIn0, 0) - 1;
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int i = -uRadius; i <= uRadius; ++i) {
    float w = exp(-float(i * i) / (2.0 * uSigma * uSigma));
    ivec2 q = h + uStep * i;
    if (uHold == 1) q = clamp(q, ivec2(0), last);
    sum += w * px(uIn0, q);
    total += w;
  }
  outColor = sum / total;
})");
  glUseProgram(p);
  if (table) {
    // One weight for each distance from 0 to 128, which must match uW[129] in the shader; the
    // Gaussian is symmetric, so one side will do.
    float weights[tabled + 1] = {};
    double total = 0;
    // The total runs over both sides, so the weights used sum to 1 and a flat area keeps its
    // level. For radius 1 and sigma 1 the middle weight is about 0.452 and each neighbour's 0.274.
    for (int i = -radius; i <= radius; ++i) total += std::exp(-double(i * i) / (2 * sigma * sigma));
    for (int i = 0; i <= radius; ++i) weights[i] = float(std::exp(-double(i * i) / (2 * sigma * sigma)) / total);
    glUniform1fv(glGetUniformLocation(p, "uW"), tabled + 1, weights);
  } else {
    setFloat(p, "uSigma", sigma);
  }
  glUniform1i(glGetUniformLocation(p, "uHold"), heldEdges ? 1 : 0);
  glUniform1i(glGetUniformLocation(p, "uRadius"), radius);
  glUniform2i(glGetUniformLocation(p, "uStep"), 1, 0);
  GLImage across = target(in);
  draw(p, across, {in});
  glUseProgram(p);
  // Radius, weights and edge mode are still set in the program, so only the direction changes for
  // the second pass, which reads the first one's result.
  glUniform2i(glGetUniformLocation(p, "uStep"), 0, 1);
  GLImage out = target(in);
  draw(p, out, {across});
  return out;
}

// Chooses between a blur at full size and one on a shrunken picture, which needs far fewer taps.
// The negated test also catches NaN, and such a blur returns the input itself.
GLImage Filters::gaussianBlur(const GLImage& in, double sigma, bool heldEdges) {
  if (!(sigma > 0.01)) return in;
  // Wide blurs run on a picture shrunk by a power of two (averaging k × k
  // pixels) with the rest of the spread, and are read back up between pixels.
  int k = 1;
  while (sigma / (2 * k) >= 4 && k < 64) k *= 2;
  // Below sigma 8, k stays 1. Sigma 20 gives k = 4: 20/2 and 20/4 are at least 4, while 20/8 is
  // not.
  if (k == 1) return separableBlur(in, sigma, heldEdges);
  unsigned shrink = program("blurShrink", R"(
uniform int uK; uniform int uHold;
void main() {
  ivec2 base = ivec2(gl_FragCoord.xy) * uK;
  ivec2 last = textureSize(uIn0, 0) - 1;
  vec4 sum = vec4(0.0);
  for (int y = 0; y < uK; ++y)
    for (int x = 0; x < uK; ++x) {
      ivec2 q = base + ivec2(x, y);
      if (uHold == 1) q = min(q, last);
      sum += px(uIn0, q);
    }
  outColor = sum / float(uK * uK);
})");
  glUseProgram(shrink);
  glUniform1i(glGetUniformLocation(shrink, "uK"), k);
  glUniform1i(glGetUniformLocation(shrink, "uHold"), heldEdges ? 1 : 0);
  // Sizes round up so that a last, partial block keeps its pixels: 1921 wide with k = 4 gives 481.
  // What such a block lacks is filled by repeated border pixels with `heldEdges`, else by
  // transparent ones.
  GLImage small = GLImage::fromFloats((in.width() + k - 1) / k, (in.height() + k - 1) / k, nullptr);
  draw(shrink, small, {in});
  // Spreads add as squares, and averaging k pixels already contributes (k² - 1) / 12. The
  // remainder is divided by k to count in small pixels: sigma 20 with k = 4 leaves √(400 - 1.25) /
  // 4, about 4.99.
  double rest = std::sqrt(std::max(sigma * sigma - (double(k) * k - 1) / 12, 0.25)) / k;
  small = separableBlur(small, rest, heldEdges);
  unsigned grow = program("blurGrow", R"(
uniform float uK; uniform int uHold;
void main() {
  vec2 p = gl_FragCoord.xy / uK;
  if (uHold == 1) p = clamp(p, vec2(0.5), vec2(textureSize(uIn0, 0)) - 0.5);
  outColor = bilinear(uIn0, p);
})");
  glUseProgram(grow);
  glUniform1f(glGetUniformLocation(grow, "uK"), float(k));
  // When edges are held, reading positions stop half a texel inside the small picture, as
  // bilinear() would otherwise mix in the transparent outside at the borders.
  glUniform1i(glGetUniformLocation(grow, "uHold"), heldEdges ? 1 : 0);
  GLImage out = target(in);
  draw(grow, out, {small});
  return out;
}

// Picks bright parts with a colour matrix on Rec. 709 values, blurs them and screens them over the
// picture in the same encoding, then returns to light. `rows` and `bias` work as in colorMatrix,
// but the colour is clamped as well. `frame` limits where the glow is added, not what feeds it.
// The result has the render size and reads `in` pixel for pixel, so `in` should have that size.
GLImage Filters::glow709(const GLImage& in, const std::array<Color, 4>& rows, const Color& bias, double sigma,
                         const Rect& frame) {
  // The bright parts are worked out while shrinking, so that only the small
  // picture is stored and blurred.
  int k = 1;
  const bool blur = sigma > 0.01;
  while (blur && sigma / (2 * k) >= 4 && k < 64) k *= 2;
  unsigned shrink = program("glowShrink", R"(
uniform int uK;
uniform vec4 uR, uG, uB, uA, uBias;
vec4 bright(vec4 c) {
  vec3 s = straight(c);
  vec4 e = vec4(to709(s.r), to709(s.g), to709(s.b), c.a);
  vec4 o = vec4(dot(uR, e), dot(uG, e), dot(uB, e), dot(uA, e)) + uBias;
  float a = clamp(o.a, 0.0, 1.0);
  return a > 0.0 ? vec4(clamp(o.rgb, 0.0, 1.0) * a, a) : vec4(0.0);
}
void main() {
  ivec2 base = ivec2(gl_FragCoord.xy) * uK;
  ivec2 last = textureSize(uIn0, 0) - 1;
  vec4 sum = vec4(0.0);
  for (int y = 0; y < uK; ++y)
    for (int x = 0; x < uK; ++x) sum += bright(texelFetch(uIn0, min(base + ivec2(x, y), last), 0));
  outColor = sum / float(uK * uK);
})");
  glUseProgram(shrink);
  glUniform1i(glGetUniformLocation(shrink, "uK"), k);
  setVec4(shrink, "uR", rows[0]);
  setVec4(shrink, "uG", rows[1]);
  setVec4(shrink, "uB", rows[2]);
  setVec4(shrink, "uA", rows[3]);
  setVec4(shrink, "uBias", bias);
  GLImage small = GLImage::fromFloats((in.width() + k - 1) / k, (in.height() + k - 1) / k, nullptr);
  draw(shrink, small, {in});
  if (blur) {
    // Without shrinking nothing has been spread yet, so sigma is used whole; the formula's floor
    // of 0.25 would widen a sigma of 0.3 to 0.5.
    double rest = k == 1 ? sigma : std::sqrt(std::max(sigma * sigma - (double(k) * k - 1) / 12, 0.25)) / k;
    // Edges are held here as in the shrinking pass, so the glow does not weaken along the borders.
    small = separableBlur(small, rest, true);
  }
  unsigned join = program("glowJoin", R"(
uniform float uK;
uniform vec4 uFrame;
void main() {
  vec2 h = gl_FragCoord.xy;
  vec4 g = vec4(0.0);
  if (h.x >= uFrame.x && h.y >= uFrame.y && h.x < uFrame.x + uFrame.z && h.y < uFrame.y + uFrame.w)
    g = bilinear(uIn1, clamp(h / uK, vec2(0.5), vec2(textureSize(uIn1, 0)) - 0.5));
  vec4 c = here0();
  vec3 s = straight(c);
  vec4 b = vec4(vec3(to709(s.r), to709(s.g), to709(s.b)) * c.a, c.a);
  vec4 o = g + b - g * b;
  vec3 u = straight(o);
  outColor = vec4(vec3(from709(u.r), from709(u.g), from709(u.b)) * o.a, o.a);
})");
  glUseProgram(join);
  glUniform1f(glGetUniformLocation(join, "uK"), float(k));
  setFilterRect(join, "uFrame", frame);
  GLImage out = target();
  // The inputs may differ in size: the glow is read through bilinear() at the position divided by
  // k, and only the picture is fetched at the pixel itself.
  draw(join, out, {in, small});
  return out;
}

// Mixes two curved versions of the encoded picture by a noise value for each cell: at 1 a pixel
// follows `up`, at 0 `down`. Where they give 0.6 and 0.4, noise of 0.25 yields 0.45. Outside
// `frame` the noise counts as 0, so `down` applies there. Alpha is kept, and transparent pixels
// stay black.
GLImage Filters::grain709(const GLImage& in, Vec2 origin, double scale, Vec2 offset, const Rect& frame,
                          const std::vector<float>& up, const std::vector<float>& down) {
  // The one-pass shader has fixed arrays of 65 points. Other lengths take the same steps as
  // separate passes, where curve() ignores lists it cannot use.
  if (up.size() != 65 || down.size() != 65) {
    GLImage n = crop(noise(origin, scale, offset), frame);
    GLImage p = toRec709(in);
    return fromRec709(blendWithMask(curve(p, up), curve(p, down), n));
  }
  unsigned p = program("grain709", R"(
uniform vec2 uOrigin, uOffset;
uniform float uScale;
uniform vec4 uFrame;
uniform float uUp[65], uDown[65];
uint hashed(uvec2 q) {
  uint h = q.x * 0x8da6b343u ^ q.y * 0xd8163841u;
  h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
  return h;
}
// Both curves read at once: they share their points' places.
vec2 through(float v) {
  float x = clamp(v, 0.0, 1.0) * 64.0;
  int i = min(int(floor(x)), 63);
  float f = x - float(i);
  return vec2(mix(uUp[i], uUp[i + 1], f), mix(uDown[i], uDown[i + 1], f));
}
void main() {
  vec2 h = gl_FragCoord.xy;
  float m = 0.0;
  if (h.x >= uFrame.x && h.y >= uFrame.y && h.x < uFrame.x + uFrame.z && h.y < uFrame.y + uFrame.w) {
    ivec2 cell = ivec2(floor((h - uOrigin) / uScale)) + ivec2(uOffset);
    float v = float(hashed(uvec2(cell)) >> 8) / 16777216.0;
    m = clamp(dot(vec3(v), vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
  }
  vec4 c = here0();
  vec3 s = straight(c);
  vec2 r = through(to709(s.r)), g = through(to709(s.g)), b = through(to709(s.b));
  vec3 t = mix(vec3(r.y, g.y, b.y), vec3(r.x, g.x, b.x), m);
  outColor = c.a > 0.0 ? vec4(vec3(from709(t.r), from709(t.g), from709(t.b)) * c.a, c.a) : vec4(vec3(0.0), c.a);
})");
  glUseProgram(p);
  setVec2(p, "uOrigin", origin[0], origin[1]);
  setVec2(p, "uOffset", offset[0], offset[1]);
  setFloat(p, "uScale", scale);
  setFilterRect(p, "uFrame", frame);
  glUniform1fv(glGetUniformLocation(p, "uUp"), 65, up.data());
  glUniform1fv(glGetUniformLocation(p, "uDown"), 65, down.data());
  GLImage out = target();
  draw(p, out, {in});
  return out;
}

// Adds back the difference between the picture and its blur: 0.6 against a blurred 0.5 at
// intensity 0.5 becomes 0.65. Alpha is sharpened with the colour and nothing is clamped. `radius`
// is the blur's sigma, and the blur runs at full size however wide it is.
GLImage Filters::unsharpMask(const GLImage& in, double radius, double intensity) {
  if (!(radius > 0.01)) return in;
  GLImage blurred = separableBlur(in, radius, false);
  unsigned p = program("unsharp", R"(
uniform float uIntensity;
void main() { vec4 c = here0(); outColor = c + uIntensity * (c - here1()); })");
  glUseProgram(p);
  setFloat(p, "uIntensity", intensity);
  GLImage out = target(in);
  draw(p, out, {in, blurred});
  return out;
}

// Fits the rectangle `from` onto four corners. Each output pixel is taken back through the inverse
// mapping to its place in the source, which leaves no holes; places outside `from`, or with a
// divisor of zero or less, come out transparent.
GLImage Filters::perspective(const GLImage& in, const Rect& from, Vec2 topLeft, Vec2 topRight, Vec2 bottomRight,
                             Vec2 bottomLeft) {
  // The corners are passed in order around the rectangle from the bottom left, which differs from
  // the order of the parameters.
  std::optional<std::array<double, 9>> h = homography(from, {bottomLeft, bottomRight, topRight, topLeft});
  // Without a mapping, or with one that cannot be inverted, there is nothing to draw, and the
  // result is a transparent picture of the render size.
  if (!h) return color({0, 0, 0, 0});
  std::optional<std::array<double, 9>> inverse = invert3(*h);
  if (!inverse) return color({0, 0, 0, 0});
  unsigned p = program("perspective", R"(
uniform mat3 uInverse; uniform vec4 uFrom;
void main() {
  vec3 q = uInverse * vec3(gl_FragCoord.xy, 1.0);
  if (q.z <= 0.0) { outColor = vec4(0.0); return; }
  vec2 s = q.xy / q.z;
  if (s.x < uFrom.x || s.y < uFrom.y || s.x > uFrom.x + uFrom.z || s.y > uFrom.y + uFrom.w) { outColor = vec4(0.0); return; }
  outColor = bilinear(uIn0, s);
})");
  glUseProgram(p);
  setMat3(p, "uInverse", *inverse);
  setFilterRect(p, "uFrom", from);
  GLImage out = target();
  draw(p, out, {in});
  return out;
}

// `m` leads from output to source, the reverse of how the picture moves: {1, 0, 0, 1, -10, 0}
// reads 10 pixels to the left and so shifts the picture right by 10.
GLImage Filters::affine(const GLImage& in, const std::array<double, 6>& m) {
  unsigned p = program("affine", R"(
uniform mat3 uInverse;
void main() { outColor = bilinear(uIn0, (uInverse * vec3(gl_FragCoord.xy, 1.0)).xy); })");
  glUseProgram(p);
  // The six numbers come as column pairs and setMat3 wants rows, so source x is m[0]·x + m[2]·y +
  // m[4] and source y is m[1]·x + m[3]·y + m[5].
  setMat3(p, "uInverse", {m[0], m[2], m[4], m[1], m[3], m[5], 0, 0, 1});
  GLImage out = target();
  draw(p, out, {in});
  return out;
}

// Spreads the border pixels of `r` outward over the whole frame. Reading positions stay on pixel
// centres inside it: x 10 and width 4 read between 10.5 and 13.5, so nothing outside `r` is mixed
// in.
GLImage Filters::clampToExtent(const GLImage& in, const Rect& r) {
  // Below one pixel the lower bound would pass the upper one, for which GLSL's clamp is undefined.
  // NaN sizes end here too.
  if (!(r.width >= 1 && r.height >= 1)) return color({0, 0, 0, 0});
  unsigned p = program("clampToExtent", R"(
uniform vec4 uRect;
void main() {
  vec2 lo = uRect.xy + 0.5, hi = uRect.xy + uRect.zw - 0.5;
  outColor = bilinear(uIn0, clamp(gl_FragCoord.xy, lo, hi));
})");
  glUseProgram(p);
  setFilterRect(p, "uRect", r);
  GLImage out = target();
  draw(p, out, {in});
  return out;
}

// Lays `in` over `background` by one of seven rules, on premultiplied values. Both are fetched at
// the same pixel of a render-size target, so they should have that size. Addition does not clip,
// so coverage can exceed 1; drawEncoded709 allows for that.
GLImage Filters::join(Join how, const GLImage& in, const GLImage& background) {
  // `how` indexes both lists, so the names, the bodies and the values of Join must keep the same
  // order.
  static const char* names[] = {"sourceOver", "sourceAtop", "addition", "maximum", "screen", "multiply", "overlay"};
  static const char* bodies[] = {"void main() { vec4 s = here0(), b = here1(); outColor = s + b * (1.0 - s.a); }",
                                 "void main() { vec4 s = here0(), b = here1(); outColor = s * b.a + b * (1.0 - s.a); }",
                                 "void main() { outColor = here0() + here1(); }",
                                 "void main() { outColor = max(here0(), here1()); }",
                                 "void main() { vec4 s = here0(), b = here1(); outColor = s + b - s * b; }",
                                 R"(void main() {
  vec4 s = here0(), b = here1();
  outColor = vec4(s.rgb * b.rgb + s.rgb * (1.0 - b.a) + b.rgb * (1.0 - s.a), s.a + b.a - s.a * b.a);
})",
                                 R"(
// Overlay is hard light with the layers swapped, mixed by the coverages.
float overlay(float cs, float cb) { return cb <= 0.5 ? cs * 2.0 * cb : cs + (2.0 * cb - 1.0) - cs * (2.0 * cb - 1.0); }
void main() {
  vec4 s = here0(), b = here1();
  vec3 us = straight(s), ub = straight(b);
  vec3 mixed = vec3(overlay(us.r, ub.r), overlay(us.g, ub.g), overlay(us.b, ub.b));
  outColor = vec4(s.rgb * (1.0 - b.a) + b.rgb * (1.0 - s.a) + s.a * b.a * mixed, s.a + b.a - s.a * b.a);
})"};
  int i = static_cast<int>(how);
  unsigned p = program(names[i], bodies[i]);
  GLImage out = target();
  draw(p, out, {in, background});
  return out;
}

// Shows `in` where the mask is bright and `background` where it is dark. The mask's luma is taken
// from premultiplied colour, so its transparent parts count as black.
GLImage Filters::blendWithMask(const GLImage& in, const GLImage& background, const GLImage& mask) {
  unsigned p = program("blendWithMask", R"(
void main() {
  float m = clamp(dot(here2().rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
  outColor = mix(here1(), here0(), m);
})");
  GLImage out = target();
  draw(p, out, {in, background, mask});
  return out;
}

// Takes just the mask's alpha as the share of `in`; the mask's colour has no effect.
GLImage Filters::blendWithAlphaMask(const GLImage& in, const GLImage& background, const GLImage& mask) {
  unsigned p = program("blendWithAlphaMask", R"(
void main() { outColor = mix(here1(), here0(), clamp(here2().a, 0.0, 1.0)); })");
  GLImage out = target();
  draw(p, out, {in, background, mask});
  return out;
}

GLImage Filters::mix(const GLImage& a, const GLImage& b, double t) {
  unsigned p = program("mix", "uniform float uT; void main() { outColor = mix(here0(), here1(), uT); }");
  glUseProgram(p);
  setFloat(p, "uT", t);
  GLImage out = target(a);
  draw(p, out, {a, b});
  return out;
}

void Filters::drawEncoded709(const GLImage& in, bool overBlack, unsigned target) {
  unsigned p = program("encode709", R"(
uniform int uOverBlack;
void main() {
  // Added pictures can hold more than one coverage; their light is clipped, not divided.
  vec4 c = here0();
  vec3 rgb = clamp(c.a > 1.0 || uOverBlack == 1 ? c.rgb : straight(c), 0.0, 1.0);
  outColor = vec4(to709(rgb.r), to709(rgb.g), to709(rgb.b), 1.0);
})");
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glViewport(0, 0, in.width(), in.height());
  glDisable(GL_BLEND);
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uOverBlack"), overBlack ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, in.texture());
  glUniform1i(glGetUniformLocation(p, "uIn0"), 0);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Returns four bytes a pixel with alpha 255, bottom row first, while the planes below run from the
// top. The texture lives for this call alone, and the read waits for the GPU.
std::vector<uint8_t> Filters::encode709(const GLImage& in, bool overBlack) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, in.width(), in.height());
  drawEncoded709(in, overBlack, texture);
  std::vector<uint8_t> rgba(static_cast<size_t>(in.width()) * in.height() * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, in.width(), in.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glDeleteTextures(1, &texture);
  return rgba;
}

// The bytes in a row of the planes: a width of 1082 gives 1088, whose chroma half-row of 544 bytes
// is 136 texels.
int Filters::planesLineSize(int width) {
  // Four samples to a texel, and each chroma half-row a whole number of texels.
  return (width + 7) / 8 * 8;
}

// The luma rows plus half as many chroma rows, rounded up for odd heights: 1920 × 1080 takes 1920
// × 1620 = 3110400 bytes, and a height of 5 takes 8 rows.
size_t Filters::planesSize(int width, int height) {
  return static_cast<size_t>(planesLineSize(width)) * (height + (height + 1) / 2);
}

// Encodes into one texture, packs that into a second whose bytes are already laid out as planes,
// and reads this one straight into `out`. `out` must have room for planesSize() of the picture's
// width and height.
void Filters::encode709Planes(const GLImage& in, bool overBlack, uint8_t* out) {
  const int W = in.width(), H = in.height();
  const int line = planesLineSize(W);
  const int rows = H + (H + 1) / 2;
  // The targets stay from frame to frame: an export draws thousands alike.
  auto keep = [](unsigned& texture, int(&size)[2], int w, int h) {
    // The storage cannot be resized, so a texture is kept while its size matches, and deleted and
    // made anew otherwise.
    if (texture && size[0] == w && size[1] == h) return;
    if (texture) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    size[0] = w;
    size[1] = h;
  };
  keep(encoded_, encodedSize_, W, H);
  // Four bytes of a row fit in one RGBA texel, hence a quarter of the line size as width.
  keep(packed_, packedSize_, line / 4, rows);
  drawEncoded709(in, overBlack, encoded_);

  // Each texel holds four bytes of the planes, rows from the top: the Y'
  // rows, then rows of Cb (first half) and Cr (second half), each chroma
  // sample the mean of its 2×2 pixels.
  unsigned p = program("packPlanes", R"(
uniform int uWidth;
uniform int uHeight;
uniform int uHalf;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
vec3 encodedAt(int x, int rowFromTop) {
  ivec2 p = ivec2(min(x, uWidth - 1), max(uHeight - 1 - min(rowFromTop, uHeight - 1), 0));
  return texelFetch(uIn0, p, 0).rgb;
}
void main() {
  ivec2 o = ivec2(gl_FragCoord.xy);
  vec4 v;
  if (o.y < uHeight) {
    for (int i = 0; i < 4; ++i) v[i] = 16.0 + 219.0 * dot(kLuma, encodedAt(4 * o.x + i, o.y));
  } else {
    int row = 2 * (o.y - uHeight);
    bool red = o.x >= uHalf;
    int first = 8 * (red ? o.x - uHalf : o.x);
    for (int i = 0; i < 4; ++i) {
      int x = first + 2 * i;
      vec3 c = 0.25 * (encodedAt(x, row) + encodedAt(x + 1, row) + encodedAt(x, row + 1) + encodedAt(x + 1, row + 1));
      float y = dot(kLuma, c);
      v[i] = red ? 128.0 + 224.0 * (c.r - y) / 1.5748 : 128.0 + 224.0 * (c.b - y) / 1.8556;
    }
  }
  outColor = clamp(floor(v + 0.5), 0.0, 255.0) / 255.0;
})");
  // The shader turns the rows over: its row 0 reads the picture's top row, and glReadPixels
  // returns row 0 first. Values use the narrow range: black becomes 16, white 235, grey chroma 128
  // and pure blue a Cb of 240. Past an odd width or height the last column or row is repeated, so
  // border chroma is still a mean of four.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, packed_, 0);
  glViewport(0, 0, line / 4, rows);
  glDisable(GL_BLEND);
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uWidth"), W);
  glUniform1i(glGetUniformLocation(p, "uHeight"), H);
  // The texel where Cr begins in a chroma row. At a line of 1920 bytes it is 240, and both texel 0
  // and texel 240 start from picture column 0.
  glUniform1i(glGetUniformLocation(p, "uHalf"), line / 8);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, encoded_);
  glUniform1i(glGetUniformLocation(p, "uIn0"), 0);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, line / 4, rows, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

}  // namespace korvessan
