// korvessan_transcript, korvessan_import_transcript and korvessan_transcribe.

#include "tools/transcripts/TranscriptTools.hpp"

#include "core/KorvessanError.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/Project.hpp"
#include "core/model/TranscriptPlacement.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/JobPhases.hpp"
#include "tools/runtime/WordEdges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

// Word times are sent with two decimals, so 1.23456 becomes 1.23. Only the answer is rounded, not
// the stored words.
double roundedToHundredths(double seconds) {
  return std::round(seconds * 100) / 100;
}

// A template because two word types pass through it, a take's own words and those placed on the
// timeline. Each needs id, text and a range.
template <class Word>
JSONValue wordObject(const Word& word) {
  return JSONValue{{"id", word.id},
                   {"text", word.text},
                   {"start", roundedToHundredths(word.range.start.seconds())},
                   {"end", roundedToHundredths(word.range.end().seconds())}};
}

struct Page {
  size_t offset = 0, limit = 300;
};

// Bad paging values are bent into range instead of refused: offset -5 becomes 0, limit 0 becomes 1
// and limit 9000 becomes 5000. The lower limit of 1 means each page before the end moves forward.
Page pageOf(const JSONValue& arguments) {
  Page page;
  const JSONValue& offset = json::member(arguments, "offset");
  if (offset.is_number()) page.offset = static_cast<size_t>(std::max<int64_t>(json::asInt(offset).value_or(0), 0));
  const JSONValue& limit = json::member(arguments, "limit");
  int64_t wanted = limit.is_number() ? json::asInt(limit).value_or(300) : 300;
  page.limit = static_cast<size_t>(std::clamp<int64_t>(wanted, 1, 5000));
  return page;
}

// The page's words and where the next page starts (null at the end).
template <class Word>
std::pair<std::vector<const Word*>, JSONValue> paged(const std::vector<Word>& words, const Page& page) {
  // The page holds pointers into the caller's vector, which must stay alive and unchanged while
  // the page is used.
  std::vector<const Word*> out;
  for (size_t i = page.offset; i < words.size() && out.size() < page.limit; ++i) out.push_back(&words[i]);
  // With 700 words, offset 600 and limit 300, the page has 100 words, end is 700 and next is null.
  // An offset of 900 gives an empty page and null as well.
  size_t end = std::min(words.size(), page.offset + out.size());
  JSONValue next = end < words.size() ? JSONValue(end) : JSONValue();
  return {std::move(out), std::move(next)};
}

std::optional<int32_t> trackArgument(const JSONValue& arguments) {
  auto track = json::asInt(json::member(arguments, "trackID"));
  // A number that doesn't fit int32_t is treated as absent, so transcribe then picks a track
  // itself instead of using a truncated id.
  if (!track || *track < std::numeric_limits<int32_t>::min() || *track > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*track);
}

}  // namespace

std::optional<ToolResponse> TranscriptTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_transcript") return transcript(a);
  if (name == "korvessan_import_transcript") return importTranscript(a);
  if (name == "korvessan_transcribe") return transcribe(a);
  return std::nullopt;
}

// Has two modes: with an assetID it pages through one take's transcript in the take's own words,
// and without one through the words as the edited sequence places them.
ToolResponse TranscriptTools::transcript(const JSONValue& arguments) {
  Page page = pageOf(arguments);
  if (auto assetID = json::asString(json::member(arguments, "assetID"))) {
    // The asset isn't used; the lookup is there so that an id the project doesn't know can fail
    // here instead of reading as a take without a transcript.
    store_->read(std::nullopt).asset(*assetID);
    std::vector<SourceTranscript> all = store_->cuts().transcripts();
    // The result points into "all", so that vector has to live until the answer is built.
    const SourceTranscript* chosen = countingTranscript(all, *assetID);
    if (!chosen)
      return ToolResponse{JSONValue{{"assetID", *assetID},
                                    {"words", JSONValue::array()},
                                    {"text", ""},
                                    {"total", 0},
                                    {"nextOffset", nullptr},
                                    {"note", "This take has no transcript yet."}},
                          {},
                          {}};
    auto [words, next] = paged(chosen->words, page);
    JSONValue list = JSONValue::array();
    // The text joins this page's words only, while total counts the whole transcript.
    std::string text;
    for (const auto* word : words) {
      list.push_back(wordObject(*word));
      if (!text.empty()) text += ' ';
      text += word->text;
    }
    return ToolResponse{JSONValue{{"assetID", *assetID},
                                  {"audioTrackID", chosen->audioTrackID},
                                  {"provider", chosen->provider},
                                  {"words", std::move(list)},
                                  {"text", std::move(text)},
                                  {"total", chosen->words.size()},
                                  {"nextOffset", std::move(next)}},
                        {},
                        {}};
  }
  auto revision = optionalInt(arguments, "revision");
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  // The sequence comes from the revision asked for, but the transcripts below are the present
  // ones, so an old revision is shown with today's words.
  Project project = store_->read(revision);
  const Sequence& sequence = project.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);
  std::vector<TimelineWord> placed = TranscriptEditing::words(sequence, store_->cuts().transcripts());
  auto [words, next] = paged(placed, page);
  JSONValue list = JSONValue::array();
  for (const auto* word : words) list.push_back(wordObject(*word));
  return ToolResponse{JSONValue{{"editRevision", project.editRevision},
                                {"words", std::move(list)},
                                {"total", placed.size()},
                                {"nextOffset", std::move(next)}},
                      {},
                      {}};
}

ToolResponse TranscriptTools::importTranscript(const JSONValue& arguments) {
  SourceTranscript given = decode<SourceTranscript>(json::member(arguments, "transcript"));
  std::optional<SourceTranscript> tightened;
  // Tightening is optional: any failure, including one from the asset lookup, leaves the optional
  // empty and the transcript is saved as it came.
  try {
    Project project = store_->read(std::nullopt);
    tightened = WordEdges::tighten(given, project.asset(given.assetID), cacheDirectory() / "Audio");
  } catch (...) {
    // Kept as given: the word-edge check tries again later.
  }
  // Called after the slow audio work and before the first write.
  beginCommit();
  // Follows whichever version was really saved, so the reply's word count matches the store.
  const SourceTranscript* stored = &given;
  if (tightened) {
    // If the store refuses the tightened words, the given ones are tried. A failure of that second
    // save goes to the caller.
    try {
      store_->cuts().saveTranscript(*tightened);
      stored = &*tightened;
    } catch (const KorvessanError&) {
      store_->cuts().saveTranscript(given);
    }
  } else {
    store_->cuts().saveTranscript(given);
  }
  return ToolResponse{JSONValue{{"assetID", stored->assetID}, {"wordCount", stored->words.size()}}, {}, {}};
}

// Settles the track, engine and model during the call, where a bad choice can be refused at once,
// then hands the slow work to a job and returns its record.
ToolResponse TranscriptTools::transcribe(const JSONValue& arguments) {
  Project project = store_->read(std::nullopt);
  std::string assetID = json::requiredString(arguments, "assetID");
  const MediaAsset asset = project.asset(assetID);
  std::optional<int32_t> track = trackArgument(arguments);
  // With no usable trackID, the first unmuted stream is taken, and if all are muted, the first
  // one. For streams 1 (muted) and 2 (unmuted) that is 2. A trackID given in the call isn't
  // compared with the asset's streams here.
  if (!track) {
    if (asset.audio.empty()) throw KorvessanError("no_audio", "Choose an asset with an audio track.");
    auto unmuted =
        std::find_if(asset.audio.begin(), asset.audio.end(), [](const AudioStream& s) { return !s.settings.muted; });
    track = unmuted != asset.audio.end() ? unmuted->id : asset.audio.front().id;
  }
  std::string language = json::asString(json::member(arguments, "language")).value_or("en-US");
  auto engine = json::asString(json::member(arguments, "engine"));
  if (engine && *engine != "apple" && *engine != "whisper")
    throw KorvessanError("invalid_arguments", "engine is apple or whisper.");
  // The shared setting decides only when the call names no engine.
  bool whisper = engine ? *engine == "whisper"
                        : SharedSettings::transcriptionEngine() == SharedSettings::TranscriptionEngine::whisper;
  bool fellBack = false;
  // A missing Whisper is an error for a caller who asked for it by name. When only the setting
  // chose it, the on-device engine steps in and fellBack makes the job's note say so.
  if (whisper && (!WhisperTranscriber::executable() || !WhisperTranscriber::ffmpeg())) {
    if (engine)
      throw KorvessanError("whisper_unavailable", "Whisper isn't set up on this computer: it needs mlx_whisper (`" +
                                                      WhisperTranscriber::installCommand() +
                                                      "`) "
                                                      "and ffmpeg.");
    whisper = false;
    fellBack = true;
  }
  std::string model = json::asString(json::member(arguments, "model")).value_or(SharedSettings::whisperModel());
  // Refused with the call, not as a job that fails later.
  if (whisper) WhisperTranscriber::checkModel(model);
  // Reads the final value of whisper, so it must come after the fallback above.
  std::string phase = !whisper                                  ? "Preparing local speech model"
                      : WhisperTranscriber::isDownloaded(model) ? "Transcribing with Whisper"
                                                                : "Downloading the Whisper model";
  std::filesystem::path audio = cacheDirectory() / "Audio";
  // A local copy lets the job capture the shared pointer by value and keep the store alive,
  // without depending on this object.
  std::shared_ptr<ProjectStore> store = store_;
  // The lambda copies everything it captures, because the job can still be running after this
  // call's locals are gone.
  JobRecord record = runtime_.startJob(
      "transcription", project.editRevision, phase, asset.id, std::nullopt,
      [=, trackID = *track](ToolRuntime::JobContext& job) {
        // Fetched inside the job, so it is the token of the context the job runs in.
        std::stop_token stop = CallContext::current().stop;
        // The share done moves the job under the phase it started with, a
        // whole percent at a time so the film isn't written for every window.
        int told = -1;
        bool downloaded = false;
        std::optional<std::string> withoutModel;
        auto tell = [&](double share) {
          const int percent = int(share * 100);
          if (percent <= told) return;
          told = percent;
          job.phases.progress(percent / 100.0);
        };
        SourceTranscript heard =
            whisper ? WhisperTranscriber::transcribe(asset, trackID, language, model, audio, stop, tell)
                    : LocalTranscriber::transcribe(
                          asset, trackID, language, audio, stop,
                          [&](LocalTranscriber::Step step, double share) {
                            // A model fetched first takes the first half, so the share never goes back.
                            downloaded = downloaded || step == LocalTranscriber::Step::downloading;
                            // Once a download has been seen, the flag stays set for the rest of
                            // the job. A download at 0.6 then reports 0.3, and recognition at 0.2
                            // reports 0.6; without a download the share is used unchanged.
                            if (!downloaded) return tell(share);
                            tell(step == LocalTranscriber::Step::downloading ? share / 2 : 0.5 + share / 2);
                          },
                          &withoutModel);
        // The same best effort as for an import: tighten if possible, otherwise save what was
        // heard, so a long transcription isn't lost over its word edges.
        std::optional<SourceTranscript> tightened;
        try {
          tightened = WordEdges::tighten(heard, asset, audio);
        } catch (...) {
          // Kept as heard: the word-edge check tries again later.
        }
        const SourceTranscript* stored = &heard;
        if (tightened) {
          try {
            store->cuts().saveTranscript(*tightened);
            stored = &*tightened;
          } catch (const KorvessanError&) {
            // Reached when the store refuses the tightened version. If this save fails too, the
            // exception leaves the job's function.
            store->cuts().saveTranscript(heard);
          }
        } else {
          store->cuts().saveTranscript(heard);
        }
        JSONValue result{{"assetID", stored->assetID},
                         {"audioTrackID", trackID},
                         {"wordCount", stored->words.size()},
                         {"provider", stored->provider}};
        std::string note;
        if (fellBack) note = "Whisper is chosen in Settings but isn't installed, so the on-device engine was used.";
        // The engine's model the hub refused, or that didn't arrive whole, is
        // said with the take heard without it.
        if (!whisper) {
          // A message from this run comes first; only without one is the transcriber asked whether
          // the language's model was refused.
          if (!withoutModel) withoutModel = LocalTranscriber::refusedModel(language);
          if (withoutModel) note += (note.empty() ? "" : " ") + *withoutModel;
        }
        // The key is left out when there is nothing to tell.
        if (!note.empty()) result["note"] = note;
        return result;
      });
  // This answers with the job's record, not the words; the result built above belongs to the job.
  return ToolResponse{encode(record), {}, {}};
}

}  // namespace korvessan
