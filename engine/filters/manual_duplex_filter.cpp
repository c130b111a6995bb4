// The manual-duplex filter: the activation table, the pass orders from the reinsertion tray
// and the output bin's face, the page-start work that feeds the second pass from its tray and
// turns the first pass, and the two passes.
#include "engine/filters/manual_duplex_filter.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/mark_command.h"
#include "engine/services/error_report.h"

#include <memory>
#include <string>

TRV_DEFINE_CLASS(GManualDuplexFilter, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
// Papers no printer prints on both sides.
constexpr const char* kTransparency = "Transparency";
constexpr const char* kLabels = "Labels";
// The PJL writer's display message (text and switch) that the document end may carry.
constexpr const char* kDisplayMessage = "test";
// GBin::GetOutputFace of a bin the sheets reach face down.
constexpr int32_t kFaceOne = 1;
constexpr const char* kManualDuplexSource = "manualduplex";

int32_t ValueOr(const MPersistentObject* settings, int32_t key, int32_t missing) {
  const GValueAttribute* value = SettingValue(settings, key);
  return value ? value->GetValue() : missing;
}

// Sets the value under the key, adding it when the settings lack it.
void PutValue(MPersistentObject& settings, int32_t key, int16_t value) {
  if (GValueAttribute* held = SettingValue(&settings, key)) {
    held->SetValue(value);
    return;
  }
  settings.AddChild(new GValueAttribute(value, key));
}

bool ListHolds(const MPersistentObject& list, int16_t paperId) {
  bool found = false;
  std::unique_ptr<MPersistentIterator> entries(list.CreateIterator());
  while (!found && entries && entries->Next()) {
    const GValueAttribute* entry = DynCast<GValueAttribute>(entries->Current());
    found = entry && entry->GetValue() == paperId;
  }
  return found;
}

// Calls visit(entry) for each tray or bin of the installed units of the kind, until it answers
// true.
template <class Visit>
void ForEachInstalledEntry(const MPersistentObject* printer, int32_t kind, Visit visit) {
  const MPersistentObject* units = printer ? printer->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr;
  std::unique_ptr<MPersistentIterator> unitIterator(units ? units->CreateIterator() : nullptr);
  while (unitIterator && unitIterator->Next()) {
    const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(unitIterator->Current());
    if (!unit || unit->GetKind() != kind || !unit->IsInstalled()) continue;
    std::unique_ptr<MPersistentIterator> entries(unit->CreateIterator());
    while (entries && entries->Next()) {
      if (visit(entries->Current())) return;
    }
  }
}

// 180 degrees more: the back of a sheet fed again comes out the other way up.
int16_t Turned(int16_t degrees) {
  switch (degrees) {
    case 0:
      return 180;
    case 180:
      return 0;
    case 90:
      return 270;
    case 270:
      return 90;
    default:
      return degrees;
  }
}

bool IsOddOrder(int32_t order) { return order == kOddAscending || order == kOddDescending; }

}  // namespace

GManualDuplexFilter::GManualDuplexFilter(int16_t reinsertionTray, int32_t key)
    : GManualDuplexFilter(RWCString("GManualDuplexFilter"), reinsertionTray, key) {}

GManualDuplexFilter::GManualDuplexFilter(const RWCString& name, int16_t reinsertionTray, int32_t key)
    : GSpoolingFilter(name, key, ".dpg", ".dft"), reinsertionTray_(reinsertionTray) {}

GManualDuplexFilter::GManualDuplexFilter(const GManualDuplexFilter& other)
    : GSpoolingFilter(other), reinsertionTray_(other.reinsertionTray_) {}

RWspace GManualDuplexFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 6; }

template <class Stream>
void GManualDuplexFilter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  stream >> reinsertionTray_;
}

void GManualDuplexFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion << reinsertionTray_;
}

void GManualDuplexFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion << reinsertionTray_;
}

void GManualDuplexFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GManualDuplexFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GStatus GManualDuplexFilter::StartDocument(GDocumentStart* command) {
  MPersistentObject* settings = command ? command->GetAttributesPointer() : nullptr;
  if (!settings) return kStatusOk;
  const int16_t binding = static_cast<int16_t>(ValueOr(settings, keys::document::kDuplex, 0));
  if (binding == 0) {
    Deactivate();
    return kStatusOk;
  }
  GPdlDevice* device = command->GetDevice();
  const MPersistentObject* printer = device ? device->GetPrinterAttributes() : nullptr;
  const int32_t mode = ValueOr(printer, keys::options::kManualDuplex, 0);
  const int32_t printerDuplexes = ValueOr(printer, keys::options::kPrinterDuplexes, 1);
  const MPersistentObject* duplexPapers = printer ? printer->FindByKey(keys::printer::kDuplexPaperIds) : nullptr;
  const GMedia* medium = DynCast<GMedia>(settings->FindByKey(keys::document::kMedium));
  const bool printable =
      !medium || !(medium->GetMediaType() == RWCString(kTransparency) || medium->GetMediaType() == RWCString(kLabels));
  const bool requested = ValueOr(settings, keys::document::kManualDuplexRequest, 0) == 1;
  const bool listEmpty = duplexPapers && duplexPapers->GetCount() == 0;
  const bool paperListed = duplexPapers && medium && ListHolds(*duplexPapers, medium->GetPaperId());

  bool activates = false;
  bool oneSided = false;
  if (mode != 0 && printerDuplexes != 0) {
    if (!duplexPapers) {
      // Nothing says which papers the unit takes: the printer is left to it.
    } else if (listEmpty) {
      oneSided = !printable;
    } else if (paperListed) {
      activates = requested && printable;
      oneSided = activates || !printable;
    } else {
      activates = printable;
      oneSided = true;
    }
  } else if (mode != 0) {
    activates = printable;
    oneSided = printable;
  } else if (printerDuplexes == 1) {
    oneSided = duplexPapers && !(paperListed && printable);
  } else {
    oneSided = true;
  }
  if (oneSided) PutValue(*settings, keys::document::kDuplex, 0);
  if (oneSided && !activates) {
    // The printer is told to print one side of a job that asked for both: the user is told why.
    const char* why = printerDuplexes == 0 && mode == 0 ? "the printer has no duplex unit"
                      : !printable                      ? "its paper type is never printed on both sides"
                                                        : "the duplex unit does not take its paper";
    ReportError(kSeverityWarning, kErrorOneSided, kManualDuplexSource, __LINE__,
                (std::string("the job asks for both sides, but ") + why + "; it prints on one side").c_str());
  }
  if (!activates) {
    Deactivate();
    return kStatusOk;
  }
  Activate();
  SetCollecting(1);
  ResetSpoolState();
  // The binding edge as the job chose it: the printer has just been told to print one side.
  binding_ = binding;
  mode_ = mode;
  outputBin_ = static_cast<int16_t>(ValueOr(settings, keys::document::kOutputBin, 0));
  OpenSpool(*command);
  return kStatusOk;
}

void GManualDuplexFilter::ChoosePassOrders(const MPersistentObject* printer) {
  int32_t trayInstalled = 0;
  trayCapacity_ = -1;
  ForEachInstalledEntry(printer, kInputUnit, [&](MPersistentObject* entry) {
    const GTray* tray = DynCast<GTray>(entry);
    if (!tray || tray->GetId() != secondPassTray_) return false;
    trayInstalled = 1;
    trayCapacity_ = tray->GetCapacity();
    return true;
  });
  int32_t face = 0;
  ForEachInstalledEntry(printer, kOutputUnit, [&](MPersistentObject* entry) {
    const GBin* bin = DynCast<GBin>(entry);
    if (!bin || bin->GetId() != outputBin_) return false;
    face = bin->GetOutputFace() == kFaceOne ? 1 : 2;
    return true;
  });
  if (mode_ == 3) mode_ = face;
  if (face == mode_) {
    secondPassOrder_ = face == 1 ? kOddDescending : kOddAscending;
  } else {
    secondPassOrder_ = face == 1 ? kEvenAscending : kEvenDescending;
  }
  // The first pass always prints the other parity.
  firstPassOrder_ = secondPassOrder_ ^ (trayInstalled == face ? 2 : 3);
}

bool GManualDuplexFilter::WorkOnPageStart(MPersistentObject* settings) {
  const uint32_t before = GetPageCounter();
  if (before == 0) {
    firstPageSettings_ = settings ? GCountedHandle(settings->DeepCopy()) : GCountedHandle();
    firstPageTray_ = static_cast<int16_t>(ValueOr(settings, keys::job::kSource, firstPageTray_));
    secondPassTray_ = reinsertionTray_ != 0 ? reinsertionTray_ : firstPageTray_;
    GPdlDevice* device = GetDevice();
    ChoosePassOrders(device ? device->GetPrinterAttributes() : nullptr);
  }
  if (!settings) return false;
  if (static_cast<uint32_t>(secondPassOrder_ / 2) == before % 2) {
    PutValue(*settings, keys::job::kSource, secondPassTray_);
    return true;
  }
  if (binding_ == 1) return false;
  GValueAttribute* orientation = SettingValue(settings, keys::document::kOrientation);
  if (!orientation) return false;
  orientation->SetValue(Turned(orientation->GetValue()));
  return true;
}

GStatus GManualDuplexFilter::StartPage(GPageStart* command) {
  if (!command) return kStatusOk;
  (void)WorkOnPageStart(command->GetAttributesPointer());
  // Named by the pages spooled before it: 0 for the first.
  return SpoolPageStart(*command, GetPageCounter());
}

GStatus GManualDuplexFilter::EndPage(GPageEnd* command) {
  if (!command) return kStatusOk;
  const GStatus status = SpoolPageEnd(*command);
  if (status == kStatusOk) SetPageCounter(GetPageCounter() + 1);
  return status;
}

bool GManualDuplexFilter::WorkOnIncomingPage(GCommand&, GPageStart& start) {
  return WorkOnPageStart(start.GetAttributesPointer());
}

void GManualDuplexFilter::EmitPass(int32_t order) {
  const std::vector<GCountedHandle>& pages = GetPageList();
  if (pages.empty()) return;
  const bool odd = IsOddOrder(order);
  const bool descending = order == kOddDescending || order == kEvenDescending;
  // Zero-based indexes of the order's positions, from the first to the last one taken.
  const size_t firstIndex = odd ? 0 : 1;
  if (firstIndex >= pages.size()) return;
  const size_t lastIndex = (pages.size() - 1 - firstIndex) / 2 * 2 + firstIndex;
  const bool feedsOneSheet = trayCapacity_ == 1 && order == secondPassOrder_;
  size_t index = descending ? lastIndex : firstIndex;
  for (bool first = true;; first = false) {
    const GCountedHandle& page = pages[index];
    GCommand* command = DynCast<GCommand>(page.Get());
    if (feedsOneSheet && command) {
      // A tray that holds one sheet feeds the first back only; the others come from where the
      // first page came from.
      if (!first) secondPassTray_ = firstPageTray_;
      GCountedHandle start = FindPageStart(*command);
      auto* pageStart = DynCast<GPageStart>(start.Get());
      MPersistentObject* settings = pageStart ? pageStart->GetAttributesPointer() : nullptr;
      if (settings) {
        PutValue(*settings, keys::job::kSource, secondPassTray_);
        PutPageStartBack(*command, start);
      }
      auto* file = DynCast<GCommandCompositeOnDisk>(command);
      if (file && file->GetError() == 0) file->Close();
    }
    AddToDocument(page.Get());
    if (index == (descending ? firstIndex : lastIndex)) break;
    index = descending ? index - 2 : index + 2;
  }
}

void GManualDuplexFilter::EmitFirstHalf(GManualDuplexFirstHalf* command) {
  if (GetPageCounter() % 2 == 1) {
    ListPage(MakeBlankPage(firstPageSettings_.Get()));
    SetPageCounter(GetPageCounter() + 1);
  }
  firstPageSettings_.Reset();
  EmitPass(firstPassOrder_);
  AddToDocument(command);
  firstHalfEnded_ = true;
}

GStatus GManualDuplexFilter::EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) {
  if (!IsCollecting() || !GetDocumentComposite()) return kStatusOk;
  EmitFirstHalf(command);
  ForgetDevice();
  return kStatusOk;
}

GStatus GManualDuplexFilter::EndDocument(GDocumentEnd* command) {
  if (!IsCollecting()) return kStatusOk;
  if (!firstHalfEnded_ && GetDocumentComposite()) {
    // Nobody said the first half was printed (a host without the user interface's document
    // events): the first half goes out now, in the document composite that still holds the
    // document start, so that the job keeps every page and its two passes.
    ReportError(kSeverityWarning, kErrorManualDuplexFirstHalfOpen, kManualDuplexSource, __LINE__,
                "manual duplex: the first half was never declared printed; both passes go out at document end");
    GCountedHandle marker(new GManualDuplexFirstHalf);
    EmitFirstHalf(static_cast<GManualDuplexFirstHalf*>(marker.Get()));
  } else {
    RenewDocumentComposite();
  }
  EmitPass(secondPassOrder_);
  if (reinsertionTray_ == 0 && command) {
    // Kept as the filter has always sent it; the PJL writer reads the message at document
    // start only, so nothing is displayed.
    MPersistentObject* settings = command->GetAttributesPointer();
    if (!settings) {
      command->SetAttributes(new GState(keys::peripheral::kDocumentState));
      settings = command->GetAttributesPointer();
    }
    if (settings) {
      PutValue(*settings, keys::document::kPanelMessageKind, 1);
      DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kPanelMessage));
      settings->AddChild(new GStringAttribute(kDisplayMessage, keys::document::kPanelMessage));
    }
  }
  AddToDocument(command);
  ForgetDevice();
  ClearPageList();
  SetCollecting(0);
  firstPageSettings_.Reset();
  return kStatusOk;
}

GStatus GManualDuplexFilter::AbortJob(GJobAbort*) {
  CleanUp();
  return kStatusOk;
}

void GManualDuplexFilter::ResetSpoolState() {
  firstPageSettings_.Reset();
  firstHalfEnded_ = false;
  outputBin_ = 0;
  secondPassTray_ = 0;
  firstPassOrder_ = kOddAscending;
  secondPassOrder_ = kOddAscending;
  trayCapacity_ = -1;
  firstPageTray_ = 0;
}
