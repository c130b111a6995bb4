// Tagged settings stream, writing: the signature, the record of each attribute type in both
// forms, and back-patched lengths, also when a record fails.  Every expected byte is written
// out by hand from the record layouts.
#include "tests/core/settings_io.h"

#include "engine/core/custom_size.h"
#include "engine/core/display_string.h"
#include "engine/core/form_tray.h"
#include "engine/core/media_pool.h"
#include "engine/core/range_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"

#include <gtest/gtest.h>

#include <functional>

using namespace settingsio;

namespace {

TEST(SettingsWriteTest, CompactGoldenVector) {
  std::unique_ptr<GAttributeComposite> tree(C(360, {V(5, 1)}));
  int result = 0;
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact, &result);
  Bytes expected = Concat({Signature(), {0x01, 0x01, 0x00, 0x68, 0x01, 0x07, 0x00, 0x6F, 0x05, 0x00, 0x00}});
  EXPECT_EQ(1, result);
  EXPECT_EQ(31u, bytes.size());
  EXPECT_EQ(expected, bytes);
}

// A settings composite 360 holding a value outside 0..20, a string, a range and a nested state;
// the length fields sit at offsets 29 and 74.
TEST(SettingsWriteTest, WideHandDerivedVector) {
  std::unique_ptr<GAttributeComposite> tree(
      C(360, {V(7, 21), S(9, "A4"), new GRangeAttribute(1, 10, 1, 5, 12), State(362, {V(40, 0)})}));
  int result = 0;
  Bytes bytes = WriteSettings(tree.get(), kSettingsWide, &result);
  Bytes expected =
      Concat({Signature(),
              {0x01, 0x01, 0x00, 0x00, 0x00, 0x68, 0x01, 0x00, 0x00, 0x37, 0x00},
              {0x03, 0x07, 0x00, 0x00, 0x00, 0x15, 0x00},
              {0x07, 0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 'A', '4', 0x00},
              {0x05, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x05, 0x00},
              {0x02, 0x01, 0x00, 0x00, 0x00, 0x6A, 0x01, 0x00, 0x00, 0x09, 0x00},
              {0x6E, 0x28, 0x00, 0x00, 0x00, 0x00},
              {0x00}});
  EXPECT_EQ(1, result);
  EXPECT_EQ(83u, bytes.size());
  EXPECT_EQ(expected, bytes);
}

struct RecordCase {
  const char* name;
  std::function<MPersistentObject*()> make;
  Bytes record;  // the child's record in the compact form
};

MPersistentObject* FormToTray() {
  GFormToTrayDatabase* database = new GFormToTrayDatabase(510);
  database->SetAssignment(2, 9, 11913);
  return database;
}

// One child inside composite 360 in the compact form: the stream is the header of 360, the
// record, and the end byte; the length is the record's size + 4.
TEST(SettingsWriteTest, CompactRecordOfEachType) {
  const RecordCase cases[] = {
      {"value 21", [] { return V(5, 21); }, {0x03, 0x05, 0x00, 0x15, 0x00}},
      {"value -1", [] { return V(5, -1); }, {0x03, 0x05, 0x00, 0xFF, 0xFF}},
      {"value 20", [] { return V(5, 20); }, {0x82, 0x05, 0x00}},
      {"value 0", [] { return V(5, 0); }, {0x6E, 0x05, 0x00}},
      {"empty string", [] { return S(9, ""); }, {0x07, 0x09, 0x00, 0x01, 0x00, 0x00}},
      {"string", [] { return S(9, "Hi"); }, {0x07, 0x09, 0x00, 0x03, 0x00, 'H', 'i', 0x00}},
      {"key cut to 16 bits", [] { return V(0x4000005C, 3); }, {0x71, 0x5C, 0x00}},
      {"range",
       [] { return new GRangeAttribute(1, 10, 1, 5, 12); },
       {0x05, 0x01, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x05, 0x00}},
      {"tintwise",
       [] { return new GTintwiseAttribute(4, 1, 2, 3, 4, 5, 6); },
       {0x04, 0x01, 0x00, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
      {"display string",
       [] { return new GDisplayStringAttribute(6, 7, "T", "M"); },
       {0x06, 0x01, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        'T',  0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'M'}},
      {"custom size",
       [] { return new GCustomMediaSize(3, RWCString(), 1, 16, 32, 0x40000019); },
       {0x0B, 0x01, 0x00, 0x19, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}},
      {"form-to-tray database", FormToTray, {0x08, 0x01, 0x00, 0xFE, 0x01, 0x89, 0x2E, 0x00, 0x00, 0x0A, 0x01,
                                             0x00, 0x00, 0x00, 0x02, 0x00, 0x89, 0x2E, 0x09, 0x00, 0x00}},
      {"media pool as an enumeration",
       [] { return new GMediaPool(77); },
       {0x09, 0x01, 0x00, 0x4D, 0x00, 0x04, 0x00, 0x00}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GAttributeComposite> tree(C(360, {c.make()}));
    int result = 0;
    Bytes bytes = WriteSettings(tree.get(), kSettingsCompact, &result);
    uint16_t length = static_cast<uint16_t>(c.record.size() + 4);
    Bytes expected = Concat({Signature(),
                             {0x01, 0x01, 0x00, 0x68, 0x01},
                             {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8)},
                             c.record,
                             {0x00}});
    EXPECT_EQ(1, result);
    EXPECT_EQ(expected, bytes);
  }
}

TEST(SettingsWriteTest, NullTreeIsTheSignatureAlone) {
  int result = 0;
  EXPECT_EQ(Signature(), WriteSettings(nullptr, kSettingsWide, &result));
  EXPECT_EQ(1, result);
}

TEST(SettingsWriteTest, UnknownModeWritesNothing) {
  std::unique_ptr<GAttributeComposite> tree(C(360, {V(5, 1)}));
  int result = 1;
  EXPECT_TRUE(WriteSettings(tree.get(), 2, &result).empty());
  EXPECT_EQ(0, result);
}

// A 32-bit value has no record: writing stops there, and every open composite is still closed
// by its length and end byte.
TEST(SettingsWriteTest, ObjectWithoutRecordStopsAndClosesTheComposites) {
  std::unique_ptr<GAttributeComposite> tree(
      C(360, {V(5, 1), C(362, {new GValue32Attribute(70000, 8), V(6, 2)}), V(7, 3)}));
  int result = 1;
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact, &result);
  Bytes expected = Concat({Signature(),
                           {0x01, 0x01, 0x00, 0x68, 0x01, 0x0F, 0x00},
                           {0x6F, 0x05, 0x00},
                           {0x01, 0x01, 0x00, 0x6A, 0x01, 0x04, 0x00, 0x00},
                           {0x00}});
  EXPECT_EQ(0, result);
  EXPECT_EQ(expected, bytes);
}

TEST(SettingsWriteTest, RootWithoutCompositeRecordWritesOnlyTheSignature) {
  std::unique_ptr<MPersistentObject> leaf(V(5, 1));
  int result = 1;
  EXPECT_EQ(Signature(), WriteSettings(leaf.get(), kSettingsCompact, &result));
  EXPECT_EQ(0, result);
}

// A composite whose children need more than the 16-bit length can say is reported as not
// written rather than left for a reader to skip by a wrong length.
TEST(SettingsWriteTest, RecordLongerThanItsLengthFieldFails) {
  std::unique_ptr<GAttributeComposite> tree(C(360, {}));
  for (int i = 0; i < 22000; ++i) tree->AddChild(V(i, 1));  // 3 bytes each
  int result = 1;
  WriteSettings(tree.get(), kSettingsCompact, &result);
  EXPECT_EQ(0, result);
}

TEST(SettingsWriteTest, FullBufferFails) {
  std::unique_ptr<GAttributeComposite> tree(C(360, {V(5, 1)}));
  std::vector<char> memory(25);
  GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
  GSettingsStreamer streamer;
  EXPECT_EQ(0, streamer.Write(tree.get(), *wrapper.GetStream(), wrapper, kSettingsCompact));
}

}  // namespace
