// The hand-off folder of one cut: everything is written into a temporary
// folder beside the destination and moved there whole, so a failed or
// cancelled export leaves nothing at the destination.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/interchange/Fcpxml.hpp"
#include "core/interchange/Package.hpp"
#include "core/interchange/Texts.hpp"
#include "core/support/PartialFile.hpp"
#include "media/render/InterchangeExport.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>

namespace korvessan::InterchangeExport {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void systemError(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Written beside its place and moved in, so the file is whole or absent.
void writeText(const fs::path& file, const std::string& text) {
  fs::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) systemError("Couldn’t write " + file.filename().string());
  }
  if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0)
    systemError("Couldn’t write " + file.filename().string());
}

void stopIfCancelled(const std::function<bool()>& cancelled) {
  if (cancelled && cancelled()) throw KorvessanError("cancelled", "The export was cancelled.");
}

}  // namespace

JSONValue write(const Request& request, const std::function<void(const std::string&)>& phase, const Drawing& drawing,
                const std::function<bool()>& cancelled) {
  auto say = [&](const std::string& text) {
    if (phase) phase(text);
  };
  // 1–3. Refusals, before anything is touched.
  struct stat st {};
  if (::lstat(request.folder.c_str(), &st) == 0)
    throw KorvessanError("destination_exists", "Choose a new folder; Korvessan does not overwrite.");
  const Sequence& cut = request.project.sequence(
      request.sequenceID ? std::optional<std::string_view>(*request.sequenceID) : std::nullopt);
  const double length = cut.duration().seconds();
  if (!(length > 0)) throw KorvessanError("empty_sequence", "There’s nothing in this cut to export.");

  // 4–6. The plan, the sweep and the temporary folder.
  const Interchange::Plan plan = Interchange::plan(request.project, cut, request.looks, request.dailies);
  clearLeftovers(request.folder);
  const fs::path parent = request.folder.parent_path();
  const fs::path temporary = parent / (std::string(leftoverPrefix) + newUpperUUID());
  // Removed also when the process ends under the export.
  PartialFile partial(temporary);
  fs::create_directories(temporary);
  // Held until this export ends, so another export's sweep leaves the folder
  // alone however long this one runs.
  struct Held {
    int fd;
    ~Held() {
      if (fd >= 0) ::close(fd);
    }
  } held{holdFolder(temporary)};

  try {
    // 7. Source start times of the media the cut uses.
    std::map<std::string, Interchange::SourceFacts> sources;
    for (const MediaAsset& asset : request.project.assets) {
      if (asset.isImage || asset.graphic) continue;
      bool used = std::any_of(cut.clips.begin(), cut.clips.end(),
                              [&](const Clip& c) { return c.assetID && *c.assetID == asset.id; });
      if (!used) continue;
      if (auto start = timecodeStart(asset.path)) sources[asset.id] = Interchange::SourceFacts{*start};
    }

    // 8. Renders, drawn without the film's and the scenes' looks.
    std::map<std::string, std::string> rendered;
    const std::optional<LookContext> renderLooks = Interchange::renderLooks(request.looks);
    for (size_t n = 0; n < plan.renders.size(); ++n) {
      const Interchange::Render& render = plan.renders[n];
      stopIfCancelled(cancelled);
      std::string why;
      for (size_t i = 0; i < render.reasons.size(); ++i) why += (i ? ", " : "") + render.reasons[i];
      say("Rendering " + std::to_string(n + 1) + " of " + std::to_string(plan.renders.size()) + ": " + why);
      if (!drawing.render)
        throw KorvessanError("export_unavailable",
                             "Renders for the timeline folder can’t be drawn in this copy of Korvessan yet.");
      Project drawn = Interchange::renderProject(request.project, cut, render);
      double cutEnd = drawn.sequence(cut.id).duration().seconds();
      double end = std::isnan(cutEnd) ? render.end : std::min(render.end, cutEnd);
      const std::string relative = Interchange::renderFile(render);
      fs::create_directories((temporary / relative).parent_path());
      drawing.render(drawn, cut.id, renderLooks, MediaRange::fromSeconds(render.start, end), temporary / relative);
      rendered[render.id] = (request.folder / relative).string();
    }

    // 9. Sound stems, each as long as the cut.
    std::vector<std::string> stemNames;
    for (const Interchange::Stem& stem : Interchange::stems(request.project, cut)) {
      stopIfCancelled(cancelled);
      say("Writing the sound: " + stem.name);
      if (!drawing.sound)
        throw KorvessanError("export_unavailable",
                             "Sound stems for the timeline folder can’t be written in this copy of Korvessan yet.");
      // The sound writer makes the stem's folder only for a stem it writes.
      const fs::path wave = temporary / Interchange::stemFile(request.filmName, stem.name);
      if (drawing.sound(stem.project, cut.id, length, wave)) stemNames.push_back(stem.name);
    }

    // 10–11. Looks and camera LUTs.
    const std::vector<std::string> looks = writeLooks(request, temporary);
    const std::vector<std::string> cameraLUTs = copyCameraLUTs(request, cut, temporary);

    // 12–15. The timeline and the read-me.
    say("Writing the timeline");
    std::string text = Interchange::fcpxml({request.project, cut, request.filmName, request.cutName, request.dailies,
                                            request.notes, plan, rendered, sources});
    const std::string timeline = Interchange::timelineFile(request.filmName, request.cutName);
    writeText(temporary / timeline, text);
    writeText(temporary / "Read Me.txt",
              Interchange::readMe(request.filmName, request.cutName, timeline, plan, stemNames, looks, cameraLUTs));

    // 16–18. The move: the one step that touches the destination.
    stopIfCancelled(cancelled);
    fs::create_directories(parent);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, request.folder.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST)
        throw KorvessanError("destination_exists", "Choose a new folder; Korvessan does not overwrite.");
      systemError("Couldn’t move the timeline folder into place");
    }
    partial.keep();

    JSONValue renders = JSONValue::array();
    for (const Interchange::Render& render : plan.renders) {
      std::string why;
      for (size_t i = 0; i < render.reasons.size(); ++i) why += (i ? ", " : "") + render.reasons[i];
      renders.push_back(JSONValue{{"name", render.name}, {"start", render.start}, {"end", render.end}, {"why", why}});
    }
    return JSONValue{{"path", request.folder.string()},
                     {"timeline", (request.folder / timeline).string()},
                     {"format", "FCPXML 1.10"},
                     {"renders", std::move(renders)},
                     {"sound", stemNames},
                     {"looks", looks},
                     {"cameraLUTs", cameraLUTs},
                     {"notes", plan.notes},
                     {"editRevision", request.project.editRevision},
                     {"sequenceID", cut.id}};
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    throw;
  }
}

}  // namespace korvessan::InterchangeExport
