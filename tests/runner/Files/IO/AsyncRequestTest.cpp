// Posted asynchronous events: delivered once, on the next pass, to every instance
// with the event, with their map as async_load; the map (and a posted buffer) goes
// after the event; kinds below 60 fire nothing; posts from other threads all arrive.
#include <thread>

#include "AsyncFixture.h"
#include "Buffer/BufferTable.h"
#include "Function/Function_Init.h"
#include "Run/EventBuiltins.h"
#include "support/CallBuiltin.h"

RIL_EVENT(obj_async_rec, Other, 62) { asynctest::Record(self, 62); }
RIL_EVENT(obj_async_rec, Other, 70) { asynctest::Record(self, 70); }
RIL_EVENT(obj_async_rec, Other, 75) { asynctest::Record(self, 75); }

namespace {

using namespace asynctest;
using frametest::Ev;
using frametest::Obj;

class AsyncRequest : public AsyncFixture {
protected:
  // Two instances of an object with events 62, 70 and 75, and one of an object
  // without any.
  void Enter() {
    Load({Obj("obj_async_rec", {Ev(EVENT_OTHER, 62, "ril_Object_obj_async_rec_Other_62"),
                                Ev(EVENT_OTHER, 70, "ril_Object_obj_async_rec_Other_70"),
                                Ev(EVENT_OTHER, 75, "ril_Object_obj_async_rec_Other_75")}),
          Obj("obj_async_none", {})});
    FrameFixture::Enter({RoomOf({0, 1, 0})});
  }
  static int32_t Map(const char* value) { return DsMap_CreateFromPairs(1, "k", 0.0, value); }
};

TEST_F(AsyncRequest, PostedEventReachesEveryInstanceOnceOnTheNextPass) {
  Variable_BuiltIn_Init();
  Enter();
  int32_t map = Map("v");
  Async_PostEvent(map, 75);
  EXPECT_TRUE(Deliveries().empty());
  AsyncEvents_Perform();
  ASSERT_EQ(Deliveries().size(), 2u);
  EXPECT_NE(Deliveries()[0].instance, Deliveries()[1].instance);
  for (const Delivery& d : Deliveries()) {
    EXPECT_EQ(d.kind, 75);
    EXPECT_EQ(d.map, map);
    EXPECT_EQ(d.variable, map);
    EXPECT_EQ(d["k"], "v");
  }
  EXPECT_EQ(g_AsyncLoadMap, -1);
  EXPECT_EQ(DsMap_Get(map), nullptr); // destroyed after the event
  AsyncEvents_Perform();
  EXPECT_EQ(Deliveries().size(), 2u);
}

TEST_F(AsyncRequest, EventPerformAsyncQueuesTheMapsEvent) {
  Function_Init();
  Enter();
  struct Case {
    int32_t kind;
    bool builtin;
    size_t deliveries; // to the two instances
  };
  const Case cases[] = {{70, true, 2}, {62, false, 2}, {59, true, 0}, {7, false, 0}};
  for (const Case& c : cases) {
    Deliveries().clear();
    int32_t map = Map("x");
    if (c.builtin)
      testvalues::CallBuiltin("event_perform_async", {testvalues::Num(c.kind), testvalues::Ref(REFTYPE_DS_MAP, map)},
                              First(0));
    else
      Event_PerformAsync(First(0), First(0), c.kind, map);
    EXPECT_TRUE(Deliveries().empty()) << c.kind;
    AsyncEvents_Perform();
    ASSERT_EQ(Deliveries().size(), c.deliveries) << c.kind;
    for (const Delivery& d : Deliveries())
      EXPECT_EQ(d["k"], "x");
    EXPECT_EQ(DsMap_Get(map), nullptr) << c.kind;
  }
}

TEST_F(AsyncRequest, PostedBufferIsDeletedAfterTheEvent) {
  Enter();
  int32_t buffer = Buffer_Create(16, 0, 1);
  Async_PostEventWithBuffer(Map("b"), buffer, 70);
  EXPECT_NE(Buffer_Get(buffer), nullptr);
  AsyncEvents_Perform();
  EXPECT_EQ(Deliveries().size(), 2u);
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(AsyncRequest, PostsFromOtherThreadsAllArrive) {
  Enter();
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kEach; ++i)
        Async_PostEvent(DsMap_CreateFromPairs(1, "k", 0.0, "t"), 75);
    });
  // Passes run while the threads post.
  for (int i = 0; i < 20; ++i)
    AsyncEvents_Perform();
  for (std::thread& t : threads)
    t.join();
  AsyncEvents_Perform();
  EXPECT_EQ(Deliveries().size(), size_t(2 * kThreads * kEach));
  int32_t highest = 0, length = 0;
  // Only the maps of contexts not yet made remain: none.
  EXPECT_EQ(DsMap_CountInUse(&highest, &length), 0);
}

TEST_F(AsyncRequest, ResetDropsUndeliveredEventsAndTheirBuffers) {
  Enter();
  int32_t buffer = Buffer_Create(16, 0, 1);
  Async_PostEventWithBuffer(Map("b"), buffer, 70);
  EXPECT_EQ(Async_NextId(), 1);
  Async_ResetState();
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  EXPECT_EQ(Async_NextId(), 0);
  AsyncEvents_Perform();
  EXPECT_TRUE(Deliveries().empty());
}

} // namespace
