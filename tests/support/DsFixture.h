// The data-structure tests' fixture: the runtime's start state with the global object
// made (so proxies have a container to sit in), reset again afterwards; and a weak
// watch to see whether the collector freed an object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Runtime/Runtime.h"

class DsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    GC_SetMultithreaded(false);
  }
  void TearDown() override { Runtime_Reset(); }

  // A weak reference kept alive by the global object: its target turns null once the
  // watched object has been freed.
  CWeakRef* Watch(KXObjectBase* object) {
    auto* weak = new CWeakRef();
    weak->SetTarget(object);
    object->AddWeakRef(weak);
    g_GlobalObject->AddObject(("ds_watch_" + std::to_string(m_watches++)).c_str(), weak, 0);
    return weak;
  }

private:
  int m_watches = 0;
};
