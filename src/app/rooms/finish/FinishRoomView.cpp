/*
 * Feeds the finish room's QML with plain values and lists read from the followed film, and passes
 * the user's steps back to it. Reads go through FinishingList, DeliveryStrip and DeliveredPanel,
 * which supply the wording and states, while this class turns their answers into QString,
 * QVariantMap and QVariantList. The inherited changed signal drives the simple properties and also
 * runs readRows, which sends rowsChanged when one of the three row lists differs from the last
 * comparison. With no film, the reads give empty or default values and the steps do nothing.
 */
#include "app/rooms/finish/FinishRoomView.hpp"

#include "app/kit/Announcer.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "app/rooms/finish/Locks.hpp"

#include <QUrl>

#include <filesystem>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Looks the item up in a freshly built list and returns a copy, so the caller can go on using it
// while its own steps change the film. An id that is no longer listed gives nullopt.
std::optional<FinishingItem> itemNamed(const FilmModel& film, const QString& id) {
  for (const auto& item : FinishingList::items(film))
    if (q(item.id) == id) return item;
  return std::nullopt;
}

// These words are what QML compares against, so they must stay in step with the phases named
// beside stripRows in the header. The return after the switch covers a value outside the enum.
const char* phaseName(Delivery::Phase phase) {
  switch (phase) {
    case Delivery::Phase::queued:
      return "queued";
    case Delivery::Phase::writing:
      return "writing";
    case Delivery::Phase::done:
      return "done";
    case Delivery::Phase::failed:
      return "failed";
  }
  return "queued";
}

}  // namespace

FinishRoomView::FinishRoomView(QObject* parent) : FilmFollower(parent) {
  // The connection is to the inherited signal, so an emit of changed from this class, as in
  // select, runs the comparison too.
  connect(this, &FilmFollower::changed, this, &FinishRoomView::readRows);
}

void FinishRoomView::readRows() {
  // The three lists are built together and share one signal, so a change in one of them makes QML
  // read all three again. The getters build their own lists; the stored copies serve this
  // comparison.
  QVariantList rows = makeRows(), strip = makeStripRows(), files = makeFileRows();
  if (rows == rows_ && strip == stripRows_ && files == fileRows_) return;
  // Stored before the signal goes out, so if a listener causes another change, that nested pass
  // compares with the newest lists and not the old ones.
  rows_ = std::move(rows);
  stripRows_ = std::move(strip);
  fileRows_ = std::move(files);
  Q_EMIT rowsChanged();
}

bool FinishRoomView::showsDelivered() const {
  return film() && FinishRoom::showsDelivered(*film());
}

QString FinishRoomView::header() const {
  return film() ? q(FinishingList::header(*film())) : QString();
}

QString FinishRoomView::countLine() const {
  return film() ? q(FinishingList::count(FinishingList::items(*film()))) : QString();
}

double FinishRoomView::doneFraction() const {
  if (!film()) return 0;
  const auto& items = FinishingList::items(*film());
  // An empty list gives 0 instead of dividing by zero; 3 done of 4 gives 0.75.
  return items.empty() ? 0 : double(FinishingList::done(items)) / double(items.size());
}

QString FinishRoomView::listLabel() const {
  if (!film()) return {};
  const auto& items = FinishingList::items(*film());
  return q("Finishing, " + std::to_string(FinishingList::done(items)) + " of " + std::to_string(items.size()) +
           " done");
}

QVariantList FinishRoomView::makeRows() const {
  QVariantList out;
  if (!film()) return out;
  for (const auto& item : FinishingList::items(*film())) {
    const auto right = FinishingList::right(*film(), item);
    const bool editor = FinishingList::by(item, "editor");
    // A bar needs all three: the item is working, it reports a progress number, and its right part
    // isn't stopped. A working item without a number therefore shows no bar.
    const bool bar = item.state == "working" && item.progress.has_value() && !right.stopped;
    // Each row carries the same keys, with progress at 0.0 when there is no bar, so QML never
    // meets an undefined value. The review help puts the title in lower case: "Color" becomes
    // "Watch the film with color applied".
    out.push_back(QVariantMap{
        {"id", q(item.id)},
        {"title", q(item.title)},
        {"detail", q(item.detail)},
        {"icon", q(FinishingList::icon(item.id))},
        {"accessible", q(FinishingList::accessible(item))},
        {"editor", editor},
        {"you", FinishingList::by(item, "you")},
        {"showsBar", bar},
        {"progress", bar ? *item.progress : 0.0},
        {"agent", editor},
        {"kind", q(right.kind)},
        {"chip", q(right.chip)},
        {"working", q(right.working)},
        {"review", right.review},
        {"reviewHelp",
         q("Watch the film with " + QString::fromStdString(item.title).toLower().toStdString() + " applied")},
        {"tryAgain", right.tryAgain},
        {"tryAgainOn", right.tryAgainOn},
        {"button", q(right.button)},
        {"buttonIcon", right.buttonIcon},
        {"deliver", q(right.deliver)},
        {"deliverText", q(right.text)},
    });
  }
  return out;
}

void FinishRoomView::select(const QString& id) {
  // Without this check, choosing the same row again would make each bound property be read anew.
  // The selection is no part of the rows, so a new one leaves rowsChanged silent.
  if (selected_ == id) return;
  selected_ = id;
  Q_EMIT changed();
}

bool FinishRoomView::showsStrip() const {
  return film() && DeliveryStrip::shown(film()->delivery());
}

QString FinishRoomView::stripTitle() const {
  return film() ? q(DeliveryStrip::title(film()->delivery())) : QString();
}

bool FinishRoomView::running() const {
  return film() && film()->delivery().isRunning();
}

QVariantList FinishRoomView::makeStripRows() const {
  QVariantList out;
  if (!film()) return out;
  // Retry is offered on a failed file only once the whole delivery has stopped, so a failure shows
  // no retry while other files are still being written.
  const bool runs = film()->delivery().isRunning();
  for (const auto& item : film()->delivery().items())
    out.push_back(QVariantMap{{"id", q(item.id)},
                              {"name", q(item.url.filename().string())},
                              {"phase", phaseName(item.state.phase)},
                              {"line", q(DeliveryStrip::line(item.state))},
                              {"retry", item.state.phase == Delivery::Phase::failed && !runs}});
  return out;
}

QString FinishRoomView::deliveredTitle() const {
  return film() ? q(DeliveredPanel::title(*film())) : QString();
}

QString FinishRoomView::deliveredMeta() const {
  return film() ? q(DeliveredPanel::meta(*film())) : QString();
}

QVariantList FinishRoomView::makeFileRows() const {
  QVariantList out;
  if (!film()) return out;
  // Every delivered file shows the same picture, the thumbnail of the strip's last scene. An empty
  // strip or a scene without a thumbnail gives an empty string.
  const auto strip = film()->queries().stripScenes();
  const QString thumbnail = strip.empty() || !strip.back().thumbnail ? QString() : q(*strip.back().thumbnail);
  size_t index = 0;
  for (const auto& file : film()->delivery().deliveredFiles()) {
    // With an error code, fs::exists answers false on a file system error instead of throwing out
    // of a property read.
    std::error_code ec;
    const QString path = q(file.string());
    out.push_back(QVariantMap{{"path", path},
                              {"url", QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)},
                              {"name", q(file.filename().string())},
                              {"sub", q(DeliveredPanel::subLine(*film(), file))},
                              {"art", q(footageArtName(DeliveredPanel::art(file, index)))},
                              {"thumbnail", thumbnail},
                              {"exists", film()->isPreview() || fs::exists(file, ec)},
                              {"index", int(index)}});
    ++index;
  }
  return out;
}

QVariantList FinishRoomView::failedRows() const {
  QVariantList out;
  if (!film()) return out;
  for (const auto& item : film()->delivery().failed())
    out.push_back(
        QVariantMap{{"id", q(item.id)}, {"name", q(item.url.filename().string())}, {"message", q(item.state.message)}});
  return out;
}

QString FinishRoomView::openNotice() const {
  return film() ? q(DeliveredPanel::openNotice(*film())) : QString();
}

QString FinishRoomView::footer() const {
  return film() ? q(DeliveredPanel::footer(*film())) : QString();
}

bool FinishRoomView::preview() const {
  // Having no film counts as a preview, so a caller that sees false can rely on a film being
  // there.
  return !film() || film()->isPreview();
}

void FinishRoomView::openDeliver() {
  if (film()) FinishRoom::openDeliver(*film());
}

void FinishRoomView::togglePlayback() {
  if (film()) film()->playback().togglePlayback();
}

void FinishRoomView::tryAgain() {
  if (film()) FinishingList::tryAgain(*film());
}

void FinishRoomView::review() {
  if (film()) FinishingList::review(*film());
}

void FinishRoomView::showFiles() {
  // Leaves the checklist for the delivered files; backToChecklist sets the same flag the other
  // way.
  if (film()) film()->delivery().setShowChecklist(false);
}

void FinishRoomView::unlockPicture() {
  if (film()) Locks::confirmUnlockPicture(*film(), film()->platform);
}

QString FinishRoomView::credits() const {
  return film() ? q(film()->directing().credits.value_or("")) : QString();
}

QString FinishRoomView::primaryTitle(const QString& id) const {
  return q(FinishingList::primaryTitle(id.toStdString()));
}

// The answer tells the popover whether to close. It is false only when no license file was chosen
// or there is no platform to ask with; a missing film or item closes it, since nothing is left to
// act on.
bool FinishRoomView::primary(const QString& id, const QString& text) {
  if (!film()) return true;
  FilmModel& f = *film();
  const auto item = itemNamed(f, id);
  if (!item) return true;
  // The item's id picks the action, and an id without a branch of its own is simply marked done.
  // The text is used for titles alone.
  if (item->id == "titles") {
    FinishingList::saveCredits(f, text.toStdString());
  } else if (item->id == "licenses") {
    if (!f.platform) return false;
    const auto chosen = f.platform->choosePath(PanelRequest(PanelRequest::Mode::openFile, "Add a license", "Add"));
    // A cancelled file panel keeps the popover open, so the user can try again.
    if (!chosen) return false;
    FinishingList::addLicense(f, *chosen);
  } else if (item->id == "captions") {
    FinishingList::namesAreRight(f, *item);
  } else {
    FinishingList::markDone(f, *item);
  }
  return true;
}

void FinishRoomView::stop() {
  if (film()) film()->delivery().stop();
}

void FinishRoomView::retry(const QString& id) {
  if (film()) film()->delivery().retry(id.toStdString());
}

void FinishRoomView::backToChecklist() {
  if (film()) film()->delivery().setShowChecklist(true);
}

void FinishRoomView::deliverAgain() {
  // The sheet is set only when it isn't already the deliver sheet, which spares the film a change
  // that alters nothing.
  if (film() && film()->sheet() != ActiveSheet::deliver) film()->state().setSheet(ActiveSheet::deliver);
}

void FinishRoomView::reveal(const QString& path) {
  if (!film() || !film()->platform) return;
  const fs::path file = path.toStdString();
  // When the platform can't show the file itself, its folder is opened instead: for
  // /films/out/a.mov that is /films/out.
  if (!film()->platform->showFiles({file})) film()->platform->openPath(file.parent_path());
}

void FinishRoomView::open(const QString& path) {
  if (film() && film()->platform) film()->platform->openPath(path.toStdString());
}

void FinishRoomView::copyPath(const QString& path) {
  if (film() && film()->platform) film()->platform->setClipboard(path.toStdString());
}

void FinishRoomView::announceDelivered() {
  if (film()) Announcer::current().announce(DeliveredPanel::announcement(*film()));
}

}  // namespace korvessan
