// A run holds many test processes at once, and llvmpipe in each would start a
// drawing thread for every processor: handing each frame between them cost a
// whole run 3 % more processor time than drawing on one. A test draws on one
// thread, and so do the workers and applications it starts, unless the
// developer's own environment says otherwise; the default itself is tested
// with the variable taken away.
#include <cstdlib>

namespace {

const bool testsDrawOnOneThread = [] { return ::setenv("LP_NUM_THREADS", "1", 0) == 0; }();

}  // namespace
