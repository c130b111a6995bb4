// The on-disk command composite: members forwarded to the page file's store, the page
// iterator with its font reload, and the stored form.  The reload finds the spooling device
// through the driver server, so this unit builds with the device bases.
#include "engine/graphics/command_composite_on_disk.h"

#include "engine/core/error_command.h"
#include "engine/core/spooling_lock.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/devices/pdl_device.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/graphics/record_iterator.h"
#include "engine/services/string_convert.h"

#include "os/kit/rwerror.h"

#include <cctype>
#include <cstdio>
#include <memory>

TRV_DEFINE_CLASS(GCommandCompositeOnDisk, GCommand);

namespace {

// Whether a file of that name can be opened for reading: a page or font file that cannot is
// gone; one that can but does not read back is damaged.
bool FileExists(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// A page that cannot be played is lost: said on the debug output with the file's name, and
// answered as the walk's failure.
GStatus LostFile(const std::string& name, const char* what) {
  const bool missing = !FileExists(name);
  rwReportError(std::string(what) + " " + name + (missing ? " is gone" : " is damaged") +
                ": the page it holds cannot be printed");
  return missing ? kStatusPageFileMissing : kStatusPageFileDamaged;
}

// Whether an error command may be among what goes into a page file: the object itself, or a
// member of a composite at any depth, as the store keeps a composite's members.  A page file
// nested in it is not looked into: what may later go into that one is not seen from here.
bool MayHoldErrorCommand(const MPersistentObject* object) {
  if (!object) return false;
  if (IsA<GErrorCommand>(object) || IsA<GCommandCompositeOnDisk>(object) || IsA<MPersistentCompositeOnDisk>(object)) {
    return true;
  }
  if (!object->IsComposite()) return false;
  std::unique_ptr<MPersistentIterator> members(object->CreateIterator());
  while (members && members->Next()) {
    if (MayHoldErrorCommand(members->Current())) return true;
  }
  return false;
}

// Walks the page file's records with the file open; each member is read when the walk reaches
// it and held until the next step.  A file that does not open, or a record that does not read
// back, ends the walk with its failure.
class PageIterator : public MPersistentIterator {
 public:
  PageIterator(MPersistentCompositeOnDisk& store, GStatus fontFailure,
               const std::vector<std::pair<const void*, GCommandCompositeOnDisk::MemberHook>>& hooks,
               std::function<void(const MPersistentObject*)> noteMember)
      : store_(store), failure_(fontFailure), hooks_(hooks), noteMember_(std::move(noteMember)) {
    // A page file that is gone does not open: the store made it and opens it again only as the
    // file it made, never as a new empty one (see MPersistentCompositeOnDisk::Open).
    store_.Open();
    if (store_.GetState() != 1 || store_.HasFailed()) {
      Fail();
      return;
    }
    records_.reset(store_.CreateIterator());
  }
  ~PageIterator() override {
    current_.Reset();
    records_.reset();
    store_.Close();
  }
  PageIterator(const PageIterator&) = delete;
  PageIterator& operator=(const PageIterator&) = delete;

  MPersistentObject* Current() override { return current_.Get(); }
  // A stage's answer takes the current member's place in the file, as a member of an
  // in-memory composite is replaced: the answer is often a new command (a composite that wraps
  // the member), which no stored record is equal to.
  void Insert(MPersistentObject* object) override {
    auto* records = dynamic_cast<GRecordIterator*>(records_.get());
    if (!records || !object) return;
    noteMember_(object);
    (void)records->ReplaceCurrent(*object);
  }
  int Next() override {
    current_.Reset();
    if (failure_ != kStatusOk || !records_ || !records_->Next()) {
      // A page file holds at least its page start: one without records lost them.
      if (failure_ == kStatusOk && (store_.HasFailed() || read_ == 0)) Fail();
      read_ = 0;
      return 0;
    }
    ++read_;
    if (auto* records = dynamic_cast<GRecordIterator*>(records_.get())) current_ = records->CurrentHandle();
    if (current_.IsNull() || store_.HasFailed()) {
      current_.Reset();
      Fail();
      return 0;
    }
    if (auto* command = DynCast<GCommand>(current_.Get())) {
      for (const auto& hook : hooks_) hook.second(*command);
    }
    return 1;
  }
  void Reset() override {
    current_.Reset();
    read_ = 0;
    if (records_) records_->Reset();
  }
  uint16_t GetFailure() const override { return failure_; }

 private:
  void Fail() {
    if (failure_ == kStatusOk) failure_ = LostFile(store_.GetFileName(), "The page file");
  }

  MPersistentCompositeOnDisk& store_;
  std::unique_ptr<MPersistentIterator> records_;
  GCountedHandle current_;
  GStatus failure_;
  // The composite's hooks as they were when the walk began.
  const std::vector<std::pair<const void*, GCommandCompositeOnDisk::MemberHook>> hooks_;
  // Tells the composite of a member the walk puts into the file.
  const std::function<void(const MPersistentObject*)> noteMember_;
  // Records read in this walk.
  uint32_t read_ = 0;
};

const RWCString* StringOf(const MPersistentObject* attributes, int32_t key) {
  const auto* attribute = DynCast<GStringAttribute>(attributes ? attributes->FindByKey(key) : nullptr);
  return attribute && !attribute->GetValue().isNull() ? &attribute->GetValue() : nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const std::string& file, int32_t create, int32_t key)
    : GCommand(key), store_(file, create, key) {
  TrackMembersOfEmptyFile(create);
}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const std::string& file, MPersistentObject* attributes, int32_t create,
                                                 int32_t key)
    : GCommand(attributes, key), store_(file, create, key) {
  TrackMembersOfEmptyFile(create);
}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other)
    : GCommand(other), facts_(other.facts_), store_(other.store_), memberHooks_(other.memberHooks_) {}

void GCommandCompositeOnDisk::TrackMembersOfEmptyFile(int32_t create) {
  // Only a file this handle made is known: its owner's, opened without error and empty.
  if (create != 1 || store_.GetState() != MPersistentCompositeOnDisk::kOpen || store_.HasFailed() != 0) return;
  if (store_.GetCount() == 0) facts_ = std::make_shared<MemberFacts>();
}

void GCommandCompositeOnDisk::NoteMember(const MPersistentObject* member) const {
  if (facts_ && facts_->errorFree && MayHoldErrorCommand(member)) facts_->errorFree = false;
}

void GCommandCompositeOnDisk::SetMemberHook(const void* owner, MemberHook hook) {
  for (auto& held : memberHooks_) {
    if (held.first != owner) continue;
    held.second = std::move(hook);
    return;
  }
  memberHooks_.emplace_back(owner, std::move(hook));
}

GCommandCompositeOnDisk::~GCommandCompositeOnDisk() = default;

uint32_t GCommandCompositeOnDisk::ParseDeviceId(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint64_t value = 0;
  for (int digit = HexDigit(*text); digit >= 0; digit = HexDigit(*++text)) {
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

GStatus GCommandCompositeOnDisk::ReloadFonts() const {
  const MPersistentObject* attributes = GetAttributesPointer();
  const RWCString* fontFile = StringOf(attributes, keys::pagestore::kFontFile);
  const RWCString* deviceId = StringOf(attributes, keys::pagestore::kDeviceId);
  if (!fontFile || !deviceId) return kStatusOk;
  GDriverServer* server = GDriverServer::Instance();
  GPdlDevice* device = server ? server->LookupDevice(ParseDeviceId(deviceId->data())) : nullptr;
  // A job cancelled while its held pages are played (the spooler's cancel, the user stopping
  // the program) ends at the next page, not after every page held has been played.
  if (device && device->IsAborted()) return kStatusCancelled;
  GFontDatabase* database = device ? device->GetFontDatabase() : nullptr;
  RWWString name;
  if (!database || !HostNameToPath(*fontFile, name)) return kStatusOk;
  // Without a lock (no factory, no memory) the fonts are loaded all the same: a page without
  // its fonts would print its text without them.
  const bool locked = AcquireSpoolingLock() == 0;
  const int loaded = database->LoadFromFile(name);
  if (locked) ReleaseSpoolingLock();
  // A page whose fonts cannot be read would print its text in fonts that answer nothing.
  return loaded ? kStatusOk : LostFile(fontFile->std(), "The font file");
}

MPersistentIterator* GCommandCompositeOnDisk::CreateIterator() const {
  const GStatus fontFailure = ReloadFonts();
  // The store is opened before its records are walked: closed, it has none to give.
  return new PageIterator(store_, fontFailure, memberHooks_, [facts = facts_](const MPersistentObject* member) {
    if (facts && facts->errorFree && MayHoldErrorCommand(member)) facts->errorFree = false;
  });
}

void GCommandCompositeOnDisk::AppendHandle(const GCountedHandle& handle) {
  if (!IsA<GCommand>(handle.Get())) return;
  NoteMember(handle.Get());
  store_.AppendHandle(handle);
}

GCountedHandle GCommandCompositeOnDisk::RemoveHandle(const GCountedHandle& handle) {
  return store_.RemoveHandle(handle);
}

GCountedHandle GCommandCompositeOnDisk::RemoveHandleByKey(int32_t key) { return store_.RemoveHandleByKey(key); }

GCountedHandle GCommandCompositeOnDisk::RemoveHandleByClassId(RWClassID id) { return store_.RemoveHandleByClassId(id); }

int GCommandCompositeOnDisk::ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) {
  NoteMember(handle.Get());
  return store_.ReplaceHandleByKey(key, handle);
}

int GCommandCompositeOnDisk::ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) {
  NoteMember(handle.Get());
  return store_.ReplaceHandleByClassId(id, handle);
}

GCountedHandle GCommandCompositeOnDisk::HandleIfKey(int32_t key) { return store_.HandleIfKey(key); }

GCountedHandle GCommandCompositeOnDisk::HandleIfClassId(RWClassID id) { return store_.HandleIfClassId(id); }

GCountedHandle GCommandCompositeOnDisk::HandleIfEqual(const MPersistentObject* object) {
  return store_.HandleIfEqual(object);
}

MPersistentObject* GCommandCompositeOnDisk::IsComposite() const { return const_cast<GCommandCompositeOnDisk*>(this); }

uint32_t GCommandCompositeOnDisk::GetCount() const { return store_.GetCount(); }

uint32_t GCommandCompositeOnDisk::GetTreeCount() const { return store_.GetTreeCount(); }

GStatus GCommandCompositeOnDisk::Execute(GPeripheral*) { return kStatusOk; }

void GCommandCompositeOnDisk::SetAttributesHandle(GCountedHandle& handle) {
  // Whatever held the key before is let go of.
  (void)store_.RemoveHandleByKey(keys::pagestore::kAttributes);
  if (handle.IsNull()) return;
  handle->SetKey(keys::pagestore::kAttributes);
  NoteMember(handle.Get());
  store_.AppendHandle(handle);
}

GCountedHandle GCommandCompositeOnDisk::GetAttributes() const {
  return store_.RemoveHandleByKey(keys::pagestore::kAttributes);
}

GCountedHandle GCommandCompositeOnDisk::FindAttributes() const {
  return store_.HandleIfKey(keys::pagestore::kAttributes);
}

int GCommandCompositeOnDisk::ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle) {
  NoteMember(handle.Get());
  return store_.ReplaceEqual(old, handle);
}

void GCommandCompositeOnDisk::Close() { store_.Close(); }

int32_t GCommandCompositeOnDisk::GetError() const { return store_.HasFailed(); }

bool GCommandCompositeOnDisk::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  return store_.IsEqualTo(&static_cast<const GCommandCompositeOnDisk*>(other)->store_);
}

RWspace GCommandCompositeOnDisk::binaryStoreSize() const {
  return GCommand::binaryStoreSize() + 4 + store_.binaryStoreSize();
}

// The members are in the page file; the stored form names the file only.
template <class Stream>
void GCommandCompositeOnDisk::SaveFields(Stream& stream) const {
  stream << kVersion;
  store_.saveGuts(stream);
}

template <class Stream>
void GCommandCompositeOnDisk::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  store_.restoreGuts(stream);
}

void GCommandCompositeOnDisk::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveFields(stream);
}

void GCommandCompositeOnDisk::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveFields(file);
}

void GCommandCompositeOnDisk::restoreGuts(RWvistream& stream) {
  facts_.reset();
  GCommand::restoreGuts(stream);
  RestoreFields(stream);
}

void GCommandCompositeOnDisk::restoreGuts(RWFile& file) {
  facts_.reset();
  GCommand::restoreGuts(file);
  RestoreFields(file);
}
