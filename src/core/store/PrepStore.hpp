#pragma once

// The film's script and shot breakdown: one directing value each, under
// "script" and "breakdown". Every change is one write transaction with its
// event; the director's edits raise their errors, the editor's passes store
// what they may and say what they declined.

#include "core/directing/Dailies.hpp"
#include "core/prep/PrepDocuments.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// An argument with three states: leave the field, clear it, or set it.
template <class T>
struct Change {
  enum class Kind { leave, clear, set };
  Kind kind = Kind::leave;
  T value{};

  static Change leave() { return {}; }
  static Change clear() { return {Kind::clear, T{}}; }
  static Change set(T v) { return {Kind::set, std::move(v)}; }
  bool given() const { return kind != Kind::leave; }
  // Applies to an optional field.
  void apply(std::optional<T>& field) const {
    if (kind == Kind::clear)
      field.reset();
    else if (kind == Kind::set)
      field = value;
  }
};

// One row's picture as the editor writes it.
struct PictureInput {
  std::string rowID;
  std::string text;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  std::optional<BoardKind> board;
};

// One row's sound as the editor settles it; what's absent stays.
struct SoundInput {
  std::string rowID;
  std::optional<HeardKind> kind;
  std::optional<std::string> speaker;
  std::optional<std::string> text;
  std::optional<bool> ownWords;
  std::optional<double> seconds;
};

struct SetupInput {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> needs;
  std::optional<bool> noCamera;
};

struct ShotInput {
  std::optional<std::string> id;
  std::optional<std::string> setupID;
  std::optional<std::string> setup;  // a setup's name
  std::optional<std::vector<std::string>> rowIDs;
  std::optional<std::string> what;
  std::optional<std::string> how;
  std::optional<std::string> why;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  std::optional<double> seconds;
  std::optional<ShotSource> source;
  std::optional<BoardKind> board;
  std::optional<std::string> makePlan;
  std::optional<double> estimate;
};

void toJSON(JSONValue& out, const PictureInput& v);
void fromJSON(const JsonIn& in, PictureInput& v);
void toJSON(JSONValue& out, const SoundInput& v);
void fromJSON(const JsonIn& in, SoundInput& v);
void toJSON(JSONValue& out, const SetupInput& v);
void fromJSON(const JsonIn& in, SetupInput& v);
void toJSON(JSONValue& out, const ShotInput& v);
void fromJSON(const JsonIn& in, ShotInput& v);

struct ScriptPass {
  AVScript script;
  std::vector<std::string> refused;
};

struct BreakdownPass {
  Breakdown breakdown;
  std::vector<std::string> refused;
  std::vector<std::string> toFix;
};

class PrepStore {
public:
  explicit PrepStore(ProjectStore& store) : store_(store) {}

  // Nothing while the film has none; a stored value that no longer reads
  // throws rather than passing for none.
  std::optional<AVScript> script();
  std::optional<Breakdown> breakdown();

  // One stored change with its event; the script's revision goes up by one.
  AVScript changeScript(const std::string& summary, const std::function<void(AVScript&)>& change);
  // The same for the breakdown; an OK'd breakdown then lays the dailies out
  // again, in a write of its own whose error still reaches the caller.
  Breakdown changeBreakdown(const std::string& summary, const std::function<void(Breakdown&)>& change);

  // --- The director's script edits ---
  // UTF-8, else ISO Latin-1.
  AVScript importScript(const std::filesystem::path& file, ScriptKind kind);
  AVScript importScript(const std::string& text, const std::string& fileName, const std::optional<std::string>& path,
                        ScriptKind kind);
  AVScript editRow(const std::string& rowID, const std::optional<std::string>& picture, Change<ShotSize> size,
                   Change<ShotMove> move, const std::optional<std::string>& sound, std::optional<HeardKind> soundKind,
                   Change<std::string> speaker, std::optional<bool> ownWords);
  std::pair<AVScript, std::string> addRow(const std::optional<std::string>& after, HeardKind kind);
  AVScript removeRow(const std::string& rowID);
  AVScript moveRow(const std::string& rowID, const std::optional<std::string>& before);
  PrepNote addScriptNote(const std::vector<std::string>& rowIDs, std::optional<NoteKind> kind, const std::string& text);
  AVScript editScriptNote(const std::string& noteID, const std::optional<std::string>& text, Change<NoteKind> kind,
                          bool drop);
  AVScript turnOverScriptNotes();
  AVScript answerRowQuestion(const std::string& rowID, const std::optional<std::string>& choiceID,
                             const std::optional<std::string>& text);
  AVScript okScript();

  // --- The director's breakdown edits ---
  Breakdown editShot(const std::string& shotID, const std::optional<std::string>& what,
                     const std::optional<std::string>& how, Change<ShotSize> size, Change<ShotMove> move,
                     std::optional<ShotSource> source);
  Breakdown attachFootage(const std::string& shotID, const std::string& assetID,
                          const std::optional<MediaRange>& range);
  Breakdown decideMissing(const std::string& shotID, std::optional<MissingChoice> choice);
  PrepNote addBreakdownNote(const std::vector<std::string>& shotIDs, std::optional<NoteKind> kind,
                            const std::string& text);
  Breakdown editBreakdownNote(const std::string& noteID, const std::optional<std::string>& text, bool drop);
  Breakdown turnOverBreakdownNotes();
  Breakdown answerShotQuestion(const std::string& shotID, const std::optional<std::string>& choiceID,
                               const std::optional<std::string>& text);
  Breakdown okBreakdown();

  // --- The editor's passes ---
  AVScript beginScriptPass();
  ScriptPass updateScript(const std::vector<PictureInput>& pictures, const std::vector<SoundInput>& sounds,
                          const std::map<std::string, std::string>& replies,
                          const std::map<std::string, PrepQuestion>& questions);
  static BoardKind board(const PictureInput& picture);
  static void retime(AVRow& row, std::optional<double> seconds);
  Breakdown beginBreakdownPass();
  BreakdownPass updateBreakdown(const std::vector<SetupInput>& setups, const std::vector<ShotInput>& shots,
                                const std::vector<std::string>& remove,
                                const std::map<std::string, std::string>& replies,
                                const std::map<std::string, PrepQuestion>& questions);

  // --- Numbering ---
  static void number(Breakdown& breakdown, const AVScript& script);
  static std::string letter(int64_t position);
  static std::vector<std::string> keepNumbers(Breakdown& breakdown, const std::map<std::string, std::string>& before);

  // --- The dailies ---
  // One scene per setup, one dailies setup per shot.
  Dailies fillDailies(const Breakdown& breakdown);
  // Files the asset as a take of the shot; nothing when its setup is missing.
  void file(const std::string& assetID, const BreakdownShot& shot, std::optional<int64_t> take,
            const Breakdown& breakdown);
  // Files unfiled footage under the OK'd breakdown's shots by their slates:
  // asset id to shot code of every take whose slate named a shot.
  std::map<std::string, std::string> fileBySlate();
  // Shot id to how the dailies cover it.
  static std::map<std::string, ShotCoverage> coverage(const Breakdown& breakdown, const Dailies& dailies);
  std::map<std::string, ShotCoverage> coverage();

private:
  ProjectStore& store_;
};

inline PrepStore ProjectStore::prep() {
  return PrepStore(*this);
}

}  // namespace korvessan
