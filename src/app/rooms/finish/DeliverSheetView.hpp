#pragma once

// What the Deliver sheet's view reads and does: a DeliverSheet made fresh
// for each opening, re-read after every change of the film or the sheet.

#include "app/rooms/finish/DeliverSheet.hpp"
#include "app/rooms/finish/LockViews.hpp"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvessan {

class DeliverSheetView : public FilmFollower {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
  Q_PROPERTY(QString formatLine READ formatLine NOTIFY changed)
  // Each row: id, name, spec, estimate, on, enabled, art, accessible.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool showsSize READ showsSize NOTIFY changed)
  Q_PROPERTY(QString footageLabel READ footageLabel NOTIFY changed)
  Q_PROPERTY(QString cutLabel READ cutLabel NOTIFY changed)
  Q_PROPERTY(QString sizeChoice READ sizeChoice WRITE setSizeChoice NOTIFY changed)
  Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY changed)
  Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed)
  Q_PROPERTY(bool desktopLink READ desktopLink NOTIFY changed)
  Q_PROPERTY(QString footLine READ footLine NOTIFY changed)
  Q_PROPERTY(bool tooBig READ tooBig NOTIFY changed)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
  Q_PROPERTY(bool canDeliver READ canDeliver NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  // blocked, editor, sound, soundWords, setTo, setToEnabled, framing, progress.
  Q_PROPERTY(QVariantMap warnings READ warnings NOTIFY changed)
  // The folder menu's titles: the default folder, then the recent ones.
  Q_PROPERTY(QStringList folderTitles READ folderTitles NOTIFY changed)
public:
  explicit DeliverSheetView(QObject* parent = nullptr);
  QString title() const;
  QString accessibilityLabel() const;
  QString formatLine() const;
  QVariantList rows() const;
  bool showsSize() const;
  QString footageLabel() const;
  QString cutLabel() const;
  QString sizeChoice() const;
  void setSizeChoice(const QString& value);
  QString folderLabel() const;
  QString folderPath() const;
  bool desktopLink() const;
  QString footLine() const;
  bool tooBig() const;
  QString confirmTitle() const;
  bool canDeliver() const;
  bool running() const;
  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void toggleDesktopLink();
  Q_INVOKABLE void deliver();
  Q_INVOKABLE void close();
  QVariantMap warnings() const;
  QStringList folderTitles() const;
  Q_INVOKABLE void pickFolder(int index);
  Q_INVOKABLE void chooseFolder();
  // When the sheet shows: the caption lines, then the sound and framing check.
  Q_INVOKABLE void appear();
  // Sets the mix to the loudness target, then checks again.
  Q_INVOKABLE void level();
  // The sheet's state as the view has it, for what the steps leave; the
  // levelling holds it too, so it outlasts a sheet closed meanwhile.
  std::shared_ptr<DeliverSheet> state() const {
    sheet();
    return sheet_;
  }

private:
  DeliverSheet* sheet() const;
  // The check of `film` into `into`, then `then` on the main thread;
  // `view` hears of the answer while it is there.
  static void runCheck(FilmModel& film, std::shared_ptr<DeliverSheet> into, QPointer<DeliverSheetView> view,
                       std::function<void()> then);
  mutable std::shared_ptr<DeliverSheet> sheet_;
  FilmModel* madeFor_ = nullptr;
};

}  // namespace korvessan
