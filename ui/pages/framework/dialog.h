// The base of every tab page and every modal dialog of the UI module: a dialog template, the
// wrappers of its controls and the UI context.  It turns window messages into wrapper calls,
// brackets each handled message in an update of the context, lets the constraints propagate
// afterwards and refreshes the wrappers, and answers context help.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/win32/user.h"

#include <cstdint>
#include <vector>

class GUIContext;
class GWrapper;

// The Help button of pages and dialogs.
constexpr INT kHelpButtonId = 9;

class GDialog {
 public:
  // Takes the help file path from the context now.
  GDialog(GUIContext* context, uint16_t dialogId, uint16_t helpId);
  GDialog(const GDialog&) = delete;
  GDialog& operator=(const GDialog&) = delete;
  // Deletes the wrappers.
  virtual ~GDialog();

  // The dialog owns the wrapper; wrappers get messages in the order they were added.
  virtual void AddWrapper(GWrapper* wrapper);
  // Attaches every wrapper to the window and refreshes it.
  virtual void InitWrappers();
  virtual void RefreshWrappers(int force);
  // Every wrapper gets the message inside one update; the page refreshes when any answers
  // non-zero.
  virtual int BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The first wrapper owning the control window gets the message inside one update.
  virtual int RouteToWindow(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int RouteToControl(int controlId, UINT message, WPARAM wParam, LPARAM lParam);
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual HWND GetWindow() const { return window_; }
  // Hands WinHelp the {control id, help id} list of the wrapper that has help for the control;
  // 0 when none has.
  virtual int ShowHelp(HWND control, UINT command);
  virtual GWrapper* FindWrapperByWindow(HWND control) const;
  // The first wrapper owning the control that has some entry with a help topic.
  virtual GWrapper* FindHelpWrapper(HWND control) const;
  virtual void SetWindow(HWND window) { window_ = window; }
  // Closes the update bracket of a message: propagates and refreshes when the message changed
  // something or a refresh of everything was asked for.
  virtual void EndMessage(int changed);

  GUIContext* GetContext() const { return context_; }
  uint16_t GetDialogId() const { return dialogId_; }
  uint16_t GetHelpId() const { return helpId_; }
  const RWCString& GetHelpFile() const { return helpFile_; }
  const std::vector<GWrapper*>& GetWrappers() const { return wrappers_; }

 private:
  void ShowHelpTopic();

  GUIContext* context_;
  uint16_t dialogId_;
  uint16_t helpId_;
  HWND window_ = nullptr;
  RWCString helpFile_;
  std::vector<GWrapper*> wrappers_;
};
