// A PCL 5e generator in a started job and page on a capturing channel, for the raster, pattern
// and fill tests; bitmaps and paints made from hand-written rows.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/raster_paint.h"
#include "engine/pcl5e/pcl_pattern.h"
#include "engine/pcl5e/pcl_raster.h"
#include "engine/services/memory_channel.h"
#include "tests/pcl5e/pcl5e_rig.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <string>

class PclRasterRig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  // A generator over the configuration (the rig's when null), its job started and a Letter
  // page begun; the bytes so far are dropped.
  void Begin(GState* document = nullptr, GConfiguration* configuration = nullptr) {
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, configuration ? configuration : MakePcl5eConfiguration(),
                            keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    GDocumentStart* start = document ? new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document)
                                     : new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    start->SetChannel(&channel_);
    Send(start);
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    Send(new GPageStart(page, 0));
    Take();
  }
  void Send(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(generator_->ProcessCommand(command));
    ASSERT_FALSE(IsA<GErrorCommand>(answer.Get()));
  }
  // The bytes written since the last call.
  std::string Take() {
    generator_->Flush();
    std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    return bytes;
  }

  // A one-bit image of the rows (each row the same number of bytes), palette index 0 black and
  // 1 white as screen images have it.
  static GBitmap OneBit(int16_t width, int16_t height, const bitmapfix::Bytes& rows) {
    GBitmapDescription d = bitmapfix::Describe(1, 1, width, height, 1, rows);
    d.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
    return GBitmap(d);
  }
  static GColorPaint* Colour(uint8_t red, uint8_t green, uint8_t blue) {
    return new GColorPaint(new GRGBColor(red, green, blue, 255));
  }

  GMemoryChannel channel_;
  GPcl5e* generator_ = nullptr;
  GCountedHandle holder_;
};
