// Frame layouts, clip layouts and face tracks as the film document and the
// edit protocol carry them.

#include "core/extensions/LayoutMeasure.hpp"
#include "core/model/Clip.hpp"
#include "core/model/FrameLayout.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

using L = FrameLayout;

// Only a KorvessanError counts as a refusal. Another exception type would pass through and fail
// the test, so a false here means the decoder itself turned the text down.
bool decodes(const std::string& text) {
  try {
    decodeText<FrameLayout>(text);
    return true;
  } catch (const KorvessanError&) {
    return false;
  }
}

// A text that gives only the kind must come back with the other fields at their defaults, while
// the optional name and edge stay unset rather than becoming empty strings.
TEST(FrameLayoutValues, DefaultsAndCaseSensitiveDecoding) {
  FrameLayout you = decodeText<FrameLayout>(R"({"kind": "you"})");
  EXPECT_EQ(you.kind, L::Kind::you);
  EXPECT_EQ(you.corner, L::Corner::bottomRight);
  EXPECT_EQ(you.size, L::Size::medium);
  EXPECT_EQ(you.shape, L::Shape::circle);
  EXPECT_EQ(you.screen, L::Screen::full);
  EXPECT_FALSE(you.name);
  EXPECT_FALSE(you.edge);
  // The whole text is compared, so this pins the alphabetical key order and the absence of spaces.
  // Name and edge are unset and leave no key, not even a null.
  EXPECT_EQ(encodeText(you),
            R"({"corner":"bottomRight","kind":"you","screen":"full","shape":"circle","size":"medium"})");

  EXPECT_EQ(decodeText<FrameLayout>(R"({"kind": "screenAndYou"})"), FrameLayout::standard());
  // Null is the default, like an absent key.
  EXPECT_EQ(decodeText<FrameLayout>(R"({"kind": "screenAndYou", "corner": null, "size": null})"),
            FrameLayout::standard());

  struct Case {
    const char* text;
    bool ok;
  };
  // Enum names must match exactly: "topLeft" decodes and "topleft" doesn't. The kind is the one
  // required key, and a number where a name belongs is refused instead of being read as an index.
  for (const Case& c : std::initializer_list<Case>{
           {R"({"kind": "screenAndYou", "corner": "topleft"})", false},
           {R"({"kind": "screenAndYou", "corner": "topLeft"})", true},
           {R"({"corner": "topLeft"})", false},
           {R"({"kind": "ScreenAndYou"})", false},
           {R"({"kind": "sideBySide", "shape": "wide", "screen": "framed"})", true},
           {R"({"kind": "you", "size": 2})", false},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodes(c.text), c.ok);
  }

  FrameLayout named = FrameLayout::standard();
  named.name = "Showing";
  named.edge = "#FFFFFF";
  // Name and edge take part in equality, so a layout carrying them no longer equals the standard
  // one even though its geometry is the same.
  EXPECT_NE(named, FrameLayout::standard());
  // Dropping the name must leave the edge alone, because the edge is part of how the layout looks.
  FrameLayout plain = named.unnamed();
  EXPECT_FALSE(plain.name);
  EXPECT_EQ(plain.edge, "#FFFFFF");
  EXPECT_EQ(decodeText<FrameLayout>(encodeText(named)), named);
}

// The flag has three states: absent, false and true. Encoding has to keep absent and false apart,
// so a default of false must not be filled in on either path.
TEST(FrameLayoutValues, ByDirectorAbsentIsNotFalse) {
  const char* layout = R"("layout": {"kind": "you"}, "role": "camera")";
  ClipLayout absent = decodeText<ClipLayout>(std::string("{") + layout + "}");
  ClipLayout no = decodeText<ClipLayout>(std::string("{") + layout + R"(, "byDirector": false})");
  EXPECT_EQ(json::dump(encode(absent)).find("byDirector"), std::string::npos);
  EXPECT_NE(json::dump(encode(no)).find(R"("byDirector":false)"), std::string::npos);
  EXPECT_NE(absent, no);
}

TEST(FrameLayoutValues, Labels) {
  // Size and shape stay at their defaults here, since the labels below are built from kind,
  // corner, screen and name.
  auto layout = [](L::Kind k, L::Corner c, L::Screen s, std::optional<std::string> name = std::nullopt) {
    FrameLayout l;
    l.kind = k;
    l.corner = c;
    l.screen = s;
    l.name = std::move(name);
    return l;
  };
  struct Case {
    FrameLayout layout;
    std::string plain;
    std::string label;
  };
  // The corner is spoken only for screenAndYou, and "framed" only where the screen has a treatment
  // to name: sideBySide drops both. A name replaces the whole label, but an empty name falls back
  // to the plain one.
  for (const Case& c : std::vector<Case>{
           {FrameLayout::standard(), "Screen and you · bottom right", "Screen and you · bottom right"},
           {layout(L::Kind::screen, L::Corner::bottomRight, L::Screen::framed), "Screen, framed", "Screen, framed"},
           {layout(L::Kind::screenAndYou, L::Corner::topLeft, L::Screen::framed), "Screen and you · top left, framed",
            "Screen and you · top left, framed"},
           {layout(L::Kind::sideBySide, L::Corner::topLeft, L::Screen::framed), "Side by side", "Side by side"},
           {layout(L::Kind::you, L::Corner::topLeft, L::Screen::full, ""), "You", "You"},
           {layout(L::Kind::you, L::Corner::topLeft, L::Screen::full, "Showing"), "You", "Showing"},
       }) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(c.layout.plainLabel(), c.plain);
    EXPECT_EQ(c.layout.label(), c.label);
  }

  // The flag changes only the sideBySide wording; the other kinds ignore it.
  EXPECT_EQ(L::label(L::Kind::sideBySide, true), "Stacked");
  EXPECT_EQ(L::label(L::Kind::sideBySide, false), "Side by side");
  EXPECT_EQ(L::label(L::Kind::screenAndYou, true), "Screen and you");
  EXPECT_EQ(L::label(L::Kind::you, true), "You");
  EXPECT_EQ(L::label(L::Kind::screen), "Screen");
  EXPECT_EQ(L::label(L::Corner::topRight), "top right");
  EXPECT_EQ(L::label(L::Corner::bottomLeft), "bottom left");
  // Joining the three letters checks S, M and L in one comparison.
  EXPECT_EQ(L::label(L::Size::small) + L::label(L::Size::medium) + L::label(L::Size::large), "SML");
  EXPECT_EQ(L::label(L::Shape::rounded), "Rounded");
  EXPECT_EQ(L::label(L::Shape::wide), "Wide");
  EXPECT_EQ(L::label(L::Screen::framed), "Framed");
  EXPECT_EQ(L::label(L::Screen::full), "Full");
  EXPECT_DOUBLE_EQ(L::height(L::Size::small), 0.22);
  EXPECT_DOUBLE_EQ(L::height(L::Size::medium), 0.28);
  EXPECT_DOUBLE_EQ(L::height(L::Size::large), 0.36);
  EXPECT_DOUBLE_EQ(L::aspect(L::Shape::wide), 16.0 / 9.0);
  EXPECT_DOUBLE_EQ(L::aspect(L::Shape::rounded), 1);
  EXPECT_DOUBLE_EQ(L::radius(L::Shape::circle), 0.5);
  EXPECT_DOUBLE_EQ(L::radius(L::Shape::rounded), 0.2);
  EXPECT_DOUBLE_EQ(L::radius(L::Shape::wide), 0.12);
}

// The stretch keeps the samples inside it plus the nearest one on each side, so a position can
// still be worked out at its edges. For 1.5–2.5 only the sample at 2 is inside, and 1 and 3 are
// added.
TEST(FaceTrackValues, WithinKeepsTheSamplesAroundTheStretch) {
  FaceTrack track;
  for (double t : {0.0, 1.0, 2.0, 3.0}) track.samples.push_back(FaceSample{t, 0.5, 0.4, 0.2});
  auto times = [&](double from, double to) {
    std::vector<double> out;
    for (const FaceSample& s : track.within(from, to)) out.push_back(s.t);
    return out;
  };
  struct Case {
    double from, to;
    std::vector<double> times;
  };
  // A stretch past the last sample keeps that last one, and a stretch before the first keeps the
  // first, so a track with samples never gives an empty result here. A boundary that falls on a
  // sample needs no neighbour: 1–1 gives just 1.
  for (const Case& c :
       std::vector<Case>{{1.5, 2.5, {1, 2, 3}}, {5, 6, {3}}, {-2, -1, {0}}, {0, 3, {0, 1, 2, 3}}, {1, 1, {1}}}) {
    SCOPED_TRACE(std::to_string(c.from) + "–" + std::to_string(c.to));
    EXPECT_EQ(times(c.from, c.to), c.times);
  }
  EXPECT_TRUE(FaceTrack{}.within(0, 10).empty());
  EXPECT_EQ(decodeText<FaceTrack>(encodeText(track)), track);
}

}  // namespace
