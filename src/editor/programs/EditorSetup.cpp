/*
 * Tracks which agent programs are installed and signed in, and answers questions about the
 * director's editor settings. Searches and sign-in checks run in the background on copies of what
 * they need, then post their results to the event loop, where the object's state is changed.
 * Settings go through value and put, which use an in-memory map in preview and the settings store
 * otherwise. Each change ends in changed(), so listeners can read the new state again, while
 * settled() marks the end of a search or check.
 */
#include "editor/programs/EditorSetup.hpp"

#include "core/support/KorvessanLog.hpp"
#include "editor/programs/EditorPicks.hpp"
#include "editor/runner/EventLoop.hpp"

namespace korvessan {

std::optional<EditorProgram> editorProgramFromRaw(std::string_view raw) {
  return EditorProgram::fromRaw(raw);
}

std::optional<EditorRunsOn> editorRunsOnFromRaw(std::string_view raw) {
  return enumFromName<EditorRunsOn>(raw);
}

std::string_view rawValue(EditorRunsOn runsOn) {
  return enumName(runsOn);
}

std::string_view label(EditorRunsOn runsOn) {
  if (auto p = program(runsOn)) return p->displayName();
  return "Your own session";
}

// The two enums are tied together by their raw names alone, so a rename in one must be made in the
// other. A choice that names no program gives none, which label shows as the director's own
// session.
std::optional<EditorProgram> program(EditorRunsOn runsOn) {
  return EditorProgram::fromRaw(rawValue(runsOn));
}

EditorPrograms::Probes EditorPrograms::Probes::real() {
  // The loginPath probe is called only for its effect: it fills the once-per-process value so that
  // later callers need not wait for a shell.
  return {[](EditorProgram p) { return EditorDiscovery::find(p); }, [] { (void)EditorDiscovery::loginPath(); },
          [](const EditorInstall& i, const std::string& v, bool k) { return EditorDiscovery::checkSignedIn(i, v, k); },
          [](EditorProgram p) { return EditorDiscovery::hasShellKey(p); }};
}

EditorPrograms::EditorPrograms(EventLoop& loop, std::shared_ptr<SettingsStore> preferences, Probes probes)
    : loop_(loop), preferences_(std::move(preferences)), probes_(std::move(probes)) {
  if (!preferences_)
    preferences_ =
        std::make_shared<SettingsStore>(SharedSettings::folder() / std::string(EditorSetup::preferencesFile));
}

void EditorPrograms::changed() {
  // Counted before the callback, so a listener that reads `changes` sees the new number.
  ++changes;
  if (onChange) onChange();
}

void EditorPrograms::settled() {
  if (onSettled) onSettled();
}

// None can also mean that no search has finished yet; `checked` tells the two apart.
std::optional<EditorInstall> EditorPrograms::install(EditorProgram program) const {
  auto it = installs.find(program);
  if (it == installs.end()) return std::nullopt;
  return it->second;
}

std::vector<EditorProgram> EditorPrograms::installed() const {
  std::vector<EditorProgram> out;
  // The list follows allCases, not the order of discovery. runsOn takes its first entry as the
  // default, so that order is a preference.
  for (EditorProgram p : EditorProgram::allCases)
    if (installs.count(p)) out.push_back(p);
  return out;
}

void EditorPrograms::setPreview(std::map<EditorProgram::Value, EditorInstall> given,
                                std::map<std::string, SettingsStore::Value> values) {
  // Set before changed() so that listeners already read the preview values. From here on refresh
  // and checkSignIn do nothing, and put leaves the settings file alone.
  preview = true;
  installs = std::move(given);
  previewValues = std::move(values);
  checked = true;
  changed();
}

void EditorPrograms::refresh() {
  // One search at a time: `checking` stays set until the posted part below has stored the result.
  if (checking || preview) return;
  checking = true;
  // The background part uses only its copies and `loop`. `this` is merely passed along, and
  // touched on the loop once `alive` has been checked, because the object may be gone by then.
  loop_.background([this, alive = alive_, probes = probes_, &loop = loop_] {
    std::map<EditorProgram::Value, EditorInstall> found;
    for (EditorProgram p : EditorProgram::allCases)
      if (auto i = probes.find(p)) found[p] = *i;
    probes.loginPath();
    loop.post([this, alive, found = std::move(found)]() mutable {
      if (!*alive) return;
      installs = std::move(found);
      checked = true;
      checking = false;
      changed();
      EditorRunsOn runsOn = EditorSetup::runsOn(*this);
      // Only a program the director has saved is checked, not one runsOn fell back to. A stored
      // false forces a new check, a stored true ends it at once inside checkSignIn, and no stored
      // answer leads to a check without force.
      if (auto p = program(runsOn); p && EditorSetup::chosen(*this))
        checkSignIn(*p, EditorSetup::signedIn(*this, *p) == false);
      // Reports the end of the search alone. A sign-in check started just above calls settled
      // again when it finishes.
      settled();
    });
  });
}

void EditorPrograms::checkSignIn(EditorProgram program, bool force) {
  auto found = install(program);
  if (preview || !found || signingIn.count(program)) return;
  // Tests whether any answer is stored, not whether it is true: a stored false also stops here
  // unless `force` is set.
  if (!force && EditorSetup::signedIn(*this, program)) return;
  signingIn.insert(program);
  couldNotCheck.erase(program);
  std::string version =
      EditorPicks::pick(program, EditorJob::assemble, FilmQuality::balanced, EditorPicks::processEnvironment()).version;
  loop_.background([this, alive = alive_, probes = probes_, &loop = loop_, install = *found, version] {
    std::string name(install.program.displayName());
    // The first try leaves the shell's API key out, so the program's own sign-in is preferred
    // whenever it works.
    SignInCheck answer = probes.checkSignedIn(install, version, false);
    bool withShellKey = false;
    if (answer.kind == SignInCheck::Kind::signedIn) {
      KorvessanLog::info(name + " is signed in", "editor");
    } else if (answer.kind == SignInCheck::Kind::couldNotCheck) {
      KorvessanLog::warning("Couldn\u2019t check " + name + "\u2019s sign-in: " + answer.message, "editor");
    } else {
      bool signedWithKey = false;
      if (probes.hasShellKey(install.program)) {
        // The second try counts only if it succeeds. Otherwise the first answer and its message
        // stand, even when this one could not be completed.
        SignInCheck second = probes.checkSignedIn(install, version, true);
        signedWithKey = second.kind == SignInCheck::Kind::signedIn;
      }
      if (signedWithKey) {
        KorvessanLog::info(name + " is signed in with the API key the shell sets", "editor");
        answer = SignInCheck::signedIn();
        withShellKey = true;
      } else {
        KorvessanLog::warning(name + " isn\u2019t signed in: " + answer.message, "editor");
      }
    }
    loop.post([this, alive, program = install.program, answer, withShellKey] {
      if (!*alive) return;
      switch (answer.kind) {
        case SignInCheck::Kind::signedIn:
          EditorSetup::put(*this, "editorSignedIn." + std::string(program.rawValue()), true);
          // Stored together with the answer, so that later runs can use the same key choice that
          // passed the check.
          EditorSetup::setUsesShellKey(*this, program, withShellKey);
          break;
        case SignInCheck::Kind::notSignedIn:
          EditorSetup::put(*this, "editorSignedIn." + std::string(program.rawValue()), false);
          EditorSetup::setUsesShellKey(*this, program, false);
          break;
        case SignInCheck::Kind::couldNotCheck:
          // A run that worked with the key has already shown it good.
          if (answer.keyUnverified && EditorSetup::signedIn(*this, program) == true) break;
          // Removing the entry returns the program to "unknown", so the next refresh checks it
          // again. The shell key setting is left as it was.
          EditorSetup::put(*this, "editorSignedIn." + std::string(program.rawValue()), std::nullopt);
          couldNotCheck[program] = answer.message;
          break;
      }
      // Cleared before the callbacks, so a listener can start a new check for this program from
      // within them.
      signingIn.erase(program);
      changed();
      settled();
    });
  });
}

namespace EditorSetup {

namespace {

template <class T>
std::optional<T> typed(EditorPrograms& programs, std::string_view key) {
  auto v = value(programs, key);
  if (!v) return std::nullopt;
  // A stored value of another type reads as absent, so callers fall back to their default instead
  // of failing.
  if (auto* t = std::get_if<T>(&*v)) return *t;
  return std::nullopt;
}

// Gives names such as "editorSignedIn.codex". checkSignIn builds the same name by hand, so the two
// must stay alike.
std::string key(std::string_view name, EditorProgram program) {
  return std::string(name) + "." + std::string(program.rawValue());
}

}  // namespace

std::optional<SettingsStore::Value> value(EditorPrograms& programs, std::string_view key) {
  if (programs.preview) {
    auto it = programs.previewValues.find(std::string(key));
    if (it == programs.previewValues.end()) return std::nullopt;
    return it->second;
  }
  return programs.preferences().value(key);
}

// An empty `v` removes the setting. Listeners are told in every case, including after a failed
// save.
void put(EditorPrograms& programs, std::string_view key, std::optional<SettingsStore::Value> v) {
  if (programs.preview) {
    if (v)
      programs.previewValues[std::string(key)] = std::move(*v);
    else
      programs.previewValues.erase(std::string(key));
  } else {
    // A settings file that cannot be written keeps its old value; the
    // director's choice is then asked again, never a failure for the caller.
    try {
      if (v)
        programs.preferences().set(key, std::move(*v));
      else
        programs.preferences().remove(key);
    } catch (const std::exception& e) {
      KorvessanLog::warning(std::string("Couldn\u2019t save an editor setting: ") + e.what(), "editor");
    }
  }
  programs.changed();
}

EditorRunsOn runsOn(EditorPrograms& programs) {
  if (auto saved = typed<std::string>(programs, "editorRunsOn"))
    if (auto r = editorRunsOnFromRaw(*saved)) return *r;
  // A saved name that is not recognised falls through to here. Before the first search the answer
  // is Claude Code; afterwards it is the first program installed, so with Codex and Gemini found
  // it is Codex.
  if (!programs.checked) return EditorRunsOn::claudeCode;
  auto found = programs.installed();
  if (found.empty()) return EditorRunsOn::yourOwn;
  // Dereferenced without a check, which requires each program's raw name to be an EditorRunsOn
  // name as well.
  return *editorRunsOnFromRaw(found.front().rawValue());
}

bool chosen(EditorPrograms& programs) {
  auto saved = typed<std::string>(programs, "editorRunsOn");
  // The saved name must still be a known one, matching runsOn, which passes over a name it can't
  // read.
  return saved && editorRunsOnFromRaw(*saved);
}

bool asksFirst(EditorPrograms& programs) {
  // With nothing saved the comparison is false, so not asking is the default.
  return typed<std::string>(programs, "editorStartWork") == "askFirst";
}

bool usesShellKey(EditorPrograms& programs, EditorProgram program) {
  return typed<bool>(programs, key("editorShellKey", program)).value_or(false);
}

void setUsesShellKey(EditorPrograms& programs, EditorProgram program, bool on) {
  // Off is stored as no entry at all, which usesShellKey reads as false.
  put(programs, key("editorShellKey", program), on ? std::optional<SettingsStore::Value>(true) : std::nullopt);
}

// Three answers: true, false, and none when the sign-in is not known. Callers must not treat none
// as false.
std::optional<bool> signedIn(EditorPrograms& programs, EditorProgram program) {
  return typed<bool>(programs, key("editorSignedIn", program));
}

FilmQuality defaultQuality(EditorPrograms& programs) {
  if (auto saved = typed<std::string>(programs, "filmQuality"))
    if (auto q = enumFromName<FilmQuality>(*saved)) return *q;
  // Preview stops here so that its result depends only on the values it was given, not on the
  // shared settings.
  if (programs.preview) return FilmQuality::balanced;
  auto legacy = SharedSettings::defaults()->text("madeQuality");
  if (!legacy) return FilmQuality::balanced;
  // This older name is translated by hand; other older values are used if they match a current
  // quality name, and anything else gives balanced.
  if (*legacy == "cheapest") return FilmQuality::faster;
  if (auto q = enumFromName<FilmQuality>(*legacy)) return *q;
  return FilmQuality::balanced;
}

bool ready(EditorPrograms& programs, EditorRunsOn runsOn, bool chosenExplicitly) {
  if (!chosenExplicitly) return false;
  auto p = program(runsOn);
  if (!p) return false;
  // Until the first search has finished, a chosen program is taken to be there; after that it must
  // have been found. Sign-in plays no part in this answer.
  if (!programs.checked) return true;
  return programs.install(*p).has_value();
}

std::string fitted(const std::string& effort, const std::vector<std::string>& allowed) {
  return EditorPicks::fitted(effort, allowed);
}

}  // namespace EditorSetup

}  // namespace korvessan
