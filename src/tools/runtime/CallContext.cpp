#include "tools/runtime/CallContext.hpp"

namespace korvessan {

namespace {
// A plain pointer to the innermost scope's context: a thread-local with a
// destructor is registered at a thread's first use, and that registration
// ends the process when memory has run out.
thread_local const CallContext* tCurrent = nullptr;

const CallContext& none() {
  static const CallContext* empty = new CallContext;
  return *empty;
}
}  // namespace

const CallContext& CallContext::current() {
  return tCurrent ? *tCurrent : none();
}

CallScope::CallScope(CallContext context)
    : context_(std::move(context)), saved_(tCurrent), waits_(context_.stop), told_(context_.waits.get()) {
  tCurrent = &context_;
}

CallScope::~CallScope() {
  tCurrent = saved_;
}

void checkCancellation() {
  if (CallContext::current().cancelled()) throw CancellationError();
}

}  // namespace korvessan
