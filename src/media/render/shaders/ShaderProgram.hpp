#pragma once

// The editor's shaders compiled for the GPU: the prelude that gives them
// Pixel, Sampler, Destination and the kv_ helpers, the author's text with its
// own line numbers, and a full-frame wrapper that calls the entry function.

#include "media/render/gl/Filters.hpp"
#include "media/render/shaders/ShaderSource.hpp"

#include <memory>
#include <string>
#include <vector>

namespace korvessan {

class ShaderProgram {
public:
  // Needs a current GLES 3.2 context. Throws "shader_invalid" with the
  // compiler's errors on the author's lines.
  static std::shared_ptr<ShaderProgram> compile(std::string_view source, ShaderKind kind);
  ~ShaderProgram();

  const std::string& key() const { return key_; }
  const ShaderSignature& signature() const { return signature_; }

  // Effects: `values` as the parameters' floats; transitions: the progress
  // first. Effects read `from` only.
  GLImage apply(Filters& filters, const GLImage& from, const GLImage* to, const std::vector<float>& values) const;

  // The fixed text before the author's.
  static const char* prelude();

private:
  ShaderProgram() = default;
  std::string key_;
  ShaderSignature signature_;
  ShaderKind kind_ = ShaderKind::effect;
  unsigned program_ = 0;
};

}  // namespace korvessan
