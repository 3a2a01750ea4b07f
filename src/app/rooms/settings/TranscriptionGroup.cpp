/*
 * Lets the director pick the transcription engine and Whisper model, and puts their state into
 * words. Both choices live in the shared settings, not in members, so the getters read them each
 * time and PreferenceSignals reports changes made elsewhere. check() looks for the program, ffmpeg
 * and the downloaded models on a thread of its own, then posts its findings to the application's
 * thread. The setup row, the copied command and the detail texts are built from those findings by
 * static functions that take the state as arguments.
 */
#include "app/rooms/settings/TranscriptionGroup.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/rooms/settings/StoragePaneModel.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <thread>

namespace korvessan {

namespace {

constexpr std::string_view engineKey = "transcriptionEngine";
constexpr std::string_view modelKey = "whisperModel";

// The first entry in the shared list is both the default model and the one modelDetail() describes
// as nearly as accurate as Large v3, so the order of that list matters.
std::string firstModel() {
  return std::string(SharedSettings::whisperModels[0].id);
}

// A model named by its folder, as mlx-whisper takes one, not by its name on the hub.
bool namesFolder(const std::string& model) {
  // Only the beginning decides, because a hub name such as "mlx-community/whisper-large-v3-turbo"
  // contains a slash too.
  return model.starts_with("/") || model.starts_with("~/") || model.starts_with("./") || model.starts_with("../");
}

// The download sizes shown beside the models.
std::string size(const std::string& model) {
  if (model == "mlx-community/whisper-large-v3-turbo") return "1.6 GB";
  if (model == "mlx-community/whisper-large-v3-mlx") return "3.1 GB";
  // An empty size tells modelDetail() to leave the figure out of its sentence.
  return "";
}

}  // namespace

TranscriptionGroup::TranscriptionGroup(QObject* parent) : QObject(parent) {
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, [this](const QString& key) {
    // data() is read as a C string here, which works because both keys are views of whole string
    // literals and so end in a null.
    if (key == QLatin1String(engineKey.data()) || key == QLatin1String(modelKey.data())) Q_EMIT changed();
  });
}

void TranscriptionGroup::setPreview(bool on) {
  if (preview_ == on) return;
  preview_ = on;
  Q_EMIT changed();
}

void TranscriptionGroup::setApp(QObject* app) {
  app_ = app;
  Q_EMIT changed();
}

QString TranscriptionGroup::engine() const {
  // "apple" is the stored value of the on-device engine, which engineOptions() titles "On-device".
  // It also stands in when nothing is stored.
  return q(SharedSettings::defaults()->text(engineKey).value_or("apple"));
}

void TranscriptionGroup::setEngine(const QString& value) {
  // An unset key reads as its default, so picking the default while nothing is stored writes
  // nothing.
  if (preview_ || value == engine()) return;
  AppPreferences::setShared(engineKey, SettingsStore::Value(value.toStdString()));
  Q_EMIT changed();
}

QString TranscriptionGroup::model() const {
  return q(SharedSettings::defaults()->text(modelKey).value_or(firstModel()));
}

void TranscriptionGroup::setModel(const QString& value) {
  if (preview_ || value == model()) return;
  AppPreferences::setShared(modelKey, SettingsStore::Value(value.toStdString()));
  Q_EMIT changed();
}

std::string TranscriptionGroup::engineDetail(const std::string& engine) {
  if (engine == "whisper")
    return "Whisper on this computer\u2019s processor. It tidies speech, so false starts and repeated lines can "
           "drop out.";
  return "On this computer, with the wav2vec2 speech model (pocketsphinx until it\u2019s downloaded). The fastest, "
         "and it keeps false starts, which helps find retakes.";
}

std::string TranscriptionGroup::engineDetail(const std::string& engine, const std::optional<std::string>& refused) {
  // The refusal concerns the on-device speech model, so it has no bearing on Whisper. It takes the
  // place of the usual text and is followed by another sentence, so it must be a full sentence
  // itself.
  if (engine == "whisper" || !refused) return engineDetail(engine);
  return *refused + " It keeps false starts, which helps find retakes.";
}

QString TranscriptionGroup::engineDetail() const {
  return q(engineDetail(engine().toStdString(), preview_ ? std::nullopt : speechRefused_));
}

std::string TranscriptionGroup::modelDetail(const std::string& model, bool downloaded) {
  // On the processor even Whisper tiny, the smallest, hears about 1.3x real
  // time (bench/speech.cpp); the versions offered are far larger.
  bool listed = false;
  for (const auto& m : SharedSettings::whisperModels) listed = listed || m.id == model;
  // An unlisted "/models/mine" that isn't found reads "Uses /models/mine, a version this list
  // doesn't offer. Its folder holds no model Whisper can read."
  const std::string lead = model == firstModel()
                               ? "Slower than real time on the processor. Nearly as accurate as Large v3."
                           : listed ? "Slower still on the processor, and a little more accurate."
                                    : "Uses " + model + ", a version this list doesn\u2019t offer.";
  const std::string bytes = size(model);
  // With a known size this ends in "Downloaded · 1.6 GB."; without one, just "Downloaded."
  if (downloaded) return lead + (bytes.empty() ? " Downloaded." : " Downloaded \u00B7 " + bytes + ".");
  // A folder is read where it is and never downloads.
  if (namesFolder(model)) return lead + " Its folder holds no model Whisper can read.";
  return lead + (bytes.empty() ? " Downloads" : " Downloads " + bytes) + " the first time it\u2019s used.";
}

QString TranscriptionGroup::modelDetail() const {
  const std::string m = model().toStdString();
  // The two kinds get their answer differently: an offered model counts as downloaded only once a
  // check has found it, while any other is looked up on disk each time this is read.
  bool listed = false;
  for (const auto& offered : SharedSettings::whisperModels) listed = listed || offered.id == m;
  // A model of the director's own, a folder most often, is looked at where
  // it is named; the offered ones by the check.
  const bool downloaded = preview_ ? m == firstModel()
                          : listed ? downloaded_.count(m) > 0
                                   : WhisperTranscriber::isDownloaded(m);
  return q(modelDetail(m, downloaded));
}

TranscriptionGroup::Row TranscriptionGroup::setupRow(Setup state, const std::string& path) {
  // There is no default label, so the compiler can warn when a new state has no row.
  switch (state) {
    case Setup::checking:
      return {"mlx-whisper", "Looking for it on this computer\u2026"};
    case Setup::missing:
      return {
          "mlx-whisper isn\u2019t installed",
          "Copy Command gives a line for a terminal: Debian\u2019s python3-venv, then mlx-whisper for the processor in "
          "a folder of its own, about 150 MB to fetch. Until then, the on-device engine transcribes."};
    case Setup::needsFFmpeg:
      return {"Whisper needs ffmpeg",
              "Install it in a terminal with sudo apt install ffmpeg. Until then, the on-device engine transcribes."};
    case Setup::ready:
      return {"mlx-whisper", path};
  }
  return {};
}

std::string TranscriptionGroup::command(Setup state) {
  if (state == Setup::missing) return WhisperTranscriber::installCommand();
  if (state == Setup::needsFFmpeg) return "sudo apt install ffmpeg";
  // Nothing to run while checking or once ready; copyCommand() takes the empty string as a sign to
  // do nothing.
  return "";
}

QString TranscriptionGroup::setupName() const {
  switch (setup_) {
    case Setup::checking:
      return "checking";
    case Setup::missing:
      return "missing";
    case Setup::needsFFmpeg:
      return "needsFFmpeg";
    case Setup::ready:
      return "ready";
  }
  return "checking";
}

QString TranscriptionGroup::setupLabel() const {
  return q(setupRow(setup_, path_).label);
}

QString TranscriptionGroup::setupDetail() const {
  // Shortened for display only, for example to "~/.local/bin/mlx_whisper"; path_ keeps the full
  // path.
  return q(setupRow(setup_, StoragePaneModel::withTilde(path_, QDir::homePath().toStdString())).detail);
}

QVariantList TranscriptionGroup::engineOptions() const {
  // The values are what setEngine() stores and engineDetail() compares, so they can't be changed
  // without regard to settings already saved.
  return {QVariantMap{{"value", "apple"}, {"title", "On-device"}},
          QVariantMap{{"value", "whisper"}, {"title", "Whisper"}}};
}

QVariantList TranscriptionGroup::modelOptions() const {
  QVariantList out;
  for (const auto& m : SharedSettings::whisperModels)
    out.push_back(QVariantMap{{"value", q(std::string(m.id))}, {"title", q(std::string(m.name))}});
  return out;
}

void TranscriptionGroup::check() {
  // A preview shows a finished setup at once and starts no thread, so it looks the same whatever
  // is installed.
  if (preview_) {
    setup_ = Setup::ready;
    path_ = QDir::homePath().toStdString() + "/.local/bin/mlx_whisper";
    Q_EMIT changed();
    return;
  }
  // A count and not a flag, since checks can overlap: after two calls it is 2, and it returns to 0
  // only when both have reported.
  ++pending_;
  QPointer<TranscriptionGroup> self(this);
  // The thread is detached and nobody waits for it, so it captures just the QPointer and gathers
  // its findings in locals, without touching the group.
  std::thread([self] {
    const auto program = WhisperTranscriber::executable();
    const bool ffmpeg = WhisperTranscriber::ffmpeg().has_value();
    std::set<std::string> downloaded;
    for (const auto& m : SharedSettings::whisperModels)
      if (WhisperTranscriber::isDownloaded(std::string(m.id))) downloaded.insert(std::string(m.id));
    // Asked whichever engine is chosen, so the on-device text is already right when the director
    // switches to it.
    std::optional<std::string> refused = LocalTranscriber::refusedModel("en-US");
    // Back on the main thread, where the group may have gone meanwhile.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, program, ffmpeg, downloaded, refused] {
      if (!self) return;
      --self->pending_;
      self->speechRefused_ = refused;
      // The program comes first: with both it and ffmpeg absent the state is missing, and
      // needsFFmpeg shows only at a check that finds the program.
      self->setup_ = !program ? Setup::missing : !ffmpeg ? Setup::needsFFmpeg : Setup::ready;
      self->path_ = program ? program->string() : "";
      self->downloaded_ = downloaded;
      Q_EMIT self->changed();
    });
  }).detach();
}

void TranscriptionGroup::copyCommand() {
  const std::string text = command(setup_);
  // Leaves the clipboard as it was when there is no command to copy.
  if (text.empty()) return;
  // The cast gives null when no app was set, when it has been destroyed or when it is of another
  // type; nothing is copied then.
  if (auto* app = qobject_cast<AppModel*>(app_.data())) app->platform().setClipboard(text);
}

}  // namespace korvessan
