/*
 * Answers questions about the user name, the platform version and the system language from one
 * process-wide record that the host can overwrite. Getters and host setters share that record
 * under its lock; the version calls work on a copy taken there. The user name is looked up from
 * the running account at the first question, unless the host has set one by then.
 */
#include "os/win32/system_info.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <pwd.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct Machine {
  std::mutex lock;
  Win32Platform platform;
  // A flag of its own, since an empty name set by the host also counts as set.
  bool userNameSet = false;
  std::u16string userName;
  LANGID language = 0x0409;
};

Machine& Host() {
  static Machine machine;
  return machine;
}

// The account running the process, as the default user.
std::u16string ProcessUserName() {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  // The entry's strings live in the local buffer, so the name is converted before returning; a
  // failed lookup falls back to "User".
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return Utf8ToUtf16(found->pw_name);
  return u"User";
}

Win32Platform Platform() {
  Machine& host = Host();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.platform;
}

}  // namespace

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name;
  {
    Machine& host = Host();
    std::lock_guard<std::mutex> guard(host.lock);
    if (!host.userNameSet) {
      host.userName = ProcessUserName();
      host.userNameSet = true;
    }
    name = host.userName;
  }
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  // A null buffer takes the same path as a short one, so a caller can ask for the size first.
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.data(), name.size() * sizeof(char16_t));
  lpBuffer[name.size()] = 0;
  *pcbBuffer = needed;
  return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOW* lpVersionInformation) {
  if (!lpVersionInformation) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read before the clearing below wipes it. It also sets how many bytes are cleared, so a caller
  // that says 552 must own that many.
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != kLongVersionInfoSize) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Win32Platform platform = Platform();
  bool answers = size == sizeof(OSVERSIONINFOW) ? platform.answersShortRecord : platform.answersLongRecord;
  if (!answers) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(lpVersionInformation, 0, size);
  lpVersionInformation->dwOSVersionInfoSize = size;
  lpVersionInformation->dwMajorVersion = platform.majorVersion;
  lpVersionInformation->dwMinorVersion = platform.minorVersion;
  lpVersionInformation->dwBuildNumber = platform.buildNumber;
  lpVersionInformation->dwPlatformId = platform.platformId;
  // The field holds 128 characters; stopping at 127 leaves a zero from the clearing as the NUL.
  size_t units = std::min<size_t>(platform.servicePack.size(), 127);
  std::memcpy(lpVersionInformation->szCSDVersion, platform.servicePack.data(), units * sizeof(char16_t));
  return TRUE;
}

DWORD GetVersion() {
  Win32Platform platform = Platform();
  // NT 5.0 with build 2195 (0x893) gives 0x08930005. The build's 15-bit mask keeps the high bit
  // clear, as that bit marks the other platforms: major 4, minor 10 there gives 0x80000A04.
  DWORD version = (platform.majorVersion & 0xFF) | ((platform.minorVersion & 0xFF) << 8);
  if (platform.platformId == VER_PLATFORM_WIN32_NT) return version | ((platform.buildNumber & 0x7FFF) << 16);
  return version | 0x80000000u;
}

LANGID GetSystemDefaultLangID() {
  Machine& host = Host();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.language;
}

void Win32HostSetPlatform(const Win32Platform& platform) {
  Machine& host = Host();
  std::lock_guard<std::mutex> guard(host.lock);
  host.platform = platform;
}

void Win32HostSetUserName(const std::u16string& name) {
  Machine& host = Host();
  std::lock_guard<std::mutex> guard(host.lock);
  host.userName = name;
  host.userNameSet = true;
}

void Win32HostSetSystemLanguage(LANGID language) {
  Machine& host = Host();
  std::lock_guard<std::mutex> guard(host.lock);
  host.language = language;
}
