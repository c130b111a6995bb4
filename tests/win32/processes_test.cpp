// Process handles: the program path of a process the host stands in for, of a running process,
// and the refusals (an unknown process, a short buffer, a handle of another kind).
#include "os/win32/processes.h"
#include "os/win32/basics.h"
#include "os/win32/threads.h"
#include "os/win32k/utf.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <string>

namespace {

std::u16string ImageOf(HANDLE process) {
  char16_t path[512] = {};
  DWORD size = 512;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return u"(failed)";
  return std::u16string(path, size);
}

// A stand-in's id lies past the largest id Linux gives a process (2^22), so no real process
// running beside the test can answer for it once it is forgotten.
constexpr DWORD kStandInId = 5000042;

TEST(ProcessesTest, AHandleNamesTheProgramItsProcessRuns) {
  Win32HostSetProcessImage(kStandInId, u"C:\\Agent\\RIZUD.EXE");
  HANDLE standIn = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, kStandInId);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(ImageOf(standIn), u"C:\\Agent\\RIZUD.EXE");

  // The path and its NUL must fit: a buffer one character short changes nothing.
  char16_t path[19] = {u'x'};
  DWORD size = 18;
  EXPECT_FALSE(QueryFullProcessImageNameW(standIn, 0, path, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(path[0], u'x');
  size = 19;
  EXPECT_TRUE(QueryFullProcessImageNameW(standIn, 0, path, &size));
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(path[17], u'E');
  EXPECT_EQ(path[18], u'\0');
  EXPECT_FALSE(QueryFullProcessImageNameW(standIn, 1, path, &size));
  EXPECT_TRUE(CloseHandle(standIn));
  EXPECT_FALSE(QueryFullProcessImageNameW(standIn, 0, path, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Forgotten, the id names no process.
  Win32HostSetProcessImage(kStandInId, u"");
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, kStandInId), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);

  // A running process: this one.
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(length, 0);
  HANDLE own = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(getpid()));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(ImageOf(own), Utf8ToUtf16(std::string(self, size_t(length))));
  EXPECT_TRUE(CloseHandle(own));

  // A thread's handle is no process.
  EXPECT_FALSE(QueryFullProcessImageNameW(GetCurrentThread(), 0, path, &size));
}

}  // namespace
