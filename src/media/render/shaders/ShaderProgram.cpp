/*
 * Turns a shader function into a GL program and draws pictures through it. compile() puts the
 * prelude before the source and a generated main() after it, which calls the function with the
 * arguments its signature asks for. Parameters travel as plain floats in kv_p: compile() gives out
 * the slots and apply() fills them, so its values must come in that same order, with progress
 * first for a transition. Compiling, drawing and destroying all need the GL context to be current.
 */
#include "media/render/shaders/ShaderProgram.hpp"

#include "core/KorvessanError.hpp"

#include "media/render/gl/GLDevice.hpp"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace korvessan {

namespace {

// Positions are in pixels from the bottom left; a picture's extent is
// (x, y, width, height). kv_ names are ours; GLSL has no member functions.
const char* preludeText = R"(#version 320 es
precision highp float;
precision highp int;
#define stitchable
#define Pixel vec4
uniform highp sampler2D kv_texture0;
uniform highp sampler2D kv_texture1;
uniform vec4 kv_extentOf;
uniform float kv_p[64];
struct Destination { vec2 c; };
struct Sampler { int unit; vec4 extent; };
vec2 kv_here;
vec2 kv_coord(Destination d) { return d.c; }
vec2 kv_coord(Sampler s) { return kv_here; }
vec4 kv_extent(Sampler s) { return s.extent; }
vec2 kv_transform(Sampler s, vec2 p) { return p; }
vec4 kv_sample(Sampler s, vec2 p) {
  vec2 uv = (p - s.extent.xy) / s.extent.zw;
  return s.unit == 0 ? texture(kv_texture0, uv) : texture(kv_texture1, uv);
}
vec4 kv_premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }
vec4 kv_unpremultiply(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : c; }
vec2 kv_uv(Sampler s, Destination d) { return (d.c - s.extent.xy) / s.extent.zw; }
vec4 kv_at(Sampler s, vec2 uv) { return kv_sample(s, s.extent.xy + uv * s.extent.zw); }
float kv_ratio(Sampler s) { return s.extent.z / s.extent.w; }
bool kv_inside(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))); }
#line 1
)";

// Marks faults in the editor's source; a failure of the renderer's own vertex shader is thrown as
// "render_failed" instead.
KorvessanError invalid(const std::string& message) {
  return KorvessanError("shader_invalid", message);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first "0:L(C):" that begins a word, written "line L:C:".
std::string authorsPlace(const std::string& line) {
  for (size_t at = line.find("0:"); at != std::string::npos; at = line.find("0:", at + 1)) {
    // Skips a "0:" that is the tail of a longer word: in "10:3(5):" the match at the second
    // character follows a digit, so the line is left as it is.
    if (at > 0 &&
        (isDigit(line[at - 1]) || std::isalpha(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_'))
      continue;
    size_t i = at + 2, row = i;
    while (i < line.size() && isDigit(line[i])) ++i;
    if (i == row || i >= line.size() || line[i] != '(') continue;
    size_t column = ++i;
    while (i < line.size() && isDigit(line[i])) ++i;
    // `i` may already be at the end of the line; compare() then sees an empty piece and reports a
    // mismatch.
    if (i == column || line.compare(i, 2, "):") != 0) continue;
    return line.substr(0, at) + "line " + line.substr(row, column - 1 - row) + ":" + line.substr(column, i - column) +
           ":" + line.substr(i + 2);
  }
  return line;
}

// Mesa's "0:L(C): error: …" lines, as "line L:C: error: …".
std::string compilerErrors(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  int kept = 0;
  while (std::getline(in, line) && kept < 8) {
    // Warnings and notes are dropped without counting towards the eight lines kept.
    if (line.empty() || line.find("error:") == std::string::npos) continue;
    if (kept++) out += "\n";
    out += authorsPlace(line);
  }
  return out;
}

}  // namespace

const char* ShaderProgram::prelude() {
  return preludeText;
}

std::shared_ptr<ShaderProgram> ShaderProgram::compile(std::string_view source, ShaderKind kind) {
  auto program = std::shared_ptr<ShaderProgram>(new ShaderProgram());
  program->kind_ = kind;
  program->key_ = ShaderSource::key(source, kind);
  // Throws on a source whose signature can't be read, before any GL object is made.
  program->signature_ = ShaderSource::read(source, kind);
  const ShaderSignature& sig = program->signature_;

  std::vector<std::string> arguments;
  int index = 0;
  if (kind == ShaderKind::effect) {
    // An effect takes either the whole picture as a sampler or just the colour of its own pixel.
    arguments.push_back(sig.usesSampler ? "sm" : "s");
  } else {
    // Progress holds slot 0, so a transition's declared parameters start at 1: wipe reads angle
    // from kv_p[1] and softness from kv_p[2].
    arguments = {"fa", "fb", "kv_p[0]"};
    index = 1;
  }
  // A colour takes three slots and any other kind one. An effect with a number, a colour and a
  // number reads kv_p[0], kv_p[1] to kv_p[3], and kv_p[4]. Together they have to fit the 64 slots
  // the prelude declares.
  for (const ShaderParam& p : sig.params) {
    if (p.kind == "color") {
      arguments.push_back("vec3(kv_p[" + std::to_string(index) + "], kv_p[" + std::to_string(index + 1) + "], kv_p[" +
                          std::to_string(index + 2) + "])");
      index += 3;
    } else {
      arguments.push_back("kv_p[" + std::to_string(index++) + "]");
    }
  }
  // The destination is passed last, after every parameter, so the function has to declare it
  // there.
  if (sig.takesDestination) arguments.push_back("dest");
  std::string call;
  for (size_t i = 0; i < arguments.size(); ++i) call += (i ? ", " : "") + arguments[i];

  std::string text = std::string(preludeText) + std::string(source) +
                     "\nout vec4 kv_out;\n"
                     "void main() {\n"
                     "  kv_here = gl_FragCoord.xy;\n"
                     "  Destination dest = Destination(kv_here);\n"
                     "  Sampler sm = Sampler(0, kv_extentOf);\n"
                     "  Sampler fa = Sampler(0, kv_extentOf);\n"
                     "  Sampler fb = Sampler(1, kv_extentOf);\n"
                     "  vec4 s = texelFetch(kv_texture0, ivec2(kv_here - kv_extentOf.xy), 0);\n"
                     "  kv_out = " +
                     sig.name + "(" + call + ");\n}\n";

  std::string log;
  GLuint vs = compileShader(GL_VERTEX_SHADER, fullFrameVertexSource, log);
  if (!vs) throw KorvessanError("render_failed", "The renderer's own shader did not compile: " + log);
  GLuint fs = compileShader(GL_FRAGMENT_SHADER, text, log);
  if (!fs) {
    glDeleteShader(vs);
    throw invalid(std::string(kind == ShaderKind::effect ? "The shader" : "The transition") + " doesn't compile:\n" +
                  compilerErrors(log));
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // GL only marks attached shaders for deletion and frees them along with the program, so this is
  // right whether or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char linkLog[1024] = {};
    glGetProgramInfoLog(p, sizeof linkLog, nullptr, linkLog);
    glDeleteProgram(p);
    throw invalid(std::string(kind == ShaderKind::effect ? "The shader" : "The transition") +
                  " doesn't build: " + linkLog);
  }
  // Handed over only once linked; on a failed link the program was already deleted above.
  program->program_ = p;
  return program;
}

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

// `to` is null for an effect, which has one picture.
GLImage ShaderProgram::apply(Filters& filters, const GLImage& from, const GLImage* to,
                             const std::vector<float>& values) const {
  // Samplers read between pixels and hold the edge beyond them.
  for (const GLImage* image : {&from, to}) {
    // Filtering belongs to the texture, not to the program, so it is set on each picture here and
    // changed again after the draw.
    if (!image) continue;
    glBindTexture(GL_TEXTURE_2D, image->texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glUseProgram(program_);
  // All 64 slots are uploaded each time, so nothing is left from an earlier draw: missing values
  // read as 0 and those past 64 are dropped.
  std::vector<float> p(64, 0.f);
  std::copy_n(values.begin(), std::min<size_t>(values.size(), 64), p.begin());
  glUniform1fv(glGetUniformLocation(program_, "kv_p"), 64, p.data());
  // Both samplers get the extent of `from`. As positions are divided by it, 0 to 1 still spans the
  // whole of `to` if its size differs.
  glUniform4f(glGetUniformLocation(program_, "kv_extentOf"), 0, 0, float(from.width()), float(from.height()));
  GLImage out = filters.target(from);
  // An editor's shader may discard pixels: they stay transparent, as in a new picture.
  filters.clearToTransparent(out);
  // The wrapper names its inputs kv_texture0 and kv_texture1.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, from.texture());
  glUniform1i(glGetUniformLocation(program_, "kv_texture0"), 0);
  glActiveTexture(GL_TEXTURE1);
  // Without a second picture the first is bound here too, so kv_texture1 still has a texture
  // behind it.
  glBindTexture(GL_TEXTURE_2D, to ? to->texture() : from.texture());
  glUniform1i(glGetUniformLocation(program_, "kv_texture1"), 1);
  filters.draw(program_, out, {});
  // Linear filtering would otherwise stay on these textures and blend neighbouring pixels in later
  // passes that read them. Only the filters change here; clamping to the edge stays.
  for (const GLImage* image : {&from, to}) {
    if (!image) continue;
    glBindTexture(GL_TEXTURE_2D, image->texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return out;
}

}  // namespace korvessan
