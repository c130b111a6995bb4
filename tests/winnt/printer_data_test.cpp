// Printer data through the kernel factory: 32-bit and string values, the chunked binary form
// and stored engine objects.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/services/printer_data_access.h"
#include "engine/services/stream_wrapper.h"
#include "tests/support/nt_fixture.h"

#include <memory>
#include <vector>

namespace {

// Byte i is i * 7 + 3 modulo 256. As 7 is odd, no byte value repeats within 256 bytes, so a lost,
// shifted or swapped chunk shows up in a comparison: chunk 0 starts with 3, chunk 1 (offset 248)
// with 203.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// Lowest byte first, the way a REG_DWORD lies in memory: 2 becomes 02 00 00 00.
std::string DwordBytes(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

using PrinterDataTest = NtServicesTest;

// The name itself holds a REG_DWORD with the number of chunks, and the bytes lie in REG_BINARY
// values "Blob:0", "Blob:1" and so on, up to 248 bytes each. The count is size / 248 + 1, so an
// exact multiple ends with an empty chunk: 248 bytes give chunks of 248 and 0, and an empty value
// still has one chunk.
TEST_F(PrinterDataTest, ChunkedValueLayout) {
  struct Case {
    size_t size;
    std::vector<size_t> chunks;
  } cases[] = {
      {0, {0}}, {1, {1}}, {247, {247}}, {248, {248, 0}}, {249, {248, 1}}, {600, {248, 248, 104}},
  };
  // The cases overwrite the same name one after another. Their chunk counts never fall (1, 1, 1,
  // 2, 2, 3), so no case leaves chunks of an earlier one behind its own.
  for (const Case& c : cases) {
    std::string bytes = Pattern(c.size);
    ASSERT_EQ(factory_->SetPrinterDataBinary(&device_, u"Blob", bytes.data(), static_cast<uint32_t>(c.size)), 1);
    DWORD type = 0;
    std::string raw;
    ASSERT_TRUE(RawValue(u"Blob", &type, &raw));
    EXPECT_EQ(type, REG_DWORD);
    // Compared byte for byte, which pins the width and the byte order of the count as well as its
    // value.
    EXPECT_EQ(raw, DwordBytes(static_cast<uint32_t>(c.chunks.size()))) << c.size;
    std::string joined;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      std::u16string name = u"Blob:" + Utf8ToUtf16(std::to_string(i));
      ASSERT_TRUE(RawValue(name, &type, &raw)) << c.size << " chunk " << i;
      EXPECT_EQ(type, REG_BINARY);
      EXPECT_EQ(raw.size(), c.chunks[i]) << c.size << " chunk " << i;
      joined += raw;
    }
    EXPECT_EQ(joined, bytes);

    // One byte more than the chunks can fill, so the buffer's size differs from both the room and
    // the data. For 249 bytes the buffer has 497, and the size handed back must still be 249.
    std::vector<char> buffer(c.chunks.size() * 248 + 1, '\x55');
    uint32_t size = 0;
    ASSERT_EQ(
        factory_->GetPrinterDataBinary(&device_, u"Blob", buffer.data(), static_cast<uint32_t>(buffer.size()), &size),
        1);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::string(buffer.data(), size), bytes);
  }
}

// The reader judges a buffer by chunk count times 248, not by the bytes really stored. The 600
// bytes lie in three chunks, so the room asked for is 3 * 248 = 744.
TEST_F(PrinterDataTest, ReadingAsksForTheWholeChunkRoom) {
  std::string bytes = Pattern(600);
  ASSERT_EQ(factory_->SetPrinterDataBinary(&device_, u"Blob", bytes.data(), 600), 1);
  std::vector<char> buffer(744);
  uint32_t size = 0;
  // Too small a buffer fails, but the size still comes back, so a caller can allocate and try
  // again.
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Blob", buffer.data(), 500, &size), 0);
  EXPECT_EQ(size, 744u);
  size = 0;
  // A null buffer of length 0 is a size query and succeeds. It answers with the room, which may be
  // more than the data.
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Blob", nullptr, 0, &size), 1);
  EXPECT_EQ(size, 744u);
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Blob", buffer.data(), 744, &size), 1);
  // After a successful read the same variable holds the true length, 600. Callers must cut their
  // buffer to it, because the rest is not data.
  EXPECT_EQ(size, 600u);
  EXPECT_EQ(std::string(buffer.data(), 600), bytes);
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Missing", buffer.data(), 744, &size), 0);
}

TEST_F(PrinterDataTest, DamagedChunkedValuesAreRefused) {
  std::vector<char> buffer(1024);
  uint32_t size = 0;
  // A chunk of the wrong type.
  PutRaw(u"Bad", REG_DWORD, DwordBytes(2));
  // The count and this first chunk are well formed, so the refusal can come from nothing but the
  // second chunk's type.
  PutRaw(u"Bad:0", REG_BINARY, Pattern(248));
  PutRaw(u"Bad:1", REG_SZ, std::string("x\0", 2));
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Bad", buffer.data(), 1024, &size), 0);
  // A missing chunk.
  PutRaw(u"Gap", REG_DWORD, DwordBytes(2));
  // The count promises two chunks, but "Gap:1" is never written. The ten bytes that do exist are
  // not handed out as a partial result.
  PutRaw(u"Gap:0", REG_BINARY, Pattern(10));
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Gap", buffer.data(), 1024, &size), 0);
  // A chunk larger than the room the count promised is not read past the buffer.
  PutRaw(u"Big", REG_DWORD, DwordBytes(1));
  // A count of 1 promises 248 bytes, and the read below offers exactly that much, while the chunk
  // holds 400.
  PutRaw(u"Big:0", REG_BINARY, Pattern(400));
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Big", buffer.data(), 248, &size), 0);
  // A count whose room does not fit in 32 bits.
  PutRaw(u"Huge", REG_DWORD, DwordBytes(0xFFFFFFFF));
  // 0xFFFFFFFF * 248 cut to 32 bits would be 0xFFFFFF08, which looks like a usable size. The
  // preset 7 shows that this refusal leaves the size alone, unlike the refusal of a small buffer,
  // which fills it in.
  size = 7;
  EXPECT_EQ(factory_->GetPrinterDataBinary(&device_, u"Huge", nullptr, 0, &size), 0);
  EXPECT_EQ(size, 7u);
}

TEST_F(PrinterDataTest, IntegersAndStrings) {
  // Four different bytes, so a swapped byte order could not go unnoticed.
  EXPECT_EQ(factory_->SetPrinterDataInt(&device_, u"EMFEnable", 0x12345678), 1);
  EXPECT_EQ(factory_->GetPrinterDataInt(&device_, u"EMFEnable", 9), 0x12345678u);
  EXPECT_EQ(factory_->GetPrinterDataInt(&device_, u"Missing", 9), 9u);
  EXPECT_EQ(factory_->SetPrinterDataString(&device_, u"DiskFonts1", u"fonts1.lst"), 1);
  DWORD type = 0;
  std::string raw;
  ASSERT_TRUE(RawValue(u"DiskFonts1", &type, &raw));
  EXPECT_EQ(type, REG_SZ);
  // Ten UTF-16 characters of two bytes each.
  EXPECT_EQ(raw.size(), 20u);  // no terminator stored
  EXPECT_EQ(factory_->GetPrinterDataString(&device_, u"DiskFonts1", u"none"), RWWString(u"fonts1.lst"));
  EXPECT_EQ(factory_->GetPrinterDataString(&device_, u"Missing", u"none"), RWWString(u"none"));

  // Values of the wrong type or size give the default.
  EXPECT_EQ(factory_->GetPrinterDataString(&device_, u"EMFEnable", u"none"), RWWString(u"none"));
  // The getters check the stored type before using the bytes: a string is not parsed as a number,
  // nor is a number shown as text.
  EXPECT_EQ(factory_->GetPrinterDataInt(&device_, u"DiskFonts1", 9), 9u);
  // The type is right here but there are two bytes instead of four, so the length has to be
  // checked too.
  PutRaw(u"Short", REG_DWORD, std::string("\x01\x02", 2));
  EXPECT_EQ(factory_->GetPrinterDataInt(&device_, u"Short", 9), 9u);
  // An empty string also gives the default, so a caller can't tell it from a missing value.
  PutRaw(u"Empty", REG_SZ, "");
  EXPECT_EQ(factory_->GetPrinterDataString(&device_, u"Empty", u"none"), RWWString(u"none"));
}

// Without a printer handle the setters answer 0, the integer and string getters give the caller's
// default, and the binary getter answers 0 even for a size query. A null device is refused by the
// setter in the same way.
TEST_F(PrinterDataTest, DeviceWithoutPrinterHandle) {
  TestDevice detached;
  EXPECT_EQ(factory_->SetPrinterDataInt(&detached, u"A", 1), 0);
  EXPECT_EQ(factory_->SetPrinterDataString(&detached, u"A", u"x"), 0);
  EXPECT_EQ(factory_->SetPrinterDataBinary(&detached, u"A", "x", 1), 0);
  EXPECT_EQ(factory_->GetPrinterDataInt(&detached, u"A", 4), 4u);
  EXPECT_EQ(factory_->GetPrinterDataString(&detached, u"A", u"d"), RWWString(u"d"));
  uint32_t size = 0;
  EXPECT_EQ(factory_->GetPrinterDataBinary(&detached, u"A", nullptr, 0, &size), 0);
  EXPECT_EQ(factory_->SetPrinterDataInt(nullptr, u"A", 1), 0);
}

// A size without bytes is refused before anything is stored (it would have read the size from
// a null pointer): neither the count nor a chunk appears, and a value already there stays.
TEST_F(PrinterDataTest, BinaryValueWithoutBytesIsRefused) {
  DWORD type = 0;
  std::string raw;
  // First with nothing stored: a refusal that came after writing the count would leave "Blob"
  // behind without its chunks.
  EXPECT_EQ(factory_->SetPrinterDataBinary(&device_, u"Blob", nullptr, 10), 0);
  EXPECT_FALSE(RawValue(u"Blob", &type, &raw));
  EXPECT_FALSE(RawValue(u"Blob:0", &type, &raw));

  std::string bytes = Pattern(300);
  ASSERT_EQ(factory_->SetPrinterDataBinary(&device_, u"Blob", bytes.data(), 300), 1);
  EXPECT_EQ(factory_->SetPrinterDataBinary(&device_, u"Blob", nullptr, 300), 0);
  // 300 bytes take two chunks (248 and 52), so the read needs room for 2 * 248 = 496.
  std::vector<char> buffer(496);
  uint32_t size = 0;
  ASSERT_EQ(factory_->GetPrinterDataBinary(&device_, u"Blob", buffer.data(), 496, &size), 1);
  EXPECT_EQ(std::string(buffer.data(), size), bytes);
}

// A settings tree big enough to need several chunks and the second read.
GAttributeComposite* MakeSettings() {
  // The root gets 60 children with keys 1000 to 1059, each holding one child with a key from 0 to
  // 59. The caller owns the returned root.
  auto* settings = new GAttributeComposite(keys::settings::kPrinterOptions);
  for (int32_t i = 0; i < 60; ++i) {
    auto* item = new GAttributeComposite(1000 + i);
    item->AddChild(new GAttributeComposite(i));
    settings->AddChild(item);
  }
  return settings;
}

TEST_F(PrinterDataTest, StoredCompositeRoundTrip) {
  std::unique_ptr<GAttributeComposite> settings(MakeSettings());
  GPrinterDataAccessor accessor(&device_);
  // The number is turned into the decimal value name, so this object is found as "365" by the raw
  // read below.
  ASSERT_EQ(accessor.StoreObjectByNumber(keys::settings::kPrinterOptions, settings.get()), 1);
  uint32_t needed = 0;
  ASSERT_EQ(factory_->GetPrinterDataBinary(&device_, u"365", nullptr, 0, &needed), 1);
  // The size is a multiple of 248, so passing 1024 means at least 1240, or five chunks.
  ASSERT_GT(needed, 1024u);

  // The loaded object is a new one that belongs to the caller, hence the unique_ptr.
  std::unique_ptr<MPersistentObject> loaded(accessor.LoadObjectByNumber(keys::settings::kPrinterOptions, 0));
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(IsA<GAttributeComposite>(loaded.get()));
  EXPECT_EQ(loaded->GetKey(), 365);
  EXPECT_EQ(loaded->GetCount(), 60u);
  EXPECT_TRUE(settings->IsEqualTo(loaded.get()));
  // Nothing was stored under this name, and a missing value loads as null.
  EXPECT_EQ(accessor.LoadObject(u"366", 0), nullptr);
}

// The count and the chunk are valid, so the binary read has no reason to fail. The null must come
// from the decoding of the 40 bytes, and it comes for both values of the last argument.
TEST_F(PrinterDataTest, StoredObjectThatIsNotAnObject) {
  PutRaw(u"Junk", REG_DWORD, DwordBytes(1));
  PutRaw(u"Junk:0", REG_BINARY, Pattern(40));
  EXPECT_EQ(factory_->LoadPersistentObject(&device_, u"Junk", 0), nullptr);
  EXPECT_EQ(factory_->LoadPersistentObject(&device_, u"Junk", 1), nullptr);
}

// The tagged settings stream as a recording double: it writes a marker instead of the tree.
int taggedWrites = 0;
int taggedReads = 0;
// Answers 1 for whatever device it is given, so the double is chosen without preparing the device.
int16_t TaggedFlag(GPlatformDevice*) { return 1; }
bool TaggedWrite(GOutputStreamWrapper& wrapper, const MPersistentObject*) {
  ++taggedWrites;
  *wrapper.GetStream() << int32_t(0x73737373);
  return wrapper.GetStream()->good();
}
// Key 1 at the root marks an object made here, since the trees of MakeSettings have 365 there. A
// wrong marker gives null, so the object also proves that the bytes of TaggedWrite came back
// intact.
MPersistentObject* TaggedRead(GInputStreamWrapper& wrapper, GPlatformDevice*) {
  ++taggedReads;
  int32_t marker = 0;
  *wrapper.GetStream() >> marker;
  return marker == 0x73737373 ? new GAttributeComposite(1) : nullptr;
}
const GStoredObjectStreamer kTaggedDouble{&TaggedFlag, &TaggedWrite, &TaggedRead};

TEST_F(PrinterDataTest, SettingsStreamChosenByAttribute940ExceptForTheBinPool) {
  // The streamer is set on the class, not on factory_, and is passed by address, so the table has
  // to stay alive while it is installed. The last line of the test takes it out again.
  GOSFactory::SetStoredObjectStreamer(&kTaggedDouble);
  // The counters live at file scope and the checks below expect exact totals, so they start from
  // zero here.
  taggedWrites = taggedReads = 0;
  std::unique_ptr<GAttributeComposite> settings(MakeSettings());
  ASSERT_EQ(factory_->StorePersistentObject(&device_, u"365", settings.get()), 1);
  EXPECT_EQ(taggedWrites, 1);
  std::unique_ptr<MPersistentObject> loaded(factory_->LoadPersistentObject(&device_, u"365", 0));
  EXPECT_EQ(taggedReads, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetKey(), 1);

  // The same tree under the bin pool's name goes past the double: both counters stay at 1 and the
  // full tree comes back instead of the lone key 1 object.
  ASSERT_EQ(factory_->StorePersistentObject(&device_, u"OstrelBinPool", settings.get()), 1);
  loaded.reset(factory_->LoadPersistentObject(&device_, u"OstrelBinPool", 0));
  EXPECT_EQ(taggedWrites, 1);
  EXPECT_EQ(taggedReads, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(settings->IsEqualTo(loaded.get()));
  GOSFactory::SetStoredObjectStreamer(nullptr);
}

}  // namespace
