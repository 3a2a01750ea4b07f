#pragma once

// The Engines pane's "Transcription" group: which engine transcribes new
// footage (the on-device one or Whisper through mlx-whisper) and which
// Whisper model, both in the shared file the transcriber reads, and whether
// mlx-whisper and ffmpeg are here. Looking for the programs and the model
// files runs on a worker; the last answer stays shown until the next.

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <set>
#include <string>

namespace korvessan {

class TranscriptionGroup : public QObject {
  Q_OBJECT
  // A still: a fixed ready state, the first model downloaded, nothing stored.
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  // The application model, for the clipboard.
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
  Q_PROPERTY(QString engine READ engine WRITE setEngine NOTIFY changed)
  Q_PROPERTY(QString model READ model WRITE setModel NOTIFY changed)
  Q_PROPERTY(QString engineDetail READ engineDetail NOTIFY changed)
  Q_PROPERTY(QString modelDetail READ modelDetail NOTIFY changed)
  // "checking", "missing", "needsFFmpeg" or "ready".
  Q_PROPERTY(QString setup READ setupName NOTIFY changed)
  Q_PROPERTY(QString setupLabel READ setupLabel NOTIFY changed)
  Q_PROPERTY(QString setupDetail READ setupDetail NOTIFY changed)
  // [{value, title}]
  Q_PROPERTY(QVariantList engineOptions READ engineOptions CONSTANT)
  Q_PROPERTY(QVariantList modelOptions READ modelOptions CONSTANT)

public:
  enum class Setup { checking, missing, needsFFmpeg, ready };
  struct Row {
    std::string label;
    std::string detail;
    friend bool operator==(const Row&, const Row&) = default;
  };

  explicit TranscriptionGroup(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool on);
  QObject* app() const { return app_.data(); }
  void setApp(QObject* app);
  QString engine() const;
  void setEngine(const QString& value);
  QString model() const;
  void setModel(const QString& value);
  QString engineDetail() const;
  QString modelDetail() const;
  Setup setup() const { return setup_; }
  QString setupName() const;
  QString setupLabel() const;
  QString setupDetail() const;
  QVariantList engineOptions() const;
  QVariantList modelOptions() const;

  // Looks for the programs on a worker; the answer arrives on this thread.
  Q_INVOKABLE void check();
  // The install command of what is missing, on the clipboard.
  Q_INVOKABLE void copyCommand();
  // A check is under way.
  bool checking() const { return pending_ > 0; }

  // The model row's detail for a model id.
  static std::string modelDetail(const std::string& model, bool downloaded);
  // The set-up row's label and detail; `path` (home as "~") only when ready.
  static Row setupRow(Setup state, const std::string& path);
  // What the copy button of a state puts on the clipboard; empty when it has none.
  static std::string command(Setup state);
  static std::string engineDetail(const std::string& engine);
  // The same, saying so when the hub refused the on-device engine's model.
  static std::string engineDetail(const std::string& engine, const std::optional<std::string>& refused);

Q_SIGNALS:
  void changed();

private:
  bool preview_ = false;
  QPointer<QObject> app_;
  Setup setup_ = Setup::checking;
  std::string path_;
  std::set<std::string> downloaded_;
  std::optional<std::string> speechRefused_;
  int pending_ = 0;
};

}  // namespace korvessan
