#pragma once

// One surfaceless EGL display and OpenGL ES 3.2 context, current on the
// thread that made it. Only render workers make one.

#include <string>

namespace korvessan {

// The vertex stage of every full-frame pass: one triangle over the whole
// target, drawn with glDrawArrays(GL_TRIANGLES, 0, 3) and no vertex data.
inline constexpr const char* fullFrameVertexSource = R"(#version 320 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Compiles one stage of `kind` (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER); 0 when
// it doesn't compile, with the compiler's log in `log`. Needs a current context.
unsigned compileShader(unsigned kind, const std::string& source, std::string& log);

class GLDevice {
public:
  // Throws "gpu_unavailable" when no GLES 3.2 context can be made.
  GLDevice();
  ~GLDevice();
  GLDevice(const GLDevice&) = delete;
  GLDevice& operator=(const GLDevice&) = delete;

  // GL_RENDERER and GL_VERSION of the context.
  const std::string& renderer() const { return renderer_; }
  const std::string& version() const { return version_; }

private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string renderer_;
  std::string version_;
};

}  // namespace korvessan
