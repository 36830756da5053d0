// Collision tests of instances: box edges with and without the compatibility option,
// sub-pixel overlaps, points on edges, flat ellipses, clipped lines, rotated-rectangle
// masks, precise masks built in code (also rotated), and sprites without frames.
#include <cmath>

#include "Object/Collision.h"
#include "Object/CollisionTree.h"
#include "ObjectFixture.h"

namespace {

using objtest::Obj;

class CollisionTest : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    ASSERT_TRUE(Load({Obj("thing")}));
    m_sprite = MakeSprite(16, 16, 0, 0);
  }
  void TearDown() override {
    ObjectFixture::TearDown();
    CollisionTree_Clear();
  }
  CInstance* Place(float x, float y, int32_t sprite = -1) {
    CInstance* instance = Make(0, x, y);
    instance->SetSpriteIndex(sprite >= 0 ? sprite : m_sprite);
    instance->ComputeBoundingBox(true);
    return instance;
  }
  // A 16 x 16 precise sprite, origin at its centre, whose left half collides.
  int32_t LeftHalfSprite() {
    int32_t index = MakeSprite(16, 16, 8, 8);
    CSprite* sprite = Sprite_Get(index);
    sprite->m_collisionKind = SPRITE_COLLISION_PRECISE;
    uint8_t pixels[16 * 16] = {};
    for (int32_t v = 0; v < 16; ++v)
      for (int32_t u = 0; u < 8; ++u)
        pixels[v * 16 + u] = 1;
    sprite->AddMask(pixels);
    return index;
  }
  int32_t m_sprite = -1;
};

TEST_F(CollisionTest, BoxEdgesAndSubPixelOverlaps) {
  struct Case {
    bool compat;
    float ax, bx;
    bool collide;
    const char* what;
  } cases[] = {
      {false, 0, 16, false, "stored edges meet at 16: exclusive without the option"},
      {true, 1, 16, true, "stored right 16 and left 16: inclusive with it"},
      {true, 0, 16, false, "16-pixel sprites side by side: 0..15 and 16..31"},
      {false, -5.6f, 10.1f, false, "overlap 10.1..10.4 covers no pixel centre"},
      {false, -5.3f, 10.1f, true, "overlap 10.1..10.7 covers the centre 10.5"},
      {false, 0, 15.5f, true, "half a pixel over the last column"},
  };
  for (const Case& c : cases) {
    g_CollisionCompatibility = c.compat;
    CInstance* a = Place(c.ax, 0);
    CInstance* b = Place(c.bx, 0);
    EXPECT_EQ(a->CollisionInstance(b, true), c.collide) << c.what;
    EXPECT_EQ(b->CollisionInstance(a, true), c.collide) << c.what << " (reversed)";
    EXPECT_FALSE(a->CollisionInstance(a, true)) << "never with itself";
    a->m_instanceFlags |= INSTANCE_DESTROYED;
    b->m_instanceFlags |= INSTANCE_DESTROYED;
  }
}

TEST_F(CollisionTest, ShapesAgainstABox) {
  for (bool compat : {false, true}) {
    g_CollisionCompatibility = compat;
    CInstance* a = Place(10, 10); // box 10..26 (10..25 under the option)
    float right = a->m_bbox.right;
    EXPECT_EQ(a->CollisionPoint(right, 15, false), compat) << "point on the stored right edge";
    EXPECT_TRUE(a->CollisionPoint(10, 10, false));
    EXPECT_FALSE(a->CollisionPoint(9.9f, 15, false));
    // A flat ellipse is the rectangle test.
    for (float x : {5.0f, 9.6f, 20.0f}) {
      EXPECT_EQ(a->CollisionEllipse(x, 0, x + 0.2f, 40, false),
                a->CollisionRectangle(x, 0, x + 0.2f, 40, false))
          << x;
    }
    EXPECT_TRUE(a->CollisionEllipse(0, 0, 40, 40, false));
    // Ellipse reaching towards a corner: its box meets the instance's, the ellipse does not.
    EXPECT_FALSE(a->CollisionEllipse(0, 0, 11, 11, false));
    EXPECT_TRUE(a->CollisionRectangle(0, 0, 11, 11, false));
    // Lines.
    EXPECT_FALSE(a->CollisionLine(0, 0, 9.5f, 40, false)) << "ends half a pixel left of the box";
    EXPECT_TRUE(a->CollisionLine(10, 0, 10, 40, false)) << "vertical on the left edge spanning the rows";
    EXPECT_FALSE(a->CollisionLine(0, 0, 40, 5, false)) << "passes above";
    EXPECT_TRUE(a->CollisionLine(40, 0, 0, 40, false)) << "diagonal through, given right to left";
    a->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_FALSE(a->CollisionPoint(15, 15, false));
  }
}

TEST_F(CollisionTest, RotatedRectangleMask) {
  int32_t rotated = MakeSprite(20, 20, 10, 10);
  Sprite_Get(rotated)->m_collisionKind = SPRITE_COLLISION_ROTATED_RECTANGLE;
  CInstance* a = Place(100, 100, rotated);
  a->SetImageAngle(45);
  a->ComputeBoundingBox(true);
  // Inside the box (about 85.9..114.1) but outside the diamond.
  EXPECT_FALSE(a->CollisionPoint(88, 88, false));
  EXPECT_TRUE(a->CollisionPoint(100, 100, false));
  EXPECT_TRUE(a->CollisionPoint(100, 87, false)) << "near the top corner of the diamond";
  EXPECT_FALSE(a->CollisionRectangle(86, 86, 89, 89, false));
  EXPECT_TRUE(a->CollisionRectangle(95, 95, 105, 105, false));
  EXPECT_FALSE(a->CollisionLine(86, 92, 92, 86, false)) << "cuts the box's corner only";
  EXPECT_FALSE(a->CollisionEllipse(84, 84, 90, 90, false));

  CInstance* b = Place(86, 86); // plain 16 x 16 box over the top-left corner of a's box
  b->SetImageXScale(0.25f);
  b->SetImageYScale(0.25f);
  b->ComputeBoundingBox(true);
  EXPECT_FALSE(a->CollisionInstance(b, true));
  b->SetPosition(97, 97);
  EXPECT_TRUE(a->CollisionInstance(b, true));
}

TEST_F(CollisionTest, PreciseMasks) {
  int32_t half = LeftHalfSprite();
  CInstance* a = Place(100, 100, half); // box 92..108, the left half 92..100 collides
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_PRECISE_BBOX);
  EXPECT_TRUE(a->CollisionPoint(95, 100, true));
  EXPECT_FALSE(a->CollisionPoint(105, 100, true));
  EXPECT_TRUE(a->CollisionPoint(105, 100, false)) << "without precise the box decides";
  EXPECT_FALSE(a->CollisionRectangle(101, 92, 107, 107, true));
  EXPECT_TRUE(a->CollisionRectangle(99, 92, 107, 107, true));
  EXPECT_FALSE(a->CollisionLine(104, 80, 104, 120, true));
  EXPECT_TRUE(a->CollisionLine(110, 80, 90, 120, true));
  EXPECT_FALSE(a->CollisionLine(120, 80, 96, 120, true)) << "crosses the empty half only";
  EXPECT_FALSE(a->CollisionEllipse(102, 94, 108, 106, true));
  EXPECT_TRUE(a->CollisionEllipse(96, 94, 108, 106, true));

  // Instance against instance always refines, whatever side is precise.
  CInstance* b = Place(102, 96); // plain box 102..118, over a's empty half
  EXPECT_FALSE(a->CollisionInstance(b, true));
  EXPECT_FALSE(b->CollisionInstance(a, true));
  b->SetPosition(98, 96);
  EXPECT_TRUE(b->CollisionInstance(a, true));

  // Turned by 90 degrees the collision half is the bottom one.
  a->SetImageAngle(90);
  a->ComputeBoundingBox(true);
  EXPECT_TRUE(a->CollisionPoint(100, 104, true));
  EXPECT_FALSE(a->CollisionPoint(100, 96, true));

  // Under the option the integer forms decide.
  g_CollisionCompatibility = true;
  a->SetImageAngle(0);
  a->ComputeBoundingBox(true);
  EXPECT_TRUE(a->CollisionPoint(99, 100, true));
  EXPECT_FALSE(a->CollisionPoint(100, 100, true));
  EXPECT_FALSE(a->CollisionRectangle(100, 92, 107, 107, true));
  EXPECT_TRUE(a->CollisionLine(99, 80, 99, 120, true));
}

TEST_F(CollisionTest, SpriteWithoutFramesNeverCollides) {
  int32_t empty = MakeSprite(16, 16, 0, 0, 0);
  CInstance* a = Place(0, 0, empty);
  CInstance* b = Place(4, 4);
  ASSERT_GT(a->m_bbox.right, 4.0f) << "it still has a box";
  EXPECT_FALSE(a->CollisionInstance(b, true));
  EXPECT_FALSE(b->CollisionInstance(a, true));
  EXPECT_FALSE(a->CollisionPoint(5, 5, false));
  EXPECT_FALSE(a->CollisionRectangle(0, 0, 20, 20, false));
  EXPECT_FALSE(a->CollisionEllipse(0, 0, 20, 20, false));
  EXPECT_FALSE(a->CollisionLine(0, 0, 20, 20, false));
}

} // namespace
