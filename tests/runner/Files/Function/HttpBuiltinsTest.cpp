// The http_* built-ins against a server in the test binary on 127.0.0.1: completions
// arrive as event 62 with the body cut at its zero byte, downloads into files and
// buffers, the header text of http_request (declared lengths, refused methods and
// header text), failed transfers and the connect time-out's range.
#include <memory>
#include <set>
#include <string>

#include "Buffer/BufferTable.h"
#include "Function/Function_Http.h"
#include "../IO/AsyncBuiltinFixture.h"
#include "support/HttpTestServer.h"

RIL_EVENT(obj_http_builtins, Other, 62) { asynctest::Record(self, 62); }

namespace {

using namespace asynctest;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

class HttpBuiltins : public AsyncBuiltinFixture {
protected:
  void SetUp() override {
    SetUpWith("obj_http_builtins", 62);
    ASSERT_NE(server.Port(), 0);
    testhttp::Response echo;
    server.Route("/echo", [](const testhttp::Request& r) {
      testhttp::Response response;
      response.body = r.body;
      return response;
    });
  }
  void TearDown() override {
    server.Release();
    AsyncBuiltinFixture::TearDown(); // the request threads end before the server goes
    server.Stop();
  }
  std::string Url(const char* path) const { return server.Url(path); }
  static bool AwaitCompletions(size_t n) {
    return PassUntil([n] { return Completions().size() >= n; });
  }
  static RValue HeaderMap(std::vector<std::pair<const char*, RValue>> entries) {
    RValue map = CallBuiltin("ds_map_create", {});
    for (auto& [key, value] : entries)
      CallBuiltin("ds_map_add", {map, Str(key), value});
    return map;
  }

  testhttp::Server server;
};

TEST_F(HttpBuiltins, GetDeliversTheBodyUpToItsZeroByte) {
  testhttp::Response zero;
  zero.body = std::string("ab\0cd", 5);
  server.Route("/zero", zero);
  double id = CallBuiltin("http_get", {Str(Url("/zero").c_str())}).real;
  ASSERT_TRUE(AwaitCompletions(1));
  Delivery d = Completions()[0];
  EXPECT_EQ(d.kind, 62);
  EXPECT_EQ(d["id"], std::to_string(int(id)));
  EXPECT_EQ(d["result"], "ab");
  EXPECT_EQ(d["http_status"], "200");
  EXPECT_EQ(d["status"], "0");
  EXPECT_EQ(d["url"], Url("/zero"));
  EXPECT_NE(d["response_headers"], "<none>");
}

TEST_F(HttpBuiltins, OtherSchemesStartNothing) {
  int32_t next = Async_NextId();
  EXPECT_EQ(CallBuiltin("http_get", {Str("ftp://127.0.0.1/x")}).real, -1.0);
  EXPECT_EQ(CallBuiltin("http_post_string", {Str("HTTP://127.0.0.1/x"), Str("b")}).real, -1.0);
  EXPECT_EQ(CallBuiltin("http_request", {Str("file:///etc/passwd"), Str("GET"), Num(-1), Num(-1)}).real, -1.0);
  for (int i = 0; i < 3; ++i)
    AsyncEvents_Perform();
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_EQ(Async_NextId(), next);
  EXPECT_EQ(server.Requests(), 0);
}

TEST_F(HttpBuiltins, RequestSendsTheDeclaredBytesOfItsBody) {
  struct Case {
    const char* name;
    RValue body;
    const char* length; // the header's value as given
    std::string sent;
    std::string line; // the Content-Length line the server saw
  };
  Case cases[] = {
      {"buffer, lower length", NewBuffer("0123456789"), "3", "012", "3"},
      {"buffer, negative length ignored", NewBuffer("0123456789"), "-5", "0123456789", "10"},
      {"buffer, larger length", NewBuffer("0123456789"), "40", "0123456789", "10"},
      {"text, lower length", Str("abcdef"), "2", "ab", "2"},
      {"text, larger length", Str("abcdef"), "99", "abcdef", "6"},
      {"text, empty length", Str("abcdef"), "", "", "0"},
  };
  for (Case& c : cases) {
    Deliveries().clear();
    RValue map = HeaderMap({{"content-length", Str(c.length)}, {"X-Mark", Str(c.name)}});
    double id = CallBuiltin("http_request", {Str(Url("/echo").c_str()), Str("POST"), map, c.body}).real;
    ASSERT_GE(id, 0.0) << c.name;
    ASSERT_TRUE(AwaitCompletions(1)) << c.name;
    EXPECT_EQ(Completions()[0]["result"], c.sent) << c.name;
    std::vector<testhttp::Request> seen = server.Recorded();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Header("X-Mark"), c.name);
    EXPECT_EQ(seen.back().Header("content-length"), c.line) << c.name;
  }
}

TEST_F(HttpBuiltins, RequestRefusesMethodsAndHeaderTextThatCouldSplitTheRequest) {
  RValue plain = HeaderMap({{"X-Fine", Str("yes")}});
  RValue split = HeaderMap({{"X-Evil", Str("a\r\nHost: elsewhere")}});
  RValue badKey = HeaderMap({{"X-Bad\nKey", Str("v")}});
  struct Case {
    const char* method;
    RValue headers;
  };
  Case cases[] = {{"GET /other HTTP/1.1\r\nX:", plain}, {"GE T", plain}, {"", plain},
                  {"POST", split},                        {"POST", badKey}};
  for (Case& c : cases) {
    std::string error =
        CallBuiltinError("http_request", {Str(Url("/echo").c_str()), Str(c.method), c.headers, Str("x")});
    EXPECT_NE(error, "") << c.method;
  }
  for (int i = 0; i < 3; ++i)
    AsyncEvents_Perform();
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(CallBuiltin("http_request", {Str(Url("/echo").c_str()), Str("PATCH"), plain, Str("x")}).real >= 0,
            true);
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(server.Recorded().back().method, "PATCH");
}

TEST_F(HttpBuiltins, AnEmptyBufferReceivesTheResponse) {
  testhttp::Response slow;
  slow.body = "response!";
  slow.holdAfter = 2;
  server.Route("/slow", slow);
  RValue buffer = CallBuiltin("buffer_create", {Num(4), Num(1), Num(1)}); // used size 0
  double id = CallBuiltin("http_request", {Str(Url("/slow").c_str()), Str("GET"), Num(-1), buffer}).real;
  ASSERT_GE(id, 0.0);
  EXPECT_EQ(CallBuiltinError("buffer_delete", {buffer}), "Cannot delete buffer, it's in use by 1 others");
  server.Release();
  ASSERT_TRUE(AwaitCompletions(1));
  Delivery d = Completions()[0];
  EXPECT_EQ(d["status"], "0");
  EXPECT_EQ(d["result"], "9");
  EXPECT_EQ(d["sizeDownloaded"], "9");
  EXPECT_EQ(d["contentLength"], "9");
  RValue first = CallBuiltin("buffer_peek", {buffer, Num(0), Num(1)});
  EXPECT_EQ(Value_GetReal(&first), double('r'));
  EXPECT_EQ(CallBuiltinError("buffer_delete", {buffer}), "");
}

TEST_F(HttpBuiltins, FileDownloadsWriteOnlyAWholeBody) {
  testhttp::Response good;
  good.body = "new content";
  server.Route("/good", good);
  testhttp::Response dropped;
  dropped.body = std::string(2000, 'x');
  dropped.dropAfter = 10;
  server.Route("/drop", dropped);
  testplaces::TempPlaces::Write(places->saveArea + "dl/kept.txt", "old content");
  CallBuiltin("http_get_file", {Str(Url("/drop").c_str()), Str("dl/kept.txt")});
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["status"], "-1");
  EXPECT_EQ(testplaces::TempPlaces::Read(places->saveArea + "dl/kept.txt"), "old content");
  Deliveries().clear();
  CallBuiltin("http_get_file", {Str(Url("/good").c_str()), Str("sub/new.txt")});
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["status"], "0");
  EXPECT_EQ(Completions()[0]["result"], places->saveArea + "sub/new.txt");
  EXPECT_EQ(testplaces::TempPlaces::Read(places->saveArea + "sub/new.txt"), "new content");
}

TEST_F(HttpBuiltins, AClosedPortEndsWithStatusMinusOne) {
  std::string url = "http://127.0.0.1:" + std::to_string(testhttp::ClosedPort()) + "/";
  CallBuiltin("http_post_string", {Str(url.c_str()), Str("body")});
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(Completions()[0]["status"], "-1");
  EXPECT_EQ(Completions()[0]["http_status"], "200");
}

TEST_F(HttpBuiltins, NineRequestsAllComplete) {
  testhttp::Response held;
  held.body = "held";
  held.holdAfter = 0;
  server.Route("/held", held);
  std::set<std::string> ids;
  for (int i = 0; i < 9; ++i)
    ids.insert(std::to_string(int(CallBuiltin("http_get", {Str(Url("/held").c_str())}).real)));
  EXPECT_EQ(ids.size(), 9u);
  ASSERT_TRUE(PassUntil([this] { return server.Holding() == 8; }));
  server.Release();
  ASSERT_TRUE(AwaitCompletions(9));
  std::set<std::string> done;
  for (const Delivery& d : Completions()) {
    EXPECT_EQ(d["result"], "held");
    done.insert(d["id"]);
  }
  EXPECT_EQ(done, ids);
}

TEST_F(HttpBuiltins, ConnectTimeoutStaysInItsRange) {
  EXPECT_EQ(CallBuiltin("http_get_connect_timeout", {}).real, 60000.0);
  CallBuiltin("http_set_connect_timeout", {Num(0)});
  EXPECT_EQ(CallBuiltin("http_get_connect_timeout", {}).real, 1.0);
  CallBuiltin("http_set_connect_timeout", {Num(1e7)});
  EXPECT_EQ(CallBuiltin("http_get_connect_timeout", {}).real, 600000.0);
  EXPECT_EQ(CallBuiltin("http_get_request_crossorigin", {}).Kind(), VALUE_STRING);
}

} // namespace
