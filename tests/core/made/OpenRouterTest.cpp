/*
 * Drives the OpenRouter client against two kinds of far end: a transport lambda put in through an
 * OverridesScope, which opens no socket, and local servers reached by pointing the service root at
 * them. Refusals arrive as a thrown KorvessanError, so the failure helper turns a throw into a
 * value whose code and message can be compared. The root is set through a static function and
 * outlasts the call, so tests that need a local server hold an Aimed while they send. The server
 * is built before the Aimed, because the root names the server's port.
 */
#include "FakeOpenRouter.hpp"
#include "core/made/Key.hpp"
#include "core/made/OpenRouter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace korvessan::openroutertest {
namespace {

using testing::FakeOpenRouter;
using testing::TestFolder;

// The service's address pointed at a fake for one test.
struct Aimed {
  explicit Aimed(const std::string& root) { OpenRouter::setServiceRoot(root); }
  // Puts back the public root, not the one set before, so two of these can't be nested: the end of
  // the inner one would send the outer one's requests to the real service.
  ~Aimed() { OpenRouter::setServiceRoot("https://openrouter.ai/"); }
};

// A transport that answers every request with `status` and `body`, and
// records what it was asked.
OpenRouter::Transport answering(int status, std::string body, std::vector<OpenRouter::HTTPRequest>* asked = nullptr) {
  // Captures by copy, so the lambda can outlive this call. `asked` is copied as a pointer, so the
  // caller's vector has to outlive the scope that holds the transport.
  return [=](const OpenRouter::HTTPRequest& request, std::stop_token) {
    if (asked) asked->push_back(request);
    return OpenRouter::HTTPResponse{body, status, {}};
  };
}

// Without a throw the test is marked failed and an empty error goes back, so the caller's
// comparisons still run. An exception of another type passes through.
KorvessanError failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(OpenRouterClient, StatusesAndTheirDetails) {
  // 6 + 1994 makes 2000 bytes, of which the message keeps the first 300.
  const std::string page = "<html>" + std::string(1994, 'x');
  std::string cutInside = std::string(299, 'a') + "é";  // the 300th byte is half of "é"
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string code;  // empty: success
    std::string message;
  };
  // The range of success is 200 to 299, tried on both sides of each end. The detail is the error
  // object's message, else the top-level message, else the body itself, trimmed and cut at 300
  // bytes. In the half-character case the cut leaves broken UTF-8, which is dropped whole rather
  // than shown.
  const Case cases[] = {
      {"200", 200, "{}", "", ""},
      {"299", 299, "{}", "", ""},
      {"199", 199, "", "openrouter_error", "OpenRouter said: no details (199)"},
      {"300", 300, "", "openrouter_error", "OpenRouter said: no details (300)"},
      {"401", 401, R"({"error":{"message":"No auth"}})", "openrouter_key_rejected", "OpenRouter said: No auth (401)"},
      {"402", 402, R"({"error":{"message":"Insufficient credits","code":402}})", "openrouter_credits",
       "OpenRouter said: Insufficient credits (402)"},
      {"500 with a top-level message", 500, "{\"message\":\"  down \\n\"}", "openrouter_error",
       "OpenRouter said: down (500)"},
      {"error as a string", 500, R"({"error":"x","message":"busy"})", "openrouter_error",
       "OpenRouter said: busy (500)"},
      {"error as a string alone", 500, R"({"error":"x"})", "openrouter_error",
       R"(OpenRouter said: {"error":"x"} (500))"},
      {"an HTML page", 503, page, "openrouter_error", "OpenRouter said: " + page.substr(0, 300) + " (503)"},
      {"blanks", 500, "   \n ", "openrouter_error", "OpenRouter said: no details (500)"},
      {"half a character", 500, cutInside, "openrouter_error", "OpenRouter said: no details (500)"},
      {"not HTTP", 0, "", "openrouter_error", "OpenRouter said: no details (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so an answer can't carry over into the next one.
    OpenRouter::OverridesScope scope({.transport = answering(c.status, c.body)});
    if (c.code.empty()) {
      auto reply = OpenRouter::send("GET", "key", {}, std::nullopt, "sk-test", true, 120);
      EXPECT_EQ(reply.status, c.status);
      EXPECT_EQ(reply.json(), JSONValue::object());
    } else {
      auto e = failure([] { OpenRouter::send("GET", "key", {}, std::nullopt, "sk-test", true, 120); });
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(OpenRouterClient, WithoutAKeyNothingIsSent) {
  TestFolder home;
  std::vector<OpenRouter::HTTPRequest> asked;
  // A service of its own: no environment key, and no stored item under it.
  OpenRouter::OverridesScope scope({.transport = answering(200, "{}", &asked), .service = "korvessan.test.none"});
  // With no key passed, one has to be looked up, and the scope makes sure none is found. The
  // `true` asks for authorization, so the call fails before the transport is reached.
  auto e =
      failure([] { OpenRouter::send("POST", "chat/completions", {}, JSONValue::object(), std::nullopt, true, 120); });
  EXPECT_EQ(e.code(), "no_openrouter_key");
  EXPECT_EQ(e.message(), "Add an OpenRouter key in Settings › Engines.");
  EXPECT_TRUE(asked.empty());
  // Unauthorized requests go without one.
  OpenRouter::send("GET", "models", {{"output_modalities", "audio"}}, std::nullopt, std::nullopt, false, 120);
  ASSERT_EQ(asked.size(), 1u);
  for (const auto& [name, value] : asked[0].headers) EXPECT_NE(name, "Authorization");
  // A number that isn't finite ends the call before it is sent.
  JSONValue bad = {{"temperature", std::nan("")}};
  // A key is given here, so the number alone can be what stops the call. The count below stays at
  // the one request for models.
  EXPECT_EQ(failure([&] { OpenRouter::send("POST", "chat/completions", {}, bad, "sk", true, 120); }).code(),
            "bad_argument");
  EXPECT_EQ(asked.size(), 1u);
}

TEST(OpenRouterClient, ARequestReachesTheServiceAsBuilt) {
  FakeOpenRouter fake;
  Aimed aimed(fake.root());
  fake.answer([](const httplib::Request&, httplib::Response& r) {
    r.set_header("X-Generation-Id", "gen-1");
    r.set_content(R"({"id":"x"})", "application/json");
  });
  auto reply = OpenRouter::send("POST", "chat/completions", {}, JSONValue{{"model", "m/1"}}, "sk-or-secret", true, 30);
  EXPECT_EQ(reply.json()["id"], "x");
  // The fake set this name in mixed case; the reply holds its header names in lower case.
  EXPECT_EQ(reply.headers.at("x-generation-id"), "gen-1");
  OpenRouter::send("GET", "videos/job 1/content", {{"index", "0"}}, std::nullopt, "sk-or-secret", true, 30);
  OpenRouter::send("GET", "models", {}, std::nullopt, std::nullopt, false, 30);
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/v1/chat/completions");
  EXPECT_EQ(JSONValue::parse(seen[0].body), (JSONValue{{"model", "m/1"}}));
  // Gives a marker for a missing header, so that an absent one can be told from an empty one.
  auto header = [](const FakeOpenRouter::Seen& s, const std::string& name) {
    auto at = s.headers.find(name);
    return at == s.headers.end() ? std::string("(none)") : at->second;
  };
  EXPECT_EQ(header(seen[0], "Authorization"), "Bearer sk-or-secret");
  EXPECT_EQ(header(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(header(seen[0], "X-OpenRouter-Title"), "Korvessan");
  EXPECT_NE(header(seen[0], "HTTP-Referer"), "(none)");
  EXPECT_EQ(seen[1].path, "/api/v1/videos/job 1/content?index=0");
  EXPECT_EQ(seen[2].path, "/api/v1/models");
  EXPECT_EQ(header(seen[2], "Authorization"), "(none)");
  EXPECT_EQ(header(seen[2], "X-OpenRouter-Title"), "Korvessan");

  // The key doesn't follow a redirect.
  fake.answer([&](const httplib::Request&, httplib::Response& r) { r.set_redirect(fake.root() + "elsewhere", 302); });
  // The redirect leads back to the same fake, so following it would show up as a fifth request.
  // The 302 itself lies outside the success range and becomes an ordinary error.
  EXPECT_EQ(failure([] { OpenRouter::request("GET", "key", std::nullopt, "sk-or-secret"); }).code(),
            "openrouter_error");
  EXPECT_EQ(fake.seen().size(), 4u);
}

TEST(OpenRouterClient, OnlyHttpsOrALoopbackServiceIsTaken) {
  // The last root only begins like a loopback address, so the whole host has to be compared, not
  // its start.
  for (const char* root : {"http://openrouter.ai/", "ftp://127.0.0.1/", "http://127.0.0.1.example.com/"}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(failure([&] { OpenRouter::setServiceRoot(root); }).code(), "bad_argument");
  }
  for (const char* root : {"http://127.0.0.1:9/", "http://[::1]:9/", "http://localhost:9/"}) {
    SCOPED_TRACE(root);
    Aimed aimed(root);
    EXPECT_EQ(OpenRouter::base(), std::string(root) + "api/v1");
    EXPECT_EQ(OpenRouter::decisionsBase(), std::string(root) + "api/alpha");
  }
  // The last Aimed has ended with the loop, which put the public root back.
  EXPECT_EQ(OpenRouter::base(), "https://openrouter.ai/api/v1");
}

TEST(OpenRouterClient, TLSIsVerifiedBeforeAnythingIsSent) {
  TestFolder folder;
  auto [certificate, key] = FakeOpenRouter::makeCertificate(folder.path());
  FakeOpenRouter fake(certificate, key);
  Aimed aimed(fake.root());
  auto e = failure([] { OpenRouter::request("GET", "key", std::nullopt, "sk-or-secret"); });
  EXPECT_EQ(e.code(), "openrouter_unreachable");
  // The handshake fails first, so no request, and with it no key, gets to the fake.
  EXPECT_TRUE(fake.seen().empty());
  OpenRouter::setTrustedCertificates(certificate);
  EXPECT_EQ(OpenRouter::request("GET", "key", std::nullopt, "sk-or-secret"), "{}");
  // Stands before the ASSERT, which leaves the test when it fails and would skip this reset.
  OpenRouter::setTrustedCertificates(std::nullopt);
  ASSERT_EQ(fake.seen().size(), 1u);
}

// A listener that answers anything with bytes that aren't HTTP.
struct NotHTTP {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  std::thread thread;
  NotHTTP() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Port 0 in the address lets the system choose a free one; getsockname reads back which it
    // was.
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    ::listen(listener, 1);
    thread = std::thread([this] {
      int client = ::accept(listener, nullptr, nullptr);
      // accept fails when the destructor shuts the listener down before any client came, and the
      // thread then ends.
      if (client < 0) return;
      // The request is read first: closing a socket with unread bytes can reset the connection and
      // lose the reply.
      char buffer[4096];
      (void)::read(client, buffer, sizeof buffer);
      const char reply[] = "SSH-2.0-nothing-like-http\r\n";
      (void)::write(client, reply, sizeof reply - 1);
      ::close(client);
    });
  }
  // The shutdown wakes a thread still waiting in accept; without it the join could wait for good.
  ~NotHTTP() {
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    thread.join();
  }
};

TEST(OpenRouterClient, AnAnswerThatIsNotHTTPIsStatusZero) {
  NotHTTP server;
  Aimed aimed("http://127.0.0.1:" + std::to_string(server.port) + "/");
  auto e = failure([] { OpenRouter::request("GET", "key", std::nullopt, "sk"); });
  EXPECT_EQ(e.code(), "openrouter_error");
  EXPECT_EQ(e.message(), "OpenRouter said: no details (0)");
}

TEST(OpenRouterClient, AStalledAnswerEndsOnItsLimitAndAStopEndsItAtOnce) {
  FakeOpenRouter fake;
  Aimed aimed(fake.root());
  fake.hold();
  auto e = failure([] { OpenRouter::send("GET", "key", {}, std::nullopt, "sk", true, 1); });
  EXPECT_EQ(e.code(), "openrouter_timeout");

  std::stop_source stop;
  auto call = std::async(std::launch::async, [&] {
    // The limit of 600 is far off, so a prompt end can come from the stop alone.
    return failure(
        [&] { OpenRouter::send("GET", "key", {}, std::nullopt, "sk", true, 600, std::nullopt, stop.get_token()); });
  });
  while (fake.seen().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The fake has seen two requests by now, the timed-out one and this one, so the stop meets a
  // call that is already under way.
  stop.request_stop();
  EXPECT_EQ(call.get().code(), "cancelled");
  fake.release();
}

TEST(OpenRouterClient, OverridesHoldForTheirScopeAndWhatItStarts) {
  std::vector<OpenRouter::HTTPRequest> inside;
  std::vector<OpenRouter::HTTPRequest> outsideCalls;
  FakeOpenRouter fake;
  Aimed aimed(fake.root());
  {
    OpenRouter::OverridesScope scope({.transport = answering(200, "{}", &inside), .key = "sk-override"});
    // carry wraps the function so that this thread's overrides, transport and key alike, hold in
    // the thread that runs it.
    auto job = OpenRouter::carry([] { OpenRouter::request("GET", "key", std::nullopt, std::nullopt); });
    std::thread(job).join();
    OpenRouter::request("GET", "key", std::nullopt, std::nullopt);
    // A thread not started by the operation sees none of it.
    std::thread([&] { OpenRouter::send("GET", "models", {}, std::nullopt, std::nullopt, false, 30); }).join();
  }
  // The carried call and the direct one; both took the key from the override, as neither passed
  // one.
  ASSERT_EQ(inside.size(), 2u);
  for (const auto& request : inside)
    EXPECT_NE(std::find(request.headers.begin(), request.headers.end(),
                        std::pair<std::string, std::string>{"Authorization", "Bearer sk-override"}),
              request.headers.end());
  // The plain thread's request missed the override and went to the fake over a real connection.
  EXPECT_EQ(fake.seen().size(), 1u);
}

}  // namespace
}  // namespace korvessan::openroutertest
