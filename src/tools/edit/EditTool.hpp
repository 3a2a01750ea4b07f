#pragma once

// korvessan_edit: one batch measured against the cut as it will stand, then
// committed all or nothing. A core tool, asked right after the film's own.

#include "core/edit/EditBatch.hpp"
#include "tools/edit/EditResolvers.hpp"

#include <set>
#include <string>

namespace korvessan {

class EditTool : RuntimeServices {
public:
  explicit EditTool(ToolRuntime& runtime, std::shared_ptr<GraphicMaking> maker = webGraphics())
      : RuntimeServices(runtime), resolvers_(runtime, std::move(maker)) {}

  // The answer for korvessan_edit, none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // The report on the whole mix of a sequence (the first when none is named)
  // of the film as it now stands, judged against the loudness target; fails
  // while the mix can't be measured.
  JSONValue mixNow(const std::optional<std::string>& sequenceID);

  // An "audio" operation's `audio` laid over the settings its track has now.
  static JSONValue withWholeAudio(const JSONValue& operation, const Project& project,
                                  const std::optional<std::string>& sequenceID);

private:
  // The call read: the batch the resolvers fill, the batch as asked (whose
  // bytes its key is bound to) and the call's two flags.
  struct Request {
    EditBatch batch;
    EditBatch asked;
    bool validateOnly = false;
    bool measure = false;
  };

  ToolResponse edit(const JSONValue& arguments);
  Request readRequest(const JSONValue& arguments);
  // Resolves every operation in place; the revision the graphics it made left the film at.
  int64_t resolveAll(EditBatch& batch, Project working, bool validateOnly);

  EditResolvers resolvers_;
};

}  // namespace korvessan
