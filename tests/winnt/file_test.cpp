// The handle-style layer: dispositions, transfers, positions, sharing, deletion, and the
// failure of every call while the file services are missing.
#include "winnt/kernel_file.h"

#include "tests/support/temp_dir.h"
#include "tests/winnt/runtime_fixture.h"
#include "winnt/kernel_open.h"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

namespace {

using namespace kmrt;

// Runs the file calls on real files in a temporary directory that belongs to the fixture, and
// checks their effect through stat and std::filesystem rather than through the same calls. Handles
// come from KMFileOpen and go back through KMFileClose, with null and -1 as the failure answers.
// The last test stands outside the fixture and starts and ends the runtime itself.
class FileTest : public RuntimeTest {
 protected:
  std::string Path(const std::string& name) { return dir_.File(name); }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream out(Path(name), std::ios::binary);
    // The stream closes when the function returns, so the text is in the file before a test opens
    // it.
    out << text;
  }
  TempDir dir_;
};

TEST_F(FileTest, Dispositions) {
  // A refused open must leave the disk as it was: truncating a missing file creates none, and
  // exclusive creation of an existing file keeps its 3 bytes even with the truncate flag. The
  // exclusive flag has no effect without the create flag. Access value 3 is refused.
  struct Case {
    int flags;
    bool exists;
    bool opens;
    long sizeAfter;  // -1: no file
  } cases[] = {
      {KM_O_RDONLY, false, false, -1},
      {KM_O_RDONLY, true, true, 3},
      {KM_O_WRONLY | KM_O_CREAT, false, true, 0},
      {KM_O_WRONLY | KM_O_CREAT, true, true, 3},
      {KM_O_WRONLY | KM_O_TRUNC, false, false, -1},
      {KM_O_WRONLY | KM_O_TRUNC, true, true, 0},
      {KM_O_WRONLY | KM_O_CREAT | KM_O_TRUNC, true, true, 0},
      {KM_O_WRONLY | KM_O_EXCL, true, true, 3},
      {KM_O_WRONLY | KM_O_EXCL | KM_O_CREAT, true, false, 3},
      {KM_O_WRONLY | KM_O_EXCL | KM_O_CREAT, false, true, 0},
      {KM_O_WRONLY | KM_O_EXCL | KM_O_TRUNC, true, true, 0},
      {KM_O_WRONLY | KM_O_EXCL | KM_O_CREAT | KM_O_TRUNC, true, false, 3},
      {3, true, false, 3},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each row gets a file name of its own, so no row sees what an earlier one left behind.
    std::string name = "f" + std::to_string(index++);
    if (c.exists) Put(name, "abc");
    HANDLE file = KMFileOpen(Path(name).c_str(), c.flags, 0, KM_S_IWRITE);
    EXPECT_EQ(file != nullptr, c.opens) << name;
    if (file) {
      EXPECT_EQ(KMFileClose(file), 0);
    }
    struct stat info;
    long size = ::stat(Path(name).c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    EXPECT_EQ(size, c.sizeAfter) << name;
  }
}

TEST_F(FileTest, TransfersAndPositions) {
  HANDLE file = KMFileOpen(Path("t.bin").c_str(), KM_O_RDWR | KM_O_CREAT, KM_SH_DENYNO, KM_S_IWRITE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMFileWrite(file, "hello world", 11), 11);
  EXPECT_EQ(KMFileTell(file), 11);
  EXPECT_EQ(KMFileSize(file), 11);
  EXPECT_EQ(KMFileSeek(file, 6, 0), 6);
  char buffer[8] = {};
  // Reading starts at 6 of 11 bytes, so a request for 8 returns the 5 that are left; the next
  // read, at the end, returns 0 and not -1.
  EXPECT_EQ(KMFileRead(file, buffer, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(KMFileRead(file, buffer, 8), 0);
  // Origin 2 counts from the end, 11 - 5 = 6, and origin 1 from the current position, 6 - 1 = 5.
  EXPECT_EQ(KMFileSeek(file, -5, 2), 6);
  EXPECT_EQ(KMFileSeek(file, -1, 1), 5);
  // 5 - 10 would lie before the start of the file.
  EXPECT_EQ(KMFileSeek(file, -10, 1), -1);
  EXPECT_EQ(KMFileTell(file), 5);  // a failed seek leaves the position
  EXPECT_EQ(KMFileSeek(file, 0x7FFFFFFF, 0), -1);
  EXPECT_EQ(KMFileTell(file), 5);
  // 7 is not one of the origins 0, 1 and 2.
  EXPECT_EQ(KMFileSeek(file, 0, 7), -1);
  EXPECT_EQ(KMFileClose(file), 0);
  // A closed handle has to be recognised: closing or reading it again answers -1.
  EXPECT_EQ(KMFileClose(file), -1);
  EXPECT_EQ(KMFileRead(file, buffer, 1), -1);
}

TEST_F(FileTest, CreatedWithoutWritePermissionIsReadOnly) {
  // The last argument lacks KM_S_IWRITE. It shapes the new file's permissions, while this handle
  // still opens for writing.
  HANDLE file = KMFileOpen(Path("ro").c_str(), KM_O_WRONLY | KM_O_CREAT, 0, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMFileClose(file), 0);
  struct stat info;
  ASSERT_EQ(::stat(Path("ro").c_str(), &info), 0);
  // 0222 selects the write bits of owner, group and others; none may be set.
  EXPECT_EQ(info.st_mode & 0222, 0u);
}

TEST_F(FileTest, TemporaryFilesGoAwayOnClose) {
  HANDLE file = KMFileOpen(Path("tmp").c_str(), KM_O_RDWR | KM_O_CREAT | KM_O_TEMPORARY, 0, KM_S_IWRITE);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(std::filesystem::exists(Path("tmp")));
  EXPECT_EQ(KMFileClose(file), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("tmp")));
}

TEST_F(FileTest, Sharing) {
  Put("s", "x");
  // 17 is no sharing mode, and it is refused although the file exists and nobody has it open.
  EXPECT_EQ(KMFileOpen(Path("s").c_str(), KM_O_RDONLY, 17), nullptr);
  HANDLE exclusive = KMFileOpen(Path("s").c_str(), KM_O_RDONLY, KM_SH_DENYRW);
  ASSERT_NE(exclusive, nullptr);
  // The first opener's denial binds later ones, even one that denies nothing itself.
  EXPECT_EQ(KMFileOpen(Path("s").c_str(), KM_O_RDONLY, KM_SH_DENYNO), nullptr);
  EXPECT_EQ(KMFileClose(exclusive), 0);
  HANDLE a = KMFileOpen(Path("s").c_str(), KM_O_RDONLY, KM_SH_DENYWR);
  HANDLE b = KMFileOpen(Path("s").c_str(), KM_O_RDONLY, KM_SH_DENYNO);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // The check works the other way too: a and b are already reading, so a request to deny reading
  // cannot be granted.
  EXPECT_EQ(KMFileOpen(Path("s").c_str(), KM_O_RDONLY, KM_SH_DENYRW), nullptr);
  EXPECT_EQ(KMFileClose(a), 0);
  EXPECT_EQ(KMFileClose(b), 0);
}

TEST_F(FileTest, Deletion) {
  Put("d", "x");
  EXPECT_EQ(KMFileDelete(Path("d").c_str()), 0);
  EXPECT_EQ(KMFileDelete(Path("d").c_str()), -1);
  std::u16string wide(u"");
  // Widening byte by byte gives the right UTF-16 text only while the path is plain ASCII.
  for (char c : Path("w")) wide.push_back(static_cast<char16_t>(c));
  Put("w", "x");
  EXPECT_EQ(KMFileDeleteW(wide.c_str()), 0);
  std::filesystem::create_directory(Path("folder"));
  // A directory is neither deleted nor opened as a file.
  EXPECT_EQ(KMFileDelete(Path("folder").c_str()), -1);
  EXPECT_EQ(KMFileOpen(Path("folder").c_str(), KM_O_RDONLY), nullptr);
}

TEST_F(FileTest, EveryCallFailsWithoutTheFileServices) {
  Put("n", "abc");
  // Opened while the services are still there, so the failures below come from their absence and
  // not from a bad handle.
  HANDLE open = KMFileOpen(Path("n").c_str(), KM_O_RDONLY);
  ASSERT_NE(open, nullptr);
  KMFileServicesRelease();
  EXPECT_FALSE(KMFileServicesAvailable());
  char byte;
  EXPECT_EQ(KMFileOpen(Path("n").c_str(), KM_O_RDONLY), nullptr);
  EXPECT_EQ(KMFileRead(open, &byte, 1), -1);
  EXPECT_EQ(KMFileWrite(open, "x", 1), -1);
  EXPECT_EQ(KMFileSeek(open, 0, 0), -1);
  EXPECT_EQ(KMFileSize(open), -1);
  EXPECT_EQ(KMFileTell(open), -1);
  EXPECT_EQ(KMFileDelete(Path("n").c_str()), -1);
  EXPECT_EQ(KMFileClose(open), -1);
  // Brings the services back so that the test does not leave the process without them; the file
  // must have survived the refused delete.
  KMFileServicesResolve();
  EXPECT_TRUE(std::filesystem::exists(Path("n")));
}

TEST(FileServices, ResolvedByTheRuntimeStartAndClearedAtExit) {
  kmrt::RuntimeStart();
  EXPECT_TRUE(KMFileServicesAvailable());
  kmrt::RuntimeExit();
  EXPECT_FALSE(KMFileServicesAvailable());
}

}  // namespace
