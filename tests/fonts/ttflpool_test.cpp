// The TrueType font-file pool: files across spooled pages with two owners, restore beside live
// files by revision, Reset, lock failures, the lock order and a handle released on one thread
// while another saves.
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/keyed_cache.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fonts/truetype_builder.h"
#include "tests/support/object_bytes.h"
#include "winnt/kernel_file.h"
#include "winnt/truetype_font_file_nt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using objectbytes::Bytes;

constexpr uint32_t kOwnerA = 0xA;
constexpr uint32_t kOwnerB = 0xB;

class PoolTest : public ::testing::Test {
 protected:
  // A new file of the registered class (so that it can be restored) and the pool's handle on it.
  std::unique_ptr<GTTFontFile> NewFile() {
    auto* file = new GTTFontFileNT(pool_.NextFileId());
    return std::unique_ptr<GTTFontFile>(pool_.CreateHandle(file));
  }
  Bytes Save(uint32_t owner) {
    RWGrowOutBuf out;
    RWbostream stream(&out);
    EXPECT_EQ(pool_.Save(stream, owner), 1);
    return out.bytes();
  }
  int Restore(const Bytes& bytes) {
    RWMemInBuf in(bytes.data(), bytes.size());
    RWbistream stream(&in);
    return pool_.Restore(stream);
  }
  // The cached file of that id, its references left as they were.
  GTTFontFileImp* Cached(uint32_t id) {
    GTTFontFileImp* file = pool_.FindFile(id, 0);
    if (file) file->SetPoolReferences(static_cast<int16_t>(file->GetPoolReferences() - 1));
    return file;
  }

  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
};

TEST_F(PoolTest, FilesAcrossSpooledPagesWithTwoOwners) {
  std::unique_ptr<GTTFontFile> a = NewFile();
  std::unique_ptr<GTTFontFile> b = NewFile();
  GTTFontFileImp* fileA = a->GetFile();
  GTTFontFileImp* fileB = b->GetFile();
  EXPECT_EQ(fileA->GetFileId(), 0u);
  EXPECT_EQ(fileB->GetFileId(), 1u);
  EXPECT_EQ(pool_.GetCachedCount(), 0u);

  // Using a file registers it, with a reference for the cache.
  a->MarkUsedBy(kOwnerA);
  b->MarkUsedBy(kOwnerB);
  b->MarkUsedBy(kOwnerA);
  EXPECT_EQ(pool_.GetCachedCount(), 2u);
  EXPECT_EQ(fileA->GetPoolReferences(), 2);

  // A's save writes both files A used and drops A from their save owners; B's then writes only
  // file 1; a second save for A, which used nothing since, writes a count of 0 and nothing else.
  const Bytes savedA = Save(kOwnerA);
  EXPECT_EQ(Bytes(savedA.begin(), savedA.begin() + 8), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fileA->HasSaveOwner(kOwnerA), 0);
  EXPECT_EQ(fileB->HasSaveOwner(kOwnerB), 1);
  const Bytes savedB = Save(kOwnerB);
  EXPECT_EQ(Bytes(savedB.begin(), savedB.begin() + 8), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Save(kOwnerA), Bytes(4, 0));

  // The handles go: the cache keeps both files.
  a.reset();
  b.reset();
  EXPECT_EQ(pool_.GetCachedCount(), 2u);
  EXPECT_EQ(fileA->GetPoolReferences(), 1);

  // Files without load owners that only the cache holds go at the next release of any owner.
  pool_.ReleaseOwner(0x1234);
  EXPECT_EQ(pool_.GetCachedCount(), 0u);

  // Replay: A's saved files come back; restored this way they have no load owners.
  EXPECT_EQ(Restore(savedA), 1);
  EXPECT_EQ(pool_.GetCachedCount(), 2u);
  GTTFontFileImp* restored0 = Cached(0);
  ASSERT_NE(restored0, nullptr);
  EXPECT_EQ(restored0->GetPoolReferences(), 1);
  EXPECT_EQ(restored0->GetLoadOwnerCount(), 0u);
}

// A save that leaves the files' saved forms out writes everything else, and names where each form
// belongs: put in, they make the bytes of a save that writes them.
TEST_F(PoolTest, ASaveLeavingTheFormsOutNamesTheirPlaces) {
  std::unique_ptr<GTTFontFile> a = NewFile();
  std::unique_ptr<GTTFontFile> b = NewFile();
  uint8_t* program = new uint8_t[3]{1, 2, 3};
  b->CacheGlyph(5, new GByteBuffer(program, 3, 1), nullptr);
  std::string whole;
  for (bool leaveOut : {false, true}) {
    SCOPED_TRACE(leaveOut);
    a->MarkUsedBy(kOwnerA);
    b->MarkUsedBy(kOwnerA);
    std::unique_ptr<RWFile> out = RWFile::IntoMemory();
    std::vector<GTTFontFileForm> forms;
    ASSERT_EQ(leaveOut ? pool_.Save(*out, kOwnerA, &forms) : pool_.Save(*out, kOwnerA), 1);
    EXPECT_EQ(a->GetFile()->HasSaveOwner(kOwnerA), 0);
    if (!leaveOut) {
      EXPECT_TRUE(forms.empty());
      whole = out->Bytes();
      continue;
    }
    // The count, then each file's id before its form.
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].offset, 8u);
    EXPECT_EQ(forms[1].offset, 12u);
    EXPECT_EQ(out->Bytes().size(), 12u);
    std::string together = out->Bytes();
    together.insert(forms[1].offset, *forms[1].bytes);
    together.insert(forms[0].offset, *forms[0].bytes);
    EXPECT_EQ(together, whole);
    // The forms are the files' own, given again while they do not change.
    a->GetFile()->Lock();
    EXPECT_EQ(a->GetFile()->GetSavedForm(), forms[0].bytes);
    a->GetFile()->Unlock();
  }
}

TEST_F(PoolTest, OwnersOfRestoredFilesKeepThem) {
  // Named files go through the kernel runtime's file layer.
  kmrt::KMFileServicesResolve();
  TempDir dir;
  const std::string path = dir.File("fonts.db");
  const RWWString name(std::u16string(path.begin(), path.end()));
  std::unique_ptr<GTTFontFile> a = NewFile();
  a->MarkUsedBy(kOwnerA);
  ASSERT_EQ(pool_.SaveToNamedFile(name, kOwnerA), 1);
  a.reset();
  pool_.ReleaseOwner(kOwnerB);  // no load owner: the cache-only file goes
  ASSERT_EQ(pool_.GetCachedCount(), 0u);

  ASSERT_EQ(pool_.LoadFromNamedFile(name, kOwnerA), 1);
  GTTFontFileImp* file = Cached(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLoadOwnerCount(), 1u);
  // Releasing an owner that restored nothing releases nothing; releasing A lets the file go.
  pool_.ReleaseOwner(kOwnerB);
  EXPECT_EQ(pool_.GetCachedCount(), 1u);
  pool_.ReleaseOwner(kOwnerA);
  EXPECT_EQ(pool_.GetCachedCount(), 0u);
  // A file that cannot be opened restores nothing.
  EXPECT_EQ(pool_.LoadFromNamedFile(RWWString(u"/nonexistent/fonts.db"), kOwnerA), 0);
  kmrt::KMFileServicesRelease();
}

TEST_F(PoolTest, FilesRestoredForAnOwnerOutliveAnotherOwnersRelease) {
  // A device's database reads its font files back before its fonts take handles on them; a job
  // on another thread may release its own owner in between.  Restored for the owner, the files
  // stay until that owner's own release; restored without one they would go then.
  std::unique_ptr<GTTFontFile> a = NewFile();
  a->MarkUsedBy(kOwnerA);
  const Bytes saved = Save(kOwnerA);
  a.reset();
  pool_.ReleaseOwner(kOwnerA);
  ASSERT_EQ(pool_.GetCachedCount(), 0u);

  RWMemInBuf in(saved.data(), saved.size());
  RWbistream stream(&in);
  ASSERT_EQ(pool_.Restore(stream, kOwnerA), 1);
  GTTFontFileImp* file = Cached(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLoadOwnerCount(), 1u);
  pool_.ReleaseOwner(kOwnerB);
  GTTFontFileImp* found = pool_.FindFile(0, 0);
  ASSERT_EQ(found, file);
  (void)pool_.ReleaseFile(found);  // the look-up's reference
  pool_.ReleaseOwner(kOwnerA);
  EXPECT_EQ(pool_.GetCachedCount(), 0u);

  // The same bytes restored without an owner go at B's release.
  ASSERT_EQ(Restore(saved), 1);
  pool_.ReleaseOwner(kOwnerB);
  EXPECT_EQ(pool_.FindFile(0, 0), nullptr);
}

TEST_F(PoolTest, RestoredFilesMeetLiveOnesByRevision) {
  std::unique_ptr<GTTFontFile> handle = NewFile();
  GTTFontFileImp* live = handle->GetFile();
  handle->MarkUsedBy(kOwnerA);
  live->NoteChange();
  const Bytes atRevision1 = Save(kOwnerA);

  // A saved copy with a later revision and a cached table.
  GTTFontFileNT later(0);
  later.NoteChange();
  later.NoteChange();
  later.NoteChange();
  later.CacheTable(GTTTable::kHead, new GByteBuffer(new uint8_t[2]{1, 2}, 2, 1));
  const uint32_t laterRevision = later.GetRevision();
  Bytes atLater;
  objectbytes::Put32(atLater, 1);
  objectbytes::Put32(atLater, 0);
  objectbytes::Append(atLater, objectbytes::SaveStream(&later));

  // The same revision: the restored copy is dropped.
  EXPECT_EQ(Restore(atRevision1), 1);
  EXPECT_EQ(Cached(0), live);
  EXPECT_EQ(live->GetRevision(), 1u);
  // A later revision beside a file a handle uses: the live file takes its caches and revision.
  EXPECT_EQ(Restore(atLater), 1);
  EXPECT_EQ(Cached(0), live);
  EXPECT_EQ(live->GetRevision(), laterRevision);
  ASSERT_NE(live->GetTableCache(), nullptr);
  EXPECT_EQ(live->GetPoolReferences(), 2);
  // FindFile with a revision beyond the cached one finds nothing.
  EXPECT_EQ(pool_.FindFile(0, laterRevision + 1), nullptr);
  GTTFontFileImp* found = pool_.FindFile(0, laterRevision);
  EXPECT_EQ(found, live);
  EXPECT_EQ(live->GetPoolReferences(), 3);
  live->SetPoolReferences(2);

  // Once no handle uses it, a later revision replaces it.
  handle.reset();
  later.NoteChange();
  Bytes latest;
  objectbytes::Put32(latest, 1);
  objectbytes::Put32(latest, 0);
  objectbytes::Append(latest, objectbytes::SaveStream(&later));
  EXPECT_EQ(Restore(latest), 1);
  GTTFontFileImp* replaced = Cached(0);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->GetRevision(), laterRevision + 1);
  EXPECT_EQ(replaced->GetPoolReferences(), 1);
}

TEST_F(PoolTest, AFileThatReplacesAnotherKeepsItsOwners) {
  // Device A has read file 0 back and its fonts have not found it yet; device B reads back a
  // later revision, which replaces the idle file.  A's release must not take B's copy, nor B's
  // release the copy A is about to look up; and B's pending save of the old file is kept.
  GTTFontFileNT saved(0);
  saved.NoteChange();
  Bytes atRevision1;
  objectbytes::Put32(atRevision1, 1);
  objectbytes::Put32(atRevision1, 0);
  objectbytes::Append(atRevision1, objectbytes::SaveStream(&saved));
  saved.NoteChange();
  Bytes atRevision2;
  objectbytes::Put32(atRevision2, 1);
  objectbytes::Put32(atRevision2, 0);
  objectbytes::Append(atRevision2, objectbytes::SaveStream(&saved));
  auto restoreFor = [&](const Bytes& bytes, uint32_t owner) {
    RWMemInBuf in(bytes.data(), bytes.size());
    RWbistream stream(&in);
    return pool_.Restore(stream, owner);
  };

  ASSERT_EQ(restoreFor(atRevision1, kOwnerA), 1);
  Cached(0)->AddSaveOwner(kOwnerB);
  ASSERT_EQ(restoreFor(atRevision2, kOwnerB), 1);
  GTTFontFileImp* replaced = Cached(0);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->GetRevision(), 2u);
  EXPECT_EQ(replaced->GetLoadOwnerCount(), 2u);
  EXPECT_EQ(replaced->HasSaveOwner(kOwnerB), 1);
  pool_.ReleaseOwner(kOwnerB);
  EXPECT_EQ(Cached(0), replaced) << "B's release took the file A still looks for";
  pool_.ReleaseOwner(kOwnerA);
  EXPECT_EQ(pool_.GetCachedCount(), 0u);
}

TEST_F(PoolTest, ResetStartsIdsAgainAndKeepsFilesHandlesHold) {
  std::unique_ptr<GTTFontFile> kept = NewFile();
  std::unique_ptr<GTTFontFile> dropped = NewFile();
  kept->MarkUsedBy(kOwnerA);
  dropped->MarkUsedBy(kOwnerA);
  dropped.reset();  // only the cache holds file 1 now: Reset deletes it
  pool_.Reset();
  EXPECT_EQ(pool_.GetCachedCount(), 0u);
  // Ids start at 0 again; the handle still reaches its own file 0.
  std::unique_ptr<GTTFontFile> fresh = NewFile();
  EXPECT_EQ(fresh->GetFile()->GetFileId(), 0u);
  EXPECT_EQ(kept->GetFile()->GetPoolReferences(), 1);
  fresh->MarkUsedBy(kOwnerB);
  // The id of the kept file names the fresh one in the cache now; the kept file goes alone.
  kept.reset();
  EXPECT_EQ(Cached(0), fresh->GetFile());
  EXPECT_EQ(fresh->GetFile()->GetPoolReferences(), 2);
}

TEST_F(PoolTest, ReleaseKeyReleaseAllAndRemove) {
  std::unique_ptr<GTTFontFile> a = NewFile();
  std::unique_ptr<GTTFontFile> b = NewFile();
  a->MarkUsedBy(kOwnerA);
  b->MarkUsedBy(kOwnerA);
  GTTFontFileImp* fileA = a->GetFile();
  EXPECT_EQ(pool_.ReleaseKey(0), 1);
  EXPECT_EQ(pool_.ReleaseKey(0), 0);
  EXPECT_EQ(fileA->GetPoolReferences(), 1);  // the handle's
  b.reset();
  pool_.Release();  // no releasing owner: nothing goes
  EXPECT_EQ(pool_.GetCachedCount(), 1u);
  pool_.ReleaseAll();
  EXPECT_EQ(pool_.GetCachedCount(), 0u);
  EXPECT_EQ(pool_.Remove(1), nullptr);
}

TEST_F(PoolTest, LockFailuresAreReportedUnderThePoolsLines) {
  factory_.acquireResult = 1;
  factory_.releaseResult = -2;
  fonttest::ReportCollector collector;
  {
    fonttest::MemoryPool failing;
    failing.Reset();
    EXPECT_EQ(failing.Contains(3), 0);
    EXPECT_EQ(failing.FindFile(3, 0), nullptr);
  }
  fonttest::ExpectLockReports(collector.Reports(), "ttflpool",
                              {{301, 527}, {302, 580}, {301, 1409}, {302, 1411}, {301, 1220}, {302, 1244}});
}

// Every lock made while it lives logs its acquires and releases, so that the order can be read.
class RecordingFactory : public fonttest::FontFactory {
 public:
  class RecordingLock : public GLock {
   public:
    explicit RecordingLock(RecordingFactory* factory) : factory_(factory) {}
    int Acquire() override {
      mutex_.lock();
      factory_->Note(this, true);
      return 0;
    }
    int Release() override {
      factory_->Note(this, false);
      mutex_.unlock();
      return 0;
    }

   private:
    RecordingFactory* factory_;
    std::mutex mutex_;
  };
  GLock* CreateLock() override { return new RecordingLock(this); }

  void Note(GLock* lock, bool acquire) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<GLock*>& held = held_[std::this_thread::get_id()];
    if (acquire) {
      // The pool lock is never taken while the thread holds a file's lock.
      if (lock == poolLock && !held.empty()) ++violations;
      held.push_back(lock);
      return;
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      if (*it != lock) continue;
      held.erase(std::next(it).base());
      break;
    }
  }

  GLock* poolLock = nullptr;
  std::atomic<int> violations{0};

 private:
  std::mutex mutex_;
  std::map<std::thread::id, std::vector<GLock*>> held_;
};

// Exposes the pool lock the recording factory must tell apart.
class ExposedPool : public fonttest::MemoryPool {
 public:
  GLock* Lock() const { return PoolLock(); }
};

TEST(PoolLockOrder, ThePoolLockComesBeforeAnyFileLock) {
  RecordingFactory factory;
  ExposedPool pool;
  factory.poolLock = pool.Lock();
  ASSERT_NE(factory.poolLock, nullptr);
  const ttbuild::Bytes image = ttbuild::Image(ttbuild::RequiredTables({{}}, false));
  {
    std::unique_ptr<GTTFontFile> handle(pool.FindOrCreate(const_cast<ttbuild::Bytes*>(&image)));
    ASSERT_NE(handle, nullptr);
    handle->MarkUsedBy(kOwnerA);
    uint16_t glyphs = 0;
    EXPECT_EQ(handle->GetGlyphCount(nullptr, &glyphs), 1);
    RWGrowOutBuf out;
    RWbostream stream(&out);
    EXPECT_EQ(pool.Save(stream, kOwnerA), 1);
    EXPECT_EQ(pool.FindFile(0, 0), handle->GetFile());
    handle->GetFile()->SetPoolReferences(2);
  }  // the handle's release takes the pool lock, then the file's
  pool.ReleaseOwner(kOwnerA);
  pool.Reset();
  EXPECT_EQ(factory.violations, 0);
}

// A handle destroyed on one thread while another saves the files: with the file locked before
// the pool this would deadlock.
TEST(PoolLockOrder, ReleaseOnOneThreadWhileAnotherSaves) {
  fonttest::FontFactory factory;
  fonttest::MemoryPool pool;
  const ttbuild::Bytes image = ttbuild::Image(ttbuild::RequiredTables({{}}, false));
  std::unique_ptr<GTTFontFile> keeper(pool.FindOrCreate(const_cast<ttbuild::Bytes*>(&image)));
  ASSERT_NE(keeper, nullptr);
  std::atomic<bool> stop{false};
  std::thread saver([&] {
    while (!stop) {
      keeper->MarkUsedBy(kOwnerA);
      RWGrowOutBuf out;
      RWbostream stream(&out);
      EXPECT_EQ(pool.Save(stream, kOwnerA), 1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    std::unique_ptr<GTTFontFile> handle(pool.FindOrCreate(const_cast<ttbuild::Bytes*>(&image)));
    ASSERT_NE(handle, nullptr);
  }
  stop = true;
  saver.join();
  EXPECT_EQ(pool.EntryCount(), 1u);
}

}  // namespace
