// Writes through the kit file's cached stream into a disk that takes nothing more: /dev/full,
// and a file-size limit (with SIGXFSZ ignored) that lets a write in part.  The C library must be
// told 0 or the bytes the file took, never less: glibc takes a negative count for bytes done and
// copies past the caller's buffer, and a failed write counted as written would let a page file
// that lost its tail read as whole.
#include "os/kit/rwfile.h"
#include "os/kit/rwfile_cache.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<char> Bytes(size_t size) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 509);
  return bytes;
}

// Short writes that stay in the cache, and long ones that go to the file directly (64 KiB and
// more), each into /dev/full: the stream reports its error, the kit file its own, and nothing
// reads or writes past the caller's bytes (which AddressSanitizer would stop).
TEST(FileCacheFullDiskTest, WritesIntoAFullDiskFailWithoutTakingTheBytes) {
  struct stat full;
  if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full here";
  for (size_t size : {size_t(100), size_t(5000), size_t(64 * 1024), size_t(300 * 1024 + 17)}) {
    SCOPED_TRACE(size);
    std::FILE* stream = rwcache::Open("/dev/full", "wb");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(rwcache::IsCached(stream));
    const std::vector<char> bytes = Bytes(size);
    const size_t taken = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    const bool flushed = std::fflush(stream) == 0 && rwcache::WriteBack(stream);
    // A write that fits the cache may be taken; it is the flush that then fails.  A long one is
    // refused at once, and the stream says so.
    EXPECT_LE(taken, bytes.size());
    if (taken < bytes.size()) {
      EXPECT_EQ(taken, 0u);
      EXPECT_NE(std::ferror(stream), 0);
    } else {
      EXPECT_FALSE(flushed);
    }
    std::fclose(stream);
  }
  // Through the kit file, as the page store writes: the error is the file's, and stays.
  RWFile file("/dev/full", "wb");
  ASSERT_TRUE(file.isValid());
  const std::vector<char> bytes = Bytes(200 * 1024);
  EXPECT_FALSE(file.Write(bytes.data(), bytes.size()) && file.Flush());
  EXPECT_TRUE(file.Error());
  EXPECT_FALSE(file.Write("x", 1));
}

// A file-size limit lets the first bytes of a long write in and refuses the rest: the count the
// stream answers is what the file holds, and later writes fail too.  Run in a child process, as
// the limit holds for every file the process writes.
TEST(FileCacheFullDiskTest, AWriteCutByTheFileSizeLimitCountsOnlyWhatTheFileTook) {
  TempDir dir;
  const std::string name = dir.File("limited");
  constexpr rlim_t kLimit = 10000;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {kLimit, kLimit};
    long answers[4] = {-1, -1, -1, -1};
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      std::FILE* stream = rwcache::Open(name.c_str(), "wb");
      if (stream) {
        const std::vector<char> bytes = Bytes(70000);
        answers[0] = static_cast<long>(std::fwrite(bytes.data(), 1, bytes.size(), stream));
        answers[1] = std::ferror(stream) != 0;
        // The cache may take a later write; the close, which must write it back, then fails.
        answers[2] = static_cast<long>(std::fwrite(bytes.data(), 1, bytes.size(), stream));
        answers[3] = std::fclose(stream) == 0;
      }
    }
    const ssize_t sent = ::write(report[1], answers, sizeof answers);
    ::_exit(sent == static_cast<ssize_t>(sizeof answers) ? 0 : 1);
  }
  ::close(report[1]);
  long answers[4] = {0, 0, 0, 0};
  const ssize_t got = ::read(report[0], answers, sizeof answers);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof answers));
  struct stat written;
  ASSERT_EQ(::stat(name.c_str(), &written), 0);
  EXPECT_EQ(written.st_size, static_cast<off_t>(kLimit));
  // What fwrite says it wrote lies in the file; nothing past the limit is counted.
  EXPECT_LE(answers[0], static_cast<long>(kLimit));
  EXPECT_EQ(answers[1], 1);
  EXPECT_GE(answers[2], 0);
  EXPECT_EQ(answers[3], 0);
  // The bytes that went in are the first ones asked for.
  std::FILE* back = std::fopen(name.c_str(), "rb");
  ASSERT_NE(back, nullptr);
  std::vector<char> read(kLimit);
  EXPECT_EQ(std::fread(read.data(), 1, read.size(), back), read.size());
  std::fclose(back);
  const std::vector<char> expected = Bytes(kLimit);
  EXPECT_EQ(read, expected);
}

}  // namespace
