#include "media/studies/VideoStudying.hpp"

namespace korvessan::VideoStudying {

std::vector<ScreenReader::Read> text(const vision::Picture& picture) {
  std::vector<ScreenReader::Read> reads;
  for (const vision::TextLine& line : vision::threadTextRecognizer().read(picture)) {
    if (line.confidence < 0.5) continue;
    if (std::optional<std::string> cleaned = ScreenReader::clean(line.text))
      reads.push_back({std::move(*cleaned), line.box});
  }
  return reads;
}

}  // namespace korvessan::VideoStudying
