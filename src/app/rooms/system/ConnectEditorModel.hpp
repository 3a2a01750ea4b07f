#pragma once

// The popover's page for connecting an agent of the director's own: the MCP
// configuration to add, and buttons that copy it, the Claude Code command and
// the request to paste once the agent is connected. Each press marks its
// button "Copied" for 1.6 s; only the last pressed button is marked.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace korvessan {

class FilmModel;
class PlatformServices;

class ConnectEditorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QString mcpConfig READ mcpConfig NOTIFY changed)
  Q_PROPERTY(bool bundled READ bundled NOTIFY changed)
  Q_PROPERTY(QString notBundledNote READ notBundledNote CONSTANT)
  // A film open with its store: the request to paste can be made.
  Q_PROPERTY(bool offersRequest READ offersRequest NOTIFY changed)
  // The title of the button pressed last while its mark shows, else empty.
  Q_PROPERTY(QString copied READ copied NOTIFY copiedChanged)

public:
  static constexpr int markMilliseconds = 1600;
  static constexpr const char* copyConfiguration = "Copy configuration";
  static constexpr const char* copyClaudeCommand = "Copy Claude Code command";
  static constexpr const char* copyRequest = "Copy request for your editor";

  // Runs `task` after `milliseconds` on the main thread; tests give their own.
  using Scheduler = std::function<void(int milliseconds, std::function<void()> task)>;

  explicit ConnectEditorModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QString mcpConfig() const;
  bool bundled() const;
  QString notBundledNote() const;
  bool offersRequest() const;
  QString copied() const { return copied_; }

  // Puts the button's text on the clipboard and marks it; an unknown title,
  // or the request without a film that can make it, does nothing.
  Q_INVOKABLE void copy(const QString& title);
  // What the button with this title copies.
  QString textFor(const QString& title) const;

  void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
  // Where copies go when there is no film; the film's own desktop otherwise.
  void setPlatform(PlatformServices* platform) { platform_ = platform; }

Q_SIGNALS:
  void changed();
  void copiedChanged();

private:
  void setCopied(const QString& title);

  QPointer<FilmModel> film_;
  PlatformServices* platform_ = nullptr;
  QString copied_;
  Scheduler scheduler_;
};

}  // namespace korvessan
