// Printer data through the UI library's factory, read back through the rendering library's
// factory on the same printer and the other way round: the chunked binary layout, the sizing
// calls, damaged values, the printer opened by name, and stored engine objects.
#include "engine/core/attribute_composite.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwcollect.h"
#include "os/spooler/spooler.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/user_device.h"
#include "ui/core/os_factory_ui.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes printer data through one library's factory and reads it back through the other's, with
// the raw spooler values checked in between. The fixture adds a printer whose store lies in a
// temporary folder and opens it twice, once through winspool for the UI side and once through the
// spooler for the renderer side; UserDevice carries a handle and a printer name to the factory
// calls. One factory exists at a time, so asking for the other library's ends the use of the one
// before.
const char16_t kPrinter[] = u"Corvane 9100";
// Names the value that holds the chunk count and is also the stem of the chunk names.
const RWWString kValue(u"OstrelTest");

class PrinterDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolPrinterConfig config;
    config.printerName = kPrinter;
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.storeFolder = dir_.Path();
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &user_, nullptr));
    ASSERT_EQ(Spooler::OpenPrinter(kPrinter, &kernel_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The factory goes first, while the printer it worked on is still open.
    GOSFactory::DestroyRecorded();
    ClosePrinter(user_);
    Spooler::Reset();
  }

  // The factory of one library, made afresh in place of the other's; with the device it uses.
  GOSFactory* UserFactory() {
    // Pointers to an earlier factory are dead after this, so a test must finish writing before it
    // asks for the reader.
    GOSFactory::DestroyRecorded();
    return GOSFactoryUI::Create();
  }
  GOSFactory* KernelFactory() {
    GOSFactory::DestroyRecorded();
    return GOSFactoryNT::Create();
  }

  // The raw value as the spooler keeps it: its type and bytes.
  bool Raw(const RWWString& name, DWORD& type, std::vector<BYTE>& bytes) {
    DWORD needed = 0;
    bytes.assign(1024, 0);
    // Fails for a missing value and also for one longer than the 1024 bytes offered; the values
    // read here are at most 248 bytes.
    if (GetPrinterDataW(user_, name.data(), &type, bytes.data(), static_cast<DWORD>(bytes.size()), &needed) !=
        ERROR_SUCCESS) {
      return false;
    }
    // On success needed holds the value's true length, so the unused tail is cut off and callers
    // can compare whole vectors.
    bytes.resize(needed);
    return true;
  }

  TempDir dir_;
  HANDLE user_ = nullptr;
  HANDLE kernel_ = nullptr;
};

std::vector<BYTE> Pattern(uint32_t size) {
  std::vector<BYTE> bytes(size);
  // 7 is odd, so the bytes do not repeat within 256 positions; with at most 249 bytes a shifted or
  // swapped chunk cannot match by chance.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 3);
  return bytes;
}

// Chunk 1 of the test value is "OstrelTest:1"; numbering starts at 0.
RWWString Chunk(uint32_t index) { return RWWString(kValue.std() + u":" + Utf8ToUtf16(std::to_string(index))); }

struct ChunkCase {
  uint32_t size;
  DWORD count;
  std::vector<DWORD> chunks;
};

TEST_F(PrinterDataTest, ChunkedValuesReadBackThroughTheOtherLibrary) {
  // Sizes around the chunk limit of 248 bytes. The count is size / 248 + 1, so 0 bytes still make
  // one empty chunk, 248 make a full one and an empty one, and 249 leave one byte for the second.
  const ChunkCase cases[] = {
      {0, 1, {0}},
      {248, 2, {248, 0}},
      {249, 2, {248, 1}},
  };
  UserDevice userDevice(user_, kPrinter, true);
  UserDevice kernelDevice(kernel_, kPrinter, false);
  for (bool userWrites : {true, false}) {
    for (const ChunkCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "size " << c.size << (userWrites ? ", UI writes" : ", renderer writes"));
      std::vector<BYTE> bytes = Pattern(c.size);
      GOSFactory* writer = userWrites ? UserFactory() : KernelFactory();
      GPlatformDevice* writerDevice = userWrites ? &userDevice : &kernelDevice;
      ASSERT_EQ(writer->SetPrinterDataBinary(writerDevice, kValue, bytes.data(), c.size), 1);

      DWORD type = 0;
      std::vector<BYTE> raw;
      ASSERT_TRUE(Raw(kValue, type, raw));
      EXPECT_EQ(type, REG_DWORD);
      // The count is a 32-bit number stored low byte first.
      EXPECT_EQ(raw, (std::vector<BYTE>{static_cast<BYTE>(c.count), 0, 0, 0}));
      uint32_t offset = 0;
      for (uint32_t i = 0; i < c.chunks.size(); ++i) {
        ASSERT_TRUE(Raw(Chunk(i), type, raw));
        EXPECT_EQ(type, REG_BINARY);
        EXPECT_EQ(raw, std::vector<BYTE>(bytes.begin() + offset, bytes.begin() + offset + c.chunks[i]));
        offset += c.chunks[i];
      }

      GOSFactory* reader = userWrites ? KernelFactory() : UserFactory();
      GPlatformDevice* readerDevice = userWrites ? &kernelDevice : &userDevice;
      // The reader asks for room for full chunks, not for the true size: 249 bytes need 2 * 248 =
      // 496, and even an empty value needs 248.
      const uint32_t needed = c.count * 248;
      uint32_t size = 0;
      // A null buffer is a sizing call: it succeeds and reports the room needed.
      EXPECT_EQ(reader->GetPrinterDataBinary(readerDevice, kValue, nullptr, 0, &size), 1);
      EXPECT_EQ(size, needed);
      std::vector<BYTE> buffer(needed, 0xEE);
      size = 0;
      // One byte short is refused even where the data would fit, as 249 bytes would in 495; the
      // size needed is reported all the same.
      EXPECT_EQ(reader->GetPrinterDataBinary(readerDevice, kValue, buffer.data(), needed - 1, &size), 0);
      EXPECT_EQ(size, needed);
      // Cleared so that the size left by the refused call cannot pass for this one's answer.
      size = 0;
      ASSERT_EQ(reader->GetPrinterDataBinary(readerDevice, kValue, buffer.data(), needed, &size), 1);
      // A full read reports the true length, which may be well below the room asked for.
      ASSERT_EQ(size, c.size);
      EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), bytes);
    }
  }
}

TEST_F(PrinterDataTest, MissingCountAndForeignChunkFailTheRead) {
  UserDevice device(user_, kPrinter, true);
  GOSFactory* factory = UserFactory();
  std::vector<BYTE> buffer(1024);
  // A marker: when the count value is missing, both the plain read and the sizing call leave the
  // size alone.
  uint32_t size = 12345;
  EXPECT_EQ(factory->GetPrinterDataBinary(&device, RWWString(u"NoSuchValue"), buffer.data(), 1024, &size), 0);
  EXPECT_EQ(size, 12345u);
  EXPECT_EQ(factory->GetPrinterDataBinary(&device, RWWString(u"NoSuchValue"), nullptr, 0, &size), 0);
  EXPECT_EQ(size, 12345u);

  std::vector<BYTE> bytes = Pattern(249);
  ASSERT_EQ(factory->SetPrinterDataBinary(&device, kValue, bytes.data(), 249), 1);
  // The count still says 2 and chunk 0 is intact, so the read gets as far as chunk 1 and must fail
  // on its type; the 1024-byte buffer rules out lack of room.
  DWORD word = 1;
  ASSERT_EQ(SetPrinterDataW(user_, Chunk(1).data(), REG_DWORD, reinterpret_cast<const BYTE*>(&word), 4), ERROR_SUCCESS);
  EXPECT_EQ(factory->GetPrinterDataBinary(&device, kValue, buffer.data(), 1024, &size), 0);
}

TEST_F(PrinterDataTest, StringValuesNeedTheDevicesHandleWhileIntegersOpenThePrinterByName) {
  GOSFactory* factory = UserFactory();
  // No printer handle, just a name: enough for integers, not for strings.
  UserDevice unbound(nullptr, kPrinter, false);
  EXPECT_EQ(factory->SetPrinterDataString(&unbound, RWWString(u"Text"), RWWString(u"abc")), 0);
  EXPECT_EQ(factory->GetPrinterDataString(&unbound, RWWString(u"Text"), RWWString(u"default")).std(), u"default");
  DWORD type = 0;
  std::vector<BYTE> raw;
  // Confirms that the refused write left nothing in the store.
  EXPECT_FALSE(Raw(RWWString(u"Text"), type, raw));

  EXPECT_EQ(factory->SetPrinterDataInt(&unbound, RWWString(u"Number"), 0x01020304u), 1);
  ASSERT_TRUE(Raw(RWWString(u"Number"), type, raw));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(raw, (std::vector<BYTE>{4, 3, 2, 1}));
  EXPECT_EQ(factory->GetPrinterDataInt(&unbound, RWWString(u"Number"), 7), 0x01020304u);
  // A missing value gives back the caller's default.
  EXPECT_EQ(factory->GetPrinterDataInt(&unbound, RWWString(u"Missing"), 7), 7u);

  // A device named after no printer has nothing to open.
  UserDevice stray(nullptr, u"No such printer", false);
  EXPECT_EQ(factory->SetPrinterDataInt(&stray, RWWString(u"Number"), 1), 0);

  // With the instance's handle the string is stored without its NUL and read back.
  UserDevice instance(user_, kPrinter, true);
  EXPECT_EQ(factory->SetPrinterDataString(&instance, RWWString(u"Text"), RWWString(u"abc")), 1);
  ASSERT_TRUE(Raw(RWWString(u"Text"), type, raw));
  EXPECT_EQ(type, REG_SZ);
  // Three UTF-16 units, low byte first, and no fourth for the terminator.
  EXPECT_EQ(raw, (std::vector<BYTE>{'a', 0, 'b', 0, 'c', 0}));
  EXPECT_EQ(factory->GetPrinterDataString(&instance, RWWString(u"Text"), RWWString()).std(), u"abc");
  // An integer is no string.
  EXPECT_EQ(factory->GetPrinterDataString(&instance, RWWString(u"Number"), RWWString(u"d")).std(), u"d");
}

TEST_F(PrinterDataTest, LargeStoredObjectsReadBackInBothLibraries) {
  GAttributeComposite composite(362);
  // Each key holds three times its number, up to 900, so a value read back under the wrong key
  // breaks the comparison.
  for (int key = 1; key <= 300; ++key) composite.AddChild(new GValueAttribute(static_cast<int16_t>(key * 3), key));
  // Guards the test's purpose: the object must be far larger than one 248-byte chunk.
  ASSERT_GT(rwRecursiveStoreSize(&composite), 1024u);

  // The UI's instance has no handle here: the binary value opens the printer by name.
  UserDevice unbound(nullptr, kPrinter, false);
  GOSFactory* factory = UserFactory();
  ASSERT_EQ(factory->StorePersistentObject(&unbound, kValue, &composite), 1);
  // The loaded object is a new one that the caller owns.
  std::unique_ptr<MPersistentObject> mine(factory->LoadPersistentObject(&unbound, kValue, 0));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->IsEqualTo(&composite));

  UserDevice kernelDevice(kernel_, kPrinter, false);
  // Replaces the UI factory, which is destroyed here; what the renderer's factory loads next can
  // come from the printer's store alone.
  factory = KernelFactory();
  std::unique_ptr<MPersistentObject> theirs(factory->LoadPersistentObject(&kernelDevice, kValue, 0));
  ASSERT_NE(theirs, nullptr);
  EXPECT_TRUE(theirs->IsEqualTo(&composite));
}

}  // namespace
