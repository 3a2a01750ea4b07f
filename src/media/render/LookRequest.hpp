#pragma once

// Drawing looks on a picture in a render worker ("look" requests): one
// picture of 8-bit RGBA Rec. 709 values goes in, fitted to a width when it
// is wider, and comes back once for each look asked for, drawn by the look
// pipeline with the frame's index, in the same pixels. A picture with no look
// asked for comes back plain. The worker side keeps its filters between
// requests, one set for each picture size it drew last.

#include "core/assets/Looks.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class RenderWorker;
class Filters;

namespace LookRequest {

// Rows from the top, four bytes to a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool operator==(const Picture&) const = default;
};

// The size a picture of `width` × `height` has once fitted to `fit`: scaled
// by fit ÷ width when wider, its height then rounded up to whole pixels.
std::pair<int, int> fittedSize(int width, int height, std::optional<int> fit);

// One picture for each entry of `looks`, in order (none: drawn without a
// look); an entry the worker could not draw is none. Throws what the worker
// gave ("gpu_unavailable", "frame_stuck", ...) and "invalid_arguments" for a
// picture whose bytes don't match its size.
std::vector<std::optional<Picture>> draw(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                         std::optional<int> fit, const std::vector<std::optional<LookSettings>>& looks,
                                         double limitSeconds);
// The same with each entry a chain of looks, drawn one over the other in
// order (an empty chain: the picture without a look).
std::vector<std::optional<Picture>> drawChains(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                               std::optional<int> fit,
                                               const std::vector<std::vector<LookSettings>>& chains,
                                               double limitSeconds);

// The worker's side; needs the worker's current GLES context.
class Server {
public:
  Server();
  ~Server();
  // The answer's header; `bytes` receives the pictures one after another.
  JSONValue answer(const JSONValue& header, const std::string& pictureBytes, std::string& bytes);

private:
  Filters& filtersFor(int width, int height);
  std::vector<std::unique_ptr<Filters>> filters_;  // the latest first
};

}  // namespace LookRequest
}  // namespace korvessan
