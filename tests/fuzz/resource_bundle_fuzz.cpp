// libFuzzer target: resource bundles must be refused or read without any read outside them.
// Built by scripts/fuzz, or by hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/resource_bundle_fuzz.cpp \
//     os/win32/resource_bundle.cpp os/win32/version.cpp os/win32/modules.cpp os/win32k/eng_image.cpp \
//     os/win32k/eng_debug.cpp os/win32k/utf.cpp -lz -ldl -o resbundle_fuzz
#include "os/win32/resource_bundle.h"
#include "os/win32/version.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <zlib.h>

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
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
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
  fuzzseeds::Plant(*argc, *argv, {{"every-kind", EveryKind()}, {"strings", StringsOnly()}, {"empty", EncodeBundle({})}});
  return 0;
}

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
  // What the module layer does with a bundle it read: its pictures checked, its version asked.
  for (const auto& bitmap : again.bitmaps) (void)IsPng(bitmap.second);
  if (again.version.empty() || !IsVersionBlock(again.version.data(), again.version.size())) return 0;
  for (const char16_t* query : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904E4\\FileVersion"}) {
    void* value = nullptr;
    UINT length = 0;
    (void)VerQueryValueW(again.version.data(), query, &value, &length);
  }
  return 0;
}
