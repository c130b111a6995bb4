// Resource bundles: mkres compiles a source with every kind of resource, a bundle loads as a
// resource module, the lookups answer by id, and damaged bundles are refused whole.
#include "os/win32/resources.h"

#include "os/win32/basics.h"
#include "os/win32/modules.h"
#include "os/win32/version.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/png_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so mkres or the loader can read it as soon as this returns.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs mkres; answers its exit status.
int RunMkres(const std::string& source, const std::string& out) {
  pid_t child = fork();
  if (child == 0) {
    execl(TRV_MKRES_PROGRAM, "mkres", source.c_str(), out.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. 127 keeps a program that could not start apart from the status
    // 1 that a refused source gives; a child ended by a signal answers -1 below.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SetUp registers the test's own folder for module lookup, so tests can load what they write there
// by bare name. It also writes the pictures that the resource source names, beside the place where
// the tests put that source.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32HostAddModuleFolder(dir_.Path());
    WriteBytes(dir_.File("logo.png"), SolidPng(3, 2, 0xFF102030));
    WriteBytes(dir_.File("hand.png"), SolidPng(2, 2, 0x80FFFFFF));
    WriteBytes(dir_.File("printer.png"), SolidPng(1, 1, 0xFF000000));
  }
  TempDir dir_;
};

// The quotes inside string 11008 are escaped twice: the compiler leaves \" in the source text, and
// mkres turns that into a plain quote. The last number of a control line is its help id, and the
// last two of the cursor line are its hot spot.
const char kSource[] =
    "# the resources of a module\n"
    "string 10120 \"Custom Size\"\n"
    "string 11008 \"A custom paper already exists with that name.  Do you want to replace \\\"it\\\"?\"\n"
    "string 500 \"%LONG%\"\n"
    "bitmap 2212 logo.png\n"
    "cursor 101 hand.png 1 -1\n"
    "icon 64082 printer.png\n"
    "version 4.3.2.192 4.3.0.0\n"
    "translation 0x0411 932\n"
    "translation 0x0409 1252\n"
    "dialog 8000 10 20 220 140 0x80C800C4 0 219 \"Custom Paper Size\" \"MS Shell Dlg\" 8\n"
    "  control 2050 \"ComboBox\" \"\" 7 7 120 60 0x50210042 0 2050\n"
    "  control -1 \"Static\" \"in.\" 130 9 20 8 0x50020000 0 0\n"
    "end\n";

std::string Source() {
  std::string text = kSource;
  text.replace(text.find("%LONG%"), 6, std::string(300, 'x'));
  return text;
}

TEST_F(ResourcesTest, MkresCompilesEveryKindAndTheModuleAnswers) {
  std::ofstream(dir_.File("trvres.rc")) << Source();
  ASSERT_EQ(RunMkres(dir_.File("trvres.rc"), dir_.File("TRVRES.DLL")), 0);
  HMODULE module = LoadLibraryW(u"trvres.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);

  WCHAR text[256];
  ASSERT_EQ(LoadStringW(module, 10120, text, 256), 11);
  EXPECT_EQ(std::u16string(text), u"Custom Size");
  INT length = LoadStringW(module, 11008, text, 256);
  ASSERT_GT(length, 13);
  // The last 13 characters are replace "it"? with its quotes, which shows that the escapes were
  // resolved.
  EXPECT_EQ(std::u16string(text).substr(length - 13), u"replace \"it\"?");
  // A 300-character string in 256 characters: 255 and a NUL.
  EXPECT_EQ(LoadStringW(module, 500, text, 256), 255);
  EXPECT_EQ(std::u16string(text), std::u16string(255, u'x'));
  // The mark shows that a missing string does more than answer 0: it also leaves an empty string
  // in the buffer.
  text[0] = u'?';
  EXPECT_EQ(LoadStringW(module, 9999, text, 256), 0);
  EXPECT_EQ(text[0], 0);

  std::shared_ptr<const DialogTemplate> dialog = FindDialogTemplate(module, 8000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title, u"Custom Paper Size");
  EXPECT_EQ(dialog->helpId, 219u);
  EXPECT_EQ(dialog->style, 0x80C800C4u);
  ASSERT_EQ(dialog->controls.size(), 2u);
  EXPECT_EQ(dialog->controls[0].id, 2050);
  EXPECT_EQ(dialog->controls[0].className, u"ComboBox");
  EXPECT_EQ(dialog->controls[1].id, -1);
  EXPECT_EQ(dialog->controls[1].text, u"in.");
  EXPECT_EQ(dialog->controls[1].x, 130);
  EXPECT_EQ(FindDialogTemplate(module, 7400), nullptr);

  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(2212));
  ASSERT_NE(bitmap, nullptr);
  std::shared_ptr<const Win32Image> image = ImageOfHandle(bitmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  // Index 5 is the last pixel of the 3 by 2 picture (row 1 * 3 + column 2). Its colour equals the
  // one given to SolidPng, so the channels come back from PNG's RGBA order to 0xAARRGGBB.
  EXPECT_EQ(image->pixels[5], 0xFF102030u);
  HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(101));
  ASSERT_NE(cursor, nullptr);
  // The hot spot lies above the picture, so the coordinate must keep its sign through the bundle.
  EXPECT_EQ(ImageOfHandle(cursor)->hotspot.y, -1);
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(64082));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadBitmapW(module, MAKEINTRESOURCEW(2213)), nullptr);
  // 2212 exists, but as a bitmap: a lookup goes by kind as well as id.
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(2212)), nullptr);
  // The refused call must leave the bitmap alive, since DeleteObject has to succeed on it next.
  EXPECT_FALSE(DestroyIcon(bitmap));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(FreeLibrary(module));
  // A template still held outlives the module.
  EXPECT_EQ(dialog->controls[0].helpId, 2050u);
}

TEST_F(ResourcesTest, TranslationPairsReadBack) {
  std::ofstream(dir_.File("trvres.rc")) << Source();
  ASSERT_EQ(RunMkres(dir_.File("trvres.rc"), dir_.File("TRVRES.DLL")), 0);
  const std::u16string path = Utf8ToUtf16(dir_.File("TRVRES.DLL"));
  // Starts at 1 so that the check for 0 below shows the call wrote it.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_EQ(size, 32u);
  EXPECT_EQ(handle, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
  EXPECT_EQ(block[4], 1);  // the type word: text values
  PVOID pairs = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &pairs, &length));
  ASSERT_EQ(length, 8u);
  const uint8_t* p = static_cast<const uint8_t*>(pairs);
  // Each pair is two little-endian words, language then code page. 932 is 0x03A4, stored as A4 03,
  // and the second pair's code page, 1252, starts at byte 6.
  EXPECT_EQ(p[0] | p[1] << 8, 0x0411);
  EXPECT_EQ(p[2] | p[3] << 8, 932);
  EXPECT_EQ(p[6] | p[7] << 8, 1252);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo", &pairs, &length));
  // Modules are no programs; the test program is one.
  DWORD type = 99;
  EXPECT_FALSE(GetBinaryTypeW(path.c_str(), &type));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  // Unlike the bundle, this module holds real code, yet it is no program either.
  EXPECT_FALSE(GetBinaryTypeW(u"" TRV_PLUGIN_DIR "/TRVAFX32.DLL", &type));
  char self[512];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  EXPECT_TRUE(GetBinaryTypeW(Utf8ToUtf16(self).c_str(), &type));
  EXPECT_EQ(type, SCS_64BIT_BINARY);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"nosuch.dll", &handle), 0u);
}

TEST_F(ResourcesTest, MkresRefusesMalformedSources) {
  // Each source breaks one rule: 70000 does not fit a 16-bit id, trvres.rc exists but is no PNG,
  // the first dialog lacks its end line, the second one's control has six numbers instead of
  // seven, and the version has three parts instead of four.
  const char* sources[] = {
      "string 1 unquoted\n",
      "string 70000 \"id too large\"\n",
      "string 1 \"a\"\nstring 1 \"repeated\"\n",
      "bitmap 1 missing.png\n",
      "bitmap 1 trvres.rc\n",
      "dialog 1 0 0 10 10 0 0 0 \"t\" \"f\" 8\n",
      "dialog 1 0 0 10 10 0 0 0 \"t\" \"f\" 8\ncontrol 1 \"B\" \"x\" 0 0 1 1 0 0\nend\n",
      "version 1.2.3\n",
      "string 1 \"open\n",
      "frobnicate 1\n",
  };
  for (const char* source : sources) {
    std::ofstream(dir_.File("trvres.rc")) << source;
    EXPECT_EQ(RunMkres(dir_.File("trvres.rc"), dir_.File("bad.res")), 1) << source;
  }
}

// Overwrites four bytes in place, low byte first, the opposite order to PutBigEndian; the vector
// must already reach at + 4.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Recomputes the CRC-32 over everything but the last four bytes and stores it there. Without this
// a damaged bundle would fail on its checksum and never reach the check a case is meant for. It
// needs at least four bytes, or the subtraction wraps.
void Reseal(std::vector<uint8_t>& bytes) {
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4)));
  PutU32(bytes, bytes.size() - 4, crc);
}

TEST(ResourceBundle, DamagedBundlesAreRefusedWhole) {
  ResourceBundle source;
  source.strings[1] = u"One";
  DialogTemplate dialog;
  dialog.title = u"T";
  dialog.controls.resize(1);
  source.dialogs[2] = dialog;
  source.bitmaps[3] = SolidPng(1, 1, 0xFFFFFFFF);
  source.version = MakeVersionBlock(VersionBlockInfo{1, 2, 3, 4, {{0x409, 1252}}});
  const std::vector<uint8_t> good = EncodeBundle(source);
  ResourceBundle decoded;
  // The undamaged bundle must decode first, or the refusals below would prove nothing.
  ASSERT_EQ(DecodeBundle(good.data(), good.size(), decoded), ERROR_SUCCESS);
  EXPECT_EQ(decoded.strings.at(1), u"One");
  EXPECT_EQ(decoded.dialogs.at(2).controls.size(), 1u);

  // Entries start after magic, version and count (16 bytes): kind, id, size, payload.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  std::vector<uint8_t> magic = good;
  magic[3] = 'X';
  cases.push_back({"bad magic", magic});
  std::vector<uint8_t> flipped = good;
  // Left without Reseal on purpose, so the stored checksum no longer matches.
  flipped[20] ^= 1;
  cases.push_back({"checksum mismatch", flipped});
  std::vector<uint8_t> count = good;
  PutU32(count, 12, 0x10000000);
  Reseal(count);
  cases.push_back({"count beyond the data", count});
  std::vector<uint8_t> length = good;
  // With the 28 bytes before the payload the end comes to 0x8000000C, past the signed 32-bit
  // range, so the bounds check must hold for sums of that size too.
  PutU32(length, 24, 0x7FFFFFF0);
  Reseal(length);
  cases.push_back({"payload beyond the data", length});
  std::vector<uint8_t> kind = good;
  PutU32(kind, 16, 99);
  Reseal(kind);
  cases.push_back({"unknown kind", kind});
  std::vector<uint8_t> oddString = good;
  // Relies on the string "One" being the first entry. Its payload is 6 bytes, so 5 still lies
  // within the data and only the half character is wrong.
  PutU32(oddString, 24, 5);
  Reseal(oddString);
  cases.push_back({"string of odd size", oddString});
  ResourceBundle twice;
  twice.strings[1] = u"A";
  std::vector<uint8_t> repeated = EncodeBundle(twice);
  // Copies the single entry, between the 16-byte header and the checksum, into its own vector,
  // because a vector cannot insert a range of itself. The copy goes in before the checksum and the
  // count becomes 2.
  std::vector<uint8_t> entry(repeated.begin() + 16, repeated.end() - 4);
  repeated.insert(repeated.end() - 4, entry.begin(), entry.end());
  PutU32(repeated, 12, 2);
  Reseal(repeated);
  cases.push_back({"repeated id", repeated});
  ResourceBundle notPng;
  notPng.bitmaps[1] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0};
  cases.push_back({"bitmap that is not PNG", EncodeBundle(notPng)});
  ResourceBundle badVersion;
  badVersion.version = {1, 2, 3};
  cases.push_back({"short version block", EncodeBundle(badVersion)});
  for (size_t cut = 1; cut < good.size(); cut += 5) {
    std::vector<uint8_t> truncated(good.begin(), good.begin() + cut);
    // A resealed cut has a matching checksum, so the missing data itself must be noticed. The
    // first cut, of one byte, has no room for a checksum.
    if (truncated.size() >= 4) Reseal(truncated);
    cases.push_back({"truncated", truncated});
  }
  for (const Case& c : cases) {
    ResourceBundle out;
    // An old entry in the output shows that a refusal also empties it.
    out.strings[7] = u"stale";
    EXPECT_EQ(DecodeBundle(c.bytes.data(), c.bytes.size(), out), ERROR_BAD_FORMAT) << c.what;
    EXPECT_TRUE(out.strings.empty()) << c.what;
  }
}

TEST_F(ResourcesTest, DamagedResourceModuleDoesNotLoad) {
  ResourceBundle bundle;
  bundle.strings[1] = u"One";
  std::vector<uint8_t> bytes = EncodeBundle(bundle);
  // Only the stored checksum changes. The file is found in the test's folder, so the error must be
  // the bad format and not a missing module.
  bytes[bytes.size() - 1] ^= 0xFF;
  WriteBytes(dir_.File("BROKEN.DLL"), bytes);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

}  // namespace
