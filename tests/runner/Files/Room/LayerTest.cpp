// The layer model of a room: list order by kind and depth, ids, element order and the
// three maps, instances on layers with managed layers, depth moves and merges, the
// room-start pass, removal, detached UI layers, pooled records and the collector proxy
// of layer script values; also removal from the runtime hash map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/Method.h"
#include "Debug/Console.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/Struct.h"
#include "Platform/HashMap.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Run/InstanceCreate.h"
#include "Run/StepOrder.h"

namespace {

std::vector<std::string>& Output() {
  static std::vector<std::string> lines;
  return lines;
}

class Layers : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    Layer_InitPools();
    Output().clear();
    Console_SetHook([](const char* text) { Output().push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    for (RoomInstanceList* list : {&m_room.m_active, &m_room.m_deactivated})
      while (list->head)
        list->Unlink(list->head);
    Layer_FreeAll(&m_room);
    Layer_FreeDetached();
    for (auto& instance : m_instances)
      InstanceMap_Remove(instance.get());
    g_DestroyedInstanceCount = 0;
  }

  // A bare instance at that depth (owned by the test).
  CInstance* Make(int32_t id, float depth = 0.0f) {
    m_instances.push_back(std::make_unique<CInstance>(id));
    m_instances.back()->m_depth = depth;
    return m_instances.back().get();
  }

  std::vector<int32_t> Depths() const {
    std::vector<int32_t> depths;
    for (CLayer* l = m_room.m_layersHead; l; l = l->m_next)
      depths.push_back(l->m_depth);
    return depths;
  }
  std::vector<CLayer*> List() const {
    std::vector<CLayer*> layers;
    for (CLayer* l = m_room.m_layersHead; l; l = l->m_next)
      layers.push_back(l);
    return layers;
  }
  // The layer's elements as text: "i<instance id>" for instance elements, else "e<id>".
  static std::vector<std::string> Elements(const CLayer* layer) {
    std::vector<std::string> out;
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
      out.push_back(e->Kind() == LAYER_ELEMENT_INSTANCE
                        ? "i" + std::to_string(static_cast<CLayerInstanceElement*>(e)->m_instanceId)
                        : "e" + std::to_string(e->m_id));
    return out;
  }
  bool Mapped(CLayer* layer) { return Layer_GetFromId(&m_room, layer->m_id) == layer; }

  std::vector<std::unique_ptr<CInstance>> m_instances;
  CRoom m_room;
};

TEST_F(Layers, ListOrderByKindThenDepthNewAfterEqual) {
  CLayer* a = Layer_Create(&m_room, 100, "a", kLayerKindRoom);
  CLayer* b = Layer_Create(&m_room, 0, "b", kLayerKindRoom);
  CLayer* c = Layer_Create(&m_room, 100, "c", kLayerKindRoom);
  CLayer* low = Layer_Create(&m_room, -1000, "low", kLayerKindRoom);
  CLayer* ui = Layer_Create(&m_room, 500, "ui", kLayerKindUI);
  CLayer* ui4 = Layer_Create(&m_room, 10, "ui4", kLayerKindUIPanel);
  EXPECT_EQ(List(), (std::vector<CLayer*>{ui4, ui, low, b, a, c}));
  EXPECT_EQ(m_room.m_layerCount, 6);
  for (CLayer* l : List())
    EXPECT_TRUE(Mapped(l));
  EXPECT_EQ(m_room.m_layersTail, c);
  EXPECT_EQ(Layer_GetFromName(&m_room, "LOW"), low); // names ignore case
  EXPECT_EQ(Layer_GetFromName(&m_room, "none"), nullptr);
  EXPECT_EQ(Layer_GetFromName(nullptr, "a"), nullptr);
  EXPECT_EQ(Layer_GetFromId(nullptr, a->m_id), nullptr);
  // A layer made without a room is only made.
  CLayer* loose = Layer_Create(nullptr, 5, nullptr, kLayerKindRoom);
  EXPECT_EQ(Layer_GetFromId(&m_room, loose->m_id), nullptr);
  LayerPool_Give(loose);
}

TEST_F(Layers, IdsFollowTheDataLargestIdAndNeverRepeat) {
  int32_t base = Layer_NewId();
  Layer_NoteDataId(base + 57);
  EXPECT_EQ(Layer_Create(&m_room, 0, nullptr, kLayerKindRoom)->m_id, base + 58);
  Layer_NoteDataId(base + 10); // a smaller data id changes nothing
  EXPECT_EQ(Layer_CreateManaged(&m_room, 0)->m_id, base + 59);
  int32_t element = LayerElement_NewId();
  EXPECT_EQ(LayerElement_NewId(), element + 1);
}

TEST_F(Layers, RoomLayerElementOrderAndMaps) {
  CLayer* layer = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  CInstance* a = Make(100001);
  CInstance* b = Make(100002);
  CInstance* off = Make(100003);
  off->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  Layer_AddInstance(&m_room, layer, a, 0);
  int32_t sprite = Layer_AddElement(&m_room, layer, LayerElement_AllocSprite(), false);
  Layer_AddInstance(&m_room, layer, off, 0);
  Layer_AddInstance(&m_room, layer, b, 0);
  int32_t tile = Layer_AddElement(&m_room, layer, LayerElement_AllocTile(), false);
  // Active instances newest first, then the other elements (each after the active run),
  // then deactivated instances.
  EXPECT_EQ(Elements(layer), (std::vector<std::string>{"i100002", "i100001", "e" + std::to_string(tile),
                                                       "e" + std::to_string(sprite), "i100003"}));
  EXPECT_EQ(layer->m_elements.count, 5);
  EXPECT_EQ(m_room.m_elementMap.Count(), 5);
  EXPECT_EQ(m_room.m_instanceElementMap.Count(), 3);
  EXPECT_EQ(LayerInstanceMap_Find(&m_room, 100001)->m_instance, a);
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(a->m_layer, layer->m_id);

  CLayer* found = nullptr;
  CLayerElementBase* element = Layer_GetElementFromId(&m_room, sprite, &found);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(found, layer);
  EXPECT_EQ(m_room.m_lastElementLookup, element); // the last hit is cached
  Layer_RemoveElementById(&m_room, sprite, true, false, false);
  EXPECT_EQ(m_room.m_lastElementLookup, nullptr);
  EXPECT_EQ(Layer_GetElementFromId(&m_room, sprite, &found), nullptr);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Layer_AddElement(nullptr, layer, LayerElement_AllocSprite(), false), -1);
}

TEST_F(Layers, OtherKindsKeepDescendingOrderWithArrivalOrderForEqualKeys) {
  CLayer* layer = Layer_Create(&m_room, 0, nullptr, kLayerKindUI);
  std::vector<std::string> expected(4);
  for (auto [order, slot] : {std::pair{1, 3}, {5, 0}, {3, 1}, {3, 2}}) {
    CLayerElementBase* e = LayerElement_AllocSprite();
    e->m_order = order;
    expected[size_t(slot)] = "e" + std::to_string(Layer_AddElement(&m_room, layer, e, false));
  }
  EXPECT_EQ(Elements(layer), expected);
}

TEST_F(Layers, AddElementAtDepthFindsOrMakesTheLayer) {
  CLayer* ui = Layer_Create(&m_room, 100, nullptr, kLayerKindUI);
  CLayer* plain = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  (void)ui;
  EXPECT_GE(Layer_AddElementAtDepth(&m_room, 0, LayerElement_AllocSprite(), false, false), 0);
  EXPECT_EQ(plain->m_elements.count, 1);
  CLayerElementBase* orphan = LayerElement_AllocSprite();
  EXPECT_EQ(Layer_AddElementAtDepth(&m_room, 7, orphan, false, false), -1);
  LayerElement_Free(orphan);
  // Managed only: the unmanaged layer of that depth does not count; one is made.
  EXPECT_GE(Layer_AddElementAtDepth(&m_room, 0, LayerElement_AllocSprite(), false, true), 0);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{100, 0, 0}));
  EXPECT_TRUE(m_room.m_layersTail->m_dynamic);
}

TEST_F(Layers, DoubleAddIsRefusedUntilTheInstanceLeftItsLayer) {
  CLayer* first = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  CLayer* second = Layer_Create(&m_room, 50, nullptr, kLayerKindRoom);
  CInstance* inst = Make(100001);
  Layer_AddInstance(&m_room, first, inst, 0);
  Layer_AddInstance(&m_room, second, inst, 0); // flagged on a layer: nothing happens
  EXPECT_EQ(second->m_elements.count, 0);
  // An element that holds the instance while the flag is gone is reported.
  inst->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
  Layer_AddInstance(&m_room, second, inst, 0);
  EXPECT_EQ(Output(),
            (std::vector<std::string>{"Attempting to add instance 100001 multiple times to a layer\n"}));
  EXPECT_EQ(second->m_elements.count, 0);
  inst->m_instanceFlags |= INSTANCE_ON_LAYER;
  m_room.RemoveInstanceFromLayer(inst);
  EXPECT_FALSE(inst->m_instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(inst->m_layer, -1);
  Layer_AddInstance(&m_room, second, inst, 0);
  EXPECT_EQ(Elements(second), (std::vector<std::string>{"i100001"}));
  EXPECT_EQ(inst->m_layer, second->m_id);
  EXPECT_EQ(inst->m_depth, 50.0f);
}

TEST_F(Layers, UILayerKindsGiveCollisionSpaces) {
  struct Case {
    int32_t kind;
    int32_t space;
  };
  for (Case c : {Case{kLayerKindRoom, 0}, Case{kLayerKindUI, 1}, Case{kLayerKindUIPanel, 2}}) {
    CLayer* layer = Layer_Create(&m_room, 0, nullptr, c.kind);
    CInstance* inst = Make(100010 + c.kind);
    Layer_AddInstance(&m_room, layer, inst, 0);
    EXPECT_EQ(inst->GetCollisionSpace(), c.space) << "kind " << c.kind;
    Layer_RemoveInstance(&m_room, layer, inst);
    EXPECT_EQ(inst->m_instanceFlags & (INSTANCE_ON_LAYER | INSTANCE_SPACE_UI | INSTANCE_SPACE_2), 0u);
  }
}

TEST_F(Layers, ManagedLayerOfTruncatedDepthAndDepthMoves) {
  Layer_Create(&m_room, 300, "ui", kLayerKindUI); // a UI layer of greater depth stands first
  CInstance* a = Make(100001, 10.7f);
  Layer_PlaceInstance(&m_room, a);
  CLayer* managed = Layer_GetFromId(&m_room, a->m_layer);
  ASSERT_NE(managed, nullptr);
  EXPECT_TRUE(managed->m_dynamic);
  EXPECT_EQ(managed->m_depth, 10);
  CInstance* b = Make(100002, 10.2f);
  Layer_PlaceInstance(&m_room, b);
  EXPECT_EQ(b->m_layer, managed->m_id); // the same managed layer, not a second one
  EXPECT_EQ(Depths(), (std::vector<int32_t>{300, 10}));

  // Not alone: a depth change below 20 moves the instance to a managed layer of 25.
  a->m_depth = 25.0f;
  Layer_InstanceDepthChanged(&m_room, a);
  EXPECT_NE(a->m_layer, managed->m_id);
  EXPECT_EQ(Layer_GetFromId(&m_room, a->m_layer)->m_depth, 25);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{300, 10, 25}));

  // Alone: the whole layer moves (same id).
  b->m_depth = 15.0f;
  Layer_InstanceDepthChanged(&m_room, b);
  EXPECT_EQ(b->m_layer, managed->m_id);
  EXPECT_EQ(managed->m_depth, 15);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{300, 15, 25}));

  // 20 or more always moves the instance: its emptied managed layer goes.
  b->m_depth = 35.0f;
  int32_t oldId = managed->m_id;
  Layer_InstanceDepthChanged(&m_room, b);
  EXPECT_EQ(Layer_GetFromId(&m_room, oldId), nullptr);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{300, 25, 35}));
}

TEST_F(Layers, ManagedLayerMovingOntoAManagedDepthMerges) {
  CInstance* a = Make(100001, 10.0f);
  CInstance* b = Make(100002, 25.0f);
  CInstance* c = Make(100003, 25.0f);
  c->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  CInstance* d = Make(100004, 10.0f);
  d->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  for (CInstance* i : {b, c})
    Layer_PlaceInstance(&m_room, i);
  CLayer* target = Layer_GetFromId(&m_room, b->m_layer);
  int32_t sprite = Layer_AddElement(&m_room, target, LayerElement_AllocSprite(), false);
  Layer_PlaceInstance(&m_room, a);
  CLayer* moving = Layer_GetFromId(&m_room, a->m_layer);
  Layer_PlaceInstance(&m_room, d);
  Layer_SetDepth(&m_room, moving, 25, true);
  EXPECT_EQ(Layer_GetFromId(&m_room, a->m_layer), target);
  EXPECT_EQ(d->m_layer, target->m_id);
  EXPECT_EQ(m_room.m_layerCount, 1);
  EXPECT_EQ(Elements(target), (std::vector<std::string>{"i100001", "i100002", "e" + std::to_string(sprite),
                                                        "i100004", "i100003"}));
}

TEST_F(Layers, SetDepthPlacesBeforeOrAfterEqualDepths) {
  CLayer* a = Layer_Create(&m_room, 10, nullptr, kLayerKindRoom);
  CLayer* b = Layer_Create(&m_room, 20, nullptr, kLayerKindRoom);
  CLayer* c = Layer_Create(&m_room, 30, nullptr, kLayerKindRoom);
  Layer_SetDepth(&m_room, c, 20, false); // lower: before every layer of equal depth
  EXPECT_EQ(List(), (std::vector<CLayer*>{a, c, b}));
  Layer_SetDepth(&m_room, a, 20, false); // higher: after every layer of equal depth
  EXPECT_EQ(List(), (std::vector<CLayer*>{c, b, a}));
  Layer_SetDepth(&m_room, a, -5, false);
  EXPECT_EQ(List(), (std::vector<CLayer*>{a, c, b}));
  EXPECT_EQ(m_room.m_layersHead->m_prev, nullptr);
  EXPECT_EQ(m_room.m_layersTail, b);
}

TEST_F(Layers, DeferredDepthChangeHookMovesQueuedInstances) {
  CInstance* a = Make(100001, 0.0f);
  Layer_PlaceInstance(&m_room, a);
  CRoom* saved = Run_Room;
  StepHooks savedHooks = Step_GetHooks();
  Room_SetCurrent(&m_room);
  Layer_InstallStepHooks();
  a->m_depth = 40.0f;
  g_LayerChangeList.Add(a);
  Step_GetHooks().layerMoves();
  EXPECT_EQ(Layer_GetFromId(&m_room, a->m_layer)->m_depth, 40);
  EXPECT_EQ(g_LayerChangeList.Count(), 0);
  Room_SetCurrent(saved);
  Step_SetHooks(savedHooks);
}

TEST_F(Layers, RoomStartAttachesPlacesAndDropsUnattachedElements) {
  CLayer* data = Layer_Create(&m_room, 0, "Instances", kLayerKindRoom);
  // Elements as the data gives them: ids without instances.
  for (int32_t id : {100001, 100002, 100009}) {
    CLayerInstanceElement* e = LayerElement_AllocInstance();
    e->m_instanceId = id;
    Layer_AddElement(&m_room, data, e, false);
  }
  CInstance* a = Make(100001, 5.0f);
  CInstance* b = Make(100002);
  CInstance* loose = Make(100003, 7.0f); // no element: goes to a managed layer
  b->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  for (CInstance* i : {a, loose})
    m_room.m_active.Append(i);
  m_room.m_deactivated.Append(b);
  for (CInstance* i : {a, b, loose})
    InstanceMap_Add(i);

  m_room.InstantiateLayers();
  EXPECT_EQ(a->m_layer, data->m_id);
  EXPECT_EQ(a->m_depth, 5.0f); // an attached data element leaves the depth alone
  EXPECT_EQ(Layer_GetFromId(&m_room, loose->m_layer)->m_depth, 7);
  EXPECT_EQ(LayerInstanceMap_Find(&m_room, 100009), nullptr); // never attached: removed
  EXPECT_EQ(Elements(data), (std::vector<std::string>{"i100001", "i100002"}));
  EXPECT_TRUE(data->m_elements.tail->m_runtimeMade);

  // Room end releases; the elements stay for the next start.
  Layer_ReleaseRoomRuntime(&m_room);
  EXPECT_FALSE(a->m_instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(a->m_layer, -1);
  EXPECT_EQ(data->m_elements.count, 2);
  EXPECT_FALSE(data->m_elements.head->m_runtimeMade);
}

TEST_F(Layers, RemoveLayerDestroysItsInstancesAndReturnsRecordsToPools) {
  CLayer* layer = Layer_Create(&m_room, 0, "doomed", kLayerKindRoom);
  CInstance* inst = Make(100001);
  Layer_AddInstance(&m_room, layer, inst, 0);
  CLayerBackgroundElement* bg = LayerElement_AllocBackground();
  bg->m_background = new CBackGM;
  Layer_AddElement(&m_room, layer, bg, true);
  int32_t layerId = layer->m_id;
  int32_t freeLayers = LayerPool_FreeCount(0);
  int32_t freeBackgrounds = LayerPool_FreeCount(LAYER_ELEMENT_BACKGROUND);
  m_room.RemoveLayer(layerId);
  EXPECT_EQ(Layer_GetFromId(&m_room, layerId), nullptr);
  EXPECT_EQ(m_room.m_elementMap.Count(), 0);
  EXPECT_EQ(m_room.m_instanceElementMap.Count(), 0);
  EXPECT_TRUE(inst->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_EQ(inst->m_layer, -1);
  EXPECT_EQ(LayerPool_FreeCount(0), freeLayers + 1);
  EXPECT_EQ(LayerPool_FreeCount(LAYER_ELEMENT_BACKGROUND), freeBackgrounds + 1);
  m_room.RemoveLayer(layerId); // gone: nothing happens
}

TEST_F(Layers, PooledRecordsComeBackWithTheirDefaults) {
  CLayer* layer = Layer_Create(&m_room, 40, "named", kLayerKindUI);
  layer->m_shaderID = 3;
  layer->m_visible = false;
  layer->m_beginScript = RValue(5);
  layer->m_effectInfo = new CLayerEffectInfo;
  layer->m_dynamic = true;
  Layer_AddElement(&m_room, layer, LayerElement_AllocSprite(), false);
  m_room.RemoveLayer(layer->m_id);
  // The pool is a stack: the record just given back is the next one taken.
  CLayer* again = LayerPool_Take();
  EXPECT_EQ(again, layer);
  EXPECT_EQ(again->m_id, -1);
  EXPECT_EQ(again->m_depth, 0);
  EXPECT_EQ(again->m_beginScript.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(again->m_beginScript.real, -1.0);
  EXPECT_EQ(again->m_endScript.real, -1.0);
  EXPECT_EQ(again->m_shaderID, -1);
  EXPECT_TRUE(again->m_visible);
  EXPECT_TRUE(again->m_effect.IsUndefined());
  EXPECT_EQ(again->m_effectInfo, nullptr);
  EXPECT_EQ(again->m_elements.head, nullptr);
  EXPECT_EQ(again->m_elements.count, 0);
  EXPECT_EQ(again->m_name, nullptr);
  EXPECT_EQ(again->m_layerType, kLayerKindRoom);
  EXPECT_FALSE(again->m_dynamic);
  LayerPool_Give(again);

  CLayerSpriteElement* sprite = LayerElement_AllocSprite();
  sprite->m_imageAlpha = 0.5f;
  sprite->m_id = 77;
  LayerElement_Free(sprite);
  CLayerSpriteElement* fresh = LayerElement_AllocSprite();
  EXPECT_EQ(fresh, sprite);
  EXPECT_EQ(fresh->m_id, -1);
  EXPECT_EQ(fresh->m_imageAlpha, 1.0f);
  EXPECT_EQ(fresh->m_imageBlend, 0xFFFFFFFFu);
  EXPECT_EQ(fresh->Kind(), uint32_t(LAYER_ELEMENT_SPRITE));
  LayerElement_Free(fresh);
}

TEST_F(Layers, PoolsRefillInDoublingBatches) {
  int32_t pool = LAYER_ELEMENT_TEXT;
  int32_t refill = LayerPool_RefillSize(pool);
  EXPECT_GE(refill, 64); // the first batch of 32 is in
  std::vector<CLayerTextElement*> taken;
  int32_t available = LayerPool_FreeCount(pool);
  for (int32_t i = 0; i <= available; ++i)
    taken.push_back(LayerElement_AllocText());
  EXPECT_EQ(LayerPool_FreeCount(pool), refill - 1);
  EXPECT_EQ(LayerPool_RefillSize(pool), refill * 2);
  for (CLayerTextElement* e : taken)
    LayerElement_Free(e);
  EXPECT_EQ(LayerPool_FreeCount(pool), available + refill);
}

TEST_F(Layers, RoomMapsGrowAtTheSixthInsertAndCompareKeys) {
  CLayerSpriteElement elements[6];
  EXPECT_EQ(m_room.m_elementMap.Capacity(), 8);
  for (int32_t i = 0; i < 6; ++i) {
    m_room.m_elementMap.Insert(i, &elements[i]);
    EXPECT_EQ(m_room.m_elementMap.Capacity(), i < 5 ? 8 : 16) << i;
  }
  // Equal modulo 2^31, so of one hash: the key itself must decide.
  EXPECT_EQ(Layer_GetElementFromId(&m_room, -2147483643, nullptr), nullptr);
  EXPECT_EQ(Layer_GetElementFromId(&m_room, 5, nullptr), &elements[5]);
  m_room.m_elementMap.Reset(8);
}

TEST_F(Layers, PoolsStartWithTheirKindsFirstBatch) {
  // Refills double the first batch, so each refill size is a power-of-two multiple of it.
  struct Case {
    int32_t pool, first;
  } cases[] = {{0, 32}, {LAYER_ELEMENT_INSTANCE, 256}, {LAYER_ELEMENT_SPRITE, 64}, {LAYER_ELEMENT_TILE, 1024},
               {LAYER_ELEMENT_TILEMAP, 32}, {LAYER_ELEMENT_TEXT, 32}};
  for (const Case& c : cases) {
    int32_t ratio = LayerPool_RefillSize(c.pool) / c.first;
    EXPECT_EQ(LayerPool_RefillSize(c.pool) % c.first, 0) << c.pool;
    EXPECT_TRUE(ratio >= 2 && (ratio & (ratio - 1)) == 0) << c.pool;
  }
}

TEST_F(Layers, FreeAllDetachesUILayersAndAttachBringsThemBack) {
  CLayer* room = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  CLayer* ui = Layer_Create(&m_room, 0, nullptr, kLayerKindUI);
  CInstance* inst = Make(100001);
  Layer_AddInstance(&m_room, ui, inst, 0);
  Layer_AddElement(&m_room, room, LayerElement_AllocSprite(), false);
  int32_t detached = Layer_DetachedCount();
  Layer_FreeAll(&m_room);
  EXPECT_EQ(m_room.m_layersHead, nullptr);
  EXPECT_EQ(m_room.m_layerCount, 0);
  EXPECT_EQ(m_room.m_elementMap.Count(), 0);
  EXPECT_EQ(Layer_DetachedCount(), detached + 1);
  EXPECT_TRUE(inst->m_instanceFlags & INSTANCE_ON_LAYER); // it keeps its UI layer

  CRoom next;
  Layer_AttachUILayers(&next);
  EXPECT_EQ(Layer_GetFromId(&next, ui->m_id), ui);
  EXPECT_EQ(LayerInstanceMap_Find(&next, 100001)->m_instance, inst);
  EXPECT_EQ(Layer_DetachedCount(), 0);
  Layer_DetachUILayers(&next);
  EXPECT_EQ(next.m_layerCount, 0);
  EXPECT_EQ(LayerInstanceMap_Find(&next, 100001), nullptr);
  EXPECT_EQ(Layer_DetachedCount(), 1);
}

// Parking leaves nothing of the layers in the room it leaves (a kept room's maps must not
// name elements it no longer has, whose records the pools may hand out again), and the
// next room takes them back last parked first, sequence elements listed.
TEST_F(Layers, ParkedLayersLeaveTheKeptRoomAndComeBackSwapped) {
  CLayer* first = Layer_Create(&m_room, 5, nullptr, kLayerKindUI);
  CLayer* second = Layer_Create(&m_room, 5, nullptr, kLayerKindUI);
  CLayerSequenceElement* seq = LayerElement_AllocSequence();
  int32_t seqId = Layer_AddElement(&m_room, second, seq, false);
  ASSERT_EQ(m_room.m_layersHead, first);
  Layer_DetachUILayers(&m_room);
  EXPECT_EQ(Layer_GetElementFromId(&m_room, seqId, nullptr), nullptr);
  EXPECT_EQ(Layer_GetFromId(&m_room, second->m_id), nullptr);
  EXPECT_EQ(m_room.m_elementMap.Count(), 0);

  CRoom next;
  Layer_AttachUILayers(&next);
  EXPECT_EQ(next.m_layersHead, second);
  EXPECT_EQ(next.m_layersHead->m_next, first);
  EXPECT_EQ(Layer_GetElementFromId(&next, seqId, nullptr), seq);
  EXPECT_EQ(next.m_sequenceElements, std::vector<int32_t>{seqId});
  Layer_DetachUILayers(&next);
}

TEST_F(Layers, PendingRemovalWaitsForTheDeferredPassUnlessDropped) {
  CLayer* layer = Layer_CreateManaged(&m_room, 3);
  CLayerElementBase* kept = LayerElement_AllocSprite();
  CLayerElementBase* queued = LayerElement_AllocSprite();
  Layer_AddElement(&m_room, layer, kept, false);
  int32_t id = Layer_AddElement(&m_room, layer, queued, false);
  LayerElement_QueueRemoval(kept);
  LayerElement_QueueRemoval(queued);
  EXPECT_TRUE(queued->m_type & kLayerElementRemovalPending);
  EXPECT_EQ(queued->Kind(), uint32_t(LAYER_ELEMENT_SPRITE));
  // Removed meanwhile with its pending removal dropped: the pass must not take the
  // record, which the pool hands out again at once.
  m_room.RemoveLayerElement(layer, kept, false, true);
  CLayerElementBase* reused = LayerElement_AllocSprite();
  EXPECT_EQ(reused, kept);
  int32_t reusedId = Layer_AddElement(&m_room, layer, reused, false);
  Layer_ProcessPendingRemovals(&m_room);
  EXPECT_EQ(Layer_GetElementFromId(&m_room, id, nullptr), nullptr);
  EXPECT_EQ(Layer_GetElementFromId(&m_room, reusedId, nullptr), reused);
  m_room.RemoveLayerElement(layer, reused, false, false);
  // Queued again and processed: the emptied managed layer goes with its last element.
  CLayerElementBase* last = LayerElement_AllocSprite();
  Layer_AddElement(&m_room, layer, last, false);
  LayerElement_QueueRemoval(last);
  Layer_ProcessPendingRemovals(&m_room);
  EXPECT_EQ(m_room.m_layerCount, 0);
}

TEST_F(Layers, ProxyKeepsObjectScriptValuesAlive) {
  CLayer* layer = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  KXObjectBase* method = Struct_Create();
  CWeakRef* weak = new CWeakRef();
  weak->SetTarget(method);
  method->AddWeakRef(weak);
  ObjectContainer_Add(weak);
  layer->SetBeginScript(RValue(method));
  ASSERT_NE(layer->m_gcProxy, nullptr);
  EXPECT_EQ(layer->m_gcProxy->m_kind, OBJECT_KIND_CONTAINER);
  GC_CollectAll();
  EXPECT_EQ(weak->Target(), method);
  // The layer goes: its proxy leaves the container, and the value with the record.
  m_room.RemoveLayer(layer->m_id);
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(weak->Target(), nullptr);
  ObjectContainer_Remove(weak);
}

// A method value as the end script makes the proxy on its own and outlives a full
// collection; only numbers of 0 or more and method values name a script.
TEST_F(Layers, EndScriptMethodAndWhatNamesAScript) {
  CLayer* layer = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  EXPECT_FALSE(layer->HasBeginScript());
  RValue method;
  Method_NewEmpty(&method);
  KXObjectBase* object = method.obj;
  CWeakRef* weak = new CWeakRef();
  weak->SetTarget(object);
  object->AddWeakRef(weak);
  ObjectContainer_Add(weak);
  layer->SetEndScript(method);
  method = RValue(0.0);
  ASSERT_NE(layer->m_gcProxy, nullptr);
  EXPECT_TRUE(layer->HasEndScript());
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(weak->Target(), object);
  EXPECT_TRUE(layer->HasEndScript());
  ObjectContainer_Remove(weak);

  RValue plain;
  Struct_New(&plain);
  const std::pair<RValue, bool> cases[] = {
      {RValue(-1.0), false}, {RValue(-0.5), false}, {RValue(0.0), true},
      {RValue(int64_t(7)), true}, {plain, false}, {RValue(), false},
  };
  for (const auto& [value, named] : cases) {
    layer->SetBeginScript(value);
    EXPECT_EQ(layer->HasBeginScript(), named);
  }
}

TEST_F(Layers, EffectInfoCopyIsDeep) {
  CLayerEffectInfo info;
  info.m_name = String_Duplicate("_filter_x");
  info.m_paramCount = 3;
  info.m_effectParams = new CLayerEffectParam[3];
  info.m_singleLayerOnly = true;
  CLayerEffectParam& f = info.m_effectParams[0];
  f.m_name = String_Duplicate("g_F");
  f.m_type = 1;
  f.m_count = 2;
  f.m_values = MemoryManager::Alloc(8, __FILE__, __LINE__, true);
  static_cast<float*>(f.m_values)[1] = 2.5f;
  CLayerEffectParam& t = info.m_effectParams[1];
  t.m_name = String_Duplicate("g_T");
  t.m_type = 4;
  t.m_count = 1;
  t.m_values = MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true);
  static_cast<char**>(t.m_values)[0] = String_Duplicate("text");
  CLayerEffectParam& odd = info.m_effectParams[2];
  odd.m_name = String_Duplicate("g_Odd");
  odd.m_type = 9;
  odd.m_count = 4;

  CLayerEffectInfo copy(info);
  EXPECT_STREQ(copy.m_name, "_filter_x");
  EXPECT_NE(copy.m_name, info.m_name);
  EXPECT_TRUE(copy.m_singleLayerOnly);
  ASSERT_EQ(copy.m_paramCount, 3);
  EXPECT_EQ(static_cast<float*>(copy.m_effectParams[0].m_values)[1], 2.5f);
  EXPECT_NE(copy.m_effectParams[0].m_values, f.m_values);
  char* text = static_cast<char**>(copy.m_effectParams[1].m_values)[0];
  EXPECT_STREQ(text, "text");
  EXPECT_NE(text, static_cast<char**>(t.m_values)[0]);
  EXPECT_STREQ(copy.m_effectParams[2].m_name, "g_Odd");
  EXPECT_EQ(copy.m_effectParams[2].m_count, 4);
  EXPECT_EQ(copy.m_effectParams[2].m_values, nullptr); // an unknown type has no values
}

// ---------------------------------------------------------------------------
// Removal from the runtime hash map

TEST(LayerMaps, RemoveShiftsTheProbeRunBack) {
  // Keys that share one home slot of a small map (and one next to it), so removals
  // happen inside a probe run that others have to shift back over.
  using Map = CHashMap<IntKeyTraits, int32_t>;
  Map map(16);
  std::vector<int32_t> keys;
  int32_t home = Map::StoredHash(1) & 15;
  for (int32_t k = 1; keys.size() < 9; ++k) {
    int32_t slot = Map::StoredHash(k) & 15;
    if (slot == home || (slot == ((home + 1) & 15) && keys.size() % 3 == 2)) keys.push_back(k);
  }
  for (int32_t k : keys)
    map.Insert(k, k * 10);
  for (size_t i = 0; i < keys.size(); i += 2) {
    EXPECT_TRUE(map.Remove(keys[i]));
    EXPECT_FALSE(map.Remove(keys[i]));
  }
  EXPECT_EQ(map.Count(), 4);
  for (size_t i = 0; i < keys.size(); ++i) {
    const int32_t* v = map.Find(keys[i]);
    if (i % 2 == 0) {
      EXPECT_EQ(v, nullptr) << keys[i];
    } else {
      ASSERT_NE(v, nullptr) << keys[i];
      EXPECT_EQ(*v, keys[i] * 10);
    }
  }
  // No slot is left holding a removed key, and every entry is reachable.
  int32_t occupied = 0;
  for (int32_t i = 0; i < map.Capacity(); ++i)
    occupied += map.SlotAt(i).hash != 0;
  EXPECT_EQ(occupied, 4);
  for (int32_t k : keys)
    map.Remove(k);
  EXPECT_EQ(map.Count(), 0);
  map.Insert(keys[0], 1);
  EXPECT_EQ(*map.Find(keys[0]), 1);
}

} // namespace
