// The layer built-ins of the "Kexo.." family: layers of the target room (create, find,
// destroy, depth, visibility, speeds, scripts, shader, forced draw depth, the target
// room itself) and the instances and elements on them. Each built-in presets its
// default result, tests its argument count, then finds the room and the layer or
// element; what is missing leaves the default, silently or with the warning the
// built-in names. Walks that run scripts re-find every element by id before using it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/ValueText.h"
#include "Function/Function_Init.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Object/DeferredChanges.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"
#include "UI/UILayer.h"

namespace {

constexpr int32_t kNoone = -4;
constexpr int32_t kFirstInstanceId = 100000;

CLayer* LayerArg(CRoom* room, const RValue* args, int32_t i) { return Layer_FromArg(room, args, i); }

enum class NoRoom { Warn, Quiet };

// The count test (an error with countError), then the layer of argument 0 in the
// target room. A missing layer gives the warning when there is one (with no room too,
// unless noRoom is Quiet). Null on any failure.
CLayer* FindLayer(const BuiltinCall& c, int32_t argc, const char* countError, const char* warning,
                  NoRoom noRoom = NoRoom::Warn, CRoom** outRoom = nullptr) {
  if (c.argc != argc) {
    Error_Report("%s", countError);
    return nullptr;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (outRoom) *outRoom = room;
  CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr;
  if (!layer && warning && (room || noRoom == NoRoom::Warn)) Error_ShowWarning("%s", warning);
  return layer;
}

// The element of argument 0 in the target room (with the room's last-hit cache).
CLayerElementBase* FindElement(const BuiltinCall& c, int32_t argc, const char* countError,
                               const char* roomWarning, const char* elementWarning, CRoom** outRoom = nullptr) {
  if (c.argc != argc) {
    Error_Report("%s", countError);
    return nullptr;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (outRoom) *outRoom = room;
  if (!room) {
    if (roomWarning) Error_ShowWarning("%s", roomWarning);
    return nullptr;
  }
  CLayerElementBase* element = Layer_GetElementFromId(room, Arg_GetInt32(c.args, 0), nullptr);
  if (!element && elementWarning) Error_ShowWarning("%s", elementWarning);
  return element;
}

void SetLayerHandle(RValue* result, int32_t id) { Value_AssignRef(result, REFTYPE_LAYER, id); }

void AppendHandle(RValue* array, int32_t* count, int32_t id) {
  RValue handle;
  Value_InitRef(&handle, REFTYPE_LAYER, id);
  Array_SetElement(array, &handle, (*count)++);
}

CInstance* InstanceOfElement(const CLayerElementBase* e) {
  return e->Kind() == LAYER_ELEMENT_INSTANCE ? static_cast<const CLayerInstanceElement*>(e)->m_instance : nullptr;
}

// The ids of the layer's elements, for walks whose steps may run scripts.
std::vector<int32_t> ElementIds(const CLayer* layer) {
  std::vector<int32_t> ids;
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
    ids.push_back(e->m_id);
  return ids;
}

// --- layers

void LayerCreate(const BuiltinCall& c) {
  SetLayerHandle(c.result, -1);
  if (c.argc < 1) {
    Error_Report("layer_create() - must have at least 1 argument");
    return;
  }
  int32_t depth = Arg_GetInt32(c.args, 0);
  const char* name = c.argc > 1 ? Arg_GetString(c.args, 1) : nullptr;
  CRoom* room = Layer_GetTargetRoom();
  // A layer in no room could never be found or freed again.
  if (!room) return;
  CLayer* layer = Layer_Create(room, depth, name, kLayerKindRoom);
  // The kind comes from the name only once the layer has its place.
  if (name) {
    layer->m_layerType = Layer_KindFromName(name);
  } else {
    char generated[16];
    std::snprintf(generated, sizeof generated, "%s_%x", "_layer", uint32_t(layer->m_id));
    layer->m_name = String_Duplicate(generated);
    layer->m_ownsName = true;
  }
  SetLayerHandle(c.result, layer->m_id);
}

void LayerDestroy(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CRoom* room = nullptr;
  if (CLayer* layer = FindLayer(c, 1, "layer_destroy() - wrong number of arguments",
                                "layer_destroy() - layer not found in current room\n", NoRoom::Warn, &room))
    room->RemoveLayer(layer->m_id);
}

void LayerExists(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (FindLayer(c, 1, "layer_exists() - wrong number of arguments", nullptr)) Value_AssignReal(c.result, 1.0);
}

// Handles of the room's unmanaged layers, all of them or those of one depth.
void ListLayers(RValue* result, CRoom* room, const int32_t* depth) {
  Value_MakeArray(result);
  int32_t count = 0;
  for (CLayer* l = room ? room->m_layersHead : nullptr; l; l = l->m_next)
    if (!l->m_dynamic && (!depth || l->m_depth == *depth)) AppendHandle(result, &count, l->m_id);
  if (depth && count == 0) AppendHandle(result, &count, -1);
}

void LayerGetAll(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  if (c.argc != 0) {
    Error_Report("layer_get_all() - doesn't take any arguments");
    return;
  }
  ListLayers(c.result, room, nullptr);
}

void LayerGetIdAtDepth(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("layer_get_id_at_depth() - takes a single argument");
    return;
  }
  int32_t depth = Arg_GetInt32(c.args, 0);
  ListLayers(c.result, Layer_GetTargetRoom(), &depth);
}

void LayerGetId(const BuiltinCall& c) {
  SetLayerHandle(c.result, -1);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  if (c.argc != 1) {
    Error_Report("layer_get_id() - takes a single argument");
    return;
  }
  TextBuffer text;
  TextBuffer_AppendValue(&text, &c.args[0]);
  if (CLayer* layer = Layer_GetFromName(room, TextBuffer_Text(&text))) SetLayerHandle(c.result, layer->m_id);
}

void LayerGetName(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CLayer* layer = FindLayer(c, 1, "layer_get_name() - takes a layer name or ID",
                                "layer_get_name() - can't find specified layer\n", NoRoom::Quiet))
    Value_SetString(c.result, layer->m_name ? layer->m_name : "");
}

void LayerGetDepth(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CLayer* layer = FindLayer(c, 1, "layer_get_depth() - wrong number of arguments",
                                "layer_get_depth() - layer not found in current room\n"))
    Value_AssignReal(c.result, layer->m_depth);
}

void LayerDepth(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CRoom* room = nullptr;
  CLayer* layer = FindLayer(c, 2, "layer_depth() - wrong number of parameters",
                            "layer_depth() - can't find specified layer\n", NoRoom::Quiet, &room);
  if (!layer) return;
  int32_t depth = Arg_GetInt32(c.args, 1);
  if (layer->m_layerType != kLayerKindRoom) {
    Error_Report("Can't set depth on a UI layer");
    return;
  }
  if (depth == layer->m_depth) return;
  Layer_SetDepth(room, layer, depth, false);
  // The instances follow through the depth-change list, which leaves them on this layer.
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
    if (CInstance* instance = InstanceOfElement(e)) {
      instance->m_depth = float(depth);
      g_LayerChangeList.Add(instance);
    }
  }
}

void LayerGetVisible(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (CLayer* layer = FindLayer(c, 1, "layer_get_visible() - wrong number of arguments",
                                "layer_get_visible() - could not find specified layer in current room\n"))
    Value_AssignReal(c.result, layer->m_visible ? 1.0 : 0.0);
}

void LayerSetVisible(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CLayer* layer = FindLayer(c, 2, "layer_set_visible() - wrong number of arguments",
                            "layer_set_visible() - could not find specified layer in current room\n");
  if (!layer) return;
  bool visible = Arg_GetBool(c.args, 1);
  if (visible == layer->m_visible) return;
  layer->m_visible = visible;
  if (layer->m_layerType == kLayerKindRoom) return;
  // A UI layer shown again is placed at once in the rectangle of its kind.
  if (visible) {
    if (hm::uilayer::UILayer* ui = UILayer_FindByName(layer->m_name)) {
      if (layer->m_layerType == kLayerKindUIPanel)
        ui->Layout(UILayer_GetScreenRect(), 4);
      else if (layer->m_layerType == kLayerKindUI)
        ui->Layout(UILayer_GetViewSpaceRect(), 2);
    }
  }
  // The instances of a UI layer show and hide with it.
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
    if (CInstance* instance = InstanceOfElement(e)) {
      if (visible)
        instance->Activate();
      else
        instance->Deactivate();
    }
  }
}

// The layer's float fields by offset: speeds are written and read as they are.
template <float CLayer::*kField> void LayerSetFloat(const BuiltinCall& c, const char* countError) {
  Value_AssignReal(c.result, -1.0);
  if (CLayer* layer = FindLayer(c, 2, countError, nullptr)) layer->*kField = Arg_GetFloat(c.args, 1);
}
template <float CLayer::*kField> void LayerGetFloat(const BuiltinCall& c, const char* countError) {
  Value_AssignReal(c.result, 0.0);
  if (CLayer* layer = FindLayer(c, 1, countError, nullptr)) Value_AssignReal(c.result, layer->*kField);
}

void LayerHspeed(const BuiltinCall& c) { LayerSetFloat<&CLayer::m_hspeed>(c, "layer_hspeed() - wrong number of arguments"); }
void LayerVspeed(const BuiltinCall& c) {
  LayerSetFloat<&CLayer::m_vspeed>(c, "layer_vspeed() - wrong number of arguments");
}
void LayerGetHspeed(const BuiltinCall& c) {
  LayerGetFloat<&CLayer::m_hspeed>(c, "layer_get_hspeed() - wrong number of arguments");
}
void LayerGetVspeed(const BuiltinCall& c) {
  LayerGetFloat<&CLayer::m_vspeed>(c, "layer_get_vspeed() - wrong number of arguments");
}

// A room layer's own offset; a UI layer's offset is its owning UI layer's (none: writes
// do nothing and reads give 0). Setting it lays nothing out: the next layout uses it.
template <float CLayer::*kField, void (hm::uilayer::UILayer::*kSet)(float)>
void LayerSetOffset(const BuiltinCall& c, const char* countError) {
  Value_AssignReal(c.result, -1.0);
  CLayer* layer = FindLayer(c, 2, countError, nullptr);
  if (!layer) return;
  float value = Arg_GetFloat(c.args, 1);
  if (layer->m_layerType == kLayerKindRoom)
    layer->*kField = value;
  else if (hm::uilayer::UILayer* ui = UILayer_FindByRoomLayer(layer))
    (ui->*kSet)(value);
}
template <float CLayer::*kField, float (hm::uilayer::UILayer::*kGet)() const>
void LayerGetOffset(const BuiltinCall& c, const char* countError) {
  Value_AssignReal(c.result, 0.0);
  CLayer* layer = FindLayer(c, 1, countError, nullptr);
  if (!layer) return;
  if (layer->m_layerType == kLayerKindRoom)
    Value_AssignReal(c.result, layer->*kField);
  else if (hm::uilayer::UILayer* ui = UILayer_FindByRoomLayer(layer))
    Value_AssignReal(c.result, (ui->*kGet)());
}
using hm::uilayer::UILayer;
void LayerX(const BuiltinCall& c) { LayerSetOffset<&CLayer::m_xoffset, &UILayer::SetX>(c, "layer_x() - wrong number of arguments"); }
void LayerY(const BuiltinCall& c) { LayerSetOffset<&CLayer::m_yoffset, &UILayer::SetY>(c, "layer_y() - wrong number of arguments"); }
void LayerGetX(const BuiltinCall& c) {
  LayerGetOffset<&CLayer::m_xoffset, &UILayer::GetX>(c, "layer_get_x() - wrong number of arguments");
}
void LayerGetY(const BuiltinCall& c) {
  LayerGetOffset<&CLayer::m_yoffset, &UILayer::GetY>(c, "layer_get_y() - wrong number of arguments");
}

// UI layers have no flex nodes until flex layout comes, so no name gives a root node.
void LayerGetFlexpanelNode(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("layer_get_flexpanel_node() - wrong number of arguments");
    return;
  }
  Value_AssignUndefined(c.result);
}


template <bool kEnd> void LayerScript(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  const char* name = kEnd ? "layer_script_end" : "layer_script_begin";
  CLayer* layer = FindLayer(c, 2, kEnd ? "layer_script_end() - wrong number of arguments"
                                       : "layer_script_begin() - wrong number of arguments",
                            nullptr);
  if (!layer) return;
  LayerHook_CheckScriptReference(c.args[1], name);
  if (kEnd)
    layer->SetEndScript(c.args[1]);
  else
    layer->SetBeginScript(c.args[1]);
  if (kEnd ? layer->HasEndScript() : layer->HasBeginScript()) Layer_EnsureScriptSelf();
}

template <bool kEnd> void LayerGetScript(const BuiltinCall& c) {
  Value_AssignRef(c.result, REFTYPE_SCRIPT, -1);
  if (CLayer* layer = FindLayer(c, 1, kEnd ? "layer_get_script_end() - wrong number of arguments"
                                           : "layer_get_script_begin() - wrong number of arguments",
                                nullptr))
    Value_Assign(c.result, kEnd ? &layer->m_endScript : &layer->m_beginScript);
}

void LayerShader(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CLayer* layer = FindLayer(c, 2, "layer_shader() - wrong number of arguments", nullptr))
    layer->m_shaderID = Arg_GetInt32(c.args, 1);
}

void LayerGetShader(const BuiltinCall& c) {
  Value_AssignRef(c.result, REFTYPE_SHADER, -1);
  if (CLayer* layer = FindLayer(c, 1, "layer_get_shader() - wrong number of arguments", nullptr))
    Value_AssignRef(c.result, REFTYPE_SHADER, layer->m_shaderID);
}

void LayerGetType(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc < 1) return;
  CRoom* room = Layer_GetTargetRoom();
  if (CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr) Value_AssignReal(c.result, layer->m_layerType);
}

void LayerForceDrawDepth(const BuiltinCall& c) {
  if (c.argc != 2) {
    Error_Report("layer_force_draw_depth() - takes two parameters");
    return;
  }
  g_LayerForceDrawDepth = Arg_GetBool(c.args, 0);
  g_LayerForcedDepth = Graphics_ClampDepth(float(Arg_GetInt32(c.args, 1)));
}
double LayerIsDrawDepthForced() { return g_LayerForceDrawDepth ? 1.0 : 0.0; }
double LayerGetForcedDepth() { return g_LayerForcedDepth; }

void LayerSetTargetRoom(const BuiltinCall& c) {
  if (c.argc > 0) g_LayerTargetRoom = Arg_GetInt32(c.args, 0);
}
double LayerGetTargetRoom() { return g_LayerTargetRoom; }
void LayerResetTargetRoom() { g_LayerTargetRoom = -1; }

// --- instances and elements on layers

void LayerAddInstance(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc != 2) {
    Error_Report("layer_add_instance() - wrong number of arguments");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_Report("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  int32_t id = Arg_GetInt32(c.args, 1);
  if (Layer_TargetIsCurrent(room)) {
    CInstance* instance = Instance_FindById(id);
    if (!instance) {
      Error_Report("layer_add_instance() - could not find specified instance");
      return;
    }
    // Already there: taking it off could free an emptied managed layer under us.
    if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layer == layer->m_id) return;
    room->RemoveInstanceFromLayer(instance);
    Layer_AddInstance(room, layer, instance, 0);
    return;
  }
  // A room not running: the instance is known by id only.
  if (CLayerInstanceElement* old = LayerInstanceMap_Find(room, id); old && old->m_layer) {
    CLayer* recorded = Layer_GetFromId(room, old->m_layer->m_id);
    if (recorded != old->m_layer) {
      Error_ShowWarning("Layer system integrity compromised, instance %d not on layer %d\n", id,
                        old->m_layer->m_id);
    } else {
      // The target layer stays even when the element leaves it empty.
      Layer_RemoveElementById(room, old->m_id, old->m_layer != layer, false, true);
    }
  }
  CLayerInstanceElement* element = LayerElement_AllocInstance();
  element->m_instanceId = id;
  element->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, element, false);
}

void LayerHasInstance(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  CLayer* layer = FindLayer(c, 2, "layer_has_instance() - wrong number of arguments",
                            "layer_has_instance() - could not find specified layer in current room\n");
  if (!layer) return;
  int32_t value = Arg_GetInt32(c.args, 1);
  if (value >= kFirstInstanceId) {
    CInstance* instance = Instance_FindById(value);
    if (!instance) {
      Error_ShowWarning("layer_has_instance() - could not find specified instance\n");
      return;
    }
    Value_AssignBool(c.result,
                     (instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layer == layer->m_id);
    return;
  }
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
    CInstance* instance = InstanceOfElement(e);
    if (instance && (instance->m_objectIndex == value ||
                     (instance->m_object && instance->m_object->IsDescendantOf(value)))) {
      Value_AssignBool(c.result, true);
      return;
    }
  }
}

void LayerInstanceGetInstance(const BuiltinCall& c) {
  Value_AssignRef(c.result, REFTYPE_INSTANCE, kNoone);
  CLayerElementBase* e =
      FindElement(c, 1, "layer_instance_get_instance() - wrong number of arguments", nullptr, nullptr);
  if (e && e->Kind() == LAYER_ELEMENT_INSTANCE)
    Value_AssignRef(c.result, REFTYPE_INSTANCE, static_cast<CLayerInstanceElement*>(e)->m_instanceId);
}

void LayerDestroyInstances(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CRoom* room = nullptr;
  CLayer* layer = FindLayer(c, 1, "layer_destroy_instances() - takes one argument",
                            "layer_destroy_instances() - can't find specified layer\n", NoRoom::Quiet, &room);
  if (!layer) return;
  // Destroy events may remove, add or move elements, or the layer itself: each element
  // is found again by id and taken only while it is still an instance element here.
  int32_t layerId = layer->m_id;
  for (int32_t id : ElementIds(layer)) {
    CLayer* holder = nullptr;
    CLayerElementBase* e = Layer_GetElementFromId(room, id, &holder);
    if (!e || !holder || holder->m_id != layerId || e->Kind() != LAYER_ELEMENT_INSTANCE) continue;
    Layer_RemoveElementById(room, id, false, true, true);
  }
}

// Activation by layer: active instances lie towards the head, deactivated ones towards
// the tail, so each walk stops at the first instance already in the wanted state.
template <bool kActivate> void LayerActivation(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  CLayer* layer = FindLayer(c, 1, kActivate ? "instance_activate_layer() - wrong number of arguments"
                                            : "instance_deactivate_layer() - wrong number of arguments",
                            nullptr);
  if (!layer) return;
  for (CLayerElementBase* e = kActivate ? layer->m_elements.tail : layer->m_elements.head; e;
       e = kActivate ? e->m_prev : e->m_next) {
    CInstance* instance = InstanceOfElement(e);
    if (!instance) continue;
    bool deactivated = (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
    if (deactivated != kActivate) break;
    if (kActivate)
      instance->Activate();
    else
      instance->Deactivate();
    g_ActiveInstanceListStale = g_DeactivatedInstanceListStale = true;
  }
}

void LayerGetAllElements(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CLayer* layer = FindLayer(c, 1, "layer_get_all_elements() - takes one argument",
                            "layer_get_all_elements() - can't find specified layer\n", NoRoom::Quiet);
  if (!layer) return;
  Value_MakeArray(c.result);
  int32_t count = 0;
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
    CInstance* instance = InstanceOfElement(e);
    if (instance && (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED))) continue;
    if (e->m_type == LAYER_ELEMENT_TILEMAP) Tilemap_EnsureOwnedCells(static_cast<CLayerTilemapElement*>(e));
    RValue id(double(e->m_id));
    Array_SetElement(c.result, &id, count++);
  }
}

void LayerGetElementLayer(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CLayerElementBase* e = FindElement(c, 1, "layer_get_element_layer() - takes a single parameter",
                                     "layer_get_element_layer() - room is invalid\n",
                                     "layer_get_element_layer() - can't find specified element\n");
  if (!e) return;
  if (!e->m_layer) {
    Error_ShowWarning("layer_get_element_layer() - element is not on a valid layer\n");
    return;
  }
  Value_AssignReal(c.result, e->m_layer->m_id);
}

void LayerGetElementType(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CLayerElementBase* e = FindElement(c, 1, "layer_get_element_type() - takes a single parameter",
                                         "layer_get_element_type() - room is invalid\n",
                                         "layer_get_element_type() - can't find specified element\n"))
    Value_AssignReal(c.result, double(e->m_type));
}

void LayerElementMove(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CRoom* room = nullptr;
  CLayerElementBase* e =
      FindElement(c, 2, "layer_element_move() - takes two parameters", "layer_element_move() - room is invalid\n",
                  "layer_element_move() - can't find specified element\n", &room);
  if (!e) return;
  CLayer* target = LayerArg(room, c.args, 1);
  if (!target) {
    Error_ShowWarning("layer_element_move() - can't find target layer\n");
    return;
  }
  Layer_MoveElement(room, e, target);
}

// Rows in the family's registration order; the element families of other layer
// built-ins join at their places.
const BuiltinReg kLayerBuiltins[] = {
    {"layer_get_id", 1, Builtin<&LayerGetId>},
    {"layer_get_id_at_depth", 1, Builtin<&LayerGetIdAtDepth>},
    {"layer_get_depth", 1, Builtin<&LayerGetDepth>},
    {"layer_create", 2, Builtin<&LayerCreate>},
    {"layer_destroy", 1, Builtin<&LayerDestroy>},
    {"layer_destroy_instances", 1, Builtin<&LayerDestroyInstances>},
    {"layer_add_instance", 2, Builtin<&LayerAddInstance>},
    {"layer_has_instance", 2, Builtin<&LayerHasInstance>},
    {"layer_set_visible", 2, Builtin<&LayerSetVisible>},
    {"layer_get_visible", 1, Builtin<&LayerGetVisible>},
    {"layer_exists", 1, Builtin<&LayerExists>},
    {"layer_x", 2, Builtin<&LayerX>},
    {"layer_y", 2, Builtin<&LayerY>},
    {"layer_get_x", 1, Builtin<&LayerGetX>},
    {"layer_get_y", 1, Builtin<&LayerGetY>},
    {"layer_hspeed", 2, Builtin<&LayerHspeed>},
    {"layer_vspeed", 2, Builtin<&LayerVspeed>},
    {"layer_get_hspeed", 1, Builtin<&LayerGetHspeed>},
    {"layer_get_vspeed", 1, Builtin<&LayerGetVspeed>},
    {"layer_get_flexpanel_node", 1, Builtin<&LayerGetFlexpanelNode>},
    {"layer_script_begin", 2, Builtin<&LayerScript<false>>},
    {"layer_script_end", 2, Builtin<&LayerScript<true>>},
    {"layer_shader", 2, Builtin<&LayerShader>},
    {"layer_get_script_begin", 1, Builtin<&LayerGetScript<false>>},
    {"layer_get_script_end", 1, Builtin<&LayerGetScript<true>>},
    {"layer_get_shader", 1, Builtin<&LayerGetShader>},
    {"layer_set_target_room", 1, Builtin<&LayerSetTargetRoom>},
    {"layer_get_target_room", 0, Builtin<&LayerGetTargetRoom>},
    {"layer_reset_target_room", 0, Builtin<&LayerResetTargetRoom>},
    {"layer_get_all", 0, Builtin<&LayerGetAll>},
    {"layer_get_all_elements", 1, Builtin<&LayerGetAllElements>},
    {"layer_get_name", 1, Builtin<&LayerGetName>},
    {"layer_depth", 2, Builtin<&LayerDepth>},
    {"layer_get_element_layer", 1, Builtin<&LayerGetElementLayer>},
    {"layer_get_element_type", 1, Builtin<&LayerGetElementType>},
    {"layer_element_move", 2, Builtin<&LayerElementMove>},
    {"layer_force_draw_depth", 2, Builtin<&LayerForceDrawDepth>},
    {"layer_is_draw_depth_forced", 0, Builtin<&LayerIsDrawDepthForced>},
    {"layer_get_forced_depth", 0, Builtin<&LayerGetForcedDepth>},
    {"layer_get_type", 1, Builtin<&LayerGetType>},
    {"instance_activate_layer", 1, Builtin<&LayerActivation<true>>},
    {"instance_deactivate_layer", 1, Builtin<&LayerActivation<false>>},
};

const BuiltinReg kInstanceElementBuiltins[] = {
    {"layer_instance_get_instance", 1, Builtin<&LayerInstanceGetInstance>},
};

// Any sequence element of the target room playing the sequence, found through the room's
// list of sequence element ids; one waiting for removal still plays.
void SequenceInstanceExists(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  if (c.argc != 1) {
    Error_Report("sequence_instance_exists() - wrong number of arguments");
    return;
  }
  int32_t sequence = Arg_GetInt32(c.args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  for (int32_t id : room->m_sequenceElements) {
    auto* e = static_cast<CLayerSequenceElement*>(Layer_GetElementFromId(room, id, nullptr));
    if (e && e->m_sequenceIndex == sequence) {
      Value_AssignBool(c.result, true);
      return;
    }
  }
}

const BuiltinReg kSequenceElementBuiltins[] = {
    {"sequence_instance_exists", 1, Builtin<&SequenceInstanceExists>},
};

} // namespace

void Function_Layer_Init() {
  Function_AddTable(kLayerBuiltins);
  Function_LayerSprite_Register();
  Function_Tilemap_Register();
  Function_LayerTile_Register();
  Function_AddTable(kInstanceElementBuiltins);
  Function_AddTable(kSequenceElementBuiltins);
  Function_LayerText_Register();
}
