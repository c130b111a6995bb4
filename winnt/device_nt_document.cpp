// Document, page and band events of the NT device.  Nothing goes to the printer at the
// document start: it waits for the first page, so a document without pages writes nothing.
#include "winnt/device_nt.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/services/error_report.h"
#include "os/win32k/driver_functions.h"
#include "winnt/ddi_error.h"
#include "winnt/ddi_order.h"

#include <memory>
#include <new>
#include <string>

namespace {

constexpr const char16_t* kUntitledDocument = u"Untitled";

// A watermark's name is said as far as this, its control bytes as '?': it comes from a DEVMODE.
constexpr size_t kWatermarkNameShown = 64;

// The band manager sends the finished band on the way to the next one: a band that could not be
// sent failed the job, and the call answers that failure (the first of the job) rather than
// success.  A job that had failed before the call answers as a failed job does.
BOOL bandSent(GDeviceNT& device, bool failedBefore) {
  if (device.GetJobState() != kJobFailed) return TRUE;
  const GStatus first = device.GetFirstError();
  device.SetLastErrorFromStatus(!failedBefore && first != kStatusOk ? first : kStatusJobFailed);
  return FALSE;
}

// The document name goes into the job header twice (the job and end-of-job lines), so it is
// cut as the user name is: PJL keeps 80 characters of a job name, and a longer one only makes
// the header longer.  The name is read no further than that.
constexpr size_t kDocumentNameCap = 80;

RWWString DocumentName(const char16_t* given) {
  if (!given) return RWWString(kUntitledDocument);
  size_t length = 0;
  while (length < kDocumentNameCap && given[length] != 0) ++length;
  // A character outside the basic plane is kept whole or not at all.
  if (length == kDocumentNameCap && given[length] != 0 && given[length - 1] >= 0xD800 && given[length - 1] <= 0xDBFF) {
    --length;
  }
  return RWWString(given, length);
}

// The fonts of the printer's mass-storage devices, kept in printer data, join the printer's
// resident fonts for the document; a printer without a resident-font set gets one.
void MergeAddedFonts(GDeviceNT& device) {
  std::unique_ptr<MPersistentObject> stored(device.LoadPersistentObject(RWWString(kStoredAddedFontsName)));
  const auto* added = DynCast<GDeviceFontListComposite>(stored.get());
  MPersistentObject* printer = device.GetPrinterAttributes();
  if (added == nullptr || printer == nullptr) return;
  auto* fonts = DynCast<GDeviceFontListComposite>(printer->FindByKey(keys::printer::kDeviceFontLists));
  if (fonts == nullptr) {
    fonts = new (std::nothrow) GDeviceFontListComposite;
    if (fonts == nullptr) return;
    printer->AddChild(fonts);
    fonts = DynCast<GDeviceFontListComposite>(printer->FindByKey(keys::printer::kDeviceFontLists));
    if (fonts == nullptr) return;
  }
  fonts->Merge(*added);
}

}  // namespace

BOOL GDeviceNT::StartDocOnSurface(SURFOBJ*, LPWSTR, DWORD) { return FALSE; }
BOOL GDeviceNT::EndDocOnSurface(SURFOBJ*, FLONG) { return FALSE; }
BOOL GDeviceNT::StartPageOnSurface(SURFOBJ*) { return FALSE; }
BOOL GDeviceNT::SendPageOnSurface(SURFOBJ*) { return FALSE; }
BOOL GDeviceNT::StartBandingOnSurface(SURFOBJ*, POINTL*) { return FALSE; }
BOOL GDeviceNT::NextBandOnSurface(SURFOBJ*, POINTL*) { return FALSE; }

BOOL GDeviceNT::StartDoc(LPWSTR pwszDocName, DWORD dwJobId) {
  if (CheckCallOrder(kOrderStartDoc) != kStatusOk) return FALSE;
  if (GetJobState() != kJobInDocument) {
    MergeAddedFonts(*this);
    SetDocumentNames(DocumentName(pwszDocName), GetPortName());
    SetDocumentPending(1);
    SetJobId(dwJobId);
  }
  SetJobState(kJobInDocument);
  SetPageReady(1);
  SetInPage(0);
  SetBandingFlag(0);
  watermarkMissingSaid_ = false;
  // What the PostScript escapes set belongs to the document that set it.
  pendingEps_ = GCountedHandle();
  ignoreDrawing_ = 0;
  channelMode_ = 0;
  bandPass_ = 0;
  return TRUE;
}

BOOL GDeviceNT::StartPage(SURFOBJ* pso) {
  SetPageSurface(pso);
  if (CheckCallOrder(kOrderStartPage) != kStatusOk) return FALSE;
  watermarkOnPage_ = false;
  pagePrintableSizeKnown_ = false;
  GStatus status = kStatusOk;
  if (GetDocumentPending()) status = SendDocumentStart();
  if (status == kStatusOk) status = SendCommand(MakePageStart());
  BOOL result = TRUE;
  if (status != kStatusOk) {
    SetLastErrorFromStatus(status);
    SetJobState(kJobFailed);
    result = FALSE;
  } else {
    SetPageReady(0);
    SetInPage(1);
  }
  if (IsBanding(0)) {
    GetBandManager().SetSheetReach(SheetReachOfPage());
    GetBandManager().BeginPage(GetPageScale());
    UpdateBandEscapeClip();
  }
  return result;
}

BOOL GDeviceNT::SendPage() {
  if (CheckCallOrder(kOrderSendPage) != kStatusOk) return FALSE;
  const bool failedBefore = GetJobState() == kJobFailed;
  if (IsBanding(0)) GetBandManager().FlushPage();
  GStatus status = kStatusJobFailed;
  if (GetJobState() != kJobFailed) {
    SayWatermarkMissing();
    status = SendCommand(MakePageEnd());
  } else if (!failedBefore && GetFirstError() != kStatusOk) {
    // A band the flush could not send failed the job here: its failure is this call's answer.
    status = GetFirstError();
  }
  ReleaseCachedRaster();
  // The printer's page ends its clip and saved states with it: a clip the application left
  // set would otherwise clip every later page, and the next document's.
  ForgetPageEscapeClips();
  bandPass_ = 0;
  SetInPage(0);
  SetPageReady(1);
  if (status == kStatusOk) return TRUE;
  SetLastErrorFromStatus(status);
  SetJobState(kJobFailed);
  return FALSE;
}

void GDeviceNT::SayWatermarkMissing() {
  if (watermarkOnPage_ || watermarkMissingSaid_) return;
  const GAttributeComposite* settings = GetJobSettings();
  const MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr;
  const MPersistentObject* choice = job ? job->FindByKey(keys::job::kPeripheralSet) : nullptr;
  if (!choice) return;
  const auto* pages = DynCast<GValueAttribute>(choice->FindByKey(keys::job::kPeripheralSource));
  const auto* kind = DynCast<GValueAttribute>(choice->FindByKey(keys::job::kPeripheralKind));
  const auto* name = DynCast<GStringAttribute>(choice->FindByKey(keys::job::kPeripheralName));
  // Chosen as the document events read the choice: kind 0 and a name, on every page (0) or on
  // the first (1).
  if (!pages || !kind || kind->GetValue() != 0 || !name || name->GetValue().length() == 0) return;
  if (pages->GetValue() != 0 && (pages->GetValue() != 1 || GetPageCount() != 1)) return;
  watermarkMissingSaid_ = true;
  std::string shown = name->GetValue().std().substr(0, kWatermarkNameShown);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  const std::string text = "the settings choose the watermark \"" + shown +
                           "\", which the UI library draws through its document events; none was drawn on page " +
                           std::to_string(GetPageCount()) + ", so the job prints without it";
  ReportError(kSeverityWarning, kErrorWatermarkNotDrawn, "watermark", __LINE__, text.c_str());
}

BOOL GDeviceNT::EndDoc(FLONG fl) {
  const bool aborted = (fl & ED_ABORTDOC) != 0;
  if (GetDocumentPending()) {
    // No page was started: the document start was never sent, so nothing is, not even an abort.
    SetJobState(kJobIdle);
    SetPageReady(0);
    SetDocumentPending(0);
    return TRUE;
  }
  BOOL result = TRUE;
  if (aborted && GetInPage() && GetJobState() != kJobFailed) result = SendPage();
  // A refused call ends no document, so it must not answer success.
  if (CheckCallOrder(kOrderEndDoc) != kStatusOk) return FALSE;
  if (GetJobState() == kJobFailed) return result;
  if (!aborted) VdpCloseOpenForm();
  GCommand* command = aborted ? static_cast<GCommand*>(new GJobAbort) : MakeDocumentEnd();
  GStatus status = SendCommand(command);
  if (status != kStatusOk) {
    SetLastErrorFromStatus(status);
    result = FALSE;
  } else {
    SetJobState(kJobIdle);
    SetPageReady(0);
  }
  // The printer forgets its soft fonts at the job's end: the next document downloads its
  // fonts again, and nothing of this one (font records, TrueType files) stays held.  A device
  // between a reset and its next set-up has no database to flush, which is no failure here.
  (void)FlushFonts();
  // Every held page has been played back or given up: the font files saved beside the pages go
  // too.  A later document of the job writes its pages under the same names.
  if (GFontDatabase* database = GetFontDatabase()) database->DeleteSavedFiles();
  return result;
}

BOOL GDeviceNT::StartBanding(POINTL* pptl) {
  if (CheckCallOrder(kOrderStartBanding) != kStatusOk) return FALSE;
  const bool failedBefore = GetJobState() == kJobFailed;
  GBandManagerNT& bands = GetBandManager();
  bands.ResetBandIndex();
  bands.NextBand(pptl, GetPageScale());
  SetBandingFlag(1);
  // GDI plays the page's path escapes in every band with the drawing they bracket and clip:
  // each band starts from the state the page started with.
  KeepPathEscapeState();
  KeepOuterEscapeClips();
  KeepBandEscapeState();
  bandPass_ = 1;
  UpdateBandEscapeClip();
  return bandSent(*this, failedBefore);
}

BOOL GDeviceNT::NextBand(POINTL* pptl) {
  if (CheckCallOrder(kOrderNextBand) != kStatusOk) return FALSE;
  const bool failedBefore = GetJobState() == kJobFailed;
  const int code = GetBandManager().NextBand(pptl, GetPageScale());
  if (GetJobState() == kJobFailed) return bandSent(*this, failedBefore);
  if (code != kBandLastDone) {
    RestorePathEscapeState();
    RestoreOuterEscapeClips();
    RestoreBandEscapeState();
    ++bandPass_;
    UpdateBandEscapeClip();
    return TRUE;
  }
  SetBandingFlag(0);
  bandPass_ = 0;
  // The last band ends the page; a page end that fails must reach GDI as a failure.
  return SendPage();
}

void GDeviceNT::KeepBandEscapeState() {
  keptBandEscapes_ = BandEscapeState{ignoreDrawing_, vdpForms_, vdpFormOpen_, vdpOpenForm_, vdpBeginName_, vdpCounter_};
}

void GDeviceNT::RestoreBandEscapeState() {
  ignoreDrawing_ = keptBandEscapes_.ignoreDrawing;
  vdpForms_ = keptBandEscapes_.forms;
  vdpFormOpen_ = keptBandEscapes_.formOpen;
  vdpOpenForm_ = keptBandEscapes_.openForm;
  vdpBeginName_ = keptBandEscapes_.beginName;
  vdpCounter_ = keptBandEscapes_.counter;
}
