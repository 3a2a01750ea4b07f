/*
 * Turns the lock rules of Locks and LockBar into values for QML and sends clicks back to them.
 * LockSheetView shows the checks made before picture lock and runs their fixes; LockStageView
 * shows one tile per lockable scene, with selection, hover and the unlock question. QML names
 * checks and tiles by id, and each action looks the id up again in a newly built list, so an
 * outdated id does nothing. The stage also listens to the film's FilmChanges object and moves that
 * connection whenever the film is replaced. At the end, the QML types of the finish room are
 * registered.
 */
#include "app/rooms/finish/LockViews.hpp"

#include "app/kit/MotionTransaction.hpp"
#include "app/kit/QtText.hpp"
#include "app/rooms/finish/DeliverSheetView.hpp"
#include "app/rooms/finish/FinishRoomView.hpp"

#include "app/models/ChangesFormat.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/Locks.hpp"
#include "core/model/PlainTime.hpp"

#include <QQmlEngine>

namespace korvessan {

namespace {

// Searches the same reduced list the tiles are made from, so passages are never found. It returns
// a copy, which stays valid while the lock actions change the film's strip.
std::optional<StripScene> tileNamed(const FilmModel& film, const QString& id) {
  for (const auto& s : LockBar::lockable(film.queries().stripScenes()).scenes)
    if (q(s.id) == id) return s;
  return std::nullopt;
}

}  // namespace

// --- The lock-picture sheet ---------------------------------------------------------------

QString LockSheetView::title() const {
  return film() ? q("Lock picture on " + Locks::sheetCutName(*film()) + "?") : QString();
}

QVariantList LockSheetView::checks() const {
  QVariantList out;
  if (!film()) return out;
  for (const auto& c : Locks::lockChecks(*film())) {
    const char* status = c.status == LockCheck::Status::ok     ? "ok"
                         : c.status == LockCheck::Status::fail ? "fail"
                                                               : "info";
    // The symbol follows the status, except that an info check may ask for the padlock through its
    // own icon. The scenes still open use this, while the length warning falls through to "info".
    const char* symbol = c.status == LockCheck::Status::ok     ? "checkmark"
                         : c.status == LockCheck::Status::fail ? "xmark"
                         : c.icon == "lock.fill"               ? "lock.fill"
                                                               : "info";
    const char* word = c.status == LockCheck::Status::ok     ? "Done"
                       : c.status == LockCheck::Status::fail ? "Open"
                                                             : "Note";
    // The spoken text starts with the status as a word, because the symbol alone says nothing to a
    // screen reader: "Open: 2 questions waiting". An empty fix title means there is no fix to
    // offer.
    out.push_back(QVariantMap{{"id", q(c.id)},
                              {"status", status},
                              {"symbol", symbol},
                              {"title", q(c.title)},
                              {"detail", q(c.detail.value_or(""))},
                              {"fix", c.fix ? q(c.fix->title) : QString()},
                              {"accessible", QString(word) + ": " + q(c.title)}});
  }
  return out;
}

bool LockSheetView::blocked() const {
  // Without a film the lock stays blocked. Otherwise one failed check is enough to block, and info
  // checks never do.
  if (!film()) return true;
  for (const auto& c : Locks::lockChecks(*film()))
    if (c.status == LockCheck::Status::fail) return true;
  return false;
}

QString LockSheetView::help() const {
  return film() ? q(Locks::lockHelp(*film())) : QString();
}

void LockSheetView::close() {
  // Sets nothing when no sheet is open, so closing twice causes no extra change.
  if (film() && film()->sheet()) film()->state().setSheet(std::nullopt);
}

void LockSheetView::lock() {
  if (film()) Locks::confirmLockPicture(*film());
}

void LockSheetView::fix(const QString& id) {
  if (!film()) return;
  // The checks are built anew, so the fix fits the film as it is now and not as it was when the
  // sheet was drawn.
  for (const auto& c : Locks::lockChecks(*film()))
    if (q(c.id) == id && c.fix) {
      // The action may close the sheet and switch rooms, so the method returns right after it
      // instead of reading on through checks made before that change.
      c.fix->action();
      return;
    }
}

// --- The lock stage -----------------------------------------------------------------------

QVariantList LockStageView::tiles() const {
  QVariantList out;
  if (!film()) return out;
  // The scenes come out in the order they first appear in the strip, and widths builds on the same
  // list. QML can therefore pair tile and width by index.
  const auto list = LockBar::lockable(film()->queries().stripScenes());
  for (const auto& s : list.scenes) {
    const bool locked = LockBar::isLocked(*film(), s);
    const std::string range = ChangesFormat::mmss(s.start) + "–" + ChangesFormat::mmss(s.end);
    out.push_back(QVariantMap{
        {"id", q(s.id)},
        {"label", q(s.label())},
        {"range", q(range)},
        {"locked", locked},
        {"art", q(footageArtName(s.art))},
        {"thumbnail", q(s.thumbnail.value_or(""))},
        {"tooltip", q(LockBar::tileTooltip(*film(), s))},
        {"accessible", q("Scene " + std::to_string(s.number) + ", " + s.title + ", " + ChangesFormat::mmss(s.start) +
                         " to " + ChangesFormat::mmss(s.end) + ", " + (locked ? "locked" : "not locked"))}});
  }
  return out;
}

QVariantList LockStageView::widths(double barWidth) const {
  QVariantList out;
  if (!film()) return out;
  for (double w : LockBar::tileWidths(LockBar::lockable(film()->queries().stripScenes()), barWidth)) out.push_back(w);
  return out;
}

QVariantMap LockStageView::pictureBox(double width, double height) const {
  const auto box = LockBar::pictureFit(width, height, aspect());
  return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

QString LockStageView::help() const {
  return film() ? q(LockBar::help(*film())) : QString();
}

QString LockStageView::hud() const {
  // Without a watched cut the name falls back to "Cut", so the line keeps its shape of name, dot
  // and playback position.
  if (!film()) return {};
  const auto cut = film()->queries().watchedCut();
  return q((cut ? cut->name : std::string("Cut")) + " · " + PlainTime::text(film()->playback().position()));
}

QString LockStageView::selected() const {
  return film() ? q(film()->changes().lockSceneID().value_or("")) : QString();
}

void LockStageView::setHovered(const QString& id) {
  // Hover events repeat, and changed makes every bound property be read again, so an unchanged id
  // is dropped here.
  if (hovered_ == id) return;
  hovered_ = id;
  Q_EMIT changed();
}

bool LockStageView::pictureLocked() const {
  return film() && film()->directing().pictureLocked;
}

bool LockStageView::confirming() const {
  // The question is open for as long as an unlock scene id is set; control sets it, and
  // confirmUnlock and cancelUnlock clear it.
  return film() && film()->changes().unlockSceneID().has_value();
}

QString LockStageView::unlockTitle() const {
  return film() ? q(LockBar::unlockTitle(*film())) : QString();
}

bool LockStageView::preparing() const {
  return film() && film()->playback().isPreparing();
}

double LockStageView::aspect() const {
  if (!film()) return 1920.0 / 1080.0;
  const auto sequence = film()->queries().sequence();
  if (!sequence) return 1920.0 / 1080.0;
  // The height is held to at least 1, which avoids a division by zero. A sequence of 1920 by 800
  // gives 2.4, and without a sequence the picture counts as 16 to 9.
  return double(sequence->width) / double(std::max<int64_t>(sequence->height, 1));
}

QString LockStageView::stillArt() const {
  if (!film()) return "dusk";
  // Takes the art of the scene under the playhead, and dusk where the strip has no scene at that
  // position.
  const auto scene = film()->queries().stripScene(film()->playback().position());
  return q(footageArtName(scene ? scene->art : FootageArt::dusk));
}

bool LockStageView::preview() const {
  return !film() || film()->isPreview();
}

// The stage's own state changes no derived value of the film: the selected
// scene, the anchor and the unlock question are followed one by one.
LockStageView::LockStageView(QObject* parent) : FilmFollower(parent) {
  connect(this, &FilmFollower::filmChanged, this, [this] {
    // Drops the links to the former film's changes first, or they would go on firing changed here.
    // following_ is a QPointer, so it is already null if that object was deleted in the meantime.
    if (following_) disconnect(following_, nullptr, this, nullptr);
    following_ = film() ? &film()->changes() : nullptr;
    if (!film()) return;
    // Each signal is linked straight to changed, so one emit reads the stage's properties again.
    // All three belong to the same class and have the same type, which lets them share one list.
    for (auto signal :
         {&FilmChanges::lockSceneIDChanged, &FilmChanges::lockAnchorIDChanged, &FilmChanges::unlockSceneIDChanged})
      connect(&film()->changes(), signal, this, &FilmFollower::changed);
  });
}

void LockStageView::select(const QString& id, bool shift) {
  if (!film()) return;
  // The optional holds its own copy of the scene, so the reference passed on outlives the changes
  // that select makes to the film.
  if (auto s = tileNamed(*film(), id)) LockBar::select(*film(), *s, shift);
}

void LockStageView::control(const QString& id) {
  if (!film()) return;
  if (auto s = tileNamed(*film(), id)) LockBar::lockControl(*film(), *s);
}

void LockStageView::confirmUnlock() {
  if (film()) LockBar::confirmUnlock(*film());
}

void LockStageView::cancelUnlock() {
  if (film()) film()->changes().setUnlockSceneID(std::nullopt);
}

void LockStageView::done() {
  if (!film()) return;
  // The flag is set inside the transaction so that what follows from it moves with the "glide"
  // motion.
  MotionTransaction::animate("glide", [this] { film()->changes().setLockingScenes(false); });
}

void LockStageView::togglePlayback() {
  if (film()) film()->playback().togglePlayback();
}

namespace Finish {

void registerTypes() {
  static bool done = false;
  // Later calls return at once, so more than one caller may ask for the registration.
  if (done) return;
  done = true;
  qmlRegisterType<LockSheetView>("Korvessan.Finish", 1, 0, "LockSheetView");
  qmlRegisterType<LockStageView>("Korvessan.Finish", 1, 0, "LockStageView");
  qmlRegisterType<DeliverSheetView>("Korvessan.Finish", 1, 0, "DeliverSheetView");
  qmlRegisterType<FinishRoomView>("Korvessan.Finish", 1, 0, "FinishRoomView");
}

}  // namespace Finish

}  // namespace korvessan
