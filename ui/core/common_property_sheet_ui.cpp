// The property-sheet host of one request.
#include "ui/core/common_property_sheet_ui.h"

#include "ui/core/ui_device.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Runs one property-sheet request from the modules' pages to the final clean-up. Run builds a
// GUIData, lists it as a live run, has the modules fill the page array, and then either adds the
// pages through the host's function or opens a sheet. While the pages live, the two static
// callbacks find their host and page record by searching the list of live runs under its lock.
// Destroy must follow Run, even one that answered 0 after storing its block, because it alone
// frees the block and lets the next Run start.
constexpr int16_t kMostPages = 0x7FFF;

// The runs going on: the pages' callbacks reach the host only through blocks listed here, so
// a stray pointer from a page or a module is never taken for a host's.
struct LiveRuns {
  std::mutex lock;
  std::vector<std::pair<GUIData*, GCPSOSUI*>> runs;
};

LiveRuns& Runs() {
  // Allocated once and not deleted, so the list stays usable for callbacks that arrive while other
  // statics are being destroyed.
  static LiveRuns* runs = new LiveRuns;
  return *runs;
}

void AddRun(GUIData* data, GCPSOSUI* host) {
  LiveRuns& live = Runs();
  std::lock_guard<std::mutex> hold(live.lock);
  live.runs.emplace_back(data, host);
}

void RemoveRun(GUIData* data) {
  LiveRuns& live = Runs();
  std::lock_guard<std::mutex> hold(live.lock);
  live.runs.erase(
      std::remove_if(live.runs.begin(), live.runs.end(), [data](const auto& run) { return run.first == data; }),
      live.runs.end());
}

// Compares the pointer without reading through it, so a stray value just yields null. The lock
// covers the search, not the later use of the host.
GCPSOSUI* HostOf(const GUIData* data) {
  LiveRuns& live = Runs();
  std::lock_guard<std::mutex> hold(live.lock);
  for (const auto& run : live.runs) {
    if (run.first == data) return run.second;
  }
  return nullptr;
}

// Looks for the value among the page entries and does not dereference it, which lets LiveRecord
// test a pointer before casting it.
bool HoldsRecord(const GUIData* data, LPARAM record) {
  if (!data->pages) return false;
  for (uint16_t index = 0; index < data->pageCount; ++index) {
    if (data->pages[index].lParam == record) return true;
  }
  return false;
}

// The record behind a page entry, when a running host made it.
GUIPageRecord* LiveRecord(LPARAM record, const GUIData* owner) {
  // An entry whose record could not be allocated has lParam 0; without this check a zero would
  // match it and pass as found.
  if (!record) return nullptr;
  LiveRuns& live = Runs();
  std::lock_guard<std::mutex> hold(live.lock);
  for (const auto& run : live.runs) {
    // With a null owner the record may belong to any live run; otherwise just to the given one.
    if ((!owner || run.first == owner) && HoldsRecord(run.first, record)) {
      return reinterpret_cast<GUIPageRecord*>(record);
    }
  }
  return nullptr;
}

// Gives null when memory runs out, and Run goes on without that name. FreeNames releases the copy.
char16_t* CopyName(const RWWString& name) {
  auto* copy = new (std::nothrow) char16_t[name.length() + 1];
  if (!copy) return nullptr;
  std::copy(name.data(), name.data() + name.length(), copy);
  copy[name.length()] = 0;
  return copy;
}

void FreeNames(GUIData* data) {
  delete[] data->driverName;
  delete[] data->printerName;
  delete[] data->portName;
  data->driverName = data->printerName = data->portName = nullptr;
}

}  // namespace

GCPSOSUI::GCPSOSUI() = default;

GCPSOSUI::~GCPSOSUI() = default;

int16_t GCPSOSUI::Run(GUIHostData* host, uint16_t code) {
  // The size identifies a host block, and a moduleBlock already set means an earlier run has not
  // been destroyed yet.
  if (!host || host->size != sizeof(GUIHostData) || host->moduleBlock) return 0;
  auto* data = new (std::nothrow) GUIData{};
  if (!data) return 0;
  data->size = sizeof(GUIData);
  data->driverObject = host->driverObject;
  data->settings = host->settings;
  data->configuration = host->configuration;
  data->moduleHandle = host->moduleHandle;
  data->sheetKind = host->sheetKind;
  data->access = host->access;
  data->dialogHook = &GCPSOSUI::DlgProcHook;
  data->hostBlock = host;
  if (GDevice* device = host->driverObject) {
    data->driverName = CopyName(device->GetDriverName());
    data->printerName = CopyName(device->GetPrinterName());
    data->portName = CopyName(device->GetPortName());
  }
  host->moduleBlock = data;
  // Listed before any page exists, since the callbacks ignore pages of a run that is not in the
  // list.
  AddRun(data, this);

  int16_t result = code == kUIDuplexInstructions ? CreateSinglePage(data, code) : CreatePages(data);
  // Nothing is freed on this path: the block stays in host->moduleBlock for Destroy.
  if (result <= 0) return result;
  if (host->addPage) return AddPages(host, data);
  DWORD sheetResult = 0;
  if (CommonPropertySheetUIW(host->ownerWindow, host->sheetCallback, host->sheetParameter, &sheetResult) <= 0) {
    return 0;
  }
  return static_cast<int16_t>(sheetResult & 0xFFFF);
}

bool GCPSOSUI::MakeEntries(GUIData* data, uint16_t count) {
  data->pages = new (std::nothrow) PROPSHEETPAGEW[count]();
  if (!data->pages) return false;
  data->pageCount = count;
  for (uint16_t index = 0; index < count; ++index) {
    PROPSHEETPAGEW& entry = data->pages[index];
    entry.dwSize = sizeof(PROPSHEETPAGEW);
    auto* record = new (std::nothrow) GUIPageRecord{};
    // The entry stays in the array with lParam 0, as the array was zeroed; later code tests for a
    // missing record.
    if (!record) continue;
    record->size = sizeof(GUIPageRecord);
    record->data = data;
    entry.lParam = reinterpret_cast<LPARAM>(record);
  }
  return true;
}

void GCPSOSUI::FreeEntries(GUIData* data) {
  if (data->pages) {
    for (uint16_t index = 0; index < data->pageCount; ++index) {
      delete reinterpret_cast<GUIPageRecord*>(data->pages[index].lParam);
    }
  }
  delete[] data->pages;
  data->pages = nullptr;
  data->pageCount = 0;
}

int16_t GCPSOSUI::CreatePages(GUIData* data) {
  if (GetCount() == 0) Load(data);
  int32_t total = 0;
  // First pass, with argument 0: the modules answer how many pages they have. The sum is 32 bits
  // wide so that several int16_t answers cannot overflow it.
  for (size_t index = 0; index < GetCount(); ++index) total += GetModule(index)->Initialize(data, 0);
  // A count no page array can hold is as good as none.
  if (total <= 0 || total > kMostPages) return 0;
  const uint16_t count = static_cast<uint16_t>(total);
  if (!MakeEntries(data, count)) return 0;
  int32_t filled = 0;
  for (size_t index = 0; index < GetCount(); ++index) {
    GUIModule* module = GetModule(index);
    // Second pass: the module learns where its entries start and how many there are in all. With
    // counts 3 and 2, the second module gets start 3 of 5.
    int16_t made = module->Initialize(data, UIPageArgument(static_cast<uint16_t>(filled), count));
    if (made <= 0) continue;
    if (filled + made <= total) {
      filled += made;
      continue;
    }
    // More pages than counted: the module takes them back and its entries stay empty.
    static_cast<void>(module->Destroy(data));
    // With 3 of 5 entries filled, a module that makes 3 pages would reach 6, so entries 3 and 4
    // are cleared. The records are carried over, or they would leak. As filled does not move, the
    // next module starts at the same entry.
    for (int32_t at = filled; at < total; ++at) {
      PROPSHEETPAGEW& entry = data->pages[at];
      auto* record = reinterpret_cast<GUIPageRecord*>(entry.lParam);
      entry = PROPSHEETPAGEW{};
      entry.dwSize = sizeof(PROPSHEETPAGEW);
      entry.lParam = reinterpret_cast<LPARAM>(record);
      if (record) record->pageObject = nullptr;
    }
  }
  return static_cast<int16_t>(filled);
}

int16_t GCPSOSUI::CreateSinglePage(GUIData* data, uint16_t code) {
  if (GetCount() == 0) Load(data);
  if (GetCount() == 0 || !MakeEntries(data, 1)) return 0;
  // Whatever the module answers, the one entry is the page.
  static_cast<void>(GetModule(0)->Initialize(data, code));
  return 1;
}

int16_t GCPSOSUI::AddPages(GUIHostData* host, GUIData* data) {
  int16_t added = 0;
  for (uint16_t index = 0; index < data->pageCount; ++index) {
    PROPSHEETPAGEW& entry = data->pages[index];
    // The property-sheet library calls pfnCallback only when this flag is set.
    entry.dwFlags |= PSP_USECALLBACK;
    entry.pfnCallback = &GCPSOSUI::PropPageCallback;
    LONG_PTR handle =
        host->addPage(host->propertySheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&entry), 0);
    // The handle is kept because DlgProcHook needs it to report the page's result.
    if (auto* record = reinterpret_cast<GUIPageRecord*>(entry.lParam)) record->pageHandle = handle;
    if (handle) ++added;
  }
  // The minus sign tells added pages from a sheet result: 3 accepted pages give -3.
  return static_cast<int16_t>(-added);
}

int16_t GCPSOSUI::Destroy(GUIHostData* host) {
  if (!host || host->size != sizeof(GUIHostData) || !host->moduleBlock) return 0;
  GUIData* data = host->moduleBlock;
  // The order matters: the modules clean up while the block and its entries still exist, the run
  // leaves the list before the entries go, as LiveRecord reads them, and the modules are unloaded
  // last.
  for (size_t index = 0; index < GetCount(); ++index) static_cast<void>(GetModule(index)->Destroy(data));
  RemoveRun(data);
  FreeEntries(data);
  Clear();
  FreeNames(data);
  delete data;
  host->moduleBlock = nullptr;
  return 0;
}

UINT GCPSOSUI::PropPageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  GUIPageRecord* record = page ? LiveRecord(page->lParam, nullptr) : nullptr;
  // Answering 0 to PSPCB_CREATE keeps the page from being created, so an unknown page does not
  // open.
  if (!record) return 0;
  if (message == PSPCB_CREATE) {
    record->created = 1;
    return 1;
  }
  if (message == PSPCB_RELEASE) {
    GUIData* data = record->data;
    if (data->hostBlock && data->settings != data->hostBlock->settings) data->hostBlock->settings = data->settings;
    record->released = 1;
  }
  return 0;
}

INT_PTR GCPSOSUI::DlgProcHook(HWND window, UINT message, WPARAM, LPARAM lParam, GUIData* data) {
  // The block is looked up before anything in it is read.
  GCPSOSUI* host = data ? HostOf(data) : nullptr;
  if (!host) return FALSE;
  auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(window, DWL_USER));
  // A page that keeps its entry only after the hook has run is known by the message itself.
  if (!page && message == WM_INITDIALOG) page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  GUIPageRecord* record = page ? LiveRecord(page->lParam, data) : nullptr;
  if (!record) return FALSE;
  GUIHostData* hostBlock = data->hostBlock;
  if (!hostBlock) return FALSE;
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    hostBlock->result = 1;
    if (hostBlock->addPage) {
      static_cast<void>(hostBlock->addPage(hostBlock->propertySheet, CPSFUNC_SET_RESULT, record->pageHandle, CPSUI_OK));
    }
    return FALSE;
  }
  if (message == WM_INITDIALOG) {
    if (!host->titleDone_) {
      // Set before the attempt, so a title that could not be extended is not tried again on later
      // pages.
      host->titleDone_ = true;
      host->AddTitleSuffix(window, data);
    }
    record->pageWindow = window;
  }
  return FALSE;
}

void GCPSOSUI::AddTitleSuffix(HWND page, GUIData* data) {
  if (!data->driverObject) return;
  RWWString path = static_cast<GDevice*>(data->driverObject)->GetFileNameAttribute();
  if (path.isNull()) return;
  HMODULE resources = LoadLibraryW(path.data());
  if (!resources) return;
  WCHAR suffix[kSheetTitlePartUnits + 1] = {0};
  INT length = LoadStringW(resources, kSheetTitleSuffixString, suffix, kSheetTitlePartUnits + 1);
  // LoadStringW has copied the text into suffix, so the library can go before the text is used.
  static_cast<void>(FreeLibrary(resources));
  HWND sheet = GetParent(page);
  if (length <= 0 || !sheet) return;
  WCHAR title[kSheetTitlePartUnits + 1] = {0};
  INT titleLength = GetWindowTextW(sheet, title, kSheetTitlePartUnits + 1);
  // Title and suffix are each cut to 80 characters, so with the separator the result has at most
  // 163.
  std::u16string text(title, titleLength > 0 ? size_t(titleLength) : 0);
  text += u" - ";
  text.append(suffix, size_t(length));
  static_cast<void>(SetWindowTextW(sheet, text.c_str()));
}
