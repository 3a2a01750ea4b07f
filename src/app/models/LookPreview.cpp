/*
 * Turns frames held as QImages into requests for one shared render worker, and the answers back
 * into QImages tagged as Rec. 709. Drafts and tiles go through the same helper, which gives a null
 * image for a look that wasn't drawn, so its callers can index the answer without checking its
 * size. The reason for a failure sits in a slot under its own mutex until a later request
 * succeeds. The worker has a separate mutex and, once started, is kept for the rest of the
 * process.
 */
#include "app/models/LookPreview.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/looks/LookMaker.hpp"
#include "media/render/LookRequest.hpp"
#include "media/render/RenderWorker.hpp"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace korvessan::LookPreview {

namespace {

// A look may take long on a software renderer; a worker that stalls past
// this is replaced on the next request.
constexpr double drawLimitSeconds = 60;

struct Problem {
  std::mutex lock;
  std::optional<std::string> text;
};

Problem& lastProblem() {
  static Problem shared;
  return shared;
}

}  // namespace

void couldntDraw(const std::string& why) {
  Problem& slot = lastProblem();
  std::lock_guard guard(slot.lock);
  // Comparing with the stored text keeps a run of equal failures to one log line. A success in
  // between empties the slot, so the same failure is logged again after it.
  if (slot.text != why) KorvessanLog::warning("A look preview couldn’t be drawn: " + why, "looks");
  slot.text = why;
}

namespace {

void drew() {
  Problem& slot = lastProblem();
  std::lock_guard guard(slot.lock);
  slot.text.reset();
}

LookRequest::Picture pixels(const QImage& image) {
  QImage rgba = image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  LookRequest::Picture out;
  out.width = rgba.width();
  out.height = rgba.height();
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  const size_t row = static_cast<size_t>(out.width) * 4;
  // Rows are copied one by one because a QImage has its own stride, while the request holds them
  // packed: at a width of 1440 a row takes 5760 bytes, so row 2 starts at byte 11520.
  for (int y = 0; y < out.height; ++y) std::memcpy(&out.rgba[y * row], rgba.constScanLine(y), row);
  return out;
}

QImage picture(const LookRequest::Picture& in) {
  QImage out(in.width, in.height, QImage::Format_RGBA8888);
  const size_t row = static_cast<size_t>(in.width) * 4;
  for (int y = 0; y < in.height; ++y) std::memcpy(out.scanLine(y), &in.rgba[y * row], row);
  out.setColorSpace(bt709());
  return out;
}

// One request; every picture none when there is no worker or it fails.
std::vector<QImage> drawn(const LookFrame& frame, std::optional<int> fit,
                          const std::vector<std::optional<LookSettings>>& looks) {
  std::vector<QImage> out(looks.size());
  RenderWorker* drawer = worker();
  if (!drawer || frame.image.isNull() || looks.empty()) return out;
  try {
    auto pictures = LookRequest::draw(*drawer, pixels(frame.image), frame.frameIndex, fit, looks, drawLimitSeconds);
    for (size_t i = 0; i < pictures.size() && i < out.size(); ++i)
      if (pictures[i]) out[i] = picture(*pictures[i]);
    drew();
  } catch (const std::exception& e) {
    // No pictures: the sheet's placeholders stand in, under the reason.
    couldntDraw(e.what());
  }
  return out;
}

}  // namespace

const QColorSpace& bt709() {
  static const QColorSpace space = [] {
    QList<uint16_t> table;
    constexpr int points = 1024;
    table.reserve(points);
    for (int i = 0; i < points; ++i) {
      double v = double(i) / (points - 1);
      // The table maps an encoded value to linear light, the inverse of the Rec. 709 camera curve.
      // For v = 0.5 the power branch gives (0.599 / 1.099) ^ 2.22, about 0.26; v = 0.045 falls on
      // the straight part and gives 0.01.
      double l = v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
      table.push_back(uint16_t(std::lround(std::clamp(l, 0.0, 1.0) * 65535)));
    }
    QColorSpace s(QColorSpace::Primaries::SRgb, table);
    s.setDescription(QStringLiteral("ITU-R BT.709"));
    return s;
  }();
  return space;
}

RenderWorker* worker() {
  static std::mutex lock;
  static std::unique_ptr<RenderWorker> shared;
  static bool unavailable = false;
  // The lock stays held through start(), so callers that arrive meanwhile wait and then get the
  // same worker instead of starting a second one.
  std::lock_guard guard(lock);
  if (shared) return shared.get();
  if (unavailable) return nullptr;
  auto made = std::make_unique<RenderWorker>();
  try {
    made->start(drawLimitSeconds);
    shared = std::move(made);
  } catch (const KorvessanError& e) {
    // No GL here: the sheet draws its placeholders from now on. Anything
    // else may pass, and the next picture tries again.
    if (e.code() == "gpu_unavailable") unavailable = true;
    couldntDraw(e.what());
  } catch (const std::exception& e) {
    couldntDraw(e.what());
  }
  return shared.get();
}

std::optional<std::string> problem() {
  Problem& slot = lastProblem();
  std::lock_guard guard(slot.lock);
  return slot.text;
}

Draft draft(const LookFrame& main, const std::vector<std::pair<std::string, LookFrame>>& stills,
            const LookSettings& look, bool plain) {
  Draft out;
  for (const auto& [id, frame] : stills) {
    // Each still is a different frame and so needs a request of its own, while the main picture
    // gets its look and its plain version from one request.
    std::vector<QImage> one = drawn(frame, stillWidth, {look});
    if (one.front().isNull())
      out.stills.erase(id);
    else
      out.stills[id] = one.front();
  }
  std::vector<std::optional<LookSettings>> looks{look};
  if (plain) looks.push_back(std::nullopt);
  std::vector<QImage> pictures = drawn(main, std::nullopt, looks);
  out.picture = pictures[0];
  if (plain) out.plain = pictures[1];
  return out;
}

std::map<std::string, QImage> tiles(const LookFrame& frame,
                                    const std::vector<std::pair<std::string, LookSettings>>& looks) {
  // The frame without a look goes first, so the picture for looks[i] is pictures[i + 1]: three
  // looks ask for four pictures, and index 0 becomes "none".
  std::vector<std::optional<LookSettings>> asked{std::nullopt};
  for (const auto& [id, settings] : looks) asked.emplace_back(settings);
  std::vector<QImage> pictures = drawn(frame, tileWidth, asked);
  std::map<std::string, QImage> out;
  if (!pictures[0].isNull()) out["none"] = pictures[0];
  for (size_t i = 0; i < looks.size(); ++i) {
    if (pictures[i + 1].isNull())
      out.erase(looks[i].first);
    else
      out[looks[i].first] = pictures[i + 1];
  }
  return out;
}

QImage image(const std::filesystem::path& file) {
  std::optional<LookMaker::Picture> read = LookMaker::image(file);
  if (!read || read->width < 1 || read->height < 1) return {};
  QImage out(read->width, read->height, QImage::Format_RGBA8888);
  for (int y = 0; y < read->height; ++y) {
    uchar* row = out.scanLine(y);
    const float* from = &read->rgb[static_cast<size_t>(y) * read->width * 3];
    for (int x = 0; x < read->width; ++x) {
      // Values are clamped before the cast because 1.2 would otherwise become 306 and wrap to 50
      // in a byte.
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = uchar(std::lround(std::clamp(from[x * 3 + c], 0.0f, 1.0f) * 255));
      row[x * 4 + 3] = 255;
    }
  }
  out.setColorSpace(bt709());
  return out;
}

}  // namespace korvessan::LookPreview
