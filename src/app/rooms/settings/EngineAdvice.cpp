/*
 * Works by elimination: memory limits the tiers, then an existing download or the free disk space
 * decides among them, and the routed engine remains when none fits and a key is at hand. The
 * editor is picked separately from the installed programs. differences() sets the result against
 * the stored settings, and recommendedDetail() words the two together, so the Differences it gets
 * should come from the same advice.
 */
#include "app/rooms/settings/EngineAdvice.hpp"

#include "media/index/VisionHelper.hpp"

#include <algorithm>

namespace korvessan {

namespace {

constexpr std::string_view dot = " \u00B7 ";
// Room kept beyond a tier's download, as the downloader keeps it.
constexpr int64_t margin = 2'000'000'000;

// Null for an id the table lacks, which each caller here tests for.
const SharedSettings::LookDetail* tier(const std::string& id) {
  for (const auto& t : SharedSettings::lookDetails())
    if (t.id == id) return &t;
  return nullptr;
}

// "Standard" of "Standard · 5.8 GB".
std::string shortLabel(const std::string& label) {
  const size_t at = label.find(dot);
  return at == std::string::npos ? label : label.substr(0, at);
}

std::optional<EditorRunsOn> runsOn(EditorProgram program) {
  return editorRunsOnFromRaw(program.rawValue());
}

}  // namespace

EngineAdvice EngineAdvice::advise(const MacFacts& facts, std::optional<EditorRunsOn> editor,
                                  const std::set<EditorProgram::Value>& installed, const std::string& claudeCommand) {
  EngineAdvice advice;
  // Other machines skip the tiers and keep the struct's defaults: OpenRouter and no tier.
  if (facts.appleSilicon) {
    // Largest first: the tiers this memory holds, from the end of the table.
    std::vector<const SharedSettings::LookDetail*> candidates;
    const auto& tiers = SharedSettings::lookDetails();
    for (auto it = tiers.rbegin(); it != tiers.rend(); ++it)
      if (it->minimumMemory <= facts.memory) candidates.push_back(&*it);
    const SharedSettings::LookDetail* chosen = nullptr;
    // The first match wins, so the order above makes it the largest. A downloaded tier passes
    // whatever the free space; another needs its size plus the margin, so 5,800,000,000 bytes ask
    // for 7,800,000,000 free.
    for (const auto* candidate : candidates)
      if (facts.downloaded.count(candidate->id) || facts.freeBytes >= candidate->bytes + margin) {
        chosen = candidate;
        break;
      }
    bool routed = false;
    // Nothing fits the disk. Without a key a local tier is advised all the same: the smallest one
    // the memory holds, or "quick" when it holds none.
    if (!chosen) {
      if (facts.hasOpenRouterKey)
        routed = true;
      else
        chosen = candidates.empty() ? tier("quick") : candidates.back();
    }
    if (!routed && chosen) {
      advice.lookEngine = SharedSettings::LookEngine::thisMac;
      advice.lookDetail = chosen->id;
      if (!facts.mlxVLM)
        advice.missing.push_back(
            {"mlx-vlm", "Looking at footage on this computer needs it.", std::string(VisionHelper::installCommand)});
    }
  }
  advice.transcription = SharedSettings::TranscriptionEngine::apple;
  advice.editor = advisedEditor(editor, installed);
  if (editor && *editor != EditorRunsOn::yourOwn && !advice.editor)
    advice.missing.push_back({"Claude Code", "The editor runs in it, or in Codex.", claudeCommand});
  return advice;
}

std::optional<EditorRunsOn> EngineAdvice::advisedEditor(std::optional<EditorRunsOn> editor,
                                                        const std::set<EditorProgram::Value>& installed) {
  if (!editor || *editor == EditorRunsOn::yourOwn) return std::nullopt;
  // The chosen program wins if it is installed. Otherwise the fixed order below decides: with
  // Claude Code chosen and only Codex and Gemini installed, Codex is advised.
  if (const auto own = program(*editor); own && installed.count(*own)) return editor;
  for (EditorProgram other : {EditorProgram::claudeCode, EditorProgram::codex, EditorProgram::gemini})
    if (installed.count(other)) return runsOn(other);
  return std::nullopt;
}

std::string EngineAdvice::lookName() const {
  if (lookEngine == SharedSettings::LookEngine::openRouter) return "OpenRouter";
  const auto* t = lookDetail ? tier(*lookDetail) : nullptr;
  if (!t) return "This computer";
  return shortLabel(t->label) + " (" + t->name + ")";
}

EngineAdvice::Differences EngineAdvice::differences(const Current& current, EditorRunsOn editorNow) const {
  Differences d;
  const bool routed = lookEngine == SharedSettings::LookEngine::openRouter;
  // The tier counts only for the local engine, so one left in the settings makes no difference
  // while OpenRouter is both advised and in use.
  const bool sameLook = current.lookEngine == SharedSettings::rawValue(lookEngine) &&
                        (routed || (lookDetail && current.lookDetail == *lookDetail));
  if (!sameLook) {
    if (current.lookEngine == "openRouter")
      d.look = "OpenRouter";
    else if (const auto* t = tier(current.lookDetail))
      d.look = shortLabel(t->label);
  }
  if (current.transcription != transcriptionEngineName(transcription)) d.transcription = "Whisper";
  if (editor && *editor != editorNow) d.editor = std::string(label(editorNow));
  d.any = d.look || d.transcription || d.editor;
  return d;
}

std::string EngineAdvice::recommendedDetail(const Differences& d) const {
  // A replaced choice is named after the new one, as in "Transcription: On-device, instead of
  // Whisper"; an unchanged line gets no ending.
  const auto instead = [](const std::optional<std::string>& was) { return was ? ", instead of " + *was : ""; };
  std::string text = "Looking at footage: " + lookName() + instead(d.look);
  text += "\nTranscription: On-device" + instead(d.transcription);
  if (editor) text += "\nEditor: " + std::string(label(*editor)) + instead(d.editor);
  return text;
}

}  // namespace korvessan
