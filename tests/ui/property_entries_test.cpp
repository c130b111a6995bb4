// The document and device property operations over the shipped model and the test UI
// modules: DEVMODE sizes and what goes out per mode, the private tail only where the caller's
// buffer has room, the sheets' results, the access word, the sheet headers, what OK stores,
// DEVMODE conversion, and hostile DEVMODEs kept within their buffers.
#include "engine/core/attribute_keys.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "os/spooler/spooler.h"
#include "os/win32/basics.h"
#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "os/win32k/utf.h"
#include "tests/ui/module_fixture.h"
#include "ui/core/common_property_sheet_ui.h"
#include "ui/core/platform_version.h"

#include <filesystem>
#include <functional>
#include <memory>

using namespace uitest;
using namespace devmode;

namespace {

typedef std::vector<uint8_t> Bytes;
// With these flags set through SetAppFlags, the property calls report and fill only the public 220
// bytes. With the flags cleared they work with 1172 bytes, 220 public plus 952 private.
constexpr DWORD kPublicOnlyFlags = 0x00040100;

// The pages a sheet request adds, taken as the common property-sheet library takes them.
struct AddedPages {
  // Shallow copies in the order the pages were offered. Strings and templates that a page points
  // to still belong to the module that offered it.
  std::vector<PROPSHEETPAGEW> offered;
};

// TakePage is a plain callback with no test object to reach, so the pages it takes go into this
// one process-wide record. The record outlives a test, so SetUp empties it, and a test that counts
// pages in a loop must empty it for each case.
AddedPages& Added() {
  static AddedPages added;
  return added;
}

// Answers with the number of pages taken so far, so the first page gets 1, the second 2, and no
// accepted page gets 0. Any request other than adding a page is refused with 0.
LONG_PTR TakePage(HANDLE, UINT function, LPARAM first, LPARAM) {
  if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return 0;
  Added().offered.push_back(*reinterpret_cast<const PROPSHEETPAGEW*>(first));
  return LONG_PTR(Added().offered.size());
}

// Builds the request a property-sheet host would pass. The header is a DOCUMENTPROPERTYHEADER or a
// DEVICEPROPERTYHEADER, depending on which entry gets the request, and only its address is stored,
// so it must outlive the info. The tests keep one info and change its Reason from INIT to
// SET_RESULT to DESTROY, as one sheet's life runs.
PROPSHEETUI_INFO SheetInfo(WORD reason, void* header) {
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = reason;
  // The tests never use this handle as a real window or object; they only compare it with what the
  // host data kept.
  info.hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
  info.pfnComPropSheet = TakePage;
  info.lParamInit = reinterpret_cast<LPARAM>(header);
  return info;
}

// SendMessageW returns after the window has handled the click, so a step may read the result on
// its next line. The sheet's tabs are pressed the same way as its buttons, by their ids.
void Click(HWND window, INT id) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

std::u16string Title(HWND window) {
  // Room enough for the longest title expected here, 80 + 3 + 80 = 163 characters.
  WCHAR text[512] = {0};
  INT length = GetWindowTextW(window, text, 512);
  return std::u16string(text, length > 0 ? size_t(length) : 0);
}

// Tells only whether the value exists. Eight bytes are too few for a larger item, but
// ERROR_MORE_DATA proves that it is there just as ERROR_SUCCESS does.
bool HasPrinterData(HANDLE printer, const std::u16string& name) {
  DWORD type = 0, needed = 0;
  BYTE buffer[8];
  DWORD result = Spooler::GetPrinterData(printer, name, &type, buffer, sizeof buffer, &needed);
  return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

// Runs the entries on one printer bound to two scripted modules. FIRST.DLL offers three pages and
// SECOND.DLL two, which gives the five pages and tabs that the tests count.
class EntriesTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    Added() = AddedPages();
    Modules().scripts["FIRST.DLL"].count = 3;
    Modules().scripts["SECOND.DLL"].count = 2;
    printer_ = Open();
    instance_ = BindWithModules(printer_, {"FIRST.DLL", "SECOND.DLL"}, &id_);
    ASSERT_NE(instance_, nullptr);
  }
  // gtest calls this even when SetUp stopped at its fatal check, so instance_ may still be null.
  // The idle hook goes first because its steps can hold references to locals of a test that has
  // ended. The program path and the platform are host-wide and would otherwise carry over into the
  // next test.
  void TearDown() override {
    UserHostOnModalIdle(nullptr);
    if (instance_) server_->ReleaseUIInstance(id_);
    Win32HostSetProgramPath("");
    Win32HostSetPlatform(Win32Platform());
    ModuleHostTest::TearDown();
  }
  // A DEVMODE as the printer's default makes it, in a full-size buffer.
  Bytes DefaultDevMode() {
    Bytes buffer(kTotalSize, 0);
    // Rebuilds the DEVMODE that instance_ itself holds, so a call here also changes the state of
    // the instance. The check is not a fatal one because gtest's fatal assertions need a function
    // that returns void.
    EXPECT_EQ(instance_->AttachDevMode(nullptr, 0), 1);
    std::copy(instance_->GetDevMode()->GetBuffer(), instance_->GetDevMode()->GetBuffer() + kTotalSize, buffer.begin());
    return buffer;
  }
  // Plays the steps in order, one each time the sheet's loop idles.
  void PlaySheet(std::vector<std::function<void(HWND)>> steps) {
    // The position is shared, so every copy of the hook goes on from the same step. It also runs
    // on from one sheet to the next, which lets one list of steps serve several sheets opened in
    // turn.
    auto next = std::make_shared<size_t>(0);
    UserHostOnModalIdle([steps, next](HWND running) {
      // After the last step the hook does nothing more, so a step in the list has to close the
      // sheet.
      if (*next == steps.size()) return false;
      // The position moves on before the step runs, so a step that makes the loop idle again
      // cannot start itself a second time.
      steps[(*next)++](running);
      return true;
    });
  }

  HANDLE printer_ = nullptr;
  // Owned by server_, which releases it by id_ in TearDown; it must not be deleted here.
  GUIDriverInstance* instance_ = nullptr;
  uint32_t id_ = 0;
};

TEST_F(EntriesTest, DocumentPropertiesSizesAndWhatGoesOutPerMode) {
  // No output or no mode: the size a caller must allow.
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, nullptr, nullptr, DM_OUT_BUFFER), 1172);
  // The 0xEE filling makes a stray write visible: a call that must leave the buffer alone has to
  // leave all 1172 bytes at this value.
  Bytes out(kTotalSize, 0xEE);
  EXPECT_EQ(
      instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0),
      1172);
  EXPECT_EQ(out, Bytes(kTotalSize, 0xEE));

  Bytes in = DefaultDevMode();
  PutLittle16(in.data(), kCopies, 5);
  // The value is marked as set in dmFields, as a DEVMODE requires for a member that is to count.
  PutLittle32(in.data(), kFields, GetLittle32(in.data(), kFields) | kCopiesBit);
  auto* inMode = reinterpret_cast<DEVMODEW*>(in.data());

  // 0x000A: the input merged and written out whole.
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), inMode,
                                          DM_OUT_BUFFER | DM_IN_BUFFER),
            IDOK);
  // The 5 copies come from the input, which shows that it was merged and not replaced by the
  // default. The two sizes add up to the full buffer: 220 + 952 = 1172.
  EXPECT_EQ(GetLittle16(out.data(), kCopies), 5);
  EXPECT_EQ(GetLittle16(out.data(), kSize), 220);
  EXPECT_EQ(GetLittle16(out.data(), kDriverExtraAt), 952);
  EXPECT_EQ(GDriverDevMode::CheckHeader(out.data(), out.size()), 1);

  // 0x100A: the public part, then the signed tail in place of the private part.
  Bytes tailed(kTotalSize, 0xEE);
  // 0x100A is DM_OUT_BUFFER (2) and DM_IN_BUFFER (8) with the further bit 0x1000, and that bit is
  // what exchanges the private part for the tail.
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(tailed.data()),
                                          inMode, 0x100A),
            IDOK);
  EXPECT_EQ(Bytes(tailed.begin(), tailed.begin() + 220), Bytes(out.begin(), out.begin() + 220));
  // The tail starts with the four letters, followed by its own length, 152, low byte first. The
  // rest is zero. It fills bytes 220 to 371 of the output.
  Bytes tail(152, 0);
  tail[0] = 'X', tail[1] = 'Q', tail[2] = 'X', tail[3] = 'Q', tail[4] = 152;
  EXPECT_EQ(Bytes(tailed.begin() + 220, tailed.begin() + 372), tail);
  // An output with the tail is no complete driver DEVMODE, because the private part that
  // CheckHeader looks for is not there.
  EXPECT_EQ(GDriverDevMode::CheckHeader(tailed.data(), tailed.size()), 0);

  // Not what the caller asked for: only the input is taken.
  Bytes untouched(kTotalSize, 0xEE);
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(untouched.data()),
                                          inMode, DM_IN_BUFFER),
            IDOK);
  EXPECT_EQ(untouched, Bytes(kTotalSize, 0xEE));
}

TEST_F(EntriesTest, PublicOnlyCallersGet220BytesAndNoTailPastTheirBuffer) {
  // The flags stay on the instance until they are set again, which is why they are cleared before
  // the cbOut cases below.
  instance_->SetAppFlags(kPublicOnlyFlags);
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, nullptr, nullptr, 0), 220);
  EXPECT_EQ(instance_->AdvancedDocumentProperties(nullptr, printer_, nullptr, nullptr, nullptr), 220);
  // Buffers of exactly the size the caller was told: a byte written past them is seen.
  for (DWORD mode : {DWORD(DM_OUT_BUFFER), DWORD(0x100A)}) {
    SCOPED_TRACE(mode);
    Bytes out(220, 0xEE);
    EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                            nullptr, mode),
              IDOK);
    EXPECT_EQ(GetLittle16(out.data(), kSize), 220);
    // dmDriverExtra has to be 0 here: 220 + 0 is the whole buffer, and a reader that trusted a
    // larger value would run past its end.
    EXPECT_EQ(GetLittle16(out.data(), kDriverExtraAt), 0);
  }
  // A request with its own cbOut: within the told size and within cbOut, whichever is less.
  instance_->SetAppFlags(0);
  struct Case {
    DWORD cbOut;
    LONG result;
    bool tail;
  };
  // The tail needs 220 + 152 = 372 bytes, so 372 is the smallest buffer that gets it and 371
  // already goes without. The answer is 1 for the full 1172 bytes and 0 for the smaller buffers,
  // even for the one that has room for the tail.
  const Case cases[] = {{1172, 1, true}, {372, 0, true}, {371, 0, false}, {300, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cbOut);
    Bytes out(c.cbOut, 0xEE);
    DOCUMENTPROPERTYHEADER header{
        WORD(sizeof header), 0, printer_, nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), c.cbOut, 0x100A};
    EXPECT_EQ(instance_->DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.result);
    // Read low byte first, 0x51585158 is the bytes 58 51 58 51, the letters XQXQ that open the
    // tail. The smallest buffer has 300 bytes, so reading four bytes at 220 stays inside it.
    EXPECT_EQ(GetLittle32(out.data(), 220) == 0x51585158u, c.tail);
  }
}

TEST_F(EntriesTest, SheetResultsBecomeOkCancelOrStayNegative) {
  struct Case {
    INT button;
    LRESULT pageResult;  // what the page reports after the host's apply; 0 for nothing
    LONG answer;
  };
  // A negative page result outranks the button: OK with -7 from the page answers -7, while OK and
  // Cancel with nothing reported answer IDOK and IDCANCEL.
  const Case cases[] = {{IDOK, 0, IDOK}, {IDCANCEL, 0, IDCANCEL}, {IDOK, -7, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Modules().applyResult = c.pageResult;
    // Zeros, so that a dmSize of 0 afterwards means that nothing was written.
    Bytes out(kTotalSize, 0);
    PlaySheet({[&](HWND sheet) { Click(sheet, c.button); }});
    EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              c.answer);
    // Only OK writes the output.
    EXPECT_EQ(GetLittle16(out.data(), kSize), c.answer == IDOK ? 220 : 0);
  }
}

TEST_F(EntriesTest, TheSheetShowsEveryModulesPagesAndTitlesItOncePerRun) {
  // Each part of the title is cut to 80 characters.
  const std::u16string suffix(90, u'x');
  // The resource module gets a suffix of 90 characters and the printer name below has 100, so both
  // are longer than the 80 that each may keep.
  WriteResources(suffix);
  std::u16string name(100, u'n');
  Bytes out(kTotalSize, 0);
  // The second run shows that the suffix does not pile up when the same instance opens another
  // sheet.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::u16string title;
    std::u16string fifthTab;
    PlaySheet({[&](HWND sheet) {
                 // Every page is visited before the title is read, so a suffix added again by a
                 // later page would show in it.
                 for (INT tab = 0; tab < 5; ++tab) Click(sheet, kSheetTabId + tab);
                 title = Title(sheet);
                 HWND fifth = GetDlgItem(sheet, kSheetTabId + 4);
                 // A missing fifth tab leaves an empty text, which then fails the comparison after
                 // the run.
                 fifthTab = fifth ? Title(fifth) : u"";
                 EXPECT_EQ(GetDlgItem(sheet, kSheetTabId + 5), nullptr);
               },
               [](HWND sheet) { Click(sheet, IDOK); }});
    EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, &name[0], reinterpret_cast<DEVMODEW*>(out.data()),
                                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(title, std::u16string(80, u'n') + u" - " + std::u16string(80, u'x'));
    // The fifth tab is the second page of the second module: the three pages of FIRST.DLL come
    // first, then the two of SECOND.DLL.
    EXPECT_EQ(fifthTab, u"SECOND.DLL 2");
  }
  // Without the string the title stays.
  WriteResources(u"");
  std::u16string title;
  PlaySheet({[&](HWND sheet) {
    title = Title(sheet);
    Click(sheet, IDOK);
  }});
  std::u16string shortName = u"Corvane";
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, &shortName[0], reinterpret_cast<DEVMODEW*>(out.data()),
                                          nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  // This is the title the sheet makes by itself, the printer's name followed by "Properties".
  EXPECT_EQ(title, u"Corvane Properties");
}

TEST_F(EntriesTest, TheShippedResourceModuleLeavesTheTitleAlone) {
  // The shipped TRVRES.DLL has no string 13620: the sheet keeps its own title.
  std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"),
                             std::filesystem::copy_options::overwrite_existing);
  // The module is first loaded directly to prove what the test rests on. String 5100 can be read,
  // so the 0 for the suffix string means that the string is absent and not that loading failed.
  HMODULE shipped = LoadLibraryA(libraryFolder_.File("TRVRES.DLL").c_str());
  ASSERT_NE(shipped, nullptr);
  WCHAR text[81] = {0};
  EXPECT_GT(LoadStringW(shipped, 5100, text, 81), 0);  // "Incompatible Options"
  EXPECT_EQ(LoadStringW(shipped, kSheetTitleSuffixString, text, 81), 0);
  FreeLibrary(shipped);
  std::u16string title;
  PlaySheet({[&](HWND sheet) {
    for (INT tab = 0; tab < 5; ++tab) Click(sheet, kSheetTabId + tab);
    title = Title(sheet);
    Click(sheet, IDOK);
  }});
  std::u16string name = kPrinter;
  Bytes out(kTotalSize, 0);
  EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, &name[0], reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                          DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(title, u"Corvane 9100 Properties");
}

TEST_F(EntriesTest, AdvancedPropertiesRunTheSheetWithTheAdvancedModes) {
  Bytes out(kTotalSize, 0);
  PlaySheet({[](HWND sheet) { Click(sheet, IDOK); }});
  EXPECT_EQ(instance_->AdvancedDocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                                  nullptr),
            TRUE);
  // DM_ADVANCED: printer-wide settings are not saved from this sheet.
  EXPECT_EQ(Modules().accesses, (std::vector<uint32_t>{2, 2}));
  // Each of the two modules reports once, hence two equal entries. Document sheets report kind 3
  // throughout these tests, and device sheets kind 4.
  EXPECT_EQ(Modules().sheetKinds, (std::vector<uint32_t>{3, 3}));
  EXPECT_EQ(GetLittle16(out.data(), kSize), 220);
  PlaySheet({[](HWND sheet) { Click(sheet, IDCANCEL); }});
  // Cancel is FALSE here, where DocumentProperties would answer IDCANCEL.
  EXPECT_EQ(instance_->AdvancedDocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                                  nullptr),
            FALSE);
}

// Adds the product type that the host's registry holds, which the access cases need in place
// before any sheet is opened.
class AccessTest : public EntriesTest {
 protected:
  void SetProductType(const char16_t* type) {
    std::vector<uint8_t> bytes;
    // Stores the text as the registry does, in 16-bit units with the low byte first and the
    // terminator included: "WinNT" becomes 12 bytes, beginning 57 00.
    for (char16_t unit : std::u16string(type) + u'\0') {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kProductOptionsKey, u"ProductType", REG_SZ, bytes),
              ERROR_SUCCESS);
  }
};

// Each case opens a document sheet on a printer of its own and reads the access word from the
// sheet data. The mode is decisive when it says enough; with mode 0 the kind of printer decides,
// and then whether a trial value can be written.
TEST_F(AccessTest, AccessWordFollowsTheModeThePrinterAndTheWriteProbe) {
  SetProductType(u"WinNT");
  struct Case {
    const char* name;
    DWORD mode;
    // A remote printer differs only in having a server name in its configuration.
    bool remote;
    // Whether the user's own handle may write. The next field says the same for an administrator
    // handle, which is the second way for the probe to succeed.
    bool mayWrite;
    bool mayAdminister;
    DWORD windowsMajor;
    const char* program;
    // The expected word: 1 where permission is denied, 2 where printer-wide settings are not to be
    // saved, 0 where they may be.
    uint32_t access;
    bool probed;  // "RegWriteTest" written
  };
  // DM_NOPERMISSION wins over DM_ADVANCED: both together give 1, not 2. DM_USER_DEFAULT gives 0
  // with no probe, even to a user who may not write. A remote printer reaches the probe only from
  // Explorer on version 5; version 4 or another program gives 2 at once.
  const Case cases[] = {
      {"no permission", DM_NOPERMISSION | DM_ADVANCED, false, true, true, 5, "/bin/app.exe", 1, false},
      {"advanced", DM_ADVANCED, false, true, true, 5, "/bin/app.exe", 2, false},
      {"user default", DM_USER_DEFAULT, false, false, false, 5, "/bin/app.exe", 0, false},
      {"local", 0, false, true, true, 5, "/bin/app.exe", 0, true},
      {"local, administrator", 0, false, false, true, 5, "/bin/app.exe", 0, true},
      {"local, read only", 0, false, false, false, 5, "/bin/app.exe", 2, false},
      {"remote on NT 4.0", 0, true, true, true, 4, "/win/Explorer.exe", 2, false},
      {"remote, Explorer on 5.0", 0, true, true, true, 5, "/win/Explorer.exe", 0, true},
      {"remote, other program on 5.0", 0, true, true, true, 5, "/bin/app.exe", 2, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new printer for each case, "Access a", "Access b" and so on. The probe leaves its value in
    // the printer's data, and on a shared printer a later case would find it.
    std::u16string name = u"Access " + std::u16string(1, char16_t(u'a' + number++));
    SpoolPrinterConfig config{
        name, kDriver, kPort, c.remote ? u"\\\\server" : u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE), dir_.Path()};
    config.userMayWrite = c.mayWrite;
    config.userMayAdminister = c.mayAdminister;
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    Win32Platform platform;
    platform.majorVersion = c.windowsMajor;
    Win32HostSetPlatform(platform);
    Win32HostSetProgramPath(c.program);
    HANDLE printer = Open(name);
    GUIDriverInstance instance(printer, RWWString(name), RWWString(kDriver), RWWString(kPort));
    ASSERT_EQ(server_->LoadDataFile(&instance), 1);
    SetModuleNames(instance.GetPrinterAttributes()->FindByKey(keys::settings::kPrinterDefaults), {"FIRST.DLL"});
    DOCUMENTPROPERTYHEADER header{WORD(sizeof header), 0, printer, &name[0], nullptr, nullptr, 0, c.mode};
    PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_INIT, &header);
    EXPECT_EQ(instance.DocumentPropertySheets(&info, 0), 1);
    ASSERT_NE(instance.GetSheetData(), nullptr);
    EXPECT_EQ(instance.GetSheetData()->access, c.access);
    EXPECT_EQ(instance.GetSheetData()->sheetKind, 3u);
    // The value left behind is the trace of a probe that succeeded. The read-only case shows no
    // value either, since neither handle could write it.
    EXPECT_EQ(HasPrinterData(printer, u"RegWriteTest"), c.probed);
    // An administrator handle the probe needed lasts until the sheet ends.
    EXPECT_EQ(instance.IsAdminHandleSelected(), c.probed && !c.mayWrite ? 1 : 0);
    // DESTROY ends the request and has to give up both the sheet data and the administrator
    // handle.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(instance.DocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(instance.GetSheetData(), nullptr);
    EXPECT_EQ(instance.GetAdminHandle(), nullptr);
  }
}

TEST_F(EntriesTest, SheetHeadersNameThePrinterAndTheDeviceSheetsIcon) {
  std::u16string name = kPrinter;
  for (DWORD mode : {DWORD(0), DWORD(DM_USER_DEFAULT)}) {
    DOCUMENTPROPERTYHEADER header{WORD(sizeof header), 0, printer_, &name[0], nullptr, nullptr, 0, mode};
    PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_GET_INFO_HEADER, &header);
    // IconID starts at 99, so the 0 expected below proves that the entry wrote the field itself.
    PROPSHEETUI_INFO_HEADER sheet{WORD(sizeof sheet), 0, nullptr, nullptr, nullptr, 99};
    EXPECT_EQ(instance_->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&sheet)), 1);
    // DM_USER_DEFAULT adds 16 to the flags: 6 + 16 = 22.
    EXPECT_EQ(sheet.Flags, mode ? 22 : 6);
    // The pointers are compared, not the texts: the header borrows the caller's string, which must
    // live as long as the header is used.
    EXPECT_EQ(sheet.pTitle, &name[0]);
    EXPECT_EQ(sheet.hInst, library_);
    EXPECT_EQ(sheet.IconID, 0u);
  }
  DEVICEPROPERTYHEADER device{WORD(sizeof device), 0, printer_, &name[0]};
  PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_GET_INFO_HEADER, &device);
  // Here IconID starts at 0, the reverse of the document case, so that the icon number expected
  // below cannot be left over from the caller.
  PROPSHEETUI_INFO_HEADER sheet{WORD(sizeof sheet), 0, nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(instance_->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&sheet)), 1);
  EXPECT_EQ(sheet.Flags, 6);
  EXPECT_EQ(sheet.pTitle, &name[0]);
  EXPECT_EQ(sheet.IconID, 64082u);
  // Without a header there is no request.
  EXPECT_EQ(instance_->DocumentPropertySheets(nullptr, 0), -1);
  PROPSHEETUI_INFO bare = SheetInfo(PROPSHEETUI_REASON_INIT, nullptr);
  EXPECT_EQ(instance_->DocumentPropertySheets(&bare, 0), -1);
  EXPECT_EQ(instance_->DevicePropertySheets(&bare, 0), -1);
  EXPECT_EQ(instance_->DevicePropertySheets(nullptr, 0), -1);
}

TEST_F(EntriesTest, DocumentSheetInitAddsFivePagesAndOkStoresAsTheAccessAllows) {
  struct Case {
    DWORD mode;
    LRESULT result;
    bool printerWide;  // items 365, 366 and 368 in printer data
    bool written;      // the output DEVMODE
  };
  // Printer-wide items are stored only after OK and only when the mode does not deny permission.
  // The output DEVMODE depends on OK and DM_OUT_BUFFER instead: the second case writes it without
  // permission, and the last leaves the buffer alone although one was passed.
  const Case cases[] = {
      {DM_OUT_BUFFER | DM_USER_DEFAULT, CPSUI_OK, true, true},
      {DM_OUT_BUFFER | DM_NOPERMISSION, CPSUI_OK, false, true},
      {DM_OUT_BUFFER | DM_USER_DEFAULT, CPSUI_CANCEL, false, false},
      {DM_USER_DEFAULT, CPSUI_OK, true, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(number);
    std::u16string name = u"Stored " + std::u16string(1, char16_t(u'a' + number++));
    // A printer of its own for each case, so that items stored by an earlier case cannot be taken
    // for those of this one.
    AddPrinter(name, true, true);
    HANDLE printer = Open(name);
    GUIDriverInstance instance(printer, RWWString(name), RWWString(kDriver), RWWString(kPort));
    ASSERT_EQ(server_->LoadDataFile(&instance), 1);
    SetModuleNames(instance.GetPrinterAttributes()->FindByKey(keys::settings::kPrinterDefaults),
                   {"FIRST.DLL", "SECOND.DLL"});
    // Without this the pages of the earlier cases would be counted too, and the second case would
    // find ten.
    Added() = AddedPages();
    Bytes out(kTotalSize, 0);
    // cbOut is 0 here, and that does not hold back the output: the cases with DM_OUT_BUFFER and OK
    // still expect it to be written.
    DOCUMENTPROPERTYHEADER header{
        WORD(sizeof header), 0, printer, &name[0], nullptr, reinterpret_cast<DEVMODEW*>(out.data()), 0, c.mode};
    PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_INIT, &header);
    // Any value other than 0 serves, to show that INIT resets the result.
    info.Result = 55;
    EXPECT_EQ(instance.DocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(info.Result, 0u);
    ASSERT_EQ(Added().offered.size(), 5u);
    GUIHostData* host = instance.GetSheetData();
    ASSERT_NE(host, nullptr);
    // The host data keeps the handle and the callback of the request, through which the pages
    // reach the sheet.
    EXPECT_EQ(host->propertySheet, info.hComPropSheet);
    EXPECT_EQ(host->addPage, info.pfnComPropSheet);
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    // The button's result arrives through lParam, and the entry must copy it to info.Result, where
    // the sheet's opener reads it.
    SETRESULT_INFO outcome{WORD(sizeof outcome), 0, info.hComPropSheet, c.result};
    EXPECT_EQ(instance.DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&outcome)), 1);
    EXPECT_EQ(info.Result, ULONG_PTR(c.result));
    for (const char16_t* item : {u"365", u"366", u"368"}) {
      EXPECT_EQ(HasPrinterData(printer, item), c.printerWide) << Utf16ToUtf8(item);
    }
    EXPECT_EQ(GetLittle16(out.data(), kSize) == 220, c.written);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(instance.DocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(instance.GetSheetData(), nullptr);
  }
}

TEST_F(EntriesTest, DeviceSheetOkPublishesTheDevModeAndUpdatesTheDirectory) {
  struct Case {
    WORD flags;
    LRESULT result;
    DWORD action;  // the printer's publishing action before
    bool stored;   // the default DEVMODE published
    DWORD actionAfter;
  };
  // OK publishes the DEVMODE and turns an action of 0 into DSPRINT_UPDATE, but a pending action
  // stays as it is. Cancel and DPS_NOPERMISSION change neither the DEVMODE nor the action.
  const Case cases[] = {
      {0, CPSUI_OK, 0, true, DSPRINT_UPDATE},
      {0, CPSUI_OK, DSPRINT_PENDING, true, DSPRINT_PENDING},
      {0, CPSUI_CANCEL, 0, false, 0},
      {DPS_NOPERMISSION, CPSUI_OK, 0, false, 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(number);
    std::u16string name = u"Device " + std::u16string(1, char16_t(u'a' + number++));
    AddPrinter(name, true, true);
    HANDLE printer = Open(name);
    ASSERT_EQ(Spooler::SetPublishing(printer, c.action, u"{guid}"), ERROR_SUCCESS);
    GUIDriverInstance instance(printer, RWWString(name), RWWString(kDriver), RWWString(kPort));
    ASSERT_EQ(server_->LoadDataFile(&instance), 1);
    SetModuleNames(instance.GetPrinterAttributes()->FindByKey(keys::settings::kPrinterDefaults), {"FIRST.DLL"});
    // The records are shared by all cases, so each has to start empty for the single entry
    // expected below.
    Modules().accesses.clear();
    Modules().sheetKinds.clear();
    DEVICEPROPERTYHEADER header{WORD(sizeof header), c.flags, printer, &name[0]};
    PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_INIT, &header);
    EXPECT_EQ(instance.DevicePropertySheets(&info, 0), 1);
    // Unlike in a document sheet, access 2 is the normal word here: OK with it still publishes the
    // DEVMODE. DPS_NOPERMISSION gives 1.
    EXPECT_EQ(Modules().accesses, std::vector<uint32_t>{c.flags ? 1u : 2u});
    EXPECT_EQ(Modules().sheetKinds, std::vector<uint32_t>{4});
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    SETRESULT_INFO outcome{WORD(sizeof outcome), 0, info.hComPropSheet, c.result};
    EXPECT_EQ(instance.DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&outcome)), 1);
    EXPECT_EQ(info.Result, ULONG_PTR(c.result));
    std::vector<uint8_t> stored;
    EXPECT_EQ(Spooler::GetDefaultDevMode(printer, stored) == ERROR_SUCCESS && !stored.empty(), c.stored);
    DWORD action = 0;
    std::u16string guid;
    ASSERT_EQ(Spooler::GetPublishing(printer, &action, guid), ERROR_SUCCESS);
    EXPECT_EQ(action, c.actionAfter ? c.actionAfter : c.action);
    // Checked before DESTROY: a device sheet must hold no administrator handle once its result is
    // set, while a document sheet may keep one until it ends.
    EXPECT_EQ(instance.GetAdminHandle(), nullptr);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(instance.DevicePropertySheets(&info, 0), 1);
  }
}

TEST_F(EntriesTest, PrinterPropertiesRunsTheDeviceSheet) {
  std::u16string title;
  PlaySheet({[&](HWND sheet) {
    title = Title(sheet);
    Click(sheet, IDOK);
  }});
  EXPECT_EQ(instance_->PrinterProperties(nullptr, printer_), TRUE);
  // One entry for each of the two modules, both with the kind of a device sheet.
  EXPECT_EQ(Modules().sheetKinds, (std::vector<uint32_t>{4, 4}));
  std::vector<uint8_t> stored;
  EXPECT_EQ(Spooler::GetDefaultDevMode(printer_, stored), ERROR_SUCCESS);
  EXPECT_EQ(stored.size(), kTotalSize);
  PlaySheet({[](HWND sheet) { Click(sheet, IDCANCEL); }});
  EXPECT_EQ(instance_->PrinterProperties(nullptr, printer_), FALSE);
}

TEST_F(EntriesTest, ConvertDevModeChecksSizesAndModes) {
  std::u16string name = kPrinter;
  Bytes valid = DefaultDevMode();
  Bytes broken = valid;
  // No orientation has the value 7. Its bit in dmFields is set as well, so that the value counts
  // and the conversion has to refuse it.
  PutLittle16(broken.data(), kOrientation, 7);
  PutLittle32(broken.data(), kFields, GetLittle32(broken.data(), kFields) | kOrientationBit);
  struct Case {
    const char* what;
    DWORD mode;
    const Bytes* in;
    LONG size;
    BOOL answer;
    DWORD error;  // the last error after a failure, 0xAAAA when untouched
    // The size reported back is 1172 in every case: a buffer of 2000 is told how much was used,
    // and one of 1171 how much is needed.
    LONG sizeAfter;
  };
  // Error 122 is ERROR_INSUFFICIENT_BUFFER and 87 is ERROR_INVALID_PARAMETER. The two modes that
  // are not carried out answer FALSE and leave the last error alone.
  const Case cases[] = {
      {"convert", CDM_CONVERT, &valid, 1172, TRUE, 0xAAAA, 1172},
      {"convert an invalid DEVMODE", CDM_CONVERT, &broken, 1172, FALSE, 87, 1172},
      {"driver default", CDM_DRIVER_DEFAULT, nullptr, 2000, TRUE, 0xAAAA, 1172},
      {"too small", CDM_DRIVER_DEFAULT, nullptr, 1171, FALSE, 122, 1172},
      {"convert351", CDM_CONVERT351, &valid, 1172, FALSE, 0xAAAA, 1172},
      {"unknown mode", 9, &valid, 1172, FALSE, 0xAAAA, 1172},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes in = c.in ? *c.in : Bytes();
    Bytes out = valid;  // the format asked for
    // The output starts with 1 copy and the input with 4, so the copies afterwards tell which of
    // the two was used.
    PutLittle16(out.data(), kCopies, 1);
    if (c.in)
      PutLittle16(in.data(), kCopies, 4), PutLittle32(in.data(), kFields, GetLittle32(in.data(), kFields) | kCopiesBit);
    // The buffer has exactly the claimed size: 1171 cuts the last byte off the valid DEVMODE, and
    // 2000 adds zeros after it.
    out.resize(size_t(std::max<LONG>(c.size, 0)));
    LONG size = c.size;
    SetLastError(0xAAAA);
    EXPECT_EQ(instance_->ConvertDevMode(&name[0], c.in ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr,
                                        reinterpret_cast<DEVMODEW*>(out.data()), &size, c.mode),
              c.answer);
    if (!c.answer) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(size, c.sizeAfter);
    if (c.answer) {
      // Checked over the 1172 bytes of the format and not over the whole buffer, which is longer
      // in the 2000-byte case.
      EXPECT_EQ(GDriverDevMode::CheckHeader(out.data(), kTotalSize), 1);
      EXPECT_EQ(GetLittle16(out.data(), kCopies), c.mode == CDM_CONVERT ? 4 : 1);
    }
  }
  // A printer that does not exist cannot be converted for.
  std::u16string nowhere = u"Nowhere";
  Bytes out(kTotalSize, 0);
  // The size is right, so the refusal can only come from the printer's name.
  LONG size = 1172;
  EXPECT_EQ(instance_->ConvertDevMode(&nowhere[0], nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                                      CDM_DRIVER_DEFAULT),
            FALSE);
}

// DEVMODEs from applications, spoiled as the DEVMODE class's own tests spoil them, then cut at
// several sizes.  Each lies in memory of exactly dmSize + dmDriverExtra bytes, the size its
// caller claims and the only size these calls are given, so that any read past it is seen.
struct HostileCase {
  const char* name;
  // Changes a valid full-size DEVMODE in place before it is cut, and may also shorten it.
  std::function<void(Bytes&)> spoil;
};

// Each entry spoils one thing, so that a failure names its cause. "Intact" spoils nothing and
// tests the cuts alone.
const HostileCase kHostile[] = {
    {"Intact", [](Bytes&) {}},
    {"SizePastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kSize, 0xFFFF); }},
    {"SizeInsideThePrivatePart", [](Bytes& b) { PutLittle16(b.data(), kSize, 1000); }},
    {"DriverExtraPastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kDriverExtraAt, 0xFFFF); }},
    {"DriverExtraTooSmall", [](Bytes& b) { PutLittle16(b.data(), kDriverExtraAt, 40); }},
    {"BlobLengthPastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kBlobLength, 0xFFFF); }},
    {"BlobCut", [](Bytes& b) { b.resize(kBlob + 10); }},
    {"PrivateVersion5", [](Bytes& b) { PutLittle16(b.data(), kPrivateVersionAt, 5); }},
    {"OldSpecVersion", [](Bytes& b) { PutLittle16(b.data(), kSpecVersion, 0x300); }},
    {"ForeignDriver", [](Bytes& b) { b[kNarrowName] = 'Z'; }},
    {"GarbageBlob",
     [](Bytes& b) {
       for (size_t i = kBlob; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37);
     }},
    {"NoBlob", [](Bytes& b) { b[kBlob] = 0; }},
};

// The spoiled DEVMODE cut after `cut` bytes, in memory of exactly the size it claims.
Bytes CutToItsClaim(Bytes image, size_t cut) {
  // Never lengthens the image, since a spoiler may already have made it shorter than the cut.
  image.resize(std::min(cut, image.size()));
  // Both size fields must be present, because the next step reads them.
  image.resize(std::max<size_t>(image.size(), kDriverExtraAt + 2));
  // Grows with zeros or shrinks to the claim. An intact image cut at 72 comes back as 220 + 952 =
  // 1172 bytes, zero from byte 72 on. With dmDriverExtra at 40 it is 260 bytes, and with dmSize at
  // 0xFFFF it is 65535 + 952 = 66487.
  image.resize(size_t(GetLittle16(image.data(), kSize)) + GetLittle16(image.data(), kDriverExtraAt));
  return image;
}

TEST_F(EntriesTest, HostileDevModesAreRefusedOrRepairedWithinTheirBuffers) {
  std::u16string name = kPrinter;
  for (const HostileCase& c : kHostile) {
    // 220 is the end of the public part, the smaller cuts fall inside it, 300 falls in the private
    // part, and the last cuts nothing.
    for (size_t cut : {size_t{72}, size_t{100}, size_t{220}, size_t{300}, kTotalSize}) {
      SCOPED_TRACE(testing::Message() << c.name << " cut at " << cut);
      Bytes spoiled = DefaultDevMode();
      c.spoil(spoiled);
      Bytes in = CutToItsClaim(spoiled, cut);
      auto* inMode = reinterpret_cast<DEVMODEW*>(in.data());
      // Outputs of exactly the size the caller was told.
      Bytes out(kTotalSize, 0);
      // A spoiled input is no error here: the call still has to answer IDOK with a complete, valid
      // DEVMODE.
      EXPECT_EQ(instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                              inMode, DM_IN_BUFFER | DM_OUT_BUFFER),
                IDOK);
      EXPECT_EQ(GDriverDevMode::CheckHeader(out.data(), out.size()), 1);
      Bytes tailed(kTotalSize, 0);
      // The answer is not checked; this call is made for the memory it touches on both sides.
      instance_->DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(tailed.data()), inMode,
                                    0x100A);
      Bytes converted(kTotalSize, 0);
      Bytes format = DefaultDevMode();
      // The conversion reads the wanted format from its output buffer, so that starts as a valid
      // DEVMODE.
      std::copy(format.begin(), format.end(), converted.begin());
      LONG size = LONG(converted.size());
      BOOL answer = instance_->ConvertDevMode(&name[0], inMode, reinterpret_cast<DEVMODEW*>(converted.data()), &size,
                                              CDM_CONVERT);
      // A conversion may refuse the input, but when it reports success the result has to be valid.
      if (answer) {
        EXPECT_EQ(GDriverDevMode::CheckHeader(converted.data(), converted.size()), 1);
      }
      // The sheet takes it and writes back what it holds.
      DOCUMENTPROPERTYHEADER header{WORD(sizeof header),
                                    0,
                                    printer_,
                                    &name[0],
                                    inMode,
                                    reinterpret_cast<DEVMODEW*>(out.data()),
                                    DWORD(out.size()),
                                    DM_IN_BUFFER | DM_OUT_BUFFER};
      PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_INIT, &header);
      EXPECT_EQ(instance_->DocumentPropertySheets(&info, 0), 1);
      info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      SETRESULT_INFO outcome{WORD(sizeof outcome), 0, info.hComPropSheet, CPSUI_OK};
      EXPECT_EQ(instance_->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&outcome)), 1);
      // The same instance serves every round, so the sheet data must be gone before the next INIT.
      info.Reason = PROPSHEETUI_REASON_DESTROY;
      EXPECT_EQ(instance_->DocumentPropertySheets(&info, 0), 1);
      EXPECT_EQ(GDriverDevMode::CheckHeader(out.data(), out.size()), 1);
    }
  }
}

TEST_F(EntriesTest, ModulesNamedOutsideTheLibrarysFolderAreNotLoaded) {
  // The printer's module list names modules that lie elsewhere: a bare name found only in
  // another folder the loader searches, and paths.  Only the module of the UI library's folder
  // runs.
  const std::string stray = strayFolder_.File("STRAY.DLL");
  // Three ways of naming the stray module, by bare name, full path and relative path, come before
  // the one allowed name. A refused name must therefore not end the list.
  SetModuleNames(instance_->GetPrinterAttributes()->FindByKey(keys::settings::kPrinterDefaults),
                 {"STRAY.DLL", stray.c_str(), "../STRAY.DLL", "FIRST.DLL"});
  instance_->DropDevMode();
  DOCUMENTPROPERTYHEADER header{WORD(sizeof header), 0, printer_, nullptr, nullptr, nullptr, 0, DM_USER_DEFAULT};
  PROPSHEETUI_INFO info = SheetInfo(PROPSHEETUI_REASON_INIT, &header);
  // Drops anything recorded before the request, so that the list below holds the calls of this
  // sheet alone.
  Modules().calls.clear();
  EXPECT_EQ(instance_->DocumentPropertySheets(&info, 0), 1);
  // FIRST.DLL is asked for its version, then initialized twice, first for the count of its pages.
  // An entry of any other module here would mean that it had been loaded and run.
  EXPECT_EQ(Modules().calls, (std::vector<std::string>{"FIRST.DLL version", "FIRST.DLL initialize 0x0 count",
                                                       "FIRST.DLL initialize 0x30000"}));
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(instance_->DocumentPropertySheets(&info, 0), 1);
}

// An instance that notes the headers its sheets are opened with.
class HeaderNotingInstance : public GUIDriverInstance {
 public:
  using GUIDriverInstance::GUIDriverInstance;
  // Notes the header and then lets the driver's own entry do the work. It sees the sheets that the
  // instance opens itself because those requests come through the virtual entry. Only INIT is
  // noted, which gives one record for each sheet.
  LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override {
    if (info && info->Reason == PROPSHEETUI_REASON_INIT) {
      auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      sizes.push_back(header->cbSize);
      modes.push_back(header->fMode);
    }
    return GUIDriverInstance::DocumentPropertySheets(info, lParam);
  }
  LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override {
    if (info && info->Reason == PROPSHEETUI_REASON_INIT) {
      // In this entry lParamInit points to a DEVICEPROPERTYHEADER, so the cast must differ from
      // the one for document sheets.
      auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
      sizes.push_back(header->cbSize);
      modes.push_back(header->Flags);
    }
    return GUIDriverInstance::DevicePropertySheets(info, lParam);
  }
  std::vector<WORD> sizes;
  // Runs parallel to sizes: the fMode of a document sheet or the Flags of a device sheet, in the
  // order the sheets were opened.
  std::vector<DWORD> modes;
};

TEST_F(EntriesTest, SheetsOpenedHereCarryHeadersOfTheirOwnSize) {
  HeaderNotingInstance instance(printer_, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
  ASSERT_EQ(server_->LoadDataFile(&instance), 1);
  SetModuleNames(instance.GetPrinterAttributes()->FindByKey(keys::settings::kPrinterDefaults), {"FIRST.DLL"});
  Bytes out(kTotalSize, 0);
  // Three sheets open one after another, and each uses up one step, the click on OK that closes
  // it.
  PlaySheet({[](HWND sheet) { Click(sheet, IDOK); }, [](HWND sheet) { Click(sheet, IDOK); },
             [](HWND sheet) { Click(sheet, IDOK); }});
  EXPECT_EQ(instance.DocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                        DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(
      instance.AdvancedDocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
      TRUE);
  EXPECT_EQ(instance.PrinterProperties(nullptr, printer_), TRUE);
  EXPECT_EQ(instance.sizes, (std::vector<WORD>{sizeof(DOCUMENTPROPERTYHEADER), sizeof(DOCUMENTPROPERTYHEADER),
                                               sizeof(DEVICEPROPERTYHEADER)}));
  // 0x16 is DM_ADVANCED (0x10) with DM_IN_PROMPT (4) and DM_OUT_BUFFER (2), which the advanced
  // entry sets by itself. The device sheet's flags are 0, so it is opened with permission to
  // change settings.
  EXPECT_EQ(instance.modes, (std::vector<DWORD>{DM_IN_PROMPT | DM_OUT_BUFFER, 0x16, 0}));
}

}  // namespace
