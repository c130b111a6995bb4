// A device's downloaded-font database: its records, their policy in the keyed cache, and the
// font file of the device's TrueType files followed by its records.  It asks its device for the
// device's server id, so it builds with the device bases.
#include "engine/fonts/ftdtabse.h"

#include "engine/devices/pdl_device.h"
#include "engine/fonts/font_implementation.h"
#include "engine/fonts/keyed_cache.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

// The event asking whether two records are equal; the keyed cache itself never asks it.
constexpr int32_t kEventEqual = 6;

GFontImp* AsRecord(MPersistentObject* object) { return DynCast<GFontImp>(object); }

// A live record that handles still use cannot be replaced by a newer restored copy: it takes the
// copy's cached data and revision instead.
int32_t RestoredBeside(GFontImp& restored, GFontImp& existing) {
  if (existing.GetRevision() >= restored.GetRevision()) return 0;
  if (existing.GetHandleCount() > 1) {
    existing.Adopt(&restored);
    existing.SetRevision(restored.GetRevision());
    return 0;
  }
  // The existing record goes with the cache's delete; its hold passes to the restored one.
  (void)existing.DropHandle();
  restored.AddHandle();
  return 1;
}

int32_t RecordEvent(MPersistentObject* created, MPersistentObject* existing, int32_t event) {
  GFontImp* restored = AsRecord(created);
  GFontImp* live = AsRecord(existing);
  switch (event) {
    case GKeyedCache::kRelease:
      if (!live || live->GetHandleCount() != 1) return 0;
      (void)live->DropHandle();
      return 1;
    case GKeyedCache::kWritten:
      return 1;
    case GKeyedCache::kInserted:
      if (restored) restored->AddHandle();
      return 1;
    case GKeyedCache::kRestoredBeside:
      return restored && live ? RestoredBeside(*restored, *live) : 0;
    case kEventEqual:
      return restored && live && live->IsEqualTo(restored) ? 1 : 0;
    default:
      return 0;
  }
}

// Which records a save writes: those marked saved since they were last written.
int32_t SaveFilter(MPersistentObject* object, int32_t event, void*) {
  GFontImp* record = AsRecord(object);
  if (!record) return 0;
  if (event == GKeyedCache::kWritten) {
    record->ClearSaved();
    return 1;
  }
  return record->IsSaved() == 1 ? 1 : 0;
}

// Drops the database's hold on a record that left it, deleting it at the last.
void DropHold(GFontImp* record) {
  if (record && record->DropHandle() <= 0) delete record;
}

std::string HostName(const RWWString& name) {
  RWCString narrow;
  return PathToHostName(name, narrow) ? narrow.std() : std::string();
}

// Without a pool there are no TrueType files to write, and a file that lists some cannot be read.
template <class Stream>
int SaveFontFiles(Stream& stream, uint32_t owner) {
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) return pool->Save(stream, owner);
  stream << uint32_t(0);
  return rwFailed(stream) ? 0 : 1;
}

// The owner holds the files it reads back until its own next release: restored without an owner,
// a file that only the pool's cache holds would go at any device's release, which another job
// may run between this restore and the records' restore that takes handles on the file.
template <class Stream>
int RestoreFontFiles(Stream& stream, uint32_t owner) {
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) {
    return owner != 0 ? pool->Restore(stream, owner) : pool->Restore(stream);
  }
  uint32_t count = 0;
  stream >> count;
  return !rwFailed(stream) && count == 0 ? 1 : 0;
}

}  // namespace

GFontDatabase::GFontDatabase(GPdlDevice* owner)
    : owner_(owner), records_(new (std::nothrow) GKeyedCache(&RecordEvent, GFontImp::kClassId)) {}

GFontDatabase::~GFontDatabase() { ResetFor(ownerId_); }

uint32_t GFontDatabase::OwnerId() {
  if (owner_) ownerId_ = owner_->GetServerId();
  return ownerId_;
}

template <class Stream>
int GFontDatabase::SaveTo(Stream& stream) {
  // The records name each file at the revision written just before them, whatever other jobs
  // add to the file meanwhile.
  GTTFontFileSaveScope scope;
  if (!records_ || !SaveFontFiles(stream, OwnerId())) return 0;
  if (!records_->Save(stream, &SaveFilter, nullptr)) return 0;
  ReleaseAll();
  return 1;
}

int GFontDatabase::SaveRecords(RWFile& file) { return SaveTo(file); }

int GFontDatabase::SaveRecords(RWvostream& stream) { return SaveTo(stream); }

template <class Stream>
int GFontDatabase::LoadFrom(Stream& stream) {
  ReleaseAll();
  if (!records_ || !RestoreFontFiles(stream, OwnerId())) return 0;
  if (!records_->Restore(stream)) return 0;
  // A TrueType record whose file the font file did not bring back would print its text without
  // glyphs: the load fails instead, as for any other damage.
  for (uint32_t key : records_->GetKeys()) {
    const auto* trueType = DynCast<GTTFontImp>(records_->Find(key));
    if (trueType && trueType->GetFontFile() && trueType->GetFontFile()->IsMissingFile()) return 0;
  }
  return 1;
}

int GFontDatabase::LoadRecords(RWFile& file) { return LoadFrom(file); }

int GFontDatabase::LoadRecords(RWvistream& stream) { return LoadFrom(stream); }

int GFontDatabase::SaveToFile(const RWWString& name) {
  // A spooling filter writes a later document's page under an earlier one's name: the file
  // loaded last under that name is another file now, and must be read again.
  if (!currentFile_.isNull() && name == currentFile_) currentFile_ = RWWString();
  const std::string narrow = HostName(name);
  if (narrow.empty()) return 0;
  std::unique_ptr<RWFile> file = RWFile::CreateExclusive(narrow.c_str());
  if (!file) return 0;
  // The records are many small values: put together in memory, they go to the file in one write.
  std::unique_ptr<RWFile> records = RWFile::IntoMemory();
  const int result = SaveRecords(*records);
  savedFiles_.push_back(name);
  const std::string& bytes = records->Bytes();
  const bool written = bytes.empty() || file->Write(bytes.data(), bytes.size());
  // A write the C library held back fails here, at the latest.
  return written && file->Flush() && !file->Error() ? result : 0;
}

int GFontDatabase::LoadFromFile(const RWWString& name) {
  if (!currentFile_.isNull() && name == currentFile_) return 1;
  currentFile_ = RWWString();
  const std::string narrow = HostName(name);
  if (narrow.empty()) return 0;
  // Read whole and restored from memory: the records are many small values.  The buffer is
  // not cleared first, the read fills it.
  std::unique_ptr<char[]> bytes;
  size_t length = 0;
  {
    RWFile file(narrow.c_str(), "rb");
    if (!file.isValid() || !file.SeekToEnd()) return 0;
    const long size = file.CurOffset();
    if (size < 0 || !file.SeekToBegin()) return 0;
    length = static_cast<size_t>(size);
    bytes.reset(new (std::nothrow) char[length ? length : 1]);
    if (!bytes || !file.Read(bytes.get(), length)) return 0;
  }
  std::unique_ptr<RWFile> records = RWFile::OverMemory(bytes.get(), length);
  if (!LoadRecords(*records)) return 0;
  currentFile_ = name;
  return 1;
}

void GFontDatabase::ReleaseAll() {
  if (records_) records_->ReleaseAll();
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) pool->ReleaseOwner(OwnerId());
}

// The owner is not asked here: a reset comes when the device is handed back or destroyed, and
// by then its platform record may be gone.  The id it had at the last save or load is the one
// its TrueType files were kept under.
void GFontDatabase::Reset() { ResetFor(ownerId_); }

void GFontDatabase::ResetFor(uint32_t owner) {
  if (records_) {
    for (MPersistentObject* object : records_->RemoveAll()) DropHold(AsRecord(object));
  }
  GTTFontFilePool* pool = GTTFontFilePool::GetInstance();
  if (owner != 0 && pool) pool->ReleaseOwner(owner);
  for (const RWWString& name : savedFiles_) {
    const std::string narrow = HostName(name);
    // A file already gone needs no deleting.
    if (!narrow.empty()) (void)std::remove(narrow.c_str());
  }
  savedFiles_.clear();
  currentFile_ = RWWString();
}

int GFontDatabase::Add(GFontImp* record) {
  if (!record || !records_) return 1;
  if (records_->Insert(record->GetFontId(), record)) record->AddHandle();
  return 1;
}

GFontImp* GFontDatabase::Find(uint32_t fontId, uint32_t revision) {
  GFontImp* record = records_ ? AsRecord(records_->Find(fontId)) : nullptr;
  if (!record || record->GetRevision() < revision) return nullptr;
  record->AddHandle();
  return record;
}

GFontImp* GFontDatabase::Take(uint32_t fontId) { return records_ ? AsRecord(records_->Remove(fontId)) : nullptr; }

int GFontDatabase::Release(uint32_t fontId) {
  if (!Contains(fontId)) return 0;
  DropHold(Take(fontId));
  return 1;
}

bool GFontDatabase::Contains(uint32_t fontId) const { return records_ && records_->Contains(fontId); }

uint32_t GFontDatabase::GetCount() const { return records_ ? records_->GetCount() : 0; }
