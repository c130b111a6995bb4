// Dialogs from a module's templates: a modeless page inside its sheet, modal dialogs with
// their owner disabled, their WM_INITDIALOG, their posted messages and timers run by the
// modal loop, a second modal dialog opened from the first, EndDialog's result, and the
// failures that must leave no window behind and no loop spinning.
#include "os/win32/clock.h"
#include "os/win32/compstui.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"
#include "tests/support/dialog_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_fixture.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr UINT kOptionsDialog = 100;  // modal: a label, an edit, OK, Cancel and "More..."
constexpr UINT kMoreDialog = 200;     // modal, opened from the options dialog
constexpr UINT kPage = 300;           // a child page with a check box
constexpr UINT kBrokenDialog = 400;   // one control of a class nobody registered
constexpr UINT kSecondPage = 310;     // a check box and a button opening the options dialog
constexpr INT kOpenOptions = 312;
constexpr INT kMoreButton = 102;
constexpr UINT kPosted = WM_USER + 5;

ResourceBundle DialogResources() {
  ResourceBundle bundle;
  bundle.dialogs[kOptionsDialog] =
      Form(u"Options", WS_POPUP | WS_CAPTION, 8, 16, 200, 80,
           {Item(-1, u"Static", u"Name:", 0, 4, 4, 40, 8), Item(101, u"Edit", u"", WS_TABSTOP, 48, 4, 100, 12),
            Item(IDOK, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 60, 40, 14),
            Item(IDCANCEL, u"Button", u"Cancel", WS_TABSTOP, 48, 60, 40, 14),
            Item(kMoreButton, u"Button", u"More...", WS_TABSTOP, 92, 60, 40, 14)});
  bundle.dialogs[kMoreDialog] =
      Form(u"More", WS_POPUP | WS_CAPTION, 0, 0, 100, 40, {Item(IDOK, u"Button", u"OK", WS_TABSTOP, 4, 20, 40, 14)});
  bundle.dialogs[kPage] = Form(u"Page", WS_CHILD | WS_VISIBLE, 8, 16, 120, 40,
                               {Item(-1, u"Static", u"Text", 0, 4, 0, 40, 8),
                                Item(301, u"Button", u"Duplex", WS_TABSTOP | BS_AUTOCHECKBOX, 4, 8, 60, 16)});
  bundle.dialogs[kSecondPage] = Form(u"Layout", WS_CHILD, 0, 0, 160, 60,
                                     {Item(311, u"Button", u"Booklet", WS_TABSTOP | BS_AUTOCHECKBOX, 80, 30, 60, 16),
                                      Item(kOpenOptions, u"Button", u"Options...", WS_TABSTOP, 4, 24, 60, 14)});
  bundle.dialogs[kBrokenDialog] =
      Form(u"Broken", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40,
           {Item(1, u"Button", u"OK", 0, 4, 4, 40, 14), Item(2, u"NoSuchClass", u"", 0, 4, 20, 40, 14)});
  return bundle;
}

// What the dialog procedures below saw.
struct Seen {
  std::vector<UINT> messages;  // of the options dialog, from WM_INITDIALOG on
  LPARAM initParam = 0;
  HWND initFocus = nullptr;
  size_t controlsAtInit = 0;
  bool visibleAtInit = true;
  bool ownerEnabledAtInit = true;
  INT_PTR nestedResult = 0;
};

Seen& TheSeen() {
  static Seen seen;
  return seen;
}

size_t ChildCount(HWND window) {
  size_t count = 0;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

// The options dialog: lParam 99 ends it inside WM_INITDIALOG with 5; otherwise it posts itself
// a message and starts a 250 ms timer whose second tick ends it with 250.  OK ends it with 42,
// Cancel with IDCANCEL, "More..." opens the second dialog.
INT_PTR OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen& seen = TheSeen();
  // Of the commands, the clicks alone: the edit's focus notifications come and go.
  bool click = message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
  if (message == WM_INITDIALOG || message == kPosted || click || message == WM_TIMER) {
    seen.messages.push_back(message);
  }
  switch (message) {
    case WM_INITDIALOG:
      seen.initParam = lParam;
      seen.initFocus = reinterpret_cast<HWND>(wParam);
      seen.controlsAtInit = ChildCount(dialog);
      seen.visibleAtInit = IsWindowVisible(dialog) != FALSE;
      seen.ownerEnabledAtInit = IsWindowEnabled(GetWindow(dialog, GW_OWNER)) != FALSE;
      if (lParam == 99) {
        EndDialog(dialog, 5);
        return TRUE;
      }
      PostMessageW(dialog, kPosted, 0, 0);
      if (lParam == 250) SetTimer(dialog, 19283, 250, nullptr);
      return TRUE;
    case WM_TIMER: {
      static int ticks = 0;
      if (++ticks == 2) {
        ticks = 0;
        EndDialog(dialog, 250);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (!click) return FALSE;
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 42);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      if (LOWORD(wParam) == kMoreButton) {
        seen.nestedResult = DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(dialog, GWL_HINSTANCE)),
                                            MAKEINTRESOURCEW(kMoreDialog), dialog, OptionsProc, 100);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The page: records its WM_INITDIALOG and answers FALSE (it sets no focus).
INT_PTR PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen& seen = TheSeen();
  seen.messages.push_back(message);
  if (message != WM_INITDIALOG) return FALSE;
  seen.initParam = lParam;
  seen.initFocus = reinterpret_cast<HWND>(wParam);
  seen.controlsAtInit = ChildCount(dialog);
  seen.visibleAtInit = IsWindowVisible(dialog) != FALSE;
  return FALSE;
}

std::u16string Title(HWND window) {
  WCHAR text[64];
  GetWindowTextW(window, text, 64);
  return text;
}

void Click(HWND dialog, INT id) {
  HWND button = GetDlgItem(dialog, id);
  ASSERT_NE(button, nullptr);
  SendMessageW(button, BM_CLICK, 0, 0);
}

// The window calls made on one window: +1 enable, -1 disable, 10 + show command.
std::vector<INT> CallsOn(HWND window) {
  std::vector<INT> calls;
  for (const WindowCallRecord& call : UserHostWindowCalls()) {
    if (call.window == window) calls.push_back(call.show ? 10 + call.value : (call.value ? 1 : -1));
  }
  return calls;
}

class DialogsTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir("trvdialogs");
    std::vector<uint8_t> bytes = EncodeBundle(DialogResources());
    std::ofstream(folder_->File("DLGRES.DLL"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Win32HostAddModuleFolder(folder_->Path());
    module_ = LoadLibraryW(u"dlgres.dll");
  }
  static void TearDownTestSuite() {
    FreeLibrary(module_);
    delete folder_;
  }
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(module_, nullptr);
    TheSeen() = Seen();
  }
  void TearDown() override {
    Win32HostUseSystemClock();
    WindowTest::TearDown();
  }
  INT_PTR RunOptions(HWND parent, LPARAM initParam) {
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(kOptionsDialog), parent, OptionsProc, initParam);
  }

  static TempDir* folder_;
  static HMODULE module_;
};

TempDir* DialogsTest::folder_ = nullptr;
HMODULE DialogsTest::module_ = nullptr;

TEST_F(DialogsTest, APageIsAChildOfItsSheetWithItsControlsPlacedInDialogUnits) {
  HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(kPage), dialog, PageProc, 77);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), dialog);
  EXPECT_EQ(GetWindow(page, GW_OWNER), nullptr);
  // The procedure hears first of WM_INITDIALOG, when every control exists and the page is
  // not shown yet; the template's WS_VISIBLE shows it afterwards.
  ASSERT_FALSE(TheSeen().messages.empty());
  EXPECT_EQ(TheSeen().messages.front(), WM_INITDIALOG);
  EXPECT_EQ(TheSeen().initParam, 77);
  EXPECT_EQ(TheSeen().controlsAtInit, 2u);
  EXPECT_FALSE(TheSeen().visibleAtInit);
  EXPECT_TRUE(IsWindowVisible(page));
  HWND check = GetDlgItem(page, 301);
  EXPECT_EQ(TheSeen().initFocus, check) << "the first control with a tab stop";
  EXPECT_NE(GetFocus(), check) << "the page answered FALSE";
  EXPECT_EQ(GetDlgCtrlID(GetWindow(page, GW_CHILD)), -1);

  // 6 pixels per 4 units across, 13 per 8 down.
  RECT rect{};
  GetWindowRect(page, &rect);
  RECT sheet{};
  GetWindowRect(dialog, &sheet);
  EXPECT_EQ(rect.left - sheet.left, 12);
  EXPECT_EQ(rect.top - sheet.top, 26);
  EXPECT_EQ(rect.right - rect.left, 180);
  EXPECT_EQ(rect.bottom - rect.top, 65);
  GetWindowRect(check, &rect);
  EXPECT_EQ(rect.left - sheet.left, 12 + 6);
  EXPECT_EQ(rect.top - sheet.top, 26 + 13);
  EXPECT_EQ(rect.bottom - rect.top, 26);

  // The controls are the system's: a click ticks the check box.
  Click(page, 301);
  EXPECT_EQ(IsDlgButtonChecked(page, 301), BST_CHECKED);
  EXPECT_TRUE(EndDialog(page, 3));
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_TRUE(IsWindow(page)) << "a modeless dialog stays until it is destroyed";
}

TEST_F(DialogsTest, AModalDialogDisablesItsOwnerRunsItsPostedMessagesAndAnswersEndDialog) {
  // Opened from a control, the dialog is owned by the control's top-level window.
  HWND button = Control(u"Button", BS_PUSHBUTTON, 50);
  std::vector<HWND> idle;
  std::vector<UINT> seenBeforeIdle;
  bool ownerEnabledWhileRunning = true;
  bool visibleWhileRunning = false;
  UserHostOnModalIdle([&](HWND running) {
    idle.push_back(running);
    seenBeforeIdle = TheSeen().messages;
    ownerEnabledWhileRunning = IsWindowEnabled(dialog) != FALSE;
    visibleWhileRunning = IsWindowVisible(running) != FALSE;
    EXPECT_EQ(GetWindow(running, GW_OWNER), dialog);
    EXPECT_EQ(Title(running), u"Options");
    EXPECT_EQ(GetFocus(), GetDlgItem(running, 101)) << "WM_INITDIALOG answered TRUE";
    Click(running, IDOK);
    return true;
  });
  EXPECT_EQ(RunOptions(button, 1234), 42);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_FALSE(IsWindow(idle[0])) << "the dialog is destroyed";
  EXPECT_EQ(TheSeen().initParam, 1234);
  EXPECT_EQ(TheSeen().controlsAtInit, 5u);
  EXPECT_FALSE(TheSeen().visibleAtInit);
  EXPECT_FALSE(TheSeen().ownerEnabledAtInit);
  // The posted message ran before the loop found nothing to do and asked the host.
  EXPECT_EQ(seenBeforeIdle, (std::vector<UINT>{WM_INITDIALOG, kPosted}));
  EXPECT_EQ(TheSeen().messages, (std::vector<UINT>{WM_INITDIALOG, kPosted, WM_COMMAND}));
  EXPECT_FALSE(ownerEnabledWhileRunning);
  EXPECT_TRUE(visibleWhileRunning);
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(CallsOn(dialog), (std::vector<INT>{-1, 1}));
  EXPECT_EQ(CallsOn(idle[0]), (std::vector<INT>{10 + SW_SHOW, 10 + SW_HIDE}));
}

TEST_F(DialogsTest, ASecondModalDialogReturnsToTheFirst) {
  std::vector<std::u16string> idle;
  UserHostOnModalIdle([&](HWND running) {
    idle.push_back(Title(running));
    if (idle.size() == 1) {
      Click(running, kMoreButton);
    } else if (idle.size() == 2) {
      // The first dialog owns the second and is disabled under it, as is the sheet.
      HWND first = GetWindow(running, GW_OWNER);
      EXPECT_EQ(Title(first), u"Options");
      EXPECT_FALSE(IsWindowEnabled(first));
      EXPECT_FALSE(IsWindowEnabled(dialog));
      Click(running, IDOK);
    } else {
      EXPECT_TRUE(IsWindowEnabled(running));
      EXPECT_FALSE(IsWindowEnabled(dialog));
      Click(running, IDCANCEL);
    }
    return true;
  });
  EXPECT_EQ(RunOptions(dialog, 1), IDCANCEL);
  EXPECT_EQ(idle, (std::vector<std::u16string>{u"Options", u"More", u"Options"}));
  EXPECT_EQ(TheSeen().nestedResult, 42);
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(FindWindowW(u"#32770", u"More"), nullptr);
  EXPECT_EQ(FindWindowW(u"#32770", u"Options"), nullptr);
}

TEST_F(DialogsTest, TimersRunInTheModalLoopOnTheLayersClock) {
  Win32HostUseFakeClock(0);
  int waits = 0;
  UserHostOnModalIdle([&](HWND) {
    ++waits;
    Win32HostAdvanceClock(100);
    return true;
  });
  EXPECT_EQ(RunOptions(dialog, 250), 250);
  // Two ticks of 250 ms: the clock stood at 500 ms after the fifth wait.
  EXPECT_EQ(waits, 5);
  EXPECT_EQ(TheSeen().messages, (std::vector<UINT>{WM_INITDIALOG, kPosted, WM_TIMER, WM_TIMER}));
}

std::vector<std::string>& PaintLog() {
  static std::vector<std::string> log;
  return log;
}

// Notes each WM_PAINT of the dialog and leaves the painting to the dialog class.
INT_PTR PaintNotingProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_PAINT) PaintLog().push_back("paint");
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The host's actions come before repainting: a run of them that each invalidate the dialog
// costs one paint, given when something reads the pixels, when a dialog (a page) appears or
// when the host has nothing more to do; timers still run between the actions.
TEST_F(DialogsTest, TheHostsActionsComeBeforeRepaintingWhichWaitsForAReaderANewDialogOrTheEnd) {
  Win32HostUseFakeClock(0);
  PaintLog().clear();
  int step = 0;
  UserHostOnModalIdle([&](HWND running) {
    ++step;
    if (step == 1) SetTimer(running, 7, 10, nullptr);
    if (step == 3) {
      EXPECT_TRUE(UserHostPaintWindow(running));
      PaintLog().push_back("read");
      return true;
    }
    if (step == 7) return false;
    InvalidateRect(running, nullptr, TRUE);
    // A page appears in the dialog.
    if (step == 5) {
      EXPECT_NE(CreateDialogParamW(module_, MAKEINTRESOURCEW(kPage), running, PageProc, 0), nullptr);
    }
    Win32HostAdvanceClock(10);
    PaintLog().push_back("act " + std::to_string(step));
    return true;
  });
  EXPECT_EQ(DialogBoxParamW(
                module_, MAKEINTRESOURCEW(kMoreDialog), dialog,
                [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
                  if (message == WM_TIMER) PaintLog().push_back("timer");
                  return PaintNotingProc(window, message, wParam, lParam);
                },
                0),
            -1);
  // Shown before the first action, the dialog is painted before it; after the page appears,
  // painting comes before the timer again, as in any queue.
  EXPECT_EQ(PaintLog(), (std::vector<std::string>{"paint", "act 1", "timer", "act 2", "timer", "paint", "read", "act 4",
                                                  "timer", "act 5", "paint", "timer", "act 6", "timer", "paint"}));
}

TEST_F(DialogsTest, ADialogEndedByItsInitialisationIsNeverShown) {
  bool asked = false;
  UserHostOnModalIdle([&](HWND) { return asked = true; });
  EXPECT_EQ(RunOptions(dialog, 99), 5);
  EXPECT_FALSE(asked);
  for (const WindowCallRecord& call : UserHostWindowCalls()) {
    EXPECT_FALSE(call.show && call.value == SW_SHOW) << "shown";
  }
  EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST_F(DialogsTest, FailuresLeaveNoWindowAndNoLoopSpinning) {
  // A host with nothing more to do ends the dialog with -1 and gives the owner back.
  EXPECT_EQ(RunOptions(dialog, 1), -1);
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(FindWindowW(u"#32770", u"Options"), nullptr);
  UserHostOnModalIdle([](HWND) { return false; });
  EXPECT_EQ(RunOptions(dialog, 1), -1);
  TheSeen() = Seen();

  struct Case {
    const char* what;
    HINSTANCE module;
    UINT id;
    HWND parent;
    INT_PTR modal;
  };
  HWND gone = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const Case cases[] = {
      {"no such template", module_, 7, dialog, -1},
      {"a module without resources", nullptr, kOptionsDialog, dialog, -1},
      {"a control of an unknown class", module_, kBrokenDialog, dialog, -1},
      {"an owner that is no window", module_, kOptionsDialog, gone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DialogBoxParamW(c.module, MAKEINTRESOURCEW(c.id), c.parent, OptionsProc, 1), c.modal);
    EXPECT_EQ(CreateDialogParamW(c.module, MAKEINTRESOURCEW(c.id), c.parent, OptionsProc, 1), nullptr);
    EXPECT_TRUE(IsWindowEnabled(dialog));
  }
  // Only the fixture's dialog is left, with no child.
  EXPECT_EQ(FindWindowW(u"#32770", u"Broken"), nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(TheSeen().messages.empty()) << "no procedure ran";

  // EndDialog is for dialogs.
  HWND button = Control(u"Button", BS_PUSHBUTTON, 50);
  EXPECT_FALSE(EndDialog(button, 1));
  EXPECT_FALSE(EndDialog(gone, 1));
}

// ---------------------------------------------------------------------------------------------
// The common property-sheet host, with a sheet function and page procedures that log.

struct SheetRun {
  std::vector<std::string> events;
  HMODULE module = nullptr;
  HANDLE handle = nullptr;
  PFNCOMPROPSHEET function = nullptr;
  std::vector<LONG_PTR> pageHandles;  // of pages 1 and 2
  LONG initAnswer = 1;
  bool addPages = true;
  UINT createAnswer = 1;         // of page 2's PSPCB_CREATE
  LRESULT killActiveAnswer = 0;  // of page 1
  INT_PTR optionsResult = 0;
  HWND optionsOwner = nullptr;
};

SheetRun& TheRun() {
  static SheetRun run;
  return run;
}

void Log(const std::string& event) { TheRun().events.push_back(event); }

UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  std::string number = std::to_string(page->lParam);
  if (message == PSPCB_CREATE) {
    Log("create " + number);
    return page->lParam == 2 ? TheRun().createAnswer : 1;
  }
  if (message == PSPCB_RELEASE) Log("release " + number);
  return 0;
}

INT_PTR SheetPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  SheetRun& run = TheRun();
  if (message == WM_INITDIALOG) {
    SetWindowLongW(page, DWL_USER, lParam);
    Log("init " + std::to_string(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam));
    return TRUE;
  }
  auto* entry = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(page, DWL_USER));
  if (!entry) return FALSE;
  std::string number = std::to_string(entry->lParam);
  if (message == WM_NOTIFY) {
    const auto* notice = reinterpret_cast<const PSHNOTIFY*>(lParam);
    EXPECT_EQ(notice->hdr.hwndFrom, GetParent(page));
    LRESULT answer = 0;
    switch (notice->hdr.code) {
      case PSN_SETACTIVE:
        Log(number + " setactive");
        break;
      case PSN_KILLACTIVE:
        Log(number + " killactive");
        if (entry->lParam == 1) answer = run.killActiveAnswer;
        break;
      case PSN_APPLY:
        Log(number + " apply");
        run.function(run.handle, CPSFUNC_SET_RESULT, run.pageHandles[size_t(entry->lParam - 1)], CPSUI_OK);
        break;
      case PSN_RESET:
        Log(number + " reset");
        break;
      case PSN_HELP:
        Log(number + " help");
        break;
      default:
        Log(number + " other");
        break;
    }
    SetWindowLongW(page, DWL_MSGRESULT, answer);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kOpenOptions && HIWORD(wParam) == BN_CLICKED) {
    run.optionsResult = DialogBoxParamW(run.module, MAKEINTRESOURCEW(kOptionsDialog), page, OptionsProc, 1);
    Log("options " + std::to_string(run.optionsResult));
    return TRUE;
  }
  return FALSE;
}

PROPSHEETPAGEW PageEntry(HMODULE module, UINT templateId, LPARAM number) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USECALLBACK;
  page.hInstance = module;
  page.pszTemplate = MAKEINTRESOURCEW(templateId);
  page.pfnDlgProc = SheetPageProc;
  page.lParam = number;
  page.pfnCallback = PageCallback;
  return page;
}

LONG SheetUI(PROPSHEETUI_INFO* info, LPARAM lParam) {
  SheetRun& run = TheRun();
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      Log("INIT " + std::to_string(lParam));
      run.handle = info->hComPropSheet;
      run.function = info->pfnComPropSheet;
      if (!run.addPages) return run.initAnswer;
      PROPSHEETPAGEW first = PageEntry(run.module, kPage, 1);
      PROPSHEETPAGEW second = PageEntry(run.module, kSecondPage, 2);
      second.dwFlags |= PSP_USETITLE;
      second.pszTitle = u"Finishing";
      PROPSHEETPAGEW empty{};
      empty.dwSize = sizeof empty;
      for (PROPSHEETPAGEW* page : {&first, &second, &empty}) {
        LONG_PTR handle =
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(page), 0);
        if (page == &empty) {
          Log("empty " + std::to_string(handle));
        } else if (handle) {
          run.pageHandles.push_back(handle);
        }
      }
      return run.initAnswer;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      Log("GET_INFO_HEADER");
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      static WCHAR title[] = u"Corvane 9100";
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = title;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* outcome = reinterpret_cast<SETRESULT_INFO*>(lParam);
      Log("SET_RESULT " + std::to_string(outcome->Result));
      info->Result = ULONG_PTR(outcome->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      Log("DESTROY");
      return 1;
    default:
      return 0;
  }
}

class SheetTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    TheRun() = SheetRun();
    TheRun().module = module_;
  }
  // Runs the sheet with a host that plays the steps in order, one each time the loop idles.
  LONG Run(std::vector<std::function<void(HWND)>> steps, DWORD& result) {
    size_t next = 0;
    UserHostOnModalIdle([&](HWND running) {
      if (next == steps.size()) return false;
      steps[next++](running);
      return true;
    });
    result = 77;
    LONG status = CommonPropertySheetUIW(dialog, SheetUI, 500, &result);
    EXPECT_EQ(next, steps.size()) << "steps left";
    return status;
  }
  static std::function<void(HWND)> ClickOn(INT id) {
    return [id](HWND running) { Click(running, id); };
  }

  const std::vector<std::string> opening_{"INIT 500",        "create 1", "create 2",   "empty 0",
                                          "GET_INFO_HEADER", "init 1",   "1 setactive"};
};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST_F(SheetTest, OkAppliesEveryCreatedPageThenSetsTheResultAndReleasesThePages) {
  HWND sheet = nullptr;
  DWORD result = 0;
  LONG status = Run({[&](HWND running) {
                       sheet = running;
                       EXPECT_EQ(Title(running), u"Corvane 9100 Properties");
                       EXPECT_EQ(GetWindow(running, GW_OWNER), dialog);
                       EXPECT_FALSE(IsWindowEnabled(dialog));
                       EXPECT_EQ(Title(GetDlgItem(running, kSheetTabId)), u"Page");
                       EXPECT_EQ(Title(GetDlgItem(running, kSheetTabId + 1)), u"Finishing");
                       EXPECT_EQ(GetDlgItem(running, kSheetTabId + 2), nullptr);
                       Click(running, kSheetTabId + 1);
                     },
                     ClickOn(IDOK)},
                    result);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(result, DWORD(CPSUI_OK));
  EXPECT_EQ(TheRun().events, Joined(opening_, {"1 killactive", "init 2", "2 setactive", "2 killactive", "1 apply",
                                               "2 apply", "SET_RESULT 1", "release 1", "release 2", "DESTROY"}));
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_TRUE(IsWindowEnabled(dialog));
  // The handles lived as long as the sheet ran.
  EXPECT_EQ(TheRun().function(TheRun().handle, CPSFUNC_SET_RESULT, TheRun().pageHandles[0], CPSUI_OK), 0);
}

TEST_F(SheetTest, CancelAppliesNothingAndAPageNeverShownIsNeverMade) {
  DWORD result = 0;
  EXPECT_EQ(Run({ClickOn(IDCANCEL)}, result), 1);
  EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
  EXPECT_EQ(TheRun().events, Joined(opening_, {"1 reset", "SET_RESULT 0", "release 1", "release 2", "DESTROY"}));
}

TEST_F(SheetTest, HelpTabsThatRefuseToBeLeftAndAModalDialogFromAPage) {
  TheRun().killActiveAnswer = 1;
  DWORD result = 0;
  HWND sheet = nullptr;
  LONG status = Run({[&](HWND running) {
                       sheet = running;
                       Click(running, IDHELP);
                       Click(running, kSheetTabId + 1);  // page 1 refuses to be left
                       EXPECT_FALSE(SendMessageW(running, PSM_SETCURSEL, 1, 0));
                       TheRun().killActiveAnswer = 0;
                       EXPECT_TRUE(SendMessageW(running, PSM_SETCURSEL, 1, 0));
                       EXPECT_FALSE(SendMessageW(running, PSM_SETCURSEL, 2, 0));
                       HWND second = GetParent(GetFocus());
                       EXPECT_EQ(GetParent(second), running);
                       EXPECT_TRUE(IsWindowVisible(second));
                       // Placed below the tabs, its size from its template.
                       RECT rect{};
                       GetClientRect(second, &rect);
                       EXPECT_EQ(rect.right, 240);
                       EXPECT_EQ(rect.bottom, 98);
                       Click(second, kOpenOptions);
                     },
                     [&](HWND running) {
                       // The page's dialog is owned by the sheet, disabled under it.
                       EXPECT_EQ(Title(running), u"Options");
                       TheRun().optionsOwner = GetWindow(running, GW_OWNER);
                       EXPECT_FALSE(IsWindowEnabled(TheRun().optionsOwner));
                       Click(running, IDOK);
                     },
                     [&](HWND running) {
                       EXPECT_EQ(running, sheet);
                       EXPECT_TRUE(IsWindowEnabled(running));
                       Click(running, IDCANCEL);
                     }},
                    result);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(TheRun().optionsOwner, sheet);
  EXPECT_EQ(TheRun().events, Joined(opening_, {"1 help", "1 killactive", "1 killactive", "1 killactive", "init 2",
                                               "2 setactive", "options 42", "1 reset", "2 reset", "SET_RESULT 0",
                                               "release 1", "release 2", "DESTROY"}));
}

TEST_F(SheetTest, FailuresStillEndWithDestroy) {
  struct Case {
    const char* what;
    LONG initAnswer;
    bool addPages;
    LONG status;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"initialisation fails",
       0,
       true,
       ERR_CPSUI_INIT_FAILED,
       {"INIT 500", "create 1", "create 2", "empty 0", "release 1", "release 2", "DESTROY"}},
      {"no page added", 1, false, ERR_CPSUI_NO_PAGE, {"INIT 500", "DESTROY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TheRun() = SheetRun();
    TheRun().module = module_;
    TheRun().initAnswer = c.initAnswer;
    TheRun().addPages = c.addPages;
    DWORD result = 0;
    EXPECT_EQ(Run({}, result), c.status);
    EXPECT_EQ(TheRun().events, c.events);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), nullptr) << "no sheet window left";
  }
  EXPECT_EQ(CommonPropertySheetUIW(dialog, nullptr, 0, nullptr), ERR_CPSUI_INIT_FAILED);
}

TEST_F(SheetTest, APageRefusedByItsCreateCallbackIsNeitherShownNorReleased) {
  TheRun().createAnswer = 0;
  DWORD result = 0;
  EXPECT_EQ(Run({[](HWND running) {
                  EXPECT_EQ(GetDlgItem(running, kSheetTabId + 1), nullptr);
                  Click(running, IDOK);
                }},
                result),
            1);
  EXPECT_EQ(result, DWORD(CPSUI_OK));
  EXPECT_EQ(TheRun().events, (std::vector<std::string>{"INIT 500", "create 1", "create 2", "empty 0", "GET_INFO_HEADER",
                                                       "init 1", "1 setactive", "1 killactive", "1 apply",
                                                       "SET_RESULT 1", "release 1", "DESTROY"}));
}

// How many pixels of the rectangle of a PNG file are black.
TEST_F(SheetTest, SnapshotsOfEachTabShowThatPagesTickOnly) {
  TempDir out("trvsheetpng");
  const std::string first = out.File("first.png"), second = out.File("second.png");
  DWORD result = 0;
  Run({[&](HWND running) {
        CheckDlgButton(GetParent(GetFocus()), 301, BST_CHECKED);
        EXPECT_TRUE(UserHostSnapshot(running, first.c_str()));
        Click(running, kSheetTabId + 1);
        CheckDlgButton(GetParent(GetFocus()), 311, BST_CHECKED);
        // Any window of the sheet gives the whole sheet.
        EXPECT_TRUE(UserHostSnapshot(GetFocus(), second.c_str()));
        Click(running, IDCANCEL);
      }},
      result);
  // The largest page, 160 by 60 units, is 240 by 98 pixels, below tabs 20 high between
  // margins of 6, above buttons 23 high.
  for (const std::string& path : {first, second}) {
    SIZE size = PngSize(path);
    EXPECT_EQ(size.cx, 6 + 240 + 6);
    EXPECT_EQ(size.cy, 32 + 98 + 6 + 23 + 6);
  }
  // The pages lie at (6, 32).  The first page's box: 4, 8 units (6, 13 pixels) and 26 high,
  // its 13-pixel box centred, the mark 3 pixels inside.  The second's: 80, 30 units (120, 49).
  const RECT firstMark{6 + 6 + 3, 32 + 13 + 6 + 3, 6 + 6 + 10, 32 + 13 + 6 + 10};
  const RECT secondMark{6 + 120 + 3, 32 + 49 + 6 + 3, 6 + 120 + 10, 32 + 49 + 6 + 10};
  EXPECT_EQ(BlackPixels(first, firstMark), 49);
  EXPECT_EQ(BlackPixels(first, secondMark), 0);
  EXPECT_EQ(BlackPixels(second, secondMark), 49);
  EXPECT_EQ(BlackPixels(second, firstMark), 0);
  EXPECT_FALSE(UserHostSnapshot(GetFocus(), (out.Path() + "/gone.png").c_str()));
}

}  // namespace
