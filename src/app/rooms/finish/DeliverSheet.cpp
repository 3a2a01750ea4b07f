/*
 * Works out the sizes, sentences and folders of a delivery on each call, from the ticked outputs,
 * the film's delivery cut and the stored preferences. The sequence gives the frame size, which
 * with the running time feeds the estimates; their sum is held against the free space in the
 * footer and again before delivery. Captions and the sound and framing check are handed in from
 * outside and may be missing for a while, and the texts then say less. Delivering writes the two
 * preferences that the next suggested folder and the folder menu are read from.
 */
#include "app/rooms/finish/DeliverSheet.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/model/LoudnessCheck.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/EditorRun.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/runs/EditorRunsModel.hpp"
#include "media/made/MadeProcessing.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <fmt/format.h>
#include <unicode/uloc.h>

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// One text for the whole program, a path on each line with the latest first. The folder last used
// for a single film is kept apart, under filmKey().
constexpr std::string_view recentKey = "deliveryRecentFolders";

std::string files(size_t n) {
  return n == 1 ? "1 file" : std::to_string(n) + " files";
}

std::string filmName(const FilmModel& film) {
  return film.project() ? film.project()->name : "Film";
}

}  // namespace

namespace DeliveryFormat {

std::string byteCount(int64_t bytes) {
  if (bytes < 1000) return fmt::format("{:.1f} kB", double(std::max<int64_t>(bytes, 0)) / 1000.0);
  return MadeProcessing::formatFileSize(bytes);
}

}  // namespace DeliveryFormat

DeliverSheet::DeliverSheet(FilmModel& film) : film_(film) {
  for (const auto& output : DeliveryOutput::all())
    if (output.defaultOn) chosen.insert(output.id);
}

std::string DeliverSheet::title() const {
  const auto cut = film_.delivery().deliveryCut();
  return "Deliver " + (cut ? cut->name : std::string("the cut"));
}

std::string DeliverSheet::accessibilityLabel() const {
  const auto cut = film_.delivery().deliveryCut();
  return "Deliver " + (cut ? cut->name : std::string());
}

std::optional<Sequence> DeliverSheet::sequence() const {
  if (auto s = film_.history().cutSequence(film_.delivery().deliveryCut())) return s;
  return film_.queries().sequence();
}

// Falls back in the same order as sequence(), so that length and frame size speak of the same cut.
// A length of 0 makes each estimate 0 except the captions' one.
double DeliverSheet::runningTime() const {
  if (auto t = film_.history().cutDuration(film_.delivery().deliveryCut())) return *t;
  if (auto s = film_.queries().sequence()) return s->duration().seconds();
  return 0;
}

// The store's location tells two films of the same name apart. With no runtime there is only the
// name to go by, so films that share it also share the remembered folder.
std::string DeliverSheet::filmKey() const {
  if (film_.runtime()) return "deliveryFolder." + film_.runtime()->store().url().string();
  return "deliveryFolder." + filmName(film_);
}

fs::path DeliverSheet::target() const {
  if (folder) return *folder;
  if (auto last = AppPreferences::text(filmKey()); last && !last->empty()) return fs::path(*last);
  return DeliveryFormat::defaultFolder(filmName(film_));
}

std::vector<fs::path> DeliverSheet::recent() const {
  std::vector<fs::path> out;
  std::stringstream in(AppPreferences::text(recentKey).value_or(""));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.emplace_back(line);
  return out;
}

// Walks the full list rather than the ticked ids, so the order stays that of DeliveryOutput::all()
// and an id that belongs to no output is dropped.
std::vector<DeliveryOutput> DeliverSheet::outputs() const {
  std::vector<DeliveryOutput> out;
  for (const auto& output : DeliveryOutput::all())
    if (chosen.count(output.id)) out.push_back(output);
  return out;
}

std::optional<std::pair<int64_t, int64_t>> DeliverSheet::dimensions() const {
  const auto s = sequence();
  if (!s) return std::nullopt;
  if (sizeChoice == "footage")
    if (auto size = footageSize(film_.project() ? &*film_.project() : nullptr, &*s)) return size;
  return std::pair{s->width, s->height};
}

int64_t DeliverSheet::estimate(const DeliveryOutput& output) const {
  if (output.id == "captions") return captions ? captions->bytes : 0;
  const double t = runningTime();
  const auto s = sequence();
  // Layer 0 is counted even with no audio clip on it, and clips sharing a layer count once. Audio
  // on layers 0, 1 and 2 makes 3 layers plus 1, so 60 seconds come to 60 × 288,000 × 4 =
  // 69,120,000 bytes.
  if (output.id == "timeline") {
    std::set<int64_t> layers{0};
    if (s)
      for (const auto& clip : s->clips)
        if (clip.kind == ClipKind::audio) layers.insert(clip.layer);
    return int64_t(t * 288'000 * double(layers.size() + 1));
  }
  const auto size = dimensions().value_or(std::pair<int64_t, int64_t>{1920, 1080});
  const double rate =
      s && s->frameRate.denominator != 0 ? double(s->frameRate.numerator) / s->frameRate.denominator : 24;
  // The output's own rate holds for 1920 × 1080 at 24 frames a second, where the factor is 1. A
  // 3840 × 2160 cut at 24 gives 4, so 60 seconds at 10 megabits a second come to 75,000,000 × 4 =
  // 300,000,000 bytes. The floor of 0.1 keeps a tiny frame from an estimate near nothing.
  const double factor = std::max(double(size.first) * double(size.second) / 2'073'600.0 * (rate / 24.0), 0.1);
  const double bytes = output.mbps * 1'000'000 * 0.125 * t * factor;
  // Converting an infinite or not-a-number double to an integer is undefined, so such a result
  // becomes 0.
  return std::isfinite(bytes) ? int64_t(bytes) : 0;
}

int64_t DeliverSheet::total() const {
  int64_t sum = 0;
  for (const auto& output : outputs()) sum += estimate(output);
  return sum;
}

std::optional<DeliveryFormat::FreeSpace> DeliverSheet::freeSpace() const {
  // A preview measures nothing; "this disk" is how the Linux build names an
  // unnamed volume.
  if (film_.isPreview()) return DeliveryFormat::FreeSpace{312'000'000'000, "this disk"};
  return DeliveryFormat::freeSpace(target());
}

// Free space that can't be measured doesn't block a delivery, and a total exactly equal to the
// space left still fits. footLine() makes the same comparison, so its words agree with this
// answer.
bool DeliverSheet::tooBig() const {
  const auto free = freeSpace();
  return free && free->bytes < total();
}

std::string DeliverSheet::formatLine() const {
  std::string line = Timecode::duration(runningTime());
  if (const auto s = sequence()) {
    line += " · " + std::to_string(s->width) + " × " + std::to_string(s->height);
    if (s->frameRate.denominator != 0) {
      const double rate = double(s->frameRate.numerator) / s->frameRate.denominator;
      // Whole rates lose their decimals: 24/1 reads "24 fps" and 24000/1001 reads "23.976 fps".
      line += " · " + (rate == std::floor(rate) ? std::to_string(int64_t(rate)) : fmt::format("{:.3f}", rate)) + " fps";
    }
  }
  return line;
}

std::string DeliverSheet::footLine() const {
  std::string line = files(outputs().size()) + " · about " + DeliveryFormat::byteCount(total());
  if (const auto free = freeSpace()) {
    if (free->bytes < total())
      line += " · Not enough space on " + free->volume;
    else
      line += " · " + DeliveryFormat::byteCount(free->bytes) + " free";
  }
  return line;
}

std::string DeliverSheet::confirmTitle() const {
  return "Deliver " + files(outputs().size());
}

namespace {

// The user's locale's name for the language of a code ("en-US" gives
// "English", or "englanti" to a Finnish reader); none for a code the locale
// can't name.
std::optional<std::string> languageName(const std::string& code, const std::string& readerName) {
  char language[32] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(code.c_str(), language, sizeof language, &status);
  // ICU reports a result that fills the buffer without room for its terminator as a warning, not a
  // failure. It has to be turned away too, because the next call reads the buffer as a terminated
  // string.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || !*language) return std::nullopt;
  // Qt's "C" locale reads English; ICU has no locale of that name.
  const QLocale locale = readerName.empty() ? QLocale() : QLocale(QString::fromStdString(readerName));
  const std::string reader = locale.language() == QLocale::C ? "en" : locale.name().toStdString();
  UChar name[128] = {};
  status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayLanguage(language, reader.c_str(), name, 128, &status);
  // A code the locale can't name comes back as itself.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return std::nullopt;
  const std::string out = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length).toStdString();
  if (out == language) return std::nullopt;
  return out;
}

}  // namespace

std::string DeliverSheet::spec(const DeliveryOutput& output) const {
  std::vector<std::string> parts{output.codec};
  if (output.id == "captions") {
    if (captions && captions->count < 1) return "No words to caption: the takes have no transcript";
    if (captions) {
      if (captions->language)
        if (auto name = languageName(*captions->language, reader)) parts.push_back(*name);
      parts.push_back(captions->count == 1 ? "1 line" : std::to_string(captions->count) + " lines");
    }
  } else if (output.id == "timeline") {
    parts.push_back(output.note);
  } else {
    if (const auto d = dimensions()) parts.push_back(std::to_string(d->first) + " × " + std::to_string(d->second));
    parts.push_back(output.note);
  }
  std::string line;
  for (const auto& p : parts)
    if (!p.empty()) line += (line.empty() ? "" : " · ") + p;
  return line;
}

// DeliverSheetView picks from this list by position, so the order has to be the same when the
// titles are shown and when one is chosen.
std::vector<fs::path> DeliverSheet::folderList() const {
  std::vector<fs::path> out{DeliveryFormat::defaultFolder(filmName(film_))};
  for (const auto& path : recent())
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  return out;
}

std::vector<FinishingItem> DeliverSheet::openItems() const {
  std::vector<FinishingItem> out;
  for (const auto& item : film_.directing().checklist())
    if (item.id != "deliver" && item.state != "done") out.push_back(item);
  return out;
}

namespace {

// Takes a null object and answers null, so lookups can be chained without a test between them. The
// pointer leads into the object given and holds only while that value is alive and unchanged.
const JSONValue* member(const JSONValue* object, const char* key) {
  if (!object || !object->is_object()) return nullptr;
  auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

std::optional<double> number(const JSONValue* object, const char* key) {
  const JSONValue* v = member(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

}  // namespace

std::string DeliverSheet::soundWords(const JSONValue& loudness) {
  const double target = number(&loudness, "target").value_or(SharedSettings::loudnessTarget());
  if (const auto peak = number(&loudness, "truePeakDBTP")) {
    // A tenth of a decibel over the ceiling is let through. With the default of -1.0 the limit is
    // -0.9, so a peak of -0.5 warns and one of -0.95 does not.
    const double limit = number(&loudness, "ceiling").value_or(-1.0) + 0.1;
    if (*peak > limit)
      return "The loudest moment is too loud and can crackle on some players. You can deliver, but don’t publish "
             "yet.";
  }
  if (const auto integrated = number(&loudness, "integratedLUFS"))
    return std::string("The sound is ") + (target > *integrated ? "quieter" : "louder") + " than your " +
           LoudnessCheck::lufsText(target) + " target (it’s " + LoudnessCheck::lufsText(*integrated) +
           " now). You can deliver, but it won’t play at the level you chose.";
  if (const JSONValue* says = member(&loudness, "says"); says && says->is_string()) return says->get<std::string>();
  return {};
}

double DeliverSheet::loudnessTarget() const {
  const JSONValue* loudness = check ? member(&*check, "loudness") : nullptr;
  return number(loudness, "target").value_or(SharedSettings::loudnessTarget());
}

DeliverSheet::Warnings DeliverSheet::warnings() const {
  Warnings w;
  std::vector<std::string> blocked, working;
  for (const auto& item : openItems()) {
    if (item.state == "blocked") blocked.push_back(item.title);
    if (item.state == "working") working.push_back(QString::fromStdString(item.title).toLower().toStdString());
  }
  auto join = [](const std::vector<std::string>& parts, const char* with) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : with) + p;
    return out;
  };
  if (!blocked.empty()) w.blocked = "Still open: " + join(blocked, ", ") + ". You can deliver, but don’t publish yet.";
  // A finishing run that ends failed or stopped leaves its items as they
  // were, still "working": the line then says what the run's bar says.
  const auto& runs = film_.runs().runs();
  // Searched from the back, so the last finish run in the list decides and an earlier failed one
  // doesn't count once another has followed.
  const auto lastFinish =
      std::find_if(runs.rbegin(), runs.rend(), [](const EditorRun& r) { return r.job == EditorJob::finish; });
  const bool editorStopped = lastFinish != runs.rend() && (lastFinish->state == EditorRunState::failed ||
                                                           lastFinish->state == EditorRunState::stopped);
  if (!working.empty())
    w.editor = (editorStopped ? "The editor stopped before finishing " : "The editor is still on ") +
               join(working, " and ") + ". These files use it as it is now.";
  if (check) {
    const JSONValue* loudness = member(&*check, "loudness");
    const JSONValue* ready = member(loudness, "ready");
    // Only an explicit false raises the sound box; a check with no answer on loudness leaves it
    // hidden. Finding ready also proves that loudness isn't null, which the dereference below
    // relies on.
    if (ready && ready->is_boolean() && !ready->get<bool>()) {
      w.sound = true;
      w.soundWords = soundWords(*loudness);
      w.setTo = "Set to " + LoudnessCheck::lufsText(loudnessTarget());
    }
    const JSONValue* framing = member(&*check, "framing");
    if (framing && framing->is_array() && !framing->empty()) {
      std::vector<std::string> says;
      for (size_t i = 0; i < framing->size() && i < 2; ++i)
        if (const JSONValue* one = member(&(*framing)[i], "says"); one && one->is_string())
          says.push_back(one->get<std::string>());
      w.framing = "Look before you publish: " + join(says, " ");
      // The total is what counts here: five findings show two sentences at most and then " And 3
      // more."
      if (framing->size() >= 3) w.framing += " And " + std::to_string(framing->size() - 2) + " more.";
    }
  }
  // Levelling ends with a check of its own, during which both flags are set. Testing leveling
  // first keeps one steady line for the whole of it.
  if (leveling)
    w.progress = "Setting the mix…";
  else if (checking)
    w.progress = "Checking the sound and the framing…";
  return w;
}

std::optional<int64_t> DeliverSheet::checkRevision() const {
  const auto cut = film_.delivery().deliveryCut();
  if (!cut) return std::nullopt;
  if (ToolRuntime* runtime = film_.runtime()) {
    try {
      return runtime->store().directing().playedRevision(*cut);
    } catch (const std::exception&) {
    }
  }
  return cut->editRevision;
}

void DeliverSheet::takeCaptions(int64_t count, std::optional<std::string> language, int64_t bytes) {
  captions = Captions{count, std::move(language), bytes};
  if (count == 0) chosen.erase("captions");
}

void DeliverSheet::choose(PlatformServices* platform) {
  if (!platform) return;
  PanelRequest request(PanelRequest::Mode::openFolder, "Deliver to", "Choose");
  request.folder = target().parent_path();
  if (auto picked = platform->choosePath(request)) folder = *picked;
}

void DeliverSheet::deliver() {
  const auto chosenOutputs = outputs();
  if (chosenOutputs.empty() || tooBig()) return;
  const fs::path to = target();
  std::string list = to.string();
  int kept = 1;
  // The target goes first and is skipped where it appears again, so at most five paths are kept.
  // Delivering to f with a, b, c, d and e stored writes f, a, b, c, d and lets e go.
  for (const auto& path : recent()) {
    if (kept >= 5) break;
    if (path.string() == to.string()) continue;
    list += "\n" + path.string();
    ++kept;
  }
  AppPreferences::set(recentKey, list);
  AppPreferences::set(filmKey(), to.string());
  // Stays empty for the cut's size and when no footage size is found, unlike dimensions(), which
  // then fills in the cut's frame.
  std::optional<std::pair<int64_t, int64_t>> size;
  if (sizeChoice == "footage")
    if (const auto s = sequence()) size = footageSize(film_.project() ? &*film_.project() : nullptr, &*s);
  film_.delivery().start(chosenOutputs, to, size, desktopLink);
  close();
}

void DeliverSheet::close() {
  if (film_.sheet()) film_.state().setSheet(std::nullopt);
}

}  // namespace korvessan
