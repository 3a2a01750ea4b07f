/*
 * Answers what a model version can do from its id, frame list and price keys, and reads its
 * prices. Many answers rest on how the id is spelled, by prefix or by a part of it, so a renamed
 * model can change its abilities without any field changing. Prices stay text until price passes
 * them through readDecimal.
 */
#include "core/made/MadeVersion.hpp"
#include "core/made/MadeWords.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan {

namespace {

// Prices, durations and frames stay empty and upscales stays false; only the "local/" prefix of
// the id marks it as running here.
MadeVersion local(std::string id) {
  MadeVersion v;
  v.id = std::move(id);
  v.name = "This computer";
  v.listing = MadeListing::video;
  return v;
}

}  // namespace

// The whole text must be the number: "+0.5" gives 0.5, while "0.5 " and "+-1" give nothing.
// from_chars also accepts "inf" and "nan", which the isfinite test turns away.
std::optional<double> readDecimal(std::string_view text) {
  // A sign in front is how some services write a price; from_chars takes only "-".
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Built on first use and kept until the program ends, so the reference may be held.
const MadeVersion& MadeVersion::frameInterpolation() {
  static const MadeVersion v = local("local/frame-interpolation");
  return v;
}

const MadeVersion& MadeVersion::superResolution() {
  static const MadeVersion v = local("local/super-resolution");
  return v;
}

const std::set<std::string>& MadeVersion::oneFrame() {
  static const std::set<std::string> ids = {"minimax/hailuo-3-max"};
  return ids;
}

const std::set<std::string>& MadeVersion::noReferences() {
  static const std::set<std::string> ids = {"minimax/hailuo-3-max"};
  return ids;
}

bool MadeVersion::isLocal() const {
  return made::startsWith(id, "local/");
}

bool MadeVersion::makesEffects() const {
  return made::startsWith(id, "bytedance-seed/seed-audio");
}

// MadeRouting's candidate repeats this test for its length rule; the two must change together.
bool MadeVersion::changesVideo() const {
  return listing == MadeListing::video && !upscales &&
         (made::contains(id, "aleph") || made::contains(id, "video-edit"));
}

bool MadeVersion::makesShots() const {
  return listing == MadeListing::video && !changesVideo() && !upscales && !made::startsWith(id, "heygen/");
}

bool MadeVersion::takesVideo() const {
  if (upscales || changesVideo()) return true;
  return std::any_of(skus.begin(), skus.end(),
                     [](const auto& sku) { return made::contains(sku.first, "video_input"); });
}

// Only keys with "second" in them are weighed. One of them without "with_audio" makes the answer
// false, and so does having no such key, since nothing then shows that sound is included.
bool MadeVersion::alwaysMakesSound() const {
  bool any = false;
  for (const auto& [key, value] : skus) {
    if (!made::contains(key, "second")) continue;
    any = true;
    if (!made::contains(key, "with_audio") || made::contains(key, "without_audio")) return false;
  }
  return any;
}

bool MadeVersion::takesLastFrame() const {
  return made::holds(frames, "last_frame") && !oneFrame().count(id);
}

bool MadeVersion::takesReferences() const {
  return !noReferences().count(id);
}

bool MadeVersion::takesReferencesWithFrames() const {
  return takesReferences() && !made::startsWith(id, "minimax/hailuo");
}

// A missing key, unreadable text and a price of zero all give nothing, so a caller cannot tell
// free from unpriced.
std::optional<double> MadeVersion::price(std::string_view key) const {
  auto found = pricing.find(std::string(key));
  if (found == pricing.end()) return std::nullopt;
  std::optional<double> value = readDecimal(found->second);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

// "Maker: Model 2 (beta)" becomes "Model 2", and "Maker: TTS 1" becomes "Maker TTS 1". An empty
// name falls back to the id.
std::string MadeVersion::displayName(std::string_view name, std::string_view id) {
  std::string result(name.empty() ? id : name);
  if (size_t colon = result.find(": "); colon != std::string::npos) {
    std::string before = result.substr(0, colon);
    std::string after = result.substr(colon + 2);
    // A speech model's maker stays: "TTS" alone names nothing.
    result = made::startsWith(after, "TTS") ? before + " " + after : after;
  }
  // The bracket goes first so that a " Preview" standing before it ends the text and is cut next.
  if (size_t bracket = result.find(" ("); bracket != std::string::npos) result.resize(bracket);
  constexpr std::string_view preview = " Preview";
  if (result.size() >= preview.size() && result.compare(result.size() - preview.size(), preview.size(), preview) == 0)
    result.resize(result.size() - preview.size());
  return result;
}

void toJSON(JSONValue& out, const MadeVersion& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "name", v.name);
  put(out, "listing", v.listing);
  put(out, "pricing", v.pricing);
  put(out, "skus", v.skus);
  put(out, "durations", v.durations);
  put(out, "resolutions", v.resolutions);
  put(out, "aspectRatios", v.aspectRatios);
  put(out, "voices", v.voices);
  put(out, "frames", v.frames);
  put(out, "upscales", v.upscales);
  put(out, "makesSound", v.makesSound);
}

// Only makesSound may be absent, which leaves it unknown rather than false.
void fromJSON(const JsonIn& in, MadeVersion& v) {
  in.req("id", v.id);
  in.req("name", v.name);
  in.req("listing", v.listing);
  in.req("pricing", v.pricing);
  in.req("skus", v.skus);
  in.req("durations", v.durations);
  in.req("resolutions", v.resolutions);
  in.req("aspectRatios", v.aspectRatios);
  in.req("voices", v.voices);
  in.req("frames", v.frames);
  in.req("upscales", v.upscales);
  in.opt("makesSound", v.makesSound);
}

// Feeds the same fields that the defaulted operator== compares, so equal versions hash alike.
void feed(HashFeed& h, const MadeVersion& v) {
  h(v.id, v.name, v.listing, v.pricing, v.skus, v.durations, v.resolutions, v.aspectRatios, v.voices, v.frames,
    v.upscales, v.makesSound);
}

}  // namespace korvessan
