// A UI script played end to end through a property sheet of two pages: a modal dialog opened
// from a page and a second one opened from it, the fake clock's timers, a message box by string
// id, the tabs, snapshots of each tab and OK; a dialog that browses for font files through the
// file dialog; and runs that a script error stops.
#include "os/win32/ui_script_player.h"
#include "os/win32/clock.h"
#include "os/win32/commdlg.h"
#include "os/win32/compstui.h"
#include "os/win32/files.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"
#include "tests/support/dialog_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_fixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Plays UI scripts against real modal dialogs and checks the order of what happened in them. The
// dialogs and strings are encoded into a module file that is loaded once for the suite; the dialog
// procedures write an event for each step of interest into one shared run record. A test reads its
// script, installs a player, then opens a sheet or dialog whose modal loop plays the script and
// returns when the last window closes. After that, the player's Finish tells whether the script
// was played to its end or which line stopped it.
constexpr UINT kBasicsPage = 600, kFinishingPage = 610, kOptionsDialog = 700, kMoreDialog = 800;
constexpr INT kDuplex = 601, kOpenOptions = 602, kName = 603, kCheck = 604, kBooklet = 611;
constexpr INT kOptionsName = 701, kMore = 702;
constexpr UINT kCaptionString = 5100, kConflictString = 5301;
constexpr UINT kAddDialog = 900;
constexpr INT kBrowse = 901, kLocation = 905;

// Builds the templates and strings that the suite writes to its module file. Duplex on the first
// page and Booklet on the second lie at places where the other page has no control, so a snapshot
// of one page can be checked for the absence of the other's mark.
ResourceBundle Resources() {
  ResourceBundle bundle;
  bundle.strings[kCaptionString] = u"Incompatible Options";
  bundle.strings[kConflictString] = u"Booklet printing needs duplex.";
  bundle.dialogs[kBasicsPage] = Form(u"Basics", WS_CHILD, 160, 70,
                                     {Item(kDuplex, u"Button", u"Duplex", WS_TABSTOP | BS_AUTOCHECKBOX, 4, 8, 60, 16),
                                      Item(kOpenOptions, u"Button", u"Options...", WS_TABSTOP, 4, 30, 60, 14),
                                      Item(kName, u"Edit", u"", WS_TABSTOP, 80, 8, 40, 12),
                                      Item(kCheck, u"Button", u"Check", WS_TABSTOP, 4, 50, 60, 14)});
  bundle.dialogs[kFinishingPage] =
      Form(u"Finishing", WS_CHILD, 160, 60,
           {Item(kBooklet, u"Button", u"Booklet", WS_TABSTOP | BS_AUTOCHECKBOX, 80, 30, 60, 16)});
  bundle.dialogs[kOptionsDialog] = Form(u"Options", WS_POPUP | WS_CAPTION, 140, 60,
                                        {Item(kOptionsName, u"Edit", u"", WS_TABSTOP, 4, 4, 80, 12),
                                         Item(IDOK, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 40, 40, 14),
                                         Item(IDCANCEL, u"Button", u"Cancel", WS_TABSTOP, 48, 40, 40, 14),
                                         Item(kMore, u"Button", u"More...", WS_TABSTOP, 92, 40, 40, 14)});
  bundle.dialogs[kAddDialog] = Form(u"Add Font DIMM", WS_POPUP | WS_CAPTION, 160, 60,
                                    {Item(kLocation, u"Static", u"A:\\", 0, 4, 4, 150, 8),
                                     Item(kBrowse, u"Button", u"Browse...", WS_TABSTOP, 4, 20, 50, 14),
                                     Item(IDOK, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 40, 40, 14),
                                     Item(IDCANCEL, u"Button", u"Cancel", WS_TABSTOP, 48, 40, 40, 14)});
  bundle.dialogs[kMoreDialog] =
      Form(u"More", WS_POPUP | WS_CAPTION, 100, 40, {Item(IDOK, u"Button", u"OK", WS_TABSTOP, 4, 20, 40, 14)});
  return bundle;
}

// What the callbacks share during one run: the event log, the module for templates and strings,
// and the sheet's handle and function, which a page needs to report its result. Page number n has
// its handle at pages[n - 1].
struct SheetRun {
  std::vector<std::string> events;
  HMODULE module = nullptr;
  HANDLE sheet = nullptr;
  PFNCOMPROPSHEET function = nullptr;
  std::vector<LONG_PTR> pages;
};

// One record for the whole process, since the dialog procedures and SheetUI are plain functions
// and reach no fixture. It has to be reset between runs, or events and page handles pile up.
SheetRun& TheRun() {
  static SheetRun run;
  return run;
}

void Log(const std::string& event) { TheRun().events.push_back(event); }

// Cuts each UTF-16 unit down to one char, which keeps the text whole for ASCII only; the texts
// logged here are ASCII.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::u16string String(UINT id) {
  WCHAR buffer[128];
  // A missing string gives length 0 or less and so an empty result; a longer one is cut to what
  // fits in 128 units.
  INT length = LoadStringW(TheRun().module, id, buffer, 128);
  return std::u16string(buffer, size_t(length > 0 ? length : 0));
}

// More: OK ends it with 8.
INT_PTR MoreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The 8 given to EndDialog becomes the return value of the DialogBoxParamW call in OptionsProc,
  // which logs it as "more 8".
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) EndDialog(dialog, 8);
  return message == WM_INITDIALOG;
}

// Options: a 250 ms timer ticks once; OK ends it with 7, Cancel with IDCANCEL; More... opens More.
INT_PTR OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The script's wait of 300 ms carries the fake clock past 250, which makes the timer due.
      SetTimer(dialog, 1, 250, nullptr);
      return TRUE;
    case WM_TIMER:
      // A timer goes on firing until it is killed; without this a longer wait would log more than
      // one tick.
      KillTimer(dialog, 1);
      Log("tick");
      return TRUE;
    case WM_COMMAND:
      // The edit field's notifications arrive as WM_COMMAND too; this lets button clicks through
      // and leaves the rest unhandled.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        WCHAR text[32];
        // The text is read while the dialog still exists, before EndDialog closes it.
        GetDlgItemTextW(dialog, kOptionsName, text, 32);
        Log("typed " + Narrow(text));
        EndDialog(dialog, 7);
      }
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      if (LOWORD(wParam) == kMore) {
        // The call returns when More has closed, so its entry is written after whatever happened
        // inside, and Options is then active again for the script's next action.
        Log("more " +
            std::to_string(DialogBoxParamW(TheRun().module, MAKEINTRESOURCEW(kMoreDialog), dialog, MoreProc, 0)));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Keeps the page's own structure with the window, so that later messages can tell which page
    // they belong to: lParam in it is 1 or 2, as SheetUI numbered them.
    SetWindowLongW(page, DWL_USER, lParam);
    Log("init " + std::to_string(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam));
    return TRUE;
  }
  auto* entry = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(page, DWL_USER));
  // Messages that come before WM_INITDIALOG find no structure stored yet and are left to the
  // default handling.
  if (!entry) return FALSE;
  std::string number = std::to_string(entry->lParam);
  if (message == WM_NOTIFY) {
    INT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == PSN_SETACTIVE) Log(number + " setactive");
    if (code == PSN_KILLACTIVE) Log(number + " killactive");
    if (code == PSN_APPLY) {
      Log(number + " apply");
      // The page reports its result under its own handle: page 1 uses pages[0]. CPSUI_OK is the 1
      // that SheetUI then logs as "SET_RESULT 1".
      TheRun().function(TheRun().sheet, CPSFUNC_SET_RESULT, TheRun().pages[size_t(entry->lParam - 1)], CPSUI_OK);
    }
    // Returning TRUE only says that the notification was handled; the answer itself is read from
    // DWL_MSGRESULT. Zero lets the page be left and the apply go through.
    SetWindowLongW(page, DWL_MSGRESULT, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Tested ahead of the BN_CLICKED filter, which would drop it. It shows that a scripted click
  // moves the focus first: "stored Draft" is logged before Options opens.
  if (LOWORD(wParam) == kName && HIWORD(wParam) == EN_KILLFOCUS) {
    WCHAR text[32];
    GetDlgItemTextW(page, kName, text, 32);
    Log("stored " + Narrow(text));
  }
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (LOWORD(wParam) == kOpenOptions) {
    // Logged after the dialog has closed, so "options 7" follows everything that Options and More
    // logged. A script error ends the dialog with -1 and gives "options -1".
    Log("options " +
        std::to_string(DialogBoxParamW(TheRun().module, MAKEINTRESOURCEW(kOptionsDialog), page, OptionsProc, 0)));
  }
  if (LOWORD(wParam) == kCheck) {
    // The script has queued its answer before this click; cancel comes back as IDCANCEL and is
    // logged as "box 2".
    Log("box " + std::to_string(MessageBoxW(page, String(kConflictString).c_str(), String(kCaptionString).c_str(),
                                            MB_OKCANCEL | MB_ICONEXCLAMATION)));
  }
  return TRUE;
}

// The folder the add dialog's browsing starts in.
std::u16string& StartFolder() {
  static std::u16string folder;
  return folder;
}

// Add Font DIMM: Browse... asks for font files as the Font DIMM dialog does and logs what came
// back; OK ends it with IDOK.
INT_PTR AddProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  // Both buttons end the dialog with their own id, so the caller can tell OK from Cancel.
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
  if (LOWORD(wParam) != kBrowse) return TRUE;
  // Pairs of a label and its patterns, each closed by a null; the literal's own null at the end
  // makes the double null that closes the list. Filter indexes count pairs from 1, so filter=3 in
  // a script means the PCM pair.
  static const char16_t filters[] =
      u"Font Files (*.pfm; *.pcm; *.qxd)\0*.pfm;*.pcm;*.qxd\0PFM Files (*.pfm)\0*.pfm\0PCM Files (*.pcm)\0*.pcm\0"
      u"QX Font Data Files (*.qxd)\0*.qxd\0";
  // Filled with nulls, so the dialog starts with no file name proposed. The size passed below
  // counts UTF-16 units, not bytes.
  std::u16string buffer(1024, u'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = &buffer[0];
  ofn.nMaxFile = 1024;
  // The pointer goes into a static string, which outlives the call.
  ofn.lpstrInitialDir = StartFolder().c_str();
  ofn.lpstrTitle = u"Font DIMM Files";
  // Together, the explorer and multiple selection flags choose the null-separated result that is
  // taken apart below.
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) {
    // A cancelled dialog also returns FALSE but leaves the error at 0, hence "none 0" in the
    // expected events.
    Log("none " + std::to_string(CommDlgExtendedError()));
    return TRUE;
  }
  // Several files: the folder, then the names; one: its full path.
  std::u16string first(buffer.c_str());
  std::string entry = "filter " + std::to_string(ofn.nFilterIndex) + ":";
  if (first == StartFolder()) {
    // nFileOffset points behind the folder's null at the first name. Each step jumps over a name
    // and its null, and an empty name ends the list: folder, a.pfm, b.pfm gives " a.pfm b.pfm".
    for (const char16_t* name = &buffer[ofn.nFileOffset]; *name; name += std::char_traits<char16_t>::length(name) + 1) {
      entry += " " + Narrow(name);
    }
  } else {
    // For one file the offset points into the full path, right behind the last separator. Joining
    // the folder and that name again must give the same path; if not, "elsewhere" is logged.
    std::u16string name = first.substr(ofn.nFileOffset);
    entry += first == StartFolder() + u"/" + name ? " path of " + Narrow(name) : " elsewhere";
  }
  Log(entry);
  return TRUE;
}

// The sheet calls this with one reason after another. INIT keeps the handle and function and adds
// the pages, the header call names the sheet, SET_RESULT carries the outcome to the caller, and
// DESTROY is the last event of a run.
LONG SheetUI(PROPSHEETUI_INFO* info, LPARAM lParam) {
  SheetRun& run = TheRun();
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      run.sheet = info->hComPropSheet;
      run.function = info->pfnComPropSheet;
      for (UINT id : {kBasicsPage, kFinishingPage}) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = run.module;
        page.pszTemplate = MAKEINTRESOURCEW(id);
        page.pfnDlgProc = PageProc;
        // The size before the push gives the pages the numbers 1 and 2, which the event texts and
        // the index in PageProc build on.
        page.lParam = LPARAM(run.pages.size() + 1);
        run.pages.push_back(
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
      }
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      // Static because the sheet uses the pointer after this function has returned.
      static WCHAR title[] = u"Corvane 9100";
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      // PSUIHDRF_PROPTITLE makes the window title "Corvane 9100 Properties", the text that the
      // script errors quote.
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = title;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      Log("SET_RESULT " + std::to_string(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result));
      // Passed on through info, the result reaches the variable given to CommonPropertySheetUIW
      // and ends up in Outcome::result.
      info->Result = ULONG_PTR(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      Log("DESTROY");
      return 1;
    default:
      return 0;
  }
}

// How many pixels of the rectangle of a PNG file are black; -1 when it does not read.
class UiScriptPlayerTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir("trvuiscript");
    // The order matters: the stream is a temporary, so the file is closed and complete by the end
    // of its statement; the folder is then made known and the module loaded from it by name.
    std::vector<uint8_t> bytes = EncodeBundle(Resources());
    std::ofstream(folder_->File("SCRIPTUI.DLL"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Win32HostAddModuleFolder(folder_->Path());
    module_ = LoadLibraryW(u"scriptui.dll");
  }
  static void TearDownTestSuite() {
    // The module is let go before the folder with its file is deleted.
    FreeLibrary(module_);
    delete folder_;
  }
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(module_, nullptr);
    // The fresh record clears the module handle too, so it is put back right after.
    TheRun() = SheetRun();
    TheRun().module = module_;
    // Starting from 0 makes GetTickCount equal to the time that the script itself has waited.
    Win32HostUseFakeClock(0);
  }
  void TearDown() override {
    Win32HostUseSystemClock();
    WindowTest::TearDown();
  }
  // Runs the sheet under the script; the sheet's status, the result it reported and what the
  // player made of the run.
  struct Outcome {
    LONG status = 0;
    DWORD result = 0;
    bool played = false;
    UiScriptError error;
  };
  Outcome RunSheet(const std::string& text, const std::string& snapshots = ".") {
    std::vector<UiAction> actions;
    Outcome outcome;
    // A script that does not read marks the test as failed but does not stop it, since this
    // function has an outcome to return.
    EXPECT_TRUE(ReadUiScript(text, &actions, &outcome.error)) << DescribeUiScriptError(outcome.error);
    UiScriptPlayer player(std::move(actions), UiScriptPlayer::Options{module_, snapshots});
    // Has to come before the sheet opens. The next call returns only when the sheet has closed, so
    // the script is played from inside it.
    player.Install();
    outcome.status = CommonPropertySheetUIW(dialog, SheetUI, 0, &outcome.result);
    outcome.played = player.Finish(&outcome.error);
    return outcome;
  }

  // Shared by the tests of the suite: set up once, while windows and the run record are renewed
  // for each test.
  static TempDir* folder_;
  static HMODULE module_;
};

TempDir* UiScriptPlayerTest::folder_ = nullptr;
HMODULE UiScriptPlayerTest::module_ = nullptr;

TEST_F(UiScriptPlayerTest, AScriptDrivesASheetItsDialogsAndItsTabsToOk) {
  TempDir pictures("trvuiscriptpng");
  Outcome outcome = RunSheet(
      "click 601                 # Duplex\n"
      "type 603 \"Draft\"\n"
      "click 602                 # Options..., which the focus leaving the name tells first\n"
      "type 701 \"abc\"\n"
      "wait 300\n"
      "click 702                 # More..., from Options\n"
      "ok                        # More ends with 8, back in Options\n"
      "ok                        # Options ends with 7\n"
      "expect-box 5301 answer=cancel\n"
      "click 604\n"
      "tab \"Finishing\"\n"
      "click 611\n"
      "snapshot \"finishing.png\"\n"
      "tab 1\n"
      "snapshot \"basics.png\"\n"
      "ok\n",
      pictures.Path());
  EXPECT_TRUE(outcome.played) << DescribeUiScriptError(outcome.error);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.result, DWORD(CPSUI_OK));
  // Page 2 logs "init 2" only when its tab is first chosen, after page 1 agreed to be left. OK
  // then leaves the active page 1 and applies both pages before one result is reported.
  EXPECT_EQ(TheRun().events,
            (std::vector<std::string>{"init 1", "1 setactive", "stored Draft", "tick", "more 8", "typed abc",
                                      "options 7", "box 2", "1 killactive", "init 2", "2 setactive", "2 killactive",
                                      "1 setactive", "1 killactive", "1 apply", "2 apply", "SET_RESULT 1", "DESTROY"}));
  EXPECT_EQ(GetTickCount(), 300u);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Incompatible Options");
  // The owner was disabled while the sheet was modal and must be usable again.
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), nullptr) << "no window left";

  // Both pictures have the sheet's size: the largest page, 160 by 70 units, is 240 by 114
  // pixels, between margins of 6, below tabs 20 high and above buttons 23 high.
  const std::string basics = pictures.File("basics.png"), finishing = pictures.File("finishing.png");
  for (const std::string& path : {basics, finishing}) {
    SIZE size = PngSize(path);
    // That is 252 by 181 pixels for both files, although the Finishing page is 60 units high and
    // not 70: the larger page sets the size.
    EXPECT_EQ(size.cx, 6 + 240 + 6);
    EXPECT_EQ(size.cy, 32 + 114 + 6 + 23 + 6);
  }
  // The pages lie at (6, 32).  Duplex at 4, 8 units is at (6, 13), 26 pixels high, its 13-pixel
  // box centred and the mark 3 pixels inside; Booklet at 80, 30 units is at (120, 49).
  const RECT duplexMark{6 + 6 + 3, 32 + 13 + 6 + 3, 6 + 6 + 10, 32 + 13 + 6 + 10};
  const RECT bookletMark{6 + 120 + 3, 32 + 49 + 6 + 3, 6 + 120 + 10, 32 + 49 + 6 + 10};
  // The mark area is 7 by 7 pixels: x from 15 to 22 and y from 54 to 61, the right and bottom
  // edges not counted. A set box fills it with 49 black pixels.
  EXPECT_EQ(BlackPixels(basics, duplexMark), 49);
  EXPECT_EQ(BlackPixels(basics, bookletMark), 0);
  EXPECT_EQ(BlackPixels(finishing, bookletMark), 49);
  EXPECT_EQ(BlackPixels(finishing, duplexMark), 0);
}

TEST_F(UiScriptPlayerTest, AScriptErrorEndsEveryOpenDialogAndNamesItsLine) {
  struct Case {
    std::string script;
    LONG status;
    int line;
    std::string message;
    std::vector<std::string> events;
  };
  // What a sheet logs when it is closed without OK before any other tab was opened: one page made,
  // result 0, no apply.
  const std::vector<std::string> cancelled{"init 1", "1 setactive", "SET_RESULT 0", "DESTROY"};
  const Case cases[] = {
      {"click 611", 1, 1, "no visible control 611 in \"Corvane 9100 Properties\"", cancelled},
      // Inside the Options dialog: it ends with -1, and so does the sheet.
      {"click 602\nclick 9999",
       1,
       2,
       "no visible control 9999 in \"Options\"",
       {"init 1", "1 setactive", "options -1", "SET_RESULT 0", "DESTROY"}},
      {"click 601", 1, 0, "the script ended while \"Corvane 9100 Properties\" was still open", cancelled},
      {"cancel\nclick 601", 1, 2, "every dialog had closed before this action", cancelled},
      {"expect-box 5100\nok",
       1,
       1,
       "the message box expected here was never shown",
       {"init 1", "1 setactive", "1 killactive", "1 apply", "SET_RESULT 1", "DESTROY"}},
      {"snapshot \"x.png\"", 1, 1, "cannot write the snapshot", cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TheRun() = SheetRun();
    TheRun().module = module_;
    // The snapshot folder does not exist, which makes the snapshot case fail; the other cases take
    // no picture.
    Outcome outcome = RunSheet(c.script, folder_->File("missing"));
    EXPECT_FALSE(outcome.played);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.error.line, c.line);
    EXPECT_NE(outcome.error.message.find(c.message), std::string::npos) << outcome.error.message;
    EXPECT_EQ(TheRun().events, c.events);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), nullptr) << "no window left";
    UserHostReset();
    // Called by hand, because gtest runs it once for the test while each case needs a new owner
    // dialog, an empty record and the clock at 0.
    SetUp();
  }
}

// Adds a folder of font files to the suite's module and dialogs. The script answers the file
// dialogs that AddProc opens, and the log shows what the caller got back.
class UiScriptFileDialogTest : public UiScriptPlayerTest {
 protected:
  void SetUp() override {
    UiScriptPlayerTest::SetUp();
    for (const char* name : {"a.pfm", "b.pfm", "c.pcm", "hidden.pfm"}) std::ofstream(fonts_.File(name)) << "font";
    StartFolder() = std::u16string(fonts_.Path().begin(), fonts_.Path().end());
    std::u16string hidden = StartFolder() + u"/hidden.pfm";
    // The file exists like the other three, so the attribute alone is what keeps the dialog from
    // offering it.
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  // Runs the add dialog under the script.
  INT_PTR RunAdd(const std::string& text, UiScriptError* error, bool* played) {
    std::vector<UiAction> actions;
    EXPECT_TRUE(ReadUiScript(text, &actions, error)) << DescribeUiScriptError(*error);
    UiScriptPlayer player(std::move(actions), UiScriptPlayer::Options{module_, "."});
    // As with the sheet, the player has to be in place before the modal call that plays the
    // script.
    player.Install();
    INT_PTR result = DialogBoxParamW(module_, MAKEINTRESOURCEW(kAddDialog), dialog, AddProc, 0);
    *played = player.Finish(error);
    return result;
  }

  TempDir fonts_{"trvuiscriptfonts"};
};

TEST_F(UiScriptFileDialogTest, TheScriptAnswersEachFileDialogWithFilesOrCancel) {
  UiScriptError error;
  bool played = false;
  // Each answer stands before the click that opens its dialog, because that click does not return
  // until the file dialog has been answered.
  INT_PTR result = RunAdd(
      "file-dialog \"a.pfm\" \"b.pfm\"\n"
      "click 901\n"
      "file-dialog \"c.pcm\" filter=3\n"
      "click 901\n"
      "file-dialog cancel\n"
      "click 901\n"
      "ok\n",
      &error, &played);
  EXPECT_TRUE(played) << DescribeUiScriptError(error);
  EXPECT_EQ(result, IDOK);
  // Two names come back as a list under the default first filter, one name as a full path under
  // filter 3, and the cancelled dialog as error 0.
  EXPECT_EQ(TheRun().events, (std::vector<std::string>{"filter 1: a.pfm b.pfm", "filter 3: path of c.pcm", "none 0"}));
  EXPECT_EQ(UserHostPendingFileDialogAnswers(), 0u);
}

TEST_F(UiScriptFileDialogTest, AFileDialogTheScriptDidNotAnswerWellStopsTheRun) {
  struct Case {
    std::string script;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"file-dialog \"hidden.pfm\"\nclick 901", 1,
       "the file dialog \"Font DIMM Files\" cannot give this answer: the dialog does not offer hidden.pfm"},
      {"click 901\nok", 1, "a file dialog nobody expected: \"Font DIMM Files\""},
      {"file-dialog \"a.pfm\"\nok", 1, "the file dialog expected here was never shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    UiScriptError error;
    // Starts as true, so the false expected below must come from the player.
    bool played = true;
    RunAdd(c.script, &error, &played);
    EXPECT_FALSE(played);
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    // The third case leaves its answer unused; dropping what is queued keeps one case from feeding
    // the next.
    UserHostResetFileDialogs();
  }
}

}  // namespace
