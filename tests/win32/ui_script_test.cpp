// The UI script: what its reader makes of good lines and which line it blames in bad ones, and
// every action as the messages that the dialog and its controls receive, in order.
#include "os/win32/ui_script.h"
#include "os/win32/clock.h"
#include "os/win32/ui_script_player.h"
#include "tests/win32/window_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Tests the script language in two halves. The first feeds text to the reader and checks the
// action records it makes, or the line and message of its refusal. The second plays scripts
// against a dialog whose procedure and controls write what they receive into one log, so that the
// order between parent and control can be compared. There, scripts are read, handed to a player
// and stepped by hand; the dialog's state carries over from one case to the next. Read is for
// scripts that must be good.
std::vector<UiAction> Read(const std::string& text) {
  std::vector<UiAction> actions;
  UiScriptError error;
  EXPECT_TRUE(ReadUiScript(text, &actions, &error)) << DescribeUiScriptError(error);
  return actions;
}

TEST(UiScriptReaderTest, ReadsEveryActionWithItsArguments) {
  std::vector<UiAction> actions = Read(
      "# the Basics tab\n"
      "click 1033\n"
      "select 2011 \"A4 \\\"small\\\"\"   # a comment after the line\n"
      "select 2011 data=-23\n"
      "select 2012 text=Letter\n"
      "type 1021 \"\xC3\xA9t\xC3\xA9\"\r\n"
      "leave 1021\n"
      "spin 1022 -2\n"
      "scroll 6023 page 3\n"
      "scroll 6023 thumb 250\n"
      "key 7105 pagedown\n"
      "key 7105 13\n"
      "point 0 40 30\n"
      "click-at 2021 85 110\n"
      "draw 1070\n"
      "wait 250\n"
      "expect-box 5100 answer=yes\n"
      "expect-box text=\"Done\"\n"
      "file-dialog \"a.pfm\" b.pfm folder=\"/fonts\" filter=2\n"
      "file-dialog cancel\n"
      "file-dialog \"cancel\"\n"
      "tab 2\n"
      "tab \"Finishing\"\n"
      "ok\n"
      "cancel\n"
      "snapshot \"basics-1.png\"\n");
  ASSERT_EQ(actions.size(), 25u);
  EXPECT_EQ(actions[0].line, 2);
  EXPECT_EQ(actions[0].kind, UiActionKind::kClick);
  EXPECT_EQ(actions[0].control, 1033);
  EXPECT_EQ(actions[1].text, u"A4 \"small\"");
  // An item is chosen by its text or, with data=, by the number attached to it; byData tells which
  // of the two fields counts.
  EXPECT_FALSE(actions[1].byData);
  EXPECT_TRUE(actions[2].byData);
  EXPECT_EQ(actions[2].number, -23);
  EXPECT_EQ(actions[3].text, u"Letter");
  EXPECT_EQ(actions[4].text, u"\u00e9t\u00e9") << "UTF-8 in, UTF-16 out; the CR of a CRLF line dropped";
  EXPECT_EQ(actions[5].kind, UiActionKind::kLeave);
  EXPECT_EQ(actions[6].number, -2);
  EXPECT_EQ(actions[7].scroll, UiScrollKind::kPage);
  EXPECT_EQ(actions[7].number, 3);
  EXPECT_EQ(actions[8].scroll, UiScrollKind::kThumb);
  EXPECT_EQ(actions[8].number, 250);
  EXPECT_EQ(actions[9].number, 0x22);
  // Key names are turned into virtual key codes, pagedown into 0x22; a plain number is taken as
  // the code itself.
  EXPECT_EQ(actions[10].number, 13);
  EXPECT_EQ(actions[11].kind, UiActionKind::kPoint);
  // Control 0 stands for the dialog itself.
  EXPECT_EQ(actions[11].control, 0);
  EXPECT_EQ(actions[11].x, 40);
  EXPECT_EQ(actions[11].y, 30);
  EXPECT_EQ(actions[12].kind, UiActionKind::kClickAt);
  EXPECT_EQ(actions[13].kind, UiActionKind::kDraw);
  EXPECT_EQ(actions[14].number, 250);
  EXPECT_EQ(actions[15].number, 5100);
  EXPECT_EQ(actions[15].answer, IDYES);
  EXPECT_EQ(actions[16].text, u"Done");
  // Without answer= the box is answered with OK.
  EXPECT_EQ(actions[16].answer, IDOK);
  EXPECT_EQ(actions[17].kind, UiActionKind::kFileDialog);
  EXPECT_FALSE(actions[17].cancel);
  EXPECT_EQ(actions[17].names, (std::vector<std::u16string>{u"a.pfm", u"b.pfm"}));
  EXPECT_EQ(actions[17].folder, u"/fonts");
  EXPECT_EQ(actions[17].number, 2);
  EXPECT_TRUE(actions[18].cancel);
  EXPECT_FALSE(actions[19].cancel) << "a file named cancel is quoted";
  EXPECT_EQ(actions[19].names, std::vector<std::u16string>{u"cancel"});
  // Without filter= the number stays 0, which no script can ask for, since filters begin at 1.
  EXPECT_EQ(actions[19].number, 0);
  EXPECT_EQ(actions[20].number, 2);
  // An unquoted number picks a tab by position, a quoted string by its title.
  EXPECT_TRUE(actions[21].byTitle);
  EXPECT_EQ(actions[21].text, u"Finishing");
  EXPECT_EQ(actions[22].kind, UiActionKind::kOk);
  EXPECT_EQ(actions[23].kind, UiActionKind::kCancel);
  EXPECT_EQ(actions[24].text, u"basics-1.png");
  EXPECT_EQ(actions[24].line, 26);
}

// The help lists exactly the actions the reader takes: each listed word reads (perhaps asking
// for arguments, never "unknown"), and a word not listed is unknown.
TEST(UiScriptReaderTest, TheHelpListsEveryActionTheReaderTakes) {
  const std::string help = UiScriptHelp();
  const size_t start = help.find("Actions:\n");
  ASSERT_NE(start, std::string::npos) << help;
  std::vector<std::string> words;
  // Starts on the line after the heading.
  size_t at = help.find('\n', start) + 1;
  while (at < help.size()) {
    const size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    at = end + 1;
    // An action's line is indented by exactly two spaces; deeper lines continue the one above. A
    // word with no space behind it, with nothing following on its line, runs to the line's end,
    // because substr cuts an oversized count.
    if (line.rfind("  ", 0) == 0 && line[2] != ' ') words.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // The order is compared too, so a new action has to be added at its place in the help.
  const std::vector<std::string> expected = {
      "click",    "check", "set",  "select",       "type",       "leave",       "spin", "scroll", "key",    "point",
      "click-at", "draw",  "wait", "answer-boxes", "expect-box", "file-dialog", "tab",  "ok",     "cancel", "snapshot"};
  EXPECT_EQ(words, expected);
  for (const std::string& word : words) {
    std::vector<UiAction> actions;
    UiScriptError error;
    // Some actions, such as ok, read without arguments and others fail for want of them. Both show
    // that the word is known; only the "unknown action" message would not.
    if (!ReadUiScript(word + "\n", &actions, &error)) {
      EXPECT_EQ(error.message.find("unknown action"), std::string::npos) << word << ": " << error.message;
    }
  }
  std::vector<UiAction> actions;
  UiScriptError error;
  EXPECT_FALSE(ReadUiScript("press 1001\n", &actions, &error));
  EXPECT_NE(error.message.find("unknown action 'press'"), std::string::npos) << error.message;
}

TEST(UiScriptReaderTest, MalformedScriptsStopAtTheirLineBeforeAnythingIsPlayed) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"ok\n\n# fine so far\nfrobnicate 1", 4, "unknown action 'frobnicate'"},
      {"click", 1, "click needs a control id"},
      {"click abc", 1, "a control id must be an integer, not 'abc'"},
      {"click 65536", 1, "a control id is out of range (0 to 65535)"},
      {"click -1", 1, "out of range"},
      {"click 99999999999999999999999", 1, "must be an integer"},
      {"click 1 2", 1, "too many arguments for click"},
      {"click 1 x=2", 1, "unknown argument 'x' for click"},
      {"click 1 x=2 x=3", 1, "argument x is given twice"},
      {"click =5", 1, "'=' without an argument name"},
      {"click 5\"a\"", 1, "a quote inside a word"},
      {"click 5 data=", 1, "argument data has no value"},
      {"click 5\x01", 1, "a control character"},
      {"x=1", 1, "a line must begin with an action"},
      {"\"click\" 5", 1, "a line must begin with an action"},
      {"select 5", 1, "select needs an item's text or data=, one of them"},
      {"select 5 \"a\" data=1", 1, "one of them"},
      {"select 5 \"a\" text=b", 1, "select takes the item's text once"},
      {"select 5 data=zz", 1, "data must be an integer"},
      {"type 5", 1, "type needs the text to type"},
      {"type 5 \"abc", 1, "unterminated quoted string"},
      {"type 5 \"a\\q\"", 1, "unknown escape \\q"},
      {"type 5 \"\\x4\"", 1, "\\x needs two hex digits"},
      {"type 5 \"a\"b", 1, "arguments must be separated by spaces"},
      {"spin 5 0", 1, "other than 0"},
      {"spin 5 101", 1, "out of range (-100 to 100)"},
      {"scroll 5 sideways 1", 1, "scroll by line, page or thumb, not 'sideways'"},
      {"scroll 5 line", 1, "scroll needs a number of clicks"},
      {"scroll 5 page 0", 1, "other than 0"},
      {"key 5 hyper", 1, "unknown key 'hyper'"},
      {"key 5 \"up\"", 1, "unknown key 'up'"},
      {"key 5 255", 1, "a key is out of range (1 to 254)"},
      {"point 5 1", 1, "point needs y"},
      {"click-at 5 1 40000", 1, "y is out of range"},
      {"wait -1", 1, "a time in milliseconds is out of range"},
      {"expect-box", 1, "expect-box needs a string id or text=, one of them"},
      {"expect-box 5 text=\"a\"", 1, "one of them"},
      {"expect-box 5 answer=maybe", 1, "unknown answer 'maybe'"},
      {"expect-box text=\"\"", 1, "a text that is not empty"},
      {"file-dialog", 1, "file-dialog needs the names of the files chosen, or cancel"},
      {"file-dialog folder=/x", 1, "file-dialog needs the names of the files chosen, or cancel"},
      {"file-dialog \"fonts/a.pfm\"", 1, "a file is named without its folder, not 'fonts/a.pfm'"},
      {"file-dialog \"..\"", 1, "a file is named without its folder"},
      {"file-dialog \"a\\x01\"", 1, "a file is named without its folder"},
      {"file-dialog a.pfm filter=0", 1, "filter is out of range (1 to 100)"},
      {"file-dialog cancel a.pfm", 1, "too many arguments for file-dialog"},
      {"file-dialog cancel filter=1", 1, "unknown argument 'filter' for file-dialog"},
      {"tab", 1, "tab needs a tab's number or title"},
      {"tab 0", 1, "a tab's number is out of range (1 to 256)"},
      {"tab Finishing", 1, "a tab's number must be an integer"},
      {"snapshot \"../x.png\"", 1, "plain file name"},
      {"snapshot \"/tmp/x.png\"", 1, "plain file name"},
      {"snapshot \".png\"", 1, "plain file name"},
      {"snapshot \"a.bmp\"", 1, "plain file name"},
      {"snapshot", 1, "snapshot needs a file name"},
      {"ok now", 1, "too many arguments for ok"},
      {"cancel\nok\ncancel 3", 3, "too many arguments for cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with one action in it, so that the empty vector expected below proves that the reader
    // cleared it.
    std::vector<UiAction> actions{UiAction{}};
    UiScriptError error;
    EXPECT_FALSE(ReadUiScript(c.text, &actions, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_TRUE(actions.empty()) << "nothing to play";
    EXPECT_EQ(DescribeUiScriptError(error), "line " + std::to_string(c.line) + ": " + error.message);
  }
}

// ---------------------------------------------------------------------------------------------
// Each action against a dialog of the system's controls: what the dialog procedure and the
// controls hear, in one log in the order it happened.

constexpr INT kButton = 501, kCheck = 502, kEdit = 503, kNumber = 504, kCombo = 505, kList = 506, kMulti = 507,
              kUpDown = 508, kScrollBar = 509, kPicture = 510, kDisabled = 511, kAsking = 512;

// Shared by the dialog procedure and the controls' procedure, which puts both in one sequence.
// Tests clear it before each script.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The dialog itself has the id 0, which is how "setcursor 0" means the pointer reached the dialog
// and not a control.
std::string IdOf(HWND window) { return std::to_string(GetDlgCtrlID(window)); }

// Reads the coordinates as signed 16-bit values.
std::string Xy(LPARAM lParam) {
  return std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam));
}

INT_PTR LoggingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Log().push_back("command " + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
      // The box opens while the click is still being handled. The script's answer has to be
      // waiting by then, and "box" is logged right after the command that caused it.
      if (LOWORD(wParam) == kAsking && HIWORD(wParam) == BN_CLICKED) {
        Log().push_back("box " + std::to_string(MessageBoxW(nullptr, u"Really?", u"Question", MB_YESNO)));
      }
      return TRUE;
    case WM_NOTIFY: {
      // Among these controls the up-down is the one that notifies this way, so the structure is
      // taken to be NMUPDOWN.
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
      Log().push_back("notify " + std::to_string(change->hdr.idFrom) + "/" + std::to_string(change->hdr.code) +
                      " delta " + std::to_string(change->iDelta));
      // TRUE means handled. The control's answer would be in DWL_MSGRESULT, which stays untouched,
      // so the step goes through: the spin case sees 5 become 6.
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The low word is the scroll code and the high word the position, cast to SHORT so that a
      // negative one would keep its sign.
      Log().push_back(std::string(message == WM_HSCROLL ? "hscroll " : "vscroll ") +
                      IdOf(reinterpret_cast<HWND>(lParam)) + " " + std::to_string(LOWORD(wParam)) + " " +
                      std::to_string(SHORT(HIWORD(wParam))));
      return TRUE;
    case WM_SETCURSOR:
      Log().push_back("setcursor " + IdOf(reinterpret_cast<HWND>(wParam)));
      // FALSE lets the normal cursor handling go on; the message is just noted.
      return FALSE;
    case WM_DRAWITEM:
      Log().push_back("drawitem " + std::to_string(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

// The messages of a user's hand that reach a control, before the control's own procedure.
LRESULT LoggingControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages missing from this table pass through unlogged. The combo box and the list box have
  // different messages for choosing an item but share one word, as the id before it tells them
  // apart.
  static const std::map<UINT, std::string> names = {
      {WM_MOUSEMOVE, "move"},      {WM_LBUTTONDOWN, "down"},    {WM_LBUTTONUP, "up"},
      {WM_KEYDOWN, "keydown"},     {WM_KEYUP, "keyup"},         {WM_SETTEXT, "settext"},
      {CB_SETCURSEL, "setcursel"}, {LB_SETCURSEL, "setcursel"}, {LB_SETSEL, "setsel"}};
  auto name = names.find(message);
  if (name != names.end()) {
    std::string entry = IdOf(control) + " " + name->second;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
      // wParam holds the buttons and keys that are down. A plain move has none, so "held" appears
      // with the button going down and not with the move before it or the release after it.
      entry += " " + Xy(lParam) + (wParam ? " held" : "");
    } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
      entry += " " + std::to_string(wParam);
    } else if (message == WM_SETTEXT) {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      entry += " " + std::string(text, text + std::char_traits<char16_t>::length(text));
    } else {
      // LB_SETSEL carries its on or off in wParam and the item's index in lParam; the other two
      // carry the index in wParam.
      entry += " " + std::to_string(message == LB_SETSEL ? lParam : LPARAM(wParam));
    }
    Log().push_back(entry);
  }
  // Add stored the control's own procedure in its user data. It is called after the entry is
  // written, so "502 up" stands before the "command 502/0" that the release sets off.
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongW(control, GWL_USERDATA));
  return CallWindowProcW(original, control, message, wParam, lParam);
}

// A dialog with one control of each kind the actions can meet, placed at fixed rectangles so that
// expected coordinates can be worked out by hand.
class UiScriptActionTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Replaces the dialog procedure alone; the dialog's window procedure stays, with its default
    // handling of what LoggingDialogProc leaves unhandled.
    SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(&LoggingDialogProc));
    // The dialog lies at (100, 50) on the screen.
    Add(u"Static", 0, 0xFFFF, RECT{0, 0, 300, 8});
    // The order in which controls are added is their tab order: leaving the edit field passes the
    // label, which has no tab stop, and lands on the number field.
    Add(u"Button", BS_PUSHBUTTON | WS_TABSTOP, kButton, RECT{10, 10, 70, 30});
    Add(u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, kCheck, RECT{80, 10, 160, 30});
    Add(u"Edit", WS_TABSTOP, kEdit, RECT{10, 40, 110, 60});
    Add(u"Static", 0, 0xFFFF, RECT{115, 40, 150, 60});
    Add(u"Edit", WS_TABSTOP | ES_NUMBER, kNumber, RECT{160, 40, 200, 60});
    HWND combo = Add(u"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, kCombo, RECT{10, 70, 110, 90});
    HWND list = Add(u"ListBox", LBS_NOTIFY | WS_TABSTOP, kList, RECT{120, 70, 200, 120});
    HWND multi = Add(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, kMulti, RECT{210, 70, 290, 120});
    HWND upDown = Add(u"msctls_updown32", 0, kUpDown, RECT{200, 40, 216, 60});
    HWND bar = Add(u"ScrollBar", SBS_HORZ, kScrollBar, RECT{10, 130, 210, 146});
    Add(u"Button", BS_OWNERDRAW, kPicture, RECT{220, 130, 280, 190});
    Add(u"Button", BS_PUSHBUTTON | WS_DISABLED, kDisabled, RECT{10, 150, 70, 170});
    Add(u"Button", BS_PUSHBUTTON, kAsking, RECT{80, 150, 140, 170});
    Add(u"Button", BS_PUSHBUTTON | WS_TABSTOP, IDOK, RECT{150, 170, 200, 190});
    for (const char16_t* text : {u"Letter", u"A4"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(text));
    // Letter at index 0 has data 1 and A4 at index 1 has data 23. Data and index differ, so a
    // mix-up of the two would show in data=1 choosing index 0.
    SendMessageW(combo, CB_SETITEMDATA, 0, 1);
    SendMessageW(combo, CB_SETITEMDATA, 1, 23);
    for (const char16_t* text : {u"Alpha", u"Beta", u"Gamma"}) {
      SendMessageW(list, LB_ADDSTRING, 0, LPARAM(text));
      SendMessageW(multi, LB_ADDSTRING, 0, LPARAM(text));
    }
    // Starts on Alpha, so choosing Beta is a real change.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(multi, LB_SETITEMDATA, 2, 77);
    // The low word is the upper limit and the high word the lower one: 0 to 10, starting at 5.
    SendMessageW(upDown, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
    SendMessageW(upDown, UDM_SETPOS, 0, MAKELPARAM(5, 0));
    // With a range of 0 to 100 and a page of 10, the highest position of the thumb is 100 - 10 + 1
    // = 91.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 20, 0};
    SetScrollInfo(bar, SB_CTL, &info, FALSE);
    // Filling the controls has logged messages of its own, such as the list's first selection.
    Log().clear();
  }
  void TearDown() override {
    Win32HostUseSystemClock();
    WindowTest::TearDown();
  }
  // A control whose hand messages are logged.
  HWND Add(const char16_t* className, DWORD style, INT id, RECT r) {
    HWND control = Control(className, style, id, r);
    LONG_PTR original = SetWindowLongW(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingControlProc));
    // LoggingControlProc reads the old procedure from here, so no message may reach the control
    // between the two calls.
    SetWindowLongW(control, GWL_USERDATA, original);
    return control;
  }
  // Plays the script against the dialog, an action a step, as a modal loop would.
  bool Play(const std::string& text, UiScriptError* error) {
    std::vector<UiAction> actions;
    if (!ReadUiScript(text, &actions, error)) return false;
    size_t userActions = 0;
    // An expect-box is no act of the user's hand and gets no step of its own. A script of one
    // expectation and one click is thus played in one step.
    for (const UiAction& action : actions) userActions += action.kind != UiActionKind::kExpectBox;
    UiScriptPlayer player(std::move(actions), UiScriptPlayer::Options{});
    for (size_t step = 0; step < userActions; ++step) {
      // A step that fails ends the play; Finish then tells which line it was.
      if (!player.Step(dialog)) break;
    }
    // Asked after the last step as well, since an expected box that never came shows only when the
    // script is over.
    return player.Finish(error);
  }
};

TEST_F(UiScriptActionTest, EachActionSendsTheMessagesOfTheUsersHand) {
  // The clicked check box's centre is (40, 10) in it; a click on the picture at (7, 8).
  struct Case {
    const char* script;
    std::vector<std::string> log;
  };
  // The second number of a command is the notification: for the edit field 256 is focus gained,
  // 768 text changed and 512 focus lost; for the combo box 3 is focus gained and 1 a new
  // selection. -722 is UDN_DELTAPOS. A thumb move sends 5 while tracking, 4 at the final position
  // and 8 for the end of scrolling. The up-down is 16 by 20 pixels, so its upper half is hit at
  // 8,5 and its lower at 8,15.
  const Case cases[] = {
      {"click 502", {"setcursor 502", "502 move 40,10", "502 down 40,10 held", "502 up 40,10", "command 502/0"}},
      {"select 505 \"A4\"", {"command 505/3", "505 setcursel 1", "command 505/1"}},
      {"select 505 data=1", {"command 505/3", "505 setcursel 0", "command 505/1"}},
      {"select 506 \"Beta\"", {"506 setcursel 1", "command 506/1"}},
      {"select 507 data=77", {"507 setsel 2", "command 507/1"}},
      {"type 503 \"Hello\"", {"command 503/256", "503 settext Hello", "command 503/768"}},
      // Leaving hands the focus to the next control with a tab stop, the number field.
      {"type 503 \"x\"\nleave 503",
       {"command 503/256", "503 settext x", "command 503/768", "command 503/512", "command 504/256"}},
      // Up arrow, range 0 to 10: +1 each, from 5.
      {"spin 508 2",
       {"setcursor 508", "508 move 8,5", "508 down 8,5 held", "notify 508/-722 delta 1", "vscroll 508 4 6",
        "508 up 8,5", "setcursor 508", "508 move 8,5", "508 down 8,5 held", "notify 508/-722 delta 1",
        "vscroll 508 4 7", "508 up 8,5"}},
      {"spin 508 -1",
       {"setcursor 508", "508 move 8,15", "508 down 8,15 held", "notify 508/-722 delta -1", "vscroll 508 4 6",
        "508 up 8,15"}},
      {"scroll 509 line 2", {"hscroll 509 1 0", "hscroll 509 8 0", "hscroll 509 1 0", "hscroll 509 8 0"}},
      {"scroll 509 page -1", {"hscroll 509 2 0", "hscroll 509 8 0"}},
      {"scroll 509 thumb 91", {"hscroll 509 5 91", "hscroll 509 4 91", "hscroll 509 8 0"}},
      // The list moves its selection itself and tells its parent.
      {"key 506 down", {"506 keydown 40", "command 506/1", "506 keyup 40"}},
      // The picture waits to be painted since it was made: the hand aims at it painted; once.
      {"point 510 5 6", {"drawitem 510", "setcursor 510", "510 move 5,6"}},
      {"point 510 5 7", {"setcursor 510", "510 move 5,7"}},
      // Over the dialog's label the pointer reaches the dialog itself.
      {"point 0 120 45", {"setcursor 0"}},
      // Over the number field, through the dialog's coordinates.
      {"point 0 165 45", {"setcursor 504", "504 move 5,5"}},
      {"click-at 510 7 8", {"setcursor 510", "510 move 7,8", "510 down 7,8 held", "510 up 7,8", "command 510/0"}},
      {"draw 510", {"drawitem 510"}},
      {"ok", {"setcursor 1", "1 move 25,10", "1 down 25,10 held", "1 up 25,10", "command 1/0"}},
      {"expect-box text=\"Really?\" answer=no\nclick 512",
       {"setcursor 512", "512 move 30,10", "512 down 30,10 held", "512 up 30,10", "command 512/0", "box 7"}},
  };
  // The cases run in order on one dialog and build on each other: the two spins take the position
  // from 5 to 7 and back to 6, and the picture is painted for the first point alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Taking the focus away makes a case log its focus notifications afresh, as both combo box
    // cases show. It must come before the clearing, because losing the focus is logged too.
    SetFocus(nullptr);
    Log().clear();
    UiScriptError error;
    EXPECT_TRUE(Play(c.script, &error)) << DescribeUiScriptError(error);
    EXPECT_EQ(Log(), c.log);
  }
  // What the actions left behind.
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  // The first case chose A4 and the second, by data 1, went back to Letter at index 0.
  EXPECT_EQ(SendDlgItemMessageW(dialog, kCombo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kList, LB_GETCURSEL, 0, 0), 2) << "Beta, then one down";
  // Item 2 is Gamma, the one with data 77.
  EXPECT_EQ(SendDlgItemMessageW(dialog, kMulti, LB_GETSEL, 2, 0), 1);
  // The second text replaced "Hello"; typing does not append.
  EXPECT_EQ(TextOf(GetDlgItem(dialog, kEdit)), u"x");
  EXPECT_EQ(SendDlgItemMessageW(dialog, kUpDown, UDM_GETPOS, 0, 0), 6);
  SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(GetDlgItem(dialog, kScrollBar), SB_CTL, &info);
  // The tracking position stays at the last thumb move. This dialog procedure does not set the
  // bar's position in answer to the scroll messages, so the test asks for the track position.
  EXPECT_EQ(info.nTrackPos, 91);
  POINT pointer{};
  GetCursorPos(&pointer);
  // The last case clicked the asking button: the dialog's corner on the screen, plus the button's
  // corner in the dialog, plus half of its 60 by 20 pixels.
  EXPECT_EQ(pointer.x, 100 + 80 + 30);
  EXPECT_EQ(pointer.y, 50 + 150 + 10);
}

TEST_F(UiScriptActionTest, WaitMovesTheFakeClock) {
  Win32HostUseFakeClock(0);
  UiScriptError error;
  EXPECT_TRUE(Play("wait 250\nwait 1000", &error)) << DescribeUiScriptError(error);
  // Two waits add up, 250 + 1000, with no real time needed.
  EXPECT_EQ(GetTickCount(), 1250u);
}

TEST_F(UiScriptActionTest, AnActionThatCannotBePlayedStopsTheRunAtItsLine) {
  // Some cases below show a box on purpose that the script did not announce, and the player's own
  // error is what they check.
  UserHostOnUnexpectedMessageBox(nullptr);
  struct Case {
    std::string script;
    int line;
    std::string message;
  };
  // Limits are tried one step outside: 92 for a thumb that ends at 91, and x = 60 in a picture
  // whose columns are 0 to 59. The point 20,160 lies in the disabled button, at 10 to 70 by 150 to
  // 170. The fixture leaves the system clock in place, so wait is refused. A box with the wrong
  // text is blamed on the line that expected it, not on the click that opened it.
  const Case cases[] = {
      {"click 502\nclick 9999", 2, "no visible control 9999 in \"Dialog\""},
      {"click 511", 1, "control 511 is disabled"},
      {"select 502 \"A4\"", 1, "control 502 is no combo box or list box"},
      {"select 505 \"B5\"", 1, "no item \"B5\" in control 505"},
      {"select 505 data=5", 1, "no item with data 5 in control 505"},
      {"type 505 \"x\"", 1, "control 505 is no field to type in"},
      {"type 504 \"12a\"", 1, "control 504 takes digits only"},
      {"leave 503", 1, "control 503 has no focus to leave"},
      {"spin 503 1", 1, "control 503 is no up-down control"},
      {"scroll 508 line 1", 1, "control 508 is no scroll bar"},
      {"scroll 509 thumb 92", 1, "the thumb of control 509 moves from 0 to 91"},
      {"point 510 60 0", 1, "60, 0 lies outside control 510 (60 by 60)"},
      {"click-at 0 20 160", 1, "the window at that point is disabled"},
      {"wait 5", 1, "wait needs the host's fake clock"},
      {"expect-box 13602\nclick 502", 1, "no string 13602 in the string module"},
      {"tab 1", 1, "no tab 1 in \"Dialog\""},
      {"cancel", 1, "no Cancel button in \"Dialog\""},
      // Boxes: one nobody expected, one other than expected, one that never came.
      {"click 512\nclick 502", 1, "a message box nobody expected: \"Really?\""},
      {"expect-box text=\"Sure?\"\nclick 512\nclick 502", 1,
       "the message box shown says \"Really?\" (caption \"Question\"), not \"Sure?\""},
      {"expect-box text=\"Question\"\nclick 502", 1, "the message box expected here was never shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Also what makes the leave case fail: the field before it must not still hold the focus.
    SetFocus(nullptr);
    UiScriptError error;
    EXPECT_FALSE(Play(c.script, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
  // The one answer never used stays queued; drop it with the rest.
  UserHostReset();
}

}  // namespace

// A user who looks first: check sets a box on or off, set chooses an item or types a field's
// text; answer-boxes answers every box alike.  What they take, and what they refuse.
TEST(UiScriptReaderTest, LookingFirstActionsReadTheirArguments) {
  // answer-boxes takes the same answers as expect-box and falls back to OK in the same way. For
  // check, on and off become the numbers 1 and 0. set accepts an item's data or a text, and the
  // reader does not ask what kind of control it will meet: "80" is kept as text.
  const std::vector<UiAction> actions = Read(
      "answer-boxes\n"
      "answer-boxes answer=cancel\n"
      "check 3011 on\n"
      "check 3012 off\n"
      "set 2015 data=21\n"
      "set 6021 \"80\"\n");
  ASSERT_EQ(actions.size(), 6u);
  EXPECT_EQ(actions[0].kind, UiActionKind::kAnswerBoxes);
  EXPECT_EQ(actions[0].answer, IDOK);
  EXPECT_EQ(actions[1].answer, IDCANCEL);
  EXPECT_EQ(actions[2].kind, UiActionKind::kCheck);
  EXPECT_EQ(actions[2].control, 3011);
  EXPECT_EQ(actions[2].number, 1);
  EXPECT_EQ(actions[3].number, 0);
  EXPECT_EQ(actions[4].kind, UiActionKind::kSet);
  EXPECT_TRUE(actions[4].byData);
  EXPECT_EQ(actions[4].number, 21);
  EXPECT_EQ(actions[5].text, u"80");
  // In turn: a check without its state, a state other than on or off, a set with nothing to set,
  // and an answer that is no button.
  for (const char* bad : {"check 3011\n", "check 3011 yes\n", "set 2015\n", "answer-boxes answer=maybe\n"}) {
    SCOPED_TRACE(bad);
    std::vector<UiAction> read;
    UiScriptError error;
    EXPECT_FALSE(ReadUiScript(bad, &read, &error));
    EXPECT_EQ(error.line, 1);
  }
}
