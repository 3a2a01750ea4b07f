/*
 * Looks for a key among the compiled programs, then among the failures, and compiles only when
 * neither has it. No lock guards the two maps, so calls on one cache must not overlap.
 */
#include "media/render/shaders/ShaderCache.hpp"

namespace korvessan {

std::shared_ptr<ShaderProgram> ShaderCache::program(std::string_view source, ShaderKind kind) {
  const std::string key = ShaderSource::key(source, kind);
  if (auto found = programs_.find(key); found != programs_.end()) return found->second;
  if (auto failed = failures_.find(key); failed != failures_.end()) throw failed->second;
  try {
    std::shared_ptr<ShaderProgram> compiled = ShaderProgram::compile(source, kind);
    programs_.emplace(key, compiled);
    return compiled;
  } catch (const KorvessanError& error) {
    // Only a KorvessanError is kept; after any other exception the next call compiles again.
    failures_.emplace(key, error);
    throw;
  }
}

std::optional<KorvessanError> ShaderCache::failure(const std::string& key) const {
  if (auto failed = failures_.find(key); failed != failures_.end()) return failed->second;
  return std::nullopt;
}

void ShaderCache::remember(const std::string& key, const KorvessanError& failure) {
  // program() looks here first and would otherwise still return it.
  programs_.erase(key);
  failures_.insert_or_assign(key, failure);
}

ShaderCache& ShaderCache::shared() {
  static ShaderCache cache;
  return cache;
}

void ShaderCache::clear() {
  programs_.clear();
  failures_.clear();
}

}  // namespace korvessan
