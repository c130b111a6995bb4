// libFuzzer target: any byte string opened as a page file of the record store, its records
// iterated and read, one taken, and the store closed again.  Damage must end in the store's
// failure flag, never in a crash, a leak or a read outside an item.  Built and run by
// scripts/fuzz, which first replays the inputs of tests/fixtures/fuzz/page_file.
#include "engine/core/composite.h"
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/record_store.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/fuzz/page_file_input.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

GRectangleGraphic* Rectangle(int16_t x, int32_t key) {
  GRectangleGraphic* shape = new GRectangleGraphic(GRect{x, 0, static_cast<int16_t>(x + 10), 10}, nullptr, key);
  shape->AssignSerial();
  return shape;
}

// A page file the record store wrote and closed: shapes, a group of them and an index.
std::vector<uint8_t> PageFile(int shapes, bool group) {
  const std::string folder = fuzzseeds::ScratchFolder("trv_pagefile_seed");
  const std::string path = folder + "/page";
  std::vector<uint8_t> bytes;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < shapes; ++i) store.AppendHandle(GCountedHandle(Rectangle(int16_t(i * 3), 100 + i)));
    if (group) {
      MPersistentComposite* composite = new MPersistentComposite(50);
      composite->AssignSerial();
      composite->AddChild(Rectangle(1, 51));
      GEllipseGraphic* ellipse = new GEllipseGraphic(GRect{0, 0, 5, 5}, 1, nullptr, 52);
      ellipse->AssignSerial();
      composite->AddChild(ellipse);
      store.AppendHandle(GCountedHandle(composite));
    }
    (void)store.RemoveHandleByKey(100);
    // The store removes a file it made when it goes: the bytes are taken once it is closed.
    MPersistentCompositeOnDiskImp* imp = store.GetImplementation();
    if (imp) imp->Finish();
    bytes = fuzzseeds::FileBytes(path);
  }
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzseeds::Plant(*argc, *argv, {{"shapes", PageFile(4, false)}, {"group", PageFile(2, true)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nested stores named by the index may only be opened beside the page file: in this folder.
  static const std::string folder = fuzzseeds::ScratchFolder("trv_pagefile_fuzz");
  if (folder.empty()) return 0;
  (void)fuzzinput::PlayPageFile(folder, data, size);  // damage is allowed; a crash or a leak is not
  return 0;
}
