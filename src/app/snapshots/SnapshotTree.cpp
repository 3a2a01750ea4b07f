#include "app/snapshots/SnapshotTree.hpp"

#include "app/kit/HelpTips.hpp"
#include "app/kit/LineMetrics.hpp"
#include "app/snapshots/KeyArrivals.hpp"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace korvessan::SnapshotTree {

namespace {

// "GateButton_QMLTYPE_3" is GateButton; "QQuickText" is Text.
QString typeName(const QObject* object) {
  QString name = QString::fromLatin1(object->metaObject()->className());
  for (const char* mark : {"_QMLTYPE_", "_QML_"}) {
    int at = name.indexOf(QLatin1String(mark));
    if (at > 0) name = name.left(at);
  }
  if (name.startsWith("QQuick")) name = name.mid(6);
  return name;
}

QString colourText(const QColor& c) {
  return c.name(QColor::HexArgb);
}

// Where the scene's pointer rests (the test aid's "x,y", in the window's
// coordinates), if it was put anywhere.
std::optional<QPointF> pointer() {
  const QStringList parts = qEnvironmentVariable("KORVESSAN_SNAPSHOT_POINTER").split(',');
  if (parts.size() < 2) return std::nullopt;
  bool x = false, y = false;
  QPointF at(parts[0].toDouble(&x), parts[1].toDouble(&y));
  if (!x || !y) return std::nullopt;
  return at;
}

// Where a text's first line's baseline is drawn, from its top. A text view's
// own offset keeps to the font, whatever lines its document stands on: its
// document's first line says where.
double drawnBaseline(QQuickItem* item) {
  if (!item->inherits("QQuickTextEdit")) return item->baselineOffset();
  auto* document = item->property("textDocument").value<QQuickTextDocument*>();
  const QTextDocument* text = document ? document->textDocument() : nullptr;
  const QTextLayout* layout = text ? text->firstBlock().layout() : nullptr;
  if (!layout || layout->lineCount() == 0) return item->baselineOffset();
  const QTextLine line = layout->lineAt(0);
  return item->property("topPadding").toDouble() + layout->position().y() + line.y() + line.ascent();
}

QJsonObject describe(QQuickItem* item, QQuickItem* scene, const std::optional<QPointF>& rest) {
  QJsonObject o;
  o["type"] = typeName(item);
  if (!item->objectName().isEmpty()) o["objectName"] = item->objectName();
  QRectF r = item->mapRectToItem(scene, QRectF(0, 0, item->width(), item->height()));
  o["x"] = r.x();
  o["y"] = r.y();
  o["width"] = r.width();
  o["height"] = r.height();
  o["visible"] = item->isVisible();
  o["opacity"] = item->opacity();
  // The one item the keyboard is at, and where it stands in the content of
  // the outermost view that scrolls it, which a scroll leaves as it is.
  if (item->window() && item->window()->activeFocusItem() == item) {
    o["keyboard"] = true;
    QQuickItem* content = nullptr;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
      if (up->inherits("QQuickFlickable"))
        if (auto* inside = up->property("contentItem").value<QQuickItem*>()) content = inside;
    if (content) {
      const QPointF at = item->mapToItem(content, QPointF(0, 0));
      o["contentX"] = at.x();
      o["contentY"] = at.y();
    }
  }
  // Where a scrolling view stands against its beginning (a list's header
  // and top margin stand before 0): a view that opens away from its head
  // shows here.
  if (item->inherits("QQuickFlickable")) {
    o["scrollY"] = item->property("contentY").toDouble();
    o["scrollTop"] = item->property("originY").toDouble() - item->property("topMargin").toDouble();
  }
  // Raised or lowered among its siblings: what paints over what.
  if (item->z() != 0) o["z"] = item->z();
  const QMetaObject* meta = item->metaObject();
  for (const char* key :
       {"text", "textFormat", "color", "hovered", "pressed", "checked", "on", "renderedPixels", "help", "title", "lit",
        "disabled", "selected", "highlighted", "art", "path", "kind", "move", "brandMark"}) {
    int index = meta->indexOfProperty(key);
    if (index < 0) continue;
    QVariant v = meta->property(index).read(item);
    if (v.metaType().id() == QMetaType::QColor)
      o[key] = colourText(v.value<QColor>());
    else if (v.metaType().id() == QMetaType::QString)
      o[key] = v.toString();
    else if (v.metaType().id() == QMetaType::Bool)
      o[key] = v.toBool();
    else if (v.canConvert<int>())
      o[key] = v.toInt();
  }
  // What a text would take unelided and unwrapped, and what it paints: a
  // check of the tree finds the texts that run past their place.
  if (meta->indexOfProperty("wrapMode") >= 0 && meta->indexOfProperty("contentWidth") >= 0) {
    for (const char* key : {"elide", "wrapMode", "truncated", "lineCount", "maximumLineCount", "readOnly"})
      if (int index = meta->indexOfProperty(key); index >= 0) o[key] = meta->property(index).read(item).toInt();
    o["implicitWidth"] = item->implicitWidth();
    if (int index = meta->indexOfProperty("contentWidth"); index >= 0)
      o["contentWidth"] = meta->property(index).read(item).toDouble();
    if (int index = meta->indexOfProperty("horizontalAlignment"); index >= 0)
      o["horizontalAlignment"] = meta->property(index).read(item).toInt();
    o["baseline"] = drawnBaseline(item);
    // The lines a plain text stands on, and the size's own line they are
    // counted from.
    if (int index = meta->indexOfProperty("lineHeightMode"); index >= 0) {
      o["lineHeightMode"] = meta->property(index).read(item).toInt();
      o["lineHeight"] = item->property("lineHeight").toDouble();
      o["contentHeight"] = item->property("contentHeight").toDouble();
      o["ownLine"] = LineMetrics::naturalLine(item->property("font").value<QFont>());
    }
  }
  // A mark's own strength, under the item's opacity.
  if (int index = meta->indexOfProperty("strength"); index >= 0)
    if (QVariant v = meta->property(index).read(item); v.metaType().id() == QMetaType::Double)
      o["strength"] = v.toDouble();
  if (item->clip()) o["clip"] = true;
  if (int index = meta->indexOfProperty("font"); index >= 0) {
    QFont f = meta->property(index).read(item).value<QFont>();
    double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96;
    o["fontPixels"] = f.pixelSize() > 0 ? double(f.pixelSize()) : f.pointSizeF() * dpi / 72;
    o["fontFamily"] = f.family();
    o["fontResolvedFamily"] = QFontInfo(f).family();
    o["fontWeight"] = f.weight();
  }
  if (int index = meta->indexOfProperty("border"); index >= 0) {
    if (auto* border = meta->property(index).read(item).value<QObject*>()) {
      o["borderColor"] = colourText(border->property("color").value<QColor>());
      o["borderWidth"] = border->property("width").toDouble();
    }
  }
  // Qt keeps an item's Accessible and ToolTip properties on attached child
  // objects. A tip waits for the pointer to rest before it shows, longer than
  // a scene runs: the item the pointer rests on tells its text.
  const bool resting = rest && item->isVisible() && item->contains(item->mapFromScene(*rest));
  for (QObject* child : item->children()) {
    const char* kind = child->metaObject()->className();
    if (qstrcmp(kind, "QQuickAccessibleAttached") == 0) {
      if (QString name = child->property("name").toString(); !name.isEmpty()) o["accessibleName"] = name;
      if (QString hint = child->property("description").toString(); !hint.isEmpty()) o["accessibleDescription"] = hint;
      // The states a reader is told, where they are set.
      for (const char* state : {"checked", "selected"})
        if (child->property(state).toBool())
          o[QStringLiteral("accessible") + QChar(QLatin1Char(state[0])).toUpper() + QLatin1String(state + 1)] = true;
    } else if (resting && qstrcmp(kind, "QQuickToolTipAttached") == 0) {
      if (QString tip = child->property("text").toString(); !tip.isEmpty()) o["toolTip"] = tip;
    }
  }
  // The kit's help tip, shown standing on the item.
  if (Kit::HelpTips* tips = Kit::HelpTips::instance())
    if (QString tip = tips->shownOn(item); !tip.isEmpty()) o["toolTip"] = tip;
  QJsonArray children;
  for (QQuickItem* child : item->childItems()) children.append(describe(child, scene, rest));
  if (!children.isEmpty()) o["children"] = children;
  return o;
}

}  // namespace

bool write(QQuickItem* scene, const std::string& file, Layout layout, std::optional<QPointF> rest) {
  // Written beside and renamed over, so a test reading it while it is
  // written finds the whole tree or none.
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (!rest) rest = pointer();
  QJsonObject root = describe(scene, scene, rest);
  // Pop-ups and menus stand on the window's overlay, beside the scene: they
  // join the tree as its last children, in the scene's coordinates.
  if (QQuickWindow* window = scene->window()) {
    QJsonArray children = root["children"].toArray();
    for (QQuickItem* item : window->contentItem()->childItems())
      if (item != scene && typeName(item) == QLatin1String("Overlay")) children.append(describe(item, scene, rest));
    if (!children.isEmpty()) root["children"] = children;
  }
  if (QJsonObject keys = KeyArrivals::counts(); !keys.isEmpty()) root["keysTaken"] = keys;
  QByteArray json =
      QJsonDocument(root).toJson(layout == Layout::compact ? QJsonDocument::Compact : QJsonDocument::Indented);
  return out.write(json) == json.size() && out.commit();
}

}  // namespace korvessan::SnapshotTree
