/*
 * Carries looks requests to a render worker and answers them on the worker's side. The calling
 * side turns its looks or chains into one JSON list and sends it with the picture's raw bytes; the
 * server fits the picture, converts it to premultiplied linear light, runs the look pipeline for
 * each entry and returns 709 bytes. Both sides depend on one layout: the answer's header holds a
 * flag for each entry, and its bytes hold only the pictures whose flag is true, in list order and
 * without gaps. The server reorders its kept filters as it answers.
 */
#include "media/render/LookRequest.hpp"

#include "core/KorvessanError.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/gl/Filters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace korvessan::LookRequest {

namespace {

constexpr size_t filterSizesKept = 4;  // the main picture, the stills, the tiles and one spare

// Undoes the Rec. 709 transfer curve for each byte value, once, on the first call. Byte 20 is
// 0.078 and falls on the straight part below 0.081, giving 0.0174; byte 21 is 0.082 and takes the
// power curve.
const std::array<float, 256>& linearOf() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      t[i] = float(v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45));
    }
    return t;
  }();
  return table;
}

// Straight Rec. 709 bytes, rows from the top, into premultiplied linear
// floats, rows from the bottom, fitted to `outWidth` × `outHeight` by the
// average of the source pixels each output pixel covers.
std::vector<float> linearFitted(const Picture& in, int outWidth, int outHeight) {
  const auto& lin = linearOf();
  const int W = in.width, H = in.height;
  std::vector<float> source(static_cast<size_t>(W) * H * 4);
  for (size_t i = 0, n = static_cast<size_t>(W) * H; i < n; ++i) {
    const uint8_t* p = &in.rgba[i * 4];
    // Colour is multiplied by alpha before any averaging, so the hidden colour of a transparent
    // pixel can't bleed into its neighbours.
    float a = p[3] / 255.0f;
    float* q = &source[i * 4];
    q[0] = lin[p[0]] * a;
    q[1] = lin[p[1]] * a;
    q[2] = lin[p[2]] * a;
    q[3] = a;
  }
  std::vector<float> out(static_cast<size_t>(outWidth) * outHeight * 4);
  // The picture arrives top row first while the GL image is filled from the bottom, so the rows
  // are turned over as the last step of both paths.
  auto flipInto = [&](const std::vector<float>& from) {
    const size_t row = static_cast<size_t>(outWidth) * 4;
    for (int y = 0; y < outHeight; ++y)
      std::memcpy(&out[static_cast<size_t>(outHeight - 1 - y) * row], &from[static_cast<size_t>(y) * row],
                  row * sizeof(float));
  };
  if (outWidth == W && outHeight == H) {
    flipInto(source);
    return out;
  }
  // The width alone sets the step. The height was rounded up, so the last output row may reach
  // past the source, which the clamp to the limit below takes care of.
  const double step = double(W) / outWidth;  // source pixels per output pixel, both ways
  // The source span of each output index: (first, weights…).
  struct Span {
    int first = 0;
    std::vector<float> weights;
  };
  // Weights are the length of each source pixel that lies inside the output pixel. With 5 pixels
  // into 2 the step is 2.5: output 0 covers pixels 0, 1 and half of 2, giving 0.4, 0.4 and 0.2
  // after the division by the total.
  auto spans = [&](int count, int limit) {
    std::vector<Span> result(count);
    for (int o = 0; o < count; ++o) {
      double from = o * step, to = std::min((o + 1) * step, double(limit));
      Span s;
      s.first = int(std::floor(from));
      double total = 0;
      for (int i = s.first; i < limit && i < to; ++i) {
        double w = std::min(to, i + 1.0) - std::max(from, double(i));
        s.weights.push_back(float(w));
        total += w;
      }
      // Dividing by the covered length keeps a cut-off last span at full brightness. With 3 rows
      // and a step of 2.5, the second output row covers only 2.5 to 3, and its single weight of
      // 0.5 becomes 1.
      for (float& w : s.weights) w = total > 0 ? float(w / total) : 0;
      result[o] = std::move(s);
    }
    return result;
  };
  const auto columns = spans(outWidth, W), rows = spans(outHeight, H);
  // Columns first, then rows: two passes give the same area average as one pass over each
  // rectangle, with far fewer multiplications. This middle picture has the new width but still the
  // source's height.
  std::vector<float> across(static_cast<size_t>(outWidth) * H * 4, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < outWidth; ++x) {
      float* q = &across[(static_cast<size_t>(y) * outWidth + x) * 4];
      const Span& s = columns[x];
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const float* p = &source[(static_cast<size_t>(y) * W + s.first + k) * 4];
        for (int c = 0; c < 4; ++c) q[c] += s.weights[k] * p[c];
      }
    }
  std::vector<float> fitted(static_cast<size_t>(outWidth) * outHeight * 4, 0);
  for (int y = 0; y < outHeight; ++y) {
    const Span& s = rows[y];
    for (size_t k = 0; k < s.weights.size(); ++k) {
      const float* p = &across[static_cast<size_t>(s.first + k) * outWidth * 4];
      float* q = &fitted[static_cast<size_t>(y) * outWidth * 4];
      for (int i = 0; i < outWidth * 4; ++i) q[i] += s.weights[k] * p[i];
    }
  }
  flipInto(fitted);
  return out;
}

}  // namespace

// Never enlarges: a missing fit, one below 1 or one not under the width leaves the size alone.
// 1000 × 333 fitted to 500 gives 166.5 and so 167 rows. The small subtraction stops a product that
// lands a hair above a whole number from gaining a row, and a very flat picture keeps at least
// one.
std::pair<int, int> fittedSize(int width, int height, std::optional<int> fit) {
  if (!fit || *fit < 1 || width <= *fit) return {width, height};
  const double scale = double(*fit) / width;
  return {*fit, std::max(1, int(std::ceil(height * scale - 1e-9)))};
}

namespace {

std::vector<std::optional<Picture>> drawEntries(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                                std::optional<int> fit, JSONValue list, double limitSeconds);

}  // namespace

// A missing look must still take its place in the list, as a null, because results are matched to
// looks by position.
std::vector<std::optional<Picture>> draw(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                         std::optional<int> fit, const std::vector<std::optional<LookSettings>>& looks,
                                         double limitSeconds) {
  JSONValue list = JSONValue::array();
  for (const auto& look : looks) {
    if (look)
      list.push_back(encode(*look));
    else
      list.push_back(JSONValue());
  }
  return drawEntries(worker, picture, frameIndex, fit, std::move(list), limitSeconds);
}

// Each chain becomes a nested array, even with one look or none; that is how the server tells a
// chain from a single look.
std::vector<std::optional<Picture>> drawChains(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                               std::optional<int> fit,
                                               const std::vector<std::vector<LookSettings>>& chains,
                                               double limitSeconds) {
  JSONValue list = JSONValue::array();
  for (const auto& chain : chains) {
    JSONValue entry = JSONValue::array();
    for (const LookSettings& look : chain) entry.push_back(encode(look));
    list.push_back(std::move(entry));
  }
  return drawEntries(worker, picture, frameIndex, fit, std::move(list), limitSeconds);
}

namespace {

// Sends the request and cuts the answer back into pictures. The result has one place for each
// entry sent, and a place stays empty unless the worker flagged it as drawn and its bytes arrived.
std::vector<std::optional<Picture>> drawEntries(RenderWorker& worker, const Picture& picture, int64_t frameIndex,
                                                std::optional<int> fit, JSONValue list, double limitSeconds) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
    throw KorvessanError("invalid_arguments", "The picture to draw looks on has the wrong number of bytes.");
  JSONValue header = JSONValue::object();
  header["op"] = "look";
  header["width"] = picture.width;
  header["height"] = picture.height;
  header["frameIndex"] = frameIndex;
  if (fit) header["fit"] = *fit;
  // Counted before the list is moved into the header, as it can't be relied on afterwards.
  const size_t count = list.size();
  header["looks"] = std::move(list);
  RenderWorker::Answer answer = worker.request(
      header, std::string_view(reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size()), limitSeconds);
  const int width = int(json::asInt(json::member(answer.header, "width")).value_or(0));
  const int height = int(json::asInt(json::member(answer.header, "height")).value_or(0));
  const JSONValue& drawn = json::member(answer.header, "drawn");
  const size_t size = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4;
  std::vector<std::optional<Picture>> pictures(count);
  size_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    // An entry that wasn't drawn has no bytes, so the offset must not move for it. With flags
    // true, false, true and 400 bytes a picture, the third entry is read from byte 400.
    if (!drawn.is_array() || i >= drawn.size() || !drawn[i].is_boolean() || !drawn[i].get<bool>()) continue;
    // If the bytes run out, the later entries stay empty too, since their offsets would lie
    // further on still.
    if (size == 0 || offset + size > answer.bytes.size()) break;
    Picture out{width, height, {}};
    out.rgba.assign(answer.bytes.begin() + offset, answer.bytes.begin() + offset + size);
    offset += size;
    pictures[i] = std::move(out);
  }
  return pictures;
}

}  // namespace

// Defined here rather than in the header, where Filters is only declared: destroying the kept
// pointers needs the whole type.
Server::Server() = default;
Server::~Server() = default;

// Finds the filters for a size or makes them, keeping the list ordered by last use. With sizes A,
// B, C kept, asking for C rotates the list to C, A, B. The reference holds until that set is
// dropped, so it shouldn't be kept across requests.
Filters& Server::filtersFor(int width, int height) {
  for (size_t i = 0; i < filters_.size(); ++i)
    if (filters_[i]->width() == width && filters_[i]->height() == height) {
      std::rotate(filters_.begin(), filters_.begin() + i, filters_.begin() + i + 1);
      return *filters_.front();
    }
  // The set unused for longest goes before the new one is built, so no more than the kept number
  // exist at once.
  if (filters_.size() >= filterSizesKept) filters_.pop_back();
  filters_.insert(filters_.begin(), std::make_unique<Filters>(width, height));
  return *filters_.front();
}

// Checks the size and byte count before any drawing and throws when they don't agree. After that,
// a failing look costs only its own entry.
JSONValue Server::answer(const JSONValue& header, const std::string& pictureBytes, std::string& bytes) {
  Picture in;
  in.width = int(json::asInt(json::member(header, "width")).value_or(0));
  in.height = int(json::asInt(json::member(header, "height")).value_or(0));
  if (in.width < 1 || in.height < 1 || in.width > 16384 || in.height > 16384 ||
      pictureBytes.size() != static_cast<size_t>(in.width) * in.height * 4)
    throw KorvessanError("invalid_arguments", "The picture to draw looks on has the wrong number of bytes.");
  in.rgba.assign(pictureBytes.begin(), pictureBytes.end());
  std::optional<int> fit;
  if (auto given = json::asInt(json::member(header, "fit"))) fit = int(*given);
  const int64_t frameIndex = json::asInt(json::member(header, "frameIndex")).value_or(0);
  auto [width, height] = fittedSize(in.width, in.height, fit);

  // Filters, linear pixels and the base image must all have the fitted size, not the size that
  // came in.
  Filters& filters = filtersFor(width, height);
  std::vector<float> linear = linearFitted(in, width, height);
  GLImage base = GLImage::fromFloats(width, height, linear.data());
  JSONValue drawn = JSONValue::array();
  bytes.clear();
  const size_t row = static_cast<size_t>(width) * 4;
  const JSONValue& looks = json::member(header, "looks");
  if (looks.is_array())
    for (const JSONValue& one : looks) {
      // The flag is pushed only once the bytes are in place, and a failure pushes false instead,
      // so each entry leaves exactly one flag and the others are still drawn.
      try {
        // Each entry starts again from the plain base. An array feeds each look the result of the
        // one before; a null or an empty array leaves the base as it is.
        GLImage picture = base;
        if (one.is_array())
          for (const JSONValue& look : one)
            picture = LookPipeline::apply(decode<LookSettings>(look), filters, picture, frameIndex);
        else if (!one.is_null())
          picture = LookPipeline::apply(decode<LookSettings>(one), filters, base, frameIndex);
        std::vector<uint8_t> rgba = filters.encode709(picture);
        const size_t start = bytes.size();
        bytes.resize(start + rgba.size());
        for (int y = 0; y < height; ++y)  // rows leave from the top
          std::memcpy(&bytes[start + static_cast<size_t>(height - 1 - y) * row], &rgba[static_cast<size_t>(y) * row],
                      row);
        drawn.push_back(true);
      } catch (const std::exception&) {
        drawn.push_back(false);
      }
    }
  JSONValue answer = JSONValue::object();
  answer["width"] = width;
  answer["height"] = height;
  answer["drawn"] = std::move(drawn);
  return answer;
}

}  // namespace korvessan::LookRequest
