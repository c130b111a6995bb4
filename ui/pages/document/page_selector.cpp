// The Paper tab's page selector and the window table of its subclassed strip buttons.
#include "ui/pages/document/page_selector.h"

#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Strip buttons to their wrappers.  Sheets of several printers may run on several threads of
// one process, so the table is locked.
class StripTable {
 public:
  static constexpr size_t kBuckets = 64;

  // A window has at most one entry: adding it again replaces the wrapper in place, so Find cannot
  // return an older one.
  void Add(HWND window, GDiffFirstTabsWrapper* wrapper) {
    std::lock_guard<std::mutex> hold(lock_);
    auto& bucket = buckets_[Bucket(window)];
    for (auto& entry : bucket) {
      if (entry.first != window) continue;
      entry.second = wrapper;
      return;
    }
    bucket.emplace_back(window, wrapper);
  }
  // Removes the entry only while it still names the wrapper: a new window may have taken the
  // handle of a destroyed one.
  void Remove(HWND window, const GDiffFirstTabsWrapper* wrapper) {
    std::lock_guard<std::mutex> hold(lock_);
    auto& bucket = buckets_[Bucket(window)];
    for (size_t i = 0; i < bucket.size(); ++i) {
      // A null wrapper matches whatever the window is registered with. TabProc uses that when the
      // window is destroyed, while the wrapper's own calls pass themselves.
      if (bucket[i].first != window || (wrapper && bucket[i].second != wrapper)) continue;
      bucket.erase(bucket.begin() + std::ptrdiff_t(i));
      return;
    }
  }
  GDiffFirstTabsWrapper* Find(HWND window) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& entry : buckets_[Bucket(window)]) {
      if (entry.first == window) return entry.second;
    }
    return nullptr;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock_);
    size_t count = 0;
    for (const auto& bucket : buckets_) count += bucket.size();
    return count;
  }

 private:
  // Folding higher bits in spreads handles whose low six bits are equal. For 0x10040 the plain
  // remainder would be 0; with the two shifts the value becomes 0x10451 and the bucket 17.
  static size_t Bucket(HWND window) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(window);
    return size_t((value ^ (value >> 6) ^ (value >> 12)) % kBuckets);
  }

  std::mutex lock_;
  std::vector<std::pair<HWND, GDiffFirstTabsWrapper*>> buckets_[kBuckets];
};

// Made when the library loads and emptied when it unloads.
StripTable gStrips;
// The button class's own procedure, which TabProc calls first.
WNDPROC gButtonProc = nullptr;

constexpr int16_t kBackCoverNone = 0;

// The order matters: InitControls takes the strip's button as control 0. The zero entry ends the
// list.
const GControlEntry kSelectorControls[] = {
    {kPageSelectorControl, 0}, {kSelectorFrameControl, 0}, {kSelectorPageFrameControl, 0}, {0, 0}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// GDiffFirstTabsFeature

GDiffFirstTabsFeature::GDiffFirstTabsFeature(GUIContext* context)
    : GSettingFeature(context, UIStateKey(kUIStatePageSelector)), pageCount_(kDefaultSelectorPageCount) {
  // A job without the page count keeps the default of 2. Only a count of exactly 3 makes Fill add
  // the back cover tab.
  int16_t count = kDefaultSelectorPageCount;
  if (context->GetSettingsCursor().GetValue(keys::pages::kSelectorPages, &count)) pageCount_ = count;
}

int GDiffFirstTabsFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The first page's setting counts as a change of the selector because it decides which tabs the
  // strip has.
  return settings.IsChanged(keys::job::kOwnFirstPageSource) || settings.IsChanged(GetKey()) ? 1 : 0;
}

// The page is written to the UI state, not to the job's settings, and GetValue reads it from
// there.
int GDiffFirstTabsFeature::SetValue(int16_t value) {
  return GetContext()->GetUIStateCursor().SetValue(GetKey(), value);
}

int16_t GDiffFirstTabsFeature::GetValue() {
  GAttributeCursor state = GetContext()->GetUIStateCursor();
  int16_t page = 0;
  // The added value is the same 0 that is returned, so the first caller and later ones agree.
  if (!state.GetValue(GetKey(), &page)) state.AddValue(0, GetKey());
  return page;
}

int GDiffFirstTabsFeature::IsDifferentFirstPage() {
  int16_t different = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::job::kOwnFirstPageSource, &different);
  return different == 1 ? 1 : 0;
}

// Settings without a back cover item are left untouched. Otherwise the mode goes to 0, and the
// source is copied only if the first page has one.
void GDiffFirstTabsFeature::ResetBackCover() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  if (!settings.Exists(keys::pages::kBackCover)) return;
  settings.SetValue(keys::pages::kBackCover, kBackCoverNone);
  int16_t first = 0;
  if (settings.GetValue(keys::job::kSource, &first)) settings.SetValue(keys::pages::kBackCoverSource, first);
}

// ---------------------------------------------------------------------------------------------
// GDiffFirstTabsWrapper

GDiffFirstTabsWrapper::GDiffFirstTabsWrapper(GDiffFirstTabsFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), pageCount_(feature->GetPageCount()) {}

GDiffFirstTabsWrapper::~GDiffFirstTabsWrapper() {
  // Takes the wrapper out of the table so that messages still reaching the button no longer find
  // it. The button stays subclassed and works on through the class procedure.
  if (stripWindow_ != nullptr) gStrips.Remove(stripWindow_, this);
}

GDiffFirstTabsFeature* GDiffFirstTabsWrapper::Feature() const {
  return static_cast<GDiffFirstTabsFeature*>(GetFeature());
}

size_t GDiffFirstTabsWrapper::CountRegisteredStrips() { return gStrips.Count(); }

void GDiffFirstTabsWrapper::InitControls() {
  strip_.Init(GetWindow(), int16_t(kPageSelectorControl));
  strip_.AddTab(ResourceString(kAllPagesText));
  // A second attach may bring a different button, so the entry of the old one goes before
  // stripWindow_ is overwritten.
  if (stripWindow_ != nullptr) gStrips.Remove(stripWindow_, this);
  stripWindow_ = ControlWindow(0);
  if (stripWindow_ == nullptr) return;
  // The entry is made before the procedure is swapped, so TabProc finds the wrapper from its first
  // message on.
  gStrips.Add(stripWindow_, this);
  // Subclassed once: a second attach must not make TabProc its own predecessor.
  if (GetWindowLongW(stripWindow_, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&TabProc)) return;
  LONG_PTR previous = SetWindowLongW(stripWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TabProc));
  // Only the first predecessor is kept, which holds as long as the strip buttons share one window
  // class.
  if (gButtonProc == nullptr) gButtonProc = reinterpret_cast<WNDPROC>(previous);
}

void GDiffFirstTabsWrapper::Invalidate() const {
  if (stripWindow_ != nullptr) InvalidateRect(stripWindow_, nullptr, FALSE);
}

void GDiffFirstTabsWrapper::Fill() {
  while (strip_.GetCount() > 1) strip_.RemoveTab(int16_t(strip_.GetCount() - 1));
  // By now only tab 0 is left. It is renamed below rather than removed, so the strip has a tab
  // throughout.
  GDiffFirstTabsFeature* feature = Feature();
  if (!feature->IsDifferentFirstPage()) {
    strip_.SetTabText(0, ResourceString(kAllPagesText));
    // Only the user's turning the first page's own paper off takes the back cover with it: a
    // back cover the settings came with stays when the tab is merely shown.
    if (feature->GetContext()->GetSettingsCursor().IsChanged(keys::job::kOwnFirstPageSource)) {
      feature->ResetBackCover();
    }
    return;
  }
  strip_.AddTab(ResourceString(kOtherPagesText));
  if (pageCount_ == 3) strip_.AddTab(ResourceString(kBackCoverText));
  strip_.SetTabText(0, ResourceString(kFirstPageText));
  // The stored page is selected last because its tab, such as 1 or 2, must exist first.
  strip_.Select(feature->GetValue());
}

void GDiffFirstTabsWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  Fill();
  Invalidate();
}

// Writes only a real difference, so storing an unchanged page does not touch the UI state.
void GDiffFirstTabsWrapper::Store() {
  if (strip_.GetSelection() != Feature()->GetValue()) Feature()->SetValue(strip_.GetSelection());
}

// The selector is always there and only moves between pages, which even a read-only sheet may
// look at; its two frames stay hidden as the template has them.
void GDiffFirstTabsWrapper::UpdateState() {}

int GDiffFirstTabsWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      hasFocus_ = message == WM_SETFOCUS ? 1 : 0;
      Invalidate();
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (LOWORD(wParam) != kPageSelectorControl || item == nullptr) return 0;
      // The system's structure is left as it is; the copy gets its focus bit from hasFocus_, which
      // follows the focus messages TabProc passes on.
      DRAWITEMSTRUCT drawn = *item;
      drawn.itemState = hasFocus_ ? (drawn.itemState | ODS_FOCUS) : (drawn.itemState & ~ODS_FOCUS);
      strip_.DrawItem(drawn, 1);
      // The arrow keys move the strip's selection in TabProc without storing it. The difference is
      // noticed here, at the next drawing, stored, and reported with 1. After that both values
      // agree, so further drawings return 0.
      if (strip_.GetSelection() == Feature()->GetValue()) return 0;
      Store();
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != kPageSelectorControl || HIWORD(wParam) != BN_CLICKED) return 0;
      // The hit test must run before the comparison, which reads the selection the click may have
      // moved. A click on the tab already shown reports no change.
      strip_.HitTest();
      if (strip_.GetSelection() == Feature()->GetValue()) return 0;
      Store();
      return 1;
    default:
      return 0;
  }
}

LRESULT GDiffFirstTabsWrapper::TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The button handles every message first, and its result is what the cases below return. Only
  // WM_GETDLGCODE adds a bit to it.
  LRESULT result = gButtonProc ? CallWindowProcW(gButtonProc, window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return result | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      // The window may have no entry, for example once its wrapper is gone; the key then has no
      // effect on a strip.
      if (GDiffFirstTabsWrapper* wrapper = gStrips.Find(window)) {
        if (wParam == VK_LEFT) wrapper->strip_.Previous();
        if (wParam == VK_RIGHT) wrapper->strip_.Next();
      }
      return result;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (GDiffFirstTabsWrapper* wrapper = gStrips.Find(window)) wrapper->OnMessage(message, wParam, lParam);
      return result;
    case WM_NCDESTROY:
      // The window's last message, so the handle leaves the table before the system can give it to
      // a new window. No wrapper is named because the entry must go whichever one it holds.
      gStrips.Remove(window, nullptr);
      return result;
    default:
      return result;
  }
}

GDiffFirstTabsWrapper* NewPageSelectorWrapper(GUIContext& context) {
  return new GDiffFirstTabsWrapper(new GDiffFirstTabsFeature(&context), kSelectorControls);
}
