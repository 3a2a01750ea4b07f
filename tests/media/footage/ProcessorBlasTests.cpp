#include "media/footage/ProcessorBlas.hpp"

#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// What a child is given: the system's OpenBLAS first, another preload kept
// after it, a preload that already names it and a thread count of the
// caller's or the user's left as they are.
TEST(ProcessorBlas, PutsTheSystemLibraryFirstAndKeepsWhatWasChosen) {
  const std::optional<std::string> blas = ProcessorBlas::library();
  if (!blas) GTEST_SKIP() << "This system has no OpenBLAS (libopenblas0), so no child is given one.";
  struct Case {
    std::map<std::string, std::string> given;
    const char* userThreads;
    std::string preload, threads;
  };
  const std::vector<Case> cases = {
      {{}, nullptr, *blas, ""},
      {{{"LD_PRELOAD", "/opt/other.so"}}, nullptr, *blas + ":/opt/other.so", ""},
      {{{"LD_PRELOAD", "/opt/x.so:" + *blas}}, nullptr, "/opt/x.so:" + *blas, "-"},
      {{{"OPENBLAS_NUM_THREADS", "7"}}, nullptr, *blas, "7"},
      {{}, "3", *blas, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preload);
    testing::ScopedEnv user("OPENBLAS_NUM_THREADS",
                            c.userThreads ? std::optional<std::string>(c.userThreads) : std::nullopt);
    std::map<std::string, std::string> env = c.given;
    ProcessorBlas::preferSystemLibrary(env);
    EXPECT_EQ(env["LD_PRELOAD"], c.preload);
    if (c.threads == "-") {
      EXPECT_FALSE(env.contains("OPENBLAS_NUM_THREADS"));
    } else if (c.threads.empty()) {
      const int n = std::stoi(env["OPENBLAS_NUM_THREADS"]);
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 4);
    } else {
      EXPECT_EQ(env["OPENBLAS_NUM_THREADS"], c.threads);
    }
  }
}

}  // namespace
}  // namespace korvessan
