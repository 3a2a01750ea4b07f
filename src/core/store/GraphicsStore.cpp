/*
 * Keeps the film's graphics as table rows and ties their rendered movies to assets of the film
 * document. A row is read and written whole, with the fields that lack a column packed into its
 * payload. Setting the director's words stamps a time, and a remake may later change those slots
 * only if a note newer than that time names the graphic. A new render reaches its asset either
 * through a document update, when length or picture format differ, or by being laid over the
 * project as it is read. The only state held is the reference to the project store.
 */
#include "core/store/GraphicsStore.hpp"

#include "core/Ids.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// The payload column: the graphic's fields that have no column of their own.
struct GraphicExtra {
  double duration = 0;
  std::optional<double> directorChangedAt;
  std::optional<GraphicRender> render;
  double updatedAt = 0;
};

void toJSON(JSONValue& out, const GraphicExtra& e) {
  out = JSONValue::object();
  put(out, "duration", e.duration);
  put(out, "directorChangedAt", e.directorChangedAt);
  put(out, "render", e.render);
  put(out, "updatedAt", e.updatedAt);
}

void fromJSON(const JsonIn& in, GraphicExtra& e) {
  in.req("duration", e.duration);
  in.opt("directorChangedAt", e.directorChangedAt);
  in.opt("render", e.render);
  in.req("updatedAt", e.updatedAt);
}

// The SQL must select every column, since graphicFrom reads them all, and must take exactly one
// argument.
std::optional<Graphic> oneGraphic(Database& db, const char* sql, const std::string& argument) {
  auto row = db.fetchOne(sql, {argument});
  if (!row) return std::nullopt;
  return GraphicsStore::graphicFrom(*row);
}

// The lookup for changes: it runs on the caller's connection, so the row is read and written back
// within one write access.
Graphic storedGraphic(Database& db, const std::string& name) {
  auto graphic = oneGraphic(db, "SELECT * FROM graphics WHERE name = ?", name);
  if (!graphic) throw KorvessanError("graphic_not_found", "There's no graphic called " + name + ".");
  return *graphic;
}

// Shortest text that reads back as the same double, with a digit after the
// point ("4.0"); "nan" for a duration without a timescale.
std::string secondsText(const MediaTime& duration) {
  if (duration.timescale < 1) return "nan";
  double seconds = static_cast<double>(duration.value) / static_cast<double>(duration.timescale);
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  std::string text(buffer, end);
  // 96/24 prints as "4" and becomes "4.0". "4.5" has its point already, "1e+05" its exponent, and
  // "inf" and "nan" are caught by the n, so these stay as they are.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// Case and diacritics aside, no locale: decomposed, marks dropped, folded.
std::string searchKey(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // Without the normalizer the text goes on undecomposed: case is still folded, but a precomposed
  // accent stays.
  if (U_SUCCESS(status)) text = nfd->normalize(text, status);
  icu::UnicodeString kept;
  // Steps by whole code points, since one outside the basic plane takes two units. "É" arrives
  // here as E and a combining acute; the acute is dropped and folding leaves "e".
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    i += U16_LENGTH(c);
  }
  // Full folding, which can lengthen the text: "ß" becomes "ss".
  kept.foldCase();
  std::string out;
  kept.toUTF8String(out);
  return out;
}

std::map<std::string, std::string> pageTexts(const std::vector<GraphicWord>& words) {
  std::map<std::string, std::string> texts;
  for (const auto& word : words) texts.emplace(word.key, word.text);  // the first slot of a key counts
  return texts;
}

}  // namespace

Graphic GraphicsStore::graphicFrom(const Row& row) {
  auto extra = store::decodePayload<GraphicExtra>(row.bytes("payload"));
  Graphic g;
  g.name = row.text("name");
  g.folder = row.text("folder");
  g.words = store::decodePayload<std::vector<GraphicWord>>(row.bytes("words"));
  g.directorWords = store::decodePayload<std::map<std::string, std::string>>(row.bytes("director_words"));
  g.assetID = row.optionalText("asset_id");
  g.noteID = row.optionalText("note_id");
  g.duration = extra.duration;
  g.directorChangedAt = extra.directorChangedAt;
  g.render = std::move(extra.render);
  g.updatedAt = extra.updatedAt;
  return g;
}

// Replaces the whole row, so a field the caller left at its default overwrites the stored value.
// To change one field, load the graphic first, as setDirectorWords does.
void GraphicsStore::writeGraphic(Database& db, const Graphic& g) {
  // Filled by position: the order must follow the fields of GraphicExtra.
  GraphicExtra extra{g.duration, g.directorChangedAt, g.render, g.updatedAt};
  db.execute(
      "INSERT OR REPLACE INTO graphics (name, folder, words, director_words, asset_id, note_id, payload) VALUES (?, "
      "?, ?, ?, ?, ?, ?)",
      {g.name, g.folder, store::payload(g.words), store::payload(g.directorWords), SQLValue(g.assetID),
       SQLValue(g.noteID), store::payload(extra)});
}

int64_t GraphicsStore::revisionNow(Database& db) {
  return store::currentRevision(db);
}

// Works on its own copy of the project and writes nothing back, so the new path and size show
// without a new revision. registerGraphicAsset relies on this when it returns early.
Project GraphicsStore::withCurrentGraphics(Database& db, Project project) {
  for (const auto& row : db.fetchAll("SELECT asset_id, payload FROM graphics WHERE asset_id IS NOT NULL")) {
    std::string assetID = row.text("asset_id");
    auto asset = std::find_if(project.assets.begin(), project.assets.end(),
                              [&](const MediaAsset& a) { return a.id == assetID; });
    // A row may name an asset this project doesn't hold; it is passed over, not added.
    if (asset == project.assets.end()) continue;
    auto extra = store::decodePayload<GraphicExtra>(row.bytes("payload"));
    if (!extra.render) continue;
    asset->path = extra.render->path;
    asset->fileSize = extra.render->fileSize;
    asset->modifiedAt = extra.render->modifiedAt;
    // The path has just been replaced, so a bookmark kept from before could lead to the earlier
    // file.
    asset->bookmark.reset();
  }
  return project;
}

std::vector<Graphic> GraphicsStore::graphics() {
  return store_.database().read([](Database& db) {
    std::vector<Graphic> out;
    for (const auto& row : db.fetchAll("SELECT * FROM graphics ORDER BY name")) out.push_back(graphicFrom(row));
    return out;
  });
}

std::optional<Graphic> GraphicsStore::graphic(const std::string& name) {
  return store_.database().read(
      [&](Database& db) { return oneGraphic(db, "SELECT * FROM graphics WHERE name = ?", name); });
}

std::optional<Graphic> GraphicsStore::graphicForAsset(const std::string& assetID) {
  return store_.database().read(
      [&](Database& db) { return oneGraphic(db, "SELECT * FROM graphics WHERE asset_id = ?", assetID); });
}

// Nothing both for an unknown graphic and for one that has no asset yet; callers that must tell
// them apart need graphic().
std::optional<std::string> GraphicsStore::graphicAssetID(const std::string& name) {
  auto found = graphic(name);
  if (!found) return std::nullopt;
  return found->assetID;
}

void GraphicsStore::saveGraphic(Graphic g, const std::string& summary) {
  g.updatedAt = store::now();
  // The row and its event go in one write access. The event carries the current revision, as a
  // change to a graphic's row makes none.
  store_.database().write([&](Database& db) {
    writeGraphic(db, g);
    store::writeEvent(db, "graphic.updated", revisionNow(db), summary);
  });
}

Graphic GraphicsStore::setDirectorWords(const std::string& name, const std::map<std::string, std::string>& words,
                                        const std::optional<GraphicRender>& render) {
  return store_.database().write([&](Database& db) {
    Graphic g = storedGraphic(db, name);
    // Comes before any change to the graphic, so an exception here leaves the stored row as it
    // was.
    g.validateDirectorWords(words);
    double now = store::now();
    g.directorWords = words;
    // An empty map means the director has no words set, so there is no time to keep either.
    g.directorChangedAt = words.empty() ? std::nullopt : std::optional<double>(now);
    // Without a render the graphic keeps the one it has; this call can't clear it.
    if (render) g.render = render;
    g.updatedAt = now;
    writeGraphic(db, g);
    store::writeEvent(db, "graphic.words", revisionNow(db), "You changed the words of " + g.spokenName());
    return g;
  });
}

void GraphicsStore::restoreDirectorWords(const std::string& name, const std::map<std::string, std::string>& words,
                                         std::optional<double> changedAt, const std::optional<GraphicRender>& render,
                                         const std::optional<std::string>& summary) {
  store_.database().write([&](Database& db) {
    Graphic g = storedGraphic(db, name);
    g.directorWords = words;
    // The earlier time comes back with the words, not the present one, because noteNames measures
    // from it. If words set at 100 were changed at 200 and are now put back, a note from 150
    // counts as newer again.
    g.directorChangedAt = changedAt;
    if (render) g.render = render;
    g.updatedAt = store::now();
    writeGraphic(db, g);
    store::writeEvent(db, "graphic.words", revisionNow(db),
                      summary.value_or("Put back the words of " + g.spokenName()));
  });
}

std::pair<std::string, int64_t> GraphicsStore::registerGraphicAsset(const std::string& name, const MediaAsset& given,
                                                                    const std::function<void(int)>& beforeCommit) {
  // Each attempt starts from a fresh read: after a conflict the document, its revision and the
  // graphic's asset ID may all have changed.
  for (int attempt = 1;; ++attempt) {
    Project document = store_.read();
    std::optional<Graphic> row = graphic(name);
    std::optional<std::string> oldID = row ? row->assetID : std::nullopt;
    // Points into the document read above, so it is good only within this attempt and only while
    // that document isn't changed. It stays null when the row names an asset the document no
    // longer has.
    const MediaAsset* old = nullptr;
    if (oldID)
      for (const auto& a : document.assets)
        if (a.id == *oldID) {
          old = &a;
          break;
        }
    // The same length and picture format: the current render reaches the
    // asset through the read alone, and the cut sees no new revision.
    if (old && old->duration.timescale >= 1 && given.duration.timescale >= 1 && old->duration == given.duration &&
        old->video == given.video)
      return {*oldID, document.editRevision};

    MediaAsset stored = given;
    // A remake keeps the asset's ID, so whatever refers to the asset still finds it. With no
    // earlier asset in the document, the given ID is used.
    stored.id = old ? *oldID : given.id;
    stored.bookmark.reset();
    stored.graphic = name;
    JSONValue request{{"duration", secondsText(given.duration)}, {"graphic", name}, {"path", given.path}};
    std::string key = newID("graphic");
    std::string summary = oldID ? "Rendered the graphic " + name + " again" : "Added the graphic " + name;
    if (beforeCommit) beforeCommit(attempt);
    try {
      // The update is tied to the revision just read, so a change made by another writer since
      // then ends in a conflict and isn't overwritten.
      Project committed = store_.update(document.editRevision, key, json::dump(request), summary, [&](Project& p) {
        // Searched for again in the project being updated, since `old` points into a separate
        // copy.
        auto place =
            std::find_if(p.assets.begin(), p.assets.end(), [&](const MediaAsset& a) { return a.id == stored.id; });
        if (place != p.assets.end())
          *place = stored;
        else
          p.assets.push_back(stored);
      });
      // The graphic's own row isn't touched here. A later call takes this asset for the earlier
      // one only once the ID has been stored in the row, for example by saveGraphic.
      return {stored.id, committed.editRevision};
    } catch (const KorvessanError& error) {
      // Conflicts on attempts 1 and 2 go round again and the third is thrown; any other error is
      // thrown at once.
      if (error.code() != "revision_conflict" || attempt >= 3) throw;
    }
  }
}

std::map<std::string, std::string> GraphicsStore::checkGraphicWords(const std::string& name,
                                                                    const std::vector<GraphicWord>& declared,
                                                                    const std::optional<std::string>& noteID) {
  std::optional<Graphic> stored = graphic(name);
  // An unknown graphic and one without director's words give the same empty map: there is nothing
  // to guard.
  if (!stored || stored->directorWords.empty()) return {};
  const auto before = pageTexts(stored->words);
  const auto after = pageTexts(declared);
  std::vector<std::string> changed;  // in key order already: the map is sorted
  for (const auto& [key, text] : stored->directorWords) {
    auto b = before.find(key), a = after.find(key);
    // Compares the page's declared texts, old against new. A slot counts as unchanged when both
    // pages lack it or both have it with equal text. If the stored page says "Title", then
    // "Heading" is a change, and so is leaving the slot out.
    bool same =
        (b == before.end() && a == after.end()) || (b != before.end() && a != after.end() && b->second == a->second);
    if (!same) changed.push_back(key);
  }
  if (changed.empty()) return stored->directorWords;

  if (noteID) {
    std::optional<ReviewComment> note;
    try {
      note = store_.notes().comment(*noteID);
    } catch (const std::exception&) {
      // A note that can't be read names nothing.
    }
    if (note && noteNames(*note, *stored)) {
      auto kept = stored->directorWords;
      // The note frees only the slots the page changed; the director's words in the other slots
      // are kept.
      for (const auto& key : changed) kept.erase(key);
      return kept;
    }
  }

  std::vector<std::string> labels, items;
  for (const auto& key : changed) {
    for (const auto& word : stored->words)
      if (word.key == key) {
        labels.push_back(word.label);
        break;
      }
    items.push_back(key + ": “" + stored->directorWords.at(key) + "”");
  }
  throw KorvessanError("words_are_yours",
                       fmt::format("The director set the words of {} ({}). Keep {} in your page, or answer a note "
                                   "that asks for new words and names the graphic.",
                                   name, fmt::join(labels, ", "), fmt::join(items, "; ")));
}

bool GraphicsStore::noteNames(const ReviewComment& note, const Graphic& g) {
  // With no recorded change this is 0, so any text with a later time counts. The comparison is
  // strict: a note made at the very moment of the change doesn't count.
  double since = g.directorChangedAt.value_or(0);
  std::vector<std::string> texts;
  if (note.createdAt > since) texts.push_back(searchKey(note.text));
  for (const auto& reply : note.replies)
    if (reply.author == "Director" && reply.createdAt > since) texts.push_back(searchKey(reply.text));

  // Lets a name match as people write it: "lower-third_2" is also looked for as "lower third 2".
  std::string spaced = g.name;
  for (char& c : spaced)
    if (c == '-' || c == '_') c = ' ';
  std::vector<std::string> candidates{g.name, spaced};
  for (const auto& word : g.words) candidates.push_back(word.label);
  // The director's present words count as names of the graphic too, so quoting one in a note is
  // enough.
  for (const auto& [key, text] : g.directorWords) candidates.push_back(text);
  std::vector<std::string> names;
  for (const auto& candidate : candidates) {
    std::string trimmed = text::trimmed(candidate);
    // Shorter names are left out because they would turn up inside unrelated words. The count is
    // of visible characters after trimming, so "A1" is dropped and "Map" stays.
    if (text::graphemeCount(trimmed) >= 3) names.push_back(searchKey(trimmed));
  }
  // A plain substring search, not one by words: "title" is also found in "subtitle". Both sides
  // must have gone through searchKey, or case and accents would keep them apart.
  for (const auto& text : texts)
    for (const auto& name : names)
      if (text.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace korvessan
