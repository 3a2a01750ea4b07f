// The renders and stems of a hand-off folder, drawn by the same export and
// sound writer as every other file of the cut.

#include "media/render/InterchangeExport.hpp"
#include "media/render/SequenceRenderer.hpp"

namespace korvessan::InterchangeExport {

namespace fs = std::filesystem;

Drawing exportDrawing(const fs::path& cacheDirectory, std::stop_token stop) {
  auto options = [cacheDirectory, stop](const std::string& sequenceID) {
    CompileOptions compile;
    compile.sequenceID = sequenceID;
    compile.cacheDirectory = cacheDirectory;
    compile.stop = stop;
    return compile;
  };
  Drawing drawing;
  drawing.render = [options, stop](const Project& project, const std::string& sequenceID,
                                   const std::optional<LookContext>& looks, const MediaRange& range,
                                   const fs::path& movie) {
    CompileOptions compile = options(sequenceID);
    compile.looks = looks;
    SequenceRenderer::exportCut(SequenceRenderer::compile(project, compile), movie, "prores", range, stop);
  };
  drawing.sound = [options, stop](const Project& project, const std::string& sequenceID, double length,
                                  const fs::path& wave) {
    return writeSound(SequenceRenderer::compile(project, options(sequenceID)), length, wave, stop);
  };
  return drawing;
}

}  // namespace korvessan::InterchangeExport
