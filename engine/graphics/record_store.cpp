// The record store's handle and the list of open stores: every handle on one file name shares
// the implementation the first one made; the last to close destroys it, writing the index.
#include "engine/graphics/record_store.h"

#include "engine/graphics/held_pictures.h"
#include "engine/graphics/store_lock.h"

#include <cstdio>
#include <vector>

TRV_DEFINE_CLASS(MPersistentCompositeOnDisk, MPersistentObject);

namespace {

struct OpenStore {
  std::string fileName;
  GCountedHandle implementation;
};

// One node per open handle; used under the store semaphore only.  At unload each remaining
// implementation is released after its node has left the list, since its destruction closes
// the nested stores of its index, which leave the list in turn.
struct OpenStoreList {
  std::vector<OpenStore> stores;
  ~OpenStoreList() {
    while (!stores.empty()) {
      GCountedHandle last = std::move(stores.back().implementation);
      stores.pop_back();
    }
  }
};

std::vector<OpenStore>& openStores() {
  static OpenStoreList list;
  return list.stores;
}

bool isOpen(const std::string& fileName) {
  for (const OpenStore& store : openStores()) {
    if (store.fileName == fileName) return true;
  }
  return false;
}

bool fileExists(const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

MPersistentCompositeOnDiskImp* implementationOf(const GCountedHandle& handle) {
  return static_cast<MPersistentCompositeOnDiskImp*>(handle.Get());
}

void putName(RWFile& file, const std::string& name) { file.Write(name); }
void putName(RWvostream& stream, const std::string& name) { stream.putString(name); }
std::string getName(RWFile& file) {
  std::string name;
  file.Read(name);
  return name;
}
std::string getName(RWvistream& stream) { return stream.getString(); }

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const std::string& fileName, int32_t create, int32_t key)
    : MPersistentObject(key), fileName_(fileName), create_(create), trusted_(true) {
  // A page file the owner made keeps the folder's held pictures while it lives.
  if (create_ == 1) JoinPictures(folderOf(fileName_));
  Open();
}

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other)
    : MPersistentObject(other),
      fileName_(other.fileName_),
      create_(other.create_),
      trusted_(other.trusted_),
      made_(other.made_) {
  JoinPictures(other.picturesFolder_);
  Open();
}

MPersistentCompositeOnDisk& MPersistentCompositeOnDisk::operator=(const MPersistentCompositeOnDisk& other) {
  if (this == &other) return *this;
  Close();
  MPersistentObject::operator=(other);
  fileName_ = other.fileName_;
  create_ = other.create_;
  trusted_ = other.trusted_;
  made_ = other.made_;
  LeavePictures();
  JoinPictures(other.picturesFolder_);
  failure_ = 0;
  if (other.state_ == kOpen) Open();
  return *this;
}

MPersistentCompositeOnDisk::~MPersistentCompositeOnDisk() {
  GStoreLock lock;
  Close();
  // The owner's page file goes with the last handle on it.
  if (create_ == 1 && trusted_ && !fileName_.empty() && !isOpen(fileName_)) std::remove(fileName_.c_str());
  LeavePictures();
}

void MPersistentCompositeOnDisk::JoinPictures(const std::string& folder) {
  if (folder.empty()) return;
  GHeldPictures::Join(folder);
  picturesFolder_ = folder;
}

void MPersistentCompositeOnDisk::LeavePictures() {
  if (picturesFolder_.empty()) return;
  GHeldPictures::Leave(picturesFolder_);
  picturesFolder_.clear();
}

void MPersistentCompositeOnDisk::Open() {
  if (!trusted_ || fileName_.empty()) {
    failure_ = 1;
    return;
  }
  GStoreLock lock;
  if (state_ == kOpen) return;
  GCountedHandle shared;
  for (const OpenStore& store : openStores()) {
    if (store.fileName == fileName_) {
      shared = store.implementation;
      break;
    }
  }
  if (shared.IsNull()) {
    // A file that was made is opened again only as it is: one deleted behind the store's back
    // would come back as a new empty file, and its pages would be reported damaged, not lost.
    MPersistentCompositeOnDiskImp* made = new MPersistentCompositeOnDiskImp(
        fileName_, GetKey(), made_ ? MPersistentCompositeOnDiskImp::kExisting : nullptr);
    shared = GCountedHandle(made);
    if (made_ && made->HasFailed() && !fileExists(fileName_)) {
      failure_ = 1;
      return;
    }
  }
  state_ = kOpen;
  openStores().push_back({fileName_, shared});
  imp_ = shared;
  made_ = true;
}

void MPersistentCompositeOnDisk::Close() {
  GStoreLock lock;
  if (state_ == kClosed) return;
  state_ = kClosed;
  std::vector<OpenStore>& stores = openStores();
  for (size_t i = 0; i < stores.size(); ++i) {
    if (stores[i].fileName != fileName_) continue;
    stores.erase(stores.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  // The answer is kept before the implementation goes: the last close writes the index, and
  // a failure there counts too.
  MPersistentCompositeOnDiskImp* imp = implementationOf(imp_);
  // The last user writes the index now, so that its failure is this answer too.
  if (imp && !isOpen(fileName_) && imp->GetReferenceCount() == 0) imp->Finish();
  failure_ = imp ? imp->HasFailed() : 1;
  imp_.Reset();
}

int32_t MPersistentCompositeOnDisk::HasFailed() {
  GStoreLock lock;
  if (state_ != kOpen) return failure_;
  MPersistentCompositeOnDiskImp* imp = implementationOf(imp_);
  failure_ = imp ? imp->HasFailed() : 1;
  return failure_;
}

GCountedHandle MPersistentCompositeOnDisk::implementation() {
  if (state_ != kOpen) Open();
  return imp_;
}

template <class Stream>
void MPersistentCompositeOnDisk::SaveHandle(Stream& stream) const {
  SaveRootPart(stream);
  stream << int32_t(1) << state_;
  putName(stream, fileName_);
  stream << create_;
}

template <class Stream>
void MPersistentCompositeOnDisk::RestoreHandle(Stream& stream) {
  RestoreRootPart(stream);
  if (!ReadVersion(stream, 1)) return;
  int32_t state = 0;
  int32_t create = 0;
  stream >> state;
  std::string fileName = getName(stream);
  stream >> create;
  // A handle from a stream names a file this program did not choose: it stays closed, and the
  // stored create flag is not honoured, so it never deletes anything.
  Close();
  LeavePictures();
  fileName_ = fileName;
  create_ = 0;
  trusted_ = false;
  failure_ = 0;
}

RWspace MPersistentCompositeOnDisk::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + static_cast<RWspace>(fileName_.size()) + 16;
}

void MPersistentCompositeOnDisk::restoreGuts(RWvistream& stream) { RestoreHandle(stream); }
void MPersistentCompositeOnDisk::restoreGuts(RWFile& file) { RestoreHandle(file); }
void MPersistentCompositeOnDisk::saveGuts(RWvostream& stream) const { SaveHandle(stream); }
void MPersistentCompositeOnDisk::saveGuts(RWFile& file) const { SaveHandle(file); }

bool MPersistentCompositeOnDisk::IsEqualTo(const MPersistentObject* other) const {
  if (!other || other->isA() != isA()) return false;
  const MPersistentCompositeOnDisk* store = static_cast<const MPersistentCompositeOnDisk*>(other);
  return store->fileName_ == fileName_ && store->state_ == state_ && store->imp_.Get() == imp_.Get() &&
         store->create_ == create_;
}

void MPersistentCompositeOnDisk::AppendHandle(const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  if (!imp.IsNull()) implementationOf(imp)->AppendHandle(handle);
}

void MPersistentCompositeOnDisk::InsertHandle(const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  if (!imp.IsNull()) implementationOf(imp)->InsertHandle(handle);
}

GCountedHandle MPersistentCompositeOnDisk::RemoveHandle(const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->RemoveHandle(handle);
}

GCountedHandle MPersistentCompositeOnDisk::RemoveHandleByKey(int32_t key) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->RemoveHandleByKey(key);
}

GCountedHandle MPersistentCompositeOnDisk::RemoveHandleByClassId(RWClassID id) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->RemoveHandleByClassId(id);
}

int MPersistentCompositeOnDisk::ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? 0 : implementationOf(imp)->ReplaceHandleByKey(key, handle);
}

int MPersistentCompositeOnDisk::ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? 0 : implementationOf(imp)->ReplaceHandleByClassId(id, handle);
}

int MPersistentCompositeOnDisk::ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? 0 : implementationOf(imp)->ReplaceEqual(old, handle);
}

GCountedHandle MPersistentCompositeOnDisk::HandleIfKey(int32_t key) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->HandleIfKey(key);
}

GCountedHandle MPersistentCompositeOnDisk::HandleIfClassId(RWClassID id) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->HandleIfClassId(id);
}

GCountedHandle MPersistentCompositeOnDisk::HandleIfEqual(const MPersistentObject* object) {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  return imp.IsNull() ? NullHandle() : implementationOf(imp)->HandleIfEqual(object);
}

MPersistentObject* MPersistentCompositeOnDisk::IsComposite() const {
  return const_cast<MPersistentCompositeOnDisk*>(this);
}

uint32_t MPersistentCompositeOnDisk::GetCount() const {
  GStoreLock lock;
  GCountedHandle imp = const_cast<MPersistentCompositeOnDisk*>(this)->implementation();
  return imp.IsNull() ? 0 : imp->GetCount();
}

uint32_t MPersistentCompositeOnDisk::GetTreeCount() const { return GetCount(); }

MPersistentIterator* MPersistentCompositeOnDisk::CreateIterator() const {
  GStoreLock lock;
  GCountedHandle imp = const_cast<MPersistentCompositeOnDisk*>(this)->implementation();
  if (imp.IsNull()) return new GEmptyIterator;
  return imp->CreateIterator();
}

void MPersistentCompositeOnDisk::Clear() {
  GStoreLock lock;
  GCountedHandle imp = implementation();
  if (!imp.IsNull()) imp->Clear();
}
