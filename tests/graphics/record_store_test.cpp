// The on-disk record store: shared implementations, the index written at close and read at
// open, composites and nested stores, the index walks, a page of commands replayed, failures,
// and the records' stored forms written by hand.
#include "engine/graphics/record_store.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/composite.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/stored_item.h"
#include "os/kit/rwbtreeondisk.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes kitFileBytes(const RWCollectable& object) {
  char* data = nullptr;
  size_t size = 0;
  {
    std::unique_ptr<RWFile> file = RWFile::OverStream(open_memstream(&data, &size));
    rwSaveObject(*file, &object);
    EXPECT_FALSE(file->Error());
  }
  Bytes bytes(data, data + size);
  std::free(data);
  return bytes;
}

template <class T>
std::unique_ptr<T> fromKitFile(Bytes bytes) {
  std::unique_ptr<RWFile> file = RWFile::OverStream(fmemopen(bytes.data(), bytes.size(), "rb"));
  return std::unique_ptr<T>(rwRestoreAs<T>(*file));
}

void put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

GRectangleGraphic* rectangle(int16_t x, int32_t key = 0) {
  GRectangleGraphic* shape = new GRectangleGraphic(GRect{x, 0, static_cast<int16_t>(x + 10), 10}, nullptr, key);
  shape->AssignSerial();
  return shape;
}

// The stored object count of a closed store file: its B-tree's keys.
uint32_t keysInFile(const std::string& path) {
  RWFileManager file(path.c_str());
  RWBTreeOnDisk tree(file);
  EXPECT_FALSE(tree.Error());
  return tree.entries();
}

GCountedHandle held(MPersistentObject* object) { return GCountedHandle(object); }

TEST(RecordForm, RecordsAsTheKitFileWritesThem) {
  GRectangleGraphic shape(GRect{0, 0, 1, 1});
  shape.SetSerial(0x1A);
  GRecord record(shape, 0x1A);
  EXPECT_EQ(record.GetKeyText(), "1a");
  EXPECT_EQ(record.binaryStoreSize(), 14u);
  // The magic, the class id 783, then version 1, class 659, serial 0x1A, key 0.
  Bytes expected = {0x88, 0x88, 0, 0, 0x0F, 0x03, 1, 0, 0, 0, 0x93, 0x02, 0x1A, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(kitFileBytes(record), expected);
  std::unique_ptr<GRecord> back = fromKitFile<GRecord>(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetClassId(), 659);
  EXPECT_EQ(back->GetSerial(), 0x1A);
  EXPECT_EQ(back->GetNumber(), 0x1Au);

  // A copy's record keeps the serial and has a number of its own: version 2 carries it.
  GRecord copyRecord(shape, 0x80000003u);
  EXPECT_EQ(copyRecord.GetKeyText(), "80000003");
  Bytes second = {0x88, 0x88, 0, 0, 0x0F, 0x03, 2, 0, 0, 0, 0x93, 0x02, 0x1A, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x80};
  EXPECT_EQ(kitFileBytes(copyRecord), second);
  back = fromKitFile<GRecord>(second);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetNumber(), 0x80000003u);

  // A composite record: its record part, version 1, two children each with its class id.
  MPersistentComposite group(5);
  group.SetSerial(0x20);
  GRecordComposite composite(group, 0x20);
  composite.AddChild(GRecordRef(new GRecord(shape, 0x1A)));
  GRectangleGraphic other(GRect{0, 0, 2, 2}, nullptr, 9);
  other.SetSerial(0x21);
  composite.AddChild(GRecordRef(new GRecord(other, 0x21)));
  Bytes grouped = {0x88, 0x88, 0, 0, 0x11, 0x03};
  put32(grouped, 1);
  put16(grouped, 752);
  put32(grouped, 0x20);
  put32(grouped, 5);
  put32(grouped, 1);
  put32(grouped, 2);
  for (auto child : {std::make_pair(0x1A, 0), std::make_pair(0x21, 9)}) {
    put16(grouped, 783);
    put32(grouped, 1);
    put16(grouped, 659);
    put32(grouped, child.first);
    put32(grouped, child.second);
  }
  EXPECT_EQ(kitFileBytes(composite), grouped);
  std::unique_ptr<GRecordComposite> compositeBack = fromKitFile<GRecordComposite>(grouped);
  ASSERT_TRUE(compositeBack);
  EXPECT_EQ(compositeBack->GetChildCount(), 2u);
  EXPECT_EQ(compositeBack->GetCount(), 2u);
  EXPECT_EQ(compositeBack->Children()[1]->GetKey(), 9);
}

// A stored object's B-tree key: its number in lower-case hexadecimal without leading zeros.
TEST(RecordForm, TreeKeysAreTheNumberInHexadecimal) {
  const struct {
    uint32_t number;
    const char* text;
  } cases[] = {
      {0, "0"}, {0xF, "f"}, {0x10, "10"}, {0x1A2B, "1a2b"}, {0x7FFFFFFF, "7fffffff"}, {0xFFFFFFFF, "ffffffff"}};
  for (const auto& c : cases) EXPECT_STREQ(GRecordKey(c.number).c_str(), c.text) << c.number;
}

TEST(RecordForm, ProxyHoldsTheNestedStoresHandle) {
  TempDir dir;
  std::string path = dir.File("p");
  MPersistentCompositeOnDisk nested(path, 0, 4);
  nested.SetSerial(0x30);
  GRecordProxy proxy(nested, 0x30);
  Bytes expected = {0x88, 0x88, 0, 0, 0x10, 0x03};
  put32(expected, 1);
  put16(expected, 781);
  put32(expected, 0x30);
  put32(expected, 4);
  put32(expected, 1);  // the proxy's version
  put16(expected, 781);
  put32(expected, 1);  // root part: version, key, serial
  put32(expected, 4);
  put32(expected, 0x30);
  put32(expected, 1);  // the handle's version, state (open), name, create flag
  put32(expected, 1);
  put32(expected, static_cast<uint32_t>(path.size()));
  expected.insert(expected.end(), path.begin(), path.end());
  put32(expected, 0);
  EXPECT_EQ(kitFileBytes(proxy), expected);
}

TEST(RecordStore, HandlesOnOneFileShareTheImplementation) {
  TempDir dir;
  std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk first(path, 0, 0);
    MPersistentCompositeOnDisk second(path, 0, 0);
    ASSERT_NE(first.GetImplementation(), nullptr);
    EXPECT_EQ(first.GetImplementation(), second.GetImplementation());
    first.AppendHandle(held(rectangle(1)));
    second.AppendHandle(held(rectangle(2)));
    EXPECT_EQ(first.GetCount(), 2u);
    first.Close();
    EXPECT_EQ(first.GetState(), MPersistentCompositeOnDisk::kClosed);
    // The file stays open for the other: no index in it yet.
    EXPECT_EQ(second.GetCount(), 2u);
    second.Close();
    EXPECT_EQ(second.HasFailed(), 0);
  }
  // Two objects and the index.
  EXPECT_EQ(keysInFile(path), 3u);
  {
    MPersistentCompositeOnDisk again(path, 0, 0);
    EXPECT_EQ(again.GetCount(), 2u);
    // Closing and opening again works only when the open took the index's entry out.
    again.Close();
    EXPECT_EQ(again.HasFailed(), 0);
    again.Open();
    EXPECT_EQ(again.GetCount(), 2u);
    EXPECT_EQ(again.HasFailed(), 0);
  }
  EXPECT_EQ(keysInFile(path), 3u);
}

TEST(RecordStore, CompositeWritesEachChildAndAddsOneRecord) {
  TempDir dir;
  std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    MPersistentComposite* group = new MPersistentComposite(3);
    group->AssignSerial();
    for (int i = 0; i < 3; ++i) group->AddChild(rectangle(static_cast<int16_t>(i * 20), 10 + i));
    GCountedHandle kept(group);
    store.AppendHandle(kept);
    MPersistentCompositeOnDiskImp* imp = store.GetImplementation();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->Index().GetChildCount(), 1u);
    EXPECT_EQ(store.GetCount(), 3u);
    GCountedHandle back = store.HandleIfKey(3);
    ASSERT_FALSE(back.IsNull());
    EXPECT_TRUE(back->IsEqualTo(group));
  }
  EXPECT_EQ(keysInFile(path), 5u);  // three children, the composite's own part, the index
}

TEST(RecordStore, NestedOnDiskCompositeIsAProxyAnsweredFromItsOwnFile) {
  TempDir dir;
  std::string outerPath = dir.File("outer");
  std::string innerPath = dir.File("inner");
  MPersistentCompositeOnDisk inner(innerPath, 0, 0);
  inner.AppendHandle(held(rectangle(5, 77)));
  MPersistentCompositeOnDisk outer(outerPath, 0, 0);
  outer.AppendHandle(held(rectangle(6, 1)));
  outer.AppendHandle(held(new MPersistentCompositeOnDisk(inner)));
  MPersistentCompositeOnDiskImp* imp = outer.GetImplementation();
  ASSERT_EQ(imp->Index().GetChildCount(), 2u);
  EXPECT_NE(dynamic_cast<GRecordProxy*>(imp->Index().Children()[1].Get()), nullptr);
  EXPECT_EQ(outer.GetCount(), 2u);  // the proxy counts as one
  GCountedHandle found = outer.HandleIfKey(77);
  ASSERT_FALSE(found.IsNull());
  EXPECT_EQ(found->isA(), 659);
  EXPECT_EQ(inner.GetCount(), 1u);  // read, not taken
  GCountedHandle taken = outer.RemoveHandleByKey(77);
  ASSERT_FALSE(taken.IsNull());
  EXPECT_EQ(inner.GetCount(), 0u);
}

TEST(RecordStore, TakingFreesTheEntryAndReadingKeepsIt) {
  TempDir dir;
  std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 3; ++i) store.AppendHandle(held(rectangle(static_cast<int16_t>(i), 100 + i)));
    GCountedHandle read = store.HandleIfKey(101);
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(store.GetCount(), 3u);
    GCountedHandle taken = store.RemoveHandleByKey(101);
    ASSERT_FALSE(taken.IsNull());
    EXPECT_TRUE(taken->IsEqualTo(read.Get()));
    EXPECT_EQ(store.GetCount(), 2u);
    EXPECT_TRUE(store.HandleIfKey(101).IsNull());
    EXPECT_TRUE(store.RemoveHandleByKey(101).IsNull());
    // The freed space serves the next object.
    MPersistentCompositeOnDiskImp* imp = store.GetImplementation();
    ASSERT_NE(imp, nullptr);
  }
  EXPECT_EQ(keysInFile(path), 3u);  // two objects and the index
}

TEST(RecordStore, IndexWalks) {
  TempDir dir;
  MPersistentCompositeOnDisk store(dir.File("page"), 0, 0);
  MPersistentComposite* group = new MPersistentComposite(50);
  group->AssignSerial();
  group->AddChild(rectangle(1, 51));
  GEllipseGraphic* ellipse = new GEllipseGraphic(GRect{0, 0, 5, 5}, 1, nullptr, 52);
  ellipse->AssignSerial();
  group->AddChild(ellipse);
  group->AddChild(rectangle(2, 53));
  store.AppendHandle(held(rectangle(3, 40)));
  store.AppendHandle(held(group));
  GEllipseGraphic* late = new GEllipseGraphic(GRect{0, 0, 9, 9}, 1, nullptr, 60);
  late->AssignSerial();
  store.AppendHandle(held(late));
  const GRecordComposite& index = store.GetImplementation()->Index();
  ASSERT_EQ(index.GetChildCount(), 3u);
  EXPECT_EQ(store.GetCount(), 5u);  // the composite record counts its three leaves

  // Reading by class id: the first ellipse in storing order, depth first, inside the group.
  GCountedHandle first = store.HandleIfClassId(655);
  ASSERT_FALSE(first.IsNull());
  EXPECT_EQ(first->GetKey(), 52);
  EXPECT_EQ(store.GetCount(), 5u);

  // Taking by key from inside the composite: its record leaves the composite's children.
  GCountedHandle taken = store.RemoveHandleByKey(52);
  ASSERT_FALSE(taken.IsNull());
  EXPECT_EQ(index.GetChildCount(), 3u);
  ASSERT_NE(index.Children()[1]->AsComposite(), nullptr);
  EXPECT_EQ(index.Children()[1]->AsComposite()->GetChildCount(), 2u);
  EXPECT_EQ(store.HandleIfClassId(655)->GetKey(), 60);

  // Replacing: the new object's record takes the old one's place.
  GRectangleGraphic* replacement = rectangle(9, 41);
  EXPECT_EQ(store.ReplaceHandleByKey(40, held(replacement)), 1);
  ASSERT_EQ(index.GetChildCount(), 3u);
  EXPECT_EQ(index.Children()[0]->GetKey(), 41);
  EXPECT_TRUE(store.HandleIfKey(40).IsNull());
  EXPECT_EQ(store.ReplaceHandleByKey(53, held(rectangle(8, 54))), 1);
  EXPECT_EQ(index.GetChildCount(), 3u);
  EXPECT_EQ(index.Children()[1]->AsComposite()->Children()[1]->GetKey(), 54);
  EXPECT_EQ(store.ReplaceHandleByKey(999, held(rectangle(8, 55))), 0);

  // Taking the composite itself brings its remaining members back with it.
  GCountedHandle whole = store.RemoveHandleByKey(50);
  ASSERT_FALSE(whole.IsNull());
  EXPECT_EQ(whole->GetCount(), 2u);
  EXPECT_EQ(store.GetCount(), 2u);
}

TEST(RecordStore, ACommandAndItsCopyBothComeBack) {
  TempDir dir;
  std::string path = dir.File("page");
  std::unique_ptr<GRectangleGraphic> original(rectangle(1, 5));
  GRectangleGraphic copy(*original);
  ASSERT_EQ(copy.GetSerial(), original->GetSerial());
  copy.SetKey(6);
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    store.AppendHandle(held(new GRectangleGraphic(*original)));
    store.AppendHandle(held(new GRectangleGraphic(copy)));
  }
  MPersistentCompositeOnDisk store(path, 0, 0);
  std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
  GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
  ASSERT_NE(records, nullptr);
  std::vector<int32_t> keys;
  while (records->Next()) keys.push_back(records->CurrentHandle()->GetKey());
  EXPECT_EQ(keys, (std::vector<int32_t>{5, 6}));
}

// A walk that takes records as it goes: runs taken one after another, a record replaced while
// a run's gap is open, a record taken just before the one taken last, and the last record.
// The walk, the store's count and the index written at close keep exactly the others, in order.
TEST(RecordStore, TakingRecordsInAWalkKeepsTheOthersInOrder) {
  TempDir dir;
  std::string path = dir.File("page");
  const std::vector<int32_t> left = {10, 11, 12, 13, 14, 115, 16, 17, 18, 19, 30, 31, 32, 33, 36, 37, 38};
  auto walk = [](MPersistentCompositeOnDisk& store) {
    std::vector<int32_t> keys;
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = static_cast<GRecordIterator*>(it.get());
    while (records->Next()) keys.push_back(records->CurrentHandle()->GetKey());
    return keys;
  };
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 40; ++i) store.AppendHandle(held(rectangle(static_cast<int16_t>(i), i)));
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = static_cast<GRecordIterator*>(it.get());
    while (records->Next()) {
      const int32_t key = records->CurrentHandle()->GetKey();
      if (key < 10 || (key >= 20 && key < 30) || key == 39) {
        ASSERT_EQ(records->TakeCurrent()->GetKey(), key);
      } else if (key == 15) {
        ASSERT_EQ(records->ReplaceCurrent(*std::unique_ptr<GRectangleGraphic>(rectangle(15, 115))), 1);
        EXPECT_EQ(records->CurrentHandle()->GetKey(), 115);
      } else if (key == 35) {
        ASSERT_EQ(records->TakeCurrent()->GetKey(), 35);
        // The walk stands on the record before: taken too, it joins the same gap.
        ASSERT_EQ(records->TakeCurrent()->GetKey(), 34);
      }
    }
    EXPECT_EQ(walk(store), left);
    EXPECT_EQ(store.GetCount(), left.size());
  }
  MPersistentCompositeOnDisk reopened(path, 0, 0);
  EXPECT_EQ(walk(reopened), left);
}

// A page of mixed commands: shapes, paths, raster graphics, graphic composites, pass-through.
std::vector<GCommand*> makePage(int count) {
  static const uint8_t bytes[] = {0x1B, 'E', 0x00, 0xFF};
  std::vector<GCommand*> page;
  for (int i = 0; i < count; ++i) {
    int16_t x = static_cast<int16_t>(i % 500);
    GCommand* command = nullptr;
    switch (i % 6) {
      case 0:
        command = new GRectangleGraphic(GRect{x, 1, static_cast<int16_t>(x + 5), 9}, nullptr, i);
        break;
      case 1:
        command = new GPolyLineGraphic(OwningList({{x, 0}, {1, 2}, {3, static_cast<int16_t>(i)}}));
        break;
      case 2: {
        GPathGraphic* path = new GPathGraphic(nullptr, i);
        path->AddChild(new GRectangleGraphic(GRect{0, 0, x, 4}));
        path->AddChild(new GEllipseGraphic(GRect{1, 1, 3, 3}, 1));
        path->SetClosed(i & 1);
        command = path;
        break;
      }
      case 3: {
        uint8_t fill = static_cast<uint8_t>(i);
        GBitmap bitmap(bitmapfix::Describe(8, 1, 2, 2, 1, {fill, 1, 2, 3}));
        command = new GRasterGraphic(bitmap, GRect{0, 0, 2, 2}, GRect{x, x, static_cast<int16_t>(x + 4), 4}, GBitmap(),
                                     nullptr, i);
        break;
      }
      case 4: {
        GGraphicComposite* group = new GGraphicComposite(i);
        group->AddChild(new GRectangleGraphic(GRect{x, 0, 1, 1}));
        group->AddChild(new GPolygonGraphic(OwningList({{0, 0}, {x, 1}, {2, 2}})));
        command = group;
        break;
      }
      default:
        command = new GPassThroughCommand(bytes, static_cast<uint16_t>(1 + i % 4), 0, i);
        command->Prepare();
        break;
    }
    command->AssignSerial();
    page.push_back(command);
  }
  return page;
}

TEST(RecordStore, APageOfAThousandCommandsComesBackInOrder) {
  TempDir dir;
  std::string path = dir.File("page");
  std::vector<GCommand*> page = makePage(1000);
  std::vector<GCountedHandle> owners(page.begin(), page.end());
  {
    MPersistentCompositeOnDisk store(path, 1, 0);
    for (const GCountedHandle& command : owners) store.AppendHandle(command);
    EXPECT_EQ(store.HasFailed(), 0);
    store.Close();
    EXPECT_EQ(store.HasFailed(), 0);
    MPersistentCompositeOnDisk reader(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(reader.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    ASSERT_NE(records, nullptr);
    size_t n = 0;
    while (records->Next()) {
      GCountedHandle command = records->CurrentHandle();
      ASSERT_LT(n, page.size());
      ASSERT_FALSE(command.IsNull()) << n;
      EXPECT_EQ(command->isA(), page[n]->isA()) << n;
      EXPECT_TRUE(command->IsEqualTo(page[n])) << n << " class " << page[n]->isA();
      ++n;
    }
    EXPECT_EQ(n, page.size());
    // Iterating again gives the same order.
    ASSERT_TRUE(records->Next());
    EXPECT_TRUE(records->CurrentHandle()->IsEqualTo(page[0]));
  }
  // The creator's handle was the last: the page file went with it.
  EXPECT_FALSE(RWFile::Exists(path.c_str()));
}

// A held page's picture is kept in the file as compactly as its pixels allow, and comes back
// whole: a 256 x 256 grey picture of smooth bands (64 KB of pixels) takes a few KB of the
// file; pixels that do not compress (noise) are kept as they are; a page raster of frames on
// paper (render modes 2 and 3: 4 MB of pixels, nearly all white) takes a few KB, and one of lines
// of text a small share of its pixels; all read back equal.
TEST(RecordStore, APictureIsKeptCompactAndComesBackWhole) {
  enum Kind { kSmooth, kNoise, kPaper, kText };
  struct Case {
    const char* name;
    Kind kind;
    int side;
    long largestFile;
  } cases[] = {{"smooth", kSmooth, 256, 16 * 1024},
               {"noise", kNoise, 256, 80 * 1024},
               {"frames on paper", kPaper, 2048, 16 * 1024},
               {"lines of text on paper", kText, 2048, 2048 * 2048 / 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("page");
    const int16_t side = static_cast<int16_t>(c.side);
    bitmapfix::Bytes pixels(static_cast<size_t>(side) * side);
    uint32_t random = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
      random = random * 1103515245u + 12345u;
      const size_t row = i / side, column = i % side;
      switch (c.kind) {
        case kSmooth:
          pixels[i] = static_cast<uint8_t>(row / 8 * 8);
          break;
        case kNoise:
          pixels[i] = static_cast<uint8_t>(random >> 16);
          break;
        case kPaper:
          // Frames 6 pixels wide every 300 rows and columns.
          pixels[i] = row % 300 < 6 || column % 300 < 6 ? 0 : 255;
          break;
        case kText:
          // Lines 60 rows high every 140 rows, of strokes 3 to 9 pixels wide, 14 apart, that
          // change width every 7 rows.
          pixels[i] = row % 140 < 60 && column >= 100 && column % 14 < 3 + (row / 7 + column / 14) % 7 ? 0 : 255;
          break;
      }
    }
    GBitmap bitmap(bitmapfix::Describe(8, 1, side, side, 1, pixels));
    GRasterGraphic* picture =
        new GRasterGraphic(bitmap, GRect{0, 0, side, side}, GRect{0, 0, side, side}, GBitmap(), nullptr, 7);
    picture->AssignSerial();
    GCountedHandle kept(picture);
    {
      MPersistentCompositeOnDisk store(path, 0, 0);
      store.AppendHandle(kept);
      EXPECT_EQ(store.HasFailed(), 0);
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    EXPECT_LT(size, c.largestFile);
    MPersistentCompositeOnDisk reader(path, 0, 0);
    GCountedHandle back = reader.HandleIfKey(7);
    ASSERT_FALSE(back.IsNull());
    EXPECT_TRUE(back->IsEqualTo(picture));
  }
}

// Small items are framed as they are written, large ones by the general framing; the store keeps
// its buffers from one object to the next and lets a large one go.  Every item in the file is
// the framing of its object's save, and every object comes back, whatever came before it.
TEST(RecordStore, ItemsAreFramedAlikeAcrossSmallAndLargeObjects) {
  TempDir dir;
  const std::string path = dir.File("page");
  std::vector<GCountedHandle> objects;
  const int16_t side = 640;  // 400 KB of noise: larger than any buffer the store keeps
  bitmapfix::Bytes noise(static_cast<size_t>(side) * side);
  uint32_t random = 99;
  for (uint8_t& pixel : noise) {
    random = random * 1103515245u + 12345u;
    pixel = static_cast<uint8_t>(random >> 16);
  }
  std::vector<GCommand*> small = makePage(6);
  for (int round = 0; round < 2; ++round) {
    for (GCommand* command : small)
      objects.emplace_back(round == 0 ? command : static_cast<GCommand*>(command->copy()));
    GRasterGraphic* picture =
        new GRasterGraphic(GBitmap(bitmapfix::Describe(8, 1, side, side, 1, noise)), GRect{0, 0, side, side},
                           GRect{0, 0, side, side}, GBitmap(), nullptr, 0);
    objects.emplace_back(picture);
  }
  for (GCountedHandle& object : objects) object->AssignSerial();
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (const GCountedHandle& object : objects) store.AppendHandle(object);
    ASSERT_EQ(store.HasFailed(), 0);
  }
  {
    RWFileManager file(path.c_str(), "rb");
    RWBTreeOnDisk tree(file);
    for (const GCountedHandle& object : objects) {
      if (object->IsComposite()) continue;  // a composite's item holds its own part only
      std::unique_ptr<RWFile> save = RWFile::IntoMemory();
      rwSaveObject(*save, object.Get());
      RWoffset offset = RWNIL;
      ASSERT_TRUE(tree.findValue(GRecordKey(static_cast<uint32_t>(object->GetSerial())).c_str(), offset));
      std::string item;
      ASSERT_TRUE(file.readItem(offset, item));
      const std::string framed = FrameStoredItem(save->Bytes());
      ASSERT_GE(item.size(), framed.size());
      // The item's space is rounded up to whole words past the framed bytes.
      EXPECT_EQ(item.substr(0, framed.size()), framed) << object->isA();
    }
  }
  MPersistentCompositeOnDisk reader(path, 0, 0);
  std::unique_ptr<MPersistentIterator> it(reader.CreateIterator());
  GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
  ASSERT_NE(records, nullptr);
  size_t n = 0;
  while (records->Next()) {
    ASSERT_LT(n, objects.size());
    GCountedHandle back = records->CurrentHandle();
    ASSERT_FALSE(back.IsNull()) << n;
    EXPECT_TRUE(back->IsEqualTo(objects[n].Get())) << n;
    ++n;
  }
  EXPECT_EQ(n, objects.size());
  EXPECT_EQ(reader.HasFailed(), 0);
}

TEST(RecordStore, IteratorTakesAndReplacesInPlace) {
  TempDir dir;
  MPersistentCompositeOnDisk store(dir.File("page"), 0, 0);
  for (int i = 0; i < 4; ++i) store.AppendHandle(held(rectangle(static_cast<int16_t>(i), i)));
  std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
  GRecordIterator* records = static_cast<GRecordIterator*>(it.get());
  ASSERT_TRUE(records->Next());
  ASSERT_TRUE(records->Next());
  EXPECT_EQ(records->TakeCurrent()->GetKey(), 1);
  ASSERT_TRUE(records->Next());
  EXPECT_EQ(records->CurrentHandle()->GetKey(), 2);
  EXPECT_EQ(records->ReplaceCurrent(*std::unique_ptr<GRectangleGraphic>(rectangle(7, 20))), 1);
  EXPECT_EQ(records->CurrentHandle()->GetKey(), 20);
  EXPECT_EQ(records->Previous(), 1);
  EXPECT_EQ(records->CurrentHandle()->GetKey(), 0);
  std::vector<int32_t> keys;
  records->Reset();
  while (records->Next()) keys.push_back(records->CurrentHandle()->GetKey());
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 20, 3}));
  EXPECT_EQ(records->Current(), nullptr);
}

// The keys of the records a store file holds, in index order, read by a new handle.
std::vector<int32_t> keysInIndex(const std::string& path) {
  MPersistentCompositeOnDisk store(path, 0, 0);
  std::vector<int32_t> keys;
  std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
  GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
  while (records && records->Next()) {
    GCountedHandle object = records->CurrentHandle();
    keys.push_back(object.IsNull() ? -1 : object->GetKey());
  }
  EXPECT_EQ(store.HasFailed(), 0);
  return keys;
}

// A store reopened on its file and only read closes it as it was found; every way of changing
// it writes the index anew at the close, so that the next open sees the change.
TEST(RecordStore, OnlyAChangedStoreWritesItsIndexAgain) {
  TempDir dir;
  const std::string path = dir.File("page");
  auto makeFile = [&] {
    (void)std::remove(path.c_str());
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 3; ++i) store.AppendHandle(held(rectangle(static_cast<int16_t>(i), 100 + i)));
  };
  makeFile();
  const std::string written = FileBytes(path);
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    EXPECT_EQ(store.GetCount(), 3u);
    EXPECT_FALSE(store.HandleIfKey(101).IsNull());
    EXPECT_FALSE(store.HandleIfClassId(659).IsNull());
    EXPECT_TRUE(store.HandleIfKey(7).IsNull());
    EXPECT_EQ(store.HasFailed(), 0);
  }
  EXPECT_EQ(keysInIndex(path), (std::vector<int32_t>{100, 101, 102}));
  EXPECT_EQ(FileBytes(path), written);

  struct Change {
    const char* name;
    std::function<void(MPersistentCompositeOnDisk&)> apply;
    std::vector<int32_t> keys;
  };
  auto atSecond = [](MPersistentCompositeOnDisk& store, const std::function<void(GRecordIterator&)>& step) {
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(records->Next() && records->Next());
    step(*records);
  };
  const Change changes[] = {
      {"append", [](auto& s) { s.AppendHandle(held(rectangle(9, 103))); }, {100, 101, 102, 103}},
      {"take by key", [](auto& s) { EXPECT_FALSE(s.RemoveHandleByKey(101).IsNull()); }, {100, 102}},
      {"take by class", [](auto& s) { EXPECT_FALSE(s.RemoveHandleByClassId(659).IsNull()); }, {101, 102}},
      {"replace by key",
       [](auto& s) { EXPECT_EQ(s.ReplaceHandleByKey(102, held(rectangle(9, 112))), 1); },
       {100, 101, 112}},
      {"replace by class",
       [](auto& s) { EXPECT_EQ(s.ReplaceHandleByClassId(659, held(rectangle(9, 110))), 1); },
       {110, 101, 102}},
      {"walk takes",
       [&](auto& s) { atSecond(s, [](GRecordIterator& r) { EXPECT_FALSE(r.TakeCurrent().IsNull()); }); },
       {100, 102}},
      {"walk replaces",
       [&](auto& s) {
         atSecond(s, [](GRecordIterator& r) {
           const GCountedHandle replacement = held(rectangle(9, 111));
           EXPECT_EQ(r.ReplaceCurrent(*replacement.Get()), 1);
         });
       },
       {100, 111, 102}},
      {"cleared", [](auto& s) { s.Clear(); }, {}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    makeFile();
    {
      MPersistentCompositeOnDisk store(path, 0, 0);
      // Read first: the change still counts after reads.
      EXPECT_FALSE(store.HandleIfKey(100).IsNull());
      change.apply(store);
      EXPECT_EQ(store.HasFailed(), 0);
    }
    EXPECT_EQ(keysInIndex(path), change.keys);
  }
}

TEST(RecordStore, AfterAWriteErrorEveryOperationFails) {
  TempDir dir;
  std::string path = dir.File("page");
  MPersistentCompositeOnDisk store(path, 0, 0);
  store.AppendHandle(held(rectangle(1, 1)));
  ASSERT_EQ(store.HasFailed(), 0);
  store.GetImplementation()->SetFileFaultHook([](RWFile::Operation op) { return op == RWFile::Operation::write; });
  store.AppendHandle(held(rectangle(2, 2)));
  EXPECT_NE(store.HasFailed(), 0);
  store.GetImplementation()->SetFileFaultHook(nullptr);
  store.AppendHandle(held(rectangle(3, 3)));
  EXPECT_TRUE(store.HandleIfKey(1).IsNull());
  EXPECT_TRUE(store.RemoveHandleByKey(1).IsNull());
  EXPECT_EQ(store.ReplaceHandleByKey(1, held(rectangle(4, 4))), 0);
  store.Clear();
  EXPECT_NE(store.HasFailed(), 0);
  store.Close();
  EXPECT_NE(store.HasFailed(), 0);  // kept while closed
}

TEST(RecordStore, ClearStartsTheFileAfresh) {
  TempDir dir;
  std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 20; ++i) store.AppendHandle(held(rectangle(static_cast<int16_t>(i), i)));
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
    store.AppendHandle(held(rectangle(1, 99)));
    EXPECT_EQ(store.HandleIfKey(99)->GetKey(), 99);
    EXPECT_EQ(store.HasFailed(), 0);
  }
  EXPECT_EQ(keysInFile(path), 2u);
}

TEST(RecordStore, AHandleFromAStreamNeverOpensNorDeletes) {
  TempDir dir;
  std::string victim = dir.File("victim");
  {
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("keep me", f);
    std::fclose(f);
  }
  // A handle that names the file, open, with the create flag set.
  Bytes crafted = {0x88, 0x88, 0, 0};
  put16(crafted, 781);
  put32(crafted, 1);
  put32(crafted, 0);
  put32(crafted, 7);
  put32(crafted, 1);
  put32(crafted, 1);
  put32(crafted, static_cast<uint32_t>(victim.size()));
  crafted.insert(crafted.end(), victim.begin(), victim.end());
  put32(crafted, 1);
  {
    std::unique_ptr<MPersistentCompositeOnDisk> handle = fromKitFile<MPersistentCompositeOnDisk>(crafted);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetFileName(), victim);
    EXPECT_EQ(handle->GetCreateFlag(), 0);
    handle->AppendHandle(held(rectangle(1, 1)));
    EXPECT_EQ(handle->GetCount(), 0u);
    EXPECT_TRUE(handle->HandleIfKey(1).IsNull());
    handle->Clear();
    EXPECT_NE(handle->HasFailed(), 0);
    EXPECT_EQ(handle->GetImplementation(), nullptr);
  }
  std::FILE* f = std::fopen(victim.c_str(), "rb");
  ASSERT_TRUE(f);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 7u);
  std::fclose(f);
  EXPECT_STREQ(text, "keep me");
}

}  // namespace

namespace {

TEST(RecordStore, NestedStoresFromTheIndexOpenOnlyBesideTheStore) {
  TempDir dir;
  TempDir elsewhere;
  std::string outerPath = dir.File("outer");
  for (const std::string& innerPath : {dir.File("inner"), elsewhere.File("inner")}) {
    std::remove(outerPath.c_str());
    {
      MPersistentCompositeOnDisk inner(innerPath, 0, 0);
      inner.AppendHandle(held(rectangle(5, 77)));
      MPersistentCompositeOnDisk outer(outerPath, 0, 0);
      outer.AppendHandle(held(new MPersistentCompositeOnDisk(inner)));
    }
    MPersistentCompositeOnDisk outer(outerPath, 0, 0);
    EXPECT_EQ(outer.GetCount(), 1u);
    bool beside = innerPath == dir.File("inner");
    EXPECT_EQ(outer.HandleIfKey(77).IsNull(), !beside) << innerPath;
    EXPECT_EQ(outer.HasFailed(), 0);
  }
}

}  // namespace

namespace {

TEST(RecordStore, AStoreNeverHoldsItself) {
  TempDir dir;
  MPersistentCompositeOnDisk store(dir.File("page"), 0, 0);
  store.AppendHandle(held(rectangle(1, 1)));
  store.AppendHandle(held(new MPersistentCompositeOnDisk(store)));
  EXPECT_EQ(store.GetCount(), 1u);
  EXPECT_EQ(store.HasFailed(), 0);
  EXPECT_TRUE(store.HandleIfKey(5).IsNull());
}

}  // namespace

namespace {

// Settings records come back out of the file as they went in, taken or read, without the store
// counting them as failed: a text attribute alone, and a composite of settings holding one.
// Their stored sizes are not multiples of four, and each is the file's last item when read.
TEST(RecordStore, SettingsRecordsComeBackWithoutAFailure) {
  TempDir dir;
  MPersistentCompositeOnDisk store(dir.File("page"), 0, 0);
  store.AppendHandle(held(rectangle(1, 1)));
  GStringAttribute* text = new GStringAttribute("C:/spool/1a2a.rft", 407);
  text->AssignSerial();
  store.AppendHandle(held(text));
  GAttributeComposite* settings = new GAttributeComposite(406);
  settings->AssignSerial();
  GStringAttribute* inner = new GStringAttribute("1a2b", 408);
  inner->AssignSerial();
  settings->AddChild(inner);
  settings->AddChild(new GValueAttribute(4, keys::page::kCopies));
  const GCountedHandle keptSettings(settings);
  store.AppendHandle(keptSettings);
  ASSERT_EQ(store.HasFailed(), 0);
  GCountedHandle lastText = store.HandleIfKey(408);
  EXPECT_EQ(store.HasFailed(), 0);
  ASSERT_TRUE(IsA<GStringAttribute>(lastText.Get()));

  GCountedHandle readText = store.HandleIfKey(407);
  EXPECT_EQ(store.HasFailed(), 0);
  ASSERT_TRUE(IsA<GStringAttribute>(readText.Get()));
  EXPECT_EQ(static_cast<GStringAttribute*>(readText.Get())->GetValue(), RWCString("C:/spool/1a2a.rft"));
  GCountedHandle readSettings = store.HandleIfKey(406);
  EXPECT_EQ(store.HasFailed(), 0);
  ASSERT_FALSE(readSettings.IsNull());
  EXPECT_TRUE(readSettings->IsEqualTo(settings));

  GCountedHandle takenSettings = store.RemoveHandleByKey(406);
  EXPECT_EQ(store.HasFailed(), 0);
  ASSERT_FALSE(takenSettings.IsNull());
  const auto* takenInner = DynCast<GStringAttribute>(takenSettings->FindByKey(keys::pagestore::kDeviceId));
  ASSERT_NE(takenInner, nullptr);
  EXPECT_EQ(takenInner->GetValue(), RWCString("1a2b"));
  GCountedHandle takenText = store.RemoveHandleByKey(407);
  EXPECT_EQ(store.HasFailed(), 0);
  EXPECT_FALSE(takenText.IsNull());
  EXPECT_EQ(store.GetCount(), 1u);
  store.Close();
  EXPECT_EQ(store.HasFailed(), 0);
  // The file opens again with the rectangle in it.
  store.Open();
  EXPECT_EQ(store.GetCount(), 1u);
  EXPECT_EQ(store.HasFailed(), 0);
}

}  // namespace

namespace {

// A replaced object is thrown away unread: its item and key are freed, and bytes of it that no
// longer read back (changed on the disk) do not fail the replacement, which the new object's
// record takes the place of in the index.
TEST(RecordStore, AReplacedObjectIsFreedUnread) {
  TempDir dir;
  const std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int16_t x : {0x1111, 0x4321, 0x2222}) store.AppendHandle(held(rectangle(x, x)));
  }
  // The middle rectangle's right edge (0x432B) changed on the disk.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::vector<char> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  const std::string edge("\x2B\x43", 2);
  const auto at = std::search(bytes.begin(), bytes.end(), edge.begin(), edge.end());
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(std::fseek(file, long(at - bytes.begin()), SEEK_SET), 0);
  ASSERT_EQ(std::fputc(0x44, file), 0x44);
  ASSERT_EQ(std::fclose(file), 0);
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    EXPECT_EQ(store.ReplaceHandleByKey(0x4321, held(rectangle(0x3333, 7))), 1);
    EXPECT_EQ(store.HasFailed(), 0);
    EXPECT_EQ(store.GetCount(), 3u);
  }
  EXPECT_EQ(keysInFile(path), 4u);  // three objects and the index
  EXPECT_EQ(keysInIndex(path), (std::vector<int32_t>{0x1111, 7, 0x2222}));
}

// Clips set one within another with a drawing under each, as an application's escapes make
// them: clip i is path i within the list of clips 0 to i-1, which clip i+1's list shares.
std::vector<GCountedHandle> chainedClips(int count) {
  std::vector<GCountedHandle> clips;
  GClipChain chain;
  for (int i = 0; i < count; ++i) {
    GPathGraphic* path = new GPathGraphic;
    path->AddChild(rectangle(static_cast<int16_t>(i)));
    clips.emplace_back(new GClipWithin(path, 0, 0, {}, chain, 300 + i));
    chain = chain.With(GCountedHandle(new GClipToPath(path, 0, 0)));
  }
  return clips;
}

// Page files with the clips and a drawing under each, the clips read back: each link is kept
// once in the file, and the lists come back sharing their links as they were made.
TEST(RecordStore, ChainedClipsKeepEachSharedLinkOnce) {
  TempDir dir;
  const int kClips = 6;
  const std::vector<GCountedHandle> clips = chainedClips(kClips);
  const std::string path = dir.File("page");
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < kClips; ++i) {
      store.AppendHandle(clips[size_t(i)]);
      store.AppendHandle(held(rectangle(static_cast<int16_t>(i), 400 + i)));
    }
    // Read in the store that wrote them, the lists are the ones written.
    GCountedHandle last = store.HandleIfKey(300 + kClips - 1);
    ASSERT_FALSE(last.IsNull());
    const auto* within = DynCast<GClipWithin>(last.Get());
    ASSERT_TRUE(within);
    EXPECT_TRUE(within->GetSharedOuter().IsSameAs(static_cast<GClipWithin*>(clips.back().Get())->GetSharedOuter()));
  }
  // The clips and drawings, one link for each clip but the last, and the index.
  EXPECT_EQ(keysInFile(path), uint32_t(2 * kClips + (kClips - 1) + 1));
  MPersistentCompositeOnDisk store(path, 0, 0);
  std::vector<GCountedHandle> back;
  for (int i = 0; i < kClips; ++i) {
    back.push_back(store.HandleIfKey(300 + i));
    ASSERT_FALSE(back.back().IsNull()) << i;
    EXPECT_TRUE(back.back()->IsEqualTo(clips[size_t(i)].Get())) << i;
    const GClipChain& list = static_cast<GClipWithin*>(back.back().Get())->GetSharedOuter();
    EXPECT_EQ(list.GetLength(), size_t(i)) << i;
    if (i > 1) {
      EXPECT_TRUE(list.Parent().IsSameAs(static_cast<GClipWithin*>(back[size_t(i - 1)].Get())->GetSharedOuter())) << i;
    }
  }
  EXPECT_EQ(store.HasFailed(), 0);
}

// A page file whose links were tampered with: the clip naming them fails the store, never
// reads past what the file holds nor walks a loop.
TEST(RecordStore, DamagedClipLinksFailTheStore) {
  struct Case {
    const char* name;
    // Puts the damage into the closed file's B-tree and items.
    std::function<void(RWFileManager&, RWBTreeOnDisk&)> damage;
  };
  // A link item in its stored form: the link's fields as a kit file holds them.
  const auto putLink = [](RWFileManager& file, RWBTreeOnDisk& tree, const char* key, uint32_t length, uint32_t parent) {
    Bytes b;
    put32(b, 0x8888);
    put16(b, GClipChainLinkId);
    for (uint32_t v : {1u, 0u, 0u}) put32(b, v);  // root version, key, serial
    for (uint32_t v : {1u, length, parent}) put32(b, v);
    put16(b, 0xFFFF);  // no clip
    put32(b, 0);
    const std::string stored = FrameStoredItem(std::string(b.begin(), b.end()));
    RWoffset old = RWNIL;
    if (tree.findValue(key, old)) {
      ASSERT_TRUE(tree.remove(key));
    }
    const RWoffset at = file.allocate(static_cast<RWspace>(stored.size()));
    ASSERT_NE(at, RWNIL);
    ASSERT_TRUE(file.SeekTo(at) && file.Write(stored.data(), stored.size()));
    ASSERT_TRUE(tree.insertKeyAndValue(key, at));
  };
  const Case cases[] = {
      {"a missing link", [](RWFileManager&, RWBTreeOnDisk& tree) { ASSERT_TRUE(tree.remove("L1")); }},
      {"a link that is its own parent",
       [&](RWFileManager& file, RWBTreeOnDisk& tree) { putLink(file, tree, "L2", 2, 2); }},
      {"a loop of two links", [&](RWFileManager& file, RWBTreeOnDisk& tree) { putLink(file, tree, "L1", 1, 2); }},
      {"a link of a huge length",
       [&](RWFileManager& file, RWBTreeOnDisk& tree) { putLink(file, tree, "L2", 0x7FFFFFFF, 1); }},
      {"a link without its clip", [&](RWFileManager& file, RWBTreeOnDisk& tree) { putLink(file, tree, "L1", 1, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("page");
    {
      MPersistentCompositeOnDisk store(path, 0, 0);
      for (const GCountedHandle& clip : chainedClips(3)) store.AppendHandle(clip);
    }
    {
      RWFileManager file(path.c_str());
      RWBTreeOnDisk tree(file);
      c.damage(file, tree);
      ASSERT_FALSE(tree.Error());
    }
    MPersistentCompositeOnDisk store(path, 0, 0);
    EXPECT_FALSE(store.HandleIfKey(300).IsNull());
    EXPECT_TRUE(store.HandleIfKey(302).IsNull());
    EXPECT_NE(store.HasFailed(), 0);
  }
}

}  // namespace
