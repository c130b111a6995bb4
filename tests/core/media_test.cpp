// Media: derived geometry, equality, the handler, and the stored form.
#include "engine/core/media.h"
#include "tests/core/paperio.h"
#include "tests/core/paperperiph.h"

#include <gtest/gtest.h>

namespace {

using namespace paperio;

// Letter at 600 dpi with margins of 100 dots left and right, 150 top and bottom.
GMedia letter600() {
  return GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600, kMediaKey,
                7, "aux", "Plain");
}

TEST(Media, DefaultsAndDerivedGeometry) {
  GMedia plain;
  EXPECT_EQ(plain.GetKey(), 190);
  EXPECT_EQ(plain.GetResolutionX(), 600);
  EXPECT_EQ(plain.GetResolutionY(), 600);
  EXPECT_EQ(plain.GetPaperId(), 0);
  EXPECT_EQ(plain.GetName(), RWCString(""));

  GMedia media = letter600();
  GRect rect = media.GetPrintableRect();
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 150);
  EXPECT_EQ(rect.right, 5000);
  EXPECT_EQ(rect.bottom, 6450);
  EXPECT_EQ(media.GetPrintableEnd().x, 5000);
  EXPECT_EQ(media.GetPrintableEnd().y, 6450);
  EXPECT_EQ(media.GetRightBottomMargins().x, 100);
  EXPECT_EQ(media.GetRightBottomMargins().y, 150);
  EXPECT_EQ(media.GetAuxId(), 7);
  EXPECT_EQ(media.GetAuxText(), RWCString("aux"));
  EXPECT_EQ(media.GetMediaType(), RWCString("Plain"));
}

TEST(Media, NullTextsAreEmpty) {
  GMedia media("A4", GPoint16{4960, 7016}, GPoint16{4760, 6816}, GPoint16{100, 100}, 90, 9, 600, 600, kMediaKey, 0,
               nullptr, nullptr);
  EXPECT_EQ(media.GetAuxText().length(), 0u);
  EXPECT_EQ(media.GetMediaType().length(), 0u);
}

TEST(Media, EqualityComparesEveryField) {
  const GMedia base = letter600();
  struct Case {
    const char* name;
    GMedia other;
  };
  auto with = [&](void (*change)(GMedia&)) {
    GMedia m = base;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"name", GMedia("Legal", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600,
                      kMediaKey, 7, "aux", "Plain")},
      {"paper size", GMedia("Letter", GPoint16{5101, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600,
                            600, kMediaKey, 7, "aux", "Plain")},
      {"printable size", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6301}, GPoint16{100, 150}, 0, 1, 600,
                                600, kMediaKey, 7, "aux", "Plain")},
      {"origin", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{101, 150}, 0, 1, 600, 600,
                        kMediaKey, 7, "aux", "Plain")},
      {"orientation", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 90, 1, 600,
                             600, kMediaKey, 7, "aux", "Plain")},
      {"resolution x", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 300,
                              600, kMediaKey, 7, "aux", "Plain")},
      {"resolution y", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600,
                              300, kMediaKey, 7, "aux", "Plain")},
      {"key", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600, 259,
                     7, "aux", "Plain")},
      {"aux id", with([](GMedia& m) { m.SetAuxId(8); })},
      {"aux text", with([](GMedia& m) { m.SetAuxText("other"); })},
      {"media type", with([](GMedia& m) { m.SetMediaType("Bond"); })},
      {"paper code", with([](GMedia& m) { m.SetPaperId(2); })},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(base.IsEqualTo(&c.other)) << c.name;
    EXPECT_FALSE(c.other.IsEqualTo(&base)) << c.name;
  }
  GMedia same = base;
  same.SetChanged(0);  // the changed flag takes no part
  EXPECT_TRUE(base.IsEqualTo(&same));
  EXPECT_EQ(same.GetSerial(), base.GetSerial());
}

TEST(Media, SendToHandlerCallsSetMediaAndKeepsTheFlag) {
  PaperHandlerPeripheral handler;
  handler.answer = 6;
  GMedia media = letter600();
  EXPECT_EQ(media.SendToHandler(&handler), 6);
  EXPECT_EQ(handler.lastMedia, &media);
  EXPECT_EQ(handler.operations, std::vector<std::string>{"SetMedia"});
  EXPECT_EQ(media.IsChanged(), 1);
}

TEST(Media, StoredFields) {
  GMedia media("A", GPoint16{-1, 2}, GPoint16{3, 4}, GPoint16{5, 6}, 270, -3, 300, 0x1234, 9, 0xBEEF, "x", "yz");
  media.SetSerial(4);
  Bytes expected;
  PutAttributePart(expected, 9, 4, 1);
  Put32(expected, 1);
  PutString(expected, "A");
  for (uint16_t v : {0xFFFF, 2, 3, 4, 5, 6}) Put16(expected, v);
  Put32(expected, 270);
  Put16(expected, 300);
  Put16(expected, 0x1234);
  Put16(expected, 0xBEEF);
  PutString(expected, "x");
  PutString(expected, "yz");
  Put16(expected, 0xFFFD);
  EXPECT_EQ(GutsOf(media), expected);
}

TEST(Media, RoundTripAndOtherVersion) {
  GMedia media = letter600();
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GMedia> back = RoundTrip<GMedia>(media, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&media)) << FormName(form);
  }
  GMedia kept = letter600();
  Bytes stored;
  PutAttributePart(stored, 190, 0, 1);
  Put32(stored, 2);
  EXPECT_TRUE(ReadGutsInto(kept, stored));
  EXPECT_TRUE(kept.IsEqualTo(&media));
}

}  // namespace
