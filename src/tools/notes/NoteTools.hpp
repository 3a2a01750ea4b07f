#pragma once

// The director's notes as the editor reads and answers them:
// korvessan_add_comment, korvessan_feedback, korvessan_feedback_context and
// korvessan_feedback_reply.

#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <memory>
#include <mutex>

namespace korvessan {

class RenderWorker;

class NoteTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse addComment(const JSONValue& arguments);
  ToolResponse feedback(const JSONValue& arguments);
  ToolResponse feedbackContext(const JSONValue& arguments);
  ToolResponse feedbackReply(const JSONValue& arguments);
  // The passage's frames and its sound, drawn from the noted cut.
  void passage(const Project& noted, const ReviewComment& note, bool includeAudio, ToolResponse& response);

  std::mutex mutex_;
  std::shared_ptr<RenderWorker> worker_;  // kept warm between calls
};

}  // namespace korvessan
