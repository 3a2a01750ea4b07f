// korvessan_edit: one batch of edit functions, measured against the cut as it
// will stand when each runs, then committed all or nothing by the store.

#include "tools/edit/EditTool.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditBatch.hpp"
#include "core/edit/EditOperations.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/model/Project.hpp"
#include "core/store/EditStore.hpp"
#include "tools/edit/Measurements.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/CallContext.hpp"

#include <cmath>
#include <limits>

namespace korvessan {

namespace {

// A number truncated toward zero; none for anything else or one that a
// 64-bit integer can't hold.
std::optional<int64_t> truncated(const JSONValue& value) {
  if (!value.is_number()) return std::nullopt;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return value.get<int64_t>();
  }
  double number = value.get<double>();
  if (!std::isfinite(number) || std::abs(number) >= 9.2e18) return std::nullopt;
  return static_cast<int64_t>(std::trunc(number));
}

// A whole number that a 64-bit integer holds.
std::optional<int64_t> whole(const JSONValue& value) {
  if (!value.is_number()) return std::nullopt;
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  }
  return truncated(value);
}

std::string freshEditKey() {
  return newID("k").substr(2);
}

KorvessanError atIndex(const KorvessanError& e, int64_t index) {
  return KorvessanError(e.code(), e.message(), index);
}

std::optional<std::string_view> sequenceKey(const EditBatch& batch) {
  return batch.sequenceID ? std::optional<std::string_view>(*batch.sequenceID) : std::nullopt;
}

// The operations as the resolvers fill them, and as sent.
struct Operations {
  std::vector<EditOperation> parsed, asked;
};

// Parses each operation, its "audio" completed from the track's settings.
Operations parseOperations(const JSONValue& elements, const Project& film,
                           const std::optional<std::string>& sequenceID) {
  Operations out;
  for (size_t i = 0; i < elements.size(); ++i) {
    const JSONValue& element = elements[i];
    EditOperation op;
    try {
      op = EditOperation::readOutside(EditTool::withWholeAudio(element, film, sequenceID));
    } catch (const KorvessanError& e) {
      throw atIndex(e, static_cast<int64_t>(i));
    }
    op.resolved.reset();
    const JSONValue& sentAudio = json::member(element, "audio");
    if (op.type == "audio" && sentAudio.is_object()) {
      op.resolved = ResolvedValues();
      op.resolved->audioChanges = sentAudio;
    }
    // The request is known by the operations as sent: merging in today's
    // settings would make a retry after this very change look like another request.
    EditOperation asked = op;
    try {
      JSONValue sent = element;
      if (op.type == "audio" && sentAudio.is_object())
        if (auto alone = AudioSettings().merging(sentAudio)) sent["audio"] = std::move(*alone);
      asked = EditOperation::readOutside(sent);
    } catch (const KorvessanError&) {
    }
    asked.resolved.reset();
    out.asked.push_back(std::move(asked));
    out.parsed.push_back(std::move(op));
  }
  return out;
}

// The note numbers the batch answers, when given.
std::optional<std::vector<int64_t>> readNotes(const JSONValue& source) {
  std::optional<std::vector<int64_t>> notes;
  if (const JSONValue& list = json::member(source, "notes"); list.is_array()) {
    notes.emplace();
    for (const auto& element : list) {
      auto number = whole(element);
      if (!number) throw KorvessanError("bad_argument", "notes lists note numbers, like [1, 4].");
      notes->push_back(*number);
    }
  }
  return notes;
}

bool changesSound(const EditBatch& batch) {
  for (const EditOperation& op : batch.operations)
    if (const EditOperations::Operation* known = EditOperations::find(op.type); known && known->sound) return true;
  return false;
}

}  // namespace

JSONValue EditTool::mixNow(const std::optional<std::string>& sequenceID) {
  // The film as the store holds it now: the edit's revision, or a later one
  // that landed in between, and the report names the one measured.
  Project film = store().read(std::nullopt);
  return MixMeasure::report(Measurements::current().mixLoudness(film, sequenceID, cacheDirectory()), film.editRevision);
}

JSONValue EditTool::withWholeAudio(const JSONValue& operation, const Project& project,
                                   const std::optional<std::string>& sequenceID) {
  if (!operation.is_object() || json::member(operation, "op") != JSONValue("audio")) return operation;
  auto track = whole(json::member(operation, "audioTrackID"));
  if (!track || *track < std::numeric_limits<int32_t>::min() || *track > std::numeric_limits<int32_t>::max())
    return operation;
  const JSONValue& audio = json::member(operation, "audio");
  if (!audio.is_object()) return operation;

  const Clip* clip = nullptr;
  if (auto clipID = json::asString(json::member(operation, "clipID"))) {
    try {
      const Sequence& sequence =
          project.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);
      for (const Clip& c : sequence.clips)
        if (c.id == *clipID) {
          clip = &c;
          break;
        }
    } catch (const KorvessanError&) {
    }
  }
  std::optional<std::string> assetID =
      clip && clip->assetID ? clip->assetID : json::asString(json::member(operation, "assetID"));
  const MediaAsset* asset = nullptr;
  if (assetID)
    for (const MediaAsset& a : project.assets)
      if (a.id == *assetID) {
        asset = &a;
        break;
      }

  AudioSettings start;
  bool found = false;
  if (clip) {
    auto override = clip->audioOverrides.find(std::to_string(*track));
    if (override != clip->audioOverrides.end()) {
      start = override->second;
      found = true;
    }
  }
  if (!found && asset)
    for (const AudioStream& stream : asset->audio)
      if (stream.id == *track) {
        start = stream.settings;
        break;
      }
  auto merged = start.merging(audio);
  if (!merged) return operation;
  JSONValue whole = operation;
  whole["audio"] = std::move(*merged);
  return whole;
}

std::optional<ToolResponse> EditTool::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_edit") return edit(arguments);
  return std::nullopt;
}

ToolResponse EditTool::edit(const JSONValue& arguments) {
  // 1.–5. The call read.
  Request request = readRequest(arguments);
  EditBatch& batch = request.batch;
  const int64_t base = batch.baseEditRevision;
  const bool validateOnly = request.validateOnly;

  // 6. Replay.
  if (!validateOnly)
    if (auto recorded = store().edits().recordedEdit(request.asked)) return ToolResponse{encode(*recorded), {}, {}};

  // 7. Stale base, and the sequence.
  Project working = store().read(std::nullopt);
  EditStore::checkBase(base, working.editRevision);
  (void)working.sequence(sequenceKey(batch));

  // 8. Resolve.
  const int64_t graphicsRevision = resolveAll(batch, std::move(working), validateOnly);

  // 9. Commit.
  if (graphicsRevision != base) {
    EditStore::checkGraphicsBase(graphicsRevision, store().revision());
    batch.baseEditRevision = graphicsRevision;
  }
  if (!validateOnly) beginCommit();
  EditResult result = store().edits().edit(batch, validateOnly, request.asked);
  JSONValue answer = encode(result);

  // 10. The mix, when asked after a change of sound and it can be measured.
  if (request.measure && !validateOnly && changesSound(batch)) {
    try {
      answer["mix"] = mixNow(batch.sequenceID);
    } catch (const std::exception&) {
    }
  }
  return ToolResponse{std::move(answer), {}, {}};
}

EditTool::Request EditTool::readRequest(const JSONValue& arguments) {
  // 1. The batch source: the arguments, or the older {batch: {...}}.
  const JSONValue& batchMember = json::member(arguments, "batch");
  const JSONValue& source = batchMember.is_null() ? arguments : batchMember;
  auto flag = [&](const char* key) {
    const JSONValue& top = json::member(arguments, key);
    if (top.is_boolean()) return top.get<bool>();
    const JSONValue& inner = json::member(source, key);
    return inner.is_boolean() && inner.get<bool>();
  };
  Request request;
  request.validateOnly = flag("validateOnly");
  request.measure = flag("measure");

  // 2. The base revision and the operations.
  auto base = truncated(json::member(source, "baseEditRevision"));
  if (!base || *base < 0)
    throw KorvessanError("bad_argument", "baseEditRevision is the editRevision you read from korvessan_timeline.");
  const JSONValue& elements = json::member(source, "operations");
  if (!elements.is_array() || elements.empty())
    throw KorvessanError("bad_argument", "operations lists the edit functions to run, in order.");

  // A key the store would refuse is the store's to refuse, at the commit.
  auto sequenceID = json::asString(json::member(source, "sequenceID"));
  auto givenKey = json::asString(json::member(source, "idempotencyKey"));
  std::string key = givenKey ? *givenKey : freshEditKey();

  // 3. Each operation parsed.
  Operations operations = parseOperations(elements, store().read(std::nullopt), sequenceID);

  // 4. Notes.
  std::optional<std::vector<int64_t>> notes = readNotes(source);

  // 5. The batch as asked and the batch the resolvers fill.
  EditBatch& batch = request.batch;
  batch.baseEditRevision = *base;
  batch.sequenceID = sequenceID;
  batch.idempotencyKey = key;
  batch.summary = json::asString(json::member(source, "summary")).value_or("Edited the cut");
  batch.notes = notes;
  request.asked = batch;
  request.asked.operations = std::move(operations.asked);
  batch.operations = std::move(operations.parsed);
  return request;
}

int64_t EditTool::resolveAll(EditBatch& batch, Project working, bool validateOnly) {
  // 8. Resolve each operation against the working film, brought forward only
  // when the next operation measures the cut as it will stand.
  int64_t graphicsRevision = batch.baseEditRevision;
  size_t applied = 0;
  bool reload = false;
  std::optional<EditContext> context;
  auto& operations = batch.operations;
  for (size_t i = 0; i < operations.size(); ++i) {
    checkCancellation();
    const int64_t graphicsBefore = graphicsRevision;
    EditOperation& op = operations[i];
    try {
      const Sequence& sequence = working.sequence(sequenceKey(batch));
      resolvers_.resolveMusic(op, working, sequence);
      resolvers_.resolveSnap(op, working, sequence);
      resolvers_.resolve(op, working, sequence, graphicsRevision, validateOnly);
    } catch (const KorvessanError& e) {
      throw atIndex(e, static_cast<int64_t>(i));
    }
    const bool outOfDate = graphicsRevision != graphicsBefore;
    if (i + 1 == operations.size()) break;
    const EditOperation& next = operations[i + 1];
    const EditOperations::Operation* nextKnown = EditOperations::find(next.type);
    const bool needsCut = (nextKnown && nextKnown->measured) || next.snap || next.atMusic || next.fromMusic || next.fit;
    if (!needsCut) {
      if (outOfDate) reload = true;
      continue;
    }
    if (reload || outOfDate) {
      working = store().read(std::nullopt);
      applied = 0;
    }
    if (!context) context = store().edits().editContext();
    EditBatch step;
    step.baseEditRevision = batch.baseEditRevision;
    step.sequenceID = batch.sequenceID;
    step.notes = batch.notes;
    step.idempotencyKey = freshEditKey();
    step.summary = "Measuring the cut as it will stand";
    step.operations.assign(operations.begin() + static_cast<std::ptrdiff_t>(applied),
                           operations.begin() + static_cast<std::ptrdiff_t>(i + 1));
    try {
      working = EditReducer::run(step, working, context).project;
    } catch (const KorvessanError& e) {
      throw atIndex(e, static_cast<int64_t>(applied) + e.index.value_or(0));
    }
    applied = i + 1;
    reload = false;
  }
  return graphicsRevision;
}

}  // namespace korvessan
