/*
 * Turns a made record into the words and icon name of its card. The functions hold no state:
 * title, asked and symbol need the record or its kind alone, while facts and takeName also look up
 * takes, assets and notes in the film. The order in which facts appends its entries is the order
 * the caller gets.
 */
#include "app/pieces/MadeCard.hpp"

#include "app/models/FilmModel.hpp"
#include "app/pieces/QuestionAnswers.hpp"
#include "core/made/MadeEstimator.hpp"

namespace korvessan::MadeCard {

std::string title(const MadeRecord& record) {
  return record.service == "local" ? std::string("Made on this computer") : "Made with " + record.versionName;
}

std::string asked(const MadeRecord& record) {
  if (record.asked.empty() || record.kind == MadeKind::slowMotion || record.kind == MadeKind::upscale) return {};
  return "\u201C" + record.asked + "\u201D";
}

std::string takeName(const FilmModel& film, const std::string& assetID) {
  if (auto code = takeCode(film, assetID)) return *code;
  if (auto asset = film.queries().asset(assetID)) return asset->name;
  return "a take";
}

std::vector<Fact> facts(const FilmModel& film, const MadeRecord& record) {
  std::vector<Fact> out;
  if (record.service != "local") out.push_back({"Version", record.version, {}});
  // The lookup is handed in as a callback, so the text can name source takes without knowing the
  // film.
  if (auto from = MadeTexts::fromText(record, [&](const std::string& id) { return takeName(film, id); }))
    out.push_back({"From", *from, {}});
  if (record.seconds) out.push_back({"Length", MadeFormat::length(*record.seconds), {}});
  if (record.sharpenedFrom) out.push_back({"Sharpened", "From " + *record.sharpenedFrom + " on this computer", {}});
  if (record.check) {
    std::string help;
    // Findings that list times carry no full stop of their own; joined, each
    // reads as a sentence.
    for (const auto& finding : record.check->findings) {
      if (finding.empty()) continue;
      // For example, "Flicker at 0:02" and "Hands look odd." join to "Flicker at 0:02. Hands look
      // odd."
      help += (help.empty() ? "" : " ") + finding;
      if (const char last = finding.back(); last != '.' && last != '!' && last != '?') help += '.';
    }
    if (help.empty()) help = "Korvessan looked at five frames and found nothing broken.";
    out.push_back({"Checked", record.check->shortLine(), help});
  }
  // "Nothing" needs both a local service and a zero spend; any other record shows its amount, even
  // when that is zero.
  out.push_back(
      {"Spent",
       record.service == "local" && record.spend == 0 ? std::string("Nothing") : MadeFormat::money(record.spend),
       {}});
  std::string forNote = "Unasked";
  // No note ID leaves "Unasked"; an ID whose note is not found, or has no number, gives "Note –".
  if (record.noteID) {
    const auto note = film.queries().note(record.noteID);
    forNote = "Note " + (note && note->number ? std::to_string(*note->number) : std::string("\u2013"));
  }
  out.push_back({"For", forNote, {}});
  return out;
}

std::string symbol(MadeKind kind) {
  switch (MadeKind::Value(kind)) {
    case MadeKind::music:
      return "music.note";
    case MadeKind::soundEffect:
      return "waveform";
    case MadeKind::voice:
      return "mic";
    case MadeKind::still:
      return "photo";
    case MadeKind::slowMotion:
      return "tortoise";
    case MadeKind::upscale:
      return "sparkle.magnifyingglass";
    // Kinds without a case of their own share the film icon.
    default:
      return "film";
  }
}

}  // namespace korvessan::MadeCard
