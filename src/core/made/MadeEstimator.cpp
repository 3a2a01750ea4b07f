/*
 * Prices a request by reading decimal texts from a version's price keys and multiplying them by
 * length, clips or ways. `estimate` settles local, upscaling and video-changing versions first and
 * branches on the kind only after that; for video it fixes the duration and resolution before
 * asking `perSecond` for a rate. Missing prices count as zero in the sums, so `priced` tells a
 * real price from an unknown one. The price lines are built from these same functions, and the
 * only shared data are constant tables.
 */
#include "core/made/MadeEstimator.hpp"

#include "core/text/Unicode.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

constexpr int64_t most = std::numeric_limits<int64_t>::max();

bool textContains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool textStartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool textEndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<double> finiteOrNone(std::optional<double> value) {
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A finite value taken up to a whole number, held within 64 bits.
int64_t wholeUp(double value) {
  double up = std::ceil(value);
  // The largest 64-bit integer has no exact double, so the test is against 2^63, the first value
  // too large. Casting such a value would be undefined.
  if (up >= 0x1p63) return most;
  if (up < -0x1p63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(up);
}

// Overflow yields the largest value, which suits the caller here because clips and ways are both
// at least 1.
int64_t timesChecked(int64_t a, int64_t b) {
  int64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? most : out;
}

// A missing key and a text that is no decimal both come back as none.
std::optional<double> sku(const MadeVersion& v, const std::string& key) {
  auto found = v.skus.find(key);
  if (found == v.skus.end()) return std::nullopt;
  return readDecimal(found->second);
}

double priceOr0(const MadeVersion& v, std::string_view key) {
  return v.price(key).value_or(0);
}

// The per-generation floor of a video version, in dollars.
double raisedToMinimum(const MadeVersion& v, double perWay) {
  // The floor is in cents and applies to one way, before multiplying by ways: with a minimum of
  // 50, a $0.30 way becomes $0.50.
  if (std::optional<double> cents = sku(v, "minimum_cents_per_generation"); cents && *cents / 100 > perWay)
    return *cents / 100;
  return perWay;
}

bool isVideoKind(MadeKind kind) {
  return kind.isPicture() && kind != MadeKind::still;
}

bool lists(const MadeVersion& v, std::string_view resolution) {
  return std::find(v.resolutions.begin(), v.resolutions.end(), resolution) != v.resolutions.end();
}

int rank(std::string_view resolution) {
  static constexpr std::pair<std::string_view, int> ranks[] = {{"480p", 0}, {"720p", 1}, {"768p", 2}, {"1080p", 3},
                                                               {"1K", 4},   {"2K", 5},   {"4K", 6}};
  for (const auto& [name, r] : ranks)
    if (name == resolution) return r;
  // An unknown name ranks with 480p, so it never displaces a resolution already picked.
  return 0;
}

}  // namespace

void toJSON(JSONValue& out, const MadeEstimate& v) {
  out = JSONValue::object();
  put(out, "spend", v.spend);
  put(out, "seconds", v.seconds);
  put(out, "requests", v.requests);
  put(out, "duration", v.duration);
  put(out, "resolution", v.resolution);
  put(out, "priced", v.priced);
}

void fromJSON(const JsonIn& in, MadeEstimate& v) {
  in.req("spend", v.spend);
  in.opt("seconds", v.seconds);
  in.req("requests", v.requests);
  in.opt("duration", v.duration);
  in.opt("resolution", v.resolution);
  in.req("priced", v.priced);
}

void feed(HashFeed& h, const MadeEstimate& v) {
  h(v.spend, v.seconds, v.requests, v.duration, v.resolution, v.priced);
}

namespace MadeEstimator {

const std::map<std::string, double>& perRequest() {
  static const std::map<std::string, double> table = {{"google/lyria-3-clip", 0.04}};
  return table;
}

int64_t clips(double seconds) {
  // NaN must leave here, since it would pass the later tests and reach an integer cast.
  if (std::isnan(seconds) || seconds <= clipSeconds) return 1;
  if (std::isinf(seconds)) return most;
  // Neighbouring clips overlap by half a second, so each one after the first adds 29.5 seconds:
  // 59.5 seconds need 2 clips, 60 need 3.
  return wholeUp((seconds - crossfade) / (clipSeconds - crossfade));
}

int64_t videoDuration(const MadeVersion& version, double seconds) {
  if (!version.durations.empty()) {
    // A sorted copy, so the shortest listed length that covers the request wins whatever the
    // listing's order. With 4, 6 and 8, a request for 5 gives 6 and one for 12 gives 8, shorter
    // than asked. The 0.001 slack keeps 6.0005 from moving up to 8.
    std::vector<int64_t> sorted = version.durations;
    std::sort(sorted.begin(), sorted.end());
    for (int64_t d : sorted)
      if (static_cast<double>(d) >= seconds - 0.001) return d;
    return sorted.back();
  }
  if (std::isnan(seconds)) return 1;
  if (std::isinf(seconds)) return seconds > 0 ? most : 1;
  return std::max<int64_t>(wholeUp(seconds), 1);
}

std::optional<std::string> videoResolution(const MadeVersion& version) {
  if (version.resolutions.empty()) return std::nullopt;
  if (lists(version, "1080p")) return "1080p";
  // Without 1080p the highest-ranked name outside 1K, 2K and 4K wins: 2K, 480p and 720p give 720p.
  // If only those three names are listed, the first one listed is used, not the largest.
  const std::string* best = nullptr;
  for (const std::string& r : version.resolutions) {
    if (r == "1K" || r == "2K" || r == "4K") continue;
    if (!best || rank(r) > rank(*best)) best = &r;
  }
  return best ? *best : version.resolutions.front();
}

std::optional<std::string> videoResolution(const MadeVersion& version, FilmQuality quality, bool sharpensHere) {
  // A film sharpened here afterwards is made small and cheap first.
  if (quality != FilmQuality::best && sharpensHere && version.listing == MadeListing::video &&
      !version.changesVideo() && !version.upscales) {
    // When neither small size is listed, the ordinary choice below applies.
    if (lists(version, "720p")) return "720p";
    if (lists(version, "768p")) return "768p";
  }
  return videoResolution(version);
}

std::optional<double> perSecond(const MadeVersion& version, const std::optional<std::string>& resolution, bool audio,
                                bool fromImage) {
  static constexpr std::array<std::string_view, 7> tags = {"480p", "720p", "768p", "1080p", "1k", "2k", "4k"};
  std::optional<std::string> asked;
  if (resolution) asked = asciiLower(*resolution);
  std::optional<double> best;
  int bestScore = 0;
  // Each usable key gets a score for how well it fits the request, and the highest score sets the
  // rate. For 720p with sound, "duration_seconds_with_audio_720p" scores 6,
  // "duration_seconds_720p" 4 and "duration_seconds" 0.
  for (const auto& [rawKey, rawValue] : version.skus) {
    std::optional<double> value = readDecimal(rawValue);
    if (!value) continue;
    std::string key = asciiLower(rawKey);
    std::replace(key.begin(), key.end(), '-', '_');
    // A rate must be per second of output; keys that name a reference, a continuation, megapixels
    // or a minimum measure something else.
    if (!textContains(key, "second") || textContains(key, "reference") || textContains(key, "continuation") ||
        textContains(key, "megapixel") || textContains(key, "minimum"))
      continue;
    int score = 0;
    auto tag = std::find_if(tags.begin(), tags.end(), [&](std::string_view t) {
      return textEndsWith(key, "_" + std::string(t)) || textContains(key, "_" + std::string(t) + "_");
    });
    if (tag != tags.end()) {
      // A key tagged with another resolution is dropped, not just marked down, and so is every
      // tagged key when no resolution was asked for.
      if (!asked || *asked != *tag) continue;
      score = 4;
    }
    if (textContains(key, "without_audio"))
      score += audio ? -2 : 2;
    else if (textContains(key, "with_audio"))
      score += audio ? 2 : -2;
    if (textStartsWith(key, "image_to_video")) {
      // The two modes are not symmetric: an image price is never used for a text request, while a
      // text price stays as a weaker fallback for an image request.
      if (!fromImage) continue;
      score += 1;
    } else if (textStartsWith(key, "text_to_video")) {
      score += fromImage ? -1 : 1;
    }
    // The test for no best yet lets a key with a negative score win when nothing better exists. On
    // a tie the key met first stays.
    if (!best || score > bestScore) {
      best = textStartsWith(key, "cents_") ? *value / 100 : *value;
      bestScore = score;
    }
  }
  if (best) return best;
  // Token prices serve only when no per-second key fitted. The token price is multiplied by 21,600
  // for 720p and by 48,600 for 1080p.
  if (std::optional<double> tokens = sku(version, "video_tokens")) {
    double pixels = asked == "1080p" ? 2'073'600 : asked == "480p" ? 409'920 : 921'600;
    return *tokens * pixels * 24 / 1024;
  }
  return std::nullopt;
}

MadeEstimate estimate(MadeKind kind, const MadeVersion& version, std::optional<double> seconds, std::string_view words,
                      int64_t ways, const std::optional<std::string>& resolution, bool sound, bool fromImage,
                      std::optional<double> outputPixels) {
  // Dropping non-finite numbers here lets the default lengths below stand in for them.
  seconds = finiteOrNone(seconds);
  outputPixels = finiteOrNone(outputPixels);
  ways = std::clamp<int64_t>(ways, 1, kind == MadeKind::still ? 4 : 2);
  const auto waysD = static_cast<double>(ways);
  MadeEstimate e;

  // Local versions come first because their zero is a real price; later branches would read
  // missing prices as unknown.
  if (version.isLocal()) {
    e.priced = true;
    e.seconds = seconds;
    return e;
  }

  if (version.upscales) {
    double s = std::max(seconds.value_or(5), 1.0);
    std::optional<double> rate = sku(version, "cents_per_megapixel_second_precise");
    // Ways play no part here: it is one request. Ten seconds at 2,073,600 pixels and half a cent
    // per megapixel-second come to about $0.104.
    double megapixels = outputPixels ? *outputPixels / 1'000'000 : 8.2944;
    e.spend = s * megapixels * rate.value_or(0) / 100;
    e.seconds = s;
    e.requests = 1;
    e.priced = rate.has_value();
    return e;
  }

  if (version.changesVideo()) {
    double s = std::max(seconds.value_or(5), 1.0);
    // With no resolution, sound or image given, only untagged keys that are not image-to-video can
    // supply the rate.
    std::optional<double> rate = perSecond(version, std::nullopt, false, false);
    double perWay = raisedToMinimum(version, s * rate.value_or(0));
    e.spend = perWay * waysD;
    e.seconds = s;
    e.requests = ways;
    e.priced = rate.has_value();
    return e;
  }

  switch (kind) {
    case MadeKind::music:
    case MadeKind::soundEffect: {
      double s = std::max(seconds.value_or(30), 1.0);
      e.seconds = s;
      double base = 0;
      if (version.listing == MadeListing::speech) {
        // Effects from the speech listing are charged for at least ten seconds: a 3-second effect
        // costs as much as a 10-second one, though `seconds` still says 3.
        base = std::max(s, effectSecondsMade) * priceOr0(version, "completion");
      } else if (textContains(version.id, "lyria")) {
        std::optional<double> request = version.price("request");
        // The version's own request price goes first; the built-in table only fills in when there
        // is none.
        if (!request)
          for (const auto& [prefix, dollars] : perRequest())
            if (textStartsWith(version.id, prefix)) {
              request = dollars;
              break;
            }
        // Music by the clip: 70 seconds take 3 clips, two ways make 6 requests, and at $0.04 each
        // the spend is $0.24.
        e.requests = timesChecked(clips(s), ways);
        e.spend = request.value_or(0) * static_cast<double>(e.requests);
        e.priced = request.has_value();
        return e;
      } else {
        std::optional<double> output = version.price("audio_output");
        base = s * (output ? *output : priceOr0(version, "completion")) * 10;
      }
      double perWay = base + priceOr0(version, "request");
      // A sum of zero is taken as an unknown price here, unlike for voice.
      e.priced = perWay > 0;
      e.spend = perWay * waysD;
      e.requests = ways;
      return e;
    }
    case MadeKind::voice: {
      auto characters = static_cast<double>(std::max<size_t>(text::graphemeCount(words), 1));
      // Without a given length, speech is reckoned at 15 characters a second, so 150 characters
      // last 10 seconds.
      double s = seconds.value_or(characters / 15);
      std::optional<double> prompt = version.price("prompt");
      // The completion price counts by the second only when there is no prompt price at all; a
      // prompt price of zero still switches it off.
      double perWay = priceOr0(version, "request") + prompt.value_or(0) * characters +
                      priceOr0(version, "completion") * (prompt ? 0 : s);
      // A free model says so with zeros, or with no prices at all.
      bool free = std::all_of(version.pricing.begin(), version.pricing.end(), [](const auto& entry) {
        // One entry that is unreadable or not zero is enough to make the version not free.
        std::optional<double> value = readDecimal(entry.second);
        return value && *value == 0;
      });
      e.seconds = s;
      e.priced = perWay > 0 || free;
      e.spend = perWay * waysD;
      e.requests = ways;
      return e;
    }
    case MadeKind::still: {
      double image = 0;
      // The first key present decides, even if its value is zero. An `image_output` price of
      // 0.00003 gives 0.0387 an image.
      if (std::optional<double> each = version.price("image"))
        image = *each;
      else if (std::optional<double> tokens = version.price("image_output"))
        image = *tokens * 1290;
      else
        image = priceOr0(version, "completion") * 1290;
      e.priced = image > 0;
      e.spend = (image + priceOr0(version, "request")) * waysD;
      e.requests = ways;
      return e;
    }
    default: {
      // Cost follows the length that will be requested, not the one wanted: 3.2 seconds become 4
      // where 4 is the shortest listed length, and `seconds` reports 4.
      int64_t duration = videoDuration(version, seconds.value_or(8));
      std::optional<std::string> asked = resolution ? resolution : videoResolution(version);
      std::optional<double> rate = perSecond(version, asked, sound, fromImage);
      double perWay = raisedToMinimum(version, rate.value_or(0) * static_cast<double>(duration));
      e.spend = perWay * waysD;
      e.seconds = static_cast<double>(duration);
      e.duration = duration;
      e.resolution = asked;
      e.requests = ways;
      // The minimum may set a spend even when no rate was found, so `priced` looks at the rate
      // alone.
      e.priced = rate.has_value();
      return e;
    }
  }
}

}  // namespace MadeEstimator

namespace MadeFormat {

std::string money(double dollars) {
  if (std::isnan(dollars)) return "$—";
  if (std::isinf(dollars)) return dollars > 0 ? "$∞" : "$-∞";
  // Rounded on the amount's shortest decimal text, so 0.075 is the 7.5
  // cents it reads as rather than the binary value just below it.
  char buffer[400];
  // Fixed notation of even the largest or smallest double fits the buffer. The sign is left off
  // here and decided at the end.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(dollars), std::chars_format::fixed);
  if (error != std::errc()) return "$—";
  std::string digits(buffer, end);
  size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  // The third decimal alone decides the rounding, and it must be read before the resize cuts it
  // off. The resize also pads, so "5" becomes "50".
  bool up = fraction.size() > 2 && fraction[2] >= '5';
  fraction.resize(2, '0');
  std::string cents = whole + fraction;
  if (up) {
    // Adds one cent in decimal text, carrying through nines: 9.995 starts as "999", turns to
    // "000", gains a leading 1 and reads "$10.00".
    size_t i = cents.size();
    while (i > 0 && cents[i - 1] == '9') cents[--i] = '0';
    if (i == 0)
      cents.insert(cents.begin(), '1');
    else
      ++cents[i - 1];
  }
  // An amount that rounds to nothing loses its minus sign, so -0.001 reads "$0.00".
  bool zero = cents.find_first_not_of('0') == std::string::npos;
  std::string text = cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
  return std::string(dollars < 0 && !zero ? "$-" : "$") + text;
}

std::string length(double seconds) {
  if (!std::isfinite(seconds)) return "0:00";
  double rounded = std::round(std::fabs(seconds));
  int64_t total = rounded >= 0x1p63 ? most : static_cast<int64_t>(rounded);
  // The sign is judged after rounding: -0.4 gives "0:00", not "-0:00".
  std::string sign = seconds < 0 && total > 0 ? "-" : "";
  return fmt::format("{}{}:{:02d}", sign, total / 60, total % 60);
}

std::optional<std::string> priceLine(MadeKind kind, const MadeVersion& version,
                                     const std::optional<std::string>& resolution) {
  if (isVideoKind(kind)) {
    if (version.isLocal()) return "Nothing, on this computer";
    std::optional<std::string> at;
    if (!version.changesVideo()) at = resolution ? resolution : MadeEstimator::videoResolution(version);
    std::optional<double> rate = MadeEstimator::perSecond(version, at, false, false);
    // A rate that is unknown or zero gives no line rather than a claim that it is free.
    if (!rate || *rate <= 0) return std::nullopt;
    std::string line = "About " + money(*rate) + " a second";
    if (at) line += " at " + *at;
    return line;
  }
  if (kind == MadeKind::music || kind == MadeKind::soundEffect) {
    // Thirty seconds is exactly one clip, so for clip-priced versions the sum is the price of a
    // single clip.
    MadeEstimate e = MadeEstimator::estimate(kind, version, 30, "", 1, std::nullopt, false, false, std::nullopt);
    if (!e.priced || e.spend <= 0) return std::nullopt;
    return "About " + money(e.spend) + (textContains(version.id, "lyria") ? " a 30 s clip" : " for 30 s");
  }
  return std::nullopt;
}

}  // namespace MadeFormat
}  // namespace korvessan
