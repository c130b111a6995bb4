// The driver server: creation, reuse, ids and release of the devices it hands out.
#include "engine/devices/drvrsrvr.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/resource_mapping.h"
#include "engine/devices/device.h"
#include "engine/fonts/ttflpool.h"
#include "engine/services/error_report.h"
#include "engine/services/identity.h"
#include "engine/services/lock.h"
#include "engine/services/osfactry.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwcollect.h"

#include <memory>

namespace {

// Hands out rendering devices and UI instances by id, with one side for each kind: a lock, an id
// table and a single cached device. Get takes the cached device if its driver matches, or else
// creates one and loads its data file, then registers it. Release takes it out of the table and
// keeps it as the new cached device, deleting the one it displaces. In the critical state nothing
// is cached and released devices are deleted at once. The tables do no locking themselves, so
// callers hold the side's lock.
GDriverServer* gInstance = nullptr;
// The server constructed last. It is tracked apart from gInstance so that DestroyRecorded can
// delete it, and so that a newer server replaces it.
GDriverServer* gRecorded = nullptr;

// Lines under which lock failures are reported.
constexpr int kRegisterLines[2] = {307, 325};
constexpr int kReleaseLines[2] = {369, 410};
constexpr int kFindIdLines[2] = {484, 500};
constexpr int kReleaseAllUILines[2] = {533, 544};
constexpr int kReleaseAllDeviceLines[2] = {547, 567};
constexpr int kReleaseCachedUILines[2] = {594, 601};
constexpr int kReleaseCachedDeviceLines[2] = {603, 610};
constexpr int kGetUILines[2] = {687, 704};
constexpr int kLookupUILines[2] = {832, 834};
constexpr int kGetDeviceLines[2] = {952, 969};
constexpr int kLookupDeviceLines[2] = {1097, 1099};
constexpr int kReleaseDeviceLines[2] = {1165, 1176};
constexpr int kFreeMemoryUILines[2] = {1612, 1624};
constexpr int kFreeMemoryDeviceLines[2] = {1639, 1651};
constexpr int kUnknownIdLine = 432;

// Taking the lines by reference to an array of two makes the compiler refuse a table of another
// length.
class Locked : public GLockScope {
 public:
  Locked(GLock* lock, const int (&lines)[2]) : GLockScope(lock, kDriverServerSource, lines[0], lines[1]) {}
};

}  // namespace

bool GDeviceTable::Contains(uint32_t id) const { return Find(id) != nullptr; }

// Add and Remove pick the bucket by the same remainder; all three must change together or entries
// can no longer be found.
GDevice* GDeviceTable::Find(uint32_t id) const {
  for (const auto& entry : buckets_[id % kBuckets]) {
    if (entry.first == id) return entry.second;
  }
  return nullptr;
}

// Does not look for a duplicate id. Register makes sure the id is free before it calls this.
void GDeviceTable::Add(uint32_t id, GDevice* device) {
  buckets_[id % kBuckets].emplace_back(id, device);
  ++count_;
}

// The device is handed back, not deleted; the caller now owns it. Null means the id was not in the
// table.
GDevice* GDeviceTable::Remove(uint32_t id) {
  auto& bucket = buckets_[id % kBuckets];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->first != id) continue;
    GDevice* device = it->second;
    bucket.erase(it);
    --count_;
    return device;
  }
  return nullptr;
}

// Buckets are chosen by id, so a search by device has to go through all of them. The id pointer
// may be null when only presence matters.
int GDeviceTable::FindId(const GDevice* device, uint32_t* id) const {
  for (const auto& bucket : buckets_) {
    for (const auto& entry : bucket) {
      if (entry.second != device) continue;
      if (id) *id = entry.first;
      return 1;
    }
  }
  return 0;
}

// Empties the table and passes its devices to the caller, who must delete them.
std::vector<GDevice*> GDeviceTable::TakeAll() {
  std::vector<GDevice*> all;
  for (auto& bucket : buckets_) {
    for (const auto& entry : bucket) all.push_back(entry.second);
    bucket.clear();
  }
  count_ = 0;
  return all;
}

GDriverServer* GDriverServer::Create() {
  // With nothrow a failed allocation gives null, and the next call tries again.
  if (!gInstance) gInstance = new (std::nothrow) GDriverServer;
  return gInstance;
}

GDriverServer* GDriverServer::Instance() { return gInstance; }

int GDriverServer::FreeInstanceMemory() { return gInstance ? gInstance->FreeMemory() : 0; }

void GDriverServer::SetInstanceCritical() {
  if (gInstance) gInstance->SetCritical();
}

void GDriverServer::DestroyRecorded() {
  GDriverServer* server = gRecorded;
  // Cleared before the delete, so the global does not point at a server being destroyed.
  gRecorded = nullptr;
  delete server;
}

GDriverServer::GDriverServer() {
  ui_.uiInstances = true;
  if (GOSFactory* factory = GOSFactory::Instance()) {
    factory->CreateLockOnce(ui_.lock);
    factory->CreateLockOnce(device_.lock);
  }
  // The earlier server goes before this one is entered: its destructor may clear gInstance,
  // gRecorded and the error listener, which would undo the two steps below if they came first.
  delete gRecorded;
  gRecorded = this;
  SetCriticalErrorListener(&GDriverServer::SetInstanceCritical);
}

GDriverServer::~GDriverServer() {
  // Both release steps take the side locks, so they must run before the locks are deleted.
  ReleaseAll();
  ReleaseCached();
  delete ui_.lock;
  delete device_.lock;
  if (gRecorded == this) gRecorded = nullptr;
  if (gInstance == this) {
    gInstance = nullptr;
    SetCriticalErrorListener(nullptr);
  }
}

// Id 0 stands for no device, as Get stores it on failure, so an address that yields 0 starts at 1.
uint32_t GDriverServer::FirstCandidateId(const void* object) {
  uint32_t id = GDevice::AddressId(object);
  return id ? id : 1;
}

// Takes ownership of the identity and frees it on every path. The id is set to 0 at once, so it
// stays 0 on each failure.
GDevice* GDriverServer::Get(Side& side, GPrinterIdentity* identity, uint32_t* id) {
  std::unique_ptr<GPrinterIdentity> requested(identity);
  if (id) *id = 0;
  if (!requested) return nullptr;
  GDevice* device = nullptr;
  {
    // Covers the cache slot only; creating a device and reading its data file happen without the
    // lock.
    Locked hold(side.lock, side.uiInstances ? kGetUILines : kGetDeviceLines);
    if (side.cached) {
      std::unique_ptr<GPrinterIdentity> cachedIdentity(side.cached->GetPrinterIdentity());
      if (cachedIdentity && cachedIdentity->IsSameDriver(*requested)) {
        device = side.cached;
        // Emptied under the lock, so two callers cannot both take the cached device.
        side.cached = nullptr;
        device->Invalidate(*requested);
      }
    }
  }
  if (!device) {
    GOSFactory* factory = GOSFactory::Instance();
    if (factory) {
      device = side.uiInstances ? factory->CreateUIInstance(requested.get()) : factory->CreateDevice(requested.get());
    }
    if (!device) return nullptr;
    // Only a new device is loaded; a cached one still has its data from the first time.
    if (!LoadDataFile(device)) {
      delete device;
      return nullptr;
    }
  }
  uint32_t registered = Register(side, device);
  if (id) *id = registered;
  return device;
}

uint32_t GDriverServer::Register(Side& side, GDevice* device) {
  uint32_t candidate = FirstCandidateId(device);
  // The search for a free id and the insertion share one lock. Apart, two threads could settle on
  // the same id.
  Locked hold(side.lock, kRegisterLines);
  candidate = NextFreeId(side.table, candidate);
  side.table.Add(candidate, device);
  return candidate;
}

// Steps upwards from the candidate and goes from 0xFFFFFFFF to 1, passing over 0. With 7 and 8
// taken, a candidate of 7 gives 9.
uint32_t GDriverServer::NextFreeId(const GDeviceTable& table, uint32_t candidate) {
  if (candidate == 0) candidate = 1;
  while (table.Contains(candidate)) {
    candidate = candidate == 0xFFFFFFFFu ? 1 : candidate + 1;
  }
  return candidate;
}

void GDriverServer::Release(Side& side, uint32_t id, bool isDeviceTable) {
  GDevice* toDelete = nullptr;
  GDevice* device = nullptr;
  {
    Locked hold(side.lock, isDeviceTable ? kReleaseDeviceLines : kReleaseLines);
    device = side.table.Remove(id);
  }
  // Kept as a flag because the device may belong to another caller, or be gone, once it has been
  // put in the cache.
  const bool found = device != nullptr;
  if (device && !critical_) {
    // Out of the table the device is this caller's alone.  Its job state is reset outside the
    // table's lock: the reset takes the font layer's locks, and a table lock held around them
    // would order it before them, while the runtime's exit (holding its own list's lock) takes
    // the table locks when it deletes the server: a cycle that can deadlock.
    device->ResetJobState();
    Locked hold(side.lock, isDeviceTable ? kReleaseDeviceLines : kReleaseLines);
    // The displaced device is only noted here and deleted after the lock is given up.
    toDelete = side.cached;
    side.cached = device;
  } else if (device) {
    toDelete = device;
  }
  delete toDelete;
  // Releasing an unknown id is reported as an error, except in the critical state.
  if (!found && !critical_) {
    ReportError(kSeverityAbort, kErrorUnknownDeviceId, kDriverServerSource, kUnknownIdLine, nullptr);
  }
  if (!isDeviceTable) return;
  bool lastDevice = false;
  {
    Locked hold(side.lock, kReleaseLines);
    lastDevice = side.table.Count() == 0;
    // The critical state ends with the last rendering device; later releases fill the cache again.
    if (lastDevice) critical_ = 0;
  }
  // With no rendering device left no font database needs the pool's files any more.
  if (lastDevice) {
    if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) pool->Reset();
  }
}

// The lock protects the search, not the result. Once its id is released elsewhere, the device may
// be cached, given to another caller or deleted.
GDevice* GDriverServer::Lookup(Side& side, uint32_t id) {
  Locked hold(side.lock, side.uiInstances ? kLookupUILines : kLookupDeviceLines);
  return side.table.Find(id);
}

int GDriverServer::FindId(Side& side, const GDevice* device, uint32_t* id) {
  Locked hold(side.lock, kFindIdLines);
  return side.table.FindId(device, id);
}

GDevice* GDriverServer::GetDeviceObject(GPrinterIdentity* identity, uint32_t* id) { return Get(device_, identity, id); }

GPdlDevice* GDriverServer::GetDevice(GPrinterIdentity* identity, uint32_t* id) {
  GDevice* device = GetDeviceObject(identity, id);
  return device ? device->AsPdlDevice() : nullptr;
}

GDevice* GDriverServer::LookupDeviceObject(uint32_t id) { return Lookup(device_, id); }

GPdlDevice* GDriverServer::LookupDevice(uint32_t id) {
  GDevice* device = LookupDeviceObject(id);
  return device ? device->AsPdlDevice() : nullptr;
}

void GDriverServer::ReleaseDevice(uint32_t id) { Release(device_, id, true); }

GUIInstance* GDriverServer::GetUIInstance(GPrinterIdentity* identity, uint32_t* id) {
  GDevice* instance = Get(ui_, identity, id);
  return instance ? instance->AsUIInstance() : nullptr;
}

GUIInstance* GDriverServer::LookupUIInstance(uint32_t id) {
  GDevice* instance = Lookup(ui_, id);
  return instance ? instance->AsUIInstance() : nullptr;
}

void GDriverServer::ReleaseUIInstance(uint32_t id) { Release(ui_, id, false); }

int GDriverServer::FindDeviceId(const GDevice* device, uint32_t* id) { return FindId(device_, device, id); }

int GDriverServer::FindUIInstanceId(const GDevice* instance, uint32_t* id) { return FindId(ui_, instance, id); }

// Leaves the cached devices to ReleaseCached.
void GDriverServer::ReleaseAll() {
  {
    Locked hold(ui_.lock, kReleaseAllUILines);
    for (GDevice* instance : ui_.table.TakeAll()) delete instance;
  }
  Locked hold(device_.lock, kReleaseAllDeviceLines);
  std::vector<GDevice*> devices = device_.table.TakeAll();
  // A pass of its own: all devices are reset while all of them still exist, and only then is the
  // first one deleted.
  for (GDevice* device : devices) device->ResetJobState();
  for (GDevice* device : devices) delete device;
}

// Returns 1 if either side had something cached. The UI lock is given up before the device lock is
// taken, so the two are not held together.
int GDriverServer::ReleaseCached() {
  int released = 0;
  {
    Locked hold(ui_.lock, kReleaseCachedUILines);
    released |= ui_.cached != nullptr;
    delete ui_.cached;
    ui_.cached = nullptr;
  }
  Locked hold(device_.lock, kReleaseCachedDeviceLines);
  released |= device_.cached != nullptr;
  delete device_.cached;
  device_.cached = nullptr;
  return released;
}

void GDriverServer::SetCritical() {
  // Set before the cache is emptied, so that a release starting after that deletes its device
  // instead of filling the cache again.
  critical_ = 1;
  ReleaseCached();
}

// Goes on to the next step only if the last one freed nothing: first the cached devices, then the
// UI instances in use, then the rendering devices.
int GDriverServer::FreeMemory() {
  if (ReleaseCached()) return 1;
  {
    Locked hold(ui_.lock, kFreeMemoryUILines);
    if (ui_.table.AnyOf([](GDevice* instance) { return instance->ReleaseMemory(); })) return 1;
  }
  Locked hold(device_.lock, kFreeMemoryDeviceLines);
  return device_.table.AnyOf([](GDevice* device) { return device->ReleaseMemory(); });
}

// Returns 0 without touching the device if the path, the stream or the restored tree is unusable,
// and Get then deletes the device.
int GDriverServer::LoadDataFile(GDevice* device) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!device || !factory) return 0;
  RWWString path = factory->GetPrinterDataFileName(device);
  if (path.isNull()) return 0;
  std::unique_ptr<GInputStreamWrapper> input(factory->CreateFileInputStream(path, 1));
  RWvistream* stream = input ? input->GetStream() : nullptr;
  if (!stream || !stream->good()) return 0;
  std::unique_ptr<MPersistentObject> root(RestoreObjectAs<MPersistentObject>(*stream));
  // A file cut short restores a partial tree: the device must not run on half a model.
  if (!root || rwFailed(*stream)) return 0;

  // The subtrees are taken out of the root, which is freed on return and would otherwise take them
  // with it.
  device->SetConfiguration(root->RemoveDescendantByKey(keys::datafile::kPeripheralTree));
  device->SetFormMediaMap(root->RemoveDescendantByKey(keys::datafile::kFormMediaMap));
  device->SetOSTrayMap(root->RemoveDescendantByKey(keys::datafile::kOSTrayMap));
  MPersistentObject* mappings = root->RemoveDescendantByKey(keys::datafile::kResourceMappings);
  // An empty list stands in for missing mappings, so the device is not given a null here; the
  // three parts above are passed on as found.
  device->SetResourceMappings(mappings ? mappings : new GResourceMappingList(keys::datafile::kResourceMappings));
  return 1;
}
