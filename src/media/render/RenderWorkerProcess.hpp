#pragma once

// The worker's side: makes the GLES context, says hello with its renderer's
// name (or with why it has none), then answers requests on `in` with
// answers on `out` until `in` ends.

namespace korvessan::RenderWorkerProcess {

// The process's exit status: 0 when the parent closed the requests, 3 when
// there is no GLES 3.2 context.
int serve(int in, int out);

}  // namespace korvessan::RenderWorkerProcess
