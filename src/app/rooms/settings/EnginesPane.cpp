#include "app/rooms/settings/EnginesPane.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorProgramsWatch.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmRunsLink.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/rooms/settings/TranscriptionGroup.hpp"
#include "core/support/ByteFormat.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/runs/EditorStopActions.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvessan {

namespace {

std::string shared(std::string_view key, const std::string& fallback) {
  return SharedSettings::defaults()->text(key).value_or(fallback);
}

}  // namespace

namespace {

// The facts last read in this process: a pane shown again draws its rows at
// once, and its own look only brings them up to date.
std::optional<MacFacts>& lastFacts() {
  static std::optional<MacFacts> facts;
  return facts;
}

// The looks at this computer under way, each on a thread of its own (a
// Python is started and the keyring asked, seconds at worst). Every one is
// joined as the application object goes, before anything the exit tears
// down, so none reads the tiers, the settings or the application after
// them; what a look finds once the application has begun to go is dropped.
class FactReads {
public:
  static FactReads& shared() {
    // Never freed: its threads may still be asked for as the exit begins.
    static auto* reads = new FactReads;
    return *reads;
  }

  void start(QPointer<ThisMacGroup> group, int read) {
    std::lock_guard guard(lock_);
    // Looks that have ended are joined here; the rest as the application goes.
    std::erase_if(threads_, [](Look& look) {
      if (!look.ended->load()) return false;
      look.thread.join();
      return true;
    });
    if (!joinedAtExit_) {
      qAddPostRoutine(&FactReads::endAll);
      joinedAtExit_ = true;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([this, group, read, ended] {
                          MacFacts facts = MacFacts::read();
                          {
                            std::lock_guard told(lock_);
                            if (!ending_)
                              QMetaObject::invokeMethod(QCoreApplication::instance(), [group, read, facts] {
                                lastFacts() = facts;
                                // Only the latest look counts; the group may have gone meanwhile.
                                if (group && read == group->reads()) group->setFacts(facts);
                              });
                          }
                          ended->store(true);
                        }),
                        ended});
  }

private:
  struct Look {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  // Called as the application object is destroyed, while it still is one.
  static void endAll() {
    FactReads& reads = shared();
    std::vector<Look> looks;
    {
      std::lock_guard guard(reads.lock_);
      reads.ending_ = true;
      reads.joinedAtExit_ = false;
      looks.swap(reads.threads_);
    }
    // A look still under way once the seconds one takes are past waits on a
    // program that won't answer (a Python hung on its install test): the
    // programs still running are stopped, as the ending stops them just
    // after, until it has ended. A quit never waits on one for good.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (Look& look : looks) {
      while (!look.ended->load()) {
        if (std::chrono::steady_clock::now() >= patience) ChildProcesses::stopAll(ChildProcesses::firmly);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      look.thread.join();
    }
    std::lock_guard guard(reads.lock_);
    reads.ending_ = false;
  }

  std::mutex lock_;
  std::vector<Look> threads_;
  bool ending_ = false;
  bool joinedAtExit_ = false;
};

}  // namespace

ThisMacGroup::ThisMacGroup(QObject* parent) : QObject(parent), facts_(lastFacts()) {
  // The advice follows the programs found, the settings and the film's choice.
  connect(&EditorProgramsWatch::instance(), &EditorProgramsWatch::changed, this, &ThisMacGroup::changed);
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, &ThisMacGroup::changed);
}

void ThisMacGroup::setPreview(bool on) {
  if (preview_ == on) return;
  preview_ = on;
  // A still shows its own sample facts, never this machine's.
  if (on) facts_.reset();
  Q_EMIT changed();
}

QObject* ThisMacGroup::app() const {
  return app_.data();
}

void ThisMacGroup::setApp(QObject* app) {
  auto* model = qobject_cast<AppModel*>(app);
  if (model == app_) return;
  if (app_) disconnect(app_, nullptr, this, nullptr);
  app_ = model;
  if (model) connect(model, &AppModel::filmChanged, this, &ThisMacGroup::followFilm);
  followFilm();
}

void ThisMacGroup::followFilm() {
  disconnect(filmLink_);
  if (auto* f = film())
    filmLink_ = connect(&f->runsLink(), &FilmRunsLink::editorRunsChanged, this, &ThisMacGroup::changed);
  Q_EMIT changed();
}

FilmModel* ThisMacGroup::film() const {
  return app_ ? app_->film() : nullptr;
}

void ThisMacGroup::setFacts(const MacFacts& facts) {
  facts_ = facts;
  Q_EMIT changed();
}

void ThisMacGroup::appear() {
  const int read = ++reads_;
  if (preview_) {
    setFacts(MacFacts::preview());
    return;
  }
  FactReads::shared().start(QPointer<ThisMacGroup>(this), read);
}

EditorRunsOn ThisMacGroup::editorNow() const {
  if (auto* f = film(); f && f->runs().choice()) return *f->runs().choice();
  return EditorSetup::runsOn(applicationEditorPrograms());
}

EngineAdvice::Current ThisMacGroup::current() const {
  if (preview_) return {"thisMac", "standard", "apple"};
  const uint64_t memory = facts_ ? facts_->memory : SharedSettings::physicalMemory();
  return {shared(SharedSettings::IndexKey::engine, "thisMac"),
          shared(SharedSettings::IndexKey::detail, SharedSettings::defaultLookDetail(memory)),
          shared("transcriptionEngine", "apple")};
}

namespace {

std::set<EditorProgram::Value> installedPrograms() {
  std::set<EditorProgram::Value> installed;
  for (EditorProgram p : applicationEditorPrograms().installed()) installed.insert(p);
  return installed;
}

}  // namespace

std::optional<EngineAdvice> ThisMacGroup::advice() const {
  if (!facts_) return std::nullopt;
  const std::set<EditorProgram::Value> installed = installedPrograms();
  const std::string claude = EditorStopActions::installCommand(
      EditorProgram::claudeCode, EditorStopActions::claudeInstaller(AppPreferences::text("claudeInstaller")));
  return EngineAdvice::advise(*facts_, editorNow(), installed, claude);
}

std::string ThisMacGroup::factsLine(const MacFacts& facts) {
  return std::to_string(facts.memory >> 30) + " GB memory \u00B7 " + ByteFormat::storage(facts.freeBytes) +
         " free on " + facts.volume;
}

QString ThisMacGroup::chip() const {
  return facts_ ? q(facts_->chip) : QString();
}

QString ThisMacGroup::factsDetail() const {
  return facts_ ? q(factsLine(*facts_)) : QString();
}

QVariantList ThisMacGroup::missing() const {
  QVariantList out;
  if (const auto a = advice())
    for (const auto& m : a->missing)
      out.push_back(
          QVariantMap{{"label", q(m.name + " isn\u2019t installed")}, {"why", q(m.why)}, {"command", q(m.command)}});
  return out;
}

QString ThisMacGroup::recommended() const {
  if (const auto a = advice()) return q(a->recommendedDetail(a->differences(current(), editorNow())));
  // Until the look ends: as many lines as the advice will have, so the
  // groups below stand where they will stay. Who edits needs no look.
  std::string lines = "Looking at footage: \u2026\nTranscription: \u2026";
  if (EngineAdvice::advisedEditor(editorNow(), installedPrograms())) lines += "\nEditor: \u2026";
  return q(lines);
}

bool ThisMacGroup::differs() const {
  const auto a = advice();
  return a && a->differences(current(), editorNow()).any;
}

void ThisMacGroup::use() {
  const auto a = advice();
  if (preview_ || !a) return;
  const EditorRunsOn now = editorNow();
  AppPreferences::setShared(SharedSettings::IndexKey::engine,
                            SettingsStore::Value(std::string(SharedSettings::rawValue(a->lookEngine))));
  if (a->lookDetail) AppPreferences::setShared(SharedSettings::IndexKey::detail, SettingsStore::Value(*a->lookDetail));
  AppPreferences::setShared("transcriptionEngine",
                            SettingsStore::Value(std::string(transcriptionEngineName(a->transcription))));
  if (a->editor && *a->editor != now) {
    if (auto* f = film()) {
      f->editor().chooseEditor(*a->editor);
      f->refresh(true);
    } else {
      EditorSetup::put(applicationEditorPrograms(), "editorRunsOn",
                       SettingsStore::Value(std::string(rawValue(*a->editor))));
    }
  }
  Q_EMIT changed();
}

void ThisMacGroup::copyCommand(const QString& command) {
  if (command.isEmpty()) return;
  PlatformServices* platform = app_ ? &app_->platform() : nullptr;
  if (auto* f = film(); f && f->platform) platform = f->platform;
  if (platform) platform->setClipboard(command.toStdString());
}

namespace EnginesPane {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ThisMacGroup>("Korvessan.Settings", 1, 0, "ThisMacGroupModel");
  qmlRegisterType<TranscriptionGroup>("Korvessan.Settings", 1, 0, "TranscriptionGroupModel");
}

}  // namespace EnginesPane

}  // namespace korvessan
