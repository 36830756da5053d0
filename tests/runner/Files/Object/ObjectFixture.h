// Shared set-up of the object and instance tests: an OBJT chunk built with the data
// writer and loaded into the object table, a current room, and the runtime in its start
// state before and after each test (the test's room deleted first).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Object/CollisionLists.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Room/Room.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"

namespace objtest {

using DataWriter::EventDef;
using DataWriter::ObjectDef;

inline EventDef Ev(int32_t type, int32_t subtype, std::optional<int32_t> code = std::nullopt) {
  EventDef def;
  def.type = type;
  def.subtype = subtype;
  def.codeIndex = code;
  return def;
}

inline ObjectDef Obj(const char* name, int32_t parent = -1, std::vector<EventDef> events = {}) {
  ObjectDef def;
  if (name) def.name = name;
  def.parentIndex = parent;
  def.events = std::move(events);
  return def;
}

class ObjectFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    Object_Init();
    Sprite_Init();
  }
  void TearDown() override {
    delete m_room;
    m_room = nullptr;
    Room_SetCurrent(nullptr);
    Runtime_Reset();
  }

  // Builds and loads an OBJT chunk; the result of Object_Load.
  bool Load(const std::vector<ObjectDef>& defs, int32_t version = 17) {
    DataWriter::FormWriter file;
    DataWriter::BuildOBJT(file, defs, version);
    m_image = file.Build();
    auto placed = file.Find("OBJT");
    EXPECT_TRUE(placed.has_value());
    Object_SetFormatVersion(version);
    return Object_Load(
        GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "OBJT"});
  }

  // Makes the current room (once) and an instance of an object in it.
  CInstance* Make(int32_t objectIndex, float x = 0.0f, float y = 0.0f) {
    if (!m_room) {
      m_room = new CRoom();
      Room_SetCurrent(m_room);
    }
    CInstance* instance = m_room->CreateInstance(x, y, 0.0f, objectIndex);
    instance->m_instanceFlags |= INSTANCE_CREATED;
    return instance;
  }

  // An instance wearing a sprite, its bounding box brought up to date.
  CInstance* MakeWithSprite(int32_t objectIndex, float x, float y, int32_t sprite) {
    CInstance* instance = Make(objectIndex, x, y);
    instance->SetSpriteIndex(sprite);
    instance->UpdateBoundingBox();
    return instance;
  }

  // A sprite of size w x h with origin (ox, oy) and its full frame as the box.
  static int32_t MakeSprite(int32_t w, int32_t h, int32_t ox, int32_t oy, int32_t frames = 1) {
    int32_t index = Sprite_AddEmpty(nullptr);
    CSprite* sprite = Sprite_Get(index);
    sprite->m_width = w;
    sprite->m_height = h;
    sprite->m_originX = ox;
    sprite->m_originY = oy;
    sprite->m_bboxLeft = 0.0f;
    sprite->m_bboxTop = 0.0f;
    sprite->m_bboxRight = float(w - 1);
    sprite->m_bboxBottom = float(h - 1);
    sprite->m_frameCount = frames;
    return index;
  }

  std::vector<uint8_t> m_image;
  CRoom* m_room = nullptr;
};

} // namespace objtest
