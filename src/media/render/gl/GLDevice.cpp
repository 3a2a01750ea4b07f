/*
 * Opens a windowless OpenGL ES 3.2 context through EGL and compiles shaders for the code that
 * draws with it. The constructor goes from display to context to version check, and leaves the
 * context current on the calling thread. A failure at any of those steps ends in the same
 * user-facing error, after undoing what had been set up. Shader failures are reported by return
 * value and log instead.
 */
#include "media/render/gl/GLDevice.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/gl/Filters.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>

namespace korvessan {

namespace {

KorvessanError unavailable() {
  return KorvessanError("gpu_unavailable",
                        "Korvessan needs OpenGL ES 3.2 through EGL to draw, and this computer has none. Install "
                        "Mesa’s drivers: sudo apt install libegl-mesa0 libgles2 libgl1-mesa-dri.");
}

}  // namespace

// Returns a shader the caller must delete, leaving `log` untouched, or 0 with the compiler's
// message in `log`.
unsigned compileShader(unsigned kind, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The length counts the terminating null, so a 12-character message reports 13 and is trimmed
  // back to 12 below. At least one byte is kept, so an absent message ends as an empty string.
  log.assign(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  glDeleteShader(shader);
  return 0;
}

GLDevice::GLDevice() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = EGL_NO_DISPLAY;
  if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) throw unavailable();
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) throw unavailable();
  display_ = display;
  // From here each failure must terminate the display by hand: a constructor that throws never has
  // its destructor run.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    eglTerminate(display);
    throw unavailable();
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, configAttributes, &config, 1, &count);
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2, EGL_NONE};
  EGLContext context =
      eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  // With no surface bound there is no default framebuffer to draw into, so drawing must target
  // framebuffer objects.
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    eglTerminate(display);
    display_ = nullptr;
    throw unavailable();
  }
  context_ = context;
  GLImage::contextChanged();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  renderer_ = renderer ? renderer : "";
  version_ = version ? version : "";
  GLint glMajor = 0, glMinor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
  glGetIntegerv(GL_MINOR_VERSION, &glMinor);
  // 3.1 is refused; 3.2 and any 4.x pass.
  if (glMajor < 3 || (glMajor == 3 && glMinor < 2)) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    display_ = context_ = nullptr;
    throw unavailable();
  }
}

GLDevice::~GLDevice() {
  if (!display_) return;
  // Comes before the context is released, because GL objects can only be deleted while their
  // context is current.
  GLImage::contextChanged();
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

}  // namespace korvessan
