#pragma once

// One surfaceless EGL display and OpenGL ES 3.2 context, current on the
// thread that made it. Only render workers make one.

#include <string>

namespace korvessan {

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
