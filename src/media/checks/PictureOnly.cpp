/*
 * Compiles a sequence again with some of its clips left out, by filtering a copy of the project
 * and handing that to SequenceRenderer, so the caller's project stays as it was.
 */
#include "media/checks/PictureOnly.hpp"

#include "media/render/SequenceRenderer.hpp"

namespace korvessan {

std::shared_ptr<const CompiledSequence> compiledWithout(const Project& project, const std::string& sequenceID,
                                                        const std::function<bool(const Clip&)>& dropped,
                                                        const std::filesystem::path& cacheDirectory,
                                                        const std::optional<LookContext>& looks, std::stop_token stop) {
  Project copy = project;
  // The first sequence with the id is filtered. If none has it, the copy is compiled with its
  // clips unchanged.
  for (Sequence& s : copy.sequences)
    if (s.id == sequenceID) {
      std::vector<Clip> kept;
      for (const Clip& clip : s.clips)
        if (!dropped(clip)) kept.push_back(clip);
      s.clips = std::move(kept);
      break;
    }
  CompileOptions options;
  options.sequenceID = sequenceID;
  options.cacheDirectory = cacheDirectory;
  options.looks = looks;
  options.scale = 1;
  options.stop = stop;
  return SequenceRenderer::compile(copy, options);
}

}  // namespace korvessan
