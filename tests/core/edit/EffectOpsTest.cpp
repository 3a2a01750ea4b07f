/*
 * Drives the effect operations of a cut through EditWork, first by calling the parameter and
 * keyframe checks directly and then by running JSON operations end to end. The EffectChecks tests
 * call checkedParams and checkedKeys, which return the accepted map or throw. The EffectOps tests
 * add, change and remove effects, then read back the summary, the changed span and the stored clip
 * or track. Most operations find their target through a clip id, a track name or an effect id
 * returned by an earlier operation, so the order of runs inside a test matters. Refusals are
 * compared by code and exact message, so a reworded message fails here.
 */
#include "EditFixture.hpp"

using namespace korvessan;
using namespace korvessan::edittest;

namespace {

using EffectChecks = EditFixture;
using EffectOps = EditFixture;

// The comment lines at the top are what the shader checks read: they declare amount as a number
// and tint as a colour. The parameter file is not declared here, yet it is accepted and comes
// first when a refusal lists what shader takes.
const char* kShader =
    "// korvessan: param amount 0 1 0.5\n"
    "// korvessan: param tint color #FF8800\n"
    "void main() {}\n";

// Takes a double so that a literal such as 100 or 2 reaches JSONValue as a floating-point number
// and not as an int.
JSONValue num(double v) {
  return JSONValue(v);
}

TEST_F(EffectChecks, ParameterValuesAgainstTheirKinds) {
  EXPECT_EQ(work.checkedParams("blur", {{"radius", num(100)}}, {}, std::nullopt).at("radius"), num(100));
  // The second map holds the parameters the effect already has. The new x is laid over it and the
  // old scale survives, so two entries come back; setEffect needs this to change one parameter
  // without losing the others.
  auto kept = work.checkedParams("transform", {{"x", num(0.5)}}, {{"scale", num(2)}}, std::nullopt);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept.at("scale"), num(2));
  // A crop may name just some of its sides, or none at all, and 0.5 is still inside the limit for
  // a side. The table below holds the other half of the rule: 0.6 is too much, and an unknown side
  // such as left is refused.
  EXPECT_TRUE(work.checkedParams("transform", {{"crop", {{"l", 0.5}}}}, {}, std::nullopt).count("crop"));
  EXPECT_TRUE(work.checkedParams("transform", {{"crop", JSONValue::object()}}, {}, std::nullopt).count("crop"));
  EXPECT_EQ(work.checkedParams("shader", {{"tint", "#F2A33A"}, {"file", "glow.glsl"}}, {}, kShader).size(), 2u);

  struct Case {
    std::string name;
    EditWork::ParamMap given;
    std::optional<std::string> source;
    std::string message;
  };
  // A value of the wrong type gets the same message as one out of range: the text "5" and the
  // number 101 both answer with the 0–100 rule, while 100 passed above. For a shader the list of
  // parameters in the message comes from the header, so it changes with the source.
  std::vector<Case> cases{
      {"blur", {{"radius", num(101)}}, {}, "blur.radius is 0\u2013100."},
      {"blur", {{"radius", "5"}}, {}, "blur.radius is 0\u2013100."},
      {"blur", {{"size", num(1)}}, {}, "blur has no parameter size. It takes radius."},
      {"transform", {{"crop", {{"l", 0.6}}}}, {}, "transform.crop is {l, r, t, b}, each 0\u20130.5."},
      {"transform", {{"crop", {{"left", 0.1}}}}, {}, "transform.crop is {l, r, t, b}, each 0\u20130.5."},
      {"mask", {{"invert", num(1)}}, {}, "mask.invert is true or false."},
      {"mask", {{"shape", "star"}}, {}, "mask.shape is one of rect, ellipse."},
      {"card", {{"background", num(3)}}, {}, "card.background is text."},
      {"shader", {{"tint", "orange"}}, kShader, "shader.tint is a color like #F2A33A."},
      {"shader", {{"gain", num(1)}}, kShader, "shader has no parameter gain. It takes file, amount, tint."},
      {"glow", {}, {}, "There's no effect glow. korvessan_edit_catalog lists them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal([&] { work.checkedParams(c.name, c.given, {}, c.source); }, "bad_argument", c.message);
  }
  // A bad header is the shader's fault and not the caller's, so it has its own code. With the word
  // one where a number belongs, the check must throw even though no parameters were given.
  // ADD_FAILURE catches the case where nothing is thrown, which would otherwise pass silently.
  try {
    work.checkedParams("shader", {}, {}, std::string("// korvessan: param amount one 1 0.5\n"));
    ADD_FAILURE() << "a malformed header passed";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "shader_invalid");
  }
}

TEST_F(EffectChecks, KeyframesAreTestedAndCarriedIntoSourceSeconds) {
  // The clip starts at 10 in the cut and at 4 in its source, and plays at double speed. A key at
  // cut time 10.5 is therefore 4 + 0.5 × 2 = 5 in the source, and one at 11 is 4 + 1 × 2 = 6. The
  // keys are given latest first and must come back in time order.
  Clip& c = place("c", 10, 4, 8);
  c.speed = 2;
  EditWork::KeyMap keys{{"scale", {Keyframe(11, 2), Keyframe(10.5, 1)}}};
  auto onClip = work.checkedKeys("transform", keys, &c, std::nullopt);
  ASSERT_EQ(onClip.at("scale").size(), 2u);
  EXPECT_EQ(onClip.at("scale")[0].t, 5);
  EXPECT_EQ(onClip.at("scale")[1].t, 6);
  // With no clip there is no source clock to convert to, as for an effect on a track. The times
  // stay in cut seconds, but the keys are still sorted.
  auto onTrack = work.checkedKeys("transform", keys, nullptr, std::nullopt);
  EXPECT_EQ(onTrack.at("scale")[0].t, 10.5);
  EXPECT_EQ(onTrack.at("scale")[1].t, 11);
  EXPECT_EQ(work.checkedKeys("transform", {{"crop.l", {Keyframe(0, 0.5)}}}, nullptr, std::nullopt).size(), 1u);
  EXPECT_EQ(work.checkedKeys("shader", {{"amount", {Keyframe(0, 1)}}}, nullptr, kShader).size(), 1u);
  // 10,000 keys is the largest path allowed. They share one time here, so the size check also
  // shows that keys at the same time are not merged. One more is pushed on below to make the
  // 10,001 that is refused.
  std::vector<Keyframe> many(10000, Keyframe(0, 1));
  EXPECT_EQ(work.checkedKeys("transform", {{"scale", many}}, nullptr, std::nullopt).at("scale").size(), 10000u);

  struct Case {
    std::string name;
    EditWork::KeyMap keys;
    std::string message;
  };
  many.push_back(Keyframe(0, 1));
  // An effect that can't be keyed is refused before its paths are looked at: sharpen gets that
  // message even though its path has an unknown name and no keys. A time that is not a number gets
  // the same message as a value out of range.
  std::vector<Case> cases{
      {"transform", {{"crop", {Keyframe(0, 0.1)}}}, "Key the crop as crop.l, crop.r, crop.t or crop.b."},
      {"transform", {{"crop.x", {Keyframe(0, 0.1)}}}, "Key the crop as crop.l, crop.r, crop.t or crop.b."},
      {"transform", {{"crop.l", {Keyframe(0, 0.6)}}}, "Keys for crop.l are 0\u20130.5, at times in cut seconds."},
      {"transform",
       {{"rotation", {Keyframe(0, 181)}}},
       "Keys for rotation are -180\u2013180, at times in cut seconds."},
      {"transform",
       {{"scale", {Keyframe(std::nan(""), 1)}}},
       "Keys for scale are 0.1\u20138, at times in cut seconds."},
      {"transform", {{"scale", {}}}, "scale needs 1\u201310,000 keys."},
      {"transform", {{"scale", many}}, "scale needs 1\u201310,000 keys."},
      {"transform", {{"scale", {Keyframe(0, 1, "easeIn")}}}, "ease is linear, hold or smooth."},
      {"transform", {{"wobble", {Keyframe(0, 1)}}}, "transform can't key wobble."},
      {"sharpen", {{"nothing", {}}}, "sharpen can't be keyed."},
      {"blend", {{"mode", {Keyframe(0, 1)}}}, "blend can't be keyed."},
      {"mask", {{"invert", {Keyframe(0, 1)}}}, "mask can't key invert."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    expectRefusal([&] { work.checkedKeys(k.name, k.keys, nullptr, std::nullopt); }, "bad_argument", k.message);
  }
  // Keyability follows the kind declared in the header. The number amount was accepted above; the
  // colour tint is refused.
  expectRefusal(
      [&] {
        work.checkedKeys("shader", {{"tint", {Keyframe(0, 1)}}}, nullptr, kShader);
      },
      "bad_argument", "shader can't key tint.");
  // A dotted name whose base is a number parameter is keyed against it.
  EXPECT_TRUE(work.checkedKeys("transform", {{"scale.a", {Keyframe(0, 2)}}}, nullptr, std::nullopt).count("scale.a"));
}

TEST_F(EffectOps, TargetsTracksAndClips) {
  place("a", 0, 0, 10);
  place("V2", 0, 0, 4, 1);
  // V02 reads as the track V2, leading zero and all, because no clip has that exact id. The change
  // runs from 0 to 10, the length of the whole cut, although the one clip on V2 ends at 4.
  Outcome out = run(R"({"op":"addEffect","effect":"blur","target":"V02","params":{"radius":4}})");
  EXPECT_EQ(out.summary, "Added blur to V2");
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 10}, SecondsSpan{0, 10}, {"V2"}}));
  // A reference to the live list and not a copy, so the size check after the next operation shows
  // that the blur meant for the clip did not land on the track as well.
  const auto& trackEffects = *work.sequence().tracks->at("V2").effects;
  ASSERT_EQ(trackEffects.size(), 1u);
  EXPECT_EQ(*out.effectID, trackEffects[0].id);
  EXPECT_EQ(out.effectID->rfind("fx-", 0), 0u);
  // A clip whose id reads as a track is the clip.
  out = run(R"({"op":"addEffect","effect":"blur","target":"V2"})");
  EXPECT_EQ(out.summary, "Added blur to take");
  EXPECT_EQ(clip("V2").effects->size(), 1u);
  EXPECT_EQ(trackEffects.size(), 1u);

  // A target can fail in different ways, each with its own message: a sound track, a clip id that
  // isn't in the cut, and a word that is neither a clip nor a track. V3 holds no clips, and is
  // still read as a track and refused for the kind of effect.
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blur","target":"A1"})"); }, "bad_argument",
                "Sound tracks take gain and duck, not picture effects.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blur","target":"clip-9"})"); }, "bad_argument",
                "There\u2019s no clip clip-9 in the cut now. If an operation before this one in the batch split, "
                "swapped or removed it, send this one in its own batch after reading korvessan_timeline again.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blur","target":"B7"})"); }, "bad_argument",
                "target is a clip\u2019s id from korvessan_timeline, or a track: V1, V2\u2026 for picture, A1, "
                "A2\u2026 for sound. Not \u201cB7\u201d.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blur"})"); }, "bad_argument",
                "target is a clip id or a track (V2).");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"transform","target":"V3"})"); }, "bad_argument",
                "Tracks take blur, sharpen, mask, filter.<kind> and shader.");
  expectRefusal([&] { run(R"({"op":"addEffect","target":"a"})"); }, "bad_argument",
                "effect names the effect: transform, blend, mask, blur, sharpen, stabilize, filter.<kind> or "
                "shader.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"lut","target":"a"})"); }, "look_is_yours",
                "The look is the director's. Propose one instead.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"glow","target":"a"})"); }, "bad_argument",
                "There's no effect glow. korvessan_edit_catalog lists them.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"backdrop","target":"V2"})"); }, "bad_argument",
                "backdrop goes on a shot on V1, behind it.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"shader","target":"a"})"); }, "bad_argument",
                "A shader is compiled and checked by Korvessan's tools; send it through korvessan_edit.");
  // Measured keys are supplied here, so the refusal comes from the target being a track. The
  // shader and pixelGrid cases around it are on a clip and lack the resolved part.
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"stabilize","target":"V3","resolved":{"keys":{}}})"); },
                "bad_argument", "stabilize is measured per clip by Korvessan's tools; send it through korvessan_edit.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"pixelGrid","target":"a"})"); }, "bad_argument",
                "pixelGrid finds the subject square by square with Korvessan's tools; send it through "
                "korvessan_edit.");
}

TEST_F(EffectOps, TransformGoesFirstAndKeysMerge) {
  place("a", 10, 4, 6);
  run(R"({"op":"addEffect","effect":"mask","clipID":"a"})");
  run(R"({"op":"addEffect","effect":"blur","clipID":"a"})");
  // Mask and blur are already on the clip, and the transform must still end up at the front, with
  // the others keeping their order. The clip starts at 10 in the cut and 4 in its source, so keys
  // at 12 and 11 are stored as 6 and 5.
  Outcome out = run(
      R"({"op":"addEffect","effect":"transform","clipID":"a","keys":{"x":[{"t":12,"v":0.5}],"y":[{"t":11,"v":0.1}]}})");
  EXPECT_EQ(out.summary, "Added transform to take");
  const auto& fx = *clip("a").effects;
  ASSERT_EQ(fx.size(), 3u);
  EXPECT_EQ(fx[0].name, "transform");
  EXPECT_EQ(fx[1].name, "mask");
  EXPECT_EQ(fx[0].keys->at("x")[0].t, 6);  // source seconds
  std::string id = fx[0].id;
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"transform","clipID":"a"})"); }, "bad_argument",
                "a already has a transform; change it with setEffect or reframe.");

  // Merging works by path: the new x replaces the old x path whole, while y is kept. The kept y
  // must stay at 5, because it is already in source seconds; converting it a second time would
  // give 4 + (5 − 10) = −1.
  out = run(R"({"op":"setEffect","effectID":")" + id + R"(","params":{"scale":2},"keys":{"x":[{"t":13,"v":0.2}]}})");
  EXPECT_EQ(out.summary, "Changed transform on take");
  EXPECT_EQ(*out.effectID, id);
  const ClipEffect& t = clip("a").effects->front();
  EXPECT_EQ(t.id, id);
  EXPECT_EQ(t.params.at("scale"), num(2));
  EXPECT_EQ(t.keys->at("x")[0].t, 7);
  EXPECT_EQ(t.keys->at("x")[0].v, 0.2);
  EXPECT_EQ(t.keys->at("y")[0].t, 5);
  // A refused change leaves the effect as it was.
  expectRefusal([&] { run(R"({"op":"setEffect","effectID":")" + id + R"(","params":{"scale":9}})"); }, "bad_argument",
                "transform.scale is 0.1\u20138.");
  EXPECT_EQ(clip("a").effects->front().params.at("scale"), num(2));
  expectRefusal([&] { run(R"({"op":"setEffect","effectID":"fx-none"})"); }, "bad_argument",
                "There's no effect fx-none. Read korvessan_timeline for effect ids.");
  expectRefusal([&] { run(R"({"op":"removeEffect"})"); }, "bad_argument", "effectID is required.");
}

// A blend is stored in the clip's own blend field and not in its effects list, so it has no fx-
// id. Its id is the clip's id with :blend added, and setEffect and removeEffect must recognise
// that form.
TEST_F(EffectOps, BlendIsThePseudoEffectOfAClip) {
  place("a", 0, 0, 4);
  place("top", 0, 0, 4, 1);
  Outcome out = run(R"({"op":"addEffect","effect":"blend","clipID":"top","params":{"mode":"screen"}})");
  EXPECT_EQ(out.summary, "Blended take with screen");
  EXPECT_EQ(*out.effectID, "top:blend");
  EXPECT_EQ(*clip("top").blend, "screen");
  // Adding a blend again is not refused as a second transform is. It overwrites the first, and
  // without a mode it becomes normal, so screen is lost.
  run(R"({"op":"addEffect","effect":"blend","clipID":"top"})");
  EXPECT_EQ(*clip("top").blend, "normal");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blend","clipID":"top","params":{"mode":"lighten"}})"); },
                "bad_argument", "blend.mode is one of normal, screen, multiply, overlay, add.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blend","clipID":"a"})"); }, "bad_argument",
                "Only clips on V2 and above blend into what's under them.");
  expectRefusal([&] { run(R"({"op":"addEffect","effect":"blend","track":"V2"})"); }, "bad_argument",
                "blend goes on a clip on V2 or above.");
  out = run(R"({"op":"setEffect","effectID":"top:blend"})");
  EXPECT_EQ(out.summary, "Changed take\u2019s blend");
  EXPECT_EQ(*clip("top").blend, "normal");
  out = run(R"({"op":"removeEffect","effectID":"top:blend"})");
  EXPECT_EQ(out.summary, "Took the blend off take");
  EXPECT_FALSE(out.effectID);
  EXPECT_FALSE(clip("top").blend);
  run(R"({"op":"removeEffect","effectID":"top:blend"})");  // none left: still fine
}

// The two owners end up in different states. A clip that loses its last effect goes back to having
// no list, while the track keeps a list that is present but empty, so code that reads either one
// has to accept both forms.
TEST_F(EffectOps, RemovingTheLastEffect) {
  place("a", 0, 0, 4);
  std::string onClip = *run(R"({"op":"addEffect","effect":"sharpen","clipID":"a"})").effectID;
  std::string onTrack = *run(R"({"op":"addEffect","effect":"filter.grain","track":"V1"})").effectID;
  EXPECT_EQ(run(R"({"op":"removeEffect","effectID":")" + onClip + R"("})").summary, "Took sharpen off take");
  EXPECT_FALSE(clip("a").effects);
  Outcome out = run(R"({"op":"removeEffect","effectID":")" + onTrack + R"("})");
  EXPECT_EQ(out.summary, "Took filter.grain off V1");
  EXPECT_EQ(out.changes[0].tracks, std::vector<std::string>{"V1"});
  ASSERT_TRUE(work.sequence().tracks->at("V1").effects);
  EXPECT_TRUE(work.sequence().tracks->at("V1").effects->empty());
}

TEST_F(EffectOps, MeasuredEffects) {
  place("a", 0, 0, 4);
  // The source holds line breaks, which may not stand raw inside a JSON string. Dumping it as a
  // JSON value adds the quotes and escapes before it is spliced into the operation.
  std::string shader = json::dump(JSONValue(kShader), false);
  Outcome out =
      run(R"({"op":"addEffect","effect":"shader","clipID":"a","params":{"amount":0.25},"resolved":{"source":)" +
          shader + "}}");
  const ClipEffect& fx = clip("a").effects->front();
  EXPECT_EQ(*fx.source, kShader);
  EXPECT_EQ(fx.params.at("amount"), num(0.25));
  // A new file means new source, which needs the resolved part again. A new tint does not: it is
  // checked against the header of the source stored with the effect, so it goes through below.
  expectRefusal([&] { run(R"({"op":"setEffect","effectID":")" + *out.effectID + R"(","params":{"file":"b.glsl"}})"); },
                "bad_argument",
                "A changed shader is compiled and checked by Korvessan's tools; send it through korvessan_edit.");
  run(R"({"op":"setEffect","effectID":")" + *out.effectID + R"(","params":{"tint":"#00FF00"}})");
  EXPECT_EQ(clip("a").effects->front().params.at("tint"), JSONValue("#00FF00"));

  out = run(R"({"op":"addEffect","effect":"stabilize","clipID":"a","resolved":{"keys":{"dx":[{"t":1,"v":3}]}}})");
  // Read again through clip rather than through fx, since adding an effect can make the vector
  // move its elements and leave the older reference dangling.
  EXPECT_EQ(clip("a").effects->back().keys->at("dx")[0].v, 3);
  out = run(R"({"op":"addEffect","effect":"pixelGrid","clipID":"a","resolved":{"data":"grid"}})");
  EXPECT_EQ(*clip("a").effects->back().data, "grid");
}

}  // namespace
