#include "core/store/DocumentMemo.hpp"

#include "core/db/Database.hpp"
#include "core/json/Json.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace korvessan {

namespace {

// How the whole encoding lays out what this splices: a sequence's text opens
// with its clip list, and "sequences" is the document's last member.
constexpr std::string_view emptyClipsOpening = "{\"clips\":[]";
constexpr size_t clipsOpening = emptyClipsOpening.size() - 1;  // up to and with "["
constexpr std::string_view emptySequencesEnding = "\"sequences\":[]}";
// What the encoder writes in place of text that isn't UTF-8: such a document
// reads back other than it is, so it isn't remembered.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

std::string clipText(const Clip& clip) {
  JSONValue value;
  toJSON(value, clip);
  return json::dumpInPlace(value);
}

std::string whole(const Project& document) {
  JSONValue value = encode(document);
  return json::dumpInPlace(value);
}

// Takes every sequence's clips out of the document while it lives.
class ClipsSetAside {
public:
  explicit ClipsSetAside(Project& document) : document_(document), clips_(document.sequences.size()) {
    for (size_t i = 0; i < clips_.size(); ++i) clips_[i].swap(document_.sequences[i].clips);
  }
  ~ClipsSetAside() {
    for (size_t i = 0; i < clips_.size(); ++i) clips_[i].swap(document_.sequences[i].clips);
  }
  ClipsSetAside(const ClipsSetAside&) = delete;
  ClipsSetAside& operator=(const ClipsSetAside&) = delete;

private:
  Project& document_;
  std::vector<std::vector<Clip>> clips_;
};

}  // namespace

DocumentMemo::Marks DocumentMemo::marksOf(Database& db) {
  auto version = db.fetchValue("PRAGMA data_version");
  return Marks{version ? version->integer() : -1, static_cast<int64_t>(sqlite3_total_changes64(db.handle()))};
}

std::optional<Project> DocumentMemo::unchanged(Database& db) const {
  if (!document_ || !written_ || marksOf(db) != *written_) return std::nullopt;
  // A rolled-back commit leaves the marks as they were after its writes.
  auto newest = db.fetchValue("SELECT max(revision) FROM revisions");
  if (!newest || newest->isNull() || newest->integer() != document_->editRevision) return std::nullopt;
  return *document_;
}

void DocumentMemo::keep(std::string bytes) {
  if (document_) bytes_ = std::move(bytes);
}

void DocumentMemo::noteWritten(Database& db) {
  if (document_) written_ = marksOf(db);
}

std::optional<Project> DocumentMemo::document(std::string_view stored) const {
  if (!document_ || stored != bytes_) return std::nullopt;
  return *document_;
}

void DocumentMemo::clear() {
  written_.reset();
  bytes_.clear();
  document_.reset();
  clipTexts_.clear();
}

std::string DocumentMemo::encode(Project& document) {
  written_.reset();
  try {
    // Each clip's text: the remembered one when the clip is as it was. Such a
    // clip is then moved into the document remembered next, not copied.
    constexpr size_t none = size_t(-1);
    std::vector<std::vector<std::string>> texts(document.sequences.size());
    std::vector<std::vector<Clip*>> kept(document.sequences.size());
    std::vector<std::vector<Clip>*> wasLists(document.sequences.size(), nullptr);
    for (size_t s = 0; s < document.sequences.size(); ++s) {
      const std::vector<Clip>& clips = document.sequences[s].clips;
      std::vector<Clip>* was = nullptr;
      std::vector<std::string>* wasTexts = nullptr;
      if (document_)
        for (size_t k = 0; k < document_->sequences.size(); ++k)
          if (document_->sequences[k].id == document.sequences[s].id) {
            was = &document_->sequences[k].clips;
            wasTexts = &clipTexts_[k];
            wasLists[s] = was;
            break;
          }
      std::unordered_map<std::string_view, size_t> wasByID;
      texts[s].reserve(clips.size());
      kept[s].assign(clips.size(), nullptr);
      for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        size_t j = none;
        if (was) {
          // Most clips keep their place; others are found by id.
          j = i;
          if (j >= was->size() || (*was)[j].id != clip.id) {
            if (wasByID.empty())
              for (size_t k = 0; k < was->size(); ++k) wasByID.emplace((*was)[k].id, k);
            auto it = wasByID.find(clip.id);
            j = it == wasByID.end() ? none : it->second;
          }
          // A text already taken (a second clip equal to the same one) is made again.
          if (j != none && ((*wasTexts)[j].empty() || !((*was)[j] == clip))) j = none;
        }
        if (j != none) {
          texts[s].push_back(std::move((*wasTexts)[j]));
          (*wasTexts)[j].clear();
          kept[s][i] = &(*was)[j];
        } else {
          texts[s].push_back(clipText(clip));
        }
      }
    }

    // Everything but the clips, encoded whole, then the clip texts laid in.
    JSONValue skeleton;
    {
      ClipsSetAside aside(document);
      toJSON(skeleton, document);
    }
    auto sequences = skeleton.find("sequences");
    if (sequences == skeleton.end() || !sequences->is_array() || sequences->size() != document.sequences.size()) {
      clear();
      return whole(document);
    }
    std::vector<std::string> sequenceTexts;
    size_t size = 0;
    for (size_t s = 0; s < document.sequences.size(); ++s) {
      sequenceTexts.push_back(json::dumpInPlace((*sequences)[s]));
      if (!sequenceTexts.back().starts_with(emptyClipsOpening)) {
        clear();
        return whole(document);
      }
      size += sequenceTexts.back().size() + 1;
      for (const std::string& t : texts[s]) size += t.size() + 1;
    }
    *sequences = JSONValue::array();
    std::string rest = json::dumpInPlace(skeleton);
    if (!rest.ends_with(emptySequencesEnding)) {
      clear();
      return whole(document);
    }

    std::string out;
    out.reserve(rest.size() + size);
    out.append(rest, 0, rest.size() - 2);
    for (size_t s = 0; s < sequenceTexts.size(); ++s) {
      if (s) out += ',';
      out.append(sequenceTexts[s], 0, clipsOpening);
      for (size_t i = 0; i < texts[s].size(); ++i) {
        if (i) out += ',';
        out += texts[s][i];
      }
      out.append(sequenceTexts[s], clipsOpening);
    }
    out += "]}";

    if (out.find(replacementCharacter) != std::string::npos) {
      clear();
      return out;
    }
    // The document to remember: everything but the clips copied, unchanged
    // clips moved over from the one remembered before.
    Project next;
    {
      ClipsSetAside aside(document);
      next = document;
    }
    std::vector<bool> taken(document_ ? document_->sequences.size() : 0, false);
    for (size_t s = 0; s < document.sequences.size(); ++s) {
      const std::vector<Clip>& now = document.sequences[s].clips;
      std::vector<Clip>& clips = next.sequences[s].clips;
      std::vector<Clip>* was = wasLists[s];
      // Every clip where it was: the remembered list is taken whole and only
      // the changed clips are copied into it.
      bool inPlace = was && was->size() == now.size();
      if (inPlace) {
        const size_t k = size_t(std::find_if(document_->sequences.begin(), document_->sequences.end(),
                                             [&](const Sequence& q) { return &q.clips == was; }) -
                                document_->sequences.begin());
        inPlace = !taken[k];
        for (size_t i = 0; inPlace && i < now.size(); ++i) inPlace = !kept[s][i] || kept[s][i] == &(*was)[i];
        if (inPlace) {
          taken[k] = true;
          clips = std::move(*was);
          for (size_t i = 0; i < now.size(); ++i)
            if (!kept[s][i]) clips[i] = now[i];
          continue;
        }
      }
      clips.reserve(now.size());
      for (size_t i = 0; i < now.size(); ++i) {
        if (kept[s][i])
          clips.push_back(std::move(*kept[s][i]));
        else
          clips.push_back(now[i]);
      }
    }
    bytes_.clear();
    document_ = std::move(next);
    clipTexts_ = std::move(texts);
    return out;
  } catch (...) {
    clear();
    throw;
  }
}

}  // namespace korvessan
