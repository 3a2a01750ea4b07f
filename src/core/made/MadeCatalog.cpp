#include "core/made/MadeCatalog.hpp"

#include "core/assets/Files.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>

namespace korvessan {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The id itself, or the id followed by "-" and more: a family's versions.
bool continues(std::string_view id, std::string_view family) {
  return id.size() > family.size() && startsWith(id, family) && id[family.size()] == '-';
}

const MadeVersion* firstNamed(const std::vector<MadeVersion>& list, std::string_view wanted) {
  for (const MadeVersion& v : list)
    if (v.id == wanted) return &v;
  for (const MadeVersion& v : list)
    if (continues(v.id, wanted)) return &v;
  return nullptr;
}

MadeVersion builtInVersion(std::string id, std::string name, MadeListing listing) {
  MadeVersion v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.listing = listing;
  return v;
}

}  // namespace

const std::map<MadeKind, std::string>& MadeCatalog::defaults() {
  static const std::map<MadeKind, std::string> ids = {
      {MadeKind::music, "google/lyria-3-clip"},
      {MadeKind::soundEffect, "bytedance-seed/seed-audio"},
      {MadeKind::still, "google/gemini-3.1-flash-image"},
      {MadeKind::shot, "google/veo-3.1"},
      {MadeKind::extension, "google/veo-3.1"},
      {MadeKind::bridge, "google/veo-3.1"},
      {MadeKind::changedShot, "runway/aleph-2"},
      {MadeKind::slowMotion, MadeVersion::frameInterpolation().id},
      {MadeKind::upscale, MadeVersion::superResolution().id},
  };
  return ids;
}

const MadeCatalog& MadeCatalog::builtIn() {
  static const MadeCatalog catalog = [] {
    MadeCatalog c;
    c.versions.push_back(builtInVersion("google/lyria-3-clip-preview", "Lyria 3 Clip", MadeListing::audio));

    MadeVersion tts = builtInVersion("openai/gpt-4o-mini-tts-2025-12-15", "GPT-4o mini TTS", MadeListing::speech);
    tts.pricing = {{"prompt", "0.0000006"}, {"completion", "0.000012"}};
    tts.voices = {"alloy"};
    c.versions.push_back(std::move(tts));

    MadeVersion seed = builtInVersion("bytedance-seed/seed-audio-1-0", "Seed Audio 1.0", MadeListing::speech);
    seed.pricing = {{"prompt", "0"}, {"completion", "0.0025"}};
    c.versions.push_back(std::move(seed));

    MadeVersion veo = builtInVersion("google/veo-3.1", "Veo 3.1", MadeListing::video);
    veo.skus = {{"duration_seconds_with_audio", "0.40"},
                {"duration_seconds_without_audio", "0.20"},
                {"duration_seconds_with_audio_4k", "0.60"},
                {"duration_seconds_without_audio_4k", "0.40"}};
    veo.durations = {4, 6, 8};
    veo.resolutions = {"720p", "1080p", "4K"};
    veo.aspectRatios = {"16:9", "9:16"};
    veo.frames = {"first_frame", "last_frame"};
    c.versions.push_back(std::move(veo));

    MadeVersion aleph = builtInVersion("runway/aleph-2", "Aleph 2.0", MadeListing::video);
    aleph.skus = {{"cents_per_second_output", "28"}, {"minimum_cents_per_generation", "56"}};
    aleph.aspectRatios = {"16:9", "4:3", "3:2", "1:1", "2:3", "3:4", "9:16", "21:9"};
    c.versions.push_back(std::move(aleph));

    MadeVersion banana = builtInVersion("google/gemini-3.1-flash-image", "Nano Banana 2", MadeListing::image);
    banana.pricing = {{"prompt", "0.0000005"}, {"completion", "0.000003"}, {"image_output", "0.00006"}};
    c.versions.push_back(std::move(banana));
    return c;
  }();
  return catalog;
}

std::vector<MadeVersion> MadeCatalog::listed(MadeKind kind) const {
  std::vector<MadeVersion> out;
  auto keep = [&](auto test) {
    for (const MadeVersion& v : versions)
      if (test(v)) out.push_back(v);
  };
  switch (kind) {
    case MadeKind::music:
    case MadeKind::still:
      keep([&](const MadeVersion& v) { return v.listing == kind.listing(); });
      break;
    case MadeKind::soundEffect:
      // Two runs joined as they are: an audio-listed effects model comes twice.
      keep([](const MadeVersion& v) { return v.makesEffects(); });
      keep([](const MadeVersion& v) { return v.listing == MadeListing::audio; });
      break;
    case MadeKind::voice:
      keep([](const MadeVersion& v) { return v.listing == MadeListing::speech && !v.makesEffects(); });
      break;
    case MadeKind::shot:
    case MadeKind::extension:
      keep([](const MadeVersion& v) { return v.makesShots(); });
      break;
    case MadeKind::bridge:
      keep([](const MadeVersion& v) { return v.makesShots() && v.takesLastFrame(); });
      break;
    case MadeKind::changedShot:
      keep([](const MadeVersion& v) { return v.changesVideo(); });
      break;
    case MadeKind::slowMotion:
      out.push_back(MadeVersion::frameInterpolation());
      break;
    case MadeKind::upscale:
      out.push_back(MadeVersion::superResolution());
      keep([](const MadeVersion& v) { return v.listing == MadeListing::video && v.upscales; });
      break;
  }
  return out;
}

std::optional<MadeVersion> MadeCatalog::defaultVersion(MadeKind kind) const {
  std::vector<MadeVersion> list = listed(kind);
  if (list.empty()) return std::nullopt;
  auto id = defaults().find(kind);
  if (id != defaults().end())
    if (const MadeVersion* found = firstNamed(list, id->second)) return *found;
  return list.front();
}

std::vector<MadeVersion> MadeCatalog::choices(MadeKind kind) const {
  std::vector<MadeVersion> list = listed(kind);
  std::optional<MadeVersion> first = defaultVersion(kind);
  if (!first) return list;
  auto at = std::find(list.begin(), list.end(), *first);
  if (at != list.end()) std::rotate(list.begin(), at, at + 1);
  return list;
}

std::optional<MadeVersion> MadeCatalog::version(MadeKind kind, const std::optional<std::string>& chosen) const {
  if (chosen) {
    std::vector<MadeVersion> list = listed(kind);
    if (const MadeVersion* found = firstNamed(list, *chosen)) return *found;
  }
  return defaultVersion(kind);
}

void toJSON(JSONValue& out, const MadeCatalog& v) {
  out = JSONValue::object();
  put(out, "fetchedAt", v.fetchedAt);
  put(out, "versions", v.versions);
}

void fromJSON(const JsonIn& in, MadeCatalog& v) {
  in.req("fetchedAt", v.fetchedAt);
  in.req("versions", v.versions);
}

namespace MadeVersions {

namespace {

std::vector<std::string> textsOf(const JSONValue& entry, std::string_view key) {
  std::vector<std::string> out;
  const JSONValue& list = json::member(entry, key);
  if (!list.is_array()) return out;
  for (const JSONValue& e : list)
    if (auto s = json::asString(e)) out.push_back(*s);
  return out;
}

std::map<std::string, std::string> pricesOf(const JSONValue& entry, std::string_view key) {
  const JSONValue& prices = json::member(entry, key);
  return prices.is_object() ? strings(prices) : std::map<std::string, std::string>{};
}

// The id, the display name and the listing; none for an entry without a
// text id.
std::optional<MadeVersion> named(const JSONValue& entry, MadeListing listing) {
  if (!entry.is_object()) return std::nullopt;
  std::optional<std::string> id = json::asString(json::member(entry, "id"));
  if (!id) return std::nullopt;
  MadeVersion v;
  v.id = *id;
  v.name = MadeVersion::displayName(json::asString(json::member(entry, "name")).value_or(""), *id);
  v.listing = listing;
  return v;
}

// Only an audio entry that says what it outputs, and says no sound, is left out.
bool outputsAudio(const JSONValue& entry) {
  const JSONValue& outputs = json::member(json::member(entry, "architecture"), "output_modalities");
  if (!outputs.is_array()) return true;
  return std::any_of(outputs.begin(), outputs.end(), [](const JSONValue& m) { return m == "audio"; });
}

MadeVersion videoVersion(MadeVersion v, const JSONValue& entry) {
  v.skus = pricesOf(entry, "pricing_skus");
  if (const JSONValue& list = json::member(entry, "supported_durations"); list.is_array())
    for (const JSONValue& e : list)
      if (auto seconds = json::asInt(e)) v.durations.push_back(*seconds);
  v.resolutions = textsOf(entry, "supported_resolutions");
  v.aspectRatios = textsOf(entry, "supported_aspect_ratios");
  v.frames = textsOf(entry, "supported_frame_images");
  v.upscales = entry.contains("upscale_factor") && !entry.at("upscale_factor").is_null();
  v.makesSound = json::asBool(json::member(entry, "generate_audio"));
  return v;
}

// Runs the four listings each on a thread of its own with this thread's
// overrides; a failure stops the ones not yet awaited.
struct Listings {
  std::vector<JSONValue> answers[4];
  std::exception_ptr failures[4];

  explicit Listings(std::stop_token outer) {
    std::stop_source stop;
    std::stop_callback forward(outer, [&] { stop.request_stop(); });
    static constexpr const char* outputs[3] = {"audio", "speech", "image"};
    std::vector<std::jthread> running;
    for (int i = 0; i < 4; ++i) {
      running.emplace_back(OpenRouter::carry([this, i, token = stop.get_token()] {
        try {
          answers[i] = i < 3 ? OpenRouter::models(outputs[i], token) : OpenRouter::videoModels(token);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      }));
    }
    for (int i = 0; i < 4; ++i) {
      running[i].join();
      if (failures[i]) {
        stop.request_stop();
        for (int j = i + 1; j < 4; ++j) running[j].join();
        std::rethrow_exception(failures[i]);
      }
    }
  }
};

}  // namespace

std::filesystem::path cacheURL() {
  if (const auto& file = OpenRouter::overrides().catalog) return *file;
  return KorvessanPaths::applicationSupport() / "openrouter-models.json";
}

std::optional<MadeCatalog> cached() {
  std::optional<std::string> bytes = AssetFiles::read(cacheURL());
  if (!bytes) return std::nullopt;
  try {
    return decodeText<MadeCatalog>(*bytes);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

MadeCatalog load(bool refresh, double now, std::stop_token stop) {
  std::optional<MadeCatalog> cache = cached();
  // A fetch time in the future counts as fresh.
  if (cache && !refresh && now - cache->fetchedAt < maxAge) return *cache;
  try {
    MadeCatalog fresh = fetch(now, stop);
    std::filesystem::path file = cacheURL();
    try {
      std::error_code ignored;
      std::filesystem::create_directories(file.parent_path(), ignored);
      AssetFiles::writeAtomically(file, encodeText(fresh));
    } catch (const std::exception&) {
      // The cache only saves a day's fetches; the catalogue serves without it.
    }
    return fresh;
  } catch (const std::exception&) {
    return cache ? *cache : MadeCatalog::builtIn();
  }
}

MadeCatalog fetch(double now, std::stop_token stop) {
  Listings listings(stop);
  MadeCatalog catalog;
  catalog.fetchedAt = now;
  static constexpr MadeListing listed[3] = {MadeListing::audio, MadeListing::speech, MadeListing::image};
  for (int i = 0; i < 3; ++i) {
    for (const JSONValue& entry : listings.answers[i]) {
      std::optional<MadeVersion> v = named(entry, listed[i]);
      if (!v || (listed[i] == MadeListing::audio && !outputsAudio(entry))) continue;
      v->pricing = pricesOf(entry, "pricing");
      v->voices = textsOf(entry, "supported_voices");
      catalog.versions.push_back(std::move(*v));
    }
  }
  for (const JSONValue& entry : listings.answers[3])
    if (std::optional<MadeVersion> v = named(entry, MadeListing::video))
      catalog.versions.push_back(videoVersion(std::move(*v), entry));
  if (catalog.versions.empty()) throw KorvessanError("no_versions", "OpenRouter listed no versions.");
  return catalog;
}

std::map<std::string, std::string> strings(const JSONValue& prices) {
  std::map<std::string, std::string> out;
  if (!prices.is_object()) return out;
  for (const auto& [key, value] : prices.items()) {
    if (value.is_string()) {
      out.emplace(key, value.get<std::string>());
    } else if (value.is_number()) {
      double x = value.get<double>();
      if (!std::isfinite(x)) continue;
      // The shortest text that reads back as the same number: plain between
      // 1e-4 and 1e16, whole numbers with ".0", the exponent form outside.
      char buffer[64];
      double magnitude = std::fabs(x);
      bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x,
                                        plain ? std::chars_format::fixed : std::chars_format::scientific);
      if (error != std::errc()) continue;
      std::string text(buffer, end);
      if (plain && text.find('.') == std::string::npos) text += ".0";
      out.emplace(key, std::move(text));
    }
  }
  return out;
}

}  // namespace MadeVersions
}  // namespace korvessan
