/*
 * Builds a fixed set of styles in code, so what shows them looks the same on every run.
 * `sampleStyle` assembles each one from its texts, its style.json tokens and a list of what its
 * folder would hold. `house` and `styles` supply the data, and `applied` pairs the house style
 * with one of the others. Tokens and contents are separate inputs that nothing here checks against
 * each other, so a change to one may need the same change in the other.
 */
#include "app/models/StyleSamples.hpp"

#include "core/styles/StyleLibrary.hpp"

namespace korvessan::StyleSamples {

namespace {

// Tokens and contents are taken by value, so callers can move their large literals in.
Style sampleStyle(const std::string& id, const std::string& name, const std::string& summary, JSONValue tokens,
                  StyleContents contents) {
  Style style;
  style.id = id;
  // A path is only composed, such as "/tmp/korvessan-sample-styles/desk-talk"; no such folder has
  // to exist.
  style.url = folder() / id;
  style.name = name;
  style.summary = summary;
  // A constant rather than the clock, so that the samples are equal from run to run.
  style.updatedAt = 0;
  style.tokens = std::move(tokens);
  style.contents = std::move(contents);
  return style;
}

}  // namespace

const std::filesystem::path& folder() {
  static const std::filesystem::path path = "/tmp/korvessan-sample-styles";
  return path;
}

// Ids follow the position, counted from 1 in each list, so different styles share "rule-1".
// Putting a pair in the middle renumbers those after it. No pairs give an empty array.
JSONValue rules(const std::vector<std::pair<std::string, std::string>>& pairs) {
  JSONValue list = JSONValue::array();
  for (size_t k = 0; k < pairs.size(); ++k)
    list.push_back({{"id", "rule-" + std::to_string(k + 1)}, {"area", pairs[k].first}, {"text", pairs[k].second}});
  return list;
}

// Id and name come from StyleLibrary rather than from literals, so the sample carries the same
// ones as the library's house style.
Style house() {
  JSONValue tokens = {{"format", 2},
                      {"rules", rules({{"graphics", "Text never covers my face."},
                                       {"captions", "No captions over full-screen graphics."}})}};
  return sampleStyle(std::string(StyleLibrary::houseID), std::string(StyleLibrary::houseName), "", std::move(tokens),
                     {});
}

// The three differ on purpose in how much they fill in, and come in a fixed order. The house style
// isn't among them.
std::vector<Style> styles() {
  std::vector<Style> out;

  // The fullest sample: the only one with layouts, transitions and moves in its tokens. Its rules
  // call the layouts by name ("Talking", "Showing", "Detail"), so renaming a layout means
  // rewording the rule.
  JSONValue deskScreen = {
      {"format", 2},
      {"layouts", JSONValue::array({{{"name", "Talking"}, {"kind", "you"}},
                                    {{"name", "Showing"},
                                     {"kind", "screenAndYou"},
                                     {"corner", "bottomRight"},
                                     {"size", "medium"},
                                     {"shape", "rounded"}},
                                    {{"name", "Detail"}, {"kind", "screen"}}})},
      {"transitions",
       JSONValue::array({{{"name", "New section"}, {"type", "slide"}, {"frames", 8}, {"sound", "sounds/whoosh.wav"}},
                         {{"name", "Chapter"},
                          {"type", "shader"},
                          {"file", "transitions/glint.glsl"},
                          {"frames", 10},
                          {"sound", "sounds/whoosh.wav"}}})},
      {"moves",
       {{"punchIn", {{"scales", JSONValue::array({1, 1.15})}, {"keepIn", "thirds"}}},
        {"emphasisPunch", {{"scale", 1.32}}}}},
      {"rules",
       rules({{"pace", "Cut waiting on screen down to its last half second."},
              {"layouts", "Talking for the talk, Showing when the screen comes in, Detail for code and forms."},
              {"picture", "Zoom to what I'm talking about whenever its text would be under 24 px at 1080p."},
              {"captions", "Captions over the screen only where they don't cover what's shown."}})}};
  StyleContents deskScreenHolds;
  // Sounds are bare file names here, while the tokens above give the path inside the style's
  // folder: "whoosh.wav" against "sounds/whoosh.wav".
  deskScreenHolds.graphics = {"captions", "keys", "step", "title"};
  deskScreenHolds.sounds = {"click.wav", "whoosh.wav"};
  deskScreenHolds.look = true;
  out.push_back(sampleStyle("desk-screen", "Desk + Screen",
                            "Talking to camera, then showing it on screen, you in the corner when it helps.",
                            std::move(deskScreen), std::move(deskScreenHolds)));

  // Rules are its only tokens; its transition appears just as a file in the contents.
  JSONValue deskTalk = {{"format", 2},
                        {"rules", rules({{"pace", "Tighten every pause longer than 0.35 s to about 0.15 s."},
                                         {"picture", "Change framing on every jump cut."},
                                         {"avoid", "Dissolves and stock transitions."}})}};
  StyleContents deskTalkHolds;
  deskTalkHolds.graphics = {"captions", "lower-third", "title"};
  deskTalkHolds.transitions = {"push.glsl"};
  deskTalkHolds.sounds = {"pop.wav", "whoosh.wav"};
  deskTalkHolds.look = true;
  out.push_back(sampleStyle("desk-talk", "Desk Talk", "Quick explainers: 3-second shots, punch-ins, bold captions.",
                            std::move(deskTalk), std::move(deskTalkHolds)));

  // The sparsest sample: one rule, one graphic, one piece of music, and `look` left at its
  // default.
  JSONValue longWalk = {{"format", 2}, {"rules", rules({{"pace", "Let shots hold."}})}};
  StyleContents longWalkHolds;
  longWalkHolds.graphics = {"chapter-card"};
  longWalkHolds.music = {"bed.m4a"};
  out.push_back(sampleStyle("long-walk", "Long Walk", "Slow and wide. Shots hold; music carries it.",
                            std::move(longWalk), std::move(longWalkHolds)));
  return out;
}

AppliedStyle applied(const std::optional<std::string>& id) {
  // The house style is present whatever the id; an id that matches no sample leaves the second
  // part empty, just as no id does.
  AppliedStyle out{house(), std::nullopt};
  if (!id) return out;
  for (Style& style : styles())
    if (style.id == *id) {
      // `styles` returned a fresh vector that lives until the loop ends, so the match can be moved
      // out instead of copied.
      out.style = std::move(style);
      break;
    }
  return out;
}

}  // namespace korvessan::StyleSamples
