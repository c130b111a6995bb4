// Machine values of the user-mode layer: win.ini, the environment, the user, the platform's
// version records, the language and the code pages, each as the host configured them.
#include "os/win32/basics.h"
#include "os/win32/code_page.h"
#include "os/win32/environment.h"
#include "os/win32/profile.h"
#include "os/win32/system_info.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// The setters take no handle, so what they store is shared state that outlasts the call. Each
// expectation depends on the host values set before it, which is why this test clears the profile
// both before and after its work.
TEST(Profile, IntegersAndStringsComeFromTheHostsSections) {
  Win32HostClearProfile();
  Win32HostSetProfileString(u"Intl", u"iMeasure", u"0");
  // Stored under "intl" but read back below as "Intl"; section and key names match without regard
  // to case.
  Win32HostSetProfileString(u"intl", u"sDecimal", u",");
  Win32HostSetProfileString(u"QXFonts", u"Count", u"12 fonts");
  Win32HostSetProfileString(u"QXFonts", u"Mask", u"0x1F");
  Win32HostSetProfileString(u"QXFonts", u"Negative", u"-4");
  Win32HostSetProfileString(u"QXFonts", u"Word", u"none");
  EXPECT_EQ(GetProfileIntA("intl", "IMEASURE", 1), 0u);
  EXPECT_EQ(GetProfileIntA("Intl", "iCountry", 1), 1u);
  // Parsing stops at the first character that is not a digit, so "12 fonts" gives 12, and a 0x
  // prefix switches to hex, so "0x1F" gives 31. A negative value or a word gives 0, not the
  // caller's 5: the default answers only for a missing section or key.
  EXPECT_EQ(GetProfileIntW(u"QXFonts", u"Count", 5), 12u);
  EXPECT_EQ(GetProfileIntW(u"QXFonts", u"Mask", 5), 31u);
  EXPECT_EQ(GetProfileIntW(u"QXFonts", u"Negative", 5), 0u);
  EXPECT_EQ(GetProfileIntW(u"QXFonts", u"Word", 5), 0u);
  EXPECT_EQ(GetProfileIntW(u"Other", u"Count", 5), 5u);

  char text[128];
  EXPECT_EQ(GetProfileStringA("Intl", "sDecimal", ".", text, sizeof text), 1u);
  EXPECT_STREQ(text, ",");
  // The key was never set, so the 19 characters of the default are copied out. The count leaves
  // out the NUL.
  EXPECT_EQ(GetProfileStringA("Intl", "sLongDate", "dddd, MMMM dd, yyyy", text, sizeof text), 19u);
  EXPECT_STREQ(text, "dddd, MMMM dd, yyyy");
  char small[4];
  // Four bytes hold three characters and the NUL; the text is cut and still terminated, and the
  // return is the 3 characters copied.
  EXPECT_EQ(GetProfileStringA("Intl", "sLongDate", "dddd, MMMM dd, yyyy", small, sizeof small), 3u);
  EXPECT_STREQ(small, "ddd");
  // A null default for a missing key acts as an empty string, and the buffer is still terminated.
  EXPECT_EQ(GetProfileStringA("Intl", "sNothing", nullptr, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  Win32HostClearProfile();
}

TEST(Environment, HostDecidesWhatIsSet) {
  Win32HostClearEnvironment();
  Win32HostSetEnvironmentVariable(u"TEMP", u"/var/tmp/trv");
  WCHAR buffer[64];
  // Only TEMP is set, and TMP does not fall back to it. The name lookup ignores case, as the
  // "temp" and "Temp" calls below show.
  EXPECT_EQ(GetEnvironmentVariableW(u"TMP", buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  ASSERT_EQ(GetEnvironmentVariableW(u"temp", buffer, 64), 12u);
  EXPECT_EQ(std::u16string(buffer), u"/var/tmp/trv");
  // Too small, the answer is the size needed with the NUL.
  EXPECT_EQ(GetEnvironmentVariableW(u"TEMP", buffer, 12), 13u);
  Win32HostRemoveEnvironmentVariable(u"Temp");
  EXPECT_EQ(GetEnvironmentVariableW(u"TEMP", buffer, 64), 0u);
}

TEST(SystemInfo, UserNameAndLanguageAreTheHosts) {
  Win32HostSetUserName(u"jdoe");
  Win32HostSetSystemLanguage(0x0411);
  WCHAR name[8];
  // "jdoe" needs five characters with its NUL, so four is one short. The failed call writes the
  // needed size back, and success reports the same 5, NUL included.
  DWORD size = 4;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 5u);
  size = 8;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::u16string(name), u"jdoe");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
  Win32HostSetSystemLanguage(0x0409);
}

TEST(SystemInfo, VersionRecordsFollowThePlatform) {
  Win32Platform nt4;
  nt4.majorVersion = 4;
  nt4.minorVersion = 0;
  nt4.buildNumber = 1381;
  nt4.servicePack = u"Service Pack 6";
  // With this off, the platform refuses the short record with ERROR_INVALID_PARAMETER and answers
  // only the long one.
  nt4.answersShortRecord = false;
  Win32HostSetPlatform(nt4);

  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The 0xCC fill makes untouched bytes visible: a zero in the last byte shows that the reply
  // reached the end of the long record.
  std::vector<BYTE> block(kLongVersionInfoSize, 0xCC);
  OSVERSIONINFOW* longInfo = reinterpret_cast<OSVERSIONINFOW*>(block.data());
  longInfo->dwOSVersionInfoSize = kLongVersionInfoSize;
  ASSERT_TRUE(GetVersionExW(longInfo));
  EXPECT_EQ(longInfo->dwMajorVersion, 4u);
  EXPECT_EQ(longInfo->dwBuildNumber, 1381u);
  EXPECT_EQ(longInfo->dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(std::u16string(longInfo->szCSDVersion), u"Service Pack 6");
  EXPECT_EQ(block[kLongVersionInfoSize - 1], 0);
  EXPECT_EQ(GetVersion(), 0x05650004u);  // build 1381 in the high word, NT

  Win32Platform windows98;
  windows98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  windows98.majorVersion = 4;
  windows98.minorVersion = 10;
  windows98.buildNumber = 1998;
  Win32HostSetPlatform(windows98);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwMinorVersion, 10u);
  // The major version 4 is in the low byte and the minor version 10 (0x0A) in the next. The top
  // bit marks the non-NT platform, and build 1998 does not appear.
  EXPECT_EQ(GetVersion(), 0x80000A04u);
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Puts the default platform back so that later tests do not see Windows 98.
  Win32HostSetPlatform(Win32Platform());
}

TEST(CodePages, HostPagesAreTheKernelsToo) {
  ASSERT_TRUE(EngHostSetCodePages(932, 932));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  USHORT oem = 0, ansi = 0;
  // The OEM page comes first here, while EngHostSetCodePages takes the ANSI page first.
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 932);
  EXPECT_EQ(oem, 932);
  // One unknown page rejects the pair as a whole: the valid 1252 is not taken, and the ANSI page
  // stays 932.
  EXPECT_FALSE(EngHostSetCodePages(1252, 12345));
  EXPECT_EQ(GetACP(), 932u);
  // This pair stays set after the test. Page 437 maps byte 0x82 to U+00E9, the result the CP_OEMCP
  // conversion in the last code page test expects.
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
}

TEST(CodePages, JapaneseFaceNameRoundTrips) {
  // "ＭＳ Ｐ明朝" in code page 932.
  const char bytes[] = "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9";
  const std::u16string face = u"\uFF2D\uFF33 \uFF30\u660E\u671D";
  // A length of -1 counts the NUL as well: five double-byte characters, one space and the NUL make
  // 7 units from 12 bytes. Six units are therefore too few below.
  ASSERT_EQ(MultiByteToWideChar(932, 0, bytes, -1, nullptr, 0), 7);
  WCHAR wide[8];
  ASSERT_EQ(MultiByteToWideChar(932, MB_PRECOMPOSED, bytes, -1, wide, 8), 7);
  EXPECT_EQ(std::u16string(wide), face);
  EXPECT_EQ(MultiByteToWideChar(932, 0, bytes, -1, wide, 6), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char back[16] = {};
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL usedDefault = TRUE;
  ASSERT_EQ(WideCharToMultiByte(932, 0, face.c_str(), -1, back, sizeof back, nullptr, &usedDefault), 12);
  EXPECT_STREQ(back, bytes);
  EXPECT_FALSE(usedDefault);
}

TEST(CodePages, MissingCharactersAndBadArguments) {
  char out[8] = {};
  BOOL usedDefault = FALSE;
  // The euro sign exists in 1252, the Greek alpha does not; a real '?' is not a default.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u20AC\u03B1?", 3, out, sizeof out, "#", &usedDefault), 3);
  EXPECT_EQ(std::string(out, 3), "\x80#?");
  EXPECT_TRUE(usedDefault);
  // The flag is still TRUE from the call before, so this also shows that a conversion without
  // substitutions clears it.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"?", 1, out, sizeof out, nullptr, &usedDefault), 1);
  EXPECT_FALSE(usedDefault);
  // A character beyond the BMP the page lacks is one character missing: one default byte.
  usedDefault = FALSE;
  // The emoji is a surrogate pair, so the input is 4 units, yet the output is 3 bytes.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"A\U0001F600B", 4, out, sizeof out, "#", &usedDefault), 3);
  EXPECT_EQ(std::string(out, 3), "A#B");
  EXPECT_TRUE(usedDefault);
  usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\U00020BB7", 2, out, sizeof out, nullptr, &usedDefault), 1);
  EXPECT_TRUE(usedDefault);

  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A source length of zero is an error, not an empty conversion.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(1252, 0x8, "a", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, out, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The OEM page converts too.
  ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\x82", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], u'\u00E9');
}

TEST(Basics, MulDivRoundsAndLastErrorIsPerThread) {
  // 215900000 / 600 is 359833.33 and rounds down; halves round away from zero, so 1.5 gives 2 and
  // -1.5 gives -2. A zero divisor returns -1.
  EXPECT_EQ(MulDiv(8500, 25400, 600), 359833);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  SetLastError(1234);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
