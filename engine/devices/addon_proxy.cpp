// Add-on peripheral proxies.
#include "engine/devices/addon_proxy.h"

#include "engine/core/command.h"
#include "engine/core/string_attribute.h"
#include "engine/core/unit_lock.h"
#include "engine/services/string_convert.h"

// Puts a peripheral supplied by a loadable module behind an ordinary GPeripheral. The kind selects
// two export names: CreateAddon loads the module and calls the creator, DestroyAddon gives the
// object to the destroyer and unloads the module. In kept mode the constructor makes the add-on
// and ProcessCommand forwards to it; in per-command mode ProcessCommand makes and drops one around
// the call. A static installer registers createProxy as the function that turns list items into
// proxies.
TRV_DEFINE_CLASS(GPeripheralProxy, GPeripheral);

namespace {

GUnitLock unitLock;

struct KindNames {
  const char16_t* creator;
  const char16_t* destroyer;
};

// Indexed directly by GAddonKind, so the rows must stay in the order of its values 0 to 4; kind 3,
// for example, selects the PS pair.
const KindNames kKindNames[] = {
    {u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"}, {u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
    {u"_C_PCL_ADDON", u"_D_PCL_ADDON"},         {u"_C_PS_ADDON", u"_D_PS_ADDON"},
    {u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
};

// Keeps kinds such as kAddonNone (6) from indexing past the table; they get empty names, and
// CreateAddon then stops before loading anything.
bool knownKind(int32_t kind) { return kind >= 0 && kind <= 4; }

// An item of a configuration's add-on list names a module; a proxy is kept only when it holds
// an add-on.
GPeripheral* createProxy(MPersistentObject* item, int32_t kind, int32_t mode) {
  GStringAttribute* name = DynCast<GStringAttribute>(item);
  if (!name) return nullptr;
  RWWString wide;
  NarrowToWide(name->GetValue(), wide);
  GPeripheralProxy* proxy = new GPeripheralProxy(wide, kind, mode);
  // Only kAddonKept makes the add-on in the constructor, so any other mode ends here with the
  // proxy deleted and null returned.
  if (proxy->HasAddon()) return proxy;
  delete proxy;
  return nullptr;
}

struct ProxyCreatorInstaller {
  ProxyCreatorInstaller() { SetAddOnProxyCreator(createProxy); }
} proxyCreatorInstaller;

}  // namespace

RWWString GPeripheralProxy::CreatorName(int32_t kind) {
  return knownKind(kind) ? RWWString(kKindNames[kind].creator) : RWWString();
}

RWWString GPeripheralProxy::DestroyerName(int32_t kind) {
  return knownKind(kind) ? RWWString(kKindNames[kind].destroyer) : RWWString();
}

GPeripheralProxy::GPeripheralProxy() = default;

GPeripheralProxy::GPeripheralProxy(const RWWString& moduleName, int32_t kind, int32_t mode)
    : creatorName_(CreatorName(kind)),
      destroyerName_(DestroyerName(kind)),
      kind_(kind),
      mode_(mode),
      module_(moduleName) {
  if (mode_ == kAddonKept) CreateAddon();
}

GPeripheralProxy::GPeripheralProxy(const GPeripheralProxy& other)
    : GPeripheral(other),
      addon_(other.addon_),
      creatorName_(other.creatorName_),
      destroyerName_(other.destroyerName_),
      kind_(other.kind_),
      mode_(other.mode_),
      module_(other.module_) {}

GPeripheralProxy::~GPeripheralProxy() { DestroyAddon(); }

GPeripheral* GPeripheralProxy::GetAddon() const { return static_cast<GPeripheral*>(addon_.Get()); }

void GPeripheralProxy::CreateAddon() {
  if (creatorName_.isNull() || !module_.Load()) return;
  RWCString creator;
  WideToNarrow(creatorName_, creator);
  const uint32_t arguments[2] = {0, 0};
  uintptr_t answer = module_.CallExportV(creator.data(), arguments);
  addon_.Set(reinterpret_cast<GPeripheral*>(answer));
}

// Must run while module_ and destroyerName_ still describe the add-on being dropped. Without an
// add-on it returns at once and does not unload the module.
void GPeripheralProxy::DestroyAddon() {
  MPersistentObject* addon = addon_.Get();
  if (!addon) return;
  // This extra reference keeps the object alive while addon_ lets go. For a sole holder the count
  // goes from 0 to 1 and back to 0, so the release below answers 0 and the object itself is handed
  // over; with a second holder it answers 1 and a copy is handed over.
  AddReference(addon->ReferenceCountAddress(), unitLock);
  addon_.Set(nullptr);
  MPersistentObject* handed = addon;
  // Still held elsewhere: the destroyer gets a copy of its own.
  if (ReleaseReference(addon->ReferenceCountAddress(), unitLock) != 0) {
    handed = static_cast<MPersistentObject*>(addon->copy());
  }
  RWCString destroyer;
  WideToNarrow(destroyerName_, destroyer);
  if (handed && module_.IsLoaded() && module_.HasExport(destroyer.data())) {
    GPeripheral* object = static_cast<GPeripheral*>(handed);
    module_.CallExportV(destroyer.data(), &object);
  } else if (handed && handed->GetReferenceCount() < 0) {
    // No destroyer to take it back: an object nobody holds must not leak.
    delete handed;
  }
  // Unloading comes last, because the destroyer called above is code inside the module.
  module_.Unload();
}

GCommand* GPeripheralProxy::ProcessCommand(GCommand* command) {
  GPeripheral* addon = GetAddon();
  if (addon && module_.IsLoaded()) return addon->ProcessCommand(command);
  // With no usable add-on, every mode but per-command passes the command back unchanged.
  if (mode_ != kAddonPerCommand) return command;
  CreateAddon();
  addon = GetAddon();
  if (addon && module_.IsLoaded()) {
    // Keep the command alive across the add-on's work and the add-on's destruction.
    GCountedHandle keep(command);
    GCountedHandle answer(addon->ProcessCommand(command));
    DestroyAddon();
    MPersistentObject* result = answer.Get();
    // The result must outlive both handles, yet be returned without a reference of its own. The
    // extra count carries it through the two resets, and ReleaseReference then lowers the count
    // without deleting, even when it reaches -1; the caller receives a bare pointer.
    if (result) AddReference(result->ReferenceCountAddress(), unitLock);
    answer.Reset();
    keep.Reset();
    if (result) ReleaseReference(result->ReferenceCountAddress(), unitLock);
    return static_cast<GCommand*>(result);
  }
  DestroyAddon();
  return command;
}

RWspace GPeripheralProxy::binaryStoreSize() const {
  return GPeripheral::binaryStoreSize() + module_.binaryStoreSize() + 2 * static_cast<RWspace>(creatorName_.length()) +
         2 * static_cast<RWspace>(destroyerName_.length()) + addon_.binaryStoreSize() + 20;
}

template <class Stream>
void GPeripheralProxy::SaveFields(Stream& stream) const {
  // RestoreFields reads in exactly this order, with the mode before the kind; a change here needs
  // the same change there.
  stream << int32_t(1);
  module_.saveGuts(stream);
  stream << creatorName_ << destroyerName_ << mode_ << kind_;
  addon_.saveGuts(stream);
}

template <class Stream>
void GPeripheralProxy::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // The old add-on goes first: once the module and names are overwritten, it would be offered to
  // the wrong destroyer.
  DestroyAddon();
  module_.restoreGuts(stream);
  stream >> creatorName_ >> destroyerName_ >> mode_ >> kind_;
  if (rwFailed(stream)) return;
  CreateAddon();
  // A stored add-on (rare: proxies are made at document start) takes the new one's place.
  GCountedPtr stored;
  stored.restoreGuts(stream);
  if (!stored.IsNull()) {
    DestroyAddon();
    // Dropping the new add-on unloaded the module, so it is loaded again for the stored one.
    module_.Load();
    addon_ = stored;
  }
}

void GPeripheralProxy::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  SaveFields(stream);
}

void GPeripheralProxy::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  SaveFields(file);
}

void GPeripheralProxy::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GPeripheralProxy::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

bool GPeripheralProxy::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GPeripheralProxy* proxy = static_cast<const GPeripheralProxy*>(other);
  // Add-ons are compared by address: two proxies that each made their own differ even when module,
  // kind and mode agree, while a copy shares its original's add-on.
  return module_.IsEqualTo(&proxy->module_) && creatorName_ == proxy->creatorName_ &&
         destroyerName_ == proxy->destroyerName_ && kind_ == proxy->kind_ && mode_ == proxy->mode_ &&
         addon_.Get() == proxy->addon_.Get();
}
