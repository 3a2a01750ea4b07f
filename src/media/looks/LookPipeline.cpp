/*
 * Grades a picture in stages, each of which hands back the picture it was given when it has
 * nothing to do. The overload with a context finds the look for the take and passes it to the
 * overload with settings, which runs the LUT and then the filter passes over the result. That
 * overload and camera both go through lut, which gets its cube from LUTCache, the same source
 * problem asks for its sentence.
 */
#include "media/looks/LookPipeline.hpp"

#include "media/looks/LUTCache.hpp"
#include "media/looks/LookFilterPasses.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::LookPipeline {

GLImage apply(const GLImage& picture, const std::optional<LookContext>& context,
              const std::optional<std::string>& storyAssetID, Filters& filters, int64_t frameIndex) {
  if (!context) return picture;
  std::optional<std::string> scene;
  // With no asset, or one logged to no scene, scene stays empty and the film's look is asked for.
  if (storyAssetID) {
    auto found = context->sceneForAsset.find(*storyAssetID);
    if (found != context->sceneForAsset.end()) scene = found->second;
  }
  std::optional<LookSettings> look = context->look.look(scene);
  if (!look) return picture;
  return apply(*look, filters, picture, frameIndex);
}

GLImage apply(const LookSettings& look, Filters& filters, const GLImage& picture, int64_t frameIndex) {
  if (look.isNone()) return picture;
  const Rect frame{0, 0, static_cast<double>(picture.width()), static_cast<double>(picture.height())};
  GLImage out = picture;
  // The LUT comes first; the letterbox bars, last in the order, stay still and black.
  if (look.lut) out = lut(out, filters, *look.lut, look.strength);
  for (const ActiveFilter& entry : look.active())
    out = LookFilterPasses::apply(filters, entry.filter, out, entry.amount, entry.option, frameIndex, frame);
  return filters.crop(out, frame);
}

GLImage filter(const GLImage& picture, Filters& filters, const std::string& kind, double amount,
               const std::optional<std::string>& option, int64_t frameIndex) {
  std::string_view name = kind;
  // The prefix is seven characters long, so "filter.letterbox" is looked up as "letterbox".
  if (name.starts_with("filter.")) name.remove_prefix(7);
  std::optional<LookFilter> found = LookFilters::named(name);
  if (!found) return picture;
  // Written as !(amount > 0) so that NaN counts as nothing too. Letterbox goes on even at zero.
  if (!(amount > 0) && *found != LookFilter::letterbox) return picture;
  const Rect frame{0, 0, static_cast<double>(picture.width()), static_cast<double>(picture.height())};
  // NaN needs its own case because std::clamp would pass it through; 1.7 becomes 1.
  double a = std::isnan(amount) ? 0 : std::clamp(amount, 0.0, 1.0);
  std::optional<std::string> chosen = option;
  if (!chosen && !LookFilters::options(*found).empty()) chosen = LookFilters::options(*found).front();
  return filters.crop(LookFilterPasses::apply(filters, *found, picture, a, chosen, frameIndex, frame), frame);
}

GLImage lut(const GLImage& picture, Filters& filters, const std::string& path, double strength) {
  if (!(strength > 0)) return picture;
  LUTCache::Result result = LUTCache::prepared(path);
  // cube points into result, so result has to live until colorCube has read the data.
  const auto* cube = std::get_if<LUTCache::Prepared>(&result);
  if (!cube) return picture;
  GLImage cubed = filters.colorCube(picture, static_cast<int>(cube->dimension), cube->data.data(), cube->data.size());
  if (strength >= 1) return cubed;
  return filters.mix(picture, cubed, strength);
}

GLImage camera(const GLImage& picture, Filters& filters, const std::optional<LookContext>& context,
               const std::optional<std::string>& assetID) {
  if (!context || !assetID) return picture;
  auto found = context->cameraLUTs.find(*assetID);
  if (found == context->cameraLUTs.end()) return picture;
  return lut(picture, filters, found->second, 1);
}

std::optional<std::string> problem(const std::string& path) {
  LUTCache::Result result = LUTCache::prepared(path);
  if (const auto* error = std::get_if<KorvessanError>(&result)) return error->message();
  return std::nullopt;
}

}  // namespace korvessan::LookPipeline
