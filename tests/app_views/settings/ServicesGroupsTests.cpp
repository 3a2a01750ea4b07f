// The services groups against the loopback stand-in of the model-routing
// service: the note, the key row in its states, the masked key field with
// the service's refusal under it, the limits from the shared settings, and
// the month's meter following the ledger while shown.
#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/rooms/settings/ServicesGroupsModel.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/made/FakeOpenRouter.hpp"
#include "core/made/Key.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/PrivateKeyring.hpp"
#include "support/TestFolder.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <chrono>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace OR = OpenRouter;

const char* groupsScene = R"(
import QtQuick
import Korvessan
Item {
    ServicesGroups { objectName: "groups"; width: 600 }
}
)";

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

SpendEntry entry(SpendKind kind, double dollars, double at) {
  SpendEntry e;
  e.id = "spend-" + std::to_string(int(dollars * 100)) + "-" + std::to_string(int(at));
  e.at = at;
  e.kind = kind;
  e.service = "openrouter";
  e.version = "google/lyria-3-clip";
  e.estimate = dollars;
  e.spend = dollars;
  return e;
}

// Every text under the root, wherever it sits.
std::vector<QString> texts(QQuickItem* item) {
  std::vector<QString> out;
  const QVariant text = item->property("text");
  if (text.isValid() && item->isVisible()) out.push_back(text.toString());
  for (auto* child : item->childItems())
    for (auto& t : texts(child)) out.push_back(t);
  return out;
}

bool shows(KitView& view, const QString& text) {
  const auto all = texts(view.root());
  return std::find(all.begin(), all.end(), text) != all.end();
}

struct Pane {
  TestFolder temp;
  ScopedEnv data{"XDG_DATA_HOME", (temp / "data").string()};
  // No session bus: nothing reaches the machine's own keyring.
  ScopedEnv bus;
  ScopedEnv envKey{"KORVESSAN_OPENROUTER_KEY", std::nullopt};
  FakeOpenRouter fake;
  FakePlatform platform;
  std::unique_ptr<OR::OverridesScope> scope;
  std::unique_ptr<KitView> view;

  explicit Pane(std::optional<std::string> key, std::string service = "korvessan.test.none",
                const char* busAddress = "unix:path=/nonexistent/korvessan-test-bus")
      : bus{"DBUS_SESSION_BUS_ADDRESS", busAddress} {
    OR::setServiceRoot(fake.root());
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(temp / "shared.json"));
    scope = std::make_unique<OR::OverridesScope>(
        OR::Overrides{.key = key, .service = service, .ledger = temp / "spend.json"});
    registerApplicationViews();
    ServicesGroups::registerTypes();
  }
  void show() {
    view = std::make_unique<KitView>(QString::fromUtf8(groupsScene), QSize(640, 900), QStringLiteral("rooms/settings"));
    model()->setPlatform(&platform);
  }
  ~Pane() {
    if (view) model()->state().waitForDone();
    view.reset();
    scope.reset();
    OR::setServiceRoot("https://openrouter.ai/");
  }
  ServicesGroupsModel* model() {
    return qobject_cast<ServicesGroupsModel*>(view->object(QStringLiteral("servicesModel")));
  }
  QString text(const char* name) { return view->get(QString::fromLatin1(name), "text").toString(); }
  bool visible(const char* name) { return view->get(QString::fromLatin1(name), "visible").toBool(); }
  void answer(int status, std::string body) {
    fake.answer([status, body](const httplib::Request&, httplib::Response& r) {
      r.status = status;
      r.set_content(body, "application/json");
    });
  }
};

TEST(ServicesGroupsView, AKeyTheServiceTakesShowsItsCreditAndTheMonthsSpendFollowsTheLedger) {
  Pane pane("sk-or-test");
  pane.answer(200, R"({"data":{"label":"sk-or-…","limit_remaining":12.5,"usage":1}})");
  const double t = now();
  SpendLedger::record(entry(SpendKind::music, 0.36, t));
  SpendLedger::record(entry(SpendKind::shot, 9.0, SpendLedger::monthStart(t) - 3600));  // last month
  SharedSettings::defaults()->set(SharedSettings::SpendKey::stopAt, 100.0);
  pane.show();
  KitView& view = *pane.view;

  EXPECT_TRUE(shows(
      view, QString::fromUtf8("Your key is kept in this computer’s keyring, and the editor never sees it. Korvessan "
                              "makes every request and picks the version for each from what it needs and the film’s "
                              "speed and quality. Frames of your takes are sent to OpenRouter, so they leave this "
                              "computer. Slow motion and sharpening happen on this computer and cost nothing.")));
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyReady"); }));
  EXPECT_EQ(pane.text("keyRemaining"), "$12.50 left");
  EXPECT_FALSE(pane.visible("addKey"));
  EXPECT_EQ(pane.text("keySubLabel"), "Music, voice, sound effects, shots and stills");

  // The limits as stored, the meter against the stored cap, last month left out.
  EXPECT_EQ(view.get(QStringLiteral("askAboveSelect"), "shown").toString(), "$5.00 per turnover");
  EXPECT_EQ(view.get(QStringLiteral("stopAtSelect"), "shown").toString(), "$100.00");
  EXPECT_EQ(pane.text("spendAmount"), "$0.36 of $100.00");
  EXPECT_EQ(pane.text("legendLabel"), "Music");
  EXPECT_EQ(pane.text("legendMoney"), "$0.36");

  // A make elsewhere lands in the ledger: the meter shows it at the next read.
  pane.model()->setRefreshInterval(20);
  SpendLedger::record(entry(SpendKind::shot, 2.0, t));
  EXPECT_TRUE(view.runUntil([&] { return pane.text("spendAmount") == "$2.36 of $100.00"; }))
      << pane.text("spendAmount").toStdString();

  // No limit: the menu says so and the meter has no cap.
  pane.model()->chooseStopAt(0);
  view.run();
  EXPECT_EQ(SharedSettings::defaults()->number(SharedSettings::SpendKey::stopAt), 0.0);
  EXPECT_EQ(view.get(QStringLiteral("stopAtSelect"), "shown").toString(), "No limit");
  EXPECT_EQ(pane.text("spendAmount"), "$2.36");

  // The credits page opens through the desktop, at the service's own root.
  pane.model()->showCredits();
  ASSERT_EQ(pane.platform.opened.size(), 1u);
  EXPECT_EQ(pane.platform.opened[0].string(), pane.fake.root() + "settings/credits");

  // "Remove Key" is offered while a key is stored, and shows no key at once.
  // The menu's entries: the two key actions, a divider, then the credits.
  auto entries = [&] { return view.get(QStringLiteral("keyMenu"), "entries").toList(); };
  auto removable = [&] { return !entries()[1].toMap()["disabled"].toBool(); };
  ASSERT_EQ(entries().size(), 4);
  EXPECT_EQ(entries()[1].toMap()["title"].toString(), "Remove Key");
  EXPECT_TRUE(entries()[2].toMap()["divider"].toBool());
  EXPECT_EQ(entries()[3].toMap()["title"].toString(), "Show Credits");
  EXPECT_TRUE(removable());
  pane.model()->remove();
  view.run();
  EXPECT_TRUE(pane.visible("addKey"));
  EXPECT_FALSE(pane.visible("keyReady"));
  EXPECT_FALSE(removable());
}

// The settings window is hidden on close, not destroyed: shown again, the
// groups ask the service about the key again and read the ledger afresh.
TEST(ServicesGroupsView, ShownAgainTheKeyIsCheckedAgainAndTheLedgerReadAfresh) {
  Pane pane("sk-or-test");
  pane.answer(200, R"({"data":{"limit_remaining":12.5}})");
  pane.show();
  KitView& view = *pane.view;
  ASSERT_TRUE(view.runUntil([&] { return pane.text("keyRemaining") == "$12.50 left"; }));
  EXPECT_EQ(pane.text("spendAmount"), "$0.00 of $50.00");

  view.window().hide();
  view.run();
  pane.answer(200, R"({"data":{"limit_remaining":3}})");
  SpendLedger::record(entry(SpendKind::music, 0.36, now()));
  view.window().show();
  EXPECT_TRUE(view.runUntil([&] { return pane.text("keyRemaining") == "$3.00 left"; }))
      << pane.text("keyRemaining").toStdString();
  EXPECT_EQ(pane.text("spendAmount"), "$0.36 of $50.00");
}

// Over the films screen no film is open: "Get a key" and "Show Credits" still
// reach the desktop, through the application's own.
TEST(ServicesGroupsView, WithNoFilmOpenTheServicesPagesOpenThroughTheApplicationsDesktop) {
  Pane pane(std::nullopt);
  AppPlaces places;
  AppModel app{pane.platform, {"korvessan-app"}};
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    property var app: null
    ServicesGroups { objectName: "groups"; width: 600; app: parent.app }
}
)"),
               QSize(640, 900), QStringLiteral("rooms/settings"));
  view.set("app", QVariant::fromValue<QObject*>(&app));
  ASSERT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("addKey"), "visible").toBool(); }));
  view.click(view.centre(QStringLiteral("addKey")));
  ASSERT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("getKey"), "visible").toBool(); }));
  view.click(view.centre(QStringLiteral("getKey")));
  ASSERT_EQ(pane.platform.opened.size(), 1u) << "Get a key opened nothing";
  EXPECT_EQ(pane.platform.opened[0].string(), pane.fake.root() + "settings/keys");

  auto* services = qobject_cast<ServicesGroupsModel*>(view.object(QStringLiteral("servicesModel")));
  ASSERT_TRUE(services);
  services->showCredits();
  ASSERT_EQ(pane.platform.opened.size(), 2u);
  EXPECT_EQ(pane.platform.opened[1].string(), pane.fake.root() + "settings/credits");
  services->cancel();
  view.run();
  services->state().waitForDone();
}

TEST(ServicesGroupsView, TheKeyRowsWordsSitOnWebStyleLinesAndTheEditorFadesInAndOut) {
  Pane pane(std::nullopt);
  pane.show();
  KitView& view = *pane.view;
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("addKey"); }));
  // Each line the font's own and the part over 1 of the line height more,
  // half of that above the first line and half below the last.
  struct Case {
    const char* name;
    double spacing;  // 13 × 0.26 and 11.5 × 0.21
  };
  for (const Case& c : {Case{"keyTitle", 3.38}, Case{"keySubLabel", 2.415}}) {
    SCOPED_TRACE(c.name);
    auto* text = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(c.name)));
    ASSERT_TRUE(text);
    const double natural = text->property("sizeLine").toDouble();
    const int lines = text->property("lineCount").toInt();
    ASSERT_GT(natural, 10);
    EXPECT_NEAR(text->implicitHeight(), lines * (natural + c.spacing), 0.02);
    EXPECT_NEAR(text->property("topPadding").toDouble(), c.spacing / 2, 1e-9);
  }
  // Add Key… brings the key editor in through the opacities between.
  auto* editor = qobject_cast<QQuickItem*>(view.object(QStringLiteral("keyEditor")));
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->isVisible());
  // On a stepped clock: on the real one, a busy machine can draw a whole
  // fade in one frame.
  SteppedAnimationTime time;
  view.click(view.centre(QStringLiteral("addKey")));
  std::vector<double> between;
  ASSERT_TRUE(view.runUntil([&] { return editor->opacity() == 1; },
                            [&] {
                              time.step(16);
                              if (editor->opacity() > 0 && editor->opacity() < 1) between.push_back(editor->opacity());
                            }));
  ASSERT_FALSE(between.empty()) << "the key editor came in one frame";
  EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));

  // Cancel fades it out the same way, inside its row: the row closes with
  // the fade, never cutting off an editor still being drawn.
  auto* row = qobject_cast<QQuickItem*>(view.object(QStringLiteral("keyRow")));
  ASSERT_TRUE(row);
  const double open = row->height();
  view.click(view.centre(QStringLiteral("cancelKey")));
  struct Frame {
    double opacity, height;
  };
  std::vector<Frame> frames;
  ASSERT_TRUE(view.runUntil([&] { return !editor->isVisible(); },
                            [&] {
                              time.step(16);
                              frames.push_back({editor->opacity(), row->height()});
                            }));
  const double closed = row->height();
  ASSERT_LT(closed, open);
  bool fading = false;
  for (const Frame& f : frames) {
    if (f.opacity <= 0 || f.opacity >= 1) continue;
    fading = true;
    // What the row holds of the editor goes as the editor does.
    EXPECT_NEAR(f.height, closed + (open - closed) * f.opacity, 0.5) << "at opacity " << f.opacity;
  }
  EXPECT_TRUE(fading) << "the key editor went in one frame";
}

// The key editor is indented past the tile and its gap from the row's
// leading edge, which lies outside the row's padding: it stands under the
// title "OpenRouter".
TEST(ServicesGroupsView, TheKeyEditorStandsUnderTheTitle) {
  Pane pane(std::nullopt);
  pane.show();
  KitView& view = *pane.view;
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("addKey"); }));
  view.click(view.centre(QStringLiteral("addKey")));
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyEditor"); }));
  auto* row = qobject_cast<QQuickItem*>(view.object(QStringLiteral("keyRow")));
  auto* editor = qobject_cast<QQuickItem*>(view.object(QStringLiteral("keyEditor")));
  auto* title = qobject_cast<QQuickItem*>(view.object(QStringLiteral("keyTitle")));
  ASSERT_TRUE(row && editor && title);
  EXPECT_DOUBLE_EQ(editor->mapToItem(row, QPointF(0, 0)).x(), 58);
  EXPECT_DOUBLE_EQ(editor->mapToItem(row, QPointF(0, 0)).x(), title->mapToItem(row, QPointF(0, 0)).x());
}

TEST(ServicesGroupsView, TheMaskedFieldTriesTheKeyAndShowsTheServicesRefusal) {
  Pane pane(std::nullopt);
  pane.show();
  KitView& view = *pane.view;
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("addKey"); }));
  EXPECT_FALSE(pane.visible("keyEditor"));

  view.click(view.centre(QStringLiteral("addKey")));
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyEditor") && pane.visible("getKey"); }));
  EXPECT_FALSE(pane.visible("addKey"));
  auto* field = view.object(QStringLiteral("keyField"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->property("echoMode").toInt(), 2);  // TextInput.Password
  EXPECT_TRUE(field->property("activeFocus").toBool());
  EXPECT_TRUE(pane.visible("keyPlaceholder"));
  EXPECT_FALSE(view.get(QStringLiteral("saveKey"), "enabled").toBool());

  // Typed, the key shows masked; Return tries it against the service.
  pane.answer(401, R"({"error":{"message":"Invalid API key"}})");
  const size_t before = pane.fake.seen().size();
  for (char c : std::string("sk-or-bad")) QTest::keyClick(&view.window(), c);
  view.run();
  EXPECT_EQ(pane.model()->draft(), "sk-or-bad");
  EXPECT_NE(field->property("displayText").toString(), "sk-or-bad");
  EXPECT_FALSE(pane.visible("keyPlaceholder"));
  EXPECT_TRUE(view.get(QStringLiteral("saveKey"), "enabled").toBool());
  view.key(Qt::Key_Return);
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyError"); }));
  EXPECT_EQ(pane.text("keyError"), QString::fromUtf8("That key didn’t work: Invalid API key"));
  EXPECT_TRUE(pane.visible("keyEditor"));
  EXPECT_EQ(pane.model()->draft(), "sk-or-bad");
  ASSERT_EQ(pane.fake.seen().size(), before + 1);
  EXPECT_EQ(pane.fake.seen().back().headers.find("Authorization")->second, "Bearer sk-or-bad");

  // "Get a key" opens the key page; Cancel closes the editor and forgets the failure.
  view.click(view.centre(QStringLiteral("getKey")));
  ASSERT_EQ(pane.platform.opened.size(), 1u);
  EXPECT_EQ(pane.platform.opened[0].string(), pane.fake.root() + "settings/keys");
  // A button to the keyboard too: Shift+Tab from the field stops on it, its
  // ring shows, and Space opens the page.
  qobject_cast<QQuickItem*>(field)->forceActiveFocus();
  QTest::keyClick(&view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
  view.run();
  auto* getKey = qobject_cast<QQuickItem*>(view.object(QStringLiteral("getKey")));
  ASSERT_TRUE(getKey->hasActiveFocus()) << "Shift+Tab passed \"Get a key\" by";
  bool ring = false;
  for (QQuickItem* child : getKey->childItems())
    if (child->objectName() == "focusRing") ring = child->isVisible();
  EXPECT_TRUE(ring);
  view.key(Qt::Key_Space);
  ASSERT_EQ(pane.platform.opened.size(), 2u);
  EXPECT_EQ(pane.platform.opened[1].string(), pane.fake.root() + "settings/keys");
  view.click(view.centre(QStringLiteral("cancelKey")));
  EXPECT_TRUE(view.runUntil([&] { return !pane.visible("keyEditor"); }));
  EXPECT_TRUE(pane.visible("addKey"));
  EXPECT_EQ(pane.model()->error(), "");
  EXPECT_EQ(pane.model()->draft(), "");
}

TEST(ServicesGroupsView, AKeyTheServiceTakesIsKeptInTheKeyringAndItsCompanionGetsACopy) {
  PrivateKeyring keyring;
  // The key is typed only once the test's own keyring can keep one.
  ASSERT_TRUE(keyring.ready()) << "the test's keyring wasn't ready: " << keyring.why();
  OR::Key::setHelper(std::filesystem::path(KORVESSAN_BINARY));
  Pane pane(std::nullopt, "korvessan.test.view", keyring.busAddress().c_str());
  pane.answer(200, R"({"data":{"label":"sk-or-…","limit_remaining":12.5,"usage":1}})");
  pane.show();
  KitView& view = *pane.view;
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("addKey"); }));
  view.click(view.centre(QStringLiteral("addKey")));
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyEditor"); }));
  for (char c : std::string("sk-or-good")) QTest::keyClick(&view.window(), c);
  view.key(Qt::Key_Return);
  // The key is checked, kept and handed to the companion, a program of its
  // own: on a loaded machine that alone can take most of a minute.
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("keyReady") || !pane.model()->error().isEmpty(); }, {}, 120000));
  ASSERT_TRUE(pane.visible("keyReady")) << pane.model()->error().toStdString();
  EXPECT_TRUE(view.runUntil([&] { return !pane.visible("keyEditor"); }));  // after its fade
  EXPECT_EQ(pane.text("keyRemaining"), "$12.50 left");
  EXPECT_EQ(pane.model()->draft(), "");
  // Kept for the application and handed to the tool the editor runs.
  EXPECT_EQ(runWithKeyring("secret-tool lookup service korvessan.test.view account app"), "sk-or-good");
  EXPECT_EQ(runWithKeyring("secret-tool lookup service korvessan.test.view account tools"), "sk-or-good");

  // Removed, it leaves neither copy.
  pane.model()->remove();
  pane.model()->state().waitForDone();
  EXPECT_EQ(runWithKeyring("secret-tool lookup service korvessan.test.view account app").rfind("[exit", 0), 0u);
  EXPECT_EQ(runWithKeyring("secret-tool lookup service korvessan.test.view account tools").rfind("[exit", 0), 0u);
  OR::Key::setHelper(std::nullopt);
}

// The pane's two groups stand one under the other, the group's own label
// keeping them apart; the meter's title and legend stand on the web's line
// height of 1.26: their own line and a quarter of their size more, half of
// it above the words.
TEST(ServicesGroupsView, TheGroupsTouchAndTheMetersWordsStandOnLinesOf1_26) {
  Pane pane(std::nullopt);
  SpendLedger::record(entry(SpendKind::music, 0.36, now()));
  pane.show();
  KitView& view = *pane.view;
  auto* groups = qobject_cast<QQuickItem*>(view.object(QStringLiteral("groups")));
  ASSERT_TRUE(groups);
  std::vector<QQuickItem*> shown;
  for (QQuickItem* child : groups->childItems())
    if (child->isVisible() && child->height() > 0) shown.push_back(child);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_DOUBLE_EQ(shown[1]->y(), shown[0]->y() + shown[0]->height()) << "space between the two groups";
  ASSERT_TRUE(view.runUntil([&] { return pane.visible("legendLabel"); }));
  struct Case {
    const char* name;
    double spacing;  // 13 × 0.26 and 12 × 0.26
  };
  for (const Case& c : {Case{"spendTitle", 3.38}, Case{"legendLabel", 3.12}}) {
    SCOPED_TRACE(c.name);
    auto* text = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(c.name)));
    ASSERT_TRUE(text);
    const double natural = text->property("sizeLine").toDouble();
    ASSERT_GT(natural, 10);
    EXPECT_NEAR(text->implicitHeight(), natural + c.spacing, 0.02);
    EXPECT_NEAR(text->property("topPadding").toDouble(), c.spacing / 2, 1e-9);
  }
}

}  // namespace
