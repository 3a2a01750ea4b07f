// The Library's cards as the editor reads them: what each is and how to use
// it, for the cards a note or the brief names.

#include "core/styles/LibraryCatalog.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/text/Unicode.hpp"

#include <set>

namespace korvessan::LibraryCatalog {

// Gathers the Library's cards from four sources and writes them out as text that tells the editor
// how to use each one. entries() starts from the fixed cards here, then adds techniques, songs
// with their parts, and single files, with names compared in lowercase so that earlier sources
// win. all() feeds it from the shelves and the techniques folder. mentions() narrows a list to the
// cards a text names, and explain() turns such a list into sentences. The entry() overloads fill
// in the item, parts and partOf fields that explain() later reads to choose its wording.
const std::vector<LibraryEntry>& builtIns() {
  // Built once on the first call and kept for the life of the program, so the returned reference
  // stays valid. entries() copies the list before adding to it.
  static const std::vector<LibraryEntry> cards = [] {
    const std::string effectUse = " on the clip (it's apart from the director's look)";
    // The key goes into both the id and the instruction: dissolve gives the id builtin-dissolve
    // and "the transition edit with type dissolve". It is used twice, so it is copied while the
    // other arguments are moved.
    auto transition = [](std::string key, std::string name, std::string summary, std::string icon) {
      return LibraryEntry{"builtin-" + key,   std::move(name), "transition",
                          std::move(summary), std::move(icon), "the transition edit with type " + key};
    };
    // Here the key must also be the filter's name: grain becomes "addEffect filter.grain",
    // followed by the shared ending.
    auto effect = [&](std::string key, std::string name, std::string summary, std::string icon) {
      return LibraryEntry{"builtin-" + key,   std::move(name), "effect",
                          std::move(summary), std::move(icon), "addEffect filter." + key + effectUse};
    };
    return std::vector<LibraryEntry>{
        transition("dissolve", "Dissolve", "One shot fades through into the next.", "circle.lefthalf.filled"),
        transition("dipToBlack", "Dip to black", "The picture fades to black, then up on the next shot.", "moon.fill"),
        transition("dipToWhite", "Dip to white", "A flash to white between two shots.", "sun.max.fill"),
        transition("push", "Push", "The new shot pushes the old one out of frame.", "arrow.right.to.line"),
        transition("slide", "Slide", "The new shot slides in over the old one.", "rectangle.righthalf.inset.filled"),
        transition("whip", "Whip", "A fast pan smeared along its way, onto the next shot.", "wind"),
        transition("zoom", "Zoom", "The old shot rushes to the middle and the new one settles out of it.",
                   "plus.magnifyingglass"),
        transition("wipe", "Wipe", "An edge crosses the frame onto the new shot.", "rectangle.lefthalf.filled"),
        transition("iris", "Iris", "A circle opens onto the new shot.", "circle.circle"),
        {"builtin-punchIn", "Punch in", "move", "The framing changes on every jump cut, so no cut looks like a twitch.",
         "arrow.up.left.and.arrow.down.right", "the punchIn edit over the stretch"},
        {"builtin-emphasisPunch", "Emphasis punch", "move", "Cuts in close on one line and back out after it.",
         "exclamationmark.square", "the emphasisPunch edit on the line"},
        {"builtin-slowPush", "Slow push", "move", "The framing creeps in across a long take.",
         "arrow.up.forward.square", "the slowPush edit over the stretch"},
        {"builtin-screenZoom", "Screen zoom", "move",
         "Zooms to where the action is on a screen recording, and eases out.", "cursorarrow.rays",
         "autoZoom over the stretch, or zoomTo a point or words on screen"},
        effect("blackAndWhite", "Black and white", "Takes the color out.", "circle.righthalf.filled"),
        effect("splitTone", "Split tone", "Warm highlights and cool shadows, or the other way.", "paintpalette"),
        effect("fade", "Faded", "Lifted blacks and softer contrast, like an old print.", "cloud.fog"),
        effect("halation", "Halation", "A red glow bleeds around bright edges, like film.", "light.max"),
        effect("bloom", "Bloom", "Highlights glow and spread.", "sparkle"),
        effect("soften", "Soften", "Takes the edge off detail, gently.", "drop"),
        effect("chromaticAberration", "Color fringe", "Red and blue edges split apart toward the corners.",
               "aqi.medium"),
        effect("vignette", "Vignette", "The corners darken toward the middle.", "smallcircle.filled.circle"),
        effect("grain", "Film grain", "Fine moving grain over the picture.", "circle.dotted"),
        effect("gateWeave", "Gate weave", "The picture drifts a little, like film in a projector.", "wave.3.right"),
        effect("letterbox", "Letterbox", "Black bars for a wider frame.", "rectangle.split.1x2"),
    };
  }();
  return cards;
}

namespace {

// The order matters: entries() hands out the first icon in this list that no card has taken yet.
const std::vector<std::string>& spareIcons() {
  static const std::vector<std::string> icons = {"square.grid.3x3.fill",
                                                 "squareshape.split.3x3",
                                                 "rectangle.split.3x3",
                                                 "sparkles.rectangle.stack",
                                                 "film.stack",
                                                 "rectangle.on.rectangle.angled",
                                                 "square.stack.3d.forward.dottedline",
                                                 "circle.hexagongrid",
                                                 "triangle.lefthalf.filled",
                                                 "seal",
                                                 "rhombus",
                                                 "hexagon",
                                                 "octagon",
                                                 "staroflife",
                                                 "burst",
                                                 "bolt",
                                                 "flame",
                                                 "drop.triangle",
                                                 "scribble.variable",
                                                 "lasso",
                                                 "circle.grid.cross",
                                                 "square.on.circle",
                                                 "diamond",
                                                 "capsule.portrait"};
  return icons;
}

std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// " <note> From <source>." or nothing, each trimmed, the empty ones dropped.
std::string notes(const std::optional<std::string>& note, const std::optional<std::string>& source) {
  std::vector<std::string> texts;
  if (note) texts.push_back(text::trimmed(*note));
  // Tested for emptiness before the words are added, since a blank source would otherwise come out
  // as "From .".
  if (source && !text::trimmed(*source).empty()) texts.push_back(text::trimmed("From " + *source + "."));
  std::string out;
  // Each text brings its own leading space, so explain() can append the result straight after a
  // full stop, and nothing is added when both are missing.
  for (const std::string& t : texts)
    if (!t.empty()) out += " " + t;
  return out;
}

}  // namespace

LibraryEntry entry(const ShelfItem& item) {
  const std::string name = item.name();
  // A library file has to be imported before an edit can use it, so each instruction below starts
  // with this step and goes on with what suits the kind.
  const std::string use = "korvessan_import with library " + quoted(name) + " (the film gets its own copy), then";
  LibraryEntry e;
  // There is no default, so a new kind needs its own case here or its card keeps only default
  // fields besides the item. explain() also needs a word for it, as it calls anything that isn't
  // music or an effect an image.
  switch (item.kind) {
    case ShelfItem::Kind::music:
      e = LibraryEntry{"sound:" + item.file, name,         "music",
                       item.summary(),       "music.note", use + " placeMusic with its assetID"};
      break;
    case ShelfItem::Kind::effect:
      e = LibraryEntry{"sound:" + item.file, name,       "sound",
                       item.summary(),       "waveform", use + " overwrite it onto A3 where it lands"};
      break;
    case ShelfItem::Kind::image:
      e = LibraryEntry{
          "image:" + item.file, name,    "image",
          item.summary(),       "photo", use + " cutaway with its assetID, and reframe it to its size and place"};
      break;
  }
  e.item = item;
  return e;
}

LibraryEntry entry(const Song& song) {
  LibraryEntry e{"song:" + song.name,
                 song.name,
                 "music",
                 song.summary(),
                 "music.note",
                 "korvessan_import with library " + quoted(song.name) +
                     " (the film gets its own copy of every part), then placeMusic with its assetID and the parts to "
                     "play, and parts for where each is heard"};
  // The song must have at least one part, because front() on an empty list is undefined. The first
  // part stands for the whole song wherever a single item is wanted.
  e.item = song.parts.front();
  e.parts = song.parts;
  return e;
}

// The card is named after both, so the part drums of the song Harbor is "Harbor drums". The import
// still names the song, and the part is picked afterwards through the parts argument.
LibraryEntry entry(const ShelfItem& part, const Song& song) {
  const std::string partName = part.part.value_or("");
  LibraryEntry e{"sound:" + part.file,
                 song.name + " " + partName,
                 "music",
                 part.summary(),
                 "music.note",
                 "korvessan_import with library " + quoted(song.name) + ", then placeMusic with parts [" +
                     quoted(partName) + "], or parts to bring it in or out where the song plays"};
  e.item = part;
  // This is what makes explain() describe the file as part of a song and not as a piece of music
  // by itself.
  e.partOf = song.name;
  return e;
}

std::vector<LibraryEntry> entries(const std::vector<Technique>& techniques, const std::vector<ShelfItem>& items) {
  std::vector<LibraryEntry> out = builtIns();
  // The icon set grows as techniques are added, but the name set holds just the built-in cards.
  // Two techniques that share a name are therefore both listed.
  std::set<std::string> takenIcons, builtInNames;
  for (const LibraryEntry& e : out) {
    takenIcons.insert(e.icon);
    builtInNames.insert(text::lowercased(e.name));
  }
  for (const Technique& t : techniques) {
    const std::string name = t.name();
    // A technique can't replace a built-in card: one called "push" is dropped because Push is
    // already there.
    if (builtInNames.count(text::lowercased(name))) continue;
    std::string icon;
    // A technique's own icon counts only if it is a non-empty string that is still free. If two
    // techniques ask for flame, the first gets it and the second takes the first free spare.
    if (auto own = json::asString(json::member(t.tokens, "icon")); own && !own->empty() && !takenIcons.count(*own))
      icon = *own;
    else {
      // Stays as the icon when the spares run out, so from then on several cards may share it.
      icon = "square.dashed";
      for (const std::string& spare : spareIcons())
        if (!takenIcons.count(spare)) {
          icon = spare;
          break;
        }
    }
    takenIcons.insert(icon);
    const std::string kind = t.kind();
    std::string use;
    if (kind == "recipe")
      use = "follow the steps of the technique " + name + " (korvessan_technique)";
    else if (kind == "transition")
      use = "the technique edit with name " + quoted(name) + " and an editPoint";
    else
      use = "the technique edit with name " + quoted(name) + " and a clipID";
    // Recipes are listed as moves, beside the built-in ones. The instruction above was chosen from
    // the technique's original kind, so that has to be read before this renaming.
    LibraryEntry e{t.id, name, kind == "recipe" ? "move" : kind, t.summary(), icon, use};
    e.technique = t;
    out.push_back(std::move(e));
  }
  // Collected after the techniques, so a song or file gives way to a card or technique of the same
  // name. Songs and files don't add their own names, so they never push each other out.
  std::set<std::string> takenNames;
  for (const LibraryEntry& e : out) takenNames.insert(text::lowercased(e.name));
  for (const Song& song : MediaLibrary::songs(items)) {
    // Skipping a song skips its parts as well, and the loop over single files doesn't bring them
    // back.
    if (takenNames.count(text::lowercased(song.name))) continue;
    out.push_back(entry(song));
    for (const ShelfItem& part : song.parts) out.push_back(entry(part, song));
  }
  for (const ShelfItem& item : items) {
    // Parts were listed with their songs above; without this check they would appear a second time
    // as single files.
    if (item.isPart()) continue;
    if (takenNames.count(text::lowercased(item.name()))) continue;
    out.push_back(entry(item));
  }
  return out;
}

std::vector<LibraryEntry> all() {
  std::vector<ShelfItem> items;
  // The order of the shelves carries through to the order of the single files in the result.
  for (const MediaLibrary& shelf : MediaLibrary::shelves())
    for (ShelfItem& item : shelf.items()) items.push_back(std::move(item));
  return entries(TechniqueLibrary::list(LibraryFolders::techniquesFolder()), items);
}

std::vector<LibraryEntry> mentions(std::string_view text, const std::vector<LibraryEntry>& entries) {
  return mentioned(text, entries, [](const LibraryEntry& e) { return e.name; });
}

std::string grid(const ShelfItem& item) {
  // Three cases give nothing: a file that was never measured, and one measured without a grid
  // unless steady is false. The caller can append the result as it is, since any text starts with
  // a space.
  if (!item.measured) return "";
  if (item.measured->grid)
    return " Its beat: " + item.measured->grid->line() + " korvessan_library has every bar’s start.";
  if (item.measured->steady == false) return " It has no steady beat to cut on.";
  return "";
}

std::string explain(const std::vector<LibraryEntry>& entries) {
  std::string out;
  for (const LibraryEntry& e : entries) {
    if (!out.empty()) out += ' ';
    std::string middle;
    // The order of the branches matters. A song's card also has an item, and so does a part's, so
    // the song is tested first, then the part, and only then the plain file.
    if (e.parts && !e.parts->empty()) {
      // The song is put together again from the card's name and parts, to reach its list of parts
      // and its note and source. The summary and beat come from the first part alone.
      const Song song{e.name, *e.parts};
      const ShelfItem& first = e.parts->front();
      middle = " is a song in the director's library, in parts (" + song.partsText() + "): " + first.summary() + "." +
               grid(first) + notes(song.note(), song.source());
    } else if (e.item && e.partOf) {
      middle = " is the " + (e.item->part ? *e.item->part : std::string("part")) + " of " + *e.partOf +
               ", a song in the director's library: " + e.item->summary() + "." + grid(*e.item) +
               notes(e.item->note, e.item->source);
    } else if (e.item) {
      const char* what = e.item->kind == ShelfItem::Kind::music    ? "music"
                         : e.item->kind == ShelfItem::Kind::effect ? "a sound effect"
                                                                   : "an image";
      middle = std::string(" is ") + what + " in the director's library: " + e.item->summary() + "." + grid(*e.item) +
               notes(e.item->note, e.item->source);
    } else if (e.isBuiltIn()) {
      // No full stop is added after the summary here or in the technique branch, because the
      // built-in summaries carry their own. Item summaries get one added above.
      middle = " is Korvessan's own " + e.kind + ": " + e.summary;
    } else {
      middle = " is the " + e.kind + " technique " + e.name + ": " + e.summary;
    }
    // For a technique Snap of kind effect with the summary "Quick flash.", this gives: @Snap is
    // the effect technique Snap: Quick flash. Use the technique edit with name "Snap" and a
    // clipID.
    out += "@" + e.name + middle + " Use " + e.use + ".";
  }
  return out;
}

}  // namespace korvessan::LibraryCatalog
