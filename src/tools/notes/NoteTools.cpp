// korvessan_add_comment, korvessan_feedback, korvessan_feedback_context and
// korvessan_feedback_reply.

#include "tools/notes/NoteTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/assets/Looks.hpp"
#include "core/edit/ReviewAnchoring.hpp"
#include "core/model/Project.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/notes/EditorNoteForm.hpp"
#include "tools/runtime/CallContext.hpp"

#include <algorithm>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

bool present(const JSONValue& arguments, std::string_view key) {
  return !json::member(arguments, key).is_null();
}

MediaTime earlier(const MediaTime& a, const MediaTime& b) {
  return b < a ? b : a;
}
MediaTime later(const MediaTime& a, const MediaTime& b) {
  return a < b ? b : a;
}

}  // namespace

std::optional<ToolResponse> NoteTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_add_comment") return addComment(a);
  if (name == "korvessan_feedback") return feedback(a);
  if (name == "korvessan_feedback_context") return feedbackContext(a);
  if (name == "korvessan_feedback_reply") return feedbackReply(a);
  return std::nullopt;
}

ToolResponse NoteTools::addComment(const JSONValue& arguments) {
  auto revision = optionalInt(arguments, "revision");
  // Without a revision the current film is read. The note is stored with the edit revision of the
  // film that was read, so it stays tied to one state of the cut.
  Project project = store_->read(revision);
  bool start = present(arguments, "start"), end = present(arguments, "end"), time = present(arguments, "time");
  // A start without an end is refused, as is an end without a start, or a time together with a
  // range.
  if (start != end || (time && start))
    throw KorvessanError("invalid_arguments",
                         "Use time for a moment, start and end for a range, or neither for the whole cut.");
  std::optional<MediaRange> range;
  std::optional<MediaTime> moment;
  if (json::member(arguments, "end").is_number())
    range = secondsRange(arguments);
  else
    moment = optionalTime(json::member(arguments, "time"));
  std::optional<FrameRegion> region;
  if (present(arguments, "region")) region = decode<FrameRegion>(json::member(arguments, "region"));
  std::string text = json::requiredString(arguments, "text");
  std::string author = json::asString(json::member(arguments, "author")).value_or("Director");
  // The arguments are read above this point, so a missing text or a region that can't be decoded
  // throws before the commit begins.
  beginCommit();
  ReviewComment note = store_->notes().addComment(
      text, author, json::asString(json::member(arguments, "sequenceID")), project.editRevision,
      json::asString(json::member(arguments, "cutID")), range, moment, region);
  return ToolResponse{EditorNoteForm::forEditor(note), {}, {}};
}

ToolResponse NoteTools::feedback(const JSONValue& arguments) {
  int64_t since = json::asInt(json::member(arguments, "since")).value_or(0);
  // The cursor counts notes before the visibility filter, so an answer can hold no comments and
  // still have more to fetch. A caller goes on from nextCursor while hasMore is true; an empty
  // page hands back the same cursor it was given.
  std::vector<ReviewComment> page = store_->notes().comments(since);
  JSONValue shown = JSONValue::array();
  for (const auto& note : page)
    if (EditorNoteForm::visibleToEditor(note)) shown.push_back(EditorNoteForm::forEditor(note));
  // A page of hidden notes still moves the cursor on.
  int64_t next = page.empty() ? since : page.back().cursor;
  return ToolResponse{
      JSONValue{{"comments", std::move(shown)}, {"nextCursor", next}, {"hasMore", page.size() == 500}}, {}, {}};
}

// Works with two states of the film: the one the note was written on gives the sequence, assets
// and pictures, and the current one only shows where the anchored material is now.
ToolResponse NoteTools::feedbackContext(const JSONValue& arguments) {
  std::string id = json::requiredString(arguments, "commentID");
  bool includeMedia = json::asBool(json::member(arguments, "includeMedia")).value_or(true);
  bool includeAudio = json::asBool(json::member(arguments, "includeAudio")).value_or(true);
  ReviewComment note = store_->notes().comment(id);
  Project noted = store_->read(note.editRevision);
  Project current = store_->read(std::nullopt);
  const Sequence& sequence = noted.sequence(std::string_view(note.sequenceID));
  // Points into the current film, so it is valid only as long as that object lives. It stays null
  // when the sequence is no longer in the film, and each anchor's current projection is then null.
  const Sequence* now = nullptr;
  for (const auto& candidate : current.sequences)
    if (candidate.id == note.sequenceID) now = &candidate;

  // Every anchor, a whole-cut note's too, with where its material plays today.
  JSONValue anchors = JSONValue::array();
  for (const auto& anchor : note.anchors)
    anchors.push_back(
        JSONValue{{"source", encode(anchor)},
                  {"currentProjection", now ? encode(ReviewAnchoring::project(anchor, *now)) : JSONValue()}});
  JSONValue sources = JSONValue::array();
  // Lists an asset once however many anchors name it, because the loop runs over the assets and
  // not over the anchors.
  for (const auto& asset : noted.assets)
    if (std::any_of(note.anchors.begin(), note.anchors.end(),
                    [&](const SourceAnchor& a) { return a.assetID == std::optional<std::string>(asset.id); }))
      sources.push_back(encode(asset));
  std::string transcript;
  // The full transcript is joined here, since the comment's own JSON carries only an excerpt of at
  // most 40 words.
  for (const auto& word : note.transcriptContext) {
    if (!transcript.empty()) transcript += ' ';
    transcript += word.text;
  }
  double duration = sequence.duration().seconds();

  // The span suggested for a preview. In a 60 second cut, a note on 10 to 12 s gives 10 to 15, a
  // moment at 59 s gives 59 to 60, and a whole-cut note gives 0 to 3.
  double start = 0, end = std::min(duration, 3.0);
  if (note.range) {
    start = note.range->start.seconds();
    end = std::min(note.range->end().seconds() + 3, duration);
  } else if (note.time) {
    start = note.time->seconds();
    end = std::min(start + 3, duration);
  }
  JSONValue value{{"comment", EditorNoteForm::forEditor(note)},
                  {"originalSequence", encode(sequence)},
                  {"sourceAssets", std::move(sources)},
                  {"anchors", std::move(anchors)},
                  {"currentEditRevision", current.editRevision},
                  {"coordinateSpace",
                   "region: normalized rendered output frame, origin top-left; pinned to original "
                   "editRevision"},
                  {"transcript", std::move(transcript)},
                  {"frames", JSONValue::array()},
                  {"previewTool", JSONValue{{"name", "korvessan_preview"},
                                            {"revision", note.editRevision},
                                            {"sequenceID", note.sequenceID},
                                            {"start", start},
                                            {"end", end}}}};
  ToolResponse response{std::move(value), {}, {}};
  // An empty cut has no frame to draw, so its answer keeps the empty frames list set above.
  if (includeMedia && duration > 0) passage(noted, note, includeAudio, response);
  return response;
}

// Adds up to three frames and, if asked for, one sound sample to an answer that already has its
// JSON value. Files go to the Feedback folder of the cache under new names, so calls don't
// overwrite each other's, and their paths are added to the response beside the JSON.
void NoteTools::passage(const Project& noted, const ReviewComment& note, bool includeAudio, ToolResponse& response) {
  // The cut as it was when the note was written.
  CompileOptions options;
  options.sequenceID = note.sequenceID;
  options.cacheDirectory = cacheDirectory();
  options.previewMaxDimension = 1280;
  options.stop = CallContext::current().stop;
  // With the film's looks and the camera-log setting, as every render shows it.
  options.looks = store_->looks().readableLookContext();
  auto compiled = SequenceRenderer::compile(noted, options);

  const Sequence& sequence = noted.sequence(std::string_view(note.sequenceID));
  const MediaTime whole = sequence.duration();
  const MediaTime frame = sequence.frameRate.frameDuration();
  const MediaTime six = MediaTime::fromSeconds(6);
  // A whole-cut note shows at most its first six seconds and a moment at most the six from there
  // on; a range keeps its full length.
  MediaTime start = MediaTime::zero, length = earlier(whole, six);
  if (note.range) {
    start = note.range->start;
    length = note.range->duration;
  } else if (note.time) {
    start = *note.time;
    // A moment past the end of the cut would give a negative length, so it is held at zero.
    length = earlier(later(whole - start, MediaTime::zero), six);
  }
  // The last frame begins one frame before the passage ends, since a frame at the end itself would
  // lie outside it. At 25 frames a second, a range from 2 s to 3 s gives 2, 2.5 and 2.96 s. The
  // outer bound keeps a passage shorter than a frame from ending before its start.
  const MediaTime last = later(start, earlier(start + length - frame, whole - frame));
  const MediaTime middle = earlier(start + MediaTime::fromSeconds(length.seconds() / 2), last);
  std::vector<MediaTime> times{start};
  // Short passages make these times fall together; each distinct time is drawn once.
  for (const MediaTime& time : {middle, last})
    if (std::find(times.begin(), times.end(), time) == times.end()) times.push_back(time);
  std::sort(times.begin(), times.end());

  std::shared_ptr<RenderWorker> worker;
  {
    // The lock covers only making the worker and copying the pointer, so drawing doesn't hold up
    // other calls here, and the copy keeps the worker alive while it is used.
    std::lock_guard guard(mutex_);
    if (!worker_) worker_ = std::make_shared<RenderWorker>();
    worker = worker_;
  }
  const fs::path folder = cacheDirectory() / "Feedback";
  JSONValue& frames = response.value["frames"];
  for (const MediaTime& time : times) {
    fs::path file = folder / (newID("context") + ".png");
    frames.push_back(SequenceRenderer::frame(*worker, *compiled, time, file, 960));
    response.imagePaths.push_back(file.string());
  }

  // A cut with an empty audio mix returns its frames alone, with no audioSample member.
  if (!includeAudio || compiled->audioMix().empty()) return;
  // The sound runs up to eight seconds from the passage's start, whatever the length of a range,
  // and is cut short by the end of the sequence.
  MediaRange heard(start, earlier(whole - start, MediaTime::fromSeconds(8)));
  // A start at or past the end leaves nothing to hear, so no file is asked for.
  if (!(heard.start >= MediaTime::zero) || !(heard.duration > MediaTime::zero)) return;
  fs::path file = folder / (newID("context") + ".wav");
  response.value["audioSample"] = SequenceRenderer::audioPreview(compiled, heard, file, options.stop);
  response.audioPaths.push_back(file.string());
}

// Adds the reply and answers with the whole note in its editor form. Revision and status are
// optional and go to the store as given, absent ones included.
ToolResponse NoteTools::feedbackReply(const JSONValue& arguments) {
  std::string id = json::requiredString(arguments, "commentID");
  std::string text = json::requiredString(arguments, "text");
  std::string author = json::asString(json::member(arguments, "author")).value_or("Agent");
  auto revision = optionalInt(arguments, "revision");
  auto status = json::asString(json::member(arguments, "status"));
  beginCommit();
  // An agent is never the director: it cannot accept a note.
  ReviewComment note = store_->notes().reply(id, text, author, revision, status, false);
  return ToolResponse{EditorNoteForm::forEditor(note), {}, {}};
}

}  // namespace korvessan
