/*
 * Makes up to three edits to the cut, in the order captions, credits, loudness. The film, its
 * style, the directing state and the graphics on upper layers are read once at the start. Each
 * edit goes through the local `step`, which records an activity and calls the edit tool, and the
 * tool's summary then goes into the matching checklist item. A failed edit leaves its item alone
 * and the pass moves on, while a failed setup or audio measurement ends it quietly.
 */
#include "editor/jobs/FinishingPass.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/styles/StyleParts.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/EditorText.hpp"

#include <chrono>
#include <exception>

namespace korvessan::FinishingPass {

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An exception_ptr can't be inspected directly, so it is rethrown to reach its message; the second
// handler covers thrown values that aren't std::exceptions.
std::string description(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

// Reads the checklist afresh on every call, so a caller sees the item as it stands now. If the
// store can't be read, the default items are searched instead; an unknown id gives none.
std::optional<FinishingItem> item(ProjectStore& store, const std::string& id) {
  std::vector<FinishingItem> list;
  try {
    list = store.directing().directingState().checklist();
  } catch (...) {
    list = FinishingItem::defaults();
  }
  for (const FinishingItem& i : list)
    if (i.id == id) return i;
  return std::nullopt;
}

// A failed save loses the note but not the edit it describes, so the error is dropped.
void save(ProjectStore& store, const FinishingItem& changed) {
  try {
    store.directing().updateFinishing({changed});
  } catch (...) {
  }
}

// The first operation's summary in the edit tool's answer.
std::optional<std::string> summaryOf(const JSONValue& answer) {
  const JSONValue& operations = json::member(answer, "operations");
  if (!operations.is_array() || operations.empty()) return std::nullopt;
  return json::asString(json::member(operations[0], "summary"));
}

// The first character's byte length comes from its UTF-8 lead byte, so a multi-byte letter is
// lowered whole: "É" starts with 0xC3 and takes two bytes.
std::string lowerFirst(std::string text) {
  if (text.empty()) return text;
  size_t length = 1;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  // Text cut off inside its first character would be shorter than the lead byte promises.
  length = std::min(length, text.size());
  return text::lowercased(text.substr(0, length)) + text.substr(length);
}

// `part` must not be empty: an empty one is found at every position and the loop would never end.
std::string removedAll(std::string text, std::string_view part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

bool isCreditsGraphic(const std::string& id) {
  return id == "credits" || id.starts_with("credits-");
}

// A graphic id names one folder of Editor/Graphics, never a path beyond it.
bool isPlainName(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

}  // namespace

// The set is sorted, so "credits" is taken ahead of "credits-2", and no second credits graphic is
// tried if the first can't be read.
std::optional<std::string> rolledCredits(ProjectStore& store, const std::set<std::string>& graphics) {
  const std::string* graphic = nullptr;
  for (const std::string& id : graphics)
    if (isCreditsGraphic(id)) {
      graphic = &id;
      break;
    }
  if (!graphic || !isPlainName(*graphic)) return std::nullopt;
  auto script = EditorText::readUTF8(store.url() / "Editor" / "Graphics" / *graphic / "credits.js", store.url());
  if (!script) return std::nullopt;
  // The outermost braces cut the JSON object out of the script around it: from x = {"text": "A"};
  // the part parsed is {"text": "A"}.
  size_t open = script->find('{');
  size_t close = script->rfind('}');
  if (open == std::string::npos || close == std::string::npos || open >= close) return std::nullopt;
  try {
    JSONValue value = json::parse(std::string_view(*script).substr(open, close - open + 1));
    if (auto text = json::asString(json::member(value, "text"))) return text::trimmed(*text);
  } catch (const KorvessanError&) {
  }
  return std::nullopt;
}

void run(ProjectStore& store, const std::string& runID, const ToolInvokerMaker& tools, std::stop_token stop) {
  ToolInvoker invoke;
  Project film;
  Sequence cut;
  try {
    invoke = tools();
    film = store.read();
    cut = film.sequence();
  } catch (...) {
    return;
  }
  // Style and state may each fail to load without ending the pass: with no style, captions count
  // as wanted, and with no state there are no credits to roll.
  std::optional<Style> style;
  try {
    style = store.brief().style();
  } catch (...) {
  }
  std::optional<DirectingState> state;
  try {
    state = store.directing().directingState();
  } catch (...) {
  }
  // Gathers the graphic ids of assets used on layers above 0, each once however many clips show
  // it. The later checks go by this set, which isn't refreshed after an edit.
  std::set<std::string> graphics;
  for (const Clip& clip : cut.clips) {
    if (clip.layer <= 0 || !clip.assetID) continue;
    for (const MediaAsset& asset : film.assets)
      if (asset.id == *clip.assetID) {
        if (asset.graphic) graphics.insert(*asset.graphic);
        break;
      }
  }

  auto step = [&](const char* op, const std::string& verb, const std::string& object) -> std::optional<JSONValue> {
    // None means the edit was stopped or failed, and the callers then leave the checklist
    // untouched.
    if (stop.stop_requested()) return std::nullopt;
    try {
      store.runs().recordActivity(
          ActivityInput{verb, object, std::nullopt, false, std::nullopt, "korvessan_edit", std::nullopt}, runID, now());
    } catch (...) {
    }
    try {
      // Read anew for each edit, because the edit before it may have moved the revision on.
      int64_t revision = store.revision();
      // The captions step, for instance, is summed up as "Finishing: captioning the cut".
      JSONValue arguments{{"baseEditRevision", revision},
                          {"idempotencyKey", newUpperUUID()},
                          {"summary", "Finishing: " + text::lowercased(verb) + " " + object},
                          {"operations", JSONValue::array({JSONValue{{"op", op}}})}};
      return invoke("korvessan_edit", arguments, stop);
    } catch (...) {
      KorvessanLog::info(std::string("Finishing step ") + op + " didn’t run: " + description(std::current_exception()),
                         "editor");
      return std::nullopt;
    }
  };

  // Captions.
  bool captionsOff = style && json::asBool(json::member(json::member(StyleParts::tokens(*style), "captions"), "on")) ==
                                  std::optional<bool>(false);
  auto captions = item(store, "captions");
  bool laid = false;
  for (const std::string& id : graphics)
    if (id.starts_with("captions-")) laid = true;
  // Captions are skipped if the style sets them to false outright, the item is marked done, or a
  // captions graphic is already in the cut. A style that doesn't mention them leaves them on.
  if (!captionsOff && !(captions && captions->state == "done") && !laid) {
    if (auto answer = step("captions", "Captioning", "the cut")) {
      if (auto changed = item(store, "captions")) {
        std::string place = "the whole cut";
        // A summary "Laid captions from the words in 12 clips" leaves "12 clips" for the note.
        if (auto summary = summaryOf(*answer)) place = removedAll(*summary, "Laid captions from the words in ");
        // Not "done", since the line breaks and names still need checking.
        changed->state = "working";
        changed->detail = "Korvessan laid captions from the words: " + place + ". Check the line breaks and the names.";
        save(store, *changed);
      }
    }
  }

  // Credits.
  std::string credits = state && state->credits ? text::trimmed(*state->credits) : "";
  // Both texts are trimmed, so outer whitespace alone doesn't cause a new roll. Credits that
  // aren't in the cut yet compare as different and are rolled; empty ones leave the cut as it is.
  if (!credits.empty() && rolledCredits(store, graphics) != credits) {
    if (auto answer = step("credits", "Rolling the credits in", "the cut")) {
      if (auto changed = item(store, "titles")) {
        // Drops the sentence of an earlier roll and whatever follows it, so notes don't pile up:
        // "Fonts set. Korvessan rolled the credits." keeps "Fonts set." A detail that begins with
        // that sentence has no space before it, isn't cut here, and is replaced whole below.
        std::string kept = changed->detail.substr(0, changed->detail.find(" Korvessan rolled"));
        std::string sentence = "Korvessan " + lowerFirst(summaryOf(*answer).value_or("Rolled the credits")) + ".";
        changed->detail = kept.empty() || kept.starts_with("Korvessan rolled") ? sentence : kept + " " + sentence;
        save(store, *changed);
      }
    }
  }

  // Loudness.
  JSONValue measured;
  try {
    // Called directly and not through `step`, as measuring is no edit and gets no activity line.
    // It comes after the other edits, so it follows whatever they changed.
    measured = invoke("korvessan_measure_audio", JSONValue::object(), stop);
  } catch (...) {
    return;
  }
  // A missing answer counts as ready, so the mix is changed only on an explicit false.
  bool ready = json::asBool(json::member(json::member(measured, "target"), "ready")).value_or(true);
  auto sound = item(store, "sound");
  if ((sound && sound->state == "done") || ready) return;
  if (auto answer = step("loudness", "Setting the loudness of", "the mix")) {
    const JSONValue& operations = json::member(*answer, "operations");
    const JSONValue* warnings = nullptr;
    // The first operation's own warnings come before those of the whole answer. The pointer refers
    // into `answer`, which must outlive it.
    if (operations.is_array() && !operations.empty() && json::member(operations[0], "warnings").is_array())
      warnings = &json::member(operations[0], "warnings");
    else if (json::member(*answer, "warnings").is_array())
      warnings = &json::member(*answer, "warnings");
    // Stands unless a warning contains "peaks hold"; the first such warning replaces it word for
    // word.
    std::string advice = "Balance the tracks; run loudness again after changing the sound.";
    if (warnings)
      for (const JSONValue& warning : *warnings)
        if (auto text = json::asString(warning); text && text->find("peaks hold") != std::string::npos) {
          advice = *text;
          break;
        }
    if (auto changed = item(store, "sound")) {
      // Replaces the whole detail, unlike the credits note, which keeps earlier text.
      changed->detail =
          "Korvessan " + lowerFirst(summaryOf(*answer).value_or("Set the mix to the target")) + ". " + advice;
      save(store, *changed);
    }
  }
}

void run(const std::shared_ptr<ProjectStore>& store, const std::string& runID, std::stop_token stop) {
  run(*store, runID, EditorTools::runtimeOver(store), stop);
}

}  // namespace korvessan::FinishingPass
