// The dialog base: message routing to wrappers, update brackets and context help.
#include "ui/pages/framework/dialog.h"

#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/wrapper.h"

namespace {

// One entry with a real help id is enough; 0 and -1 count as no topic. The list must end with
// control id 0, or the loop runs past it.
bool HasHelpTopic(const GWrapper& wrapper) {
  for (const GControlEntry* entry = wrapper.GetControlList(); entry->controlId != 0; ++entry) {
    if (entry->helpId != 0 && entry->helpId != -1) return true;
  }
  return false;
}

HWND AsWindow(WPARAM value) { return reinterpret_cast<HWND>(value); }
HWND AsWindow(LPARAM value) { return reinterpret_cast<HWND>(value); }

}  // namespace

GDialog::GDialog(GUIContext* context, uint16_t dialogId, uint16_t helpId)
    : context_(context), dialogId_(dialogId), helpId_(helpId) {
  if (context_ != nullptr) helpFile_ = context_->GetHelpFilePath();
}

GDialog::~GDialog() {
  // The dialog owns its wrappers from AddWrapper on, so each must be allocated with new and added
  // only once.
  for (GWrapper* wrapper : wrappers_) delete wrapper;
}

// The order of adding is also the order of attaching, refreshing and searching: when two wrappers
// own the same window, the first one added gets its messages.
void GDialog::AddWrapper(GWrapper* wrapper) {
  if (wrapper != nullptr) wrappers_.push_back(wrapper);
}

// Each wrapper is attached before its own refresh, but wrappers added later are not attached yet
// at that point.
void GDialog::InitWrappers() {
  for (GWrapper* wrapper : wrappers_) {
    wrapper->Attach(window_);
    wrapper->Refresh(0);
  }
}

void GDialog::RefreshWrappers(int force) {
  for (GWrapper* wrapper : wrappers_) wrapper->Refresh(force);
}

int GDialog::BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  context_->BeginUpdate(window_);
  int changed = 0;
  // The |= calls every wrapper even after one has reported a change; a short-circuiting || would
  // skip the rest.
  for (GWrapper* wrapper : wrappers_) changed |= wrapper->OnMessage(message, wParam, lParam);
  EndMessage(changed);
  return changed;
}

int GDialog::RouteToWindow(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  context_->BeginUpdate(window_);
  GWrapper* owner = FindWrapperByWindow(control);
  // A window without an owner still passes through the bracket, so EndMessage can carry out a
  // pending full refresh.
  int changed = owner != nullptr ? owner->OnMessage(message, wParam, lParam) : 0;
  EndMessage(changed);
  return changed;
}

int GDialog::RouteToControl(int controlId, UINT message, WPARAM wParam, LPARAM lParam) {
  return RouteToWindow(GetDlgItem(window_, controlId), message, wParam, lParam);
}

void GDialog::ShowHelpTopic() { WinHelpA(window_, helpFile_.data(), HELP_CONTEXT, helpId_); }

INT_PTR GDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The wrappers need their window first. The propagation then works out the constraint
      // levels, and the forced refresh shows the controls with them.
      InitWrappers();
      context_->PropagateChanges(1);
      RefreshWrappers(1);
      return 1;
    case WM_COMMAND:
    case WM_DRAWITEM:
      // Both messages carry the control id in the low word of wParam; for WM_COMMAND the high word
      // is the notification code.
      if (LOWORD(wParam) == kHelpButtonId) {
        ShowHelpTopic();
        return 0;
      }
      RouteToControl(LOWORD(wParam), message, wParam, lParam);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr) return 0;
      switch (header->code) {
        case UDN_DELTAPOS:
          RouteToControl(INT(wParam), message, wParam, lParam);
          return 0;
        case PSN_HELP:
          ShowHelpTopic();
          return 1;
        case PSN_KILLACTIVE:
        case PSN_RESET:
          BroadcastMessage(message, wParam, lParam);
          return 0;
        case PSN_SETACTIVE:
          // Runs at each activation, so the controls show the settings as they stand after other
          // pages were in front.
          context_->PropagateChanges(1);
          RefreshWrappers(1);
          return 0;
        default:
          return 0;
      }
    }
    case WM_SETCURSOR: {
      // Only a cursor: no update bracket, nothing can change.
      GWrapper* owner = FindWrapperByWindow(AsWindow(wParam));
      return owner != nullptr ? owner->OnMessage(message, wParam, lParam) : 0;
    }
    case WM_VKEYTOITEM:
      BroadcastMessage(message, wParam, lParam);
      // Tells the list box that the key is fully handled and it should do nothing itself, whatever
      // the wrappers returned.
      return -2;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info != nullptr) ShowHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP);
      return 0;
    }
    case WM_CONTEXTMENU:
      // A control without a help topic may have a menu of its own.
      if (!ShowHelp(AsWindow(wParam), HELP_CONTEXTMENU)) RouteToWindow(AsWindow(wParam), message, wParam, lParam);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // For a scroll bar or similar control, lParam is its window handle, while wParam holds the
      // scroll code and position.
      RouteToWindow(AsWindow(lParam), message, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      // The coordinates are signed and relative to the dialog's client area, as
      // ChildWindowFromPoint expects. It returns the dialog itself for a point outside every
      // child, hence the second test below. The message is passed on with its coordinates still
      // relative to the dialog, not to the child.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HWND child = ChildWindowFromPoint(window_, point);
      if (child != nullptr && child != window_) RouteToWindow(child, message, wParam, lParam);
      return 0;
    }
    default:
      return 0;
  }
}

// A result of 0 means that no help was shown, which lets WM_CONTEXTMENU go on to the control's
// wrapper.
int GDialog::ShowHelp(HWND control, UINT command) {
  GWrapper* wrapper = FindHelpWrapper(control);
  if (wrapper == nullptr) return 0;
  // The control list is the {control id, help id} array, ended by a 0 id, that WinHelp takes.
  WinHelpA(control, helpFile_.data(), command, reinterpret_cast<ULONG_PTR>(wrapper->GetControlList()));
  return 1;
}

GWrapper* GDialog::FindWrapperByWindow(HWND control) const {
  for (GWrapper* wrapper : wrappers_) {
    if (wrapper->OwnsWindow(control)) return wrapper;
  }
  return nullptr;
}

// Goes on past an owner without a help topic, so a later wrapper that owns the same control can
// still supply one.
GWrapper* GDialog::FindHelpWrapper(HWND control) const {
  for (GWrapper* wrapper : wrappers_) {
    if (wrapper->OwnsWindow(control) && HasHelpTopic(*wrapper)) return wrapper;
  }
  return nullptr;
}

void GDialog::EndMessage(int changed) {
  if (changed != 0) {
    // The flag is read again for the refresh, so a value set during the propagation counts as
    // well. With no change and the flag at 0, neither step runs. The flag is cleared last, so a
    // request lasts for one message only.
    context_->PropagateChanges(context_->GetRefreshAll());
    RefreshWrappers(context_->GetRefreshAll());
  } else if (context_->GetRefreshAll() == 1) {
    context_->PropagateChanges(1);
    RefreshWrappers(1);
  }
  context_->EndUpdate();
  context_->SetRefreshAll(0);
}
