#include "tools/runtime/CallContext.hpp"

namespace korvessan {

namespace {
thread_local CallContext tCurrent;
}

const CallContext& CallContext::current() {
  return tCurrent;
}

CallScope::CallScope(CallContext context) : saved_(std::move(tCurrent)) {
  tCurrent = std::move(context);
}

CallScope::~CallScope() {
  tCurrent = std::move(saved_);
}

void checkCancellation() {
  if (tCurrent.cancelled()) throw CancellationError();
}

}  // namespace korvessan
