// What the user-mode layer tells about the machine: the user's name, the platform's version
// records and the system language.  The host sets each; the defaults describe Windows 2000
// (NT 5.0, build 2195) in US English for the user running the process.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The 276-byte version record.  GetVersionExW also fills a 552-byte block whose size field
// says 552: this record followed by zeros.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276, "the version record is 276 bytes");
constexpr DWORD kLongVersionInfoSize = 552;

// Copies the name and its NUL and sets *pcbBuffer to the characters copied with the NUL; a
// short buffer fails with ERROR_INSUFFICIENT_BUFFER and *pcbBuffer the characters needed.
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// Fails with ERROR_INSUFFICIENT_BUFFER for a size field other than 276 or 552, and with
// ERROR_INVALID_PARAMETER for a size the host's platform does not answer.
BOOL GetVersionExW(OSVERSIONINFOW* lpVersionInformation);
// Major version in the low byte, minor in the next; on NT the build in the high word, on
// the other platforms the high bit set.
DWORD GetVersion();
LANGID GetSystemDefaultLangID();

// Host control.
struct Win32Platform {
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD majorVersion = 5;
  DWORD minorVersion = 0;
  DWORD buildNumber = 2195;
  std::u16string servicePack;  // at most 127 characters are answered
  // Which records GetVersionExW answers, so hosts can stand for platforms that lack one.
  bool answersShortRecord = true;
  bool answersLongRecord = true;
};
void Win32HostSetPlatform(const Win32Platform& platform);
void Win32HostSetUserName(const std::u16string& name);
void Win32HostSetSystemLanguage(LANGID language);
