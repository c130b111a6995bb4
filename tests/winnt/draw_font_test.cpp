// The driver's per-font record: made once, refreshed, and freed without touching GDI's file.
#include <gtest/gtest.h>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_memory.h"
#include "winnt/ddi_draw_font.h"

namespace {

TEST(FontConsumer, DestroyFreesOnlyWhatTheDriverAllocated) {
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, 0);
  ASSERT_NE(font, nullptr);
  size_t before = EngHostLiveAllocations();
  GFontConsumer* record = AttachFontConsumer(font);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(font->pvConsumer, record);
  EXPECT_EQ(record->variants[19].flags, 1u);
  ULONG size = 0;
  PVOID file = FONTOBJ_pvTrueTypeFontFile(font, &size);
  EXPECT_EQ(record->trueTypeFile, file);
  EXPECT_EQ(record->trueTypeFileSize, size);
  EXPECT_EQ(AttachFontConsumer(font), record);  // one record a font
  record->glyphSet = EngAllocMem(0, 64, 0x74736574);

  DestroyFontConsumer(font);
  EXPECT_EQ(font->pvConsumer, nullptr);
  EXPECT_EQ(EngHostLiveAllocations(), before);
  // GDI's file is still there to read.
  EXPECT_EQ(static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size))[1], 1);
  DestroyFontConsumer(font);  // nothing left: nothing happens
  EngHostDeleteFont(font);
}

TEST(FontConsumer, OutOfMemoryLeavesTheFontAlone) {
  FONTOBJ font{};
  EngHostInjectAllocFailures(0, 1);
  EXPECT_EQ(AttachFontConsumer(&font), nullptr);
  EngHostClearAllocFailures();
  EXPECT_EQ(font.pvConsumer, nullptr);
}

}  // namespace
