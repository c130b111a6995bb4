// The downloaded-font database: the font file of a device's TrueType files and font records,
// written and read back, text commands whose fonts come back through it, the policy of records
// restored beside live ones, release and reset, the exclusive font file, and damaged files.
#include "engine/fonts/ftdtabse.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/table_cache.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/text_graphic.h"
#include "engine/services/unicode.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/fonts/rectangle_font.h"
#include "tests/support/object_bytes.h"
#include "tests/support/realised_font.h"
#include "tests/support/server_fixture.h"
#include "tests/support/spooling_device.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_font.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using objectbytes::Bytes;

constexpr const char16_t* kDriver = u"Corvane 9100 PCL";
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kUnicode = 16;

RWWString Wide(const std::string& path) { return RWWString(std::u16string(path.begin(), path.end())); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes BufferBytes(GByteBuffer* buffer) {
  std::unique_ptr<GByteBuffer> owned(buffer);
  return owned ? Bytes(owned->GetData(), owned->GetData() + owned->GetSize()) : Bytes();
}

GFontInfo Info(const char* face) {
  GFontInfo info;
  info.encoding = kUnicode;
  info.height = 40;
  info.ascent = 37;
  info.weight = 400;
  info.faceName = face;
  return info;
}

GFontInstanceSpec Spec() {
  GFontInstanceSpec spec;
  spec.weight = 400;
  spec.outlineEncoding = kUnicode;
  spec.glyphOptions = 4;
  return spec;
}

class FontDatabaseTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr);
    factory_->makeDevice = &SpoolingDevice::Make;
    device_ = server_->GetDevice(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &deviceId_);
    ASSERT_NE(device_, nullptr);
    ASSERT_NE(device_->GetFontDatabase(), nullptr);
  }
  void TearDown() override {
    server_->ReleaseDevice(deviceId_);
    GDriverServer::DestroyRecorded();
    GTTFontFilePool::DestroyInstance();
    GUnicodeConverter::DestroyInstance();
    ServerTest::TearDown();
  }
  GFontDatabase& Database() { return *device_->GetFontDatabase(); }
  GFontConstructionRecord Record(GFontSource source, const char* face) {
    GFontConstructionRecord record;
    record.fontSource = source;
    record.info = Info(face);
    record.spec = Spec();
    record.device = device_;
    return record;
  }
  // A bitmap font over the rectangle font with glyphs 1 and 2 of its three cached (revision 2).
  std::unique_ptr<GBitmapFont> BitmapFont() {
    auto font = std::make_unique<GBitmapFont>(Record(rectangles_.get(), "Rect"));
    auto* imp = static_cast<GBitmapFontImp*>(font->GetImplementation());
    EXPECT_EQ(imp->PrepareGlyph(1, 4), 1);
    EXPECT_EQ(imp->PrepareGlyph(2, 4), 1);
    return font;
  }
  // A TrueType font over DejaVu Sans with "Ag" prepared, as a text command's font is when its
  // page is saved.
  std::unique_ptr<GTTFont> PreparedSans(GFontSource source) {
    auto font = std::make_unique<GTTFont>(Record(source, "DejaVu Sans"));
    std::unique_ptr<GTextString> word(fonttest::ByteText({'A', 'g'}, kUnicode));
    EXPECT_EQ(font->PrepareText(*word, 2), 1);
    return font;
  }
  // What saving a text command with the font does to it: its implementation is marked and
  // handed to the device's database.
  void SaveHandle(const GFont& font) { (void)objectbytes::SaveStream(&font); }
  std::string Path(const char* name) { return files_.File(name); }
  // Writes the bytes as a font file: loading it fails and leaves no file named as loaded.
  void ExpectLoadFails(const Bytes& file) {
    const std::string path = Path("damaged.fnt");
    std::remove(path.c_str());
    WriteFile(path, file);
    EXPECT_EQ(Database().LoadFromFile(Wide(path)), 0);
    EXPECT_TRUE(Database().GetCurrentFile().isNull());
  }

  GPdlDevice* device_ = nullptr;
  uint32_t deviceId_ = 0;
  TempDir files_;
  fonttest::FontPtr rectangles_ = fonttest::RectangleFont({{64, 0, 384, 384}, {0, -64, 288, 0}, {0, 0, 128, 128}}, 64);
};

TEST_F(FontDatabaseTest, AnEmptySaveIsTwoZeroCounts) {
  const std::string path = Path("empty.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  EXPECT_EQ(FileByteVector(path), Bytes(8, 0));
  // The file is the driver's user's alone.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(Database().GetSavedFiles().size(), 1u);
}

TEST_F(FontDatabaseTest, TrueTypeAndBitmapFontsComeBackFromTheFile) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> trueType = PreparedSans(sans.pfo);
  std::unique_ptr<GBitmapFont> bitmap = BitmapFont();

  auto* ttImp = static_cast<GTTFontImp*>(trueType->GetImplementation());
  auto* bmImp = static_cast<GBitmapFontImp*>(bitmap->GetImplementation());
  const uint32_t ttId = ttImp->GetFontId();
  const uint32_t bmId = bmImp->GetFontId();
  const uint32_t ttRevision = ttImp->GetRevision();
  const uint16_t glyph = trueType->MapCodeToGlyph('g', kUnicode);
  GTTFontFileImp* file = ttImp->GetFontFile()->GetFile();
  const uint32_t fileId = file->GetFileId();
  GByteBuffer* buffer = nullptr;
  ASSERT_GT(file->GetCachedGlyphOutline(glyph, &buffer), 0u);
  const Bytes outline = BufferBytes(buffer);
  ASSERT_GT(file->GetCachedGlyphData(glyph, &buffer), 0u);
  const Bytes program = BufferBytes(buffer);
  const uint32_t tableCount = file->GetTableCache()->GetEntryCount();
  ASSERT_GT(tableCount, 0u);
  GGlyphBitmapPlacement placement;
  ASSERT_GT(bitmap->GetGlyphBitmap(1, 0, &placement, &buffer), 0u);
  const Bytes glyphImage = BufferBytes(buffer);

  SaveHandle(*trueType);
  SaveHandle(*bitmap);
  EXPECT_EQ(Database().GetCount(), 2u);
  EXPECT_EQ(ttImp->GetHandleCount(), 2);
  const std::string path = Path("page.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  EXPECT_EQ(ttImp->IsSaved(), 0);
  // The file opens with one TrueType file (its id), then two records in font-id order.
  const Bytes saved = FileByteVector(path);
  ASSERT_GT(saved.size(), 16u);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 8), (Bytes{1, 0, 0, 0, uint8_t(fileId), 0, 0, 0}));
  EXPECT_EQ(Bytes(saved.begin() + 8, saved.begin() + 14), (Bytes{0x88, 0x88, 0, 0, 0x5E, 0x03}));

  // Every live copy goes: the handles, then what only the database and the pool held.
  trueType.reset();
  bitmap.reset();
  Database().ReleaseAll();
  EXPECT_EQ(Database().GetCount(), 0u);
  EXPECT_EQ(GTTFontFilePool::GetInstance()->GetCachedCount(), 0u);

  ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
  EXPECT_EQ(Database().GetCurrentFile(), Wide(path));
  EXPECT_EQ(Database().GetCount(), 2u);
  GFontImp* found = Database().Find(ttId, ttRevision);
  ASSERT_NE(found, nullptr);
  auto* restored = static_cast<GTTFontImp*>(found);
  ASSERT_NE(restored->GetFontFile(), nullptr);
  GTTFontFileImp* restoredFile = restored->GetFontFile()->GetFile();
  EXPECT_EQ(restoredFile->GetFileId(), fileId);
  EXPECT_EQ(restoredFile->GetTableCache()->GetEntryCount(), tableCount);
  EXPECT_EQ(restoredFile->GetCachedGlyphOutline(glyph, &buffer), outline.size());
  EXPECT_EQ(BufferBytes(buffer), outline);
  EXPECT_EQ(restoredFile->GetCachedGlyphData(glyph, &buffer), program.size());
  EXPECT_EQ(BufferBytes(buffer), program);
  EXPECT_EQ(restored->GetFaceName(), RWCString("DejaVu Sans"));
  EXPECT_EQ(restored->GetFontSource(), nullptr);

  GFontImp* foundBitmap = Database().Find(bmId, 2);
  ASSERT_NE(foundBitmap, nullptr);
  EXPECT_EQ(foundBitmap->isA(), GBitmapFontImpId);
  GBitmapFont restoredBitmap(foundBitmap, device_);
  (void)foundBitmap->DropHandle();  // the handle's constructor counted its hold a second time
  GGlyphBitmapPlacement restoredPlacement;
  ASSERT_EQ(restoredBitmap.GetGlyphBitmap(1, 0, &restoredPlacement, &buffer), glyphImage.size());
  EXPECT_EQ(BufferBytes(buffer), glyphImage);
  EXPECT_EQ(restoredPlacement.rows, placement.rows);
  (void)found->DropHandle();
}

TEST_F(FontDatabaseTest, TheFontFilesItReadsBackAreItsOwnUntilItReleasesThem) {
  // Jobs on other threads release their own devices' files at any time.  The files a database
  // reads back must still be there when its fonts look them up, so the device holds them until
  // its own next release, whoever else releases in between.
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> trueType = PreparedSans(sans.pfo);
  SaveHandle(*trueType);
  // Only the file part of the device's font file, with no records after it: what the database
  // has read when the records' restore has not taken handles yet.
  GTTFontFilePool* pool = GTTFontFilePool::GetInstance();
  const uint32_t owner = device_->GetServerId();
  RWGrowOutBuf out;
  RWbostream saving(&out);
  ASSERT_EQ(pool->Save(saving, owner), 1);
  saving << uint32_t(0);
  const Bytes files = out.bytes();
  trueType.reset();
  Database().ReleaseAll();
  ASSERT_EQ(pool->GetCachedCount(), 0u);

  RWMemInBuf in(files.data(), files.size());
  RWbistream loading(&in);
  ASSERT_EQ(Database().LoadRecords(loading), 1);
  ASSERT_EQ(pool->GetCachedCount(), 1u);
  pool->ReleaseOwner(owner + 1);
  EXPECT_EQ(pool->GetCachedCount(), 1u) << "another device's release took this device's font file";
  Database().ReleaseAll();
  EXPECT_EQ(pool->GetCachedCount(), 0u);
}

// Another job's text adds to the TrueType file that both jobs' fonts share, raising its revision,
// while this job saves a page; the other job then ends.  The page's records must name the file as
// it was written beside them: read back alone, it is the file they find.
TEST_F(FontDatabaseTest, RecordsFindTheirFileWhenAnotherJobChangedItDuringTheSave) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  GTTFontFilePool* pool = GTTFontFilePool::GetInstance();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<GTTFont> trueType = PreparedSans(sans.pfo);
    auto* imp = static_cast<GTTFontImp*>(trueType->GetImplementation());
    const uint32_t fontId = imp->GetFontId();
    const uint32_t fontRevision = imp->GetRevision();
    SaveHandle(*trueType);

    // The other job holds the file through a handle of its own and caches into it without pause.
    std::unique_ptr<GTTFontFile> other(pool->FindOrCreate(sans.pfo));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetFile(), imp->GetFontFile()->GetFile());
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread job([&] {
      GTTFontFileImp* file = other->GetFile();
      while (!stop.load()) {
        file->Lock();
        file->NoteChange();
        file->Unlock();
        changes.fetch_add(1);
      }
    });
    while (changes.load() == 0) std::this_thread::yield();
    const std::string path = Path(("page" + std::to_string(round) + ".fnt").c_str());
    const int saved = Database().SaveToFile(Wide(path));
    stop = true;
    job.join();
    ASSERT_EQ(saved, 1);
    other.reset();
    trueType.reset();
    Database().ReleaseAll();
    ASSERT_EQ(pool->GetCachedCount(), 0u);

    ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
    auto* restored = static_cast<GTTFontImp*>(Database().Find(fontId, fontRevision));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetFontFile(), nullptr);
    ASSERT_NE(restored->GetFontFile()->GetFile(), nullptr) << "the record came back without its TrueType file";
    EXPECT_NE(restored->GetFontFile()->MapCodeToGlyph(sans.pfo, 0, 'g', kUnicode), 0);
    (void)restored->DropHandle();
    Database().ReleaseAll();
  }
}

// A TrueType record naming a file the font file does not bring back (another id, or a later
// revision than the one written) would print its text without glyphs: the load fails.
TEST_F(FontDatabaseTest, ARecordWhoseTrueTypeFileDidNotComeBackFailsTheLoad) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  GTTFontFileImp* file = static_cast<GTTFontImp*>(font->GetImplementation())->GetFontFile()->GetFile();
  const uint32_t fileId = file->GetFileId();
  const uint32_t revision = file->GetRevision();
  SaveHandle(*font);
  const std::string good = Path("truetype.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(good)), 1);
  font.reset();
  Database().ReleaseAll();
  const Bytes bytes = FileByteVector(good);
  // The record's handle on the file: its version, the file id, the revision.
  Bytes handle;
  for (uint32_t value : {1u, fileId, revision}) objectbytes::Put32(handle, value);
  const auto found = std::find_end(bytes.begin(), bytes.end(), handle.begin(), handle.end());
  ASSERT_NE(found, bytes.end());
  const size_t at = static_cast<size_t>(found - bytes.begin());
  auto with = [&](size_t offset, uint32_t value) {
    Bytes changed = bytes;
    for (int i = 0; i < 4; ++i) changed[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return changed;
  };
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"another file id", with(at + 4, fileId + 7)},
      {"a later revision", with(at + 8, revision + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoadFails(c.file);
    Database().ReleaseAll();
  }
  EXPECT_EQ(Database().LoadFromFile(Wide(good)), 1);
}

TEST_F(FontDatabaseTest, ATextCommandFindsItsFontAgainAfterTheDatabaseWasReloaded) {
  std::unique_ptr<GBitmapFont> font = BitmapFont();
  GFontImp* imp = font->GetImplementation();
  const uint32_t fontId = imp->GetFontId();
  const uint8_t codes[] = {1, 2};
  auto graphic = std::make_unique<GTextStringGraphic>(new GBitmapFont(*font), 4, codes, nullptr, 2, GPoint16{5, 6},
                                                      nullptr, nullptr);
  const Bytes command = objectbytes::SaveStream(graphic.get());
  // The handle's stored form: the root, version 1, the device's id, the font id, the revision.
  Bytes handle = objectbytes::Root(0, graphic->GetFont()->GetSerial());
  for (uint32_t value : {1u, deviceId_, fontId, 2u}) objectbytes::Put32(handle, value);
  EXPECT_NE(std::search(command.begin(), command.end(), handle.begin(), handle.end()), command.end());
  EXPECT_EQ(font->binaryStoreSize(), GBitmapFont().MPersistentObject::binaryStoreSize() + 16 + 4);

  const std::string path = Path("text.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  graphic.reset();
  font.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().GetCount(), 0u);

  ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
  std::unique_ptr<GTextStringGraphic> back = objectbytes::RestoreStream<GTextStringGraphic>(command);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->GetFont(), nullptr);
  GFontImp* restored = back->GetFont()->GetImplementation();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetFontId(), fontId);
  EXPECT_EQ(restored->GetRevision(), 2u);
  EXPECT_EQ(back->GetFont()->GetDevice(), device_);
  EXPECT_EQ(back->GetFont()->GetFaceName(), RWCString("Rect"));
  EXPECT_EQ(back->GetFont()->GetHeight(), 40);
  // The database and the command's handle hold it.
  EXPECT_EQ(restored->GetHandleCount(), 2);
  back.reset();
  EXPECT_EQ(Database().Contains(fontId), true);
}

TEST_F(FontDatabaseTest, ARestoredHandleOfAnUnknownDeviceHasNoImplementation) {
  std::unique_ptr<GBitmapFont> font = BitmapFont();
  Bytes stored = objectbytes::SaveStream(font.get());
  // The device id follows the root's part and the version; an id nobody registered.
  Bytes id;
  objectbytes::Put32(id, deviceId_);
  auto at = std::search(stored.begin(), stored.end(), id.begin(), id.end());
  ASSERT_NE(at, stored.end());
  const uint32_t unknown = deviceId_ ^ 0x5A5A5A5A;
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(unknown >> (8 * i));
  std::unique_ptr<GBitmapFont> back = objectbytes::RestoreStream<GBitmapFont>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetImplementation(), nullptr);
  EXPECT_EQ(back->GetDevice(), nullptr);
  EXPECT_EQ(back->GetHeight(), 0);
  EXPECT_EQ(back->GetFaceName().length(), 0u);
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(back->GetGlyphBitmap(1, 0, &placement, &buffer), 0u);
  delete buffer;
}

TEST_F(FontDatabaseTest, LoadingReadsAFileOnceAndReleasesWhatOnlyTheDatabaseHeld) {
  std::unique_ptr<GBitmapFont> first = BitmapFont();
  std::unique_ptr<GBitmapFont> second = BitmapFont();
  const uint32_t firstId = first->GetImplementation()->GetFontId();
  const uint32_t secondId = second->GetImplementation()->GetFontId();
  SaveHandle(*first);
  const std::string pathA = Path("a.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(pathA)), 1);
  SaveHandle(*second);
  const std::string pathB = Path("b.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(pathB)), 1);
  first.reset();
  second.reset();
  Database().ReleaseAll();

  ASSERT_EQ(Database().LoadFromFile(Wide(pathA)), 1);
  EXPECT_TRUE(Database().Contains(firstId));
  // The same file again is not read: what left the database stays out.
  ASSERT_EQ(Database().Release(firstId), 1);
  ASSERT_EQ(Database().LoadFromFile(Wide(pathA)), 1);
  EXPECT_FALSE(Database().Contains(firstId));
  // Another file is read, after what only the database held was let go.
  ASSERT_EQ(Database().LoadFromFile(Wide(pathA + ".missing")), 0);
  EXPECT_TRUE(Database().GetCurrentFile().isNull());
  ASSERT_EQ(Database().LoadFromFile(Wide(pathA)), 1);
  ASSERT_TRUE(Database().Contains(firstId));
  ASSERT_EQ(Database().LoadFromFile(Wide(pathB)), 1);
  EXPECT_FALSE(Database().Contains(firstId));
  EXPECT_TRUE(Database().Contains(secondId));
}

// The spooling filters name a second document's pages as the first's: a font file written anew
// under the name loaded last is read again.
TEST_F(FontDatabaseTest, AFileWrittenAnewUnderTheNameLoadedLastIsReadAgain) {
  std::unique_ptr<GBitmapFont> first = BitmapFont();
  const uint32_t firstId = first->GetImplementation()->GetFontId();
  SaveHandle(*first);
  const std::string path = Path("1a2a.rft");
  ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  first.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
  ASSERT_TRUE(Database().Contains(firstId));
  ASSERT_EQ(Database().Release(firstId), 1);

  std::unique_ptr<GBitmapFont> second = BitmapFont();
  const uint32_t secondId = second->GetImplementation()->GetFontId();
  SaveHandle(*second);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  second.reset();
  Database().ReleaseAll();
  ASSERT_FALSE(Database().Contains(secondId));
  ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
  EXPECT_TRUE(Database().Contains(secondId));
}

TEST_F(FontDatabaseTest, RestoredRecordsMeetLiveOnesByRevision) {
  std::unique_ptr<GBitmapFont> font = BitmapFont();
  auto* live = static_cast<GBitmapFontImp*>(font->GetImplementation());
  const uint32_t fontId = live->GetFontId();
  SaveHandle(*font);
  const std::string atRevision2 = Path("r2.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(atRevision2)), 1);
  // A newer copy: one glyph more, revision 3.
  ASSERT_EQ(live->PrepareGlyph(3, 4), 1);
  ASSERT_EQ(live->GetRevision(), 3u);
  SaveHandle(*font);
  const std::string atRevision3 = Path("r3.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(atRevision3)), 1);

  // An older copy beside the live record is dropped.
  ASSERT_EQ(Database().LoadFromFile(Wide(atRevision2)), 1);
  GFontImp* found = Database().Find(fontId, 0);
  EXPECT_EQ(found, live);
  EXPECT_EQ(live->GetRevision(), 3u);
  (void)found->DropHandle();

  // A newer copy is adopted by a record that handles still use: the live record takes its
  // revision and its glyphs.
  live->SetRevision(1);
  GBitmapFontManager* before = live->GetManager();
  ASSERT_EQ(Database().LoadFromFile(Wide(atRevision3)), 1);
  EXPECT_EQ(Database().Find(fontId, 3), live);
  (void)live->DropHandle();
  EXPECT_EQ(live->GetRevision(), 3u);
  EXPECT_NE(live->GetManager(), before);
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  EXPECT_NE(live->GetManager()->GetCachedGlyph(3, &buffer, &placement), 0);
  delete buffer;

  // Without handles, the newer copy is what the database holds afterwards.
  font.reset();
  ASSERT_EQ(Database().LoadFromFile(Wide(atRevision2)), 1);
  GFontImp* idle = Database().Find(fontId, 0);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->GetRevision(), 2u);
  (void)idle->DropHandle();
  ASSERT_EQ(Database().LoadFromFile(Wide(atRevision3)), 1);
  GFontImp* newer = Database().Find(fontId, 3);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->GetRevision(), 3u);
  (void)newer->DropHandle();
  // Asking for a later revision than the database holds finds nothing.
  EXPECT_EQ(Database().Find(fontId, 4), nullptr);
}

TEST_F(FontDatabaseTest, ReleaseDeletesTheLastHoldOnly) {
  fonttest::MetricsFactory metrics;
  int destroyed = 0;
  auto* held = new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec());
  auto* alone = new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec());
  held->destroyed = &destroyed;
  alone->destroyed = &destroyed;
  auto handle = std::make_unique<fonttest::TestFont>(held, device_);
  ASSERT_EQ(Database().Add(held), 1);
  ASSERT_EQ(Database().Add(held), 1);  // present already: no second hold
  ASSERT_EQ(Database().Add(alone), 1);
  EXPECT_EQ(held->GetHandleCount(), 2);
  EXPECT_EQ(alone->GetHandleCount(), 1);
  EXPECT_EQ(Database().GetCount(), 2u);

  EXPECT_EQ(Database().Release(held->GetFontId()), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(held->GetHandleCount(), 1);
  EXPECT_EQ(Database().Release(alone->GetFontId()), 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Database().Release(12345678), 0);
  EXPECT_EQ(Database().GetCount(), 0u);
  handle.reset();
  EXPECT_EQ(destroyed, 2);

  // Take hands the record out with its holds.
  auto* taken = new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec());
  ASSERT_EQ(Database().Add(taken), 1);
  EXPECT_EQ(Database().Take(taken->GetFontId()), taken);
  EXPECT_EQ(taken->GetHandleCount(), 1);
  EXPECT_FALSE(Database().Contains(taken->GetFontId()));
  delete taken;
}

TEST_F(FontDatabaseTest, ResetDeletesEveryFileWritten) {
  std::unique_ptr<GBitmapFont> font = BitmapFont();
  SaveHandle(*font);
  std::vector<std::string> paths = {Path("1.fnt"), Path("2.fnt")};
  for (const std::string& path : paths) ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  ASSERT_EQ(Database().LoadFromFile(Wide(paths[0])), 1);
  GFontImp* imp = font->GetImplementation();
  Database().Reset();
  for (const std::string& path : paths) EXPECT_FALSE(RWFile::Exists(path.c_str())) << path;
  EXPECT_TRUE(Database().GetSavedFiles().empty());
  EXPECT_TRUE(Database().GetCurrentFile().isNull());
  EXPECT_EQ(Database().GetCount(), 0u);
  // The handle keeps its implementation.
  EXPECT_EQ(imp->GetHandleCount(), 1);
}

TEST_F(FontDatabaseTest, TheFontFileIsMadeExclusivelyAndNeverThroughALink) {
  const std::string existing = Path("existing.fnt");
  WriteFile(existing, Bytes{'k', 'e', 'e', 'p'});
  EXPECT_EQ(Database().SaveToFile(Wide(existing)), 0);
  EXPECT_EQ(FileByteVector(existing), (Bytes{'k', 'e', 'e', 'p'}));

  const std::string target = Path("target");
  WriteFile(target, Bytes{'t'});
  const std::string link = Path("link.fnt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(Database().SaveToFile(Wide(link)), 0);
  EXPECT_EQ(FileByteVector(target), Bytes{'t'});
  const std::string dangling = Path("dangling.fnt");
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(Database().SaveToFile(Wide(dangling)), 0);
  EXPECT_FALSE(RWFile::Exists(Path("nowhere").c_str()));
  // Nothing the database did not make is deleted by its reset.
  EXPECT_TRUE(Database().GetSavedFiles().empty());
  Database().Reset();
  EXPECT_TRUE(RWFile::Exists(existing.c_str()));
}

TEST_F(FontDatabaseTest, DamagedFilesFailTheLoadAndKeepWhatCameBefore) {
  // A file of two bitmap records: count 0 of TrueType files, count 2 of records.
  std::unique_ptr<GBitmapFont> first = BitmapFont();
  std::unique_ptr<GBitmapFont> second = BitmapFont();
  const uint32_t firstId = first->GetImplementation()->GetFontId();
  const uint32_t secondId = second->GetImplementation()->GetFontId();
  SaveHandle(*first);
  SaveHandle(*second);
  const std::string good = Path("good.fnt");
  ASSERT_EQ(Database().SaveToFile(Wide(good)), 1);
  first.reset();
  second.reset();
  Database().ReleaseAll();
  const Bytes bytes = FileByteVector(good);
  ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 0, 0, 0, 2, 0, 0, 0}));
  // Where the second entry starts: its font id, then the kit file's opening value.
  Bytes secondEntry;
  objectbytes::Put32(secondEntry, secondId);
  objectbytes::Put32(secondEntry, 0x8888);
  const size_t secondAt = static_cast<size_t>(
      std::search(bytes.begin() + 12, bytes.end(), secondEntry.begin(), secondEntry.end()) - bytes.begin());
  ASSERT_LT(secondAt, bytes.size());

  auto with = [&](size_t at, std::initializer_list<uint8_t> values) {
    Bytes changed = bytes;
    for (uint8_t value : values) changed[at++] = value;
    return changed;
  };
  // The face name of the first record, behind its 32-bit length.
  const Bytes face = {'R', 'e', 'c', 't'};
  const size_t faceAt =
      static_cast<size_t>(std::search(bytes.begin(), bytes.end(), face.begin(), face.end()) - bytes.begin());
  ASSERT_LT(faceAt, secondAt);
  struct Case {
    const char* name;
    Bytes file;
    bool firstKept;
    bool secondKept;
  };
  const std::vector<Case> cases = {
      {"empty", {}, false, false},
      {"cut in the font-file count", Bytes(bytes.begin(), bytes.begin() + 3), false, false},
      {"no record count", Bytes(bytes.begin(), bytes.begin() + 4), false, false},
      {"cut in the record count", Bytes(bytes.begin(), bytes.begin() + 6), false, false},
      {"a record count and no record", Bytes(bytes.begin(), bytes.begin() + 8), false, false},
      {"cut inside the first record", Bytes(bytes.begin(), bytes.begin() + 40), false, false},
      {"cut inside the second record", Bytes(bytes.begin(), bytes.end() - 5), true, false},
      {"more records than the file holds", with(4, {3}), true, true},
      {"font files that are not there", with(0, {1}), false, false},
      {"a font-file count of 2^32 - 1", with(0, {0xFF, 0xFF, 0xFF, 0xFF}), false, false},
      {"a wrong opening value", with(12, {0x77}), false, false},
      {"an unknown class id", with(16, {0x34, 0x12}), false, false},
      {"another codec's nil class id", with(16, {0x07, 0x80}), false, false},
      {"a class that is no font implementation", with(16, {0x5E, 0x03}), false, false},
      {"a nil record", with(16, {0xFF, 0xFF, 0, 0, 0, 0}), false, false},
      {"a back-reference as the record", with(16, {0xFF, 0xFF, 1, 0, 0, 0}), false, false},
      {"a back-reference past the objects read", with(secondAt + 8, {0xFF, 0xFF, 9, 0, 0, 0}), true, false},
      {"a face name longer than the file", with(faceAt - 4, {0xFF, 0xFF, 0xFF, 0x7F}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoadFails(c.file);
    EXPECT_EQ(Database().Contains(firstId), c.firstKept);
    EXPECT_EQ(Database().Contains(secondId), c.secondKept);
    Database().ReleaseAll();
  }
  // The good file still loads whole.
  ASSERT_EQ(Database().LoadFromFile(Wide(good)), 1);
  EXPECT_TRUE(Database().Contains(firstId));
  EXPECT_TRUE(Database().Contains(secondId));
}

TEST_F(FontDatabaseTest, TheDeviceMakesItsDatabaseAnewForEachJob) {
  GFontDatabase* first = device_->GetFontDatabase();
  EXPECT_EQ(first->GetOwner(), device_);
  EXPECT_EQ(device_->FlushFonts(), 0);
  const std::string path = Path("job.fnt");
  ASSERT_EQ(first->SaveToFile(Wide(path)), 1);
  // Releasing the device to the server resets its job state: the database and its files go.
  server_->ReleaseDevice(deviceId_);
  EXPECT_EQ(device_->GetFontDatabase(), nullptr);
  EXPECT_EQ(device_->FlushFonts(), kStatusNoFontDatabase);
  EXPECT_FALSE(RWFile::Exists(path.c_str()));
  // Binding it again makes a new one.
  ASSERT_EQ(server_->GetDevice(AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE), &deviceId_), device_);
  ASSERT_NE(device_->GetFontDatabase(), nullptr);
  EXPECT_EQ(device_->GetFontDatabase()->GetCount(), 0u);
}

TEST_F(FontDatabaseTest, AWalkedPageFileBringsItsFontsBackFirst) {
  std::unique_ptr<GBitmapFont> font = BitmapFont();
  const std::string fontFile = Path("1a2a.rft");
  char deviceId[16];
  std::snprintf(deviceId, sizeof deviceId, "%x", deviceId_);
  const uint8_t codes[] = {1, 2};
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> attributes;
    bool found;
  };
  const std::vector<Case> cases = {
      {"font file and device id", {{407, fontFile}, {408, deviceId}}, true},
      {"no device id", {{407, fontFile}}, false},
      {"an empty font file", {{407, ""}, {408, deviceId}}, false},
      {"a device id nobody has", {{407, fontFile}, {408, "zz"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t fontId = font->GetImplementation()->GetFontId();
    const std::string pagePath = Path("1a2a.rpg");
    GGraphicBundle* bundle = new GGraphicBundle();
    for (const auto& attribute : c.attributes) {
      bundle->AddChild(new GStringAttribute(attribute.second.c_str(), attribute.first));
    }
    auto page = std::make_unique<GCommandCompositeOnDisk>(pagePath, bundle, 1, 0);
    page->AppendHandle(GCountedHandle(
        new GTextStringGraphic(new GBitmapFont(*font), 4, codes, nullptr, 2, GPoint16{5, 6}, nullptr, nullptr)));
    page->Close();
    ASSERT_EQ(page->GetError(), 0);
    std::remove(fontFile.c_str());
    ASSERT_EQ(Database().SaveToFile(Wide(fontFile)), 1);
    // Every live copy goes: the font comes back from the file or not at all.
    font.reset();
    Database().ReleaseAll();
    ASSERT_FALSE(Database().Contains(fontId));

    std::unique_ptr<MPersistentIterator> members(page->CreateIterator());
    ASSERT_TRUE(members->Next());
    auto* text = DynCast<GTextStringGraphic>(members->Current());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetFont(), nullptr);
    GFontImp* restored = text->GetFont()->GetImplementation();
    EXPECT_EQ(restored != nullptr, c.found);
    if (restored) {
      EXPECT_EQ(restored->GetFontId(), fontId);
      EXPECT_EQ(text->GetFont()->GetFaceName(), RWCString("Rect"));
    }
    members.reset();
    // The next case starts from a live font again: the one restored, or a new one.
    font = restored ? std::make_unique<GBitmapFont>(restored, device_) : BitmapFont();
    Database().Reset();
  }
}

}  // namespace

namespace {

// A held job's pages use the fonts of the pages before them: the database keeps the bytes of its
// font files once, the first page's in that page's file, written whole, and what later pages add
// in a store beside the first file that adds some; a font file whose bytes were written before
// names them where they stand.  Each file still brings its page's fonts back whole, whichever
// files were loaded before it; a file it names that changed or went fails the load rather than
// bring back other fonts.
TEST_F(FontDatabaseTest, EachFontFileHoldsOnlyWhatTheFilesBeforeItDoNot) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  auto* imp = static_cast<GTTFontImp*>(font->GetImplementation());
  const uint32_t fontId = imp->GetFontId();
  GTTFontFileImp* file = imp->GetFontFile()->GetFile();
  const std::string first = Path("1.rft"), same = Path("2.rft"), more = Path("3.rft");
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(first)), 1);
  // The next page draws with the font as it was.
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(same)), 1);
  // The page after it adds a glyph.
  std::unique_ptr<GTextString> word(fonttest::ByteText({'W'}, kUnicode));
  ASSERT_EQ(font->PrepareText(*word, 2), 1);
  const uint16_t glyph = font->MapCodeToGlyph('W', kUnicode);
  GByteBuffer* buffer = nullptr;
  ASSERT_GT(file->GetCachedGlyphOutline(glyph, &buffer), 0u);
  const Bytes outline = BufferBytes(buffer);
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(more)), 1);
  const Bytes whole = FileByteVector(first);
  EXPECT_LT(FileByteVector(same).size(), 100u) << "of " << whole.size();
  EXPECT_LT(FileByteVector(more).size(), whole.size() / 2);
  // The first file's bytes are held once: nothing beside it copies them.
  const std::string store = more + ".held";
  EXPECT_FALSE(std::ifstream(first + ".held").good());
  EXPECT_LT(FileByteVector(store).size(), whole.size() / 2);
  size_t held = 0;
  for (const auto& entry : std::filesystem::directory_iterator(files_.Path())) held += entry.file_size();
  EXPECT_LT(held, whole.size() + whole.size() / 2);

  font.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().GetCount(), 0u);
  // Last first, as reverse order reads them: each brings back its own page's font.
  for (const std::string& path : {more, same, first}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
    auto* restored = static_cast<GTTFontImp*>(Database().Find(fontId, 0));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetFontFile(), nullptr);
    ASSERT_NE(restored->GetFontFile()->GetFile(), nullptr);
    EXPECT_EQ(restored->GetFaceName(), RWCString("DejaVu Sans"));
    buffer = nullptr;
    const uint32_t size = restored->GetFontFile()->GetFile()->GetCachedGlyphOutline(glyph, &buffer);
    const Bytes back = BufferBytes(buffer);
    if (path == more) {
      EXPECT_EQ(back, outline);
    } else {
      EXPECT_EQ(size, 0u) << "a glyph added after the file was written";
    }
    (void)restored->DropHandle();
  }

  // What the later files name, changed or gone: the first file (which the second names) and the
  // store (which the third names too).
  const Bytes stored = FileByteVector(store);
  ASSERT_GT(stored.size(), 0u);
  struct {
    const char* name;
    std::string damaged;
    bool gone;
    std::string loaded;
  } cases[] = {
      {"a byte of the first file changed", first, false, same},
      {"the first file gone", first, true, same},
      {"a byte of the store changed", store, false, more},
      {"the store gone", store, true, more},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Database().ReleaseAll();
    WriteFile(first, whole);
    WriteFile(store, stored);
    ASSERT_EQ(Database().LoadFromFile(Wide(first)), 1);
    if (c.gone) {
      ASSERT_EQ(std::remove(c.damaged.c_str()), 0);
    } else {
      Bytes changed = FileByteVector(c.damaged);
      changed[changed.size() / 2] ^= 0x40;
      WriteFile(c.damaged, changed);
    }
    EXPECT_EQ(Database().LoadFromFile(Wide(c.loaded)), 0);
    EXPECT_TRUE(Database().GetCurrentFile().isNull());
  }
  WriteFile(first, whole);
  WriteFile(store, stored);
  // The second file names the first's bytes: kind 2, the file's number (1), offset, length.
  const Bytes named = FileByteVector(same);
  ASSERT_GE(named.size(), 28u);
  ASSERT_EQ(Bytes(named.begin() + 4, named.begin() + 12), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
  // A file naming bytes past the first file's end, or a file the database did not write whole.
  Bytes stranger = named;
  stranger[15] = 0x7F;
  ExpectLoadFails(stranger);
  for (uint8_t number : {0, 2, 0xFF}) {
    stranger = named;
    stranger[8] = number;
    ExpectLoadFails(stranger);
  }
  // The database's reset takes the store with its files.
  Database().Reset();
  EXPECT_FALSE(std::ifstream(store).good());
  EXPECT_FALSE(std::ifstream(first).good());
}

}  // namespace

namespace {

// A piece of the hash and length of one the store holds is named there only when the store holds
// its very bytes.  A store whose bytes are not those their hashes were taken of stands for a piece
// that meets another's hash: the next page, which adds a glyph, keeps its own bytes in its file and
// brings its font back.
TEST_F(FontDatabaseTest, APieceMeetingAStoredHashIsComparedBeforeItIsNamed) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t fontId = font->GetImplementation()->GetFontId();
  const std::string first = Path("1.rft"), second = Path("2.rft");
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(first)), 1);
  // The first file, written whole, holds the bytes the second would name.
  const std::string store = first;
  Bytes stored = FileByteVector(store);
  ASSERT_GT(stored.size(), 0u);
  // Every piece's bytes changed in place, their hashes and lengths still on record.
  for (size_t i = 0; i < stored.size(); i += 31) stored[i] ^= 0x40;
  {
    std::fstream out(store, std::ios::in | std::ios::out | std::ios::binary);
    out.write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
  }
  std::unique_ptr<GTextString> word(fonttest::ByteText({'W'}, kUnicode));
  ASSERT_EQ(font->PrepareText(*word, 2), 1);
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(second)), 1);
  font.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().LoadFromFile(Wide(second)), 1);
  auto* restored = static_cast<GTTFontImp*>(Database().Find(fontId, 0));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetFaceName(), RWCString("DejaVu Sans"));
  (void)restored->DropHandle();
}

// A page that saves the very bytes of the last file written whole names them there without reading
// the file back: it holds what was written.  Should it change on the disk all the same, every page
// that names its bytes fails its load, as the file's own page does, rather than print other fonts.
TEST_F(FontDatabaseTest, AFileNamedWholeThatChangedOnTheDiskFailsTheLoadsThatNameIt) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t fontId = font->GetImplementation()->GetFontId();
  const std::string first = Path("1.rft"), second = Path("2.rft");
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(first)), 1);
  const Bytes whole = FileByteVector(first);
  Bytes changed = whole;
  ASSERT_GT(changed.size(), 1000u);
  changed[changed.size() / 3] ^= 0x01;
  WriteFile(first, changed);
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(second)), 1);
  EXPECT_LT(FileByteVector(second).size(), 100u) << "the second file names the first's bytes";
  font.reset();
  Database().ReleaseAll();
  EXPECT_EQ(Database().LoadFromFile(Wide(second)), 0);
  EXPECT_TRUE(Database().GetCurrentFile().isNull());
  EXPECT_EQ(Database().LoadFromFile(Wide(first)), 0);
  // The bytes as written bring the font back through either file.
  WriteFile(first, whole);
  for (const std::string& path : {second, first}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(Database().LoadFromFile(Wide(path)), 1);
    auto* restored = static_cast<GTTFontImp*>(Database().Find(fontId, 0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetFaceName(), RWCString("DejaVu Sans"));
    (void)restored->DropHandle();
  }
}

}  // namespace

namespace {

// Most pages of a held job save the fonts of the page before, unchanged: such a page's font file
// names the same pieces of the store as the last, found without reading the store back, and a
// page replayed right after one of the same fonts is put together without reading it either.
// The store taken away from under the database shows it: neither the save nor that load needs it.
TEST_F(FontDatabaseTest, AFontFileLikeTheLastIsNamedAndReadWithoutTheStore) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t fontId = font->GetImplementation()->GetFontId();
  const std::string first = Path("1.rft"), second = Path("2.rft"), third = Path("3.rft");
  for (const std::string& path : {first, second}) {
    SaveHandle(*font);
    ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  }
  const Bytes named = FileByteVector(second);
  ASSERT_LT(named.size(), FileByteVector(first).size()) << "the second page's file names the first's bytes";
  const std::string store = first;
  const Bytes stored = FileByteVector(store);
  ASSERT_EQ(std::remove(store.c_str()), 0);
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(third)), 1);
  EXPECT_EQ(FileByteVector(third), named);

  // Replayed last first: the second page's file needs the store, the first's (the same) not.
  WriteFile(store, stored);
  font.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().LoadFromFile(Wide(third)), 1);
  ASSERT_EQ(std::remove(store.c_str()), 0);
  ASSERT_EQ(Database().LoadFromFile(Wide(second)), 1);
  auto* restored = static_cast<GTTFontImp*>(Database().Find(fontId, 0));
  ASSERT_NE(restored, nullptr);
  ASSERT_NE(restored->GetFontFile(), nullptr);
  ASSERT_NE(restored->GetFontFile()->GetFile(), nullptr);
  EXPECT_NE(restored->GetFontFile()->MapCodeToGlyph(sans.pfo, 0, 'g', kUnicode), 0);
  (void)restored->DropHandle();
  // Any other file in pieces reads the first file again, and finds it gone.
  WriteFile(store, stored);
  ASSERT_EQ(Database().LoadFromFile(Wide(first)), 1);
  ASSERT_EQ(std::remove(store.c_str()), 0);
  EXPECT_EQ(Database().LoadFromFile(Wide(third)), 0);
}

}  // namespace

namespace {

// A held job of sixteen pages drawn with one font: every page's font file after the first names
// the first's bytes, and replay, last page first, restores the font once: the text that uses it
// holds it, and the other pages' files, read and found as written, bring back nothing it does not
// have.  A page's font file that changed on the disk is restored, and fails the load.
TEST_F(FontDatabaseTest, AHeldJobKeepsAndRestoresEachFontOnce) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t fontId = font->GetImplementation()->GetFontId();
  std::vector<std::string> pages;
  for (int page = 1; page <= 16; ++page) {
    pages.push_back(Path((std::to_string(page) + ".rft").c_str()));
    SaveHandle(*font);
    ASSERT_EQ(Database().SaveToFile(Wide(pages.back())), 1);
  }
  const size_t stored = FileByteVector(pages.front()).size();
  ASSERT_GT(stored, 1000u);
  size_t named = 0;
  for (auto page = pages.begin() + 1; page != pages.end(); ++page) named += FileByteVector(*page).size();
  EXPECT_LT(named, stored / 8) << "the later font files name the store's bytes";

  font.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().GetCount(), 0u);
  ASSERT_EQ(Database().LoadFromFile(Wide(pages.back())), 1);
  GFontImp* held = Database().Find(fontId, 0);
  ASSERT_NE(held, nullptr);
  for (auto page = pages.rbegin() + 1; page != pages.rend(); ++page) {
    SCOPED_TRACE(*page);
    ASSERT_EQ(Database().LoadFromFile(Wide(*page)), 1);
    GFontImp* found = Database().Find(fontId, 0);
    EXPECT_EQ(found, held);
    if (found) (void)found->DropHandle();
  }
  EXPECT_EQ(Database().GetRestoreCount(), 1u);

  // One byte of a page's font file changed: the file is not as written, and is read as damaged.
  Bytes changed = FileByteVector(pages[4]);
  ASSERT_GE(changed.size(), 12u);
  changed[9] ^= 0x10;
  WriteFile(pages[4], changed);
  EXPECT_EQ(Database().LoadFromFile(Wide(pages[4])), 0);
  EXPECT_TRUE(Database().GetCurrentFile().isNull());
  EXPECT_EQ(Database().GetRestoreCount(), 2u);
  // A byte in the middle of the first page's file, which the others name: inside a table's
  // bytes, it still reads as fonts, but it is not what was written.
  changed = FileByteVector(pages.front());
  changed[changed.size() / 2] ^= 0x10;
  WriteFile(pages.front(), changed);
  EXPECT_EQ(Database().LoadFromFile(Wide(pages.front())), 0);
  (void)held->DropHandle();
}

}  // namespace

namespace {

// A later document's pages take the names of the first's: a font file written whole, whose bytes
// later files named, is written again with other fonts.  A page that saves the first document's
// fonts after it names nothing of the file as it was, and brings its font back.
TEST_F(FontDatabaseTest, AFontFileWrittenWholeAndWrittenAgainIsNamedNoMore) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t fontId = font->GetImplementation()->GetFontId();
  const std::string first = Path("1.rft"), second = Path("2.rft"), third = Path("3.rft");
  for (const std::string& path : {first, second}) {
    SaveHandle(*font);
    ASSERT_EQ(Database().SaveToFile(Wide(path)), 1);
  }
  ASSERT_LT(FileByteVector(second).size(), FileByteVector(first).size() / 8);
  std::unique_ptr<GBitmapFont> other = BitmapFont();
  SaveHandle(*other);
  ASSERT_EQ(std::remove(first.c_str()), 0);
  ASSERT_EQ(Database().SaveToFile(Wide(first)), 1);
  SaveHandle(*font);
  ASSERT_EQ(Database().SaveToFile(Wide(third)), 1);

  font.reset();
  other.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().LoadFromFile(Wide(third)), 1);
  GFontImp* restored = Database().Find(fontId, 0);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetFaceName(), RWCString("DejaVu Sans"));
  (void)restored->DropHandle();
}

}  // namespace

namespace {

// Most pages of a held job save the fonts of the page before unchanged, and their forms are kept
// and written again; a page that adds a glyph, holds a table more or brings a new font must have
// them in its own font file all the same.  Each page's file is loaded alone, nothing of the others
// live, as a replay that starts at it does.
TEST_F(FontDatabaseTest, EachPagesFontFileHoldsWhatItsPageAdded) {
  RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
  RealisedFont serif(EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 40, 0));
  ASSERT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  ASSERT_NE(serif.pfo, nullptr);
  std::unique_ptr<GTTFont> font = PreparedSans(sans.pfo);
  const uint32_t sansId = font->GetImplementation()->GetFontId();
  const uint16_t added = font->MapCodeToGlyph('W', kUnicode);
  std::unique_ptr<GTTFont> second;
  uint32_t serifId = 0;
  struct Page {
    const char* what;
    std::function<void()> draw;
    bool glyph;  // holds the glyph of 'W'
    bool table;  // holds "loca"
    bool serif;  // holds the second font
  };
  const Page pages[] = {
      {"the first page", [] {}, false, false, false},
      {"fonts unchanged", [] {}, false, false, false},
      {"a glyph added",
       [&] {
         std::unique_ptr<GTextString> word(fonttest::ByteText({'W'}, kUnicode));
         ASSERT_EQ(font->PrepareText(*word, 2), 1);
       },
       true, false, false},
      {"fonts unchanged after the glyph", [] {}, true, false, false},
      {"a table held",
       [&] {
         auto* imp = static_cast<GTTFontImp*>(font->GetImplementation());
         imp->GetFontFile()->HoldType42Tables(sans.pfo, 0);
       },
       true, true, false},
      {"a second font",
       [&] {
         second = std::make_unique<GTTFont>(Record(serif.pfo, "DejaVu Serif"));
         std::unique_ptr<GTextString> word(fonttest::ByteText({'Q', 'z'}, kUnicode));
         ASSERT_EQ(second->PrepareText(*word, 2), 1);
         serifId = second->GetImplementation()->GetFontId();
       },
       true, true, true},
      {"both fonts unchanged", [] {}, true, true, true},
  };
  std::vector<std::string> paths;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.what);
    page.draw();
    SaveHandle(*font);
    if (second) SaveHandle(*second);
    paths.push_back(Path((std::to_string(paths.size() + 1) + ".rft").c_str()));
    ASSERT_EQ(Database().SaveToFile(Wide(paths.back())), 1);
  }
  font.reset();
  second.reset();
  Database().ReleaseAll();
  ASSERT_EQ(Database().GetCount(), 0u);
  // The unchanged pages first, then the rest, each after the one before was let go.
  for (size_t i : {1, 3, 6, 0, 2, 4, 5}) {
    const Page& page = pages[i];
    SCOPED_TRACE(page.what);
    ASSERT_EQ(Database().LoadFromFile(Wide(paths[i])), 1);
    auto* restored = static_cast<GTTFontImp*>(Database().Find(sansId, 0));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetFontFile(), nullptr);
    GTTFontFileImp* file = restored->GetFontFile()->GetFile();
    ASSERT_NE(file, nullptr);
    GByteBuffer* buffer = nullptr;
    EXPECT_EQ(file->GetCachedGlyphOutline(added, &buffer) != 0, page.glyph);
    delete buffer;
    EXPECT_EQ(file->GetTableCache() && file->GetTableCache()->IsPresent(GTTTable::kLoca), page.table);
    // The page's text finds its glyphs in what came back, with no font behind it.
    EXPECT_NE(restored->GetFontFile()->MapCodeToGlyph(nullptr, 0, 'g', kUnicode), 0);
    GFontImp* other = Database().Find(serifId, 0);
    EXPECT_EQ(other != nullptr, page.serif);
    if (other) {
      EXPECT_EQ(other->GetFaceName(), RWCString("DejaVu Serif"));
      (void)other->DropHandle();
    }
    (void)restored->DropHandle();
  }
}

}  // namespace
