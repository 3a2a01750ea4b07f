/*
 * Builds the names a director can mention for scenes, setups and takes, and turns mentioned names
 * into sentences about the footage. `all` makes the list from the dailies and the assets,
 * `mentions` picks out of such a list what a text refers to, and `explain` describes the picked
 * names against the same dailies, assets and the current cut. The names carry only IDs and codes,
 * so `explain` looks everything up again and has a fallback wording where a scene, take or asset
 * isn't found. Nothing is kept between calls.
 */
#include "core/directing/FootageNames.hpp"

#include "core/model/PlainTime.hpp"
#include "core/styles/LibraryCatalog.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>

namespace korvessan {

namespace {

// Takes off the last extension only: "A001.v2.mov" becomes "A001.v2".
std::string withoutExtension(const std::string& file) {
  return std::filesystem::path(file).stem().string();
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    // Empty parts get no separator, so callers can pass optional pieces as "": {"", "Circled"}
    // gives just "Circled".
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::map<std::string, std::string> assetNames(const std::vector<MediaAsset>& assets) {
  std::map<std::string, std::string> names;
  for (const MediaAsset& a : assets) names.emplace(a.id, a.name);  // the first of an id counts
  return names;
}

// Null when there is no ID or no scene has it, so callers must check. The pointer reaches into `d`
// and lives only as long as it does.
const DailiesScene* firstScene(const Dailies& d, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const DailiesScene& s : d.scenes)
    if (s.id == *id) return &s;
  return nullptr;
}

std::string sceneLabel(const DailiesScene& s) {
  return "scene " + std::to_string(s.number) + " " + s.title;
}

// The take list: by setup code, then code.
std::string takeList(std::vector<const TakeInfo*> takes) {
  // The vector is taken by value, so sorting leaves the caller's list alone. Codes compare as
  // text, and a missing code counts as "", which puts it first.
  std::stable_sort(takes.begin(), takes.end(), [](const TakeInfo* a, const TakeInfo* b) {
    const std::string as = a->setupCode.value_or(""), bs = b->setupCode.value_or("");
    if (as != bs) return as < bs;
    return a->code.value_or("") < b->code.value_or("");
  });
  std::vector<std::string> parts;
  for (const TakeInfo* t : takes) {
    std::vector<std::string> words;
    if (t->setupCode) words.push_back(*t->setupCode);
    if (t->code) words.push_back(*t->code);
    std::string part;
    for (const std::string& w : words) part += (part.empty() ? "" : " ") + w;
    // With setup code "12A" and code "3", a circled take reads "12A 3 (circled)".
    if (t->circled) part += " (circled)";
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// Gives one span from the earliest start to the latest end of the video clips that use these
// assets, gaps included: clips at 10 to 12 and 30 to 35 seconds are reported as 10 to 35. Without
// a cut, or without a matching clip, the wording depends on whether exactly one asset was asked
// about.
std::string inCut(const std::set<std::string>& ids, const std::optional<Sequence>& cut) {
  std::optional<MediaTime> first, last;
  if (cut)
    for (const Clip& c : cut->clips) {
      if (c.kind != ClipKind::video || !c.assetID || !ids.count(*c.assetID)) continue;
      if (!first || c.start < *first) first = c.start;
      MediaTime end = c.end();
      if (!last || *last < end) last = end;
    }
  if (!first) return ids.size() == 1 ? "Not in the cut." : "None of it is in the cut.";
  // `last` is set whenever `first` is, as both are filled by the same clip.
  return "In the cut at " + PlainTime::text(first->seconds()) + "\u2013" + PlainTime::text(last->seconds()) + ".";
}

bool startsWithQuote(const std::string& s) {
  return s.rfind("\u201C", 0) == 0 || s.rfind("\"", 0) == 0;
}

}  // namespace

// Covers the same fields as the defaulted equality. A new field must be added here too, or names
// that differ only in it would feed the hash alike.
void feed(HashFeed& h, const FootageName& v) {
  h(v.id, v.name, v.kind, v.summary, v.sceneID, v.setupCode, v.assetID);
}

// Builds "12A Take 3" from setup code "12A" and code "3", or "Scene 12 Take 3" when there is a
// scene but no setup. If the code doesn't end in a plain number, or there is neither setup nor
// scene, the file name without its extension is used.
std::string FootageNames::takeName(const TakeInfo& take, const DailiesScene* scene, const std::string& file) {
  if (take.code && !take.code->empty()) {
    const std::string& code = *take.code;
    int32_t i = 0, n = static_cast<int32_t>(code.size());
    while (i < n) {
      int32_t at = i;
      UChar32 c;
      // `U8_NEXT` moves `i` past the character, so `at` remembers where it began. Ill-formed bytes
      // give a negative `c` and are skipped.
      U8_NEXT(code.data(), i, n, c);
      if (c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
        i = at;
        break;
      }
    }
    const std::string rest = code.substr(static_cast<size_t>(i));
    int64_t number = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // The number must run to the end of the code: "T03" gives 3, while "3b", a code without
    // digits, and a number too large for 64 bits all fall back to the file name. Numeric
    // characters other than ASCII digits stop the scan above but don't parse here, so they fall
    // back as well.
    const bool whole = !rest.empty() && ec == std::errc() && end == rest.data() + rest.size();
    std::optional<std::string> prefix = take.setupCode;
    if (!prefix && scene) prefix = "Scene " + std::to_string(scene->number);
    if (whole && prefix) return *prefix + " Take " + std::to_string(number);
  }
  return withoutExtension(file);
}

// The list holds each scene followed by its setups, in order of scene number, then the logged
// takes, then the assets nobody has logged. The scene pointers refer to `dailies`, which stays
// unchanged throughout.
std::vector<FootageName> FootageNames::all(const Dailies& dailies, const std::vector<MediaAsset>& assets) {
  std::vector<FootageName> out;
  std::vector<const DailiesScene*> scenes;
  std::map<std::string, const DailiesScene*> byID;
  for (const DailiesScene& s : dailies.scenes) {
    scenes.push_back(&s);
    // `emplace` keeps the first scene of a repeated ID, which agrees with `firstScene`.
    byID.emplace(s.id, &s);
  }
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene* a, const DailiesScene* b) { return a->number < b->number; });
  for (const DailiesScene* s : scenes) {
    out.push_back({"scene:" + s->id, "Scene " + std::to_string(s->number), FootageName::Kind::scene, s->title, s->id,
                   std::nullopt, std::nullopt});
    for (const DailiesSetup& setup : s->setups)
      out.push_back({"setup:" + s->id + ":" + setup.code, setup.code, FootageName::Kind::setup,
                     joined({setup.description, "Scene " + std::to_string(s->number) + " " + s->title}, " \u00B7 "),
                     s->id, setup.code, std::nullopt});
  }

  const auto names = assetNames(assets);
  std::vector<std::pair<std::string, const TakeInfo*>> takes;
  for (const auto& [key, take] : dailies.takes) {
    // A take whose asset is not in `assets` gets no name. This check also guarantees that
    // `names.at` finds the asset in the loop below.
    if (!names.count(take.assetID)) continue;
    const DailiesScene* scene = take.sceneID && byID.count(*take.sceneID) ? byID.at(*take.sceneID) : nullptr;
    // The sort key is text, such as "0012|12A|3" plus the asset ID. Padding makes scene 2 come
    // before scene 12, 9999 stands in for a missing scene, and "~" sorts after ASCII letters and
    // digits, so takes without a setup or code follow those that have one.
    std::string order = fmt::format("{:04d}|{}|{}", scene ? scene->number : 9999, take.setupCode.value_or("~"),
                                    take.code.value_or("~")) +
                        take.assetID;
    takes.push_back({std::move(order), &take});
  }
  std::stable_sort(takes.begin(), takes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, take] : takes) {
    const DailiesScene* scene = take->sceneID && byID.count(*take->sceneID) ? byID.at(*take->sceneID) : nullptr;
    out.push_back({"take:" + take->assetID, takeName(*take, scene, names.at(take->assetID)), FootageName::Kind::take,
                   joined({take->caption.value_or(""), take->circled ? "Circled" : ""}, " \u00B7 "), take->sceneID,
                   take->setupCode, take->assetID});
  }

  // Images are left out. The lookup goes by map key, so `dailies.takes` has to be keyed by asset
  // ID; `explain` relies on the same.
  for (const MediaAsset& a : assets)
    if (!a.isImage && !dailies.takes.count(a.id))
      out.push_back({"take:" + a.id, withoutExtension(a.name), FootageName::Kind::take, "Not logged yet", std::nullopt,
                     std::nullopt, a.id});
  return out;
}

std::vector<FootageName> FootageNames::mentions(const std::string& text, const std::vector<FootageName>& names) {
  return LibraryCatalog::mentioned(text, names, [](const FootageName& n) { return n.name; });
}

// Writes one passage for each name, in the order given, joined by spaces. An empty list gives an
// empty string.
std::string FootageNames::explain(const std::vector<FootageName>& names, const Dailies& dailies,
                                  const std::vector<MediaAsset>& assets, const std::optional<Sequence>& cut) {
  const auto assetTable = assetNames(assets);
  std::vector<std::string> texts;
  for (const FootageName& n : names) {
    std::string t = "@" + n.name;
    const DailiesScene* scene = firstScene(dailies, n.sceneID);
    switch (n.kind) {
      case FootageName::Kind::scene: {
        std::vector<const TakeInfo*> takes;
        std::set<std::string> ids;
        for (const auto& [key, take] : dailies.takes)
          if (take.sceneID == n.sceneID) {
            takes.push_back(&take);
            ids.insert(take.assetID);
          }
        t += " is " + (scene ? sceneLabel(*scene) : n.name) + " (" + n.sceneID.value_or("") +
             "): " + std::to_string(takes.size()) + " take" + (takes.size() == 1 ? "" : "s");
        if (!takes.empty()) t += ", " + takeList(takes);
        t += ". " + inCut(ids, cut);
        break;
      }
      case FootageName::Kind::setup: {
        std::vector<const TakeInfo*> takes;
        std::set<std::string> ids;
        // Scene and code must both match, so a setup code that appears in two scenes doesn't mix
        // their takes.
        for (const auto& [key, take] : dailies.takes)
          if (take.sceneID == n.sceneID && take.setupCode == n.setupCode) {
            takes.push_back(&take);
            ids.insert(take.assetID);
          }
        std::string description;
        if (scene)
          for (const DailiesSetup& s : scene->setups)
            if (n.setupCode && s.code == *n.setupCode) {
              description = s.description;
              break;
            }
        t += " is setup " + n.name;
        if (!description.empty()) t += ", " + description + ",";
        t += " in " + (scene ? sceneLabel(*scene) : std::string("no scene")) + ": " +
             (takes.empty() ? std::string("no takes") : takeList(takes)) + ". " + inCut(ids, cut);
        break;
      }
      case FootageName::Kind::take: {
        // Stays null for an asset that isn't logged. The text then says "not in a scene yet" and
        // has no notes, but still names the file and looks for it in the cut.
        const TakeInfo* take = nullptr;
        if (n.assetID)
          if (auto it = dailies.takes.find(*n.assetID); it != dailies.takes.end()) take = &it->second;
        const DailiesScene* takeScene = take ? firstScene(dailies, take->sceneID) : nullptr;
        std::vector<std::string> place;
        if (takeScene) place.push_back(sceneLabel(*takeScene));
        if (take && take->setupCode) {
          std::string setup = "setup " + *take->setupCode;
          if (takeScene)
            for (const DailiesSetup& s : takeScene->setups)
              if (s.code == *take->setupCode) {
                if (!s.description.empty()) setup += " " + s.description;
                break;
              }
          place.push_back(setup);
        }
        std::vector<std::string> notes;
        // A caption that already opens with a straight or curly quotation mark is used as it
        // stands, so it isn't quoted twice.
        if (take && take->caption)
          notes.push_back(startsWithQuote(*take->caption) ? *take->caption : "\u201C" + *take->caption + "\u201D");
        if (take && take->circled) notes.push_back("circled");
        if (take && take->unusable) notes.push_back("not usable");
        // The mention's own name serves when the asset is not in the table.
        std::string file = n.name;
        if (n.assetID)
          if (auto it = assetTable.find(*n.assetID); it != assetTable.end()) file = it->second;
        const std::string placeText = joined(place, ", ");
        const std::string notesText = joined(notes, ", ");
        t += " is the take " + file + " (assetID " + n.assetID.value_or("") + ") " +
             (placeText.empty() ? std::string("not in a scene yet") : "in " + placeText);
        if (!notesText.empty()) t += ": " + notesText;
        t += ". ";
        if (n.assetID) t += inCut({*n.assetID}, cut);
        break;
      }
    }
    texts.push_back(std::move(t));
  }
  std::string out;
  for (const std::string& s : texts) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace korvessan
