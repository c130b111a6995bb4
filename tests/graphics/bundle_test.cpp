// The graphics bundle: its slots (keys, replacement, takers and getters), its stored form, and
// how a stage merges it: a changed transform goes out first, then every other attribute.
#include "engine/graphics/bundle.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/transform.h"
#include "tests/graphics/handler_recorder.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the rectangle drawing after the attribute handlers, and takes the attributes it is
// given as a real stage does: each is no longer changed once handled.
class DrawingRecorder : public HandlerRecorder {
 public:
  GStatus DrawRectangle(GRectangleGraphic* command) override { return Record("DrawRectangle", command); }
  GStatus SetPen(GPen* a) override { return Handled("SetPen", a); }
  GStatus SetBrush(GBrush* a) override { return Handled("SetBrush", a); }
  GStatus SetTransform(GTransformAttribute* a) override { return Handled("SetTransform", a); }

 private:
  GStatus Handled(const std::string& handler, GAttribute* attribute) {
    attribute->SetChanged(0);
    return Record(handler, attribute);
  }
};

TEST(GraphicBundle, KindAndKey) {
  GGraphicBundle bundle;
  EXPECT_EQ(bundle.isA(), GGraphicBundleId);
  EXPECT_EQ(bundle.GetKey(), keys::peripheral::kGraphicsState);
  EXPECT_EQ(GGraphicBundle(5).GetKey(), keys::peripheral::kGraphicsState);
  for (RWClassID id : {101, 758, 757, 753, 751}) EXPECT_TRUE(bundle.IsKindOf(id)) << id;
}

TEST(GraphicBundle, EachSetterUsesItsSlotKey) {
  GGraphicBundle bundle;
  bundle.SetBrush(new GBrush(nullptr, 0));
  bundle.SetCap(new GCap(kCapRound, 0));
  bundle.SetClip(new GClipToPage(0));
  bundle.SetFillMode(new GFillMode(kFillWinding, 0));
  bundle.SetJoint(new GJoint(kJointRound, 0));
  bundle.SetPen(new GPen(3, nullptr, 0));
  bundle.SetRasterOperation(new GRasterOperation(0xCC, kRopTernary, 0));
  const std::vector<int32_t> keys = {154, 166, 177, 182, 172, 160, 183};
  ASSERT_EQ(bundle.GetCount(), keys.size());
  for (uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(bundle.ChildAt(i)->GetKey(), keys[i]);
  EXPECT_EQ(bundle.GetBrush()->GetKey(), 154);
  EXPECT_EQ(bundle.GetCap()->GetStyle(), kCapRound);
  EXPECT_TRUE(IsA<GClipToPage>(bundle.GetClip()));
  EXPECT_EQ(bundle.GetFillMode()->GetMode(), kFillWinding);
  EXPECT_EQ(bundle.GetJoint()->GetStyle(), kJointRound);
  EXPECT_EQ(bundle.GetPen()->GetWidth(), 3);
  EXPECT_EQ(bundle.GetRasterOperation()->GetRop(), 0xCC);
}

TEST(GraphicBundle, ADifferentPenReplacesAndAnEqualOneIsDropped) {
  GGraphicBundle bundle;
  bundle.SetPen(new GPen(1, nullptr, 0));
  GPen* second = new GPen(2, nullptr, 0);
  bundle.SetPen(second);
  ASSERT_EQ(bundle.GetCount(), 1u);
  EXPECT_EQ(bundle.GetPen(), second);
  EXPECT_EQ(bundle.GetPen()->GetKey(), keys::bundle::kPen);
  bundle.SetPen(new GPen(2, nullptr, 0));  // equal: deleted, the second pen stays
  EXPECT_EQ(bundle.GetPen(), second);
  EXPECT_EQ(bundle.GetCount(), 1u);
  // Any pen kind goes to the pen slot, so no pen replaces a pen.
  bundle.SetPen(new GNoPen);
  EXPECT_TRUE(IsA<GNoPen>(bundle.GetPen()));
  EXPECT_EQ(bundle.GetCount(), 1u);
}

TEST(GraphicBundle, EmptySlotsAnswerNull) {
  GGraphicBundle bundle;
  EXPECT_EQ(bundle.GetBrush(), nullptr);
  EXPECT_EQ(bundle.GetClip(), nullptr);
  EXPECT_EQ(bundle.TakeClip(), nullptr);
  EXPECT_EQ(bundle.TakePen(), nullptr);
  EXPECT_EQ(bundle.TakeRasterOperation(), nullptr);
}

TEST(GraphicBundle, TakeDetachesOrCopiesASharedAttribute) {
  GGraphicBundle first;
  GClipToSingleRectangle* clip = new GClipToSingleRectangle(GRect{1, 2, 3, 4}, kClipInside, kClipFillWinding);
  first.SetClip(clip);
  {
    GGraphicBundle second(first);  // shares the clip
    std::unique_ptr<GClip> taken(second.TakeClip());
    ASSERT_TRUE(taken);
    EXPECT_NE(taken.get(), clip);  // a copy: the first bundle still holds the clip
    EXPECT_TRUE(taken->IsEqualTo(clip));
    EXPECT_EQ(second.GetClip(), nullptr);
    EXPECT_EQ(first.GetClip(), clip);
  }
  std::unique_ptr<GClip> taken(first.TakeClip());
  EXPECT_EQ(taken.get(), clip);  // nobody else holds it: the attribute itself
  EXPECT_EQ(first.GetCount(), 0u);
}

TEST(GraphicBundle, SavedAndRestoredKeepsKeyAndAttributes) {
  GGraphicBundle bundle;
  bundle.SetPen(new GPen(4, nullptr, 0));
  bundle.SetFillMode(new GFillMode(kFillWinding, 0));
  for (const auto& back : roundtrip::ThroughEveryForm(bundle)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKey(), keys::peripheral::kGraphicsState);
    ASSERT_EQ(back->GetCount(), 2u);
    EXPECT_EQ(back->GetPen()->GetWidth(), 4);
    EXPECT_EQ(back->GetFillMode()->GetMode(), kFillWinding);
  }
  const GState plain(bundle);  // the same attributes as a plain state
  EXPECT_EQ(bundle.binaryStoreSize(), plain.binaryStoreSize() + 4);
}

// A bundle carried by a graphic merges attribute by attribute into the stage's graphics state.
// The transform comes last in the bundle but goes out first, and every other attribute of the
// state goes out after it, the unchanged pen included; the drawing comes last.
TEST(GraphicBundle, MergeSendsTheTransformFirst) {
  DrawingRecorder stage;
  GState* graphics = stage.GetStateFor(keys::peripheral::kGraphicsState);
  graphics->AddChild(new GPen(1, nullptr, keys::bundle::kPen));
  static_cast<GAttribute*>(graphics->ChildAt(0))->SetChanged(0);

  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetBrush(new GBrush(nullptr, 0));
  bundle->AddChild(new GTransformAttribute(0, GPoint16{10, 20}, GRealPoint(2, 2)));
  GCountedHandle command(new GRectangleGraphic(GRect{0, 0, 5, 5}, bundle));
  stage.ProcessCommand(static_cast<GCommand*>(command.Get()));
  EXPECT_EQ(stage.handlers, (std::vector<std::string>{"SetTransform", "SetPen", "SetBrush", "DrawRectangle"}));
  // Merged, not nested: the state holds the attributes, never the bundle itself.
  EXPECT_EQ(graphics->FindByClassId(GGraphicBundleId), nullptr);
  EXPECT_EQ(graphics->GetCount(), 3u);

  // The same bundle again changes nothing: only the drawing.
  stage.handlers.clear();
  GGraphicBundle* again = new GGraphicBundle;
  again->SetBrush(new GBrush(nullptr, 0));
  GCountedHandle repeat(new GRectangleGraphic(GRect{0, 0, 5, 5}, again));
  stage.ProcessCommand(static_cast<GCommand*>(repeat.Get()));
  EXPECT_EQ(stage.handlers, (std::vector<std::string>{"DrawRectangle"}));
}

}  // namespace
