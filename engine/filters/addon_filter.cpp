// The add-on filters: the extension table's document and page hooks, and the late filter's walk
// into composites and spooled pages.
#include "engine/filters/addon_filter.h"

#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/extension_table.h"
#include "engine/core/page_command.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/command_composite_on_disk.h"

TRV_DEFINE_CLASS(GAAFilter1, GPeripheral);
TRV_DEFINE_CLASS(GAAFilter2, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
constexpr int kEarly = 0;
constexpr int kLate = 1;

// Whether the document has an extension that could answer a page or document command.  Without
// one every stored command would come back unchanged, and looking them up would only open and
// read every spooled page once more before it is played.
bool HasExtensions(const GExtensionTable* table) {
  if (!table) return false;
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    if (table->GetEntry(slot)) return true;
  }
  return false;
}

}  // namespace

GAddOnFilterBase::GAddOnFilterBase(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

GAddOnFilterBase::GAddOnFilterBase(const GAddOnFilterBase& other) : GPeripheral(other) {}

RWspace GAddOnFilterBase::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GAddOnFilterBase::RestoreFields(Stream& stream) {
  // Nothing follows the version; another version has nothing to skip either.
  (void)ReadVersion(stream, kVersion);
}

void GAddOnFilterBase::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion;
}

void GAddOnFilterBase::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion;
}

void GAddOnFilterBase::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GAddOnFilterBase::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

void GAddOnFilterBase::Reset() {
  GPeripheral::Reset();
  device_ = nullptr;
  table_ = nullptr;
}

void GAddOnFilterBase::TakeDevice(GCommand& start) {
  device_ = static_cast<GDocumentStart&>(start).GetDevice();
  table_ = device_ ? device_->GetExtensionTable() : nullptr;
}

GCountedHandle GAddOnFilterBase::AddPageData(GCountedHandle& handle, int late) {
  GCommand* command = static_cast<GCommand*>(handle.Get());
  if (!table_) return handle;
  GCommand* result =
      command->isA() == GPageStartId ? table_->AddPageStartData(command, late) : table_->AddPageEndData(command, late);
  if (!result || result == command) return handle;
  return GCountedHandle(result);
}

GCountedHandle GAAFilter1::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      TakeDevice(*command);
      if (GetExtensionTable()) GetExtensionTable()->StartDocument(command);
      return handle;
    case GPageStartId:
    case GPageEndId:
      return AddPageData(handle, kEarly);
    default:
      return handle;
  }
}

GCountedHandle GAAFilter2::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      TakeDevice(*command);
      return handle;
    case GDocumentEndId:
      if (GetExtensionTable()) GetExtensionTable()->EndDocument(command);
      return handle;
    case GPageStartId:
    case GPageEndId:
      return AddPageData(handle, kLate);
    default:
      return handle;
  }
}

GCommand* GAAFilter2::ProcessCommand(GCommand* command) {
  if (!command || !IsActive()) return command;
  command->SetModified(0);
  GCountedHandle handle(command);
  switch (command->isA()) {
    case GCommandCompositeId: {
      GCountedHandle result = ProcessComposite(handle);
      handle = result;
      break;
    }
    case GCommandCompositeOnDiskId: {
      // The spooled page's boundaries are found by class: the device makes its job commands
      // with key 0, so a lookup by the class ids as keys would find none of them.
      GCommandCompositeOnDisk* page = static_cast<GCommandCompositeOnDisk*>(command);
      if (!HasExtensions(GetExtensionTable())) break;
      for (RWClassID id : {GPageStartId, GPageEndId, GDocumentEndId}) {
        GCountedHandle stored = page->HandleIfClassId(id);
        if (stored.IsNull()) continue;
        GCountedHandle result = ExecuteCommand(stored);
        if (result.Get() == stored.Get()) continue;
        (void)page->ReplaceHandleByClassId(id, result);  // the child was just found under this id
        page->SetModified(1);
      }
      if (page->GetCount() == 0) page->Close();
      break;
    }
    case GDocumentStartId:
    case GDocumentEndId:
    case GPageStartId:
    case GPageEndId: {
      GCountedHandle result = ExecuteCommand(handle);
      handle = result;
      break;
    }
    default:
      break;
  }
  return static_cast<GCommand*>(ReleaseWithoutDelete(handle));
}
