/*
 * Turns the transcript words heard in a cut into caption lines, writes them as SRT and WebVTT
 * files, and resolves caption and credits operations into rendered graphics. Both caption paths
 * begin at laidCaptions, which reads back the caption graphics already on the timeline, so lines
 * the director changed survive. The data goes round in a circle: resolveCaptions writes it through
 * script into captions.js, and captionsData reads it from there later, so the keys on the two
 * sides must agree. Graphics are made one after another through makeGraphic, which checks the
 * caller's revision first and moves it forward when the making changed the film.
 */
#include "tools/captions/Captioning.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/support/Resources.hpp"
#include "tools/edit/EditorFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Tolerance in seconds for comparing times, so that rounding in floating-point sums doesn't make
// two touching stretches overlap.
constexpr double slack = 0.000001;

const std::string noWords = "There are no words to caption: the takes in the cut have no transcript yet.";

// The second argument is a set of characters, not a word. Text made up wholly of those characters
// comes back empty.
std::string trimmed(std::string_view text, std::string_view what) {
  size_t a = text.find_first_not_of(what);
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of(what);
  return std::string(text.substr(a, b - a + 1));
}

// The texts of a caption graphic's "lines" word, one per line of text.
std::vector<std::string> splitLines(const std::string& text) {
  // Blank pieces are dropped, so "One\n\n Two " gives "One" and "Two". An index into the result
  // therefore counts lines that have text, which is what the cue and director indexes rely on.
  std::vector<std::string> out;
  size_t i = 0;
  // The loop admits i equal to the size so that text after the last newline is still taken; j + 1
  // then steps past the size and ends it.
  while (i <= text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    std::string piece = trimmed(std::string_view(text).substr(i, j - i), " \t");
    if (!piece.empty()) out.push_back(std::move(piece));
    i = j + 1;
  }
  return out;
}

double thousandths(double x) {
  return std::round(x * 1000) / 1000;
}

// The times in a graphic's data file are rounded this way, so a time read back can differ from the
// laid one by up to about 0.005 s.
double hundredths(double x) {
  return std::round(x * 100) / 100;
}

// A value of another type gives none, so a malformed cue, end or duration is passed over instead
// of throwing.
std::optional<double> number(const JSONValue& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// The film style's words at a time for caption lines, when it sets them.
std::optional<int64_t> styleWordsAtATime(const std::optional<Style>& style) {
  if (!style) return std::nullopt;
  return json::asInt(json::member(json::member(style->tokens, "captions"), "wordsAtATime"));
}

// The graphics runtime's folder: the first resources folder whose Web holds
// the runtime script.
std::optional<fs::path> graphicsWeb() {
  for (const fs::path& base : Resources::folders()) {
    // The error_code form keeps a folder that can't be examined from throwing; it counts as not
    // holding the runtime and the search goes on.
    std::error_code ec;
    if (fs::is_regular_file(base / "Web" / "runtime.js", ec)) return base / "Web";
  }
  return std::nullopt;
}

fs::path example(const std::string& name) {
  std::optional<fs::path> web = graphicsWeb();
  if (!web)
    throw KorvessanError("graphics_unavailable",
                         "Korvessan's graphics runtime is missing from this build. Reinstall Korvessan.");
  std::error_code ec;
  if (fs::is_directory(*web / "examples" / name, ec)) return *web / "examples" / name;
  // From here the call ends in an error. The names only help its message, so a list that is
  // missing or won't parse leaves them empty and the same error is still thrown.
  std::string names;
  if (auto text = AssetFiles::read(*web / "examples" / "examples.json")) {
    try {
      JSONValue list = json::parse(*text);
      if (list.is_array())
        for (const JSONValue& e : list)
          if (auto n = json::asString(json::member(e, "name"))) names += (names.empty() ? "" : ", ") + *n;
    } catch (const std::exception&) {
    }
  }
  throw KorvessanError("example_not_found", "There's no example called " + name + ". Examples: " + names + ".");
}

// Creates the file, refusing one already there, and writes it whole; a file
// this call made and could not finish is removed.
void writeNewFile(const fs::path& file, const std::string& bytes) {
  // O_EXCL makes the check for an existing file and its creation one step, so nothing can slip in
  // between. It also means the unlink below removes a file this call created.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) store::throwFileError("write", file, errno);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal can interrupt the write before a byte is taken; that is tried again. A short write
    // is no error either: done moves on by what was taken and the loop writes the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing can report a write error that was held back until then. An earlier error is kept, as
  // it tells the cause.
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(file.c_str());
    // The saved error is passed on because unlink may have changed errno.
    store::throwFileError("write", file, err);
  }
}

// Stretches that merely touch don't overlap: for 0–2 and 2–4, the end 2 is not past 2 + slack.
bool overlaps(double start, double end, double from, double to) {
  return end > from + slack && start < to - slack;
}

// The cut's spoken words for captions. A word an edit splits (a freeze or a
// cut inside it) is heard in pieces; it is captioned once, where most of it
// is heard, so no caption ends with a word the next one starts with.
std::vector<TimelineWord> captionWords(const Sequence& sequence, const std::vector<SourceTranscript>& transcripts) {
  // The map below points into this vector, so it must stay alive and unchanged while partial is in
  // use.
  const std::vector<Clip> spoken = TranscriptEditing::spoken(sequence);
  std::map<std::string, const Clip*> clips;
  for (const Clip& clip : spoken) clips.emplace(clip.id, &clip);
  std::map<std::string, std::map<std::string, double>> lengths;  // asset → word id → source seconds
  // Fills the word lengths of an asset the first time one of its words is asked for. An unknown
  // word has length 0, which partial can never find cut short, so such a word is never merged.
  auto wordLength = [&](const TimelineWord& w) {
    auto [at, fresh] = lengths.try_emplace(w.assetID);
    if (fresh)
      for (const TranscriptWord& word : TranscriptEditing::sourceWords(w.assetID, transcripts))
        at->second.emplace(word.id, word.range.duration.seconds());
    auto found = at->second.find(w.sourceWordID);
    return found == at->second.end() ? 0.0 : found->second;
  };
  // Timeline seconds times speed give source seconds. A 0.4 s word in a clip at speed 2 is heard
  // for 0.2 s, and 0.2 × 2 = 0.4 shows it is whole; heard for 0.1 s, it gives 0.2 and is partial.
  auto partial = [&](const TimelineWord& w) {
    auto clip = clips.find(w.clipID);
    const double speed = clip == clips.end() ? 1.0 : clip->second->speed;
    return w.range.duration.seconds() * speed < wordLength(w) - slack;
  };

  std::vector<TimelineWord> out;
  for (TimelineWord& w : TranscriptEditing::words(spoken, transcripts)) {
    if (!out.empty()) {
      TimelineWord& last = out.back();
      // Both pieces must be partial and come from different clips. A word played whole twice, as
      // when a clip is repeated, keeps both captions.
      if (last.assetID == w.assetID && last.sourceWordID == w.sourceWordID && last.clipID != w.clipID &&
          partial(last) && partial(w)) {
        // Of pieces heard for 0.1 s and 0.3 s the second stays, with its own place in time. On a
        // tie the earlier one stays. A third piece is compared with whichever was kept.
        if (w.range.duration.seconds() > last.range.duration.seconds()) last = std::move(w);
        continue;
      }
    }
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace

// --- Caption lines and files ------------------------------------------------------------

Captioning::Lines Captioning::captionLines(std::optional<int64_t> revision,
                                           const std::optional<std::string>& sequenceID) {
  // Captions already laid take precedence: when they give at least one line, those lines are the
  // answer and the transcript is not made into lines. Otherwise the lines are made from the words
  // in the cut.
  const Project project = store().read(revision);
  const Sequence& sequence = project.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);
  const std::vector<SourceTranscript> transcripts = store().cuts().transcripts();

  Lines out;
  std::set<std::string> inCut;
  for (const Clip& clip : sequence.clips)
    if (clip.assetID) inCut.insert(*clip.assetID);
  // Counts transcripts, not words or clips, so an asset used by five clips weighs no more than one
  // used once. Without a transcript in the cut, the language is left as it was.
  std::map<std::string, int64_t> counts;
  for (const SourceTranscript& t : transcripts)
    if (inCut.count(t.assetID)) ++counts[t.language];
  // The map is in code order, so a tie goes to the code that sorts first.
  int64_t most = 0;
  for (const auto& [language, count] : counts)
    if (count > most) {
      most = count;
      out.language = language;
    }

  for (const LaidCaptions& laid : laidCaptions(project, sequence))
    for (const LaidLine& l : laid.lines) out.lines.push_back(l.line);
  if (!out.lines.empty()) {
    // Laid graphics come in order of their clips, but clips on different layers can overlap, so
    // their lines may still interleave.
    std::stable_sort(out.lines.begin(), out.lines.end(),
                     [](const Captions::Line& a, const Captions::Line& b) { return a.start < b.start; });
    return out;
  }

  const auto [wordsAtATime, maxCharacters] =
      Captions::fit(sequence.width, sequence.height, styleWordsAtATime(store().brief().style()));
  const auto words = captionWords(sequence, transcripts);
  const double end = pictureEnd(project, sequence);
  for (Captions::Line line : Captions::lines(words, wordsAtATime, maxCharacters)) {
    // A line may not outlast the picture. One that starts at or after the picture's end becomes
    // empty here and is dropped.
    line.end = std::min(line.end, end);
    if (line.start < line.end) out.lines.push_back(std::move(line));
  }
  std::stable_sort(out.lines.begin(), out.lines.end(),
                   [](const Captions::Line& a, const Captions::Line& b) { return a.start < b.start; });
  return out;
}

// Returns the number of lines written. Having no lines is an error raised before either file is
// created, and neither file may exist beforehand.
int64_t Captioning::writeCaptionFiles(std::optional<int64_t> revision, const std::optional<std::string>& sequenceID,
                                      const fs::path& srt) {
  const std::vector<Captions::Line> lines = captionLines(revision, sequenceID).lines;
  if (lines.empty()) throw KorvessanError("no_words", noWords);
  writeNewFile(srt, Captions::srt(lines));
  fs::path vtt = srt;
  // The second file sits beside the first: film.srt gives film.vtt.
  vtt.replace_extension("vtt");
  writeNewFile(vtt, Captions::webVTT(lines));
  return static_cast<int64_t>(lines.size());
}

// Finds the clips on layer 1 and up whose asset is a graphic named with the "captions-" prefix,
// and works out when each of its lines shows on the timeline. The result follows clip start, and a
// clip whose lines all fall away still has an entry, so resolveCaptions can take and replace it.
std::vector<Captioning::LaidCaptions> Captioning::laidCaptions(const Project&, const Sequence& sequence) {
  std::map<std::string, Graphic> byAsset;
  for (Graphic& g : store().graphics().graphics())
    if (g.assetID) byAsset.emplace(*g.assetID, std::move(g));

  // Pointers are sorted rather than clips, which leaves the sequence's own order alone.
  std::vector<const Clip*> clips;
  for (const Clip& clip : sequence.clips) clips.push_back(&clip);
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });

  std::vector<LaidCaptions> out;
  for (const Clip* clip : clips) {
    if (clip->layer < 1 || !clip->assetID) continue;
    auto found = byAsset.find(*clip->assetID);
    if (found == byAsset.end() || !found->second.name.starts_with("captions-")) continue;
    const Graphic& graphic = found->second;

    // The current text and the declared one are split in the same way so they can be compared line
    // by line.
    const std::vector<std::string> current = splitLines(graphic.text("lines").value_or(""));
    std::string declaredText;
    for (const GraphicWord& w : graphic.words)
      if (w.key == "lines") {
        declaredText = w.text;
        break;
      }
    const std::vector<std::string> declared = splitLines(declaredText);
    const bool changed = graphic.directorWords.count("lines") > 0;

    // A stored name that isn't a folder's name reads no file outside the graphics folder.
    const std::optional<JSONValue> data =
        Graphic::isValidName(graphic.name)
            ? captionsData(store().url() / "Editor" / "Graphics" / graphic.name / "captions.js")
            : std::nullopt;
    // When the data file can't be read, cues and ends stay empty and the graphic's own duration
    // stands.
    std::vector<double> cues, ends;
    // The line indexes resolveCaptions wrote under "director": lines that were already the
    // director's when the graphic was made.
    std::set<int64_t> listed;
    double duration = graphic.duration;
    if (data) {
      if (auto array = json::asArray(json::member(*data, "cues")))
        for (const JSONValue& cue : *array)
          if (auto n = number(cue)) cues.push_back(*n);
      if (auto array = json::asArray(json::member(*data, "ends")))
        for (const JSONValue& end : *array)
          if (auto n = number(end)) ends.push_back(*n);
      if (auto d = number(json::member(*data, "duration"))) duration = *d;
      if (auto array = json::asArray(json::member(*data, "director")))
        for (const JSONValue& k : *array)
          if (k.is_number_integer()) listed.insert(k.get<int64_t>());
    }

    const double s = clip->start.seconds();
    const double q = clip->sourceRange.start.seconds();
    // A speed of zero or less counts as 1, as the times below are divided by it.
    const double v = clip->speed > 0 ? clip->speed : 1;
    const double clipEnd = clip->end().seconds();
    LaidCaptions laid{*clip, {}};
    std::vector<Captions::Line> timed = Captions::timed(current, cues, duration);
    // A line leaves with its words where the graphic says so; a graphic laid
    // before lines had ends holds each to the next.
    if (ends.size() == timed.size() && cues.size() == timed.size())
      for (size_t k = 0; k < timed.size(); ++k)
        timed[k].end = std::min(timed[k].end, std::max(ends[k], timed[k].start));
    for (size_t k = 0; k < timed.size(); ++k) {
      // Maps graphic time to timeline time. With the clip at 10 s, its source starting at 1 s and
      // speed 2, a line from 3 to 5 shows from (3 − 1) / 2 + 10 = 11 to 12. What the clip trims
      // away is cut off at its edges.
      double start = std::max((timed[k].start - q) / v + s, s);
      double end = std::min((timed[k].end - q) / v + s, clipEnd);
      // Put as a negation so that a time that is not a number fails the test too and the line is
      // dropped.
      if (!(end - start > 0.05)) continue;
      // With equal line counts, a line is the director's if it is listed or its text differs: "A,
      // B, C" changed to "A, X, C" marks index 1 alone. Once the count differs, the indexes no
      // longer pair up, so all lines share the answer for the whole text.
      bool directors = changed;
      if (current.size() == declared.size())
        directors = listed.count(static_cast<int64_t>(k)) > 0 || (changed && current[k] != declared[k]);
      laid.lines.push_back({{timed[k].text, thousandths(start), thousandths(end)}, directors});
    }
    out.push_back(std::move(laid));
  }
  return out;
}

// The file is a script assigning an object, so the text from the first brace to the last is taken
// as JSON and the assignment around it is ignored. A missing file, missing braces or bad JSON all
// give none.
std::optional<JSONValue> Captioning::captionsData(const fs::path& file) {
  std::optional<std::string> text = AssetFiles::read(file);
  if (!text) return std::nullopt;
  size_t first = text->find('{');
  size_t last = text->rfind('}');
  if (first == std::string::npos || last == std::string::npos || first >= last) return std::nullopt;
  try {
    return json::parse(text->substr(first, last - first + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Finds where the last video clip that isn't a graphic ends. Leaving graphics out keeps laid
// captions and credits from extending the very limit they are held to. Without such a clip the
// result is 0.
double Captioning::pictureEnd(const Project& project, const Sequence& sequence) {
  std::set<std::string> graphics;
  for (const MediaAsset& asset : project.assets)
    if (asset.graphic) graphics.insert(asset.id);
  double end = 0;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind != ClipKind::video) continue;
    if (clip.assetID && graphics.count(*clip.assetID)) continue;
    const MediaTime e = clip.end();
    // A clip with an unusable time is passed over so it can't distort the maximum.
    if (!e.isValid()) continue;
    const double seconds = e.seconds();
    if (std::isfinite(seconds)) end = std::max(end, seconds);
  }
  return end;
}

// --- Caption and credit graphics ----------------------------------------------------------

std::string Captioning::script(const std::string& variable, const JSONValue& data) {
  // Serialising as JSON escapes quotes and newlines in the text, so caption words can't break the
  // statement. captionsData depends on the object being the only braces in it.
  return "window." + variable + " = " + json::dump(data) + ";\n";
}

// Replaces the captions in a stretch. Laid graphics it reaches are taken whole, their lines are
// either kept or made again from the words, and the result is grouped into new graphics. The
// operation's range is widened to match, and its resolved values list what was placed.
void Captioning::resolveCaptions(EditOperation& op, const Project& project, const Sequence& sequence, int64_t& revision,
                                 bool validateOnly) {
  // 1–3. The asked stretch, and the laid graphics it reaches, widened to their clips.
  const double askedStart = op.range ? op.range->start.seconds() : 0;
  const double askedEnd = op.range ? op.range->end().seconds() : sequence.duration().seconds();
  const std::vector<LaidCaptions> laid = laidCaptions(project, sequence);
  std::vector<bool> taken(laid.size(), false);
  double clipStart = askedStart, clipEnd = askedEnd;
  // Widening can reach a graphic already passed over, so the search repeats until a pass takes
  // nothing. Asked for 6–7 with graphics at 0–5 and 4–8, the first pass takes 4–8, the second then
  // reaches 0–5, and the stretch becomes 0–8.
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < laid.size(); ++i) {
      if (taken[i]) continue;
      const double s = laid[i].clip.start.seconds(), e = laid[i].clip.end().seconds();
      if (!overlaps(s, e, clipStart, clipEnd)) continue;
      taken[i] = more = true;
      clipStart = std::min(clipStart, s);
      clipEnd = std::max(clipEnd, e);
    }
  }
  std::vector<LaidLine> takenLines;
  for (size_t i = 0; i < laid.size(); ++i)
    if (taken[i]) takenLines.insert(takenLines.end(), laid[i].lines.begin(), laid[i].lines.end());

  // 4. The lines made again: the editor's lines the stretch cuts through are made again whole.
  double lineStart = askedStart, lineEnd = askedEnd;
  // Starts from the asked stretch, not the widened clips, so lines elsewhere in a taken graphic
  // stay as they are. An editor's line at 9–10.5 moves a start of 10 back to 9. The director's
  // lines don't widen it, and the loop ends once no bound moves.
  for (bool wider = true; wider;) {
    wider = false;
    for (const LaidLine& l : takenLines) {
      if (l.directors || !overlaps(l.line.start, l.line.end, lineStart, lineEnd)) continue;
      if (l.line.start < lineStart - slack || l.line.end > lineEnd + slack) {
        lineStart = std::min(lineStart, l.line.start);
        lineEnd = std::max(lineEnd, l.line.end);
        wider = true;
      }
    }
  }

  // 5–6. What stays, and the words to caption afresh.
  std::vector<LaidLine> all;
  std::vector<Captions::Line> directors;
  for (const LaidLine& l : takenLines) {
    if (l.directors) directors.push_back(l.line);
    // Each taken line is either kept here or lies in the stretch whose words are captioned afresh,
    // so no line is both kept and remade.
    if (l.directors || !overlaps(l.line.start, l.line.end, lineStart, lineEnd)) all.push_back(l);
  }
  std::vector<TimelineWord> words;
  for (TimelineWord& w : captionWords(sequence, store().cuts().transcripts())) {
    const double s = w.range.start.seconds(), e = w.range.end().seconds();
    // Words must lie wholly within the stretch; one that crosses its edge is left out.
    if (s < lineStart - slack || e > lineEnd + slack) continue;
    // The middle decides whether a director's line already covers a word: for a word at 2.0–2.6
    // and a line from 2.2 to 3, the middle 2.3 falls inside, so the word isn't captioned again.
    const double middle = (s + e) / 2;
    if (std::any_of(directors.begin(), directors.end(),
                    [&](const Captions::Line& d) { return middle >= d.start && middle < d.end; }))
      continue;
    words.push_back(std::move(w));
  }
  // 7.
  if (words.empty() && std::none_of(taken.begin(), taken.end(), [](bool t) { return t; }))
    throw KorvessanError("no_words", op.range ? "There are no words to caption there: the takes in the cut have no "
                                                "transcript yet."
                                              : noWords);

  // 8–11. New lines beside the kept ones, each ending by the next and by the picture.
  std::optional<int64_t> wordsAtATime = op.wordsAtATime;
  // The operation's own count wins over the film style's; with neither, the choice is left to
  // Captions::fit.
  if (!wordsAtATime) wordsAtATime = styleWordsAtATime(store().brief().style());
  const auto [perLine, maxCharacters] = Captions::fit(sequence.width, sequence.height, wordsAtATime);
  // There may be no words here when a graphic was taken; the kept lines are then laid again by
  // themselves.
  for (Captions::Line& line : Captions::lines(words, perLine, maxCharacters)) all.push_back({std::move(line), false});
  std::stable_sort(all.begin(), all.end(),
                   [](const LaidLine& a, const LaidLine& b) { return a.line.start < b.line.start; });
  const double picture = pictureEnd(project, sequence);
  std::vector<LaidLine> lines;
  for (size_t i = 0; i < all.size(); ++i) {
    LaidLine l = all[i];
    l.line.end = std::min({l.line.end, picture, clipEnd});
    // Ending by the next start keeps two lines from showing at once, also where a new line meets a
    // kept one.
    if (i + 1 < all.size()) l.line.end = std::min(l.line.end, all[i + 1].line.start);
    if (l.line.end - l.line.start > 0.05) lines.push_back(std::move(l));
  }

  // 12–14.
  if (op.range) op.range = MediaRange::fromSeconds(clipStart, clipEnd);
  op.resolved = ResolvedValues{};
  op.resolved->placed = std::vector<PlacedGraphic>{};
  std::vector<Captions::Line> plain;
  for (const LaidLine& l : lines) plain.push_back(l.line);
  const std::vector<std::vector<Captions::Line>> groups = Captions::stretches(plain, 110);

  // 15.
  if (validateOnly) {
    // Nothing has been written or rendered yet, but the range has already been widened and placed
    // is left as an empty list.
    op.resolved->warnings = std::vector<std::string>{
        "Checked without making the graphics: " + std::to_string(groups.size()) + " would be laid."};
    return;
  }

  // 16–18.
  const fs::path from = templateFolder("captions");
  // Asked once and counted up from there, so the graphics of one operation get successive names.
  int64_t number = firstFreeNumber("captions");
  std::vector<std::string> notes;
  // Position in lines of the group's first line. Groups carry no director marks, so these are
  // found by position, which needs the groups to hold the lines in their order with none left out.
  size_t next = 0;
  for (const std::vector<Captions::Line>& group : groups) {
    const std::string name = "captions-" + std::to_string(number++);
    // Times in the data count from the group's first line: with that at 12.4 s, a line starting at
    // 13.15 s gets the cue 0.75.
    const double first = group.front().start;
    JSONValue texts = JSONValue::array(), cues = JSONValue::array(), ends = JSONValue::array(),
              director = JSONValue::array();
    for (size_t k = 0; k < group.size(); ++k) {
      texts.push_back(group[k].text);
      cues.push_back(hundredths(group[k].start - first));
      // Where each line leaves the screen, so none stays over the pause before the next.
      ends.push_back(hundredths(group[k].end - first));
      // The index is the line's place within this graphic, as laidCaptions reads it.
      if (lines[next + k].directors) director.push_back(static_cast<int64_t>(k));
    }
    next += group.size();
    const double duration = hundredths(group.back().end - first);
    JSONValue data{{"duration", duration}, {"lines", texts}, {"cues", cues}, {"ends", ends}, {"director", director}};
    // The revision goes by reference, so the next graphic in the loop starts from the one this
    // making left.
    Made made = makeGraphic(name, from, script("korvessanCaptions", data), "captions.js", revision);
    op.resolved->placed->push_back({name, made.assetID, first, duration});
    for (const std::string& problem : made.problems) notes.push_back(name + ": " + problem);
  }
  // The limit holds for all the graphics together, not for each.
  if (notes.size() > 6) notes.resize(6);
  if (!notes.empty()) op.resolved->warnings = std::move(notes);
}

// Renders the director's stored credits text as one graphic. Text that is empty or just white
// space is an error, raised before anything is made.
void Captioning::resolveCredits(EditOperation& op, const Project& project, const Sequence& sequence, int64_t& revision,
                                bool validateOnly) {
  const std::string credits = trimmed(store().directing().directingState().credits.value_or(""), " \t\r\n\v\f");
  if (credits.empty())
    throw KorvessanError("bad_argument",
                         "The director hasn\u2019t written credits yet (Finish \u203a Write credits); titles and "
                         "credits are theirs.");
  int64_t count = 0;
  for (size_t i = 0; i <= credits.size();) {
    size_t j = credits.find('\n', i);
    if (j == std::string::npos) j = credits.size();
    if (!trimmed(std::string_view(credits).substr(i, j - i), " \t").empty()) ++count;
    i = j + 1;
  }
  // Without a given length, 20 lines run 20 × 0.9 + 3 = 21 s. Three lines come to 6 and are raised
  // to 8, and 70 come to 66 and are held to 60. A length given by the operation is used as it is,
  // outside these limits too.
  const double seconds =
      op.seconds ? *op.seconds : std::clamp(std::round(static_cast<double>(count) * 0.9 + 3), 8.0, 60.0);
  op.resolved = ResolvedValues{};
  op.resolved->placed = std::vector<PlacedGraphic>{};
  if (validateOnly) {
    op.resolved->warnings = std::vector<std::string>{"Checked without making the credits graphic."};
    return;
  }
  const fs::path from = templateFolder("credits");
  const JSONValue data{{"duration", seconds}, {"text", credits}};
  const std::string name = "credits-" + std::to_string(firstFreeNumber("credits"));
  Made made = makeGraphic(name, from, script("korvessanCredits", data), "credits.js", revision);
  // Without a given time the credits start where the picture ends.
  const double at = op.at ? op.at->seconds() : pictureEnd(project, sequence);
  if (!made.problems.empty()) {
    std::vector<std::string> warnings;
    for (const std::string& problem : made.problems) warnings.push_back("credits: " + problem);
    op.resolved->warnings = std::move(warnings);
  }
  op.resolved->placed->push_back({name, made.assetID, at, seconds});
}

// Prefers the template the film's style names for this kind and falls back to a built-in example
// when there is no style, no usable name or no fitting page.
fs::path Captioning::templateFolder(const std::string& kind) {
  if (std::optional<Style> style = store().brief().style()) {
    // The style names a folder of its own; a name that would leave it is no template.
    if (auto named = json::asString(json::member(json::member(style->tokens, "graphics"), kind));
        named && StyleLibrary::isSafe(*named)) {
      const fs::path candidate = style->url / "graphics" / *named;
      std::optional<std::string> page = EditorFiles::readInside(candidate / "index.html", style->url, 1 << 22);
      // The page must mention the data file by name, because makeGraphic puts the words there and
      // a page that doesn't load it wouldn't show them.
      if (page && EditorFiles::isUTF8(*page) && page->find(kind + ".js") != std::string::npos) return candidate;
    }
  }
  return example(kind == "captions" ? "captions-style" : "credits-roll");
}

// Returns one more than the highest number in use, so gaps aren't filled: captions-1 and
// captions-4 give 5. Folders on disk count as well as stored graphics, so a folder left by a
// making that failed isn't reused.
int64_t Captioning::firstFreeNumber(const std::string& prefix) {
  std::vector<std::string> names;
  for (const Graphic& g : store().graphics().graphics()) names.push_back(g.name);
  std::error_code ec;
  // A missing folder sets the error code and the loop doesn't run, leaving the stored names to
  // decide.
  for (fs::directory_iterator it(store().url() / "Editor" / "Graphics", ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  int64_t largest = 0;
  const std::string start = prefix + "-";
  for (const std::string& name : names) {
    if (!name.starts_with(start) || name.size() == start.size()) continue;
    const char* first = name.data() + start.size();
    const char* last = name.data() + name.size();
    int64_t n = 0;
    // The whole remainder must be a number, so captions-style and captions-3b don't count.
    auto [at, error] = std::from_chars(first, last, n);
    // A number too large to follow is passed over rather than wrapped.
    if (error == std::errc() && at == last && n >= 0 && n < INT64_MAX) largest = std::max(largest, n);
  }
  // With no numbered name this gives 1.
  return largest + 1;
}

// Copies the template into the graphic's own folder, writes the data file and has the graphic
// rendered. The revision is checked before a file is touched, so a refusal there leaves the folder
// as it was.
Captioning::Made Captioning::makeGraphic(const std::string& name, const fs::path& from, const std::string& text,
                                         const std::string& file, int64_t& revision) {
  const int64_t before = store().revision();
  EditStore::checkGraphicsBase(revision, before);

  const fs::path folder = store().url() / "Editor" / "Graphics" / name;
  std::error_code ec;
  // Reads the shared error code, so it must be called right after the step it reports on, before
  // another step overwrites the code.
  auto failed = [&](std::string_view what, const fs::path& path) {
    if (ec) store::throwFileError(what, path, ec.value());
  };
  fs::create_directories(folder, ec);
  failed("create", folder);
  for (const std::string& relative : maker_->files(from)) {
    // The template's own copy of the data file is left out, as the real one is written after the
    // loop.
    if (relative == file) continue;
    const fs::path target = folder / relative;
    fs::create_directories(target.parent_path(), ec);
    failed("create", target.parent_path());
    // copy_file refuses a target that exists, so an old one is removed first; removing one that
    // isn't there is no error.
    fs::remove(target, ec);
    failed("remove", target);
    fs::copy_file(from / relative, target, ec);
    failed("copy", from / relative);
  }
  // This has to come before the render, which works from the files in the folder.
  AssetFiles::writeAtomically(folder / file, text);

  const GraphicResult result = maker_->make(store(), name, std::nullopt, false, cacheDirectory());
  if (!result.graphic.assetID) throw KorvessanError("graphic_failed", "Korvessan couldn\u2019t render " + name + ".");
  if (result.editRevision && *result.editRevision != before) {
    // The check allows for one revision made by the render itself, hence before + 1. The caller's
    // revision moves only once it has passed.
    EditStore::checkGraphicsBase(before + 1, *result.editRevision);
    revision = *result.editRevision;
  }
  Made made{*result.graphic.assetID, {}};
  for (const GraphicProblem& problem : result.problems) made.problems.push_back(problem.message);
  return made;
}

}  // namespace korvessan
