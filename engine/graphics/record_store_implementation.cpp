// The shared implementation of a record store: the file, its B-tree, the index read at open
// and written at close, and the store, take, read and replace of objects.
#include "engine/graphics/record_store.h"

#include "engine/core/class_ids.h"
#include "engine/core/page_command.h"
#include "engine/graphics/record_iterator.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

TRV_DEFINE_CLASS(MPersistentCompositeOnDiskImp, MPersistentObject);

namespace {

constexpr size_t kCacheBlocks = 10;

// The kit-file form of an object (its polymorphic save) in memory.
bool saveToBytes(const RWCollectable& object, std::string& bytes) {
  std::unique_ptr<RWFile> file = RWFile::IntoMemory();
  rwSaveObject(*file, &object);
  if (file->Error() || file->Bytes().empty()) return false;
  bytes = file->TakeBytes();
  return true;
}

// A large item is kept deflated: the pages a filter holds carry their pictures as the job drew
// them, rows of raw pixels many times the size the printer is sent.  Such an item starts with
// kDeflatedMark, never the start of a plain save (that is the kit file's magic), then the plain
// size (32-bit little-endian) and the zlib stream; every other item is the plain save.
constexpr char kDeflatedMark[4] = {'T', 'R', 'V', 'Z'};
constexpr size_t kDeflatedHeader = sizeof kDeflatedMark + 4;
constexpr size_t kSmallestDeflated = 4096;
// No item of a page comes near this; a damaged header asking for more is refused.
constexpr uint32_t kLargestItem = 1u << 30;

void deflateLarge(std::string& bytes) {
  if (bytes.size() < kSmallestDeflated || bytes.size() > kLargestItem) return;
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(kDeflatedHeader + room, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[kDeflatedHeader]), &room, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK) {
    return;
  }
  // Kept plain unless deflating saves an eighth at least: reading it back costs too.
  if (kDeflatedHeader + room > bytes.size() - bytes.size() / 8) return;
  std::memcpy(&packed[0], kDeflatedMark, sizeof kDeflatedMark);
  const uint32_t plain = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) packed[sizeof kDeflatedMark + i] = static_cast<char>(plain >> (8 * i));
  packed.resize(kDeflatedHeader + room);
  bytes.swap(packed);
}

// The plain save of an item; false for a deflated item that does not inflate to its size.
bool inflateItem(std::string& bytes) {
  if (bytes.size() < kDeflatedHeader || std::memcmp(bytes.data(), kDeflatedMark, sizeof kDeflatedMark) != 0) {
    return true;
  }
  uint32_t plain = 0;
  for (int i = 0; i < 4; ++i) plain |= uint32_t(static_cast<uint8_t>(bytes[sizeof kDeflatedMark + i])) << (8 * i);
  if (plain == 0 || plain > kLargestItem) return false;
  std::string out(plain, '\0');
  uLongf size = plain;
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size,
                 reinterpret_cast<const Bytef*>(bytes.data() + kDeflatedHeader),
                 static_cast<uLong>(bytes.size() - kDeflatedHeader)) != Z_OK ||
      size != plain) {
    return false;
  }
  bytes.swap(out);
  return true;
}

// A kit file reading the bytes, which must outlive it.
std::unique_ptr<RWFile> readerOf(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  return RWFile::OverMemory(bytes.data(), bytes.size());
}

bool isOnDiskComposite(const MPersistentObject& object) {
  return object.IsKindOf(MPersistentCompositeOnDiskId) || object.IsKindOf(GCommandCompositeOnDiskId);
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Handles inside the store's own index may open their files when these lie beside the store's
// (page files share the job's spool directory) and are not the store's own: a damaged index
// opens nothing elsewhere and never the store inside itself.
void trustProxies(GRecordComposite& composite, const std::string& fileName, const std::string& directory) {
  for (GRecordRef& child : composite.Children()) {
    GRecordProxy* proxy = dynamic_cast<GRecordProxy*>(child.Get());
    MPersistentObject* store = proxy ? proxy->GetStore() : nullptr;
    if (store && store->IsKindOf(MPersistentCompositeOnDiskId)) {
      MPersistentCompositeOnDisk* handle = static_cast<MPersistentCompositeOnDisk*>(store);
      const std::string& nested = handle->GetFileName();
      if (nested != fileName && directoryOf(nested) == directory) handle->TrustRestored();
    }
    if (child->AsComposite()) trustProxies(*child->AsComposite(), fileName, directory);
  }
}

}  // namespace

// Marks a walk of the index in progress: a walk that comes back to this store through nested
// stores (a store holding itself, or two holding each other) finds nothing instead of
// recursing without end.
class MPersistentCompositeOnDiskImp::WalkGuard {
 public:
  explicit WalkGuard(MPersistentCompositeOnDiskImp& store) : store_(store), entered_(!store.walking_) {
    store_.walking_ = true;
  }
  ~WalkGuard() {
    if (entered_) store_.walking_ = false;
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  MPersistentCompositeOnDiskImp& store_;
  bool entered_;
};

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(const std::string& fileName, int32_t key, const char* mode)
    : MPersistentObject(key), fileName_(fileName), mode_(mode) {
  openFile();
}

MPersistentCompositeOnDiskImp::~MPersistentCompositeOnDiskImp() { closeFile(); }

bool MPersistentCompositeOnDiskImp::fail() {
  failed_ = 1;
  return false;
}

int32_t MPersistentCompositeOnDiskImp::HasFailed() const {
  if (failed_) return failed_;
  return file_ && file_->Error() ? 1 : 0;
}

bool MPersistentCompositeOnDiskImp::usable() const { return file_ && tree_ && !HasFailed(); }

void MPersistentCompositeOnDiskImp::Finish() { closeFile(); }

void MPersistentCompositeOnDiskImp::openFile() {
  failed_ = 0;
  file_.reset(new RWFileManager(fileName_.c_str(), mode_));
  if (file_->Error()) {
    fail();
    return;
  }
  // A file without items (new, found empty, or erased) has no index yet.
  bool fresh = file_->start() == RWNIL;
  tree_.reset(new RWBTreeOnDisk(*file_, kCacheBlocks));
  if (tree_->Error()) {
    fail();
    return;
  }
  if (fresh) return;
  // An existing file: its index comes back, and its space is free again until the close.
  RWoffset offset = RWNIL;
  RWspace size = 0;
  if (!tree_->findValue(kIndexKey, offset) || !file_->itemSize(offset, size)) {
    fail();
    return;
  }
  std::string bytes(size, '\0');
  if (!file_->SeekTo(offset) || !file_->Read(&bytes[0], size)) {
    fail();
    return;
  }
  std::unique_ptr<RWFile> reader = readerOf(bytes);
  if (!reader || !rwRestoreInto(*reader, index_)) {
    index_.Clear();
    fail();
    return;
  }
  trustProxies(index_, fileName_, directoryOf(fileName_));
  recordCount_ = index_.GetCount();
  // The index item stays until the store changes: a store only read is closed as it was found.
  indexOnFile_ = true;
  indexOffset_ = offset;
}

bool MPersistentCompositeOnDiskImp::LeaveIndexOnFile() {
  if (!usable()) return false;
  if (!indexOnFile_) return true;
  indexOnFile_ = false;
  if (!tree_->remove(kIndexKey) || !file_->deallocate(indexOffset_)) return fail();
  return true;
}

void MPersistentCompositeOnDiskImp::closeFile() {
  if (usable() && !indexOnFile_) {
    std::string bytes;
    RWoffset offset = RWNIL;
    bool written = saveToBytes(index_, bytes) &&
                   (offset = file_->allocate(static_cast<RWspace>(bytes.size()))) != RWNIL && file_->SeekTo(offset) &&
                   file_->Write(bytes.data(), bytes.size()) && tree_->insertKeyAndValue(kIndexKey, offset) &&
                   file_->Flush();
    if (!written) fail();
  }
  tree_.reset();
  file_.reset();
  indexOnFile_ = false;
}

uint32_t MPersistentCompositeOnDiskImp::numberFor(const MPersistentObject& object) {
  uint32_t number = static_cast<uint32_t>(object.GetSerial());
  RWoffset ignored;
  char text[9];
  if (number < 0x80000000u) {
    std::snprintf(text, sizeof text, "%x", number);
    if (!tree_->findValue(text, ignored)) return number;
  }
  // The serial is taken (a copy) or out of the serials' range: the next number above them.
  for (;;) {
    number = nextNumber_++;
    if (nextNumber_ == 0) nextNumber_ = 0x80000000u;
    std::snprintf(text, sizeof text, "%x", number);
    if (!tree_->findValue(text, ignored)) return number;
  }
}

bool MPersistentCompositeOnDiskImp::writeObject(const MPersistentObject& object, const std::string& keyText) {
  std::string bytes;
  if (!saveToBytes(object, bytes)) return fail();
  deflateLarge(bytes);
  // The item holds the whole save: the class id and framing besides the object's own size.
  RWoffset offset = file_->allocate(static_cast<RWspace>(bytes.size()));
  if (offset == RWNIL || !file_->SeekTo(offset) || !file_->Write(bytes.data(), bytes.size()) ||
      !tree_->insertKeyAndValue(keyText.c_str(), offset)) {
    return fail();
  }
  return true;
}

MPersistentObject* MPersistentCompositeOnDiskImp::readObject(const std::string& keyText, bool take) {
  RWoffset offset = RWNIL;
  if (!tree_->findValue(keyText.c_str(), offset)) {
    if (tree_->Error()) fail();
    return nullptr;
  }
  RWspace size = 0;
  if (!file_->itemSize(offset, size)) {
    fail();
    return nullptr;
  }
  std::string bytes(size, '\0');
  if (!file_->SeekTo(offset) || !file_->Read(&bytes[0], size)) {
    fail();
    return nullptr;
  }
  // Restored from the item's bytes alone: a damaged object cannot read into its neighbours.
  std::unique_ptr<RWFile> reader = inflateItem(bytes) ? readerOf(bytes) : nullptr;
  MPersistentObject* object = reader ? RestoreObjectAs<MPersistentObject>(*reader) : nullptr;
  if (!object) {
    fail();
    return nullptr;
  }
  if (take && (!tree_->remove(keyText.c_str()) || !file_->deallocate(offset))) fail();
  return object;
}

MPersistentObject* MPersistentCompositeOnDiskImp::loadObject(GRecord& record, bool take) {
  if (take ? !LeaveIndexOnFile() : !usable()) return nullptr;
  MPersistentObject* object = readObject(record.GetKeyText(), take);
  if (!object) return nullptr;
  GRecordProxy* proxy = dynamic_cast<GRecordProxy*>(&record);
  if (proxy && proxy->GetStore()) {
    // The proxy's own handle, which may open its file, stands for the stored one.
    delete object;
    object = static_cast<MPersistentObject*>(proxy->GetStore()->copy());
  }
  GRecordComposite* composite = record.AsComposite();
  if (!composite) {
    if (take && recordCount_ > 0) --recordCount_;
    return object;
  }
  // A damaged file can give a composite record an object that holds no members, which would
  // neither keep nor free them: the file is damaged, and the record gives nothing.
  if (!object->IsComposite()) {
    GCountedHandle discarded(object);
    fail();
    return nullptr;
  }
  std::vector<GRecordRef> children = composite->Children();
  for (GRecordRef& child : children) {
    MPersistentObject* member = loadObject(*child.Get(), take);
    if (!member) continue;
    if (isOnDiskComposite(*member)) {
      object->AppendHandle(GCountedHandle(member));
    } else {
      object->AddChild(member);
    }
  }
  return object;
}

GCountedHandle MPersistentCompositeOnDiskImp::Take(GRecord& record) {
  MPersistentObject* object = loadObject(record, true);
  return object ? GCountedHandle(object) : NullHandle();
}

GCountedHandle MPersistentCompositeOnDiskImp::Read(GRecord& record) {
  MPersistentObject* object = loadObject(record, false);
  return object ? GCountedHandle(object) : NullHandle();
}

int MPersistentCompositeOnDiskImp::Replace(GRecord& record, const MPersistentObject& object) {
  if (!LeaveIndexOnFile()) return 0;
  RWoffset offset = RWNIL;
  if (!tree_->findValue(record.GetKeyText().c_str(), offset)) return 0;
  delete loadObject(record, true);
  return Store(object, false, false).IsNull() ? 0 : 1;
}

GRecordRef MPersistentCompositeOnDiskImp::Store(const MPersistentObject& object, bool limitCheck, bool asChild) {
  if (!LeaveIndexOnFile()) return GRecordRef();
  RWClassID id = object.isA();
  if (limitCheck && recordCount_ > kMaxRecords) {
    bool closesGroup =
        id == kGroupEndClassId && (lastStored_ == kGroupStartClassId || lastStored_ == kShapeGroupStartClassId);
    if (id != GPageEndId && !closesGroup) return GRecordRef();
  }
  // A store never holds itself: its index would keep it open for ever.
  if (object.IsKindOf(MPersistentCompositeOnDiskId) &&
      static_cast<const MPersistentCompositeOnDisk&>(object).GetFileName() == fileName_) {
    return GRecordRef();
  }
  lastStored_ = id;
  uint32_t number = numberFor(object);
  if (tree_->Error()) {
    fail();
    return GRecordRef();
  }
  MPersistentObject* composite = isOnDiskComposite(object) ? nullptr : object.IsComposite();
  if (!composite) {
    GRecordRef record(isOnDiskComposite(object) ? new GRecordProxy(object, number) : new GRecord(object, number));
    ++recordCount_;
    if (!asChild) index_.AddChild(record);
    writeObject(object, record->GetKeyText());
    return record;
  }
  // A composite: its own part first (the number is taken before a child with the same serial
  // asks for one), then every child as a record of the composite's record.  The own part is a
  // copy without children, so that what the class holds besides them (attributes, bundles)
  // comes back on reading.
  GRecordRef record(new GRecordComposite(object, number));
  if (!asChild) index_.AddChild(record);
  std::unique_ptr<MPersistentObject> ownPart(static_cast<MPersistentObject*>(object.copy()));
  if (!ownPart) {
    fail();
    return record;
  }
  ownPart->Clear();
  if (!writeObject(*ownPart, record->GetKeyText())) return record;
  std::unique_ptr<MPersistentIterator> children(composite->CreateIterator());
  while (children && children->Next()) {
    MPersistentObject* child = children->Current();
    if (!child) continue;
    GRecordRef childRecord = Store(*child, limitCheck, true);
    if (childRecord.IsNull()) break;
    record->AddChild(childRecord);
  }
  return record;
}

RWspace MPersistentCompositeOnDiskImp::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void MPersistentCompositeOnDiskImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  ReadVersion(stream, 1);
}

void MPersistentCompositeOnDiskImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  ReadVersion(file, 1);
}

void MPersistentCompositeOnDiskImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
}

void MPersistentCompositeOnDiskImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
}

void MPersistentCompositeOnDiskImp::AppendHandle(const GCountedHandle& handle) {
  if (!handle.IsNull()) Store(*handle.Get(), true, false);
}

void MPersistentCompositeOnDiskImp::InsertHandle(const GCountedHandle& handle) { AppendHandle(handle); }

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandle(const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  if (handle.IsNull()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::serial, handle->GetSerial(), handle.Get()}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandleByKey(int32_t key) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::key, key, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandleByClassId(RWClassID id) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::classId, id, nullptr}, *this);
}

int MPersistentCompositeOnDiskImp::ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::key, key, nullptr}, *handle.Get(), *this);
}

int MPersistentCompositeOnDiskImp::ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::classId, id, nullptr}, *handle.Get(), *this);
}

int MPersistentCompositeOnDiskImp::ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (!old || handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::serial, old->GetSerial(), old}, *handle.Get(), *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfKey(int32_t key) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::key, key, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfClassId(RWClassID id) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::classId, id, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfEqual(const MPersistentObject* object) {
  WalkGuard walk(*this);
  if (!walk.Entered()) return NullHandle();
  if (!object) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::serial, object->GetSerial(), object}, *this);
}

MPersistentObject* MPersistentCompositeOnDiskImp::IsComposite() const {
  return const_cast<MPersistentCompositeOnDiskImp*>(this);
}

uint32_t MPersistentCompositeOnDiskImp::GetCount() const { return index_.GetCount(); }
uint32_t MPersistentCompositeOnDiskImp::GetTreeCount() const { return index_.GetCount(); }

MPersistentIterator* MPersistentCompositeOnDiskImp::CreateIterator() const {
  return new GRecordIterator(const_cast<MPersistentCompositeOnDiskImp*>(this));
}

void MPersistentCompositeOnDiskImp::Clear() {
  // A failed store stays failed: its file is neither erased nor read again.
  if (!usable()) return;
  indexOnFile_ = false;
  if (!tree_->clear()) fail();
  tree_.reset();
  if (!HasFailed() && !file_->Erase()) fail();
  file_.reset();
  if (failed_) return;
  index_.Clear();
  recordCount_ = 0;
  openFile();
}
