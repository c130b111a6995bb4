// The stdio-style layer over mapped files: modes, reads, writes past the view, positioning,
// deletion, and the exact length of a closed file.
#include "winnt/kernel_stdio.h"

#include "tests/support/temp_dir.h"
#include "tests/winnt/runtime_fixture.h"
#include "winnt/kernel_open.h"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace kmrt;

// Binary mode keeps the bytes as given, and the stream closes on return, so the text is on disk
// before a test opens the file through the layer.
void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Asks by path, so it also works while the layer still has the file open. A failed stat gives -1,
// which an empty file's 0 cannot be mistaken for.
long SizeOnDisk(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The first letter must be r, w or a, or the result is -1. A later letter that is refused ends the
// reading but keeps the flags gathered so far: in "rbt" the t after b is dropped and binary stays,
// and in "rRS" the S after R is. The c and n of "rcn+" add no flag yet do not stop the reading, so
// the + still counts.
TEST(StdioModes, LettersAreReadUntilOneIsRefused) {
  struct Case {
    const char* mode;
    int flags;
  } cases[] = {
      {"r", KM_O_RDONLY},
      {"w", KM_O_WRONLY | KM_O_CREAT | KM_O_TRUNC},
      {"a", KM_O_WRONLY | KM_O_APPEND | KM_O_CREAT},
      {"rb+", KM_O_RDWR | KM_O_BINARY},
      {"r+b", KM_O_RDWR | KM_O_BINARY},
      {"a+", KM_O_RDWR | KM_O_APPEND | KM_O_CREAT},
      {"rw", KM_O_RDONLY},
      {"r++", KM_O_RDWR},
      {"rbt", KM_O_RDONLY | KM_O_BINARY},
      {"rRS", KM_O_RDONLY | KM_O_RANDOM},
      {"rSR", KM_O_RDONLY | KM_O_SEQUENTIAL},
      {"rDTD", KM_O_RDONLY | KM_O_TEMPORARY | KM_O_SHORT_LIVED},
      {"rcn+", KM_O_RDWR},
      {"x", -1},
      {"", -1},
      {"+r", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFlagsOfMode(c.mode), c.flags) << c.mode;
  EXPECT_EQ(OpenFlagsOfMode(nullptr), -1);
}

class StdioTest : public RuntimeTest {
 protected:
  std::string Path(const std::string& name) { return dir_.File(name); }
  TempDir dir_;
};

TEST_F(StdioTest, MissingFileForReadingFails) {
  EXPECT_EQ(kmrt::fopen(Path("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(kmrt::fopen(Path("missing").c_str(), "r+"), nullptr);
  EXPECT_EQ(kmrt::fopen(Path("x").c_str(), "x"), nullptr);
  // Three opens fail but the line appears twice: the refused mode "x" does not add one.
  EXPECT_EQ(CountStartingWith("--KMMapFileOpen: pHandle = NULL\n"), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(StdioTest, WritingPastTheViewGrowsItAndCloseCutsToTheData) {
  std::string path = Path("grow.bin");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(CountStartingWith("--KMMapFileOpen: " + path + "\n"), 1u);
  EXPECT_EQ(SizeOnDisk(path), 4096);  // the first view
  std::string block(4096, 'x');
  // Fills the first view to its last byte, the largest write that must not remap.
  ASSERT_EQ(kmrt::fwrite(block.data(), 1, block.size(), f), 4096u);
  EXPECT_EQ(SizeOnDisk(path), 4096);  // still fits
  ASSERT_EQ(kmrt::fwrite("y", 1, 1, f), 1u);
  // The position before this write is 4096, so the new length is 4096 + 1 + 4096 = 8193.
  EXPECT_EQ(SizeOnDisk(path), 4097 + 4096);  // remapped to position + 1 + 4096
  EXPECT_EQ(kmrt::ftell(f), 4097);
  ASSERT_EQ(kmrt::fclose(f), 0);
  // Close drops the 4096 spare bytes, so the length follows the data and not the view.
  EXPECT_EQ(SizeOnDisk(path), 4097);
  EXPECT_EQ(FileBytes(path), block + "y");
}

TEST_F(StdioTest, OpeningForWritingTruncatesAnExistingFile) {
  std::string path = Path("old.txt");
  Put(path, "old contents that must go");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kmrt::fclose(f), 0);
  EXPECT_EQ(SizeOnDisk(path), 0);
}

TEST_F(StdioTest, ReadsSetEndOfFile) {
  std::string path = Path("data.txt");
  Put(path, "abcde");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(kmrt::fread(buffer, 2, 2, f), 2u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_FALSE(kmrt::feof(f));
  // Four of the five bytes are gone, so a two-byte item cannot be completed. The short read is
  // what sets end of file; the read before it stopped short of the end.
  EXPECT_EQ(kmrt::fread(buffer, 2, 2, f), 0u);  // one byte left: no whole item
  EXPECT_TRUE(kmrt::feof(f));
  EXPECT_EQ(kmrt::fgetc(f), -1);
  ASSERT_EQ(kmrt::fseek(f, 0, 0), 0);
  EXPECT_FALSE(kmrt::feof(f));
  EXPECT_EQ(kmrt::ungetc('z', f), -1);  // nothing before the start
  EXPECT_EQ(kmrt::getc(f), 'a');
  // Returns its argument but merely steps the position back, unlike standard C, where the next
  // read would give 'z'.
  EXPECT_EQ(kmrt::ungetc('z', f), 'z');
  EXPECT_EQ(kmrt::getc(f), 'a');  // the byte itself is not stored
  ASSERT_EQ(kmrt::fclose(f), 0);
  EXPECT_EQ(FileBytes(path), "abcde");
}

TEST_F(StdioTest, ReadOnlyFilesRefuseWrites) {
  std::string path = Path("ro.txt");
  Put(path, "keep");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // A refused write sets both the error and the end-of-file flag.
  EXPECT_EQ(kmrt::fwrite("no", 1, 2, f), 0u);
  EXPECT_TRUE(kmrt::ferror(f));
  EXPECT_TRUE(kmrt::feof(f));
  EXPECT_EQ(kmrt::fwrite("no", 1, 2, f), 0u);  // nothing while end of file is set
  kmrt::clearerr(f);
  EXPECT_FALSE(kmrt::ferror(f));
  ASSERT_EQ(kmrt::fclose(f), 0);
  EXPECT_EQ(FileBytes(path), "keep");
}

TEST_F(StdioTest, Positioning) {
  std::string path = Path("seek.bin");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kmrt::fwrite("0123456789", 1, 10, f), 10u);
  // Origin 2 counts from the end of the data, 10 - 3 = 7, not from the end of the larger mapped
  // view.
  ASSERT_EQ(kmrt::fseek(f, -3, 2), 0);
  EXPECT_EQ(kmrt::ftell(f), 7);
  ASSERT_EQ(kmrt::fseek(f, 1, 1), 0);
  EXPECT_EQ(kmrt::getc(f), '8');
  // The read left the position at 9, so this would land at -11.
  EXPECT_EQ(kmrt::fseek(f, -20, 1), -1);  // before the start
  EXPECT_TRUE(kmrt::ferror(f));
  EXPECT_EQ(kmrt::fseek(f, 0, 3), -1);
  kmrt::clearerr(f);
  ASSERT_EQ(kmrt::fseek(f, 5000, 0), 0);  // past the end of the view: the file grows
  ASSERT_EQ(kmrt::fwrite("!", 1, 1, f), 1u);
  ASSERT_EQ(kmrt::fclose(f), 0);
  std::string contents = FileBytes(path);
  ASSERT_EQ(contents.size(), 5001u);
  EXPECT_EQ(contents.substr(0, 10), "0123456789");
  // Offsets 10 to 4999 were skipped by the seek; the sampled byte in that gap must read as zero.
  EXPECT_EQ(contents[4000], '\0');
  EXPECT_EQ(contents[5000], '!');
}

TEST_F(StdioTest, AppendWritesAtTheEnd) {
  std::string path = Path("log.txt");
  Put(path, "one;");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "a+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kmrt::ftell(f), 4);
  ASSERT_EQ(kmrt::fseek(f, 0, 0), 0);
  EXPECT_EQ(kmrt::getc(f), 'o');
  // The position is 1 after the read, yet the bytes go to the end. Written in place they would
  // leave "otwo;". No seek is needed here between the read and the write.
  ASSERT_EQ(kmrt::fwrite("two;", 1, 4, f), 4u);
  ASSERT_EQ(kmrt::fclose(f), 0);
  EXPECT_EQ(FileBytes(path), "one;two;");
}

TEST_F(StdioTest, TemporaryFilesAndRemove) {
  std::string path = Path("temp.bin");
  kmrt::FILE* f = kmrt::fopen(path.c_str(), "wD");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kmrt::fwrite("t", 1, 1, f), 1u);
  ASSERT_EQ(kmrt::fclose(f), 0);
  // The D in the mode makes close delete the file, with no call to remove.
  EXPECT_FALSE(std::filesystem::exists(path));

  std::string other = Path("gone.txt");
  Put(other, "x");
  EXPECT_EQ(kmrt::remove(other.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(kmrt::remove(other.c_str()), -1);
  // Both calls to remove log the line, the failing one included, while the deletion at close adds
  // none.
  EXPECT_EQ(CountStartingWith("***** IN KMFileDelete(ANSI) *****\n"), 2u);
}

}  // namespace
