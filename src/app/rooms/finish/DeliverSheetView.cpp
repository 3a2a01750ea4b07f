/*
 * Puts a DeliverSheet in front of a Qt interface: getters turn its answers into Qt values, and
 * actions change it and emit changed(). They reach it through sheet(), which makes the state on
 * first use and afresh for another film. Appearing starts the slow work, first the captions and
 * then the sound and framing check; levelling makes an edit and ends with the same check. That
 * work runs on pool threads, and its results are written to the state back on the main thread.
 */
#include "app/rooms/finish/DeliverSheetView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "core/model/Captions.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/captions/Captioning.hpp"
#include "tools/check/CheckTools.hpp"
#include "tools/graphics/GraphicMaking.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

namespace korvessan {

namespace {

// Runs `apply` on the main thread later, unless `guard` is gone by then.
template <class T>
void onMain(QPointer<T> guard, std::function<void(T&)> apply) {
  // The guard is tested inside the queued call and not before it: the object belongs to the main
  // thread and could otherwise be destroyed between a worker's test and its use.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard, apply = std::move(apply)] {
        if (guard) apply(*guard);
      },
      Qt::QueuedConnection);
}

}  // namespace

DeliverSheetView::DeliverSheetView(QObject* parent) : FilmFollower(parent) {}

DeliverSheet* DeliverSheetView::sheet() const {
  FilmModel* f = film();
  if (!f) return nullptr;
  // A sheet for another film starts afresh.
  if (!sheet_ || madeFor_ != f) {
    // Shared ownership lets a check or a levelling still under way keep writing to the state it
    // began with after this one takes its place.
    sheet_ = std::make_shared<DeliverSheet>(*f);
    const_cast<DeliverSheetView*>(this)->madeFor_ = f;
  }
  return sheet_.get();
}

QString DeliverSheetView::title() const {
  return sheet() ? q(sheet()->title()) : QString();
}

QString DeliverSheetView::accessibilityLabel() const {
  return sheet() ? q(sheet()->accessibilityLabel()) : QString();
}

QString DeliverSheetView::formatLine() const {
  return sheet() ? q(sheet()->formatLine()) : QString();
}

QVariantList DeliverSheetView::rows() const {
  QVariantList out;
  DeliverSheet* s = sheet();
  if (!s) return out;
  // Every row shows the strip's last scene, each its own art while that is missing.
  const auto strip = film()->queries().stripScenes();
  const QString still = strip.empty() || !strip.back().thumbnail ? QString() : q(*strip.back().thumbnail);
  for (const auto& output : DeliveryOutput::all()) {
    const std::string spec = s->spec(output);
    const std::string estimate = DeliveryFormat::byteCount(s->estimate(output));
    // The caption row is switched off only once a reading has found no lines. Until then it can be
    // ticked, though its estimate still reads "~0.0 kB".
    out.push_back(QVariantMap{{"id", q(output.id)},
                              {"name", q(output.name)},
                              {"spec", q(spec)},
                              {"estimate", q("~" + estimate)},
                              {"on", s->chosen.count(output.id) > 0},
                              {"enabled", !(output.id == "captions" && s->captions && s->captions->count == 0)},
                              {"art", q(footageArtName(output.art))},
                              {"thumbnail", still},
                              {"accessible", q(output.name + ", " + spec + ", about " + estimate)}});
  }
  return out;
}

bool DeliverSheetView::showsSize() const {
  DeliverSheet* s = sheet();
  if (!s) return false;
  const auto sequence = s->sequence();
  return sequence && footageSize(film()->project() ? &*film()->project() : nullptr, &*sequence).has_value();
}

QString DeliverSheetView::footageLabel() const {
  DeliverSheet* s = sheet();
  const auto sequence = s ? s->sequence() : std::nullopt;
  if (!sequence) return {};
  const auto size = footageSize(film()->project() ? &*film()->project() : nullptr, &*sequence);
  if (!size) return {};
  return q(std::to_string(size->first) + " × " + std::to_string(size->second) + " · your footage");
}

QString DeliverSheetView::cutLabel() const {
  DeliverSheet* s = sheet();
  const auto sequence = s ? s->sequence() : std::nullopt;
  if (!sequence) return {};
  return q(std::to_string(sequence->width) + " × " + std::to_string(sequence->height) + " · the cut");
}

QString DeliverSheetView::sizeChoice() const {
  return sheet() ? q(sheet()->sizeChoice) : QString("footage");
}

void DeliverSheetView::setSizeChoice(const QString& value) {
  // Any other text has to be refused, since DeliverSheet takes whatever isn't "footage" to mean
  // the cut.
  if (!sheet() || (value != "footage" && value != "cut")) return;
  sheet()->sizeChoice = value.toStdString();
  Q_EMIT changed();
}

QString DeliverSheetView::folderLabel() const {
  return sheet() ? q(DeliveryFormat::folderLabel(sheet()->target())) : QString();
}

QString DeliverSheetView::folderPath() const {
  return sheet() ? q(sheet()->target().string()) : QString();
}

bool DeliverSheetView::desktopLink() const {
  return sheet() && sheet()->desktopLink;
}

QString DeliverSheetView::footLine() const {
  return sheet() ? q(sheet()->footLine()) : QString();
}

bool DeliverSheetView::tooBig() const {
  return sheet() && sheet()->tooBig();
}

QString DeliverSheetView::confirmTitle() const {
  return sheet() ? q(sheet()->confirmTitle()) : QString();
}

bool DeliverSheetView::canDeliver() const {
  // Asks for outputs that exist rather than ticked ids, and adds the one test
  // DeliverSheet::deliver() doesn't make: that no delivery of this film is already running.
  return sheet() && !sheet()->outputs().empty() && !sheet()->tooBig() && !running();
}

bool DeliverSheetView::running() const {
  return film() && film()->delivery().isRunning();
}

void DeliverSheetView::toggle(const QString& id) {
  DeliverSheet* s = sheet();
  if (!s) return;
  const std::string key = id.toStdString();
  if (!s->chosen.erase(key)) s->chosen.insert(key);
  Q_EMIT changed();
}

void DeliverSheetView::toggleDesktopLink() {
  if (!sheet()) return;
  sheet()->desktopLink = !sheet()->desktopLink;
  Q_EMIT changed();
}

void DeliverSheetView::deliver() {
  if (canDeliver()) sheet()->deliver();
}

void DeliverSheetView::close() {
  if (sheet()) sheet()->close();
}

QVariantMap DeliverSheetView::warnings() const {
  DeliverSheet* s = sheet();
  if (!s) return {};
  const auto w = s->warnings();
  // The same two flags make level() return at once, so the control is off while either is set.
  return QVariantMap{{"blocked", q(w.blocked)}, {"editor", q(w.editor)},
                     {"sound", w.sound},        {"soundWords", q(w.soundWords)},
                     {"setTo", q(w.setTo)},     {"setToEnabled", !s->leveling && !s->checking},
                     {"framing", q(w.framing)}, {"progress", q(w.progress)}};
}

QStringList DeliverSheetView::folderTitles() const {
  QStringList out;
  if (DeliverSheet* s = sheet())
    for (const auto& folder : s->folderList()) out << q(DeliveryFormat::folderLabel(folder));
  return out;
}

void DeliverSheetView::pickFolder(int index) {
  DeliverSheet* s = sheet();
  if (!s) return;
  const auto list = s->folderList();
  if (index < 0 || size_t(index) >= list.size()) return;
  // Only the sheet's state changes here; the preferences learn of the folder when the delivery
  // starts.
  s->folder = list[size_t(index)];
  Q_EMIT changed();
}

void DeliverSheetView::chooseFolder() {
  DeliverSheet* s = sheet();
  if (!s) return;
  s->choose(film()->platform);
  Q_EMIT changed();
}

void DeliverSheetView::appear() {
  DeliverSheet* s = sheet();
  if (!s) return;
  FilmModel& f = *film();
  if (f.isPreview()) {
    s->takeCaptions(41, std::string("en-US"), 8'200);
    s->check = DeliveredPreview::check();
    Q_EMIT changed();
    return;
  }
  if (!f.runtime()) return;
  // Revision and sequence are read here, before the worker starts, so that the worker needs only
  // the runtime, which its shared pointer keeps alive even if the film closes.
  const std::optional<int64_t> revision = s->checkRevision();
  const auto cut = f.delivery().deliveryCut();
  const std::optional<std::string> sequence = cut ? std::optional(cut->sequenceID) : std::nullopt;
  std::shared_ptr<ToolRuntime> runtime = f.sharedRuntime();
  QPointer<DeliverSheetView> self(this);
  QThreadPool::globalInstance()->start([self, runtime, revision, sequence] {
    std::optional<Captioning::Lines> read;
    try {
      // A failed reading leaves this empty, which is not the same as no lines: the caption output
      // keeps its tick and the check below still runs.
      read = Captioning(*runtime, webGraphics()).captionLines(revision, sequence);
    } catch (const std::exception&) {
    }
    onMain<DeliverSheetView>(self, [read](DeliverSheetView& view) {
      if (read && view.sheet()) {
        // Both subtitle texts are written out in full here just to add up their lengths in bytes.
        const int64_t bytes = int64_t(Captions::srt(read->lines).size() + Captions::webVTT(read->lines).size());
        view.sheet()->takeCaptions(int64_t(read->lines.size()), read->language, bytes);
        Q_EMIT view.changed();
      }
      if (view.sheet()) runCheck(*view.film(), view.state(), &view, {});
    });
  });
}

// Callers can count on `then` after a preview, without a runtime, and after a check that succeeded
// or failed; it is skipped if the film is gone by the time the answer arrives. The view may be
// gone as well, and the state is filled all the same.
void DeliverSheetView::runCheck(FilmModel& f, std::shared_ptr<DeliverSheet> into, QPointer<DeliverSheetView> view,
                                std::function<void()> then) {
  const auto told = [view] {
    if (view) Q_EMIT view->changed();
  };
  if (f.isPreview()) {
    into->check = DeliveredPreview::check();
    told();
    if (then) then();
    return;
  }
  if (!f.runtime()) {
    if (then) then();
    return;
  }
  // Set before the worker starts, so a levelling asked for in the meantime is refused.
  into->checking = true;
  told();
  const std::optional<int64_t> revision = into->checkRevision();
  std::shared_ptr<ToolRuntime> runtime = f.sharedRuntime();
  QPointer<FilmModel> filmHeld(&f);
  QThreadPool::globalInstance()->start([filmHeld, into, view, runtime, revision, then] {
    std::optional<JSONValue> answer;
    try {
      answer = CheckTools(*runtime).deliveryCheck(revision, {"sound", "framing"});
    } catch (const std::exception&) {
    }
    // The state is the film's sheet's: it is written while the film is open.
    onMain<FilmModel>(filmHeld, [into, view, answer, then](FilmModel&) {
      // A failed check clears the earlier answer too, so warnings() shows no sound or framing text
      // left over from the check before.
      into->check = answer;
      into->checking = false;
      if (view) Q_EMIT view->changed();
      if (then) then();
    });
  });
}

void DeliverSheetView::level() {
  DeliverSheet* s = sheet();
  if (!s || !film()->runtime() || s->leveling || s->checking) return;
  s->leveling = true;
  Q_EMIT changed();
  std::shared_ptr<ToolRuntime> runtime = film()->sharedRuntime();
  QPointer<FilmModel> filmHeld(film());
  QPointer<DeliverSheetView> self(this);
  // Not tied to the sheet: the edit goes in, the film reloads and the check
  // runs once more even when the sheet closes, into the state it leaves.
  std::shared_ptr<DeliverSheet> held = sheet_;
  QThreadPool::globalInstance()->start([runtime, filmHeld, self, held] {
    std::optional<int64_t> revision;
    try {
      // The edit names the revision it starts from. If that can't be read no edit is made, yet the
      // check still runs and the flag is cleared after it.
      revision = runtime->store().revision();
    } catch (const std::exception&) {
    }
    if (revision) {
      // A fresh key each time marks this as a request of its own and not a repeat of an earlier
      // one.
      JSONValue arguments{
          {"baseEditRevision", *revision},
          {"idempotencyKey", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()},
          {"summary", "Set the mix to the loudness target"},
          {"operations", JSONValue::array({JSONValue{{"op", "loudness"}}})}};
      try {
        runtime->invoke("korvessan_edit", arguments);
      } catch (const std::exception&) {
        // The check after shows whether the mix moved.
      }
    }
    onMain<FilmModel>(filmHeld, [self, held](FilmModel& film) {
      // The film is reloaded first, because runCheck() takes the cut's revision from it. The flag
      // stays up until the check ends, so a second press can't start another edit in between.
      film.refresh(true);
      runCheck(film, held, self, [self, held] {
        held->leveling = false;
        if (self) Q_EMIT self->changed();
      });
    });
  });
}

}  // namespace korvessan
