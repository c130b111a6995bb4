// The reverse-order filter: activation, the letterhead checks of each page, the blank pages and
// the pages listed last first.
#include "engine/filters/reverse_filter.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/mark_command.h"

// Holds a document's pages as spooled files and releases them backwards once a closing command
// arrives. StartDocument decides whether the filter takes part and opens the spool. StartPage then
// compares a page's paper and tray with the previous ones, and EndPage lists the finished file,
// after a blank page if StartPage asked for one. Finish fills the document composite, which the
// base's ExecuteCommand hands on. The page counter includes inserted blanks, so its parity tells
// front from back.
TRV_DEFINE_CLASS(GReverseFilter, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
// The media-type name of letterhead paper.
constexpr const char* kLetterhead = "Letterhead";

bool IsNonZero(const MPersistentObject* settings, int32_t key) {
  const GValueAttribute* value = SettingValue(settings, key);
  return value && value->GetValue() != 0;
}

GMedia* MediumOf(const MPersistentObject* settings) {
  return settings ? DynCast<GMedia>(settings->FindByKey(keys::document::kMedium)) : nullptr;
}

}  // namespace

// Both files of a page share one base name in the spool folder, so the two extensions must differ.
GReverseFilter::GReverseFilter(const RWCString& name, int32_t key) : GSpoolingFilter(name, key, ".rpg", ".rft") {}

GReverseFilter::GReverseFilter(const GReverseFilter& other) : GSpoolingFilter(other) {}

// The 4 bytes are the version that saveGuts appends; a field added there must be counted here too.
RWspace GReverseFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GReverseFilter::RestoreFields(Stream& stream) {
  // Nothing follows the version; another version has nothing to skip either.
  (void)ReadVersion(stream, kVersion);
}

void GReverseFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion;
}

void GReverseFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion;
}

void GReverseFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GReverseFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GStatus GReverseFilter::StartDocument(GDocumentStart* command) {
  const MPersistentObject* settings = command ? command->GetAttributesPointer() : nullptr;
  if (!settings) return kStatusOk;
  const GValueAttribute* reverse = SettingValue(settings, keys::document::kReverseOrder);
  if (!reverse || reverse->GetValue() != 1) {
    Deactivate();
    return kStatusOk;
  }
  Activate();
  SetCollecting(1);
  GPdlDevice* device = command->GetDevice();
  const MPersistentObject* printer = device ? device->GetPrinterAttributes() : nullptr;
  const GMedia* medium = MediumOf(settings);
  // While this is 0, neither StartPage nor Finish asks for a blank page.
  letterheadDuplex_ =
      IsNonZero(printer, keys::options::kDuplexUnit) && medium && medium->GetMediaType() == RWCString(kLetterhead) &&
      IsNonZero(settings, keys::document::kDuplex) && !IsNonZero(settings, keys::document::kManualDuplexRequest);
  OpenSpool(*command);
  return kStatusOk;
}

GStatus GReverseFilter::StartPage(GPageStart* command) {
  if (!command) return kStatusOk;
  const MPersistentObject* settings = command->GetAttributesPointer();
  const uint32_t before = GetPageCounter();
  // The count before this page is its zero-based side: 0 is the front of the first sheet, 1 its
  // back, 2 the next front.
  const bool backPage = before % 2 == 1 && letterheadDuplex_;
  // A deep copy, because Finish may change its tray and paper for the closing blank, and the first
  // page must keep its own.
  if (letterheadDuplex_ && before == 0 && settings) firstPageSettings_ = GCountedHandle(settings->DeepCopy());
  const GMedia* medium = MediumOf(settings);
  if (medium && medium->GetMediaType().length() != 0) {
    const RWCString& type = medium->GetMediaType();
    // Compared before lastMediaType_ is overwritten below. A back page that returns to letterhead
    // sets nothing here.
    if (backPage && !(type == RWCString(kLetterhead)) && !(type == lastMediaType_)) insertBlank_ = 1;
    lastMediaType_ = type;
  }
  if (const GValueAttribute* tray = SettingValue(settings, keys::job::kSource)) {
    if (backPage && tray->GetValue() != lastTray_) insertBlank_ = 1;
    lastTray_ = tray->GetValue();
  }
  // Set before spooling: when SpoolPageStart fails, its CleanUp zeroes the counter, and a later
  // assignment would undo that.
  SetPageCounter(before + 1);
  return SpoolPageStart(*command, before + 1);
}

GStatus GReverseFilter::EndPage(GPageEnd* command) {
  if (!command) return kStatusOk;
  const GStatus status = SpoolPageEnd(*command);
  // Cleared only now, because SpoolPageEnd reads the flag through ListSpooledPage.
  insertBlank_ = 0;
  return status;
}

void GReverseFilter::ListSpooledPage(const GCountedHandle& page) {
  if (insertBlank_) ListBlankPage();
  ListPage(page);
}

void GReverseFilter::ListBlankPage() {
  ListPage(MakeBlankPage(firstPageSettings_.Get()));
  // The blank uses up a side: if page 2 needs a new sheet, the count goes from 2 to 3, and the
  // next page finds 3 and is a back again.
  SetPageCounter(GetPageCounter() + 1);
}

GStatus GReverseFilter::EndDocument(GDocumentEnd* command) { return Finish(command); }

GStatus GReverseFilter::EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) { return Finish(command); }

GStatus GReverseFilter::Finish(GCommand* closing) {
  if (!GetDocumentComposite()) return kStatusOk;
  MPersistentObject* first = firstPageSettings_.Get();
  // Three sides leave the last sheet without a back, so a fourth is listed; after the reversal it
  // comes first.
  if (letterheadDuplex_ && first && GetPageCounter() % 2 == 1) {
    // The blank back of the last sheet comes from the last page's tray and paper.
    GValueAttribute* tray = DynCast<GValueAttribute>(first->FindByKey(keys::job::kSource));
    // MakeBlankPage copies these settings, so blanks listed earlier keep the first page's tray and
    // paper.
    if (tray && tray->GetValue() != lastTray_) tray->SetValue(lastTray_);
    if (!tray) first->AddChild(new GValueAttribute(lastTray_, keys::job::kSource));
    GMedia* medium = MediumOf(first);
    if (medium && medium->GetMediaType() == RWCString(kLetterhead) && !(lastMediaType_ == RWCString(kLetterhead))) {
      medium->SetMediaType(lastMediaType_);
    }
    ListBlankPage();
  }
  firstPageSettings_.Reset();
  const std::vector<GCountedHandle>& pages = GetPageList();
  // OpenSpool already put the document start in the composite, so pages 1, 2, 3 give start, 3, 2,
  // 1, closing command.
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) AddToDocument(page->Get());
  AddToDocument(closing);
  ForgetDevice();
  ClearPageList();
  SetCollecting(0);
  insertBlank_ = 0;
  return kStatusOk;
}

GStatus GReverseFilter::AbortJob(GJobAbort*) {
  // CleanUp also deactivates the filter, so ExecuteCommand passes the abort command on and the
  // held pages are dropped.
  CleanUp();
  return kStatusOk;
}

void GReverseFilter::ResetSpoolState() {
  letterheadDuplex_ = 0;
  firstPageSettings_.Reset();
  lastTray_ = 0;
  insertBlank_ = 0;
  lastMediaType_ = RWCString();
}

bool GReverseFilter::WorkOnIncomingPage(GCommand& page, GPageStart& start) {
  // ListIncomingPage counts a page only after this call, so 0 means the first page. Returning
  // false tells TakeApart that the page start needs no writing back.
  if (!IsA<GCommandCompositeOnDisk>(&page) || GetPageCounter() != 0 || !letterheadDuplex_) return false;
  const MPersistentObject* settings = start.GetAttributesPointer();
  if (firstPageSettings_.IsNull() && settings) firstPageSettings_ = GCountedHandle(settings->DeepCopy());
  return false;
}
