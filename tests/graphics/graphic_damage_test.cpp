// Damaged records of the graphic and clip classes, as a spooled page or a driver data file
// might hold them: every cut fails the restore, and every overwritten byte either fails it or
// gives an object that saves and restores again to an equal one.  Run under the sanitizers,
// this also shows that no record makes a restore read out of bounds.
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using roundtrip::Bytes;

std::vector<std::unique_ptr<MPersistentObject>> Samples() {
  const Points points = {{-1, 2}, {300, -400}, {5, 6}, {7, 8}};
  std::vector<std::unique_ptr<MPersistentObject>> all;
  all.emplace_back(new GRectangleGraphic(GRect{1, 2, 3, 4}));
  all.emplace_back(new GPolygonGraphic(OwningList(points)));
  all.emplace_back(new GPolyBezierGraphic(OwningList(points)));
  GPathGraphic* path = new GPathGraphic;
  path->AddChild(new GPolyLineGraphic(OwningList(points)));
  path->AddChild(new GEllipseGraphic(GRect{0, 0, 9, 9}, 1));
  all.emplace_back(path);
  all.emplace_back(new GClipToPath(static_cast<GPathGraphic*>(path->copy()), 0, 0, 177));
  all.emplace_back(new GClipToRectangle(std::vector<GRect>{{0, 0, 5, 5}, {-3, 2, 4, 9}}, 0, 0, 177));
  all.emplace_back(new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 0, 177));
  all.emplace_back(new GClipToPage);
  return all;
}

TEST(DamagedGraphicRecords, EveryCutFails) {
  for (const auto& sample : Samples()) {
    const Bytes whole = roundtrip::SaveBinary(sample.get());
    for (size_t length = 0; length < whole.size(); ++length) {
      bool failed = false;
      auto back = roundtrip::RestoreBinary<MPersistentObject>(Bytes(whole.begin(), whole.begin() + length), &failed);
      EXPECT_TRUE(failed) << sample->isA() << " cut at " << length;
      EXPECT_FALSE(back) << sample->isA() << " cut at " << length;
    }
  }
}

TEST(DamagedGraphicRecords, OverwrittenBytesFailOrRestoreConsistently) {
  for (const auto& sample : Samples()) {
    const Bytes whole = roundtrip::SaveBinary(sample.get());
    for (size_t at = 0; at < whole.size(); ++at) {
      for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
        Bytes damaged = whole;
        damaged[at] = value;
        bool failed = true;
        auto back = roundtrip::RestoreBinary<MPersistentObject>(damaged, &failed);
        if (failed) {
          EXPECT_FALSE(back);
          continue;
        }
        ASSERT_TRUE(back) << sample->isA() << " at " << at;
        auto again = roundtrip::ThroughBinary(*back);
        ASSERT_TRUE(again) << sample->isA() << " at " << at;
        EXPECT_TRUE(again->IsEqualTo(back.get())) << sample->isA() << " at " << at << " = " << int(value);
      }
    }
  }
}

}  // namespace
