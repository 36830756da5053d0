// Saved games: a save and a load in one step restore at the next frame; a second load
// that frame is ignored; layers keep their ids and their saved element kinds; records
// that are unsound (no mark, cut short, no state for the saved current room) change
// nothing; a buffer load reads from the buffer's start.
#include "Run/SaveGame.h"

#include <optional>
#include <string>
#include <vector>

#include "Buffer/Buffer.h"
#include "Buffer/BufferTable.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/Layer.h"
#include "Variable/Variable_BuiltIn.h"
#include "support/TempPlaces.h"

#include "FrameFixture.h"

namespace {

using namespace frametest;

std::vector<std::string> g_console;

class SaveGame : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    m_placesHeld.emplace(); // after the fixture's reset, which forgets the places
    g_console.clear();
    Console_SetHook([](const char* text) { g_console.emplace_back(text); }); // the reset removes it
    Load({Obj("obj_save_a", {}), Obj("obj_save_b", {})});
    Enter({RoomOf({0, 1}, "rm_save")});
    ASSERT_NE(First(0), nullptr);
  }
  static int32_t NewBuffer() { return Buffer_Create(64, eBuffer_Grow, 1); }
  static int32_t ElementCount(const CLayer* layer, uint32_t kind) {
    int32_t n = 0;
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
      n += e->Kind() == kind;
    return n;
  }
  void TearDown() override {
    FrameFixture::TearDown();
    m_placesHeld.reset();
  }
  std::optional<testplaces::TempPlaces> m_placesHeld;
  testplaces::TempPlaces& Places() { return *m_placesHeld; }
};

TEST_F(SaveGame, ALoadInTheSameStepRestoresAtTheNextFrame) {
  g_ScoreState.score = 7;
  First(0)->SetPosition(42.0f, 7.0f);
  SaveGame_SaveFile("slot.sav");
  ASSERT_TRUE(Places().Exists(Places().saveArea + "slot.sav"));

  g_ScoreState.score = 1;
  First(0)->SetPosition(0.0f, 0.0f);
  g_console.clear();
  SaveGame_LoadFile("slot.sav");
  SaveGame_LoadFile("slot.sav");
  EXPECT_EQ(g_console, std::vector<std::string>{"WARNING: Load game being ignored due to load game already queued\n"});
  EXPECT_EQ(g_ScoreState.score, 1) << "not at once";

  ASSERT_TRUE(SaveGame_RunQueued());
  EXPECT_EQ(g_ScoreState.score, 7);
  CInstance* restored = First(0);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->m_x, 42.0f);
  EXPECT_EQ(Instance_FindById(restored->m_id), restored);
  EXPECT_TRUE(restored->InObjectLists());
  EXPECT_NE(First(1), nullptr);
  EXPECT_FALSE(SaveGame_RunQueued()) << "the queue is empty again";

  // The file is still there: a later load restores the same state.
  g_ScoreState.score = 3;
  SaveGame_LoadFile("slot.sav");
  ASSERT_TRUE(SaveGame_RunQueued());
  EXPECT_EQ(g_ScoreState.score, 7);

  // A save that cannot be written (a folder holds its name) is reported.
  Directory_Create((Places().saveArea + "blocked.sav/").c_str());
  g_console.clear();
  SaveGame_SaveFile("blocked.sav");
  EXPECT_EQ(g_console, std::vector<std::string>{"WARNING: Game save failed, blocked.sav could not be written\n"});

  g_console.clear();
  SaveGame_LoadFile("missing.sav");
  SaveGame_LoadFile(nullptr);
  EXPECT_EQ(g_console, (std::vector<std::string>{"WARNING: Game load failed, missing.sav not found\n",
                                                 "WARNING: Game load failed, null filename passed\n"}));
}

TEST_F(SaveGame, LayersKeepTheirIdsAndTheSavedElementKinds) {
  CRoom* room = Run_Room;
  MEM_FREE(room->m_caption);
  room->m_caption = nullptr;
  room->m_views[0]->viewX = 10.75f;
  CLayer* layer = Layer_Create(room, 50, "lay_saved", kLayerKindRoom);
  int32_t layerId = layer->m_id;
  auto* background = LayerElement_AllocBackground();
  background->m_background = new CBackGM;
  background->m_background->spriteIndex = 3;
  Layer_AddElement(room, layer, background, false);
  int32_t oldIds[2];
  for (int32_t i = 0; i < 2; ++i) {
    auto* tilemap = LayerElement_AllocTilemap();
    tilemap->m_width = 2;
    tilemap->m_height = 3;
    tilemap->m_cells = static_cast<uint32_t*>(MEM_ALLOC(6 * 4));
    for (uint32_t c = 0; c < 6; ++c)
      tilemap->m_cells[c] = c + 10 * uint32_t(i);
    oldIds[i] = Layer_AddElement(room, layer, tilemap, false);
  }
  Layer_AddElement(room, layer, LayerElement_AllocSprite(), false);
  Layer_AddElement(room, layer, LayerElement_AllocText(), false);

  int32_t buffer = NewBuffer();
  ASSERT_TRUE(SaveGame_SaveBuffer(buffer));
  ASSERT_TRUE(SaveGame_LoadBuffer(buffer));
  ASSERT_TRUE(SaveGame_RunQueued());

  room = Run_Room;
  ASSERT_NE(room, nullptr);
  EXPECT_STREQ(room->m_caption, "\x04");
  EXPECT_EQ(room->m_views[0]->viewX, 10.0f);
  CLayer* restored = Layer_GetFromId(room, layerId);
  ASSERT_NE(restored, nullptr);
  EXPECT_STREQ(restored->m_name, "lay_saved");
  EXPECT_EQ(ElementCount(restored, LAYER_ELEMENT_BACKGROUND), 1);
  EXPECT_EQ(ElementCount(restored, LAYER_ELEMENT_TILEMAP), 2);
  EXPECT_EQ(ElementCount(restored, LAYER_ELEMENT_SPRITE), 1);
  EXPECT_EQ(ElementCount(restored, LAYER_ELEMENT_TEXT), 0);
  EXPECT_EQ(ElementCount(restored, LAYER_ELEMENT_TILE), 0);
  for (CLayerElementBase* e = restored->m_elements.head; e; e = e->m_next) {
    EXPECT_NE(e->m_id, oldIds[0]);
    EXPECT_NE(e->m_id, oldIds[1]);
    if (e->Kind() == LAYER_ELEMENT_TILEMAP) EXPECT_EQ(static_cast<CLayerTilemapElement*>(e)->m_cells[5] % 10, 5u);
  }
  // New layer ids come above every restored id, also for a room that holds none of them.
  int32_t highest = 0;
  for (CLayer* l = room->m_layersHead; l; l = l->m_next)
    highest = std::max(highest, l->m_id);
  LayerIds_ResetState();
  SaveGame_LoadBuffer(buffer);
  ASSERT_TRUE(SaveGame_RunQueued());
  EXPECT_GT(Layer_NewId(), highest);
}

TEST_F(SaveGame, CamerasComeBackWithTheGame) {
  CCamera* camera = g_CameraManager.CreateCamera();
  int32_t id = camera->GetID();
  camera->SetViewX(200.0f);
  camera->SetViewY(100.0f);
  camera->SetViewWidth(320.0f);
  camera->m_borderX = 12.0f;
  camera->m_target = 3;
  Run_Room->m_views[0]->cameraId = id;
  SaveGame_SaveFile("cams.sav");

  g_CameraManager.DestroyCamera(id);
  CCamera* other = g_CameraManager.CreateCamera();
  ASSERT_EQ(other->GetID(), id) << "ids are reused";
  other->SetViewX(5.0f);
  SaveGame_LoadFile("cams.sav");
  ASSERT_TRUE(SaveGame_RunQueued());

  CCamera* restored = g_CameraManager.GetCamera(id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetViewX(), 200.0f);
  EXPECT_EQ(restored->GetViewY(), 100.0f);
  EXPECT_EQ(restored->GetViewWidth(), 320.0f);
  EXPECT_EQ(restored->m_borderX, 12.0f);
  EXPECT_EQ(restored->m_target, 3);
  EXPECT_EQ(Run_Room->m_views[0]->cameraId, id);
}

TEST_F(SaveGame, RestoredUILayersKeepTheirKinds) {
  CRoom* room = Run_Room;
  int32_t ui = Layer_Create(room, 0, "HUD_gui_layer", kLayerKindUI)->m_id;
  int32_t panel = Layer_Create(room, 0, "side_gui_gui_layer", kLayerKindUIPanel)->m_id;
  int32_t plain = Layer_Create(room, 0, "GUI_LAYER", kLayerKindRoom)->m_id;
  int32_t buffer = NewBuffer();
  ASSERT_TRUE(SaveGame_SaveBuffer(buffer));
  ASSERT_TRUE(SaveGame_LoadBuffer(buffer));
  ASSERT_TRUE(SaveGame_RunQueued());

  room = Run_Room;
  for (auto [id, kind] : {std::pair{ui, kLayerKindUI}, {panel, kLayerKindUIPanel}, {plain, kLayerKindRoom}}) {
    int32_t copies = 0;
    for (CLayer* l = room->m_layersHead; l; l = l->m_next)
      copies += l->m_id == id;
    EXPECT_EQ(copies, 1) << "layer " << id << " once in the room";
    CLayer* layer = Layer_GetFromId(room, id);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_layerType, kind) << layer->m_name;
  }
  EXPECT_EQ(Layer_DetachedCount(), 0);
}

TEST_F(SaveGame, UnsoundRecordsChangeNothing) {
  g_ScoreState.score = 7;
  CCamera* camera = g_CameraManager.CreateCamera();
  int32_t good = NewBuffer();
  ASSERT_TRUE(SaveGame_SaveBuffer(good));
  IBuffer* saved = Buffer_Get(good);
  g_ScoreState.score = 1;
  camera->SetViewX(33.0f);
  CInstance* before = First(0);

  // Written after another value: its first value is no format mark.
  int32_t shifted = NewBuffer();
  Buffer_Get(shifted)->WriteS32(5);
  ASSERT_TRUE(SaveGame_SaveBuffer(shifted));
  // Cut short inside the rooms.
  int32_t cut = NewBuffer();
  Buffer_Get(cut)->AppendBytes(saved->Data(), size_t(saved->Position() - 30));
  // A saved current room that has no state in the record.
  int32_t noRoom = NewBuffer();
  g_CurrentRoomIndex = 5;
  ASSERT_TRUE(SaveGame_SaveBuffer(noRoom));
  g_CurrentRoomIndex = 0;

  for (int32_t buffer : {shifted, cut, noRoom}) {
    ASSERT_TRUE(SaveGame_LoadBuffer(buffer));
    EXPECT_FALSE(SaveGame_RunQueued()) << "buffer " << buffer;
    EXPECT_EQ(g_ScoreState.score, 1);
    EXPECT_EQ(First(0), before);
    EXPECT_EQ(Instance_FindById(before->m_id), before);
    EXPECT_EQ(g_CameraManager.GetCamera(camera->GetID()), camera);
    EXPECT_EQ(camera->GetViewX(), 33.0f);
  }

  // At its end the good buffer still loads from its start.
  ASSERT_EQ(saved->Position(), saved->UsedSize());
  ASSERT_TRUE(SaveGame_LoadBuffer(good));
  EXPECT_TRUE(SaveGame_RunQueued());
  EXPECT_EQ(g_ScoreState.score, 7);

  g_console.clear();
  EXPECT_FALSE(SaveGame_LoadBuffer(999));
  EXPECT_EQ(g_console, std::vector<std::string>{"WARNING: No buffer available for 999\n"});
}

} // namespace
