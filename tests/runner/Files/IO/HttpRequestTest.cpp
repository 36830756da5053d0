// HTTP requests against a server in the test binary on 127.0.0.1: completions reach
// every instance once with the body and the server's status; failures (closed port,
// dropped connection, oversized or refused responses, no session, no thread) still
// complete once, not done; of nine GETs the ninth waits until one ends; progress
// events report the bytes so far; POST and full requests send their body and headers.
#include <string>

#include "AsyncFixture.h"
#include "Debug/Console.h"
#include "IO/HttpRequest.h"
#include "support/HttpTestServer.h"

RIL_EVENT(obj_http_rec, Other, 62) { asynctest::Record(self, 62); }

namespace {

using namespace asynctest;
using frametest::Ev;
using frametest::Obj;

// The completion map of a text request, as the http built-ins build it.
int32_t TextCompletion(HTTP_REQ_CONTEXT* c, void*, int32_t* mapId) {
  std::string body(reinterpret_cast<const char*>(c->buffer), size_t(c->bytesReceived.load()));
  std::string header;
  {
    DsMutexScope lock;
    if (CDS_Map* headers = g_DsMapTable.At(c->responseHeaders)) {
      RValue key("X-Test");
      if (DsMapEntry* e = headers->Find(&key)) header = Value_CStringOrEmpty(&e->value);
    }
  }
  *mapId = DsMap_CreateFromPairs(7, "id", double(c->id), nullptr, "url", 0.0, c->url, "result", 0.0, body.c_str(),
                                 "http_status", double(c->httpStatus.load()), nullptr, "status",
                                 c->done.load() ? 0.0 : -1.0, nullptr, "size", double(c->bytesReceived.load()),
                                 nullptr, "x_test", 0.0, header.c_str());
  return kAsyncEventHttp;
}

std::vector<std::string>& Logged() {
  static std::vector<std::string> lines;
  return lines;
}

class HttpRequest : public AsyncFixture {
protected:
  void SetUp() override {
    AsyncFixture::SetUp();
    Load({Obj("obj_http_rec", {Ev(EVENT_OTHER, 62, "ril_Object_obj_http_rec_Other_62")})});
    Enter({RoomOf({0, 0})});
    Logged().clear();
    Console_SetHook([](const char* text) { Logged().push_back(text); });
    ASSERT_NE(server.Port(), 0);
  }
  void TearDown() override {
    server.Release();
    AsyncFixture::TearDown(); // stops the request threads before the server goes
    server.Stop();
  }
  int32_t Get(const std::string& path) {
    return HTTP_Get(server.Url(path).c_str(), TextCompletion, nullptr, nullptr, 5000);
  }
  // Passes until n completions (to each of the two instances) arrived.
  static bool AwaitCompletions(size_t n) {
    return PassUntil([n] { return Completions().size() >= 2 * n; });
  }
  static bool Logs(const std::string& part) {
    for (const std::string& line : Logged())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  testhttp::Server server;
};

TEST_F(HttpRequest, CompletedRequestsReachEveryInstanceOnce) {
  testhttp::Response ok;
  ok.body = "hello";
  ok.headers = {{"X-Test", "first"}, {"X-Test", "second"}};
  server.Route("/ok", ok);
  testhttp::Response missing;
  missing.status = 404;
  missing.reason = "Not Found";
  missing.body = "gone";
  server.Route("/missing", missing);
  testhttp::Response redirect;
  redirect.status = 302;
  redirect.reason = "Found";
  redirect.headers = {{"Location", "/ok"}};
  server.Route("/moved", redirect);
  struct Case {
    const char* path;
    const char* status;
    const char* result;
    const char* header;
  };
  const Case cases[] = {{"/ok", "200", "hello", "first"},
                        {"/missing", "404", "gone", ""},
                        {"/moved", "200", "hello", "first"}};
  for (const Case& c : cases) {
    Deliveries().clear();
    int32_t id = Get(c.path);
    ASSERT_TRUE(AwaitCompletions(1)) << c.path;
    std::vector<Delivery> done = Completions();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].instance, done[1].instance);
    for (const Delivery& d : done) {
      EXPECT_EQ(d["id"], std::to_string(id));
      EXPECT_EQ(d["url"], server.Url(c.path));
      EXPECT_EQ(d["status"], "0") << c.path;
      EXPECT_EQ(d["http_status"], c.status) << c.path;
      EXPECT_EQ(d["result"], c.result) << c.path;
      EXPECT_EQ(d["x_test"], c.header) << c.path;
    }
    EXPECT_EQ(Async_RequestStatus(id), -1); // deleted after its event
    for (int i = 0; i < 3; ++i)
      AsyncEvents_Perform();
    EXPECT_EQ(Completions().size(), 2u) << c.path;
  }
}

TEST_F(HttpRequest, ABodyWithoutLengthIsReceivedWhole) {
  testhttp::Response big;
  big.sendLength = false;
  for (int i = 0; big.body.size() < 300000; ++i)
    big.body += std::to_string(i) + ",";
  server.Route("/nolength", big);
  Get("/nolength");
  ASSERT_TRUE(AwaitCompletions(1));
  std::vector<Delivery> done = Completions();
  EXPECT_EQ(done[0]["status"], "0");
  EXPECT_EQ(done[0]["size"], std::to_string(big.body.size()));
  EXPECT_TRUE(done[0]["result"] == big.body);
}

TEST_F(HttpRequest, FailedRequestsCompleteOnceNotDone) {
  HTTP_SetErrorLogging(true);
  testhttp::Response dropped;
  dropped.body = std::string(1000, 'd');
  dropped.dropAfter = 10;
  server.Route("/drop", dropped);
  testhttp::Response huge; // announces more than any response may hold
  huge.announcedLength = kHttpMaxContentLength + 1;
  huge.body = "tiny";
  huge.dropAfter = 4;
  server.Route("/huge", huge);
  testhttp::Response elsewhere; // a redirect to a protocol other than http and https
  elsewhere.status = 302;
  elsewhere.reason = "Found";
  elsewhere.headers = {{"Location", "file:///etc/passwd"}};
  server.Route("/elsewhere", elsewhere);
  struct Case {
    std::string url;
    const char* httpStatus; // 200 when no response was read at all
    const char* size;
  };
  const Case cases[] = {{"http://127.0.0.1:" + std::to_string(testhttp::ClosedPort()) + "/x", "200", "0"},
                        {server.Url("/drop"), "200", "10"},
                        {server.Url("/huge"), "200", "0"},
                        {server.Url("/elsewhere"), "302", "0"},
                        {"ftp://127.0.0.1/x", "200", "0"},
                        {"not a url", "200", "0"}};
  for (const Case& c : cases) {
    Deliveries().clear();
    Logged().clear();
    HTTP_Get(c.url.c_str(), TextCompletion, nullptr, nullptr, 5000);
    ASSERT_TRUE(AwaitCompletions(1)) << c.url;
    for (int i = 0; i < 3; ++i)
      AsyncEvents_Perform();
    std::vector<Delivery> done = Completions();
    ASSERT_EQ(done.size(), 2u) << c.url;
    EXPECT_EQ(done[0]["status"], "-1") << c.url;
    EXPECT_EQ(done[0]["http_status"], c.httpStatus) << c.url;
    EXPECT_EQ(done[0]["size"], c.size) << c.url;
    EXPECT_TRUE(Logs("HttpError:")) << c.url;
  }
}

// The session, a request handle or a thread that cannot be made still completes the
// request once, not done.
TEST_F(HttpRequest, RequestsThatCannotStartStillComplete) {
  server.Route("/ok", testhttp::Response{});
  HTTP_SetErrorLogging(true);
  struct Case {
    HttpFaults faults;
    const char* logged;
  };
  Case cases[] = {{{}, "InternetOpen: "}, {{}, "HttpError:HttpOpenRequest: "}, {{}, "Create Http Thread: "}};
  cases[0].faults.session = true;
  cases[1].faults.handle = true;
  cases[2].faults.thread = true;
  for (const Case& c : cases) {
    Deliveries().clear();
    Logged().clear();
    HTTP_SetFaultsForTesting(c.faults);
    int32_t id = Get("/ok");
    EXPECT_EQ(id + 1, Async_NextId());
    ASSERT_TRUE(AwaitCompletions(1));
    for (int i = 0; i < 3; ++i)
      AsyncEvents_Perform();
    ASSERT_EQ(Completions().size(), 2u);
    EXPECT_EQ(Completions()[0]["status"], "-1");
    EXPECT_TRUE(Logs(c.logged)) << c.logged;
  }
  EXPECT_EQ(server.Requests(), 0);
}

TEST_F(HttpRequest, TheNinthGetWaitsForAThread) {
  testhttp::Response held;
  held.body = "late";
  held.holdAfter = 0;
  server.Route("/held", held);
  std::vector<int32_t> ids;
  for (int i = 0; i < 9; ++i)
    ids.push_back(Get("/held"));
  EXPECT_EQ(Async_RequestStatus(ids[8]), kAsyncWaitingGet);
  ASSERT_TRUE(PassUntil([&] { return server.Holding() == 8; }));
  for (int i = 0; i < 5; ++i)
    AsyncEvents_Perform();
  EXPECT_EQ(HTTP_RunningThreads(), 8);
  EXPECT_EQ(Async_RequestStatus(ids[8]), kAsyncWaitingGet);
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(Async_RequestStatus(ids[i]), kAsyncWaitingGet);
  EXPECT_TRUE(Completions().empty());
  server.Release();
  ASSERT_TRUE(AwaitCompletions(9));
  EXPECT_EQ(Completions().size(), 18u);
  for (const Delivery& d : Completions())
    EXPECT_EQ(d["result"], "late");
  EXPECT_EQ(server.Requests(), 9);
  EXPECT_EQ(HTTP_RunningThreads(), 0);
}

TEST_F(HttpRequest, ProgressEventsReportTheBytesSoFar) {
  testhttp::Response slow;
  slow.body = "0123456789";
  slow.holdAfter = 4;
  server.Route("/slow", slow);
  int32_t id = Get("/slow");
  auto progress = [] {
    for (const Delivery& d : Deliveries())
      if (d["status"] == "1" && d["sizeDownloaded"] == "4") return true;
    return false;
  };
  ASSERT_TRUE(PassUntil(progress));
  const Delivery& d = Deliveries().back();
  EXPECT_EQ(d["id"], std::to_string(id));
  EXPECT_EQ(d["url"], server.Url("/slow"));
  EXPECT_EQ(d["contentLength"], "10");
  EXPECT_TRUE(Completions().empty());
  server.Release();
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["result"], "0123456789");
}

TEST_F(HttpRequest, PostAndFullRequestsSendTheirBodyAndHeaders) {
  server.Route("/echo", [](const testhttp::Request& r) {
    testhttp::Response response;
    response.body = r.method + " " + r.Header("Content-Type") + " " + r.Header("X-Mine") + " " + r.body;
    return response;
  });
  std::string url = server.Url("/echo");
  HTTP_Post(url.c_str(), "a=1&b=2", TextCompletion, nullptr, nullptr, 5000);
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["result"], "POST application/x-www-form-urlencoded  a=1&b=2");
  Deliveries().clear();
  const char bytes[] = {'x', '\0', 'y'};
  HTTP_Request(url.c_str(), "PUT", "X-Mine: yes\r\nContent-Type: text/plain\r\n", bytes, TextCompletion, nullptr,
               nullptr, 5000, 3, false);
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["result"], std::string("PUT text/plain yes x"));
  EXPECT_EQ(Completions()[0]["size"], std::to_string(std::string("PUT text/plain yes x").size() + 2));
}

TEST_F(HttpRequest, ResetStopsRunningTransfers) {
  testhttp::Response held;
  held.holdAfter = 0;
  held.body = "never";
  server.Route("/held", held);
  Get("/held");
  ASSERT_TRUE(PassUntil([&] { return server.Holding() == 1; }));
  auto start = std::chrono::steady_clock::now();
  Runtime_Reset();
  EXPECT_EQ(HTTP_RunningThreads(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HttpUrl, Port443SpeaksTls) {
  EXPECT_EQ(HTTP_CrackUrl("http://example.com:443/a?b=1").rfind("https://example.com", 0), 0u);
  EXPECT_EQ(HTTP_CrackUrl("http://example.com:8080/a"), "http://example.com:8080/a");
  EXPECT_EQ(HTTP_CrackUrl("not a url"), "");
}

} // namespace
