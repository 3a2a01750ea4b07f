// The directing state's writes: finishing, credits, licence documents, and
// what the editor says it is doing.

#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace korvessan {

// Each change to the directing state loads it, lets a callback alter it, stores it and appends its
// event, all in one transaction. The overload taking a Database joins a transaction the caller
// already holds; the other opens one and delegates, and finishing, credits and licences go through
// it. The editor's status sits under its own key with its own kind of event. A licence also
// touches the disk, so its copy is made before the state names it and removed if that write fails.
DirectingState DirectingStateStore::updateDirectingState(Database& db, const std::string& summary,
                                                         const std::function<void(DirectingState&)>& change) {
  // A film with no stored state starts from an empty one, so the first change also creates the
  // row.
  return DirectingValues::mutate<DirectingState>(db, "state", DirectingState(), "directing.updated", summary, change);
}

DirectingState DirectingStateStore::updateDirectingState(const std::string& summary,
                                                         const std::function<void(DirectingState&)>& change) {
  return store_.database().write([&](Database& db) { return updateDirectingState(db, summary, change); });
}

// Replaces the whole status, so an absent detail, progress or agent clears the earlier one. The
// event carries the phase as its summary and leaves the film's revision where it is.
void DirectingStateStore::setEditorStatus(const std::string& phase, const std::optional<std::string>& detail,
                                          const std::optional<double>& progress,
                                          const std::optional<std::string>& agent) {
  EditorStatus status{phase, detail, progress, agent, store::now()};
  store_.database().write([&](Database& db) {
    DirectingValues::setValue(db, "editorStatus", status);
    DirectingValues::appendEvent(db, "editor.status", DirectingValues::currentRevision(db), phase);
  });
}

DirectingState DirectingStateStore::updateFinishing(const std::vector<FinishingItem>& items) {
  return updateDirectingState("Updated finishing", [&](DirectingState& state) {
    std::vector<FinishingItem> list = state.checklist();
    for (const FinishingItem& item : items) {
      // The search covers items appended earlier in this call, so two new items with the same id
      // end as one, the later winning.
      auto it = std::find_if(list.begin(), list.end(), [&](const FinishingItem& f) { return f.id == item.id; });
      if (it != list.end())
        *it = item;
      else
        list.push_back(item);
    }
    state.finishing = std::move(list);
  });
}

DirectingState DirectingStateStore::saveCredits(const std::string& credits) {
  // Trimmed before counting, so blank text is refused and outer spaces don't use up the limit.
  const std::string text = text::trimmed(credits);
  if (text.empty() || text::graphemeCount(text) > 2000)
    throw KorvessanError("invalid_credits", "Write the credits in 1 to 2,000 characters.");
  return updateDirectingState("Wrote the credits", [&](DirectingState& state) { state.write(text); });
}

LicenseFile DirectingStateStore::addLicense(const std::filesystem::path& from) {
  namespace fs = std::filesystem;
  const fs::path folder = store_.url() / "Licenses";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) store::throwFileError("make", folder, ec.value());

  const std::string original = from.filename().string();
  const std::string stem = from.stem().string();
  const std::string extension = from.extension().string();  // with its dot
  std::string name = original;
  // The link itself is looked at, not its target, so a dangling link still counts as a taken name.
  // With "Terms.pdf" taken the copy becomes "Terms 2.pdf", then "Terms 3.pdf".
  for (int64_t n = 2; fs::exists(fs::symlink_status(folder / name)); ++n)
    name = stem + " " + std::to_string(n) + extension;
  const fs::path copy = folder / name;
  // Never over an existing file: a name taken meanwhile fails rather than overwrite.
  if (!fs::copy_file(from, copy, fs::copy_options::none, ec) || ec)
    store::throwFileError("copy", from, ec ? ec.value() : EEXIST);

  LicenseFile license{"Licenses/" + name, original, store::now()};
  try {
    updateDirectingState("Added the license " + original, [&](DirectingState& state) { state.add(license); });
  } catch (...) {
    // Removal reports into ec instead of throwing, so the failure passed on is the one that
    // stopped the write.
    fs::remove(copy, ec);
    throw;
  }
  return license;
}

}  // namespace korvessan
