// libFuzzer target: resource bundles must be refused or read without any read outside them, a
// bundle that reads must write back to the same bytes' meaning, and the module layer must serve
// what it holds (strings, dialogs, pictures, the version) without a fault.  Built by scripts/fuzz.
#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "os/win32/resources.h"
#include "os/win32/version.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A bundle of every kind, encoded by the bundle's own writer: its CRC holds, so the fuzzer
// reaches the readers of the payloads.
std::vector<uint8_t> EveryKind() {
  ResourceBundle bundle;
  bundle.strings[1000] = u"Basics";
  bundle.strings[11057] = u"Please type a name for the new Quick Set:";
  DialogTemplate dialog;
  dialog.cx = 200;
  dialog.cy = 70;
  dialog.style = 0x80C800C4;
  dialog.title = u"Quick Sets";
  dialog.fontFace = u"MS Shell Dlg";
  dialog.pointSize = 8;
  DialogControl edit;
  edit.id = 11514;
  edit.className = u"Edit";
  edit.style = 0x50810080;
  edit.x = 7;
  edit.y = 26;
  edit.cx = 186;
  edit.cy = 12;
  dialog.controls.push_back(edit);
  bundle.dialogs[11511] = dialog;
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
                                    'R',  0,   0,   0,   1,    0,    0,    0,    1, 8, 2, 0,  0,   0};
  bundle.bitmaps[11525] = png;
  bundle.cursors[1] = CursorImage{3, 4, png};
  bundle.icons[2] = png;
  VersionBlockInfo version;
  version.fileVersionHigh = 0x00050002;
  version.translations = {{0x0409, 1252}, {0x0411, 932}};
  bundle.version = MakeVersionBlock(version);
  return EncodeBundle(bundle);
}

std::vector<uint8_t> StringsOnly() {
  ResourceBundle bundle;
  for (UINT id = 1; id < 40; id += 3) bundle.strings[id] = std::u16string(id % 7 + 1, u'a');
  return EncodeBundle(bundle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzseeds::Plant(*argc, *argv,
                   {{"every-kind", EveryKind()}, {"strings", StringsOnly()}, {"empty", EncodeBundle({})}});
  return 0;
}

namespace {

// The bundle as a resource module on disk, as a program loads it: every string, dialog and
// picture asked for by id, and the version through the file's name.
void UseAsModule(const std::vector<uint8_t>& bytes, const ResourceBundle& bundle) {
  // Modules load only from the folders the host names: the scratch folder is one.
  static const std::string path = [] {
    char folder[] = "/tmp/resource_bundle_fuzz.XXXXXX";
    const char* made = mkdtemp(folder);
    if (!made) std::abort();
    Win32HostAddModuleFolder(made);
    return std::string(made) + "/TRVRES.DLL";
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) return;
  HMODULE module = LoadLibraryA("trvres.dll");  // found by name, in any case
  if (!module) __builtin_trap();                // the bundle decoded, so the module must load
  WCHAR text[64];
  for (const auto& entry : bundle.strings) (void)LoadStringW(module, entry.first, text, 64);
  (void)LoadStringW(module, 0xFFFF, text, 64);
  for (const auto& entry : bundle.dialogs) (void)FindDialogTemplate(module, entry.first);
  for (const auto& entry : bundle.bitmaps) {
    if (HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(entry.first))) DeleteObject(bitmap);
  }
  for (const auto& entry : bundle.cursors) {
    if (HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(entry.first))) DestroyCursor(cursor);
  }
  for (const auto& entry : bundle.icons) {
    if (HICON icon = LoadIconW(module, MAKEINTRESOURCEW(entry.first))) DestroyIcon(icon);
  }
  const std::u16string name = u"TRVRES.DLL";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
  if (size != 0) {
    std::vector<uint8_t> block(size);
    if (GetFileVersionInfoW(name.c_str(), handle, size, block.data())) {
      void* value = nullptr;
      UINT length = 0;
      (void)VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length);
    }
  }
  FreeLibrary(module);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourceBundle bundle;
  // Only the absence of faults matters here; the answer itself is checked by the unit tests.
  (void)LooksLikeBundle(data, size);
  (void)DecodeBundle(data, size, bundle);
  // A mutated bundle almost never keeps its CRC (the last four bytes, little-endian, over all
  // before them): the same bytes with the CRC made right reach the payload readers too.
  if (size < 4) return 0;
  std::vector<uint8_t> mended(data, data + size);
  const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), mended.data(), static_cast<uInt>(size - 4)));
  for (int i = 0; i < 4; ++i) mended[size - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
  ResourceBundle again;
  if (DecodeBundle(mended.data(), mended.size(), again) != ERROR_SUCCESS) return 0;
  // What was read writes back to a bundle that reads the same: written again, the bytes agree.
  const std::vector<uint8_t> written = EncodeBundle(again);
  ResourceBundle reread;
  if (DecodeBundle(written.data(), written.size(), reread) != ERROR_SUCCESS) __builtin_trap();
  if (EncodeBundle(reread) != written) __builtin_trap();
  for (const auto& bitmap : again.bitmaps) (void)IsPng(bitmap.second);
  if (!again.version.empty() && IsVersionBlock(again.version.data(), again.version.size())) {
    for (const char16_t* query : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904E4\\FileVersion"}) {
      void* value = nullptr;
      UINT length = 0;
      (void)VerQueryValueW(again.version.data(), query, &value, &length);
    }
  }
  UseAsModule(mended, again);
  return 0;
}
