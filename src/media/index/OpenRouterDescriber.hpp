#pragma once

// Describes shots with a vision model reached through the model-routing
// service: the prompt and the shot's frames inline in one chat request, the
// answer held to the look's schema, the reported cost spent as looking.

#include "core/json/Json.hpp"
#include "media/index/ShotDescriber.hpp"

#include <optional>
#include <string>

namespace korvessan {

class OpenRouterDescriber : public ShotDescriber {
public:
  // Without a key the client finds its own.
  explicit OpenRouterDescriber(std::string version_, std::optional<std::string> key_ = std::nullopt)
      : version(std::move(version_)), key(std::move(key_)) {}

  std::string engine() const override { return "OpenRouter \u00B7 " + version; }
  int64_t concurrency() const override { return 4; }
  DescribeResult describe(const DescribeRequest& request) override;

  // The chat request for one attempt; each frame's bytes read afresh, a file
  // that can't be read refused with "frame_unreadable".
  JSONValue body(const DescribeRequest& request, const std::string& prompt) const;
  // The first choice's text (array parts joined); empty when there is none.
  static std::string replyText(const JSONValue& reply);
  static std::optional<double> replyCost(const JSONValue& reply);

  std::string version;
  std::optional<std::string> key;
};

}  // namespace korvessan
