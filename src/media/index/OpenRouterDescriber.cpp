/*
 * Describes a shot through OpenRouter's chat service. Each prompt from DescribePrompt::run becomes
 * one request that carries the frames inline and demands a reply in the schema of ShotLook. The
 * reply's text and cost go back to run, which makes the result of them.
 */
#include "media/index/OpenRouterDescriber.hpp"

#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/text/Base64.hpp"
#include "media/index/DescribePrompt.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace korvessan {

namespace {

std::string dataURL(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  // On Linux a directory can be opened as a stream too, so the file's type is checked as well. The
  // error code keeps that check from throwing an exception of its own.
  if (!in || !std::filesystem::is_regular_file(file, error))
    throw KorvessanError("frame_unreadable", "Cannot read the frame " + file.filename().string() + ".");
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return "data:image/jpeg;base64," + text::base64Encoded(bytes);
}

}  // namespace

JSONValue OpenRouterDescriber::body(const DescribeRequest& request, const std::string& prompt) const {
  JSONValue content = JSONValue::array();
  content.push_back({{"type", "text"}, {"text", prompt}});
  for (const std::filesystem::path& image : request.images)
    content.push_back({{"type", "image_url"}, {"image_url", {{"url", dataURL(image)}}}});
  JSONValue out = JSONValue::object();
  out["model"] = version;
  out["messages"] = JSONValue::array({JSONValue{{"role", "user"}, {"content", std::move(content)}}});
  out["temperature"] = 0;
  out["max_tokens"] = DescribePrompt::maxTokens;
  out["response_format"] = {{"type", "json_schema"},
                            {"json_schema", {{"name", "shot"}, {"strict", true}, {"schema", ShotLook::jsonSchema()}}}};
  // Asks for the usage to be reported with the reply; replyCost reads the cost from there.
  out["usage"] = {{"include", true}};
  return out;
}

// The content may be one string or a list of parts, whose texts are joined without a separator:
// "ab" and "cd" give "abcd". Parts without a text are skipped, and a reply without choices gives
// an empty string.
std::string OpenRouterDescriber::replyText(const JSONValue& reply) {
  const JSONValue& choices = json::member(reply, "choices");
  if (!choices.is_array() || choices.empty()) return {};
  const JSONValue& content = json::member(json::member(choices[0], "message"), "content");
  if (content.is_string()) return content.get<std::string>();
  std::string out;
  if (content.is_array())
    for (const JSONValue& part : content)
      if (const JSONValue& text = json::member(part, "text"); text.is_string()) out += text.get<std::string>();
  return out;
}

std::optional<double> OpenRouterDescriber::replyCost(const JSONValue& reply) {
  return json::asDouble(json::member(json::member(reply, "usage"), "cost"));
}

DescribeResult OpenRouterDescriber::describe(const DescribeRequest& request) {
  // The body is built anew for each prompt, so the frames are read from disk each time.
  return DescribePrompt::run(request.words, int64_t(request.images.size()), [&](const std::string& prompt) {
    const JSONValue reply = OpenRouter::chat(body(request, prompt), key, SpendKind::looking);
    return DescribePrompt::Answer{replyText(reply), replyCost(reply)};
  });
}

}  // namespace korvessan
