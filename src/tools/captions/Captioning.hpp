#pragma once

// A cut's captions: read back from the caption graphics laid in it (the
// director's rewordings kept), else built from the words of its takes; the
// caption files beside a delivered movie; and the captions and credits edit
// functions, which turn lines and the director's credits into web graphics
// made through the graphics maker and say where the edit lays them.

#include "core/model/Captions.hpp"
#include "core/model/Project.hpp"
#include "tools/graphics/GraphicMaking.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct EditOperation;

class Captioning : RuntimeServices {
public:
  Captioning(ToolRuntime& runtime, std::shared_ptr<GraphicMaking> maker)
      : RuntimeServices(runtime), maker_(std::move(maker)) {}

  struct Lines {
    std::vector<Captions::Line> lines;
    std::optional<std::string> language;
  };
  // The caption lines of a cut (the first when none is named) at a revision
  // (none: as the film now stands), with the language most of its takes'
  // transcripts are in.
  Lines captionLines(std::optional<int64_t> revision, const std::optional<std::string>& sequenceID);
  // Writes the lines as SubRip at `srt` and as WebVTT beside it (".vtt"),
  // never over a file already there; answers the number of lines.
  int64_t writeCaptionFiles(std::optional<int64_t> revision, const std::optional<std::string>& sequenceID,
                            const std::filesystem::path& srt);

  struct LaidLine {
    Captions::Line line;  // in cut seconds
    bool directors = false;
  };
  struct LaidCaptions {
    Clip clip;
    std::vector<LaidLine> lines;
  };
  // The caption graphics laid above V1 of the cut, by their clips' starts.
  std::vector<LaidCaptions> laidCaptions(const Project& project, const Sequence& sequence);
  // The data object of a "captions.js" file; none when it can't be read.
  static std::optional<JSONValue> captionsData(const std::filesystem::path& file);
  // Where the cut's picture ends: the latest end of a video clip that is not
  // a graphic.
  static double pictureEnd(const Project& project, const Sequence& sequence);

  // The captions and credits edit functions, before the batch is applied:
  // each graphic made is a commit of its own, so `revision` moves on by one
  // for each; when only validating nothing is made.
  void resolveCaptions(EditOperation& op, const Project& project, const Sequence& sequence, int64_t& revision,
                       bool validateOnly);
  void resolveCredits(EditOperation& op, const Project& project, const Sequence& sequence, int64_t& revision,
                      bool validateOnly);

  // One more than the largest number after "<prefix>-" among the film's
  // graphics and the folders under Editor/Graphics; 1 when there is none.
  int64_t firstFreeNumber(const std::string& prefix);

  // The text a graphic's page reads its data from.
  static std::string script(const std::string& variable, const JSONValue& data);

private:
  struct Made {
    std::string assetID;
    std::vector<std::string> problems;
  };
  Made makeGraphic(const std::string& name, const std::filesystem::path& from, const std::string& script,
                   const std::string& file, int64_t& revision);
  // The film style's graphic for "captions" or "credits" when it fits, else
  // the runtime's example.
  std::filesystem::path templateFolder(const std::string& kind);

  std::shared_ptr<GraphicMaking> maker_;
};

}  // namespace korvessan
