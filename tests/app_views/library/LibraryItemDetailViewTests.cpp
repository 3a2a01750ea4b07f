// A sound's detail on screen over a temporary shelf: clicking "Sound effect"
// in the kind choice rewrites the item's kind in the shelf's index, and the
// choice then shows it. A song's detail weighs what is typed against what the
// library holds now, not what it held when the song was opened.
#include <QQmlEngine>
#include "app/AppTestSupport.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/models/LibraryModel.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Puts the library's views on screen in a KitView and checks them by clicks, typed keys and
// property reads. The cases over a shelf share one order: point the folders at a test folder,
// write the media, name songs through MediaLibrary, load the shared LibraryModel, and only then
// build the view, whose entryID is a kind, a colon and a file or song name. What a view writes is
// read back through a fresh MediaLibrary::sounds(), so a check on it sees the shelf and not the
// view's own state. LibraryModel::shared() outlives a case, so its entries are saved and put back.
const char* detailView = R"(
import QtQuick
import Korvessan
Item {
    LibraryItemDetail { objectName: "detail"; width: 340; height: 760; entryID: "sound:Door.wav" }
}
)";

// Shelves of the case's own: the sound and image folders in a test folder,
// and the shared library's entries put back however the case ends.
struct OwnShelves {
  // Members are built in the order they stand and destroyed in reverse. The folder comes first
  // because both variables below take their paths from it, and it goes last, after the environment
  // has been put back.
  TestFolder root;
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (root / "Sounds").string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (root / "Images").string()};
  // Copied before the case can call load(), which is what makes it the list to return to.
  std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  // The folders are made here because makeSound and QImage::save write files into them and don't
  // create a missing parent.
  OwnShelves() {
    fs::create_directories(root / "Sounds");
    fs::create_directories(root / "Images");
  }
  // A destructor's body runs before its members go, so the entries are put back while the test
  // folder and both variables still stand. An ASSERT that leaves the case early passes through
  // here too.
  ~OwnShelves() { LibraryModel::shared().setEntries(saved); }
};

// Has ffmpeg synthesize one second of a 300 Hz tone, the format following from the extension of
// the path. It returns void because ASSERT_EQ leaves by a plain return; a failure is recorded and
// the caller carries on with its next line.
void makeSound(const fs::path& out) {
  ChildLaunch how;
  how.program = "ffmpeg";
  // "-v error" keeps the banner and progress out of the error output, so the failure message holds
  // just the reason. "-y" overwrites an existing file instead of stopping to ask.
  how.arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:duration=1", out.string()};
  const ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// Searches depth first, an item before its children, and gives the first visible one whose text
// matches exactly. An item with no text property reads as an empty string, so it can't match a
// label. The starting item must not be null.
QQuickItem* textItem(QQuickItem* under, const QString& text) {
  if (under->isVisible() && under->property("text").toString() == text) return under;
  for (QQuickItem* child : under->childItems())
    if (QQuickItem* found = textItem(child, text)) return found;
  return nullptr;
}

TEST(LibraryItemDetailView, TheKindChoiceMakesASoundAnEffect) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  makeSound(root / "Sounds" / "Door.wav");
  // The sound has to be on disk before the load, and the load done before the view asks for
  // "sound:Door.wav".
  LibraryModel::shared().load();
  {
    KitView view(detailView, QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    QObject* kind = view.object("libraryItemKind");
    ASSERT_TRUE(kind);
    // A sound nobody has sorted yet starts as music, so the click below is a real change and not a
    // repeat of the current choice.
    EXPECT_EQ(kind->property("selection").toString(), "music");
    QQuickItem* effect = textItem(qobject_cast<QQuickItem*>(kind), "Sound effect");
    ASSERT_TRUE(effect) << "no Sound effect option";
    // The click takes a point in the scene, while the option's size is in its own coordinates, so
    // its middle is mapped first.
    view.click(effect->mapToScene(QPointF(effect->width() / 2, effect->height() / 2)));
    const std::vector<ShelfItem> items = MediaLibrary::sounds().items();
    // Stops the case unless there is exactly one item, which also keeps items[0] within range.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, ShelfItem::Kind::effect);
    EXPECT_EQ(kind->property("selection").toString(), "effect");
  }
}

// The trash question over a sound keeps the keys: a letter reaches no field
// behind it, Tab walks its buttons, and Escape answers Cancel before the
// window's own Escape.
// The source, song and part fields sit on the kit's field background drawn
// neither focused nor in error: typing in one leaves its edge as it was.
TEST(LibraryItemDetailView, TheSourceSongAndPartFieldsKeepTheirEdgeWhileTyping) {
  registerApplicationViews();
  OwnShelves own;
  makeSound(own.root / "Sounds" / "Door.wav");
  LibraryModel::shared().load();
  QColor strong;
  {
    // The token is read from QML through a small scene of its own. Just the colour is carried out
    // of this block, so that view is gone before the detail is built.
    KitView tokens("import QtQuick\nimport Korvessan.Kit\nItem { property color c: Gate.line.strong }");
    strong = tokens.get("c").value<QColor>();
  }
  KitView view(detailView, QSize(360, 780), "rooms/library");
  ASSERT_TRUE(view.root());
  std::vector<QQuickItem*> backgrounds;
  // A std::function, since a lambda held by auto can't call itself by name. It follows childItems,
  // the visual tree, and passes over hidden backgrounds, so the count below is of fields on
  // screen.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
    if (at->isVisible() && at->objectName() == "lineFieldBackground") backgrounds.push_back(at);
    for (auto* child : at->childItems()) walk(child);
  };
  walk(view.root());
  ASSERT_EQ(backgrounds.size(), 3u) << "the source, song and part fields";
  for (QQuickItem* background : backgrounds) {
    // The background and the text input are siblings under one parent. The input is recognised by
    // class name because Qt keeps QQuickTextInput in its private headers; inherits() also accepts
    // types derived from it.
    QQuickItem* input = nullptr;
    for (auto* sibling : background->parentItem()->childItems())
      if (sibling->inherits("QQuickTextInput")) input = sibling;
    ASSERT_TRUE(input);
    SCOPED_TRACE(input->property("accessibleName").toString().toStdString());
    input->forceActiveFocus();
    view.run();
    // Without real focus the checks below would hold for a field nobody is typing in and prove
    // nothing.
    ASSERT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(background->property("focused").toBool());
    EXPECT_FALSE(background->property("error").toBool());
    // The edge is a rectangle whose border is an object of its own, so its colour is read in two
    // steps: first the border, then the border's colour.
    QQuickItem* edge = background->findChild<QQuickItem*>("field");
    QQuickItem* halo = background->findChild<QQuickItem*>("halo");
    ASSERT_TRUE(edge && halo);
    // The strong line, over the field's fill.
    EXPECT_EQ(edge->property("border").value<QObject*>()->property("color").value<QColor>(),
              Gate::over(strong, edge->property("color").value<QColor>()));
    EXPECT_EQ(halo->opacity(), 0);
  }
}

TEST(LibraryItemDetailView, TheTrashQuestionTakesTheKeysAndEscapeCancelsIt) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  makeSound(root / "Sounds" / "Door.wav");
  LibraryModel::shared().load();
  {
    // The scene carries an Escape shortcut of its own that counts its activations. The count
    // staying at 0 is how the case tells that the question took the key.
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    property int escapes: 0
    Shortcut { sequence: "Escape"; onActivated: parent.escapes += 1 }
    LibraryItemDetail { objectName: "detail"; width: 340; height: 760; entryID: "sound:Door.wav" }
}
)",
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    auto* name = qobject_cast<QQuickItem*>(view.object("libraryItemName"));
    ASSERT_TRUE(name);
    // The name gets the keys before the question opens, so a letter that leaked through would
    // change "Door" and be seen.
    name->forceActiveFocus();
    view.click(view.centre("libraryItemTrash"));
    ASSERT_TRUE(view.runUntil([&] { return view.get("libraryTrashConfirm", "visible").toBool(); }));
    QTest::keyClick(&view.window(), 'x');
    view.run();
    EXPECT_EQ(name->property("text").toString(), "Door") << "the letter reached the name behind the question";
    // Tab walks the question's two buttons and stays among them.
    const auto focused = [&] {
      // With no focused item the name is empty, so lost focus shows up as a mismatch below and not
      // as a null dereference.
      QQuickItem* at = view.window().activeFocusItem();
      return at ? at->objectName() : QString();
    };
    // Three presses for two buttons: the third has to come round to Cancel again, which shows that
    // Tab loops inside the question.
    for (const char* next : {"libraryTrashCancel", "libraryTrashConfirmButton", "libraryTrashCancel"}) {
      QTest::keyClick(&view.window(), Qt::Key_Tab);
      EXPECT_EQ(focused(), QString::fromUtf8(next));
    }
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    EXPECT_TRUE(view.runUntil([&] { return !view.get("libraryTrashConfirm", "visible").toBool(); }));
    EXPECT_EQ(view.get("escapes").toInt(), 0) << "the window's Escape went first";
    // The question closing doesn't tell which answer it took; the file still being there does.
    EXPECT_TRUE(fs::exists(root / "Sounds" / "Door.wav"));
  }
}

// What the director types under "When to use it" is kept in the shelf, for
// a sound and for every part of a song.
TEST(LibraryItemDetailView, ANoteTypedUnderWhenToUseItIsKept) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  for (const char* file : {"Door.wav", "Mix.wav", "Beat.wav"}) makeSound(root / "Sounds" / file);
  // Two files given the same song name become the parts of one song, opened as "song:Night Drive".
  // Door.wav gets no song and stays a sound by itself. The names are written before the load so
  // that the model's entries include the song.
  const MediaLibrary shelf = MediaLibrary::sounds();
  shelf.setSong("Mix.wav", std::string("Night Drive"), std::string("Full mix"));
  shelf.setSong("Beat.wav", std::string("Night Drive"), std::string("Drums"));
  LibraryModel::shared().load();
  // Reads the shelf anew on each call. A missing note and a missing file both come back as an
  // empty string, which can't equal "Intro".
  const auto noteOf = [&](const std::string& file) {
    for (const ShelfItem& item : MediaLibrary::sounds().items())
      if (item.file == file) return item.note.value_or("");
    return std::string();
  };
  struct Case {
    const char* view;
    const char* field;
    std::vector<std::string> files;
  };
  // The song's case types once and expects the note in two files: "Intro" must be found on both
  // Mix.wav and Beat.wav.
  for (const Case& c : {Case{"LibraryItemDetail { width: 340; height: 760; entryID: \"sound:Door.wav\" }",
                             "libraryItemNote",
                             {"Door.wav"}},
                        Case{"LibrarySongDetail { width: 340; height: 760; entryID: \"song:Night Drive\" }",
                             "librarySongNote",
                             {"Mix.wav", "Beat.wav"}}}) {
    SCOPED_TRACE(c.field);
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem {\n    ") + QString::fromUtf8(c.view) +
                     QStringLiteral("\n}\n"),
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    auto* area = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(c.field)));
    ASSERT_TRUE(area);
    // The named item wraps the editor that takes the keys, so focus goes to the inner one.
    auto* editor = area->findChild<QQuickItem*>("editor");
    ASSERT_TRUE(editor);
    editor->forceActiveFocus();
    for (char ch : std::string("Intro")) QTest::keyClick(&view.window(), ch);
    view.run();
    for (const std::string& file : c.files) EXPECT_EQ(noteOf(file), "Intro") << file;
  }
}

// A part's length keeps its digits one width, so the lengths of a song's
// parts line up under one another.
TEST(LibraryPartRowView, APartsLengthHasDigitsOfOneWidth) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    LibraryPartRow { width: 320; song: "Night Drive"; part: ({ "label": "Drums", "file": "Beat.wav", "length": "1:11" }) }
}
)",
               QSize(340, 60), "rooms/library");
  ASSERT_TRUE(view.root());
  auto* length = qobject_cast<QQuickItem*>(view.object("partLength"));
  ASSERT_TRUE(length);
  const QFontMetricsF metrics(length->property("font").value<QFont>());
  // In a proportional font a 1 is usually narrower than a 0, so "1:11" would come out shorter than
  // "0:00". Equal advances mean the digits share one width.
  EXPECT_DOUBLE_EQ(metrics.horizontalAdvance("1:11"), metrics.horizontalAdvance("0:00"));
  // The caption's size.
  EXPECT_DOUBLE_EQ(length->property("font").value<QFont>().pointSizeF(), Gate::uiFont(11, 400, false).pointSizeF());
}

// An image's picture in its detail is kept clear of the window's grain.
TEST(LibraryItemDetailView, AnImagesPictureIsClearOfTheGrain) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  QImage logo(320, 180, QImage::Format_RGB32);
  logo.fill(QColor(0, 160, 0));
  ASSERT_TRUE(logo.save(QString::fromStdString((root / "Images" / "Logo.png").string())));
  LibraryModel::shared().load();
  {
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    LibraryItemDetail { objectName: "detail"; width: 340; height: 760; entryID: "image:Logo.png" }
}
)",
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    QQuickItem* picture = nullptr;
    // Pictures load asynchronously, so the search is repeated until a visible Image reports status
    // 1, which is Ready in Qt Quick. The type is matched by class name, as QQuickImage is private
    // too.
    ASSERT_TRUE(view.runUntil([&] {
      for (auto* image : view.root()->findChildren<QQuickItem*>())
        if (image->inherits("QQuickImage") && image->isVisible() && image->property("status").toInt() == 1)
          picture = image;
      return picture != nullptr;
    })) << "the picture never showed";
    view.run();
    // The holes are looked up as scene rectangles and compared exactly, so the picture's own
    // rectangle is mapped to the scene, after the extra run above.
    const QRectF shown = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
    const std::vector<QRectF> holes = ClearOfGrain::holes(&view.window());
    EXPECT_NE(std::find(holes.begin(), holes.end(), shown), holes.end()) << "the grain lies over the picture";
  }
}

TEST(LibrarySongDetailView, ANoteTypedAndClearedAgainLeavesTheSongWithoutANote) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  makeSound(root / "Sounds" / "Mix.wav");
  makeSound(root / "Sounds" / "Beat.wav");
  const MediaLibrary shelf = MediaLibrary::sounds();
  shelf.setSong("Mix.wav", std::string("Night Drive"), std::string("Full mix"));
  shelf.setSong("Beat.wav", std::string("Night Drive"), std::string("Drums"));
  LibraryModel::shared().load();
  // Keeps the optional as it is, unlike a reader that falls back to an empty string: here "no
  // note" and "an empty note" must be told apart.
  const auto notes = [&] {
    std::vector<std::optional<std::string>> out;
    for (const ShelfItem& item : MediaLibrary::sounds().items()) out.push_back(item.note);
    return out;
  };
  {
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    LibrarySongDetail { objectName: "detail"; width: 340; height: 760; entryID: "song:Night Drive" }
}
)",
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    QObject* note = view.object("librarySongNote");
    ASSERT_TRUE(note);
    note->setProperty("text", "a");
    view.run();
    EXPECT_EQ(notes(), (std::vector<std::optional<std::string>>{"a", "a"}));
    note->setProperty("text", "");
    view.run();
    // Clearing has to remove the note from both parts. An empty string left in either would
    // compare unequal to nullopt.
    EXPECT_EQ(notes(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}))
        << "the cleared note stays in the library";
  }
}

// The placeholder of "Where it’s from" is no text a screen reader reads, in
// a song's detail as in a sound's.
TEST(LibrarySongDetailView, TheSourcesPlaceholderIsHiddenFromAccessibilityAsASoundsIs) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  makeSound(root / "Sounds" / "Mix.wav");
  makeSound(root / "Sounds" / "Beat.wav");
  makeSound(root / "Sounds" / "Door.wav");
  const MediaLibrary shelf = MediaLibrary::sounds();
  shelf.setSong("Mix.wav", std::string("Night Drive"), std::string("Full mix"));
  shelf.setSong("Beat.wav", std::string("Night Drive"), std::string("Drums"));
  LibraryModel::shared().load();
  // What QML sets through Accessible lives in an attached object that is a QObject child of the
  // item, found here by class name. An item without one counts as not ignored, so the check fails
  // for a placeholder that sets nothing.
  const auto ignored = [](QQuickItem* item) {
    for (QObject* child : item->children())
      if (child->inherits("QQuickAccessibleAttached")) return child->property("ignored").toBool();
    return false;
  };
  for (const char* detail : {"LibrarySongDetail { width: 340; height: 760; entryID: \"song:Night Drive\" }",
                             "LibraryItemDetail { width: 340; height: 760; entryID: \"sound:Door.wav\" }"}) {
    SCOPED_TRACE(detail);
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem {\n    ") + QString::fromUtf8(detail) +
                     QStringLiteral("\n}\n"),
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    QQuickItem* placeholder = textItem(view.root(), "A music library and its license, a link");
    ASSERT_TRUE(placeholder) << "no placeholder under Where it’s from";
    EXPECT_TRUE(ignored(placeholder)) << "a screen reader reads the placeholder";
  }
}

TEST(LibrarySongDetailView, ALongSongNameEndsInAnEllipsisInsideItsLine) {
  registerApplicationViews();
  OwnShelves own;
  TestFolder& root = own.root;
  makeSound(root / "Sounds" / "Mix.wav");
  makeSound(root / "Sounds" / "Beat.wav");
  // The same string names the song in the shelf and ends the entryID below, and the two must
  // agree. It is pasted into QML source unescaped, so it can't hold a quote or a backslash.
  const std::string name = "A Night Drive Through The Long Hills Past The Sleeping Towns";
  const MediaLibrary shelf = MediaLibrary::sounds();
  shelf.setSong("Mix.wav", name, std::string("Full mix"));
  shelf.setSong("Beat.wav", name, std::string("Drums"));
  LibraryModel::shared().load();
  {
    KitView view(QString::fromStdString(R"(
import QtQuick
import Korvessan
Item {
    LibrarySongDetail { objectName: "detail"; width: 340; height: 760; entryID: "song:)" +
                                        name + R"(" }
}
)"),
                 QSize(360, 780), "rooms/library");
    ASSERT_TRUE(view.root());
    auto* field = qobject_cast<QQuickItem*>(view.object("librarySongName"));
    // Two items share the line: the field keeps the whole name for editing with its text fully
    // transparent, and this one draws the shortened name. If the field's text had any opacity,
    // both would be seen at once.
    auto* shown = qobject_cast<QQuickItem*>(view.object("librarySongNameShown"));
    ASSERT_TRUE(field && shown);
    EXPECT_EQ(field->property("text").toString().toStdString(), name);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->property("truncated").toBool()) << "the name runs on uncut";
    EXPECT_LE(shown->width(), field->width());
    EXPECT_EQ(field->property("color").value<QColor>().alpha(), 0) << "the field's own text shows under the name";
  }
}

// Every view of the library that scrolls does so in the kit's scroll view,
// with the desktop's indicator and no overshoot past its ends.
TEST(LibraryScrolling, TheLibrarysViewsScrollInTheKitsScrollView) {
  registerApplicationViews();
  // Pairs each view with the object name of its scroller. LibraryDetail is itself the scroller, so
  // it is given its name in the scene.
  const struct {
    const char* view;
    const char* scroller;
  } cases[] = {
      {"LibraryItemDetail { width: 340; height: 500; entryID: \"\" }", "libraryItemScroll"},
      {"LibrarySongDetail { width: 340; height: 500; entryID: \"\" }", "librarySongScroll"},
      {"LibraryDetail { objectName: \"libraryDetailScroll\"; width: 340; height: 500; entryID: \"\" }",
       "libraryDetailScroll"},
      {"LibraryWindow { width: 900; height: 600 }", "libraryCardsScroll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    KitView view(QStringLiteral("import QtQuick\nimport Korvessan\nItem {\n    ") + QString::fromUtf8(c.view) +
                     QStringLiteral("\n}\n"),
                 QSize(900, 600), "rooms/library");
    ASSERT_TRUE(view.root());
    QObject* scroller = view.object(QString::fromUtf8(c.scroller));
    ASSERT_TRUE(scroller);
    bool kits = false;
    // A type defined in QML gets a generated class name that begins with its own name, hence
    // startsWith. Walking up the superclasses also accepts a view built on top of KitScrollView.
    for (const QMetaObject* type = scroller->metaObject(); type; type = type->superClass())
      kits = kits || QString::fromUtf8(type->className()).startsWith("KitScrollView");
    EXPECT_TRUE(kits) << scroller->metaObject()->className();
    // 0 is Flickable.StopAtBounds, neither dragging nor flicking past the ends.
    EXPECT_EQ(scroller->property("boundsBehavior").toInt(), 0) << "it overshoots its ends";
  }
}

// The Library pane counts the shelves each time it comes on screen: a sound
// put in while it stood hidden (under the Library's page) shows when it
// comes back.
TEST(LibraryPaneView, CountsTheShelvesAgainEachTimeItComesOnScreen) {
  registerApplicationViews();
  AppPlaces places;
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (places.root / "Sounds").string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (places.root / "Images").string()};
  // The pane sits in a holder so the case can hide it from outside: hiding a parent hides its
  // children without touching their own visible property.
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    Item {
        objectName: "holder"
        width: 600
        height: 500
        LibraryPane { width: 600; height: 500 }
    }
}
)"),
               QSize(600, 500), "rooms/library");
  ASSERT_TRUE(view.root());
  const auto summary = [&] { return view.get("librarySummaryRow", "detail").toString().toStdString(); };
  const std::string rest = ", and every transition, move and effect, with a preview of each.";
  ASSERT_TRUE(view.runUntil([&] { return summary() == "No sounds or images yet" + rest; })) << summary();
  QObject* holder = view.object("holder");
  ASSERT_TRUE(holder);
  holder->setProperty("visible", false);
  view.run();
  fs::create_directories(places.root / "Sounds");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // pane is shown again. Four bytes are no playable sound, yet the summary is expected to count
  // it.
  std::ofstream(places.root / "Sounds" / "Sting.wav") << "RIFF";
  EXPECT_EQ(summary(), "No sounds or images yet" + rest) << "the hidden pane counted again";
  holder->setProperty("visible", true);
  EXPECT_TRUE(view.runUntil([&] { return summary() == "1 sound" + rest; })) << summary();
}

// The Library window's problem line stands 8 above and below its dismiss
// button, and its search symbol is medium, as the library's tiles' are.
TEST(LibraryWindowView, TheProblemLineHoldsItsDismissButtonEightInAndTheSymbolsAreMedium) {
  registerApplicationViews();
  const std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    LibraryWindow { objectName: "window"; width: 900; height: 600; still: true }
    LibraryIcon { objectName: "tile"; name: "film"; size: 22 }
}
)"),
               QSize(900, 600), "rooms/library");
  ASSERT_TRUE(view.root());
  LibraryModel::shared().setProblem(std::string("Door.wav: it went wrong."));
  auto* line = qobject_cast<QQuickItem*>(view.object("libraryProblem"));
  auto* dismiss = qobject_cast<QQuickItem*>(view.object("libraryProblemDismiss"));
  ASSERT_TRUE(line && dismiss);
  EXPECT_TRUE(view.runUntil([&] { return line->isVisible(); }));
  EXPECT_DOUBLE_EQ(dismiss->y(), 8);
  EXPECT_DOUBLE_EQ(line->height(), dismiss->height() + 16);
  // The problem belongs to the shared model, so it is cleared once the line has been measured.
  LibraryModel::shared().setProblem(std::nullopt);
  auto* search = qobject_cast<QQuickItem*>(view.object("librarySearchIcon"));
  ASSERT_TRUE(search);
  EXPECT_EQ(search->property("font").value<QFont>().weight(), QFont::Medium);
  auto* tile = qobject_cast<QQuickItem*>(view.object("tile"));
  ASSERT_TRUE(tile);
  // value(0) gives null for an item without children, where indexing would run past the end; the
  // next line then reports it.
  QQuickItem* glyph = tile->childItems().value(0);
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->property("font").value<QFont>().weight(), QFont::Medium);
  LibraryModel::shared().setEntries(saved);
}

// A card's poster fills its box inside the preview's rounded corners, and,
// as footage, stands clear of the window's grain.
TEST(LibraryPreviewView, ThePosterIsCutToTheRoundedCornersAndClearOfTheGrain) {
  registerApplicationViews();
  TestFolder root;
  // A flat green over the scene's black makes the green channel alone tell poster from background.
  // At 320 by 180 it has the same shape as the 160 by 90 preview.
  QImage still(320, 180, QImage::Format_RGB32);
  still.fill(QColor(0, 160, 0));
  const QString file = QString::fromStdString((root / "poster.jpg").string());
  ASSERT_TRUE(still.save(file));
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "black"
    LibraryPreview { objectName: "preview"; x: 20; y: 20; width: 160; height: 90 }
}
)"),
               QSize(200, 130), "rooms/library");
  ASSERT_TRUE(view.root());
  QQuickItem* poster = nullptr;
  for (auto* item : view.root()->findChildren<QQuickItem*>())
    if (item->objectName() == "libraryPoster") poster = item;
  ASSERT_TRUE(poster) << "the preview draws no poster of its own";
  // With false, the attached object is looked up and not created, so null means the preview never
  // set ClearOfGrain on its poster.
  auto* attached = qobject_cast<ClearOfGrain*>(qmlAttachedPropertiesObject<ClearOfGrain>(poster, false));
  ASSERT_TRUE(attached);
  EXPECT_TRUE(attached->property("clear").toBool()) << "the grain lies over the poster";
  // Shown alone, as the preview shows it once the poster is made.
  poster->setProperty("visible", true);
  poster->setProperty("source", QUrl::fromLocalFile(file).toString());
  view.run();
  const QImage shot = view.window().grabWindow();
  // The grab is in device pixels and the scene in logical ones. On a screen at scale 2 the shot is
  // 400 wide, the ratio 2, and the point 20.5 lands on pixel 41.
  const double ratio = shot.width() / 200.0;
  // The preview starts at 20, 20, so this point lies half a unit inside its corner, where rounding
  // leaves the black behind. The next one, 15 across and 20 down, is well within the poster.
  const QColor corner = shot.pixelColor(int(20.5 * ratio), int(20.5 * ratio));
  const QColor middle = shot.pixelColor(int(35 * ratio), int(40 * ratio));
  // Limits instead of exact values, because JPEG is lossy and the corner's edge may be blended:
  // the poster's green is near 160, the background's near 0.
  EXPECT_GT(middle.green(), 120);
  EXPECT_LT(corner.green(), 60) << "the poster's corner is square";
}

}  // namespace
}  // namespace korvessan::testing
