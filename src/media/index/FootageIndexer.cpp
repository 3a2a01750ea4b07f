/*
 * Takes footage from a project through two stages: a first look that finds shots, keyframes, a
 * contact sheet, sounds and on-screen text, then an optional description of each shot. run asks
 * pending which takes need work and hands them to runBatch, where one thread calls lookAt while
 * the calling thread describes the takes already looked at. Progress is saved as a TakeIndex
 * record in the project's index after each step, so a broken-off run can be picked up again.
 * Search rows are built from the stored shots, transcripts and screen text, so those must be in
 * place first.
 */
#include "media/index/FootageIndexer.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Shortage.hpp"
#include "core/text/Unicode.hpp"
#include "media/image/Vips.hpp"
#include "media/index/ContactSheet.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/index/VisionHelper.hpp"
#include "media/sound/SoundModel.hpp"

#include <sys/stat.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace korvessan::FootageIndexer {

namespace fs = std::filesystem;

namespace {

// Cancellation travels as an ordinary KorvessanError told apart by its code. Callers throw this
// one both when they catch that code and when a stop was asked for, since a stopped call may
// surface as some other error.
KorvessanError indexingCancelled() {
  return KorvessanError("cancelled", "Looking at the footage was cancelled.");
}

bool isCancellation(const KorvessanError& e) {
  return e.code() == "cancelled";
}

// A timescale below 1 gives NAN, and every ordering comparison with NAN is false. A test such as d
// > 0 therefore also turns away a time that can't be computed.
double seconds(const MediaTime& t) {
  return t.timescale < 1 ? NAN : double(t.value) / double(t.timescale);
}

bool endsSentence(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  if (last == '.' || last == '?' || last == '!') return true;
  // The ellipsis is three bytes in UTF-8, so the last byte alone can't identify it and the last
  // three are compared.
  return text.size() >= 3 && text.compare(text.size() - 3, 3, "…") == 0;
}

}  // namespace

// With 3 done of 10 this reads "step · 3 of 10". A total of 0 gives the step alone, which the
// download reports in run use because they carry their own percentage.
std::string Progress::phase() const {
  if (total < 1) return step;
  return step + " · " + std::to_string(done) + " of " + std::to_string(total);
}

// --- Rows ---------------------------------------------------------------------------

std::vector<Line> transcriptLines(const std::vector<SourceTranscript>& transcripts) {
  const SourceTranscript* chosen = chosenTranscript(transcripts);
  if (!chosen) return {};
  // Sorted on a copy, because the gap test below compares each word with the one before it. The
  // stable sort keeps words with equal starts in their transcript order.
  std::vector<TranscriptWord> words = chosen->words;
  std::stable_sort(words.begin(), words.end(), [](const TranscriptWord& a, const TranscriptWord& b) {
    return seconds(a.range.start) < seconds(b.range.start);
  });
  std::vector<Line> lines;
  std::vector<const TranscriptWord*> current;
  // Turns the gathered words into one line, from the first word's start to the last word's end,
  // and empties the gathering. With nothing gathered it does nothing, so the final call after the
  // loop is fine when the last word already closed its line.
  auto close = [&] {
    if (current.empty()) return;
    std::string text;
    for (size_t i = 0; i < current.size(); ++i) text += (i ? " " : "") + current[i]->text;
    const TranscriptWord& last = *current.back();
    lines.push_back({seconds(current.front()->range.start), seconds(last.range.start) + seconds(last.range.duration),
                     korvessan::text::trimmedOfSpaces(text)});
    current.clear();
  };
  for (const TranscriptWord& word : words) {
    if (!current.empty()) {
      const TranscriptWord& last = *current.back();
      const MediaTime lastEnd = last.range.start + last.range.duration;
      // A pause over 1.2 seconds ends a line even without punctuation. If the last word ends at
      // 4.0, a word at 5.0 joins the line and one at 5.5 starts a new one. The test comes before
      // the new word is added, so that word opens the next line.
      if (lastEnd.timescale >= 1 && seconds(word.range.start) - seconds(lastEnd) > 1.2) close();
    }
    current.push_back(&word);
    if (endsSentence(word.text)) close();
  }
  close();
  return lines;
}

// Builds all rows for one take: pictures from described shots, words from transcript lines, and
// screen text. Every row needs a shot to point at, so no shots means no rows, even when there are
// transcripts.
std::vector<IndexSearchRow> searchRows(const std::vector<Shot>& shots, const std::vector<SourceTranscript>& transcripts,
                                       const std::vector<ScreenText>& screen) {
  if (shots.empty()) return {};
  std::vector<IndexSearchRow> rows;
  for (const Shot& shot : shots) {
    // A shot not yet described has no picture row, but it can still own words and screen rows.
    if (!shot.look) continue;
    const ShotLook& look = *shot.look;
    std::vector<std::string> details;
    if (look.setting) details.push_back(*look.setting);
    details.insert(details.end(), look.people.begin(), look.people.end());
    if (look.size) details.push_back(*look.size);
    if (look.movement) details.push_back(*look.movement);
    details.insert(details.end(), look.flags.begin(), look.flags.end());
    std::string text = look.description;
    // Details follow the description in brackets: "A dog runs" with setting "beach" and size
    // "wide" becomes "A dog runs (beach, wide)". The vector is made from the description alone, so
    // the details affect only the row's text.
    if (!details.empty()) {
      text += " (";
      for (size_t i = 0; i < details.size(); ++i) text += (i ? ", " : "") + details[i];
      text += ")";
    }
    rows.push_back({shot.id, shot.assetID, IndexSearchRow::Kind::picture, text, shot.start,
                    FootageSearch::vector(look.description)});
  }
  for (const Line& line : transcriptLines(transcripts)) {
    // The last shot starting at or before the line wins, which relies on the shots being in time
    // order. With shots at 0, 5 and 9, a line at 7 belongs to the second. The 0.001 lets a line at
    // 4.9995 count as starting with the shot at 5, and a line before the first shot falls to the
    // first.
    const Shot* owner = &shots.front();
    for (const Shot& shot : shots)
      if (shot.start <= line.start + 0.001) owner = &shot;
    rows.push_back({owner->id, owner->assetID, IndexSearchRow::Kind::words, line.text, line.start,
                    FootageSearch::vector(line.text)});
  }
  for (const ScreenText& item : screen) {
    // Screen text naming a shot outside the given list is dropped, so no row points at a shot that
    // isn't there.
    if (std::none_of(shots.begin(), shots.end(), [&](const Shot& s) { return s.id == item.shotID; })) continue;
    rows.push_back({item.shotID, item.assetID, IndexSearchRow::Kind::screen, item.text(), item.start,
                    FootageSearch::vector(item.gist(40))});
  }
  return rows;
}

// The outer frames sit a tenth of the shot's length inside its ends, clear of the cuts. A shot
// from 10 to 20 gives 11, 15 and 19.
std::array<double, 3> keyframeTimes(const Shot& shot) {
  const double d = shot.end - shot.start;
  return {shot.start + d * 0.1, shot.start + d * 0.5, shot.start + d * 0.9};
}

// Decodes the image to four-band sRGB pixels and passes them to the same featurePrints the
// detector offers for pictures. Any failure, including an exception, gives no print rather than an
// error.
std::optional<std::vector<float>> jpegPrint(const fs::path& file) {
  try {
    vips::start();
    VipsImage* image = vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image) {
      vips_error_clear();
      return std::nullopt;
    }
    VipsImage* srgb = nullptr;
    VipsImage* rgba = nullptr;
    bool ok = vips_colourspace(image, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    // Libvips operations hold their own reference to their input, so each image can be let go as
    // soon as the next is made. The pixels are computed only when written to memory below.
    g_object_unref(image);
    if (ok) {
      // An image without alpha gets a fourth band filled with 255, fully opaque. One that has
      // alpha is passed on, and the band count is checked next, so grey with alpha, at two bands,
      // is turned away.
      ok = vips_image_hasalpha(srgb) ? vips_copy(srgb, &rgba, nullptr) == 0
                                     : vips_bandjoin_const1(srgb, &rgba, 255, nullptr) == 0;
      g_object_unref(srgb);
    }
    if (!ok || !rgba || vips_image_get_bands(rgba) != 4) {
      if (rgba) g_object_unref(rgba);
      vips_error_clear();
      return std::nullopt;
    }
    vision::Picture picture{vips_image_get_width(rgba), vips_image_get_height(rgba), {}};
    size_t length = 0;
    void* bytes = vips_image_write_to_memory(rgba, &length);
    g_object_unref(rgba);
    if (!bytes) {
      vips_error_clear();
      return std::nullopt;
    }
    picture.rgba.assign(static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + length);
    // The buffer from libvips belongs to the caller and is freed with g_free once its bytes are
    // copied into the picture.
    g_free(bytes);
    std::vector<ShotDetector::Print> prints = ShotDetector::featurePrints({picture});
    if (prints.empty()) return std::nullopt;
    return prints.front();
  } catch (...) {
    return std::nullopt;
  }
}

// Rebuilds the search rows of takes whose transcripts changed since their rows were made, without
// looking at the footage again. A changed fingerprint of the words is the sign; the stored shots
// and screen text are reused.
void refreshWords(ProjectStore& store) {
  IndexStore index = store.index();
  const std::map<std::string, TakeIndex> records = index.indexTakes();
  if (records.empty()) return;
  std::map<std::string, std::vector<SourceTranscript>> byTake;
  for (SourceTranscript& t : store.cuts().transcripts()) byTake[t.assetID].push_back(std::move(t));
  for (const auto& [id, stored] : records) {
    // Without shots there is nothing to tie words to. At the step "shots" the stored shots are
    // about to be replaced, and lookAt will build the rows itself.
    if (stored.shotCount < 1 || stored.step == std::optional<std::string>("shots")) continue;
    // A take with no transcripts gets an empty list here, so its fingerprint is compared too and
    // words that have been removed also leave the search.
    const std::vector<SourceTranscript>& transcripts = byTake[id];
    const std::string fingerprint = TakeIndex::wordsFingerprintOf(transcripts);
    if (fingerprint == stored.wordsFingerprint.value_or("")) continue;
    index.replaceSearchRows(id, searchRows(index.shots(id), transcripts, index.screenText(id)));
    TakeIndex record = stored;
    // Saved after the rows, so if replacing them throws, the old fingerprint stays and the next
    // call tries again.
    record.wordsFingerprint = fingerprint;
    index.saveTakeIndex(record, std::string("Made new words searchable"));
  }
}

// --- Folders ------------------------------------------------------------------------

fs::path takeFolder(const fs::path& root, const std::vector<std::string>& folders, const std::string& assetID) {
  // The id becomes a single path component. A slash would split it into several, "." and ".."
  // would name another folder, and a null character would cut the path short when passed to lstat.
  if (assetID.empty() || assetID == "." || assetID == ".." || assetID.find('/') != std::string::npos ||
      assetID.find('\0') != std::string::npos)
    throw KorvessanError("invalid_asset_id", "That take’s id can’t name a folder.");
  fs::path at = root;
  std::vector<std::string> parts = folders;
  parts.push_back(assetID);
  // Each component below the root is tested as the path grows, since a link halfway would redirect
  // everything under it. lstat looks at the link itself rather than its target. A component that
  // doesn't exist yet passes; nothing is created here.
  for (const std::string& part : parts) {
    at /= part;
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      throw KorvessanError("folder_link",
                           "The index folder " + at.string() + " is a link; nothing is written through it.");
  }
  return at;
}

// --- One take -------------------------------------------------------------------------

void readScreen(const MediaAsset& take, const std::vector<Shot>& shots, ProjectStore& store, std::stop_token stop,
                const ScreenReader::Recognition& recognise) {
  IndexStore index = store.index();
  try {
    index.replaceScreenText(take.id, ScreenReader::read(take, shots, stop, recognise));
    return;
  } catch (const KorvessanError& e) {
    if (isCancellation(e) || stop.stop_requested()) throw indexingCancelled();
    KorvessanLog::warning("Couldn’t read the text on screen in " + take.name + ": " + e.message(), "index");
  } catch (const std::exception& e) {
    if (stop.stop_requested()) throw indexingCancelled();
    KorvessanLog::warning("Couldn’t read the text on screen in " + take.name + ": " + e.what(), "index");
  }
  index.replaceScreenText(take.id, {});
}

namespace {

std::vector<SourceTranscript> storedTranscriptsOf(ProjectStore& store, const std::string& assetID) {
  std::vector<SourceTranscript> out;
  for (SourceTranscript& t : store.cuts().transcripts())
    if (t.assetID == assetID) out.push_back(std::move(t));
  return out;
}

// Reads the screen text back from the index, so a new reading must be stored by readScreen before
// this is called.
void rebuildRows(ProjectStore& store, const MediaAsset& take, const std::vector<Shot>& shots,
                 const std::vector<SourceTranscript>& transcripts) {
  IndexStore index = store.index();
  index.replaceSearchRows(take.id, searchRows(shots, transcripts, index.screenText(take.id)));
}

std::string shotsSummary(size_t count, const MediaAsset& take) {
  return "Found " + std::to_string(count) + " shots in " + take.name;
}

// Ends the first pass without ending the take. The state stays as it was: runBatch marks the take
// done when there is no describer, and otherwise the describing stage takes over from the step
// "describing".
void finishRecord(TakeIndex& record, const Options& options) {
  if (options.describer) {
    record.step = "describing";
    record.describeSkipped.reset();
  } else {
    record.step.reset();
    record.describeSkipped = options.describeSkipped;
  }
}

}  // namespace

// Runs the first pass over one take and returns its record, still in the looking state. The record
// is saved before each long step, so the index shows where the work stands. If it is broken off,
// the saved looking state makes pending choose the take again.
TakeIndex lookAt(const MediaAsset& take, ProjectStore& store, const Options& options, std::stop_token stop) {
  const fs::path keyframes = takeFolder(store.url(), {"Index", "Keyframes"}, take.id);
  const fs::path describerFrames = takeFolder(options.cacheDirectory, {"IndexFrames"}, take.id);
  const fs::path sheet = takeFolder(store.url(), {"Index"}, take.id + ".jpg");
  IndexStore index = store.index();
  const bool hasPicture = !take.video.empty(), hasSound = !take.audio.empty();
  const std::string fingerprint = TakeIndex::fingerprintOf(take);
  TakeIndex record(take.id, IndexState::looking, fingerprint, store::now());
  const std::optional<TakeIndex> stored = index.takeIndex(take.id);

  // An unchanged take with a finished first pass keeps its shots, sounds and sheet. Only its
  // screen text is read again, and only when made by another version of the reader; the search
  // rows are then rebuilt to carry it.
  if (!options.force && stored && stored->fingerprint == fingerprint && stored->firstPassDone) {
    record = *stored;
    record.state = IndexState::looking;
    record.error.reset();
    if (hasPicture && record.screenTextVersion != screenTextVersion) {
      record.step = "text";
      index.saveTakeIndex(record, "Reading the text on screen in " + take.name);
      const std::vector<Shot> shots = index.shots(take.id);
      readScreen(take, shots, store, stop, options.screenRecognition);
      record.screenTextVersion = screenTextVersion;
      rebuildRows(store, take, shots, storedTranscriptsOf(store, take.id));
    }
    finishRecord(record, options);
    index.saveTakeIndex(record);
    return record;
  }

  record.step = "shots";
  index.saveTakeIndex(record, "Finding shots in " + take.name);
  std::error_code ignored;
  // Keyframes are named by shot number, so old ones must go first: if 12 shots became 8, the files
  // of shots 9 to 12 would otherwise stay behind. A failure to remove them doesn't stop the look.
  fs::remove_all(keyframes, ignored);

  std::vector<Shot> shots;
  std::map<std::string, std::vector<float>> prints;
  if (hasPicture) {
    const ShotDetector::Result detected = ShotDetector::detect(take, std::nullopt, {}, stop);
    for (size_t i = 0; i < detected.ranges.size(); ++i) {
      Shot shot{newID("shot"), take.id,     int64_t(i + 1), detected.ranges[i].first, detected.ranges[i].second, {},
                std::nullopt,  std::nullopt};
      // The shot is represented by the print of the sample nearest its middle, the earlier one on
      // a tie. For a shot from 10 to 20 with samples at 12 and 16, the one at 16 is used.
      if (!detected.samples.empty()) {
        const double middle = (shot.start + shot.end) * 0.5;
        const ShotDetector::Sample* nearest = &detected.samples.front();
        for (const ShotDetector::Sample& s : detected.samples)
          if (std::fabs(s.time - middle) < std::fabs(nearest->time - middle)) nearest = &s;
        prints[shot.id] = nearest->print;
      }
      const std::array<double, 3> times = keyframeTimes(shot);
      const std::vector<SourceFrames::Frame> frames =
          SourceFrames::frames(take, {times.begin(), times.end()}, 672, 0, stop);
      for (size_t k = 0; k < frames.size(); ++k) {
        // Shot number, then frame number, both from 1: the second frame of shot 3 is "3-2.jpg".
        // The project and the describer's cache folder use the same names.
        const std::string name = std::to_string(shot.number) + "-" + std::to_string(k + 1) + ".jpg";
        const fs::path file = keyframes / name;
        SourceFrames::writeJPEG(SourceFrames::scaled(*frames[k], 320), file, 0.75);
        shot.keyframes.push_back(file.string());
        // The project keeps the reduced copy. The describer's copy is written from the frame as
        // fetched, and only when there is a describer to read it.
        if (options.describer) SourceFrames::writeJPEG(*frames[k], describerFrames / name, 0.85);
      }
      shots.push_back(std::move(shot));
    }
  } else {
    // A take without a picture counts as one shot over its whole length, giving its words a shot
    // to belong to. A zero or unreadable duration yields no shot, and so no search rows.
    const double d = seconds(take.duration);
    if (d > 0) shots.push_back({newID("shot"), take.id, 1, 0, d, {}, std::nullopt, std::nullopt});
  }
  index.replaceShots(take.id, shots, prints);
  record.shotCount = int64_t(shots.size());

  if (hasPicture) {
    record.step = "sheet";
    index.saveTakeIndex(record);
    const ContactSheet::Layout layout = ContactSheet::render(take, 16, std::nullopt, sheet, stop);
    record.contactSheet = sheet.string();
    record.sheetTimes = layout.times;
  }

  record.step = "sounds";
  index.saveTakeIndex(record);
  if (hasSound) {
    try {
      // The take's transcripts say where a voice speaks, which the sound
      // alone may not: a word's tail among quiet, a voice under a tune.
      std::vector<SoundIndexer::Said> said;
      for (const SourceTranscript& t : storedTranscriptsOf(store, take.id))
        for (const TranscriptWord& w : t.words) said.push_back({w.range.start.seconds(), w.range.end().seconds()});
      SoundIndexer::Analysis heard = SoundIndexer::analyze(take, options.cacheDirectory / "Audio", stop, said);
      index.replaceSounds(take.id, heard.sounds);
      record.loudness = std::move(heard.loudness);
    } catch (const KorvessanError& e) {
      if (isCancellation(e) || stop.stop_requested()) throw indexingCancelled();
      index.replaceSounds(take.id, {});
    } catch (const std::exception&) {
      if (stop.stop_requested()) throw indexingCancelled();
      index.replaceSounds(take.id, {});
    }
  } else {
    index.replaceSounds(take.id, {});
  }

  if (hasPicture) {
    record.step = "text";
    index.saveTakeIndex(record, "Reading the text on screen in " + take.name);
    readScreen(take, shots, store, stop, options.screenRecognition);
  }
  // Stamped even when there was no picture or the reading failed, so pending doesn't choose the
  // take over and over for its screen text.
  record.screenTextVersion = screenTextVersion;
  record.step = "search";
  index.saveTakeIndex(record);

  // One reading of the transcripts serves both the rows and the fingerprint, so the fingerprint
  // describes exactly the words that were made searchable.
  const std::vector<SourceTranscript> transcripts = storedTranscriptsOf(store, take.id);
  rebuildRows(store, take, shots, transcripts);
  record.wordsFingerprint = TakeIndex::wordsFingerprintOf(transcripts);
  // Set only once everything above is stored, because it lets a later lookAt skip the whole pass.
  record.firstPassDone = true;
  finishRecord(record, options);
  index.saveTakeIndex(record, shotsSummary(shots.size(), take));
  return record;
}

// --- The driver ------------------------------------------------------------------------

bool needsScreenText(const TakeIndex& record) {
  return record.screenTextVersion != screenTextVersion;
}

// Lists the footage that still needs work, limited to the given ids if there are any. Images and
// assets that aren't footage are left out even when forced.
std::vector<MediaAsset> pending(ProjectStore& store, const std::optional<std::vector<std::string>>& assetIDs,
                                bool force, const std::optional<std::string>& engine) {
  const Project film = store.read();
  const std::map<std::string, TakeIndex> records = store.index().indexTakes();
  const fs::path styles = LibraryFolders::stylesFolder();
  std::vector<MediaAsset> out;
  for (const MediaAsset& asset : film.assets) {
    if (assetIDs && std::find(assetIDs->begin(), assetIDs->end(), asset.id) == assetIDs->end()) continue;
    if (asset.isImage || !asset.isFootage(store.url(), styles)) continue;
    auto found = records.find(asset.id);
    const TakeIndex* record = found == records.end() ? nullptr : &found->second;
    // A finished take returns only for missing descriptions or outdated screen text, and only if
    // it has a picture. A failed one returns when asked for by id, when forced or when its file's
    // fingerprint changed, so a general run doesn't retry it each time. Waiting and looking takes
    // are unfinished work.
    const bool keep = !record || force || record->fingerprint != TakeIndex::fingerprintOf(asset) ||
                      (record->state == IndexState::done && !asset.video.empty() &&
                       (record->needsDescriptions(engine) || needsScreenText(*record))) ||
                      (record->state == IndexState::failed && assetIDs) || record->state == IndexState::waiting ||
                      record->state == IndexState::looking;
    if (keep) out.push_back(asset);
  }
  return out;
}

namespace {

struct Summary {
  int64_t takes = 0, shots = 0, described = 0, sounds = 0, failed = 0;
  JSONValue json(const std::optional<std::string>& engine, const std::optional<std::string>& skipped) const {
    JSONValue out = JSONValue::object();
    out["takes"] = double(takes);
    out["shots"] = double(shots);
    out["described"] = double(described);
    out["sounds"] = double(sounds);
    out["failed"] = double(failed);
    out["engine"] = engine ? JSONValue(*engine) : JSONValue(nullptr);
    out["descriptionsSkipped"] = skipped ? JSONValue(*skipped) : JSONValue(nullptr);
    return out;
  }
};

// Counts finished takes for progress, locked because the look thread and the describing thread
// both use it. It starts at the number of takes in earlier batches.
class Counter {
public:
  explicit Counter(int64_t done) : n_(done) {}
  int64_t n() {
    std::lock_guard<std::mutex> held(lock_);
    return n_;
  }
  void increment() {
    std::lock_guard<std::mutex> held(lock_);
    ++n_;
  }

private:
  std::mutex lock_;
  int64_t n_;
};

// The ids the look thread has finished, in order; closed when it ends.
class IdQueue {
public:
  void push(std::string id) {
    std::lock_guard<std::mutex> held(lock_);
    ids_.push_back(std::move(id));
    ready_.notify_all();
  }
  void close() {
    std::lock_guard<std::mutex> held(lock_);
    closed_ = true;
    ready_.notify_all();
  }
  // Waits until an id arrives or the queue is closed. Ids pushed before the close are still handed
  // out; nothing is returned only when the queue is both closed and empty.
  std::optional<std::string> next() {
    std::unique_lock<std::mutex> held(lock_);
    ready_.wait(held, [&] { return !ids_.empty() || closed_; });
    if (ids_.empty()) return std::nullopt;
    std::string id = std::move(ids_.front());
    ids_.pop_front();
    return id;
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::string> ids_;
  bool closed_ = false;
};

// Needs a real exception, since rethrowing a null pointer is undefined. The system_error case must
// stand before the std::exception one it derives from, or the message about threads would never be
// reached.
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const KorvessanError& e) {
    return e.message();
  } catch (const std::system_error& e) {
    if (Shortage::isNoThread(e)) return Shortage::ofThreadsFor("looking at the take", e.code()).message();
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Something went wrong.";
}

void fail(const MediaAsset& take, const std::string& text, ProjectStore& store) {
  IndexStore index = store.index();
  // An existing record is kept and only marked failed, so what an earlier look stored about the
  // take remains in it.
  TakeIndex record = index.takeIndex(take.id).value_or(
      TakeIndex(take.id, IndexState::failed, TakeIndex::fingerprintOf(take), store::now()));
  record.state = IndexState::failed;
  record.step.reset();
  record.error = text;
  index.saveTakeIndex(record, "Couldn't look at " + take.name);
}

// Finishes a take whose describing was given up: it counts as done, with the reason noted. The
// described count is taken afresh from the shots that do have a look, as some may have been
// described before the failure.
void skip(const MediaAsset& take, const std::string& reason, ProjectStore& store) {
  IndexStore index = store.index();
  std::optional<TakeIndex> record = index.takeIndex(take.id);
  if (!record) return;
  record->state = IndexState::done;
  record->step.reset();
  record->describeSkipped = reason;
  int64_t looked = 0;
  for (const Shot& shot : index.shots(take.id)) looked += shot.look.has_value();
  record->described = looked;
  index.saveTakeIndex(*record, "Looked at " + take.name);
}

// Tells failures that would meet every take, such as a missing helper or key, from those of a
// single take. An HTTP 401, meaning the request wasn't authorised, is recognised by its number in
// the message.
bool stopsDescribing(const KorvessanError& e) {
  static const std::set<std::string> codes = {"vision_helper_failed", "vision_helper_missing", "mlx_vlm_missing",
                                              "no_openrouter_key"};
  return codes.count(e.code()) || e.message().find("(401)") != std::string::npos;
}

// Looks at a batch on one thread and describes it on the calling one, so describing can begin as
// soon as the first take is ready. A take's own failure is recorded and the batch goes on;
// cancellation and unexpected errors end it.
void runBatch(const std::vector<MediaAsset>& batch, ProjectStore& store, const Options& options, int64_t total,
              int64_t offset, Summary& summary, const std::function<void(const Progress&)>& report,
              std::stop_token stop) {
  Counter counter(offset);
  IdQueue queue;
  std::map<std::string, TakeIndex> looked;
  std::exception_ptr lookFailure;
  // Called from both threads, so report must cope with calls arriving at the same time.
  auto say = [&](const std::string& step, double fraction) {
    if (report) report(Progress{step, counter.n(), total, fraction});
  };
  // Declared after the counter, queue and results it captures by reference, so the jthread is
  // joined before any of them is destroyed.
  std::jthread look([&](std::stop_token mine) {
    try {
      for (size_t i = 0; i < batch.size(); ++i) {
        const MediaAsset& take = batch[i];
        if (mine.stop_requested()) throw indexingCancelled();
        say("Finding shots", double(offset + int64_t(i)) / double(std::max<int64_t>(total, 1)));
        TakeIndex record;
        try {
          record = lookAt(take, store, options, mine);
          if (!options.describer) {
            record.step.reset();
            record.state = IndexState::done;
            store.index().saveTakeIndex(record, "Looked at " + take.name);
          }
        } catch (const KorvessanError& e) {
          if (isCancellation(e) || mine.stop_requested()) throw indexingCancelled();
          // If even recording the failure throws, that is dropped so the remaining takes still get
          // their look. A failed take is never queued, so it isn't described and its shots aren't
          // counted.
          try {
            fail(take, e.message(), store);
          } catch (...) {
          }
          counter.increment();
          continue;
        } catch (const std::exception&) {
          if (mine.stop_requested()) throw indexingCancelled();
          try {
            fail(take, errorText(std::current_exception()), store);
          } catch (...) {
          }
          counter.increment();
          continue;
        }
        // Each take is counted once: here when nothing will describe it, on failure above, or by
        // the describing loop when it is through with it.
        if (!options.describer) counter.increment();
        looked[take.id] = record;
        queue.push(take.id);
      }
    } catch (...) {
      lookFailure = std::current_exception();
    }
    // Reached on every path, including errors and cancellation; without it the describing loop
    // would wait in next for ever.
    queue.close();
  });
  // The run's stop reaches the look thread too.
  std::stop_callback passOn(stop, [&] { look.request_stop(); });

  int64_t described = 0;
  if (options.describer) {
    std::optional<std::string> stopReason;
    while (std::optional<std::string> id = queue.next()) {
      if (stop.stop_requested()) {
        look.request_stop();
        look.join();
        throw indexingCancelled();
      }
      const MediaAsset& take =
          *std::find_if(batch.begin(), batch.end(), [&](const MediaAsset& a) { return a.id == *id; });
      say("Looking at footage", double(counter.n()) / double(std::max<int64_t>(total, 1)));
      // After a failure that would repeat, the remaining takes are marked done with the same
      // reason instead of being tried. Their first look still runs in full.
      if (stopReason) {
        try {
          skip(take, *stopReason, store);
        } catch (...) {
        }
        counter.increment();
        continue;
      }
      try {
        described += describe(take, store, *options.describer, options, stop);
      } catch (const KorvessanError& e) {
        if (isCancellation(e) || stop.stop_requested()) {
          look.request_stop();
          look.join();
          throw indexingCancelled();
        }
        if (stopsDescribing(e)) stopReason = e.message();
        try {
          skip(take, e.message(), store);
        } catch (...) {
        }
      } catch (const std::exception&) {
        if (stop.stop_requested()) {
          look.request_stop();
          look.join();
          throw indexingCancelled();
        }
        try {
          skip(take, errorText(std::current_exception()), store);
        } catch (...) {
        }
      }
      counter.increment();
    }
  }
  // The join must come before lookFailure and looked are read, because the look thread writes both
  // without a lock.
  look.join();
  if (lookFailure) std::rethrow_exception(lookFailure);
  if (stop.stop_requested()) throw indexingCancelled();

  IndexStore index = store.index();
  const std::map<std::string, TakeIndex> records = index.indexTakes();
  summary.takes += int64_t(batch.size());
  for (const auto& [id, record] : looked) summary.shots += record.shotCount;
  summary.described += described;
  for (const MediaAsset& take : batch) {
    summary.sounds += int64_t(index.sounds(take.id).size());
    auto found = records.find(take.id);
    if (found != records.end() && found->second.state == IndexState::failed) ++summary.failed;
  }
  say("Looking at footage", 1);
}

}  // namespace

JSONValue run(ProjectStore& store, const std::optional<std::vector<std::string>>& assetIDs, const Options& given,
              const std::function<void(const Progress&)>& report, std::stop_token stop) {
  Options options = given;
  if (options.download) {
    const SharedSettings::LookDetail tier = *options.download;
    try {
      VisionHelper::download(
          tier,
          [&](double f) {
            if (report)
              report(Progress{"Downloading " + tier.name + " · " + std::to_string(int(std::floor(f * 100))) + "%", 0, 0,
                              0});
          },
          stop);
    } catch (const KorvessanError& e) {
      if (isCancellation(e) || stop.stop_requested()) throw indexingCancelled();
      // Without the model the run still looks at the footage. Dropping the describer turns
      // describing off, and the error's message ends up in the records and the summary as the
      // reason.
      options.describer.reset();
      options.describeSkipped = e.message();
    }
  }
  // However the run ends, a describer is let go without waiting for it; with
  // no thread to let it go on, it is finished here, never thrown from an end.
  struct Finish {
    std::shared_ptr<ShotDescriber>& describer;
    ~Finish() {
      if (!describer) return;
      try {
        // The thread holds its own shared pointer, so the describer outlives this function until
        // finish returns.
        std::thread([d = describer] { d->finish(); }).detach();
      } catch (const std::system_error&) {
        describer->finish();
      }
    }
  } finish{options.describer};

  // Ids already handed to a batch. Without it a take that pending still lists, as it does all of
  // them under force, would be chosen again and the loop would never end.
  std::set<std::string> taken;
  Summary summary;
  const std::optional<std::string> engine =
      options.describer ? std::optional<std::string>(options.describer->engine()) : std::nullopt;
  // Asking again after each batch picks up footage added meanwhile. Given ids are worked through
  // in one batch only.
  for (;;) {
    std::vector<MediaAsset> batch;
    for (MediaAsset& take : pending(store, assetIDs, options.force, engine))
      if (!taken.count(take.id)) batch.push_back(std::move(take));
    if (batch.empty()) break;
    // The sound model's first fetch, said where the job's state is; a look
    // that can't have it hears its takes without it.
    if (std::any_of(batch.begin(), batch.end(), [](const MediaAsset& t) { return !t.audio.empty(); }) &&
        !SoundModel::turnedOff() && !SoundModel::installed()) {
      auto downloading = [&](double f) {
        if (report)
          report(Progress{"Downloading the sound model \u00b7 " + std::to_string(int(std::floor(f * 100))) + "%", 0, 0,
                          0});
      };
      try {
        SoundModel::shared(true, stop, nullptr, downloading);
        // The last share told can fall short of the whole by a rounding.
        if (SoundModel::installed()) downloading(1);
      } catch (const KorvessanError& e) {
        if (!isCancellation(e)) throw;
      }
      if (stop.stop_requested()) throw indexingCancelled();
    }
    for (const MediaAsset& take : batch) taken.insert(take.id);
    // The total grows with each batch: after a first batch of 5, a second of 2 gives a total of 7
    // and an offset of 5, so progress continues at 5 of 7.
    const int64_t total = int64_t(taken.size());
    runBatch(batch, store, options, total, total - int64_t(batch.size()), summary, report, stop);
    if (assetIDs) break;
  }
  // Transcripts may have changed for takes that needed no look, so their rows are brought up to
  // date last.
  refreshWords(store);
  return summary.json(engine, options.describeSkipped);
}

}  // namespace korvessan::FootageIndexer
