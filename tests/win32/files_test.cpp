// Files through the user-mode calls: existence and creation, searches with wildcards, copies
// (also from a print server's driver folder) and the hidden attribute the layer keeps.
#include "os/win32/files.h"

#include "os/win32/basics.h"
#include "os/win32/handles.h"
#include "os/win32/threads.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <fstream>
#include <vector>

namespace {

// The result is a temporary when used inline, so its c_str() is good only for the call it is
// passed to; paths used again are kept in a variable.
std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text); }

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next call looks at the file. An existing file is overwritten.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Collects the names in the order the layer returns them, without sorting, so callers can check
// that order too.
std::vector<std::string> Search(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(Wide(pattern).c_str(), &data);
  // A failed search returns no names and leaves the last error as it was set, which lets the
  // caller check the reason.
  if (search == InvalidHandleValue()) return names;
  // FindFirstFileW has already filled in the first match, so the name is taken before asking for
  // the next.
  do {
    names.push_back(Utf16ToUtf8(data.cFileName));
  } while (FindNextFileW(search, &data));
  // Checked before FindClose, so that the error is the one that ended the loop: running out of
  // files, not a failure midway.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  return names;
}

TEST(Files, ExistenceAndCreateAlways) {
  TempDir dir;
  std::u16string path = Wide(dir.File("probe.dat"));
  // Opening with no access rights is used as a test of existence, and it must not create the file.
  EXPECT_EQ(CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), InvalidHandleValue());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  Write(dir.File("probe.dat"), "old contents");
  HANDLE file = CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, InvalidHandleValue());
  EXPECT_TRUE(CloseHandle(file));
  // Create-always empties it.
  file = CreateFileW(path.c_str(), 0, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, InvalidHandleValue());
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(FileBytes(dir.File("probe.dat")), "");
  // A folder is not a file.
  EXPECT_EQ(CreateFileW(Wide(dir.Path()).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), InvalidHandleValue());
  // The file exists here, so the refusal comes from the disposition value alone.
  EXPECT_EQ(CreateFileW(path.c_str(), 0, 0, nullptr, 4, 0, nullptr), InvalidHandleValue());
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Files, SearchesMatchWildcardsInAnyCase) {
  TempDir dir;
  for (const char* name : {"qxmsd1A3.dat", "QXMSD2.DAT", "fonts.lst", "qxmsd.txt"}) Write(dir.File(name), "x");
  // Both spellings of the extension match, and names come in character code order, where capital Q
  // sorts before small q.
  EXPECT_EQ(Search(dir.File("*.dat")), (std::vector<std::string>{"QXMSD2.DAT", "qxmsd1A3.dat"}));
  // A question mark stands for exactly one character: the 2 fits, while 1A3 has three.
  EXPECT_EQ(Search(dir.File("qxmsd?.dat")), (std::vector<std::string>{"QXMSD2.DAT"}));
  // Four files give four results, so the search adds no entries for the folder itself or its
  // parent.
  EXPECT_EQ(Search(dir.File("*")).size(), 4u);
  EXPECT_TRUE(Search(dir.File("*.pfm")).empty());
  // This error is left over from the search in the line above, so no other call may come between
  // them.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  WIN32_FIND_DATAW data;
  // A folder that does not exist gives a different error from a folder without a match.
  EXPECT_EQ(FindFirstFileW(Wide(dir.File("missing/*")).c_str(), &data), InvalidHandleValue());
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A value that no search returned must be refused, not followed as a pointer.
  EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x77)));
}

TEST(Files, HiddenAttributeRoundTripsAndStaysListed) {
  TempDir dir;
  Write(dir.File("DIMMFonts1.fls"), "fonts");
  std::u16string path = Wide(dir.File("DIMMFonts1.fls"));
  // A file with no attributes set reports NORMAL rather than 0.
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_HIDDEN);

  WIN32_FIND_DATAW data;
  // Unlike the file dialog, a search does list hidden files, and it reports the attribute with
  // them.
  HANDLE search = FindFirstFileW(Wide(dir.File("*")).c_str(), &data);
  ASSERT_NE(search, InvalidHandleValue());
  EXPECT_EQ(std::u16string(data.cFileName), u"DIMMFonts1.fls");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  // The five bytes of "fonts" written above.
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_FALSE(FindNextFileW(search, &data));  // the layer's own store is never listed
  EXPECT_TRUE(FindClose(search));

  // Each call sets the whole group of attributes, so HIDDEN is passed again to keep it, and NORMAL
  // below clears both.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(Wide(dir.Path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(Wide(dir.File("none")).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, CopiesFromTheServersDriverFolder) {
  TempDir server, local;
  // The name is registered in capitals and used in small letters below, so servers are matched in
  // any case.
  Win32HostSetServerDriverFolder(u"PRINTHOST", server.Path());
  Write(server.File("DIMMFonts1.fls"), "server list");
  Write(local.File("DIMMFonts1.fls"), "stale");
  // The file was written directly into the registered folder, so the print$\w32x86\2 part of the
  // path stands for that folder and not for subfolders in it.
  std::u16string from = u"\\\\printhost\\print$\\w32x86\\2\\DIMMFonts1.fls";
  std::u16string to = Wide(local.File("DIMMFonts1.fls"));
  // TRUE means fail if the target exists. The stale copy must survive that, and only the FALSE
  // call below replaces it.
  EXPECT_FALSE(CopyFileW(from.c_str(), to.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(FileBytes(local.File("DIMMFonts1.fls")), "stale");
  ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
  EXPECT_EQ(FileBytes(local.File("DIMMFonts1.fls")), "server list");
  std::u16string unknown = u"\\\\elsewhere\\print$\\w32x86\\2\\DIMMFonts1.fls";
  // A server that was not registered is a network path error, while a missing local source below
  // is a plain file not found.
  EXPECT_FALSE(CopyFileW(unknown.c_str(), to.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  std::u16string missing = Wide(local.File("none"));
  EXPECT_FALSE(CopyFileW(missing.c_str(), to.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, CopyKeepsTheHiddenAttribute) {
  TempDir dir;
  Write(dir.File("a.fls"), "x");
  std::u16string a = Wide(dir.File("a.fls")), b = Wide(dir.File("b.fls"));
  ASSERT_TRUE(SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The target does not exist yet, so TRUE does not stop the copy, and its attribute can only have
  // come from the source.
  ASSERT_TRUE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetFileAttributesW(b.c_str()), FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
