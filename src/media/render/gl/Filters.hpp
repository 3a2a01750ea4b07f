#pragma once

// The compositor's filters: each one GLSL pass from RGBA16F pictures into a
// new RGBA16F picture. Pictures hold premultiplied linear light with Rec. 709
// primaries; what lies outside a picture's texture is transparent black.
// Colour filters keep their input's size; generators, joins and placements
// draw on the canvas. Coordinates are in pixels from the bottom left, a
// pixel's centre at +0.5, as gl_FragCoord has them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvessan {

// A picture on the GPU; the texture is deleted with the last copy.
class GLImage {
public:
  GLImage() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  unsigned texture() const { return texture_ ? *texture_ : 0; }
  bool empty() const { return !texture_; }

  // RGBA floats, rows from the bottom.
  // Without `rgba` the texels are undefined until drawn: every pass draws
  // all of its target.
  static GLImage fromFloats(int width, int height, const float* rgba);
  // Called when a context is made or is about to go: the storage kept for
  // reuse belongs to the old one.
  static void contextChanged();
  std::vector<float> floats() const;

private:
  friend class Filters;
  std::shared_ptr<unsigned> texture_;
  int width_ = 0, height_ = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

using Color = std::array<float, 4>;  // premultiplied linear RGBA
using Vec2 = std::array<double, 2>;

class Filters {
public:
  // Needs a current GLES 3.2 context; every picture has this size.
  Filters(int width, int height);
  ~Filters();
  Filters(const Filters&) = delete;
  Filters& operator=(const Filters&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // Generators.
  GLImage color(const Color& c);
  GLImage crop(const GLImage& in, const Rect& r);
  GLImage linearGradient(Vec2 p0, Vec2 p1, const Color& c0, const Color& c1);
  GLImage radialGradient(Vec2 centre, double r0, double r1, const Color& c0, const Color& c1);
  GLImage checkerboard(Vec2 centre, const Color& c0, const Color& c1, double squareWidth);
  GLImage roundedRectangle(const Rect& r, double radius, const Color& c);
  // A line of `lineWidth` centred on the rectangle's rounded edge.
  GLImage roundedRectangleStroke(const Rect& r, double radius, double lineWidth, const Color& c);

  // Colour.
  GLImage exposure(const GLImage& in, double ev);
  GLImage colorControls(const GLImage& in, double saturation, double brightness, double contrast);
  // Moves the white point from (6500 K, 0) to (6500 + temperature, tint).
  GLImage temperatureAndTint(const GLImage& in, double temperature, double tint);
  // out = (dot(R, c), dot(G, c), dot(B, c), dot(A, c)) + bias on straight colour.
  GLImage colorMatrix(const GLImage& in, const std::array<Color, 4>& rows, const Color& bias);
  GLImage invert(const GLImage& in);
  // Straight colour taken into Rec. 709 values and back: the looks' filters
  // grade those values.
  GLImage toRec709(const GLImage& in);
  GLImage fromRec709(const GLImage& in);
  // Each straight channel through one curve: `points` evenly spaced over
  // 0…1, read linearly between them and held at the ends.
  GLImage curve(const GLImage& in, const std::vector<float>& points);
  // Each straight channel and alpha held within 0…1.
  GLImage colorClamp(const GLImage& in);
  // Darkens towards the outside of `radius` about `centre`: by `intensity`
  // at the edge of a soft ring whose width is `falloff` of the radius.
  GLImage vignette(const GLImage& in, Vec2 centre, double radius, double intensity, double falloff);
  // Opaque grey noise, one stateless hash value per cell: the cell of a
  // pixel is floor((p − origin) / scale) + offset.
  GLImage noise(Vec2 origin, double scale, Vec2 offset);
  // Each pixel, taken into Rec. 709 values, looked up trilinearly and taken
  // back. `data`: dimension³ RGBA floats, red fastest, then green, then blue.
  GLImage colorCube(const GLImage& in, int dimension, const std::vector<float>& data);
  // The same from `bytes` bytes of those floats; the cube last drawn with is
  // kept, so a run of frames graded alike uploads it once.
  GLImage colorCube(const GLImage& in, int dimension, const void* data, size_t bytes);

  // A whole look filter in one or two passes, each pixel worked out in
  // full precision without the in-between pictures the separate filters
  // would store. Both take straight colour into Rec. 709 values first and
  // back out last, as toRec709 … fromRec709 around the separate filters.
  // The glow: colorClamp(colorMatrix(p, rows, bias)) blurred by `sigma` with
  // held edges, kept within `frame` and screened over p.
  GLImage glow709(const GLImage& in, const std::array<Color, 4>& rows, const Color& bias, double sigma,
                  const Rect& frame);
  // The grain: blendWithMask(curve(p, up), curve(p, down), crop(noise(...), frame)).
  GLImage grain709(const GLImage& in, Vec2 origin, double scale, Vec2 offset, const Rect& frame,
                   const std::vector<float>& up, const std::vector<float>& down);

  // Space.
  // Held edges: reads past the picture's texture repeat its edge pixels, as
  // for a picture clamped to its extent.
  GLImage gaussianBlur(const GLImage& in, double sigma, bool heldEdges = false);
  GLImage unsharpMask(const GLImage& in, double radius, double intensity);
  // The picture's content rectangle `from` carried onto the quadrilateral.
  GLImage perspective(const GLImage& in, const Rect& from, Vec2 topLeft, Vec2 topRight, Vec2 bottomRight,
                      Vec2 bottomLeft);
  // Bilinear placement: out(p) = in(inverse × p); `inverse` maps canvas to source pixels.
  GLImage affine(const GLImage& in, const std::array<double, 6>& inverse);
  // The edge pixels of `r` carried out over the whole canvas.
  GLImage clampToExtent(const GLImage& in, const Rect& r);

  // Joins: `in` drawn onto `background`.
  enum class Join { sourceOver, sourceAtop, addition, maximum, screen, multiply, overlay };
  GLImage join(Join how, const GLImage& in, const GLImage& background);
  // in where the mask's luminance is 1, background where it is 0.
  GLImage blendWithMask(const GLImage& in, const GLImage& background, const GLImage& mask);
  // The same with the mask's alpha.
  GLImage blendWithAlphaMask(const GLImage& in, const GLImage& background, const GLImage& mask);

  // (1 − t) × a + t × b.
  GLImage mix(const GLImage& a, const GLImage& b, double t);

  // Premultiplied linear to Rec. 709 RGBA8, rows from the bottom; over
  // black when asked, as if composited onto opaque black first.
  std::vector<uint8_t> encode709(const GLImage& in, bool overBlack = false);
  // The same values as 4:2:0 Y'CbCr (BT.709 matrix, limited range) for the
  // encoders, rows from the top: `height` rows of Y' and then ⌈height/2⌉
  // rows of Cb in the first half and Cr in the second, every row
  // planesLineSize(width) bytes. Writes planesSize(width, height) bytes.
  void encode709Planes(const GLImage& in, bool overBlack, uint8_t* out);
  static int planesLineSize(int width);
  static size_t planesSize(int width, int height);

  unsigned program(const std::string& name, const std::string& body);
  GLImage target();                     // canvas-sized
  GLImage target(const GLImage& like);  // the size of `like`
  void clearToTransparent(const GLImage& image);
  void draw(unsigned program, const GLImage& out, const std::vector<GLImage>& inputs);

private:
  GLImage separableBlur(const GLImage& in, double sigma, bool heldEdges);
  void drawEncoded709(const GLImage& in, bool overBlack, unsigned target);

  int width_, height_;
  unsigned framebuffer_ = 0, vertexArray_ = 0;
  std::map<std::string, unsigned> programs_;
  unsigned encoded_ = 0, packed_ = 0;
  unsigned cube_ = 0;
  std::vector<unsigned char> cubeBytes_;
  int cubeDimension_ = 0;
  int encodedSize_[2] = {0, 0}, packedSize_[2] = {0, 0};
};

}  // namespace korvessan
