/*
 * Runs httpGet against servers on the local machine, directly or through a local proxy, and checks
 * the HttpResponse it gives back. Replies are registered with serve() before a request goes out,
 * because the request is made to the running server at once. The tests then compare two sides:
 * what the caller got (error, status, body, message) and what the server recorded in requests(),
 * which shows whether a request arrived at all and with which headers. Table-driven tests give
 * each URL or login its own request, so one case leaves no settings behind for the next.
 */
#include "platform/HttpClient.h"

#include "LocalHttpServer.h"
#include "TestProxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::httpGet;
using platform::HttpRequest;
using platform::HttpResponse;
using vkr_test::LocalHttpServer;
using vkr_test::TestProxy;
using Error = HttpResponse::Error;

constexpr const char* kList = "APLM,5.02,20240301\nQ-314D,12,20231201\n";

// Five seconds bounds a request that hangs. Tests that depend on the limit overwrite it
// afterwards: 2 s in the table of failures, 60 s in the cancel test.
HttpRequest requestFor(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.timeout = std::chrono::milliseconds(5000);
  return request;
}

TEST(HttpClient, GetsTheBodyOfAGoodReplyAndAsksForNoCachedCopy) {
  LocalHttpServer server;
  server.serve("/check_version.txt", kList);
  const HttpResponse response = httpGet(requestFor(server.url("/check_version.txt")));
  ASSERT_TRUE(response.ok()) << describe(response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.text(), kList);
  // Fatal on purpose: the next line indexes the first request, which must exist.
  ASSERT_EQ(server.requests().size(), 1u);
  // at() throws when the header is missing, so a request without it fails the test just as a wrong
  // value does.
  EXPECT_EQ(server.requests()[0].headers.at("cache-control"), "no-cache");
}

TEST(HttpClient, EveryFailureIsAnErrorWithoutBody) {
  LocalHttpServer server;
  server.serve("/missing", LocalHttpServer::Reply::withStatus(404, "<html>not here</html>"));
  server.serve("/broken", LocalHttpServer::Reply::withStatus(500, "<html>oops</html>"));
  // The reply breaks off after its status has arrived, which is why the case expects Transfer
  // together with 200 and not with 0.
  server.serve("/short", LocalHttpServer::Reply::cutShort("APLM,5.0", 400));
  // The 30 s delay lies far beyond the 2 s timeout set in the loop below, so no status is received
  // and the case expects 0.
  server.serve("/slow", LocalHttpServer::Reply::slow(kList, std::chrono::seconds(30)));
  server.serve("/big", std::string(2000, 'x'));
  // Redirects to itself, so only a limit on the number of redirects can end this request.
  server.serve("/loop", LocalHttpServer::Reply::redirect(302, "/loop"));
  server.serve("/elsewhere", LocalHttpServer::Reply::redirect(302, "file:///etc/passwd"));

  struct Case {
    std::string url;
    Error error;
    // The status of the last reply received, kept even when the error comes from elsewhere: 302
    // for a refused redirect, 0 when no reply came.
    long status;
  } cases[] = {
      {server.url("/missing"), Error::Status, 404},
      {server.url("/broken"), Error::Status, 500},
      {server.url("/short"), Error::Transfer, 200},
      {server.url("/slow"), Error::Timeout, 0},
      {server.url("/big"), Error::TooLarge, 200},
      {server.url("/loop"), Error::TooManyRedirects, 302},
      {server.url("/elsewhere"), Error::BadUrl, 302},
      {"ftp://127.0.0.1/check_version.txt", Error::BadUrl, 0},
      {"file:///etc/passwd", Error::BadUrl, 0},
      {"http://127.0.0.1:1/check_version.txt", Error::Connection, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpRequest request = requestFor(c.url);
    request.timeout = std::chrono::milliseconds(2000);
    // Lies between the bodies: the 2000 bytes of /big exceed it, while the short error pages stay
    // below and so fail by their status, not by their size.
    request.maxBodyBytes = 1000;
    const HttpResponse response = httpGet(request);
    EXPECT_EQ(response.error, c.error) << describe(response);
    EXPECT_EQ(response.status, c.status);
    // Holds even where the server did send a body, such as the HTML page that comes with the 404.
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(response.message.empty());
  }
}

TEST(HttpClient, FollowsARedirectToAnotherPath) {
  LocalHttpServer server;
  server.serve("/old", LocalHttpServer::Reply::redirect(301, "/new"));
  server.serve("/new", kList);
  const HttpResponse response = httpGet(requestFor(server.url("/old")));
  ASSERT_TRUE(response.ok()) << describe(response);
  EXPECT_EQ(response.text(), kList);
}

TEST(HttpClient, FollowsRedirectsOnlyWithinTheSameSchemeHostAndPort) {
  LocalHttpServer server;
  LocalHttpServer other;
  other.serve("/check_version.txt", "APLM,9.99,20240301\n");
  server.serve("/check_version.txt", kList);
  // Leads to the same server and port under another name. The case expects a refusal, so hosts are
  // compared by their text and not by the address they resolve to.
  const std::string sameHostOtherName = "http://localhost:" + std::to_string(server.port());
  server.serve("/full", LocalHttpServer::Reply::redirect(302, server.url("/check_version.txt")));
  server.serve("/port", LocalHttpServer::Reply::redirect(302, other.url("/check_version.txt")));
  server.serve("/name", LocalHttpServer::Reply::redirect(307, sameHostOtherName + "/check_version.txt"));
  // Only the scheme differs here. ForeignRedirect, and not a connection error, shows that the
  // target is refused before it is contacted.
  server.serve("/tls", LocalHttpServer::Reply::redirect(
                           301, "https://127.0.0.1:" + std::to_string(server.port()) + "/x"));

  struct Case {
    std::string path;
    Error error;
  } cases[] = {
      {"/full", Error::None},
      {"/port", Error::ForeignRedirect},
      {"/name", Error::ForeignRedirect},
      {"/tls", Error::ForeignRedirect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResponse response = httpGet(requestFor(server.url(c.path)));
    EXPECT_EQ(response.error, c.error) << describe(response);
    if (c.error == Error::None) {
      EXPECT_EQ(response.text(), kList);
    } else {
      EXPECT_TRUE(response.body.empty());
      EXPECT_NE(describe(response).find("redirect"), std::string::npos) << describe(response);
    }
  }
  // The other server was never asked.
  EXPECT_TRUE(other.requests().empty());
}

TEST(HttpClient, CancelEndsAWaitingRequest) {
  LocalHttpServer server;
  server.serve("/slow", LocalHttpServer::Reply::slow(kList, std::chrono::seconds(30)));
  std::atomic<bool> cancel{false};
  HttpRequest request = requestFor(server.url("/slow"));
  // Longer than the server's 30 s delay, so that a timeout cannot end the request in place of the
  // cancel flag.
  request.timeout = std::chrono::seconds(60);
  // The request holds a pointer to the flag, so the flag must live until httpGet has returned.
  request.cancel = &cancel;
  // Waits until the server has recorded the request before it sets the flag; otherwise the cancel
  // could come before the request was under way.
  std::thread canceller([&] {
    while (server.requests().empty()) std::this_thread::yield();
    cancel = true;
  });
  const HttpResponse response = httpGet(request);
  canceller.join();
  EXPECT_EQ(response.error, Error::Cancelled);
}

TEST(HttpClient, RefusesAProxyWithoutHostOrWithAPortOutOfRange) {
  // Cut to 16 bits, -1 and 4294967295 would both become the valid port 65535, so the range has to
  // be checked on the full long.
  for (long port : {0L, -1L, 65536L, 4294967295L}) {
    SCOPED_TRACE(port);
    // Port 1 gives a Connection error in the table of failures above. BadProxy here therefore
    // means that the settings were refused before any connection was tried.
    HttpRequest request = requestFor("http://127.0.0.1:1/x");
    request.proxy = {true, "127.0.0.1", port, "", ""};
    EXPECT_EQ(httpGet(request).error, Error::BadProxy);
  }
  HttpRequest request = requestFor("http://127.0.0.1:1/x");
  request.proxy = {true, "", 3128, "", ""};
  EXPECT_EQ(httpGet(request).error, Error::BadProxy);
}

TEST(HttpClient, GoesThroughAProxyWithoutAuthentication) {
  LocalHttpServer server;
  server.serve("/check_version.txt", kList);
  TestProxy proxy;
  HttpRequest request = requestFor(server.url("/check_version.txt"));
  request.proxy = {true, "127.0.0.1", proxy.port(), "", ""};
  const HttpResponse response = httpGet(request);
  ASSERT_TRUE(response.ok()) << describe(response) << proxy.log();
  EXPECT_EQ(response.text(), kList);
  ASSERT_EQ(server.requests().size(), 1u);
  // The body would be the same without the proxy; the Via header is the proof of the route. A
  // missing header reads as an empty text here and fails the check.
  EXPECT_NE(server.requests()[0].headers["via"].find(TestProxy::kViaName), std::string::npos);
}

TEST(HttpClient, AuthenticatesAtTheProxyAndNeverPrintsThePassword) {
  LocalHttpServer server;
  server.serve("/check_version.txt", kList);
  const std::string password = "s3cret-Proxy-Pw";
  TestProxy proxy(TestProxy::Login{"vkruser", password});

  struct Case {
    std::string user, password;
    bool ok;
  } cases[] = {{"vkruser", password, true}, {"vkruser", "wrong", false}, {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + ":" + c.password);
    HttpRequest request = requestFor(server.url("/check_version.txt"));
    request.proxy = {true, "127.0.0.1", proxy.port(), c.user, c.password};
    // Both streams are captured around httpGet alone and taken back before the first check, so
    // that gtest's own failure messages still reach the console.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const HttpResponse response = httpGet(request);
    const std::string console =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(response.ok(), c.ok) << describe(response) << proxy.log();
    if (c.ok) {
      EXPECT_EQ(response.text(), kList);
    } else {
      // The proxy's refusal: 407, or 401 for a login it does not know.
      EXPECT_EQ(response.error, Error::ProxyAuth);
      EXPECT_TRUE(response.status == 407 || response.status == 401) << response.status;
    }
    // Searches for the password that the proxy accepts. The first case is the one that sends it,
    // so a leak would show there.
    EXPECT_EQ(console.find(password), std::string::npos);
    EXPECT_EQ(response.message.find(password), std::string::npos);
    EXPECT_EQ(describe(response).find(password), std::string::npos);
  }
  // Only the request with the right password reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
