// The small modal dialog that asks for a name (a Quick Set's): a prompt, an edit, OK and
// Cancel; OK stays disabled until the name holds more than spaces.
#pragma once

#include "os/kit/rwwstring.h"
#include "os/win32/user.h"

constexpr UINT kGetStringDialogId = 11511;
constexpr INT kGetStringPromptId = 11513;
constexpr INT kGetStringEditId = 11514;

class GGetStringDialog {
 public:
  GGetStringDialog(HWND owner, UINT promptId) : owner_(owner), promptId_(promptId) {}
  virtual ~GGetStringDialog() = default;

  // Shows the dialog modally; answers its result (IDOK, IDCANCEL, or -1 when it could not be
  // shown).  The text typed is kept for OK and Cancel alike.
  INT_PTR Run();
  // The most characters the name may have; the edit takes no more and the text is cut there.
  // 0 (the default): the edit's own limit.
  void SetLimit(size_t characters) { limit_ = characters; }
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
  const RWWString& GetText() const { return text_; }

  static INT_PTR GetStrDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // 1 and the edit's text, 0 when it cannot be read.
  int ReadEdit(RWWString& text) const;

  HWND owner_;
  HWND window_ = nullptr;
  RWWString text_;
  UINT promptId_;
  size_t limit_ = 0;
};
