#pragma once

// A render worker's compiled editor shaders, one table per kind, keyed by
// the source's hash. A source that failed to compile keeps its failure, so
// every later frame is drawn without it at once instead of compiling again.

#include "core/KorvessanError.hpp"
#include "media/render/shaders/ShaderProgram.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class ShaderCache {
public:
  // Needs a current GLES 3.2 context. Throws the source's compile failure
  // ("shader_invalid" and its sentence), the first time and every time after.
  std::shared_ptr<ShaderProgram> program(std::string_view source, ShaderKind kind);

  // Holds `key` as failed from now on, compiled or not: a source the parent
  // saw stall a worker.
  void remember(const std::string& key, const KorvessanError& failure);
  // The failure remembered for `key`, if any.
  std::optional<KorvessanError> failure(const std::string& key) const;
  size_t size() const { return programs_.size() + failures_.size(); }
  void clear();

  // The render worker's one cache, shared by its frames and its checks.
  static ShaderCache& shared();

private:
  std::map<std::string, std::shared_ptr<ShaderProgram>> programs_;
  std::map<std::string, KorvessanError> failures_;
};

}  // namespace korvessan
