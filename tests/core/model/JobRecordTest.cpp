/*
 * Checks the stored form of jobs and project events, and the rule that decides when a running job
 * has lost its process. Records start from one running job, which each test changes in a single
 * respect. The ownership test uses real process ids: its own, process 1, and a child that has
 * already ended. Text is compared exactly where key order or wording is part of the contract.
 */
#include "core/model/JobRecord.hpp"
#include "core/model/ProjectEvent.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <unordered_set>

using namespace korvessan;

namespace {

// Leaves progress, result, error and errorCode absent; the exact JSON and the key list below
// depend on that.
JobRecord runningJob(int32_t owner) {
  return JobRecord("job-1", "transcription", 4, owner, "running", "Transcribing with Whisper", std::nullopt,
                   std::nullopt, std::nullopt, 100, 101, std::string("asset-7"));
}

// The id of a process that has just exited and been reaped.
int32_t goneProcess() {
  pid_t child = fork();
  // Uses _exit so the child does not flush copied output buffers or run the test program's exit
  // handlers.
  if (child == 0) _exit(0);
  int status = 0;
  // Reaping matters: until it is waited for, an ended child keeps its process id and would still
  // look present to the system.
  waitpid(child, &status, 0);
  return child;
}

// Folds the outcome into one string, so a test can compare code and message together and a decode
// that wrongly succeeds shows up as a mismatch.
std::string errorOf(const std::string& text) {
  try {
    decodeText<JobRecord>(text);
  } catch (const KorvessanError& e) {
    return e.code() + ": " + e.message();
  }
  return "decoded";
}

}  // namespace

TEST(JobRecord, TerminalStatusesAreExact) {
  // Matching is by exact case, and an unknown status counts as not finished.
  const std::pair<const char*, bool> cases[] = {{"running", false},  {"completed", true},   {"failed", true},
                                                {"cancelled", true}, {"interrupted", true}, {"Completed", false},
                                                {"something", false}};
  for (auto [status, terminal] : cases) {
    SCOPED_TRACE(status);
    JobRecord j = runningJob(1);
    j.status = status;
    EXPECT_EQ(j.isTerminal(), terminal);
  }
}

TEST(JobRecord, WritesOnlyPresentMembersInSortedOrder) {
  JobRecord j = runningJob(42);
  EXPECT_EQ(encodeText(j), R"({"assetID":"asset-7","createdAt":100,"id":"job-1","kind":"transcription","ownerPID":42,)"
                           R"("phase":"Transcribing with Whisper","revision":4,"status":"running","updatedAt":101})");
  j.progress = 0.5;
  // The result is free-form JSON that is kept as it is, with slashes left unescaped.
  j.result = JSONValue{{"path", "/out/film.mov"}};
  j.error = "Failed";
  j.errorCode = "no_speech";
  JSONValue v = encode(j);
  // Collected in the order the object yields them, so this checks sorting as well as presence.
  std::vector<std::string> keys;
  for (auto& [k, _] : v.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"assetID", "createdAt", "error", "errorCode", "id", "kind", "ownerPID",
                                            "phase", "progress", "result", "revision", "status", "updatedAt"}));
  EXPECT_EQ(decode<JobRecord>(v), j);
  EXPECT_EQ(hashValue(decode<JobRecord>(v)), hashValue(j));
  EXPECT_EQ(json::dump(v["result"]), R"({"path":"/out/film.mov"})");
}

TEST(JobRecord, ReadingRequiresTheEightKeys) {
  const std::string full =
      R"({"id":"job-1","kind":"odd","revision":1,"ownerPID":3,"status":"queued","phase":"p","createdAt":1,"updatedAt":2})";
  JobRecord j = decodeText<JobRecord>(full);
  EXPECT_FALSE(j.progress);
  EXPECT_FALSE(j.isTerminal());  // unfamiliar statuses read fine and are not terminal
  EXPECT_EQ(
      errorOf(R"({"id":"job-1","kind":"k","revision":1,"ownerPID":3,"status":"running","createdAt":1,"updatedAt":2})"),
      "invalid_arguments: phase is required.");
  // 3000000000 is above the int32_t maximum of 2147483647 and must be refused rather than wrapped
  // to another process id. Only the first 28 characters are compared, which end after the member
  // name.
  EXPECT_EQ(
      errorOf(
          R"({"id":"job-1","kind":"k","revision":1,"ownerPID":3000000000,"status":"running","phase":"p","createdAt":1,"updatedAt":2})")
          .substr(0, 28),
      "invalid_arguments: ownerPID:");
  // A fractional revision is an error; it is not rounded.
  EXPECT_EQ(
      errorOf(
          R"({"id":"job-1","kind":"k","revision":1.5,"ownerPID":3,"status":"running","phase":"p","createdAt":1,"updatedAt":2})")
          .substr(0, 28),
      "invalid_arguments: revision:");
}

TEST(JobRecord, EqualityAndHashTakeEveryField) {
  JobRecord a = runningJob(9);
  JobRecord b = a;
  EXPECT_EQ(a, b);
  // The copy is equal and hashes alike, so the set keeps one record.
  std::unordered_set<JobRecord> set{a, b};
  EXPECT_EQ(set.size(), 1u);
  b.errorCode = "x";
  EXPECT_NE(a, b);
  b = a;
  // A result that is present and null differs from no result at all.
  b.result = JSONValue(nullptr);
  EXPECT_NE(a, b);
  b = a;
  b.updatedAt = 102;
  EXPECT_NE(a, b);
}

TEST(JobRecord, InterruptedRule) {
  const int32_t self = getpid();
  const int32_t gone = goneProcess();
  struct Case {
    const char* name;
    int32_t owner;
    const char* status;
    bool interrupted;
  } cases[] = {
      {"own process, even when its task is gone", self, "running", false},
      {"a live process (init)", 1, "running", false},
      {"a process that exited", gone, "running", true},
      {"owner id 0", 0, "running", true},
      {"negative owner id", -1, "running", true},
      {"terminal records are never touched", gone, "completed", false},
      {"nor an unfamiliar status of a live owner", 1, "queued", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRecord j = runningJob(c.owner);
    j.status = c.status;
    EXPECT_EQ(j.ownerIsGone(self), c.interrupted);
  }
  // The new status is terminal, so an interrupted record no longer qualifies for interruption; the
  // argument becomes its update time.
  JobRecord j = runningJob(gone).interrupted(500);
  EXPECT_EQ(j.status, "interrupted");
  EXPECT_EQ(j.phase, "The process running this job exited");
  EXPECT_EQ(j.updatedAt, 500);
  EXPECT_TRUE(j.isTerminal());
  EXPECT_EQ(runningJob(77).interruptionWarning(),
            "The transcription job job-1 on asset-7 stopped: process 77 exited before it finished");
  JobRecord noAsset = runningJob(77);
  // Without an asset the sentence drops the whole "on" phrase instead of leaving a gap.
  noAsset.assetID.reset();
  EXPECT_EQ(noAsset.interruptionWarning(), "The transcription job job-1 stopped: process 77 exited before it finished");
}

TEST(ProjectEvent, RoundTripsAndRefusesBadRows) {
  ProjectEvent e{12, "job.updated", 3, "Complete", 1700000000.25};
  EXPECT_EQ(encodeText(e),
            R"({"createdAt":1700000000.25,"id":12,"kind":"job.updated","revision":3,"summary":"Complete"})");
  ProjectEvent back = decodeText<ProjectEvent>(encodeText(e));
  EXPECT_EQ(back.id, 12);
  EXPECT_EQ(back.summary, "Complete");
  // In turn: a fractional id, a missing summary, and a null summary. Null does not satisfy a
  // required member.
  for (const char* bad : {R"({"id":12.5,"kind":"k","revision":1,"summary":"s","createdAt":1})",
                          R"({"id":12,"kind":"k","revision":1,"createdAt":1})",
                          R"({"id":12,"kind":"k","revision":1,"summary":null,"createdAt":1})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(decodeText<ProjectEvent>(bad), KorvessanError);
  }
}
