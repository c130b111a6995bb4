// The page-copies filter: activation by the paper type's entry in the printer attributes, the
// copies of each page, the list emitted whole or, after a manual-duplex first half, its second
// half.
#include "engine/filters/copy_filter.h"

#include "engine/core/association.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/display_string.h"
#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/mark_command.h"

// Printing copies in the driver starts at the document start, which decides from the printer
// attributes and the job's settings whether the filter is active and takes the copy count. Each
// page is then spooled once, and its end settles how often the page goes into the page list. Pages
// that arrive inside a composite reach the same list through WorkOnIncomingPage and
// ListIncomingPage. The list goes to the document composite at the document end, or half at a time
// when a manual-duplex first-half marker comes between. Counts are set to 1 in the settings as
// they are taken, so the copies are not made twice.
TRV_DEFINE_CLASS(GCopyPageFilter, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
// The entry a paper type has in 906 when the printer cannot make copies on it.
constexpr const char* kDriverCopies = "LOW";

// True when the printer attributes mark the paper type for copies made by the driver.
bool PrinterCannotCopy(const MPersistentObject* printer, int16_t paperType) {
  // Without printer attributes, without the list or without an entry for the paper type the answer
  // is false, which leaves the copies to the printer.
  const MAssociationList* list =
      printer ? DynCast<MAssociationList>(printer->FindByKey(keys::pjl::kTemperatureWords)) : nullptr;
  if (!list) return false;
  GValueAttribute probe(paperType, 0);
  const GSelectionString* entry = DynCast<GSelectionString>(list->FindValue(&probe));
  return entry && entry->GetText() == RWCString(kDriverCopies);
}

// The page end of a page (a page file or a command composite), or null.
GCountedHandle FindPageEnd(GCommand& page) {
  if (auto* file = DynCast<GCommandCompositeOnDisk>(&page)) return file->HandleIfClassId(GPageEndId);
  return GCountedHandle(page.FindByClassId(GPageEndId));
}

}  // namespace

GCopyPageFilter::GCopyPageFilter(const RWCString& name, int32_t key) : GSpoolingFilter(name, key, ".cpg", ".cft") {}

GCopyPageFilter::GCopyPageFilter(const GCopyPageFilter& other) : GSpoolingFilter(other) {}

// The 4 bytes are the version number; copy counts and spooling state are not stored.
RWspace GCopyPageFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GCopyPageFilter::RestoreFields(Stream& stream) {
  // Nothing follows the version; another version has nothing to skip either.
  (void)ReadVersion(stream, kVersion);
}

void GCopyPageFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion;
}

void GCopyPageFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion;
}

void GCopyPageFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GCopyPageFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

int32_t GCopyPageFilter::CopiesOf(MPersistentObject* settings) const {
  // A page's own count wins over copyCount_. Zero or less comes back unchanged, and ListCopies
  // then still lists the page once.
  GValueAttribute* copies = SettingValue(settings, keys::page::kCopies);
  if (!copies) return copyCount_;
  const int32_t value = copies->GetValue();
  if (value > 1) copies->SetValue(1);
  return value;
}

GStatus GCopyPageFilter::StartDocument(GDocumentStart* command) {
  MPersistentObject* settings = command ? command->GetAttributesPointer() : nullptr;
  if (!settings) return kStatusOk;
  GPdlDevice* device = command->GetDevice();
  const GValueAttribute* paperType = SettingValue(settings, keys::document::kPaperType);
  GValueAttribute* copies = SettingValue(settings, keys::job::kCopies);
  const GValueAttribute* printerCopies = SettingValue(settings, keys::document::kPrinterCopies);
  // The cast reads the count as unsigned 16-bit. Equal job and printer counts leave the filter
  // inactive even on a marked paper type.
  const bool activates =
      paperType && device && PrinterCannotCopy(device->GetPrinterAttributes(), paperType->GetValue()) && copies &&
      printerCopies && static_cast<uint16_t>(copies->GetValue()) > 1 && printerCopies->GetValue() != copies->GetValue();
  if (!activates) {
    Deactivate();
    return kStatusOk;
  }
  // Take the count before the next line overwrites it with 1.
  copyCount_ = copies->GetValue();
  copies->SetValue(1);
  if (GValueAttribute* pageCopies = SettingValue(settings, keys::page::kCopies)) pageCopies->SetValue(1);
  Activate();
  SetCollecting(1);
  OpenSpool(*command);
  return kStatusOk;
}

GStatus GCopyPageFilter::StartPage(GPageStart* command) {
  if (!command) return kStatusOk;
  if (MPersistentObject* settings = command->GetAttributesPointer()) {
    if (GValueAttribute* copies = SettingValue(settings, keys::page::kCopies)) {
      if (copies->GetValue() > 1) {
        // The new count replaces the document's and also holds for later pages whose page end
        // carries no count of its own.
        copyCount_ = copies->GetValue();
        copies->SetValue(1);
      } else {
        DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::page::kCopies));
      }
    }
  }
  SetPageCounter(GetPageCounter() + 1);
  return SpoolPageStart(*command, GetPageCounter());
}

GStatus GCopyPageFilter::EndPage(GPageEnd* command) {
  if (!command) return kStatusOk;
  // ListSpooledPage receives no count, so it must be in pageCopies_ before the page end is
  // spooled. CopiesOf also sets the end's own count to 1 before it is spooled.
  pageCopies_ = CopiesOf(command->GetAttributesPointer());
  const GStatus status = SpoolPageEnd(*command);
  pageCopies_ = 1;
  return status;
}

void GCopyPageFilter::ListSpooledPage(const GCountedHandle& page) {
  // A page file that failed is dropped with the whole list by the clean-up that follows.
  ListCopies(page, pageCopies_);
}

void GCopyPageFilter::ListCopies(const GCountedHandle& page, int32_t copies) {
  ListPage(page);
  // The same handle is listed again, so the copies share one spooled page. With 3 copies the list
  // grows by 3 and extraCopies_ by 2; the page counter already has the first.
  for (int32_t copy = 1; copy < copies; ++copy) ListPage(page);
  if (copies > 1) extraCopies_ += copies - 1;
}

void GCopyPageFilter::EmitList() {
  // The total is the length the list should have: 3 pages with 2 copies each give 3 + 3 = 6. It
  // becomes the page counter and the extras go to 0, so that a second call does not count them
  // again.
  const uint32_t total = GetPageCounter() + static_cast<uint32_t>(extraCopies_);
  SetPageCounter(total);
  extraCopies_ = 0;
  const std::vector<GCountedHandle>& pages = GetPageList();
  // After a first half the list still holds both halves, and the second is taken to start at the
  // middle. Two pages with 2 copies in each half give a total of 8, so entries 4 to 7 are added.
  // This needs halves of equal length.
  const size_t first = firstHalfDone_ ? total / 2 : 0;
  for (size_t i = first; i < pages.size() && i < total; ++i) AddToDocument(pages[i].Get());
}

GStatus GCopyPageFilter::EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) {
  if (!GetDocumentComposite()) return kStatusOk;
  EmitList();
  AddToDocument(command);
  // Set only after EmitList, which would otherwise skip the front of the list.
  firstHalfDone_ = 1;
  extraCopies_ = 0;
  if (takingApart_) firstHalfInComposite_ = 1;
  return kStatusOk;
}

GStatus GCopyPageFilter::EndDocument(GDocumentEnd* command) {
  // The composite already holds the first half and its marker, so it is renewed before the second
  // half is added.
  if (firstHalfDone_) RenewDocumentComposite();
  if (GetDocumentComposite()) {
    EmitList();
    AddToDocument(command);
    ForgetDevice();
    ClearPageList();
    SetCollecting(0);
  }
  // Comes last because EmitList still reads firstHalfDone_ and extraCopies_; it runs even when
  // there is no document composite.
  ResetSpoolState();
  return kStatusOk;
}

GStatus GCopyPageFilter::AbortJob(GJobAbort*) {
  CleanUp();
  return kStatusOk;
}

void GCopyPageFilter::ResetSpoolState() {
  extraCopies_ = 0;
  firstHalfDone_ = 0;
  firstHalfInComposite_ = 0;
  copyCount_ = 1;
  pageCopies_ = 1;
}

GCountedHandle GCopyPageFilter::ProcessComposite(GCountedHandle& handle) {
  // Lets EndManualDuplexFirstHalf tell a marker met while the base class works through the
  // composite from one that came by itself.
  takingApart_ = true;
  GCountedHandle result = GSpoolingFilter::ProcessComposite(handle);
  takingApart_ = false;
  return result;
}

bool GCopyPageFilter::WorkOnIncomingPage(GCommand&, GPageStart& start) {
  GValueAttribute* copies = SettingValue(start.GetAttributesPointer(), keys::page::kCopies);
  pageCopies_ = CopiesOf(start.GetAttributesPointer());
  // True whenever the start carries a count, even one CopiesOf left as it was.
  return copies != nullptr;
}

void GCopyPageFilter::ListIncomingPage(const GCountedHandle& page) {
  GCommand* command = DynCast<GCommand>(page.Get());
  GCountedHandle end = command ? FindPageEnd(*command) : GCountedHandle();
  auto* pageEnd = DynCast<GPageEnd>(end.Get());
  // A count on the page end overrides the one WorkOnIncomingPage took from the start; without one,
  // the start's stays.
  if (pageEnd && SettingValue(pageEnd->GetAttributesPointer(), keys::page::kCopies)) {
    pageCopies_ = CopiesOf(pageEnd->GetAttributesPointer());
    // CopiesOf may have set the count to 1, so the changed end is put back into the page file.
    if (auto* file = DynCast<GCommandCompositeOnDisk>(command)) (void)file->ReplaceHandleByClassId(GPageEndId, end);
  }
  SetPageCounter(GetPageCounter() + 1);
  ListCopies(page, pageCopies_);
  pageCopies_ = 1;
}
