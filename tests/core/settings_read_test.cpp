// Tagged settings stream, reading: the merge into the device's defaults, and damaged streams,
// which stop cleanly with the defaults filling in.
#include "tests/core/settings_io.h"

#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/range_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace settingsio;

namespace {

// Gives the settings reader a stream and compares the tree it returns, mostly as text, with the
// expected merge of stream and device defaults. Streams come either from a tree passed through
// WriteSettings or, for damaged input, from bytes laid out by hand. In a merged composite the
// accepted stream items come first, in stream order, and the defaults they did not cover follow in
// their own order, so the expected strings check order as well as values. ReadSettings uses a new
// streamer for each call because a streamer keeps the defaults of its first read.
GAttributeComposite* MergeDefaults() {
  return C(360, {V(5, 1), S(9, "x"), V(365, 0), V(283, 0), C(378, {V(11, 0)}), C(276, {V(12, 0)}), C(63, {V(13, 3)}),
                 C(701, {S(14, "a")})});
}

// The outer key 0 is lost, since DeviceDouble moves just the children into the printer's
// configuration. Item 1=3 of composite 375 turns up in the reference tree as C0 under 0x4000005C,
// next to an added 376.
GAttributeComposite* PrinterAttributes() { return C(0, {C(375, {V(1, 3)})}); }

// The defaults the streamer adds under 378 and 276, as the merge supplies them when the
// stream lacks the whole composite.
const std::string kFonts =
    "C380{384=\"\",385=\"\",386=\"Arial\",387=0,388=0,389=0,390=20,392=0,393=0,394=0,396=0,397=0,403=0,"
    "398=0,399=0,400=0}";
const std::string k378 = "C378{11=0," + kFonts + "}";
// 1073741849 is 0x40000019, the key of the job's custom size, here with empty contents.
const std::string k276 = "C276{12=0,1073741849:c(0,\"\",0,0,0)}";
const std::string kCompactTail = k378 + "," + k276 + ",C63{13=3},C701{14=\"a\"}";
// 365 and 283 stand before 378 in MergeDefaults, so the wide form supplies them ahead of the
// compact tail. The compact form leaves them out.
const std::string kWideTail = "365=0,283=0," + kCompactTail;

struct MergeCase {
  const char* name;
  int mode;
  // A maker and not a tree, so the table owns no raw pointers and each row builds its tree when it
  // runs.
  std::function<MPersistentObject*()> stream;  // the tree written into the stream
  std::string expected;
};

// Each row writes its tree and reads it back in the same mode against MergeDefaults.
TEST(SettingsReadTest, MergeRules) {
  const MergeCase cases[] = {
      {"unknown key dropped", kSettingsCompact,
       [] {
         // 5 is among the defaults, so 2 replaces 1. 77 is not and leaves no trace.
         return C(360, {V(5, 2), V(77, 4)});
       },
       "C360{5=2,9=\"x\"," + kCompactTail + "}"},
      {"known key of another type dropped, its default supplied", kSettingsCompact, [] { return C(360, {S(5, "s")}); },
       "C360{5=1,9=\"x\"," + kCompactTail + "}"},
      {"missing defaults supplied in their order", kSettingsWide, [] { return C(360, {S(9, "y")}); },
       "C360{9=\"y\",5=1," + kWideTail + "}"},
      {"compact: printer-wide items neither read nor supplied", kSettingsCompact,
       [] {
         // 365 and 283 do exist in the defaults, so their absence from the result comes from the
         // compact mode. 366 and 368 are in neither the defaults nor the result.
         return C(360, {V(365, 7), V(283, 7), V(366, 7), V(368, 7)});
       },
       "C360{5=1,9=\"x\"," + kCompactTail + "}"},
      {"wide: printer-wide items read", kSettingsWide,
       [] {
         // Taken from the stream, the two items move to the front and are not supplied a second
         // time, hence the compact tail after them.
         return C(360, {V(365, 7), V(283, 7)});
       },
       "C360{365=7,283=7,5=1,9=\"x\"," + kCompactTail + "}"},
      {"font substitution and job custom size not supplied", kSettingsWide,
       [] {
         // With 378 and 276 present in the stream, the children the streamer adds to the defaults,
         // 380 and 0x40000019, stay away. They appear when the whole composite is missing, as in
         // k378 and k276.
         return C(360, {C(378, {V(11, 4)}), C(276, {V(12, 4)})});
       },
       "C360{C378{11=4},C276{12=4},5=1,9=\"x\",365=0,283=0,C63{13=3},C701{14=\"a\"}}"},
      {"job custom size read", kSettingsWide,
       [] { return C(360, {C(276, {new GCustomMediaSize(5, "Mine", 1, 100, 200, 0x40000019)})}); },
       "C360{C276{1073741849:c(5,\"Mine\",1,100,200),12=0},5=1,9=\"x\",365=0,283=0," + k378 +
           ",C63{13=3},C701{14=\"a\"}}"},
      {"composite 63 takes nothing from the stream", kSettingsWide,
       [] {
         // 13 is a known key, yet its 9 loses to the default 3. The composite itself still takes
         // its place from the stream, at the front.
         return C(360, {C(63, {V(13, 9), V(14, 1)})});
       },
       "C360{C63{13=3},5=1,9=\"x\",365=0,283=0," + k378 + "," + k276 + ",C701{14=\"a\"}}"},
      {"composite 701 takes any string", kSettingsWide,
       [] {
         // The string 99 is kept although the defaults lack it, while the number 98 is dropped.
         // The default string 14 is then supplied behind it.
         return C(360, {C(701, {S(99, "z"), V(98, 1)})});
       },
       "C360{C701{99=\"z\",14=\"a\"},5=1,9=\"x\",365=0,283=0," + k378 + "," + k276 + ",C63{13=3}}"},
      {"key 0x0A5B1718 always read", kSettingsWide, [] { return C(360, {V(0x0A5B1718, 5)}); },
       "C360{173741848=5,5=1,9=\"x\"," + kWideTail + "}"},
      {"compact: keys cut to 16 bits", kSettingsCompact, [] { return C(360, {V(0x10005, 3)}); },
       "C360{5=3,9=\"x\"," + kCompactTail + "}"},
      {"compact: key 0x0A5B1718 cut to an unknown key", kSettingsCompact, [] { return C(360, {V(0x0A5B1718, 5)}); },
       "C360{5=1,9=\"x\"," + kCompactTail + "}"},
      {"compact: 0x4000005C comes back as 92, which the defaults lack", kSettingsCompact,
       [] { return C(0x4000005C, {C(0, {V(1, 4)})}); }, "null"},
      {"wide: printer options under 0x4000005C", kSettingsWide, [] { return C(0x4000005C, {C(0, {V(1, 4)})}); },
       "C1073741916{C0{1=4,376=\"\"}}"},
      {"a nested composite the defaults lack ends its parent's record", kSettingsWide,
       [] {
         // Item 5 precedes the unknown composite and is kept. Item 9 follows it, so its "y" is
         // lost and the default "x" returns.
         return C(360, {V(5, 2), C(999, {V(1, 1)}), S(9, "y")});
       },
       "C360{5=2,9=\"x\"," + kWideTail + "}"},
      {"a state comes back as a state", kSettingsWide, [] { return C(360, {State(63, {})}); },
       "C360{5=1,9=\"x\"," + kWideTail + "}"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The printer attributes give the rows under 0x4000005C something to merge with.
    DeviceDouble device(MergeDefaults, PrinterAttributes());
    std::unique_ptr<MPersistentObject> tree(c.stream());
    int written = 0;
    // Both directions need the same mode, because the field widths differ. Compact keeps 16 bits
    // of a key: 0x10005 goes out as 5, and 0x0A5B1718 as 0x1718, which is 5912 and not among the
    // defaults.
    Bytes bytes = WriteSettings(tree.get(), c.mode, &written);
    // A failed write ends the whole test, while a wrong merge below is reported and the next row
    // still runs.
    ASSERT_EQ(1, written);
    EXPECT_EQ(c.expected, Describe(ReadSettings(bytes, device, c.mode).get()));
  }
}

TEST(SettingsReadTest, StateRecordMergesIntoAState) {
  DeviceDouble device([] { return C(360, {State(362, {V(5, 0), V(6, 0)})}); });
  std::unique_ptr<MPersistentObject> tree(C(360, {State(362, {V(6, 4)})}));
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact);
  // Item 6 leads because it came from the stream; 5 is filled in behind it although the defaults
  // list it first.
  EXPECT_EQ("C360{S362{6=4,5=0}}", Describe(ReadSettings(bytes, device, kSettingsCompact).get()));
}

// The compact form keeps the low 16 bits of a key: 0x4000005C comes back as 92.
TEST(SettingsReadTest, CompactKeyComesBackZeroExtended) {
  // With both keys among the defaults the result shows where the value lands: 3 goes to 92, and
  // the full key, 1073741916 in decimal, keeps its default 0.
  DeviceDouble device([] { return C(360, {V(92, 0), V(0x4000005C, 0)}); });
  std::unique_ptr<MPersistentObject> tree(C(360, {V(0x4000005C, 3)}));
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact);
  EXPECT_EQ("C360{92=3,1073741916=0}", Describe(ReadSettings(bytes, device, kSettingsCompact).get()));
}

// Makes enumeration 700 with the values 1, 2 and 3, and takes the current choice as an index from
// 0.
GEnumAttribute* Choices(int current) {
  GEnumAttribute* choices = new GEnumAttribute(700);
  for (int16_t v = 1; v <= 3; ++v) choices->AddChild(V(0, v));
  GValueAttribute wanted(static_cast<int16_t>(current + 1), 0);
  choices->SetCurrent(&wanted);
  return choices;
}

// The stream keeps no current choice: the first choice read becomes current.
TEST(SettingsReadTest, EnumerationComesBackWithItsFirstChoiceCurrent) {
  // The defaults have index 2 current and the written tree index 1, so a result of 0 can come from
  // neither of them.
  DeviceDouble device([] { return C(360, {Choices(2)}); });
  std::unique_ptr<MPersistentObject> tree(C(360, {Choices(1)}));
  // Confirms that the written tree really has its second choice current; otherwise the check after
  // reading would prove little.
  EXPECT_EQ("C360{E700[1]{0=1,0=2,0=3}}", Describe(tree.get()));
  Bytes bytes = WriteSettings(tree.get(), kSettingsWide);
  EXPECT_EQ("C360{E700[0]{0=1,0=2,0=3}}", Describe(ReadSettings(bytes, device, kSettingsWide).get()));
}

TEST(SettingsReadTest, UnknownModeReadsNothing) {
  DeviceDouble device(MergeDefaults);
  std::unique_ptr<MPersistentObject> tree(C(360, {V(5, 2)}));
  // The bytes are a valid compact stream, so the null result comes from the mode alone.
  EXPECT_EQ(nullptr, ReadSettings(WriteSettings(tree.get(), kSettingsCompact), device, 2));
}

// The first read's device gives the defaults for every later read of the same streamer.
TEST(SettingsReadTest, ReferenceTreeKeptAfterTheFirstRead) {
  // The stream carries just 6, which the first device lacks. Against its defaults 6 is dropped and
  // 5=0 supplied; had the second device been asked, the second pass would give C360{6=2}.
  DeviceDouble first([] { return C(360, {V(5, 0)}); });
  DeviceDouble second([] { return C(360, {V(6, 0)}); });
  std::unique_ptr<MPersistentObject> tree(C(360, {V(6, 2)}));
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact);
  // Must stay outside the loop, and ReadSettings cannot be used here, since it would start each
  // pass with a new streamer.
  GSettingsStreamer streamer;
  for (GSettingsSource* device : {static_cast<GSettingsSource*>(&first), static_cast<GSettingsSource*>(&second)}) {
    // A new wrapper per pass starts reading at the first byte again.
    GInputStreamWrapper wrapper(bytes.data(), bytes.size(), kStreamBinary);
    std::unique_ptr<MPersistentObject> read(streamer.Read(*wrapper.GetStream(), wrapper, device, kSettingsCompact));
    EXPECT_EQ("C360{5=0}", Describe(read.get()));
  }
}

TEST(SettingsReadTest, FirstReadNeedsADevice) {
  std::unique_ptr<MPersistentObject> tree(C(360, {V(5, 2)}));
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact);
  GInputStreamWrapper wrapper(bytes.data(), bytes.size(), kStreamBinary);
  GSettingsStreamer streamer;
  // Calls the streamer directly because ReadSettings takes the device by reference. With no
  // reference tree kept yet and no device to build one from, the read gives null.
  EXPECT_EQ(nullptr, streamer.Read(*wrapper.GetStream(), wrapper, nullptr, kSettingsCompact));
}

// A device without printer options or font and size composites gives a reference tree of its
// default settings alone.
TEST(SettingsReadTest, DeviceWithoutPrinterAttributes) {
  DeviceDouble device([] { return C(360, {V(5, 0)}); });
  GSettingsStreamer streamer;
  ASSERT_EQ(1, streamer.BuildReferenceTree(&device));
  // The root has key 0 and holds the settings as its child; no 0x4000005C branch appears beside
  // them.
  EXPECT_EQ("C0{C360{5=0}}", Describe(streamer.GetReferenceTree()));
}

TEST(SettingsReadTest, ReferenceTreeFromTheDevice) {
  // 378 and 276 are left empty, so whatever the reference tree shows inside them was added by the
  // streamer.
  DeviceDouble device([] { return C(360, {C(378, {}), C(276, {})}); }, PrinterAttributes());
  GSettingsStreamer streamer;
  ASSERT_EQ(1, streamer.BuildReferenceTree(&device));
  EXPECT_EQ("C0{C360{C378{" + kFonts + "},C276{1073741849:c(0,\"\",0,0,0)}},C1073741916{C0{1=3,376=\"\"}}}",
            Describe(streamer.GetReferenceTree()));
}

// Damaged streams, all against the defaults 360{5=0, 9="x", 362{6=0}}.
GAttributeComposite* DamageDefaults() { return C(360, {V(5, 0), S(9, "x"), C(362, {V(6, 0)})}); }

// After the signature come tag 1 for a composite, version 1 and key 360 (0x0168), low byte first.
// The length is left to each row.
const Bytes kHeader = Concat({Signature(), {0x01, 0x01, 0x00, 0x68, 0x01}});
// The result when the outermost header is accepted but nothing after it is used.
const std::string kAllDefaults = "C360{5=0,9=\"x\",C362{6=0}}";

struct DamageCase {
  const char* name;
  // The whole stream in compact form, signature included.
  Bytes bytes;
  std::string expected;
};

// In most rows a two-byte length, child records and an end byte 0x00 follow kHeader. In the intact
// row the length 7 is the four bytes after the length field plus three; the inner record's 8 is
// likewise five plus three. Tag 0x6F with key 5 carries no value bytes and gives 5=1, so 5=1 in a
// result means the record was read.
TEST(SettingsReadTest, DamagedStreamsStopCleanly) {
  const DamageCase cases[] = {
      {"intact", Concat({kHeader, {0x07, 0x00, 0x6F, 0x05, 0x00, 0x00}}), "C360{5=1,9=\"x\",C362{6=0}}"},
      {"length beyond the data", Concat({kHeader, {0xFF, 0xFF, 0x6F, 0x05, 0x00, 0x00}}),
       "C360{5=1,9=\"x\",C362{6=0}}"},
      {"length zero", Concat({kHeader, {0x00, 0x00, 0x6F, 0x05, 0x00, 0x00}}), "C360{5=1,9=\"x\",C362{6=0}}"},
      {"no end byte", Concat({kHeader, {0x07, 0x00, 0x6F, 0x05, 0x00}}), "C360{5=1,9=\"x\",C362{6=0}}"},
      {"unused tag 13", Concat({kHeader, {0x07, 0x00, 0x0D, 0x05, 0x00, 0x00}}), kAllDefaults},
      {"tag 200", Concat({kHeader, {0x07, 0x00, 0xC8, 0x05, 0x00, 0x00}}), kAllDefaults},
      {"font lists inside a composite", Concat({kHeader, {0x07, 0x00, 0x0C, 0x01, 0x00, 0x00}}), kAllDefaults},
      {"font list record inside a composite", Concat({kHeader, {0x07, 0x00, 0x0E, 0x03, 0x00, 0x00}}), kAllDefaults},
      {"association record inside a composite", Concat({kHeader, {0x07, 0x00, 0x11, 0x01, 0x00, 0x00}}), kAllDefaults},
      {"tray association outside its database", Concat({kHeader, {0x07, 0x00, 0x0A, 0x01, 0x00, 0x00}}), kAllDefaults},
      {"value cut short", Concat({kHeader, {0x07, 0x00, 0x03, 0x05, 0x00, 0x01}}), kAllDefaults},
      {"string count beyond the data", Concat({kHeader, {0x0A, 0x00, 0x07, 0x09, 0x00, 0xFF, 0xFF, 'A', 0x00}}),
       kAllDefaults},
      {"kit string longer than the data",
       Concat({kHeader, {0x0E, 0x00, 0x06, 0x01, 0x00, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}}),
       kAllDefaults},
      {"range of another version",
       Concat(
           {kHeader, {0x11, 0x00, 0x05, 0x02, 0x00, 0x05, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00}}),
       kAllDefaults},
      {"tray association of another version",
       Concat({kHeader,
               {0x13, 0x00, 0x08, 0x01, 0x00, 0xFE, 0x01, 0x89, 0x2E, 0x00, 0x00, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00}}),
       kAllDefaults},
      // The nested record is skipped by its own length and the parent reads on.
      {"bad child of a nested record",
       Concat({kHeader,
               {0x13, 0x00, 0x01, 0x01, 0x00, 0x6A, 0x01, 0x08, 0x00, 0x0D, 0xAA, 0xBB, 0xCC, 0x00, 0x6F, 0x05, 0x00,
                0x00}}),
       "C360{C362{6=0},5=1,9=\"x\"}"},
      {"nested length beyond its parent",
       Concat({kHeader,
               {0x13, 0x00, 0x01, 0x01, 0x00, 0x6A, 0x01, 0xFF, 0xFF, 0x0D, 0xAA, 0xBB, 0xCC, 0x00, 0x6F, 0x05, 0x00,
                0x00}}),
       "C360{C362{6=0},5=0,9=\"x\"}"},
      {"signature too short",
       Concat({Bytes(19, 0x73), {0x01, 0x01, 0x00, 0x68, 0x01, 0x07, 0x00, 0x6F, 0x05, 0x00, 0x00}}), "null"},
      {"signature byte changed",
       Concat({Bytes(7, 0x73), {0x72}, Bytes(12, 0x73), {0x01, 0x01, 0x00, 0x68, 0x01, 0x07, 0x00, 0x00}}), "null"},
      {"signature alone", Signature(), "null"},
      {"header cut short", Concat({Signature(), {0x01, 0x01, 0x00, 0x68}}), "null"},
      {"outermost key the defaults lack", Concat({Signature(), {0x01, 0x01, 0x00, 0xE7, 0x03, 0x04, 0x00, 0x00}}),
       "null"},
      {"outermost unused tag", Concat({Signature(), {0x0D, 0x01, 0x00, 0x68, 0x01, 0x04, 0x00, 0x00}}), "null"},
      {"outermost end byte", Concat({Signature(), {0x00, 0x01, 0x00, 0x68, 0x01, 0x04, 0x00, 0x00}}), "null"},
      {"outermost font lists of version 2", Concat({Signature(), {0x0C, 0x02, 0x00, 0x9E, 0x01, 0x04, 0x00, 0x00}}),
       "null"},
      {"outermost mappings of version 0", Concat({Signature(), {0x10, 0x00, 0x00, 0xC2, 0x00, 0x04, 0x00, 0x00}}),
       "null"},
  };
  // The two nested rows differ just in the inner length. With 8 the reader lands on the 0x6F
  // record behind it and gives 5=1; with 0xFFFF that record is not reached and 5 keeps its default
  // 0.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceDouble device(DamageDefaults);
    // Describe turns a null pointer into "null", so refused headers and merged trees share this
    // one check.
    EXPECT_EQ(c.expected, Describe(ReadSettings(c.bytes, device, kSettingsCompact).get()));
  }
}

// A chain of composites deeper than the reader follows: the part below the limit comes from
// the defaults, and the stream's value at the bottom is not taken.
TEST(SettingsReadTest, NestingDeeperThanTheReaderFollows) {
  // Gives 41 composites, keys 1000 to 1040, below 360, with the single value in the innermost.
  constexpr int kDepth = 40;
  auto chain = [](int16_t bottom) {
    GAttributeComposite* node = C(1000 + kDepth, {V(1, bottom)});
    // Built from the inside out, because a composite takes its children when it is made.
    for (int level = kDepth - 1; level >= 0; --level) node = C(1000 + level, {node});
    return C(360, {node});
  };
  DeviceDouble device([&] { return chain(0); });
  std::unique_ptr<MPersistentObject> tree(chain(1));
  std::unique_ptr<MPersistentObject> defaults(chain(0));
  Bytes bytes = WriteSettings(tree.get(), kSettingsWide);
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, kSettingsWide);
  // The trees differ just in the bottom value, 1 in the stream and 0 in the defaults. Equality
  // therefore shows both that the 1 was not taken and that the chain came back at full depth.
  EXPECT_EQ(Describe(defaults.get()), Describe(read.get()));
}

// Keys and nesting must match SweepDefaults, so that a part cut from the stream has a default to
// replace it. The mix of numbers, a string and a range makes the cuts fall inside different kinds
// of record.
GAttributeComposite* SweepTree() {
  return C(360, {State(362, {V(5, 2), V(21, -3), S(9, "Letter"), new GRangeAttribute(1, 10, 1, 7, 12)}),
                 State(363, {V(40, 1), V(41, 301)}), C(377, {V(11, 1)})});
}

GAttributeComposite* SweepDefaults() {
  return C(360, {State(362, {V(5, 0), V(21, 0), S(9, "A4"), new GRangeAttribute(1, 10, 1, 5, 12)}),
                 State(363, {V(40, 0), V(41, 300)}), C(377, {V(11, 0)})});
}

// Lists keys and nesting without values. A cut changes which values come from the stream and so
// also the order of children; sorting removes that difference. The sort is by text, so state 362
// gives 362{12,21,5,9,}.
std::string Keys(const MPersistentObject* object) {
  if (!object) return "null";
  std::string text = std::to_string(object->GetKey());
  const GAttributeComposite* composite = DynCast<GAttributeComposite>(object);
  if (!composite) return text;
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < composite->Children().Count(); ++i) keys.push_back(Keys(composite->ChildAt(i)));
  std::sort(keys.begin(), keys.end());
  text += "{";
  for (const std::string& key : keys) text += key + ",";
  return text + "}";
}

// Every cut of a stream: null until the outermost header is whole, then a tree with every
// default present.
TEST(SettingsReadTest, EveryTruncationFillsInTheDefaults) {
  std::unique_ptr<MPersistentObject> tree(SweepTree());
  std::unique_ptr<MPersistentObject> defaults(SweepDefaults());
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    Bytes bytes = WriteSettings(tree.get(), mode);
    // The signature, one tag byte, then version, key and length: 2+2+2 bytes in the compact form,
    // 4+4+2 in the wide one. With a signature of 20 bytes that makes 27 and 31.
    size_t header = kSettingsSignatureLength + 1 + (mode == kSettingsCompact ? 6 : 10);
    for (size_t size = 0; size < bytes.size(); ++size) {
      SCOPED_TRACE(size);
      DeviceDouble device(SweepDefaults);
      Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
      std::unique_ptr<MPersistentObject> read = ReadSettings(cut, device, mode);
      // A cut exactly at the header's end already gives a tree, made of defaults alone.
      if (size < header) {
        EXPECT_EQ(nullptr, read);
        continue;
      }
      // Keys gives "null" for a missing tree, so a null read fails here without being
      // dereferenced.
      EXPECT_EQ(Keys(defaults.get()), Keys(read.get()));
    }
  }
}

// Each byte past the outermost header set to 0x00, 0xFF and 0x6E in turn: the result is the
// settings composite, whatever it holds.
TEST(SettingsReadTest, ChangedBytesKeepTheOutermostComposite) {
  std::unique_ptr<MPersistentObject> tree(SweepTree());
  Bytes bytes = WriteSettings(tree.get(), kSettingsCompact);
  // Starts just past tag, version and key, so the two bytes of the outermost length are changed as
  // well. The bytes before them stay whole, since a damaged tag or key there can make the read
  // return null.
  for (size_t at = kSettingsSignatureLength + 5; at < bytes.size(); ++at) {
    for (unsigned char value : {0x00, 0xFF, 0x6E}) {
      SCOPED_TRACE(at);
      Bytes changed = bytes;
      changed[at] = value;
      DeviceDouble device(SweepDefaults);
      std::unique_ptr<MPersistentObject> read = ReadSettings(changed, device, kSettingsCompact);
      // Asserted, because the next line dereferences the tree.
      ASSERT_NE(nullptr, read);
      EXPECT_EQ(360, read->GetKey());
    }
  }
}

}  // namespace
