/*
 * Names a video's log curve by searching text for known signatures. detect() tries the transfer
 * function's name, the container's tags, the stream's tags and then the sidecar, and the first hit
 * ends the search; all of them go through match(). detectMissing() does this for a film's takes
 * and records each answer, the empty one too, so that a take once recorded is left out of later
 * runs.
 */
#include "media/looks/CameraLog.hpp"

#include "core/assets/Files.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "media/ffmpeg/MediaInput.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace fs = std::filesystem;

namespace korvessan::CameraLog {

namespace {

// What to look for and the name to answer with. The text must be in the form match() reduces its
// input to, lower case without signs or spaces, or it can never be found.
struct Signature {
  std::string_view text;
  std::string_view name;
};
// The order matters where two fit: "Apple Log curve" is reduced to "applelogcurve", which holds
// "applelog" and also "logc", and the earlier entry wins.
constexpr std::array<Signature, 4> signatures = {
    {{"applelog", "Apple Log"}, {"slog3", "S-Log3"}, {"logc", "LogC"}, {"vlog", "V-Log"}}};

// Tags whose key says they may name the picture's curve.
constexpr std::array<std::string_view, 6> curveWords = {"gamma", "transfer", "color", "curve", "log", "look"};

bool validUTF8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // ICU gives a negative code point for an ill-formed sequence.
    if (c < 0) return false;
  }
  return true;
}

// At most `count` characters (code points) of valid UTF-8 text.
std::string_view firstCharacters(std::string_view s, size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  // Steps over whole sequences, so the cut never falls inside a character. Text shorter than the
  // count is returned whole.
  for (size_t n = 0; n < count && i < length; ++n) U8_FWD_1(bytes, i, length);
  return s.substr(0, static_cast<size_t>(i));
}

std::optional<std::string> fromTags(const AVDictionary* tags) {
  const AVDictionaryEntry* entry = nullptr;
  // An empty key with the suffix flag matches every tag, and passing the last entry back moves on
  // to the next.
  while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    // No identifier here: the label is a blank and the key.
    std::string label = text::lowercased(std::string(" ") + entry->key);
    bool named = false;
    for (std::string_view word : curveWords) named = named || label.find(word) != std::string::npos;
    // The key only decides whether the tag is looked at; the curve must be named in its value. A
    // title that mentions a curve is therefore ignored.
    if (!named || !entry->value) continue;
    if (auto found = match(entry->value)) return found;
  }
  return std::nullopt;
}

// From the picture itself: its transfer function, then the tags.
std::optional<std::string> fromPicture(const fs::path& file, bool& examined) {
  std::unique_ptr<MediaInput> input;
  try {
    input = MediaInput::open(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  AVFormatContext* context = input->context();
  const AVStream* video = nullptr;
  // Takes the first real video stream; an attached picture such as cover art is passed over.
  for (unsigned i = 0; i < context->nb_streams && !video; ++i)
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      video = context->streams[i];
  if (!video) return std::nullopt;
  examined = true;
  // No log-transfer key and no gamma level here: the transfer function's
  // name is matched like any other text, Apple Log included.
  if (const char* transfer = av_color_transfer_name(video->codecpar->color_trc))
    if (auto found = match(transfer)) return found;
  if (auto found = fromTags(context->metadata)) return found;
  return fromTags(video->metadata);
}

std::optional<std::string> fromSidecar(const fs::path& file) {
  fs::path sidecar = file;
  // The ending is replaced by the sidecar's suffix: C0001.MP4 leads to C0001M01.XML in the same
  // folder.
  sidecar.replace_extension();
  sidecar += "M01.XML";
  auto bytes = AssetFiles::read(sidecar, 16 * 1024 * 1024);
  // The text must be valid before firstCharacters() may step through it without checks.
  if (!bytes || !validUTF8(*bytes)) return std::nullopt;
  static constexpr std::string_view keyword = "CaptureGammaEquation";
  size_t at = bytes->find(keyword);
  if (at == std::string::npos) return std::nullopt;
  // Only the 80 characters after the keyword are searched, so a curve named further on isn't taken
  // for this one. A following value="s-log3-cine" is reduced to "valueslog3cine" and gives S-Log3.
  return match(firstCharacters(std::string_view(*bytes).substr(at + keyword.size()), 80));
}

}  // namespace

std::optional<std::string> match(std::string_view given) {
  std::string lowered = text::lowercased(given);
  std::string kept;
  const auto* bytes = reinterpret_cast<const uint8_t*>(lowered.data());
  const auto length = static_cast<int32_t>(lowered.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Ill-formed bytes are dropped and the search goes on, as tags may hold text in other
    // encodings.
    if (c < 0) continue;
    // Keeping letters and numbers alone makes "S-Log3", "s log 3" and "SLOG3" the same text.
    if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK))
      kept.append(lowered, static_cast<size_t>(start), static_cast<size_t>(i - start));
  }
  for (const auto& signature : signatures)
    if (kept.find(signature.text) != std::string::npos) return std::string(signature.name);
  return std::nullopt;
}

std::optional<std::string> detect(const fs::path& file) {
  bool examined = false;
  if (auto found = fromPicture(file, examined)) return found;
  // Also reached when the media file couldn't be opened, so a sidecar alone can still answer.
  return fromSidecar(file);
}

std::map<std::string, std::string> detectMissing(ProjectStore& store) {
  std::map<std::string, std::string> found;
  try {
    Project film = store.read();
    const CameraLUTs camera = store.looks().cameraLUTs();
    for (const auto& asset : film.assets) {
      // A detected entry counts even when it is empty, which keeps takes that aren't log from
      // being opened again.
      if (asset.isImage || asset.video.empty() || camera.detected.count(asset.id)) continue;
      std::error_code error;
      if (!fs::exists(asset.path, error)) continue;  // offline: examined on a later run
      found[asset.id] = detect(asset.path).value_or("");
    }
  } catch (const std::exception&) {
    // A failure here drops what this run had found, and nothing is recorded.
    return {};
  }
  try {
    // Recorded in one go after the loop, so a run that is cut short leaves no entries.
    store.looks().recordLogDetection(found);
  } catch (const std::exception&) {
    // Not recorded: the takes are examined again next time.
  }
  return found;
}

}  // namespace korvessan::CameraLog
