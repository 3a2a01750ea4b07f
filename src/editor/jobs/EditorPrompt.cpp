/*
 * Writes the job prompt for a run from what the film's store holds. It reads the project, brief,
 * directing state, dailies and applied style, builds the values shared by the jobs, then extends
 * the brief with answered questions and locked scenes. A switch on the job adds that job's own
 * values, here or through the turnover and prep helpers, and the template is filled once at the
 * end. The keys set here must match the template's placeholders, since one without a value stays
 * in the prompt as written. Errors from the first store reads are not caught and reach the caller.
 */
#include "editor/jobs/EditorPrompt.hpp"

#include "editor/jobs/PrepValues.hpp"

#include "core/KorvessanError.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/Latitude.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/LoudnessCheck.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/InterfaceDefaults.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/styles/LibraryCatalog.hpp"
#include "core/styles/StyleParts.hpp"
#include "core/styles/StyleTransition.hpp"
#include "core/text/Unicode.hpp"
#include "core/timeline/SceneLocks.hpp"
#include "editor/jobs/EditorText.hpp"
#include "editor/jobs/LoggingDigest.hpp"
#include "editor/jobs/TurnoverValues.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <system_error>

namespace korvessan::EditorJobs {

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

// A whole number with its fraction dropped; what can't be one reads 0.
long long whole(double value) {
  // Converting a double that long long can't hold is undefined, so NaN, infinities and anything
  // from 9e18 up, just under the type's limit of about 9.22e18, are turned away first. 6.9 gives 6
  // and -6.9 gives -6.
  if (!std::isfinite(value) || std::fabs(value) >= 9e18) return 0;
  return static_cast<long long>(std::trunc(value));
}

std::string capitalisedKind(NoteKind kind) {
  std::string name(enumName(kind));
  // Relies on a name that isn't empty and starts with a lowercase ASCII letter: 'f' is 102, and
  // 102 - 97 + 65 is 70, 'F'.
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string shapeLine(FilmShape shape) {
  std::string ratio(shape.label());
  return "- Shape: " + ratio + ". The cut is " + ratio +
         "; frame every shot for it as you cut, and where the footage is another shape, follow the `reframe` skill "
         "(`.claude/skills/reframe/SKILL.md`).";
}

// Builds one bullet for each part of the brief that is filled in, so the agent sees no empty
// headings. `studied` may be an empty function, and may answer none for a reference; either way
// the reference keeps its title and reason and just loses the sentence about its study.
std::string briefText(const Brief& brief, const AppliedStyle& applied, const StudyLookup& studied) {
  std::vector<std::string> lines;
  if (!brief.logline.empty()) lines.push_back("- In one sentence: " + brief.logline);
  if (!brief.feeling.empty()) lines.push_back("- How it should feel: " + brief.feeling);
  // A length needs both ends; with one of them missing the line is left out.
  if (brief.lengthMin && brief.lengthMax)
    lines.push_back("- Length: " + PlainTime::text(*brief.lengthMin) + "–" + PlainTime::text(*brief.lengthMax));
  if (brief.audience && !brief.audience->empty()) lines.push_back("- Audience: " + *brief.audience);
  if (brief.shape) lines.push_back(shapeLine(*brief.shape));
  for (const std::string& keep : brief.mustKeep) lines.push_back("- Must keep: " + keep);
  for (const BriefReference& reference : brief.references) {
    std::string line = "- Reference: " + reference.title + ". " + reference.why;
    std::optional<VideoStudy> study;
    if (studied) study = studied(reference.id);
    if (study)
      line += " Korvessan studied it: " + study->summary() +
              ". What it measured, its words and contact sheets are in `References/" + reference.id +
              "/` (study.md first).";
    lines.push_back(std::move(line));
  }
  if (brief.avoid && !brief.avoid->empty()) lines.push_back("- Avoid: " + *brief.avoid);
  // Library names are looked for in these three fields, not in the references or the must-keep
  // lines. The line feeds stop the last word of one field from running into the first of the next.
  std::string named = brief.logline + "\n" + brief.feeling + "\n" + brief.avoid.value_or("");
  auto cards = LibraryCatalog::mentions(named, LibraryCatalog::all());
  if (!cards.empty()) lines.push_back("- Named in the brief: " + LibraryCatalog::explain(cards));
  for (std::string& line : styleLines(applied)) lines.push_back(std::move(line));
  // Style and house rule lines count as well, so this sentence appears when they are missing along
  // with the brief.
  if (lines.empty()) return "No brief yet. Read `korvessan_brief` in case it’s been written since.";
  return joined(lines, "\n");
}

std::string preferencesText(const DirectingState& state) {
  // A film without stored preferences gets the defaults of EditorPreferences, and a missing
  // ducking figure reads as 6 dB. Handles lose their fraction: 1.5 seconds is written as 1.
  EditorPreferences p = state.preferences.value_or(EditorPreferences{});
  std::vector<std::string> kinds;
  for (NoteKind kind : p.conflictOrder) kinds.push_back(capitalisedKind(kind));
  return joined(
      {"- Cut Feeling notes two ways: " + std::string(p.twoWaysForFeeling ? "yes" : "no"),
       "- Ask before guessing: " + std::string(p.askBeforeGuessing ? "yes" : "no"),
       "- When notes conflict: " + joined(kinds, " › "), fmt::format("- Handles: {} s", whole(p.handleSeconds)),
       "- Music under dialogue: " + ducking(p.musicDuckDB.value_or(6))},
      "\n");
}

// One answered question's answer: the chosen label and the director's own words.
std::optional<std::string> answerOf(const PrepQuestion& question) {
  // An open question has no answer to report. Otherwise the chosen label comes first and the
  // director's words second, as in "Wide: hold it longer". An answer that matches no choice adds
  // no label, and with no words either the result is none, so `decisions` writes no line for it.
  if (question.isOpen()) return std::nullopt;
  std::vector<std::string> parts;
  if (question.answer)
    for (const PrepQuestion::Choice& choice : question.choices)
      if (choice.id == *question.answer) {
        if (!choice.label.empty()) parts.push_back(choice.label);
        break;
      }
  if (question.answerText && !question.answerText->empty()) parts.push_back(*question.answerText);
  if (parts.empty()) return std::nullopt;
  return joined(parts, ": ");
}

std::string lockedScenes(const Project& film, const Dailies& dailies, const DirectingState& state) {
  // With the whole picture locked, a list of single scenes adds nothing, so it is left out.
  if (state.pictureLocked) return "";
  std::vector<LockedScene> locked;
  try {
    locked = SceneLocks::inCut(film.sequence(), dailies);
  } catch (const KorvessanError&) {
    // A cut whose locked scenes can't be worked out leaves the line out of the prompt; the job
    // still gets its text.
    return "";
  }
  if (locked.empty()) return "";
  std::vector<std::string> lines;
  for (const LockedScene& scene : locked) lines.push_back(scene.line());
  // Starts with a line feed because `text` appends it straight to the brief, which ends without
  // one.
  return "\n- Locked scenes (recut nothing in them; their color and sound stay open): " + joined(lines, "; ") + ".";
}

// Puts "> " before each line so that a request of several lines stays one Markdown quote: "a\nb"
// becomes "> a" and "> b". The fallback is returned as it is and must bring its own mark.
std::string quoted(const std::optional<std::string>& request, std::string_view fallback) {
  if (!request) return std::string(fallback);
  std::vector<std::string> lines;
  std::string_view text = *request;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    lines.push_back("> " + std::string(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return joined(lines, "\n");
}

void logFootageValues(Values& values, const EditorRun& run, ProjectStore& store, const Project& film,
                      const Dailies& dailies) {
  std::vector<MediaAsset> footage = film.footage(store.url());
  int64_t logged = 0;
  for (const MediaAsset& asset : footage)
    if (dailies.isLogged(asset.id)) ++logged;
  std::vector<std::string> ids;
  // A run that names its takes gets those, logged or not; otherwise it takes all footage not
  // logged yet.
  if (run.assetIDs) {
    ids = *run.assetIDs;
  } else {
    for (const MediaAsset& asset : footage)
      if (!dailies.isLogged(asset.id)) ids.push_back(asset.id);
  }
  std::vector<MediaAsset> batch;
  // Keeps the order of `ids` and looks in the film's assets, so an id that is no longer there
  // drops out and isn't counted in `n`.
  for (const std::string& id : ids)
    for (const MediaAsset& asset : film.assets)
      if (asset.id == id) {
        batch.push_back(asset);
        break;
      }
  const int64_t n = static_cast<int64_t>(batch.size());
  // With 12 takes, 4 logged and 3 in this run, 5 are left for later. Logging takes again can bring
  // this to zero or below, as 5 takes, all logged, with 2 listed give -2; the sentence then leaves
  // the later runs out.
  const int64_t rest = static_cast<int64_t>(footage.size()) - logged - n;
  values["footage"] = "This run logs " + EditorText::counted(n, "take", "takes") + ", listed below. The film has " +
                      std::to_string(footage.size()) + "; " + std::to_string(logged) + " " +
                      (logged == 1 ? "is" : "are") + " logged already" +
                      (rest >= 1 ? " and " + std::to_string(rest) + " more come in later runs" : "") +
                      ". Log only the takes listed here.";
  values["takes"] = LoggingDigest::takes(batch, store, dailies);
  values["scenes"] = LoggingDigest::scenes(dailies);
}

void finishValues(Values& values, ProjectStore& store, const DirectingState& state) {
  std::vector<std::string> items;
  for (const FinishingItem& item : state.checklist())
    items.push_back("- " + item.title + " (" + item.id + "): " + item.detail + " By " + joined(item.by, " and ") +
                    ". Now " + item.state + ".");
  values["items"] = joined(items, "\n");

  // This wording stays when no cut is locked, when the locked id matches none, or when the cuts
  // can't be read.
  std::string lockedCut = "the latest cut";
  if (state.pictureLockedCutID) {
    try {
      for (const ReviewCut& cut : store.cuts().cuts())
        if (cut.id == *state.pictureLockedCutID) {
          lockedCut = cut.name;
          break;
        }
    } catch (...) {
    }
  }
  values["lockedCut"] = lockedCut;
  values["loudness"] = LoudnessCheck::lufsText(SharedSettings::loudnessTarget());
  // This figure comes from the interface setting, while `preferencesText` uses the one in the
  // directing state.
  values["ducking"] = ducking(InterfaceDefaults::real("musicDucking"));

  std::string credits = state.credits.value_or("");
  if (!credits.empty()) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
      size_t end = credits.find('\n', start);
      std::string line = credits.substr(start, end == std::string::npos ? end : end - start);
      // A blank line becomes a bare ">", which keeps the credits in a single quote and still shows
      // the gap between one credit and the next.
      lines.push_back(line.empty() ? ">" : "> " + line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    values["credits"] =
        "The director wrote the credits (a role, then its names, a line each; a blank line between credits):\n\n" +
        joined(lines, "\n") +
        "\n\nKorvessan rolled them after the last shot, on black, word for word (the `credits` graphic). Watch it; if "
        "the director changes the words, run `credits` again (`korvessan_edit` with `{op: \"credits\"}`).";
  } else {
    values["credits"] =
        "The director hasn’t written credits yet; titles and credits are theirs. Leave that item for them.";
  }

  if (state.licenses && !state.licenses->empty()) {
    std::vector<std::string> paths;
    for (const LicenseFile& license : *state.licenses) paths.push_back(license.path);
    values["licenses"] = "Licenses on file in the film: " + joined(paths, ", ") + ".";
  } else {
    values["licenses"] = "No licenses are on file yet.";
  }
}

void styleValues(Values& values, const EditorRun& run, ProjectStore& store) {
  values["request"] = quoted(run.request, "> Make a style from this film.");
  // Newest first: the first is the latest kept cut.
  std::vector<ReviewCut> cuts = store.cuts().cuts();
  std::string source;
  // Learning from the film needs at least one kept cut to watch; without one the style is made
  // from the director's words even when `fromFilm` is set.
  if (run.fromFilm.value_or(false) && !cuts.empty())
    source = "Learn it from this film as well: watch " + cuts.front().name +
             " (`korvessan_timeline`, `korvessan_watch`), measure how it's cut, and keep what makes it this "
             "director's.";
  else
    source = "Make it from their words and whatever they point you to. Don't take it from this film's cut.";
  // Studied videos take over as the source. The sentence chosen above follows them when `fromFilm`
  // is set and is dropped otherwise, so a run with videos alone isn't told to work from words.
  if (run.studies && !run.studies->empty()) {
    std::string text = videos(*run.studies, store.url() / "Editor");
    if (run.fromFilm.value_or(false)) text += "\n\n" + source;
    source = std::move(text);
  }
  values["source"] = source;
  values["stylesFolder"] = LibraryFolders::stylesFolder().string();
}

void techniqueValues(Values& values, const EditorRun& run, ProjectStore& store) {
  values["request"] = quoted(run.request, "> Learn the technique this video teaches.");
  // The run's own folder comes first, then Editor/Learn in the film. The video path below falls
  // back to a file in whichever folder was chosen.
  fs::path packet = run.learnFolder ? fs::path(*run.learnFolder) : store.url() / "Editor" / "Learn";
  values["video"] = run.learnVideo ? *run.learnVideo : (packet / "video.mp4").string();
  values["packet"] = packet.string();
  std::string source = "The director gave you the file.";
  if (auto text = EditorText::readUTF8(packet / "video.info.json", packet)) {
    try {
      JSONValue info = json::parse(*text);
      // The channel names the maker, then the uploader, then "someone".
      auto channel = json::asString(json::member(info, "channel"));
      if (!channel) channel = json::asString(json::member(info, "uploader"));
      // `source` is replaced once the whole sentence is built, so a parse that throws a
      // KorvessanError leaves the plain one from above in place.
      source = "It’s “" + json::asString(json::member(info, "title")).value_or("untitled") + "” by " +
               channel.value_or("someone") + ", " + json::asString(json::member(info, "webpage_url")).value_or("") +
               ". Its description is in `video.info.json`.";
    } catch (const KorvessanError&) {
    }
  }
  values["videoSource"] = source;
  values["techniquesFolder"] = LibraryFolders::techniquesFolder().string();
}

}  // namespace

std::string latitudeText(Latitude latitude) {
  return std::string(label(latitude)) + ". " + std::string(detail(latitude));
}

std::string ducking(double dB) {
  // NaN, infinities, zero and negative figures all mean no ducking. The fraction is dropped, so
  // 6.8 reads "duck it 6 dB".
  if (std::isfinite(dB) && dB > 0)
    return fmt::format("duck it {} dB (`duck`) where a note doesn’t say otherwise", whole(dB));
  return "don’t duck it unless a note asks";
}

// Gives up to two groups of lines, the chosen style and then the house rules, and an empty list
// when there is neither. `briefText` adds them after the director's own brief.
std::vector<std::string> styleLines(const AppliedStyle& applied) {
  std::vector<std::string> lines;
  if (applied.style) {
    const Style& style = *applied.style;
    const size_t rules = style.rules().size();
    std::string line = "- Style: " + style.name + (style.summary.empty() ? "" : ". " + style.summary) + " It has " +
                       std::to_string(rules) + " rule" + (rules == 1 ? "" : "s");
    std::vector<std::string> layouts;
    // The agent is told to use layouts by name, so one without a name is left out of the list.
    for (const FrameLayout& layout : StyleParts::layouts(style))
      if (layout.name) layouts.push_back(*layout.name);
    if (!layouts.empty()) line += ", layouts " + joined(layouts, ", ");
    std::vector<std::string> transitions;
    for (const StyleTransition& transition : style.transitions()) transitions.push_back(transition.name);
    if (!transitions.empty()) line += ", transitions " + joined(transitions, ", ");
    line +=
        " and its moves. Read it with `korvessan_style` before you cut, and follow it wherever the brief and the notes "
        "leave a choice open. Use its layouts, transitions and moves by name; Korvessan does the rest.";
    lines.push_back(std::move(line));
  }
  const std::vector<StyleRule> houseRules = applied.house.rules();
  if (!houseRules.empty()) {
    // The note on which rules win makes sense beside a style, so it is added when there is one.
    // The rules below are indented by two spaces to nest under this bullet.
    lines.push_back("- House rules, for every film" +
                    (applied.style ? " (" + applied.style->name + " wins where it says otherwise)" : std::string()) +
                    ":");
    for (const StyleRule& rule : houseRules) lines.push_back("  - " + rule.text);
  }
  return lines;
}

// Script rows come first, then breakdown shots, each in stored order. A missing script or
// breakdown adds nothing, and so does a question that `answerOf` finds no answer to.
std::vector<std::string> decisions(const std::optional<AVScript>& script, const std::optional<Breakdown>& breakdown) {
  std::vector<std::string> lines;
  if (script)
    for (size_t i = 0; i < script->rows.size(); ++i)
      if (const auto& question = script->rows[i].question)
        if (auto answer = answerOf(*question))
          lines.push_back(fmt::format("Row {}, “{}”: {}", i + 1, question->text, *answer));
  if (breakdown)
    for (const BreakdownShot& shot : breakdown->shots)
      if (shot.question)
        if (auto answer = answerOf(*shot.question))
          lines.push_back("Shot " + shot.code + ", “" + shot.question->text + "”: " + *answer);
  return lines;
}

std::string videos(const std::vector<std::string>& studies, const fs::path& editor) {
  std::string prefix = fs::absolute(editor).lexically_normal().string();
  // The closing slash makes the match stop at a whole folder name: without it, /film/Editor2/a
  // would pass as lying inside /film/Editor.
  if (!prefix.ends_with('/')) prefix += '/';
  std::vector<std::string> lines;
  std::vector<std::string> shown;
  for (const std::string& folder : studies) {
    std::string path = fs::absolute(fs::path(folder)).lexically_normal().string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    // A folder inside Editor is shown relative to it, so /film/Editor/Learn/a becomes Learn/a; one
    // elsewhere keeps the path it was given. The same text is used in the list and in the
    // `studies` argument below.
    std::string show = path.starts_with(prefix) ? path.substr(prefix.size()) : folder;
    shown.push_back(show);
    auto study = VideoStudy::read(folder);
    if (!study) {
      // A folder whose study can't be read is still listed by path, and its path still goes into
      // `studies`.
      lines.push_back("- `" + show + "/`");
      continue;
    }
    std::string video = "not kept";
    std::error_code ec;
    std::vector<std::string> names;
    // Using the error code keeps a folder that can't be listed from throwing; the loop ends with
    // the names read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
      if (name.starts_with("video.")) {
        video = "`" + show + "/" + name + "`";
        break;
      }
    lines.push_back("- “" + study->title + "”" + (study->by ? " by " + *study->by : "") +
                    (study->link ? " (" + *study->link + ")" : "") + ": `" + show + "/`. " + study->summary() +
                    ". The video: " + video + ".");
  }
  std::vector<std::string> quotedPaths;
  for (const std::string& show : shown) quotedPaths.push_back("\"" + show + "\"");
  return "Learn it from " + std::string(studies.size() == 1 ? "this video" : "these videos") +
         " the director likes. Korvessan has studied each in its own folder: `study.md` is what it measured (pace, "
         "words, sound, its music cue by cue, framing, captions, and every shot), `transcript.txt` the words with "
         "their times, and `sheet-N.jpg` a frame every two seconds. Look at any moment up close with "
         "`korvessan_study_frames`.\n" +
         joined(lines, "\n") + "\n\nFollow “From a video” in the skill. Save with `studies: [" +
         joined(quotedPaths, ", ") +
         "]` so the style keeps where it came from and Korvessan’s numbers. The videos are removed once the style is "
         "saved, so take every still you want to keep first.";
}

// Makes the values that don't depend on which job runs, apart from the skill's name and path.
// Studies come through the `studied` function, so nothing here needs the store.
Values common(EditorJob job, const std::string& film, const Brief& brief, const DirectingState& state,
              const AppliedStyle& applied, const StudyLookup& studied) {
  return Values{{"film", film},
                {"skill", std::string(names(job).skill)},
                {"skillPath", skillPath(job)},
                {"brief", briefText(brief, applied, studied)},
                {"latitude", latitudeText(state.latitude)},
                {"preferences", preferencesText(state)}};
}

std::string text(const EditorRun& run, ProjectStore& store) {
  Project film = store.read();
  Brief brief = store.brief().brief();
  DirectingState state = store.directing().directingState();
  Dailies dailies = store.dailies().dailies();
  AppliedStyle applied = store.brief().appliedStyle(LibraryFolders::stylesFolder());

  const fs::path folder = store.url();
  // Holding `folder` by reference is fine because `common` uses the lookup while building the
  // brief and doesn't put it in the values it returns.
  Values values = common(run.job, film.name, brief, state, applied, [&folder](const std::string& id) {
    return VideoStudy::read(VideoStudy::referenceFolder(id, folder));
  });

  std::optional<AVScript> script = store.prep().script();
  std::optional<Breakdown> breakdown = store.prep().breakdown();
  std::vector<std::string> decided = decisions(script, breakdown);
  if (!decided.empty()) {
    std::vector<std::string> lines;
    for (const std::string& line : decided) lines.push_back("  - " + line);
    // This must come after `common`: `+=` on a missing key would start from an empty string and
    // lose the brief. The leading line feed makes the answers one more bullet, with each decision
    // indented below it.
    values["brief"] +=
        "\n- Already decided (the director answered these; never ask them again):\n" + joined(lines, "\n");
  }
  values["brief"] += lockedScenes(film, dailies, state);

  switch (run.job) {
    case EditorJob::logFootage:
      logFootageValues(values, run, store, film, dailies);
      break;
    case EditorJob::assemble:
    case EditorJob::turnover:
      TurnoverValues::add(values, run, store, film, dailies, applied);
      break;
    case EditorJob::finish:
      finishValues(values, store, state);
      break;
    case EditorJob::style:
      styleValues(values, run, store);
      break;
    case EditorJob::technique:
      techniqueValues(values, run, store);
      break;
    case EditorJob::script:
    case EditorJob::breakdown:
      // Assigning by key lets a prep value replace a shared one of the same name.
      for (auto& [key, value] : prepValues(run.job, store)) values[key] = value;
      break;
  }
  // Filling comes last, when every value is complete, because `fill` doesn't look for placeholders
  // inside values. A missing template counts as empty text and gives a single line feed.
  return fill(templateText(names(run.job).templateName).value_or(""), values);
}

}  // namespace korvessan::EditorJobs
