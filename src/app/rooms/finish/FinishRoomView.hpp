#pragma once

// What the finish room's views read and do: the checklist with its header and
// rows, the delivery strip, the delivered panel and its file rows, and the
// director's steps on them. Re-read after every change of the film.

#include "app/rooms/finish/LockViews.hpp"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class FinishRoomView : public FilmFollower {
  Q_OBJECT
  Q_PROPERTY(bool showsDelivered READ showsDelivered NOTIFY changed)
  Q_PROPERTY(QString header READ header NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(double doneFraction READ doneFraction NOTIFY changed)
  Q_PROPERTY(QString listLabel READ listLabel NOTIFY changed)
  // Each row: id, title, detail, icon, accessible, editor, you, working bar
  // (showsBar, progress, agent) and the right part (see FinishingList::Right).
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QString selected READ selected WRITE select NOTIFY changed)
  Q_PROPERTY(bool showsStrip READ showsStrip NOTIFY changed)
  Q_PROPERTY(QString stripTitle READ stripTitle NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  // Each: id, name, phase ("queued", "writing", "done", "failed"), line, retry.
  Q_PROPERTY(QVariantList stripRows READ stripRows NOTIFY rowsChanged)
  Q_PROPERTY(QString deliveredTitle READ deliveredTitle NOTIFY changed)
  Q_PROPERTY(QString deliveredMeta READ deliveredMeta NOTIFY changed)
  // Each: path, url, name, sub, art, thumbnail, exists, index.
  Q_PROPERTY(QVariantList fileRows READ fileRows NOTIFY rowsChanged)
  // Each: id, name, message.
  Q_PROPERTY(QVariantList failedRows READ failedRows NOTIFY changed)
  Q_PROPERTY(QString openNotice READ openNotice NOTIFY changed)
  Q_PROPERTY(QString footer READ footer NOTIFY changed)
  Q_PROPERTY(bool preview READ preview NOTIFY changed)
public:
  explicit FinishRoomView(QObject* parent = nullptr);

  bool showsDelivered() const;
  QString header() const;
  QString countLine() const;
  double doneFraction() const;
  QString listLabel() const;
  QVariantList rows() const { return makeRows(); }
  QString selected() const { return selected_; }
  void select(const QString& id);
  bool showsStrip() const;
  QString stripTitle() const;
  bool running() const;
  QVariantList stripRows() const { return makeStripRows(); }
  QString deliveredTitle() const;
  QString deliveredMeta() const;
  QVariantList fileRows() const { return makeFileRows(); }
  QVariantList failedRows() const;
  QString openNotice() const;
  QString footer() const;
  bool preview() const;

  // The room's keys and the titlebar's.
  Q_INVOKABLE void openDeliver();
  Q_INVOKABLE void togglePlayback();
  // The checklist's steps.
  Q_INVOKABLE void tryAgain();
  Q_INVOKABLE void review();
  Q_INVOKABLE void showFiles();
  Q_INVOKABLE void unlockPicture();
  // The item popover: the credits to start from, and its primary action;
  // answers whether the popover closes.
  Q_INVOKABLE QString credits() const;
  Q_INVOKABLE QString primaryTitle(const QString& id) const;
  Q_INVOKABLE bool primary(const QString& id, const QString& text);
  // The delivery strip and the delivered panel.
  Q_INVOKABLE void stop();
  Q_INVOKABLE void retry(const QString& id);
  Q_INVOKABLE void backToChecklist();
  Q_INVOKABLE void deliverAgain();
  Q_INVOKABLE void reveal(const QString& path);
  Q_INVOKABLE void open(const QString& path);
  Q_INVOKABLE void copyPath(const QString& path);
  Q_INVOKABLE void announceDelivered();

Q_SIGNALS:
  // The lists told apart from the rest: a view's rows are made anew only
  // when what they show changed, so a row's open popover and the words typed
  // in it outlive the film's other changes.
  void rowsChanged();

private:
  void readRows();
  QVariantList makeRows() const;
  QVariantList makeStripRows() const;
  QVariantList makeFileRows() const;

  QString selected_;
  // What the views were last told.
  QVariantList rows_, stripRows_, fileRows_;
};

}  // namespace korvessan
