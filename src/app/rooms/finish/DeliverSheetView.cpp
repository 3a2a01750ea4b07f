#include "app/rooms/finish/DeliverSheetView.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

DeliverSheetView::DeliverSheetView(QObject* parent) : FilmFollower(parent) {}

DeliverSheet* DeliverSheetView::sheet() const {
  FilmModel* f = film();
  if (!f) return nullptr;
  // A sheet for another film starts afresh.
  if (!sheet_ || madeFor_ != f) {
    sheet_ = std::make_unique<DeliverSheet>(*f);
    const_cast<DeliverSheetView*>(this)->madeFor_ = f;
  }
  return sheet_.get();
}

QString DeliverSheetView::title() const {
  return sheet() ? q(sheet()->title()) : QString();
}

QString DeliverSheetView::formatLine() const {
  return sheet() ? q(sheet()->formatLine()) : QString();
}

QVariantList DeliverSheetView::rows() const {
  QVariantList out;
  DeliverSheet* s = sheet();
  if (!s) return out;
  for (const auto& output : DeliveryOutput::all()) {
    const std::string spec = s->spec(output);
    const std::string estimate = DeliveryFormat::byteCount(s->estimate(output));
    out.push_back(QVariantMap{{"id", q(output.id)},
                              {"name", q(output.name)},
                              {"spec", q(spec)},
                              {"estimate", q("~" + estimate)},
                              {"on", s->chosen.count(output.id) > 0},
                              {"enabled", !(output.id == "captions" && s->captions && s->captions->count == 0)},
                              {"art", q(footageArtName(output.art))},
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

}  // namespace korvessan
