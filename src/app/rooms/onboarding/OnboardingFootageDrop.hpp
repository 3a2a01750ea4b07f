#pragma once

// The footage and script drop step: what its zones say, and bringing in what
// is dropped, chosen or taken from a camera card. Every file is sorted by
// `FootageFiles`; footage goes to the film's onboarding session, a script to
// the script import.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
struct FootagePlace;

namespace OnboardingFootageDrop {

// The footage zone's title: the drag's count while one is over it, else the
// files waiting to come in.
std::string title(bool targeted, std::optional<int> dragCount, size_t pending);
// Its message: the rejection, the invitation, or what the waiting files give.
std::string message(bool rejected, size_t pending, const std::map<std::string, FootagePlace>& places);
// The footer's import line for the "footageImport" preference.
std::string importNote(const std::optional<std::string>& footageImport);

enum class Brought { footage, script, rejected };

}  // namespace OnboardingFootageDrop

class OnboardingDropModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(bool targeted READ targeted WRITE setTargeted NOTIFY changed)
  Q_PROPERTY(bool rejected READ rejected NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString footer READ footer NOTIFY changed)
  Q_PROPERTY(QString importNote READ importNote NOTIFY changed)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
  Q_PROPERTY(bool preview READ preview NOTIFY changed)
  Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)
public:
  explicit OnboardingDropModel(QObject* parent = nullptr);
  QObject* film() const;
  void setFilm(QObject* film);
  bool targeted() const { return targeted_; }
  // Entering clears the count until the drag's files are counted.
  void setTargeted(bool value);
  bool rejected() const { return rejected_; }
  QString title() const;
  QString message() const;
  QString footer() const;
  QString importNote() const;
  // [{title, url}] of the connected camera cards, as last read: afresh at
  // every change of the page and every second while it stands, so a card
  // connected after the page opened is offered.
  QVariantList cards() const { return cards_; }
  // Where the cards are read from: the mount table and the kernel's devices.
  void readCardsFrom(std::filesystem::path mountTable, std::filesystem::path sys);
  bool preview() const;
  // Something over the page keeps its own Escape: a sheet, the editor's
  // popover, the command menu or the shortcuts.
  bool covered() const;

  // Counts the footage of a drag still over the zone.
  Q_INVOKABLE void count(const QList<QUrl>& urls);
  // "footage", "script" or "rejected".
  Q_INVOKABLE QString bring(const QList<QUrl>& urls, bool wait);
  Q_INVOKABLE void chooseScript(const QString& kind);
  // The folder panel for footage, the window's own as every footage panel's.
  Q_INVOKABLE void chooseFolder();
  // The files panel beside it, which takes several files at once: the
  // desktop's panels take either files or one folder, never both.
  Q_INVOKABLE void chooseFiles();
  Q_INVOKABLE void editBrief();

  OnboardingFootageDrop::Brought bringPaths(const std::vector<std::filesystem::path>& urls, bool wait);
  std::optional<int> dragCount() const { return dragCount_; }

Q_SIGNALS:
  void changed();
  void cardsChanged();
  void coveredChanged();
  // A rejected bring: the zone shakes unless the desktop reduces motion.
  void shake();

private:
  QPointer<FilmModel> film_;
  bool targeted_ = false;
  std::optional<int> dragCount_;
  bool rejected_ = false;
  QMetaObject::Connection following_[6];
  std::filesystem::path mountTable_ = "/proc/self/mountinfo";
  std::filesystem::path sys_ = "/sys";
  QVariantList cards_;
  QTimer cardsRead_;
  void readCards();
  void choose(bool folder);
};

}  // namespace korvessan
