#pragma once

// Turns a graphic the editor wrote as a web page (Editor/Graphics/<name>)
// into a checked graphic of the film: opens it at the cut's size, checks its
// declaration, keeps the director's words in force, draws it, checks five
// stills, writes a ProRes 4444 movie named by a hash of everything that went
// into it, registers the movie as a media asset and saves the record. With
// checkOnly nothing of the film changes. Runs on the calling thread.

#include "core/assets/Graphics.hpp"
#include "core/model/Project.hpp"
#include "media/graphics/GraphicMessages.hpp"
#include "media/graphics/GraphicValues.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class ProjectStore;

namespace GraphicMaker {

GraphicResult make(ProjectStore& store, const std::string& name, const std::optional<std::string>& noteID,
                   bool checkOnly, const std::filesystem::path& cacheDirectory, std::stop_token stop = {});

// "invalid_graphic" for the first limit the declaration breaks.
void check(const GraphicDeclaration& declaration);
// 16 hex digits: the runtime, the cut's shape, the folder's files and the words.
std::string hash(const std::filesystem::path& folder, const std::map<std::string, std::string>& words,
                 const Sequence& sequence);
int64_t frameCount(double duration, FrameRate rate);
// One frame index per still: 0%, 25%, 50%, 75%, 100%.
std::vector<int64_t> stillIndices(int64_t frames);
uint32_t seed(const std::string& name);

struct Behind {
  std::vector<std::optional<PixelImage>> images;  // one per time
  std::string note;
};
Behind pictureBehind(ProjectStore& store, const Project& project, const Sequence& sequence,
                     const std::optional<Graphic>& graphic, const std::optional<std::string>& noteID,
                     const std::vector<double>& times, const std::filesystem::path& cacheDirectory);
GraphicRender registered(const std::filesystem::path& movie, const std::string& hash, int64_t frames,
                         const Sequence& sequence);

// The director's words (merged over theirs), rendered and stored: (before, after).
std::pair<Graphic, Graphic> changeWords(ProjectStore& store, const std::string& name,
                                        const std::map<std::string, std::string>& words);
void restoreWords(ProjectStore& store, const Graphic& graphic, const std::optional<std::string>& summary);
// The record's movie, drawn when it isn't on disk.
GraphicRender movie(ProjectStore& store, const Graphic& graphic, std::stop_token stop = {});

// Words as compact JSON, keys sorted, "/" escaped: the form the hash reads.
std::string wordsJSON(const std::map<std::string, std::string>& words);
// Moves a finished movie to its place unless one is there already (another
// make of the same content), in which case the moved file is deleted.
void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace GraphicMaker

namespace GraphicTime {
// mm:ss:ff at 24 frames a second: 75.5 s gives 01:15:12.
std::string text(double seconds);
}  // namespace GraphicTime

}  // namespace korvessan
