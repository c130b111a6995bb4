// The font-file pool: the singleton, the keyed cache of files and its event callback, the save
// filter, and the reference counting of handles, all under the pool lock.
#include "engine/fonts/ttflpool.h"

#include "engine/core/byte_buffer.h"
#include "engine/fonts/keyed_cache.h"
#include "engine/fonts/ttftfile.h"
#include "engine/services/lock.h"
#include "engine/services/osfactry.h"
#include "engine/services/stream_wrapper.h"

#include <algorithm>
#include <new>

namespace {

GTTFontFilePool* instance = nullptr;

// The acquire and release lines of each locked operation, as the pool reports them.
struct Lines {
  int acquire;
  int release;
};
constexpr Lines kReset = {527, 580};
constexpr Lines kReleaseOwner = {609, 616};
constexpr Lines kRelease = {645, 650};
constexpr Lines kReleaseFile = {723, 777};
constexpr Lines kSaveToNamedFile = {844, 864};
constexpr Lines kLoadFromNamedFile = {894, 913};
constexpr Lines kSaveStream = {949, 953};
constexpr Lines kSaveFile = {989, 993};
constexpr Lines kRestoreStream = {1028, 1030};
constexpr Lines kRestoreFile = {1065, 1067};
constexpr Lines kReleaseAll = {1095, 1130};
constexpr Lines kRegister = {1163, 1181};
constexpr Lines kFindFile = {1220, 1244};
constexpr Lines kRemove = {1272, 1274};
constexpr Lines kReleaseKey = {1303, 1327};
constexpr Lines kContains = {1409, 1411};

// Stream kind the pool asks the OS-services factory for.
constexpr int kPoolStreamKind = 1;

class PoolLocked : public GLockScope {
 public:
  PoolLocked(GLock* lock, Lines lines) : GLockScope(lock, kFontFilePoolSource, lines.acquire, lines.release) {}
};

// The owners of the running ReleaseOwner and LoadFromNamedFile; set and cleared only under the
// pool lock, and read by the callback, which runs under it.
struct OwnerSlot {
  bool set = false;
  uint32_t owner = 0;
};
OwnerSlot releasingOwner;
OwnerSlot restoringOwner;

class OwnerScope {
 public:
  OwnerScope(OwnerSlot& slot, uint32_t owner) : slot_(slot) { slot_ = {true, owner}; }
  ~OwnerScope() { slot_ = {}; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  OwnerSlot& slot_;
};

GTTFontFileImp* AsFile(MPersistentObject* object) { return DynCast<GTTFontFileImp>(object); }

void AddReferences(GTTFontFileImp& file, int delta) {
  file.SetPoolReferences(static_cast<int16_t>(file.GetPoolReferences() + delta));
}

// May the cached file go?  Only while an owner is being released: the owner stops being one of
// its load owners, and a file that no load owner and nothing but the cache holds goes.
int32_t MayRelease(GTTFontFileImp& existing) {
  if (!releasingOwner.set) return 0;
  existing.Lock();
  existing.RemoveLoadOwner(releasingOwner.owner);
  int32_t result = 0;
  if (existing.GetLoadOwnerCount() == 0 && existing.GetPoolReferences() == 1) {
    existing.SetPoolReferences(0);
    result = 1;
  }
  existing.Unlock();
  return result;
}

int32_t Inserted(GTTFontFileImp& restored) {
  restored.Lock();
  restored.SetPoolReferences(1);
  if (restoringOwner.set) restored.AddLoadOwner(restoringOwner.owner);
  restored.Unlock();
  return 1;
}

// A saved file restored beside a live one of the same id.  The later revision wins; a live file
// that handles still use cannot be replaced and takes the restored file's caches instead.
int32_t RestoredBeside(GTTFontFileImp& restored, GTTFontFileImp& existing) {
  existing.Lock();
  restored.Lock();
  int32_t result = 0;
  if (existing.GetRevision() < restored.GetRevision() && existing.GetPoolReferences() <= 1) {
    AddReferences(existing, -1);
    restored.SetPoolReferences(1);
    // Another device may have read the existing file back and not yet found it from its fonts,
    // or may still have to save it: the newer file is theirs as well.
    restored.AddOwnersOf(existing);
    if (restoringOwner.set) restored.AddLoadOwner(restoringOwner.owner);
    result = 1;
  } else if (existing.GetRevision() < restored.GetRevision()) {
    existing.AssignFrom(restored);
    existing.SetRevision(restored.GetRevision());
    if (restoringOwner.set) existing.AddLoadOwner(restoringOwner.owner);
  } else if (restoringOwner.set) {
    existing.AddLoadOwner(restoringOwner.owner);
  }
  restored.Unlock();
  existing.Unlock();
  return result;
}

int32_t AreEqual(GTTFontFileImp& restored, GTTFontFileImp& existing) {
  existing.Lock();
  restored.Lock();
  const int32_t equal = existing.GetRevision() == restored.GetRevision() && existing.IsEqualTo(&restored) ? 1 : 0;
  restored.Unlock();
  existing.Unlock();
  return equal;
}

// The event asking whether two files are equal; the keyed cache itself never asks it.
constexpr int32_t kEventEqual = 6;

int32_t PoolEvent(MPersistentObject* created, MPersistentObject* existing, int32_t event) {
  GTTFontFileImp* restored = AsFile(created);
  GTTFontFileImp* live = AsFile(existing);
  switch (event) {
    case GKeyedCache::kRelease:
      return live ? MayRelease(*live) : 0;
    case GKeyedCache::kInserted:
      return restored ? Inserted(*restored) : 1;
    case GKeyedCache::kRestoredBeside:
      return restored && live ? RestoredBeside(*restored, *live) : 0;
    case kEventEqual:
      return restored && live ? AreEqual(*restored, *live) : 0;
    default:
      return 1;
  }
}

// What a save of the cache hands its filter and writer: the owner it saves for, and where the
// forms left out go (null: every form is written).
struct SaveData {
  uint32_t owner;
  std::vector<GTTFontFileForm>* forms;
};

// Which cached files a save for an owner writes: those that have it among their save owners.
// The file stays locked from the moment it is chosen (event 1) until it has been written
// (event 2).
int32_t SaveFilter(MPersistentObject* object, int32_t event, void* userData) {
  GTTFontFileImp* file = AsFile(object);
  const uint32_t owner = static_cast<const SaveData*>(userData)->owner;
  if (!file) return 0;
  switch (event) {
    case GKeyedCache::kCount: {
      file->Lock();
      const int32_t has = file->HasSaveOwner(owner);
      file->Unlock();
      return has;
    }
    case GKeyedCache::kRelease:
      file->Lock();
      if (file->HasSaveOwner(owner)) return 1;
      file->Unlock();
      return 0;
    case GKeyedCache::kWritten:
      file->RemoveSaveOwner(owner);
      GTTFontFileSaveScope::NoteWritten(file->GetFileId(), file->GetRevision());
      file->Unlock();
      return 0;
    default:
      return 0;
  }
}

// A file chosen by the save filter is locked until it has been written: its saved form is read
// or made under its lock.  A form that the caller puts in itself is left out, where it belongs.
void WriteFile(RWFile& out, MPersistentObject* object, void* userData) {
  const GTTFontFileImp* file = AsFile(object);
  std::vector<GTTFontFileForm>* forms = static_cast<const SaveData*>(userData)->forms;
  std::shared_ptr<const std::string> form = file && forms && !out.saveTable ? file->GetSavedForm() : nullptr;
  if (form) {
    // A file whose place cannot be told cannot have the form put in.
    const long at = out.CurOffset();
    if (at < 0) {
      out.SetError();
    } else {
      forms->push_back({size_t(at), std::move(form)});
    }
    return;
  }
  if (file) {
    file->WriteSavedForm(out);
  } else {
    rwSaveObject(out, object);
  }
}

std::unique_ptr<GKeyedCache> NewCache() {
  return std::unique_ptr<GKeyedCache>(new (std::nothrow) GKeyedCache(&PoolEvent, GTTFontFileImpId));
}

// Takes one reference from a file that has left the cache and deletes it at the last.
bool DropCacheReference(GTTFontFileImp& file) {
  file.Lock();
  AddReferences(file, -1);
  const bool last = file.GetPoolReferences() <= 0;
  file.Unlock();
  if (last) delete &file;
  return last;
}

}  // namespace

static thread_local GTTFontFileSaveScope* currentSaveScope = nullptr;

GTTFontFileSaveScope::GTTFontFileSaveScope() : outer_(currentSaveScope) { currentSaveScope = this; }

GTTFontFileSaveScope::~GTTFontFileSaveScope() { currentSaveScope = outer_; }

void GTTFontFileSaveScope::NoteWritten(uint32_t fileId, uint32_t revision) {
  GTTFontFileSaveScope* scope = currentSaveScope;
  if (!scope) return;
  for (auto& entry : scope->written_) {
    if (entry.first != fileId) continue;
    entry.second = revision;
    return;
  }
  scope->written_.emplace_back(fileId, revision);
}

uint32_t GTTFontFileSaveScope::RevisionToSave(uint32_t fileId, uint32_t current) {
  const GTTFontFileSaveScope* scope = currentSaveScope;
  if (!scope) return current;
  for (const auto& entry : scope->written_) {
    if (entry.first == fileId) return entry.second;
  }
  return current;
}

GTTFontFilePool* GTTFontFilePool::GetInstance() { return instance; }

void GTTFontFilePool::DestroyInstance() {
  GTTFontFilePool* pool = instance;
  instance = nullptr;
  delete pool;
}

GTTFontFilePool::GTTFontFilePool() : cache_(NewCache()) {
  if (GOSFactory* factory = GOSFactory::Instance()) factory->CreateLockOnce(lock_);
  instance = this;
}

GTTFontFilePool::~GTTFontFilePool() {
  if (instance == this) instance = nullptr;
  DiscardAll();
  delete lock_;
}

void GTTFontFilePool::DiscardAll() {
  platformEntries_.clear();
  PlatformEntriesCleared();
  if (!cache_) return;
  for (MPersistentObject* object : cache_->RemoveAll()) {
    if (GTTFontFileImp* file = AsFile(object)) (void)DropCacheReference(*file);  // gone or held by handles
  }
}

void GTTFontFilePool::RemovePlatformEntry(GTTFontFileImp* file) {
  auto found = std::find_if(platformEntries_.begin(), platformEntries_.end(),
                            [file](const std::unique_ptr<GPointerKey>& entry) { return entry->GetPointer() == file; });
  if (found != platformEntries_.end()) platformEntries_.erase(found);
}

void GTTFontFilePool::Reset() {
  PoolLocked hold(lock_, kReset);
  DiscardAll();
  cache_ = NewCache();
  nextFileId_ = 0;
}

void GTTFontFilePool::ReleaseOwner(uint32_t owner) {
  PoolLocked hold(lock_, kReleaseOwner);
  OwnerScope releasing(releasingOwner, owner);
  if (cache_) cache_->ReleaseAll();
}

void GTTFontFilePool::Release() {
  PoolLocked hold(lock_, kRelease);
  if (cache_) cache_->ReleaseAll();
}

GTTFontFile* GTTFontFilePool::CreateHandle(GTTFontFileImp* file) { return new (std::nothrow) GTTFontFile(file, this); }

int GTTFontFilePool::ReleaseFile(GTTFontFileImp* file) {
  if (!file) return 0;
  PoolLocked hold(lock_, kReleaseFile);
  file->Lock();
  const int16_t references = file->GetPoolReferences();
  // The cache must hold this very file: after a Reset its id may name a newer one.
  const bool cached = cache_ && cache_->Find(file->GetFileId()) == file;
  if (references == 2 && cached) {
    RemovePlatformEntry(file);
    file->SetPoolReferences(1);
    file->Unlock();
    return 0;
  }
  if (references == 1) {
    RemovePlatformEntry(file);
    if (cached) (void)cache_->Remove(file->GetFileId());  // the file itself goes just below
    file->SetPoolReferences(0);
    file->Unlock();
    delete file;
    return 1;
  }
  AddReferences(*file, -1);
  file->Unlock();
  return 0;
}

uint32_t GTTFontFilePool::NextFileId() { return nextFileId_++; }

int GTTFontFilePool::SaveToNamedFile(const RWWString& name, uint32_t owner) {
  PoolLocked hold(lock_, kSaveToNamedFile);
  GOSFactory* factory = GOSFactory::Instance();
  std::unique_ptr<GOutputStreamWrapper> output(factory ? factory->CreateFileOutputStream(name, kPoolStreamKind)
                                                       : nullptr);
  RWvostream* stream = output ? output->GetStream() : nullptr;
  if (!stream || !stream->good() || !cache_) return 0;
  SaveData data{owner, nullptr};
  return cache_->Save(*stream, &SaveFilter, &data);
}

int GTTFontFilePool::LoadFromNamedFile(const RWWString& name, uint32_t owner) {
  PoolLocked hold(lock_, kLoadFromNamedFile);
  GOSFactory* factory = GOSFactory::Instance();
  std::unique_ptr<GInputStreamWrapper> input(factory ? factory->CreateFileInputStream(name, kPoolStreamKind) : nullptr);
  RWvistream* stream = input ? input->GetStream() : nullptr;
  if (!stream || !stream->good() || !cache_) return 0;
  OwnerScope restoring(restoringOwner, owner);
  return cache_->Restore(*stream);
}

int GTTFontFilePool::Save(RWvostream& stream, uint32_t owner) {
  PoolLocked hold(lock_, kSaveStream);
  SaveData data{owner, nullptr};
  return cache_ ? cache_->Save(stream, &SaveFilter, &data) : 0;
}

int GTTFontFilePool::Save(RWFile& file, uint32_t owner) { return Save(file, owner, nullptr); }

int GTTFontFilePool::Save(RWFile& file, uint32_t owner, std::vector<GTTFontFileForm>* forms) {
  PoolLocked hold(lock_, kSaveFile);
  SaveData data{owner, forms};
  return cache_ ? cache_->Save(file, &SaveFilter, &data, &WriteFile) : 0;
}

int GTTFontFilePool::Restore(RWvistream& stream) {
  PoolLocked hold(lock_, kRestoreStream);
  return cache_ ? cache_->Restore(stream) : 0;
}

int GTTFontFilePool::Restore(RWFile& file) {
  PoolLocked hold(lock_, kRestoreFile);
  return cache_ ? cache_->Restore(file) : 0;
}

int GTTFontFilePool::Restore(RWvistream& stream, uint32_t owner) {
  PoolLocked hold(lock_, kRestoreStream);
  if (!cache_) return 0;
  OwnerScope restoring(restoringOwner, owner);
  return cache_->Restore(stream);
}

int GTTFontFilePool::Restore(RWFile& file, uint32_t owner) {
  PoolLocked hold(lock_, kRestoreFile);
  if (!cache_) return 0;
  OwnerScope restoring(restoringOwner, owner);
  return cache_->Restore(file);
}

void GTTFontFilePool::ReleaseAll() {
  PoolLocked hold(lock_, kReleaseAll);
  if (!cache_) return;
  for (MPersistentObject* object : cache_->RemoveAll()) {
    GTTFontFileImp* file = AsFile(object);
    if (!file) continue;
    // A file that goes must take no platform entry's pointer with it.
    file->Lock();
    const bool last = file->GetPoolReferences() <= 1;
    file->Unlock();
    if (last) RemovePlatformEntry(file);
    (void)DropCacheReference(*file);
  }
}

int GTTFontFilePool::Register(GTTFontFileImp* file) {
  if (!file) return 1;
  PoolLocked hold(lock_, kRegister);
  file->Lock();
  if (cache_ && cache_->Insert(file->GetFileId(), file)) AddReferences(*file, 1);
  file->Unlock();
  return 1;
}

GTTFontFileImp* GTTFontFilePool::FindFile(uint32_t fileId, uint32_t revision) {
  PoolLocked hold(lock_, kFindFile);
  GTTFontFileImp* file = cache_ ? AsFile(cache_->Find(fileId)) : nullptr;
  if (!file) return nullptr;
  file->Lock();
  const bool recent = file->GetRevision() >= revision;
  if (recent) AddReferences(*file, 1);
  file->Unlock();
  return recent ? file : nullptr;
}

GTTFontFileImp* GTTFontFilePool::Remove(uint32_t fileId) {
  PoolLocked hold(lock_, kRemove);
  return cache_ ? AsFile(cache_->Remove(fileId)) : nullptr;
}

int GTTFontFilePool::ReleaseKey(uint32_t fileId) {
  PoolLocked hold(lock_, kReleaseKey);
  GTTFontFileImp* file = cache_ ? AsFile(cache_->Remove(fileId)) : nullptr;
  if (!file) return 0;
  file->Lock();
  const bool last = file->GetPoolReferences() <= 1;
  file->Unlock();
  if (last) RemovePlatformEntry(file);
  (void)DropCacheReference(*file);
  return 1;
}

int GTTFontFilePool::Contains(uint32_t fileId) {
  PoolLocked hold(lock_, kContains);
  return cache_ && cache_->Contains(fileId) ? 1 : 0;
}

uint32_t GTTFontFilePool::GetCachedCount() {
  PoolLocked hold(lock_, kContains);
  return cache_ ? cache_->GetCount() : 0;
}
