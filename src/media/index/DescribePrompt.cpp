/*
 * Puts the logging instructions for one shot into words, asks the model through the caller's
 * function and turns its reply into a ShotLook. run() drives the exchange: it builds a prompt with
 * text(), passes the reply to parse() and returns at the first reply that parse() accepts. parse()
 * fills a Loose first, so a badly typed size or flag list drops out alone, while a missing
 * description rejects the whole reply. Nothing is kept between calls.
 */
#include "media/index/DescribePrompt.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/JsonReading.hpp"
#include "core/text/Unicode.hpp"

#include <vector>

namespace korvessan::DescribePrompt {

namespace {

// The reply decoded leniently: a field of the wrong kind is absent, and a
// single string stands for a list of one.
struct Loose {
  std::optional<std::string> description, size, movement, setting;
  std::optional<std::vector<std::string>> people, flags;
};

// A missing key, a null and a number all give none; an empty string is still a value.
std::optional<std::string> textField(const JSONValue& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// One item that isn't a string makes the whole list absent: ["soft", 3] gives none, not ["soft"].
// An empty string is an empty list.
std::optional<std::vector<std::string>> listField(const JSONValue& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_string()) {
    const std::string one = found->get<std::string>();
    return one.empty() ? std::vector<std::string>{} : std::vector<std::string>{one};
  }
  if (!found->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const JSONValue& item : *found) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

std::string text(const std::string& words, bool retry, int64_t frames) {
  std::vector<std::string> lines;
  // Any count other than 1 gets the wording for three images, so `frames` has to match what is
  // sent with the prompt.
  lines.push_back(frames == 1 ? "You log footage for a film editor. The image is the middle of one continuous shot "
                                "that doesn\u2019t move."
                              : "You log footage for a film editor. The images are three moments of one continuous "
                                "shot, at 10%, 50% and 90% of it.");
  // The cut counts graphemes, not bytes, so it can't split a character from its accents.
  if (const std::string spoken = text::trimmed(words); !spoken.empty())
    lines.push_back("Words spoken during the shot: \u201C" + text::graphemePrefix(spoken, 600) + "\u201D");
  lines.push_back("Reply with only this JSON object, nothing else:");
  lines.push_back(R"({"description": "", "size": "", "movement": "", "people": [], "setting": "", "flags": []})");
  lines.push_back(
      "- description: what you see, logged the way an assistant editor would: 18 words at most, present tense, "
      "starting with the shot size and what it's on (\u201CWide on\u2026\u201D, \u201CClose on\u2026\u201D), then "
      "what happens or changes. Describe only these images. Don't mention frames, images or video. Never guess "
      "anyone's name.");
  lines.push_back("- size: one of wide, medium, close, insert.");
  lines.push_back("- movement: one of static, pan, tilt, push, pull, handheld.");
  lines.push_back(R"(- people: what is visible of each person, like "woman, dark hair". Empty if nobody.)");
  lines.push_back(R"(- setting: where and when in a few words, like "kitchen, dusk".)");
  lines.push_back("- flags: any of soft, shaky, overexposed, underexposed. Empty if the picture is fine.");
  if (retry) lines.push_back("Your last reply wasn't that JSON. Reply with the JSON object only.");
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::optional<ShotLook> parse(std::string_view reply) {
  // Taking the outermost braces drops a code fence or chatter around the object. Two separate
  // objects in one reply are taken as one span, which isn't valid JSON and gives none.
  const size_t open = reply.find('{'), close = reply.rfind('}');
  // With "} {" the last closing brace comes before the first opening one, and the length below
  // would wrap around.
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) return std::nullopt;
  const std::optional<JSONValue> object = json::tryParse(reply.substr(open, close - open + 1));
  if (!object || !object->is_object()) return std::nullopt;
  const Loose loose{textField(*object, "description"), textField(*object, "size"),   textField(*object, "movement"),
                    textField(*object, "setting"),     listField(*object, "people"), listField(*object, "flags")};
  if (!loose.description) return std::nullopt;
  ShotLook look;
  look.description = *loose.description;
  look.size = loose.size;
  look.movement = loose.movement;
  // Absent lists become empty ones, while size, movement and setting stay absent.
  look.people = loose.people.value_or(std::vector<std::string>{});
  look.setting = loose.setting;
  look.flags = loose.flags.value_or(std::vector<std::string>{});
  return ShotLook::validated(look);
}

DescribeResult run(const std::string& words, int64_t frames, const Ask& ask) {
  std::optional<double> cost;
  for (const bool retry : {false, true}) {
    const Answer answer = ask(text(words, retry, frames));
    // Added before the reply is parsed, so a rejected first attempt still counts: 0.002 and then
    // 0.003 give 0.005. The cost stays absent if no attempt reports one.
    if (answer.cost) cost = cost.value_or(0) + *answer.cost;
    if (std::optional<ShotLook> look = parse(answer.reply)) return DescribeResult{std::move(*look), cost};
  }
  throw KorvessanError("description_invalid", "The reply didn't fit the description's shape twice.");
}

}  // namespace korvessan::DescribePrompt
