// The per-step layer pass: offsets scroll, backgrounds and sprites advance their frames
// (sprites played by a sequence move their sequence head), tilemaps their tile
// animation; every per-second advance is skipped while the game speed is 0. Also the
// step hooks that run it and the deferred moves of instances whose depth changed.
#include <cmath>
#include <vector>

#include "Base/GameClock.h"
#include "Object/DeferredChanges.h"
#include "Object/Instance.h"
#include "Room/Layer.h"
#include "Room/TilemapCollision.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"

namespace {

// One cycle's wrap: an index a cycle or more out of range comes back over later steps.
void Wrap(float* index, int32_t frames) {
  if (frames == 0) return;
  if (*index >= float(frames))
    *index -= float(frames);
  else if (*index < 0.0f)
    *index += float(frames);
}

void StepBackground(CLayerBackgroundElement* element, double fps) {
  CBackGM* b = element->m_background;
  if (!b) return;
  if (b->speedType == 1)
    b->imageIndex += b->imageSpeed;
  else if (fps != 0.0)
    b->imageIndex += float(b->imageSpeed / fps);
  Wrap(&b->imageIndex, Sprite_GetFrameCount(b->spriteIndex));
}

void StepSprite(CLayerSpriteElement* e, double fps) {
  CSprite* sprite = Sprite_Get(e->m_spriteIndex);
  if (!sprite) return;
  bool perSecond = sprite->m_playbackSpeedType == 0;
  if (sprite->m_sequence) {
    if (perSecond && fps == 0.0) return;
    double divisor = perSecond ? fps : 1.0;
    float from = e->m_sequenceHeadPosition;
    e->m_sequenceHeadPosition +=
        float(sprite->m_playbackSpeed / divisor * e->m_sequenceHeadDirection * e->m_imageSpeed);
    LayerHook_SequenceWrapHead(sprite->m_sequence, &e->m_sequenceHeadPosition, &e->m_sequenceHeadDirection);
    float frame;
    e->m_imageIndex =
        LayerHook_SequenceFrameAt(sprite->m_sequence, e->m_sequenceHeadPosition, &frame) ? frame : -1.0f;
    LayerHook_SequenceCollectMoments(sprite->m_sequence, from, e->m_sequenceHeadPosition);
    return;
  }
  if (fps == 0.0) return;
  e->m_imageIndex += float(sprite->m_playbackSpeed / (perSecond ? fps : 1.0) * e->m_imageSpeed);
  Wrap(&e->m_imageIndex, Sprite_GetFrameCount(e->m_spriteIndex));
}

void StepTilemap(CLayerTilemapElement* e, double fps) {
  const CBackground* tileset = Background_Get(e->m_tilesetIndex);
  // A frame length of 0 or less would make the frame NaN, later a cell index.
  if (fps == 0.0 || !tileset || tileset->m_frameCount <= 0 || tileset->m_frameLength <= 0) return;
  double step = 1e6 / double(tileset->m_frameLength) / fps;
  e->m_animationTime = std::fmod(e->m_animationTime + float(step), float(tileset->m_frameCount));
}

} // namespace

int32_t Sprite_GetFrameCount(int32_t spriteIndex) {
  CSprite* sprite = Sprite_Get(spriteIndex);
  if (!sprite) return 0;
  // A skeletal sprite counts its current animation's frames; without skeleton data
  // (none is loaded yet) it has one.
  if (sprite->m_kind == SPRITE_KIND_SKELETAL) return 1;
  return sprite->m_frameCount;
}

void Layer_UpdateAll(CRoom* room) {
  if (!room) return;
  for (CLayer* layer = room->m_layersHead; layer; layer = layer->m_next) {
    double fps = g_GameClock.GetFPS();
    layer->m_xoffset += layer->m_hspeed;
    layer->m_yoffset += layer->m_vspeed;
    for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
      switch (e->Kind()) {
      case LAYER_ELEMENT_BACKGROUND:
        StepBackground(static_cast<CLayerBackgroundElement*>(e), fps);
        break;
      case LAYER_ELEMENT_SPRITE:
        StepSprite(static_cast<CLayerSpriteElement*>(e), fps);
        break;
      case LAYER_ELEMENT_TILEMAP:
        StepTilemap(static_cast<CLayerTilemapElement*>(e), fps);
        break;
      case LAYER_ELEMENT_INSTANCE: {
        // Deactivated instances stand at a room layer's tail: nothing follows them.
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (layer->m_layerType == kLayerKindRoom && instance &&
            (instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST))
          e = layer->m_elements.tail;
        break;
      }
      default:
        break;
      }
    }
  }
}

void Layer_ProcessDepthChanges() {
  if (g_LayerChangeList.Count() == 0) return;
  std::vector<CInstance*> moved;
  for (int32_t i = 0; i < g_LayerChangeList.Count(); ++i)
    moved.push_back(g_LayerChangeList.At(i));
  g_LayerChangeList.Clear();
  for (CInstance* instance : moved)
    Layer_InstanceDepthChanged(Run_Room, instance);
}
