// The kit file's block cache: seeks, reads and writes mixed across block edges read back what
// was written, the cache and the direct transfers of long runs agree, and what reaches the disk
// (on Flush, eviction, truncation and destruction) is the file's content.
#include "os/kit/rwfile.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Bytes that differ from run to run of one pattern, so that a piece read from the wrong place
// shows.
std::string pattern(size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

// The file beside a plain string that does what a file does: a write past the end leaves zeros
// before it.
struct Model {
  std::string bytes;
  void write(size_t at, const std::string& data) {
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');
    bytes.replace(at, data.size(), data);
  }
};

struct Step {
  bool write;
  size_t at;
  size_t length;
};

// Writes and reads that start, end or lie across the 4096-byte blocks and the cache's size, in
// short runs through the cache and long ones (8192 bytes and more) past it, over bytes that
// are changed in the cache and not yet written.
const Step kEdgeSteps[] = {
    {true, 0, 12},        {true, 4094, 4},     {false, 4090, 8},     {true, 4096, 1},    {false, 0, 4097},
    {true, 8191, 2},      {true, 12000, 9000}, {false, 4000, 10000}, {true, 4095, 8193}, {false, 4090, 4110},
    {false, 12288, 4096}, {true, 20990, 20},   {false, 20000, 1010}, {true, 300000, 4},  {false, 299000, 1004},
    {true, 1, 65536},     {false, 0, 70000},   {true, 65535, 3},     {false, 65530, 12}, {false, 0, 300004},
};

void checkAgainst(RWFile& file, const Model& model, const char* what) {
  ASSERT_TRUE(file.SeekToEnd()) << what;
  EXPECT_EQ(file.CurOffset(), static_cast<long>(model.bytes.size())) << what;
  std::string whole(model.bytes.size(), '\0');
  ASSERT_TRUE(file.SeekToBegin() && file.Read(&whole[0], whole.size())) << what;
  EXPECT_TRUE(whole == model.bytes) << what;
}

void play(RWFile& file, Model& model, const Step& step, unsigned seed) {
  ASSERT_TRUE(file.SeekTo(static_cast<long>(step.at)));
  if (step.write) {
    const std::string data = pattern(step.length, seed);
    ASSERT_TRUE(file.Write(data.data(), data.size())) << "write at " << step.at << " of " << step.length;
    model.write(step.at, data);
  } else {
    std::string got(step.length, '\0');
    ASSERT_TRUE(file.Read(&got[0], got.size())) << "read at " << step.at << " of " << step.length;
    EXPECT_TRUE(got == model.bytes.substr(step.at, step.length)) << "read at " << step.at << " of " << step.length;
  }
  EXPECT_EQ(file.CurOffset(), static_cast<long>(step.at + step.length));
}

TEST(KitFile, MixedSeeksReadsAndWritesReadBackAsWrittenAndReachTheDisk) {
  TempDir dir;
  const std::string path = dir.File("mixed.bin");
  Model model;
  {
    RWFile file(path.c_str());
    ASSERT_TRUE(file.isValid());
    unsigned seed = 1;
    for (const Step& step : kEdgeSteps) play(file, model, step, seed++);
    ASSERT_FALSE(file.Error());
    checkAgainst(file, model, "after the edge steps");

    // A long walk over more blocks than the cache holds, so blocks are evicted and read again.
    std::mt19937 random(112);
    const size_t lengths[] = {1, 2, 4, 40, 488, 4095, 4096, 4097, 8191, 8192, 20000};
    for (int i = 0; i < 3000; ++i) {
      const size_t length = lengths[random() % (sizeof lengths / sizeof lengths[0])];
      const bool write = model.bytes.size() < length || random() % 2 == 0;
      const size_t limit = write ? 600000 : model.bytes.size() - length;
      play(file, model, {write, static_cast<size_t>(random() % (limit + 1)), length}, seed++);
      if (HasFatalFailure() || HasFailure()) return;
    }
    checkAgainst(file, model, "after the walk");
    ASSERT_TRUE(file.Flush());
    EXPECT_TRUE(FileBytes(path) == model.bytes) << "the disk after Flush";
  }
  // Opened again, for reading only.
  RWFile again(path.c_str(), "rb");
  checkAgainst(again, model, "opened again");
}

TEST(KitFile, EndOfFileTruncationAndErase) {
  TempDir dir;
  const std::string path = dir.File("end.bin");
  RWFile file(path.c_str(), "wb+");
  ASSERT_TRUE(file.IsEmpty());
  // Written in short pieces, so that the blocks are in the cache and changed.
  const std::string first = pattern(10000, 3);
  for (size_t at = 0; at < first.size(); at += 1000) ASSERT_TRUE(file.Write(first.data() + at, 1000));
  EXPECT_FALSE(file.IsEmpty());

  // Cut inside a cached block: the bytes beyond the cut are gone, and a write further on
  // leaves zeros between, not the cut bytes.
  ASSERT_TRUE(file.Truncate(5000));
  ASSERT_TRUE(file.SeekToEnd());
  EXPECT_EQ(file.CurOffset(), 5000);
  ASSERT_TRUE(file.SeekTo(6000) && file.Write("xy", 2));
  std::string middle(1001, '\1');
  ASSERT_TRUE(file.SeekTo(4999) && file.Read(&middle[0], middle.size()));
  EXPECT_EQ(middle[0], first[4999]);
  EXPECT_EQ(middle.substr(1), std::string(1000, '\0'));
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(FileBytes(path).size(), 6002u);

  // A read past the end fails, gives zeros and leaves the file failed.
  char past[4] = {'a', 'b', 'c', 'd'};
  ASSERT_TRUE(file.SeekTo(6000));
  EXPECT_FALSE(file.Read(past, sizeof past));
  EXPECT_EQ(std::string(past, 4), std::string(4, '\0'));
  EXPECT_TRUE(file.Error());
  file.ClearErr();

  // Erased, a file keeps none of what its cache held.
  ASSERT_TRUE(file.SeekTo(100) && file.Write("z", 1));
  ASSERT_TRUE(file.Erase());
  EXPECT_TRUE(file.IsEmpty());
  EXPECT_EQ(file.CurOffset(), 0);
  ASSERT_TRUE(file.Write("new", 3) && file.Flush());
  EXPECT_EQ(FileBytes(path), "new");
}

TEST(KitFile, ModesLimitWhatTheFileDoesAndDestructionWritesTheRest) {
  TempDir dir;
  const std::string path = dir.File("modes.bin");
  {
    // Written only, never flushed: the bytes reach the disk when the file is destroyed.
    RWFile out(path.c_str(), "wb");
    ASSERT_TRUE(out.Write("hello", 5) && out.SeekTo(1) && out.Write("E", 1));
    char c = 0;
    ASSERT_TRUE(out.SeekTo(0));
    EXPECT_FALSE(out.Read(c));
    EXPECT_TRUE(out.Error());
  }
  EXPECT_EQ(FileBytes(path), "hEllo");
  {
    RWFile in(path.c_str(), "rb");
    std::string got(5, '\0');
    ASSERT_TRUE(in.Read(&got[0], 5));
    EXPECT_EQ(got, "hEllo");
    EXPECT_FALSE(in.Write("x", 1));
    EXPECT_TRUE(in.Error());
  }
  EXPECT_EQ(FileBytes(path), "hEllo");
  // Without a mode an existing file is opened for update, not emptied.
  {
    RWFile update(path.c_str());
    ASSERT_TRUE(update.SeekToEnd() && update.Write("!", 1));
  }
  EXPECT_EQ(FileBytes(path), "hEllo!");
  // The exclusive form refuses a name that exists, and writes through the cache like the rest.
  EXPECT_EQ(RWFile::CreateExclusive(path.c_str()), nullptr);
  const std::string fresh = dir.File("fresh.bin");
  {
    std::unique_ptr<RWFile> file = RWFile::CreateExclusive(fresh.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write(uint32_t(0x01020304)) && file->Write(std::string("ab")));
  }
  EXPECT_EQ(FileBytes(fresh), std::string("\x04\x03\x02\x01\x02\0\0\0ab", 10));
  EXPECT_FALSE(RWFile(dir.File("missing.bin").c_str(), "rb").isValid());
}

}  // namespace

// A kit file in memory does what a file does: the same seeks, reads and writes over a written
// buffer read back what the model holds, and a buffer read from memory gives typed values in
// the file's byte order.
TEST(KitFile, MemoryFilesReadAndWriteAsFilesDo) {
  std::unique_ptr<RWFile> written = RWFile::IntoMemory();
  ASSERT_TRUE(written->isValid());
  EXPECT_TRUE(written->IsEmpty());
  Model model;
  unsigned seed = 1;
  for (const Step& step : kEdgeSteps) play(*written, model, step, seed++);
  ASSERT_FALSE(written->Error());
  checkAgainst(*written, model, "written into memory");
  EXPECT_TRUE(written->Bytes() == model.bytes);
  ASSERT_TRUE(written->Flush());

  std::unique_ptr<RWFile> read = RWFile::OverMemory(model.bytes.data(), model.bytes.size());
  checkAgainst(*read, model, "read from memory");
  EXPECT_FALSE(read->Write("x", 1)) << "memory given to read is not written";
  EXPECT_TRUE(read->Error());

  // Typed values, little-endian, and a string with its 32-bit length.
  const char bytes[] =
      "\x34\x12\x78\x56\x34\x12\xff\x03\x00\x00\x00"
      "abc"
      "\x07";
  std::unique_ptr<RWFile> values = RWFile::OverMemory(bytes, sizeof bytes - 1);
  uint16_t word = 0;
  uint32_t number = 0;
  char byte = 0;
  std::string text;
  ASSERT_TRUE(values->Read(word) && values->Read(number) && values->Read(byte) && values->Read(text));
  EXPECT_EQ(word, 0x1234u);
  EXPECT_EQ(number, 0x12345678u);
  EXPECT_EQ(byte, '\xff');
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(values->CurOffset(), 14);
  // One byte is left: a 32-bit read runs past the end, fails and gives 0, as a short file does.
  number = 99;
  EXPECT_FALSE(values->Read(number));
  EXPECT_EQ(number, 0u);
  EXPECT_TRUE(values->Error());
}

// Written memory behaves as a file does under the same steps: short and long writes over and
// past what it holds, reads of it, a cut followed by a write beyond the cut (zeros between, not
// the cut bytes), and many small values after its bytes were asked for.
TEST(KitFile, WrittenMemoryReadsBackAsAFileWould) {
  std::unique_ptr<RWFile> file = RWFile::IntoMemory();
  Model model;
  unsigned seed = 1;
  for (const Step& step : kEdgeSteps) play(*file, model, step, seed++);
  ASSERT_FALSE(file->Error());
  checkAgainst(*file, model, "memory after the edge steps");
  EXPECT_TRUE(file->Bytes() == model.bytes);

  ASSERT_TRUE(file->Truncate(5000));
  model.bytes.resize(5000);
  play(*file, model, {true, 6000, 2}, seed++);
  checkAgainst(*file, model, "memory cut and written past the cut");
  EXPECT_TRUE(file->Bytes() == model.bytes);

  for (int i = 0; i < 3000; ++i) play(*file, model, {true, model.bytes.size(), static_cast<size_t>(1 + i % 4)}, seed++);
  checkAgainst(*file, model, "memory after small values");
  EXPECT_TRUE(file->TakeBytes() == model.bytes);
  EXPECT_TRUE(file->Bytes().empty());
  EXPECT_TRUE(file->IsEmpty());
}

TEST(KitFile, MemoryFilesRefuseSeeksPastTheirBytesAndObeyTheFaultHook) {
  const char bytes[] = "0123456789";
  std::unique_ptr<RWFile> read = RWFile::OverMemory(bytes, 10);
  EXPECT_TRUE(read->SeekTo(10));
  EXPECT_FALSE(read->Error());
  EXPECT_FALSE(read->SeekTo(11));
  EXPECT_TRUE(read->Error());

  // Written memory grows: a write after a seek past its end leaves zeros before it, and a
  // truncation cuts it back.
  std::unique_ptr<RWFile> written = RWFile::IntoMemory();
  ASSERT_TRUE(written->SeekTo(3) && written->Write("ab", 2));
  EXPECT_EQ(written->Bytes(), std::string("\0\0\0ab", 5));
  ASSERT_TRUE(written->Truncate(4));
  EXPECT_EQ(written->Bytes(), std::string("\0\0\0a", 4));
  EXPECT_EQ(written->TakeBytes(), std::string("\0\0\0a", 4));
  EXPECT_TRUE(written->Bytes().empty());

  // A fault hook fails memory reads and writes as it fails a file's.
  std::unique_ptr<RWFile> faulty = RWFile::OverMemory(bytes, 10);
  faulty->SetFaultHook([](RWFile::Operation operation) { return operation == RWFile::Operation::read; });
  char got[4] = {'x', 'x', 'x', 'x'};
  EXPECT_FALSE(faulty->Read(got, 4));
  EXPECT_EQ(std::string(got, 4), std::string(4, '\0'));
  EXPECT_TRUE(faulty->Error());
  std::unique_ptr<RWFile> full = RWFile::IntoMemory();
  full->SetFaultHook([](RWFile::Operation operation) { return operation == RWFile::Operation::write; });
  EXPECT_FALSE(full->Write("ab", 2));
  EXPECT_TRUE(full->Error());
  EXPECT_TRUE(full->Bytes().empty());
}

// The typed values go little-endian wherever the file stands: at the end of written memory (the
// common case of a save), over bytes it already holds, and on the disk; a failed file or a write
// fault takes none of them.
TEST(KitFile, TypedValuesAreWrittenLittleEndianWhereverTheFileStands) {
  const std::string expected("\xA5\x5A\xFE\xFF\x34\x12\xFD\xFF\xFF\xFF\x78\x56\x34\x12\x00\x00\x80\x3F", 18);
  const auto writeAll = [](RWFile& file) {
    return file.Write('\xA5') && file.Write(static_cast<unsigned char>(0x5A)) && file.Write(int16_t(-2)) &&
           file.Write(uint16_t(0x1234)) && file.Write(int32_t(-3)) && file.Write(uint32_t(0x12345678)) &&
           file.Write(1.0f);
  };
  std::unique_ptr<RWFile> memory = RWFile::IntoMemory();
  ASSERT_TRUE(writeAll(*memory));
  EXPECT_EQ(memory->Bytes(), expected);
  EXPECT_EQ(memory->CurOffset(), 18);
  // Over what it holds: the bytes are replaced, the size stays.
  ASSERT_TRUE(memory->SeekTo(2) && memory->Write(uint32_t(0x11223344)) && memory->Write(int16_t(0x5566)));
  EXPECT_EQ(memory->CurOffset(), 8);
  std::string changed = expected;
  changed.replace(2, 6, std::string("\x44\x33\x22\x11\x66\x55", 6));
  EXPECT_EQ(memory->Bytes(), changed);
  // A failed file takes nothing more.
  ASSERT_TRUE(memory->SeekToEnd());
  memory->SetError();
  EXPECT_FALSE(memory->Write(uint32_t(1)));
  EXPECT_FALSE(memory->Write('x'));
  EXPECT_EQ(memory->Bytes(), changed);
  std::unique_ptr<RWFile> faulty = RWFile::IntoMemory();
  faulty->SetFaultHook([](RWFile::Operation operation) { return operation == RWFile::Operation::write; });
  EXPECT_FALSE(faulty->Write(uint16_t(7)));
  EXPECT_TRUE(faulty->Error());
  EXPECT_TRUE(faulty->Bytes().empty());

  TempDir dir;
  const std::string path = dir.File("values.bin");
  {
    RWFile file(path.c_str());
    ASSERT_TRUE(file.isValid());
    ASSERT_TRUE(writeAll(file));
    ASSERT_TRUE(file.Flush());
  }
  std::ifstream in(path, std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk, expected);
}

namespace {

// Reads one value of the type at the file's position: its bits, and whether the read succeeded.
// The value starts other than any byte read, so a read that leaves it alone shows.
template <typename T>
bool ReadBits(RWFile& file, uint32_t& bits) {
  T value = T(9);
  const bool ok = file.Read(value);
  bits = static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(value));
  return ok;
}

}  // namespace

// Every typed read from memory, at every length of what is left: a value the bytes hold is read
// little-endian; one they hold only part of answers 0, fails the file and moves nothing, and once
// failed the file answers 0 even where the bytes are there, until its error is cleared.  A fault
// hook fails the typed reads as it fails the others.
TEST(KitFile, TypedReadsFromMemoryStopAtTheEndAndAfterAFailure) {
  const unsigned char bytes[] = {0xF1, 0xE2, 0xD3, 0xC4, 0xB5};
  struct Case {
    const char* name;
    size_t width;
    // Reads one value at the file's position; answers its bits and whether the read succeeded.
    bool (*read)(RWFile&, uint32_t&);
    uint32_t expected;  // the value read from the start of the bytes
  };
  const Case cases[] = {
      {"char", 1, &ReadBits<char>, 0xF1},           {"unsigned char", 1, &ReadBits<unsigned char>, 0xF1},
      {"int16", 2, &ReadBits<int16_t>, 0xE2F1},     {"uint16", 2, &ReadBits<uint16_t>, 0xE2F1},
      {"int32", 4, &ReadBits<int32_t>, 0xC4D3E2F1}, {"uint32", 4, &ReadBits<uint32_t>, 0xC4D3E2F1},
  };
  for (const Case& c : cases) {
    for (size_t size = 0; size <= sizeof bytes; ++size) {
      SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(size) + " bytes");
      std::unique_ptr<RWFile> file = RWFile::OverMemory(bytes, size);
      uint32_t value = 77;
      if (size >= c.width) {
        ASSERT_TRUE(c.read(*file, value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(file->CurOffset(), static_cast<long>(c.width));
        continue;
      }
      EXPECT_FALSE(c.read(*file, value));
      EXPECT_EQ(value, 0u);
      EXPECT_TRUE(file->Error());
      // Failed, the file reads nothing more, also from bytes that are there.
      file->ReadOver(bytes, sizeof bytes);
      EXPECT_FALSE(file->Error()) << "ReadOver starts afresh";
      ASSERT_TRUE(file->SeekTo(0));
      file->SetError();
      value = 77;
      EXPECT_FALSE(c.read(*file, value));
      EXPECT_EQ(value, 0u);
      file->ClearErr();
      EXPECT_TRUE(c.read(*file, value));
      EXPECT_EQ(value, c.expected);
    }
    // The bytes at the end of a file, read after others: the last value that fits is read whole.
    std::unique_ptr<RWFile> file = RWFile::OverMemory(bytes, sizeof bytes);
    ASSERT_TRUE(file->SeekTo(static_cast<long>(sizeof bytes - c.width)));
    uint32_t value = 0;
    EXPECT_TRUE(c.read(*file, value)) << c.name;
    EXPECT_FALSE(c.read(*file, value)) << c.name << " past the end";
    EXPECT_EQ(value, 0u) << c.name;

    std::unique_ptr<RWFile> faulty = RWFile::OverMemory(bytes, sizeof bytes);
    faulty->SetFaultHook([](RWFile::Operation operation) { return operation == RWFile::Operation::read; });
    value = 77;
    EXPECT_FALSE(c.read(*faulty, value)) << c.name << " under a fault hook";
    EXPECT_EQ(value, 0u) << c.name;
    EXPECT_TRUE(faulty->Error()) << c.name;
  }
}
