// Font DIMMs over the shipped model with a scratch driver directory: the check box switching
// the slots and opening the DIMM dialog once, the DIMM list (fonts, enabling, removal, Cancel and
// OK), adding DIMMs from PFM files and font-list files through the scripted file dialog, and
// the report of the files that could not be added.
#include "ui/pages/device/font_dimm.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/mass_storage_fonts.h"
#include "os/win32/commdlg.h"
#include "os/win32/files.h"
#include "os/win32k/eng_code_page.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/font_file_builder.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/core/font_file.h"
#include "ui/core/font_storage_list.h"
#include "ui/pages/device/configure_features.h"
#include "ui/pages/framework/modal_dialog.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

namespace papertest {
namespace {

// The shipped model's instance with the driver directory and temporary folder in scratch
// folders, so that font-list files can be written and copied.
class ScratchFactory : public uitest::RecordingFactory {
 public:
  static ScratchFactory* Make(const std::string& driverFolder, const std::string& tempFolder) {
    auto* factory = new ScratchFactory;
    factory->drivers = Utf8ToUtf16(driverFolder);
    factory->temp = Utf8ToUtf16(tempFolder);
    SetInstance(factory);
    return factory;
  }
  RWWString GetDriverDirectory() override { return RWWString(drivers); }
  RWWString GetTempDirectory(GPlatformDevice*) override { return RWWString(temp); }
  std::u16string drivers;
  std::u16string temp;
};

std::vector<uint8_t> FontRecord(bool disabled) {
  std::vector<uint8_t> record(28, 0);
  record[16] = 0x90;  // weight 400
  record[17] = 0x01;
  record[21] = uint8_t(disabled ? 0x82 : 0x02);
  record[24] = 1;
  record[26] = 210;
  return record;
}

class FontDimmTest : public PaperTest {
 public:
  void SetUp() override {
    PaperTest::SetUp();
    // A new factory takes the place of the fixture's.
    factory_ = ScratchFactory::Make(drivers_.Path(), temp_.Path());
    device_ = context_->GetDriverObject();
    ResetFontManagerNotice();
  }
  void TearDown() override {
    UserHostOnModalIdle(nullptr);
    PaperTest::TearDown();
  }

  // A font-list file in the driver directory for the slot, enabled, with fonts {name, disabled}.
  void InstallDimm(int slot, const std::string& listName, std::vector<std::pair<std::string, bool>> fonts) {
    std::vector<GFontListEntry> entries;
    for (const auto& font : fonts)
      entries.push_back({FontRecord(font.second), RWCString(font.first), RWCString("\x1b(s3T")});
    uint8_t header[kFontListBaseHeaderSize] = {};
    header[24 + 2] = 1;  // version 0x00010000
    std::vector<uint8_t> bytes = WriteFontListFile(header, RWCString(listName), RWCString("Vendor"), entries);
    const std::string file = "dimm" + std::to_string(slot) + ".qxd";
    std::ofstream(drivers_.File(file), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(SetMassStorageFontListName(device_, slot, RWWString(Utf8ToUtf16(drivers_.File(file)))));
    ASSERT_TRUE(SetMassStorageDeviceState(device_, slot, kSlotEnabled));
  }
  std::vector<int> States() {
    std::vector<int> states;
    for (int slot = 6; slot <= 9; ++slot) states.push_back(GetMassStorageDeviceState(device_, slot));
    return states;
  }
  static std::string FontStorageTestBytes(const std::string& path) { return FileBytes(path); }
  std::string ListPath(int slot) { return Utf16ToUtf8(GetMassStorageFontListPath(device_, slot).std()); }
  static std::vector<std::u16string> ListTexts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    LRESULT count = SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[512] = {0};
      SendDlgItemMessageW(dialog, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  }
  static void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  // Selects list items (several in a multi-select list) and tells the dialog.
  static void SelectItems(HWND dialog, int id, std::vector<int> items) {
    SendDlgItemMessageW(dialog, id, LB_SETSEL, FALSE, -1);
    for (int item : items) SendDlgItemMessageW(dialog, id, LB_SETSEL, TRUE, item);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static int DialogId(HWND dialog) {
    char16_t title[64] = {0};
    GetWindowTextW(dialog, title, 64);
    const std::u16string text(title);
    if (text == u"Configure Font DIMMs") return 7100;
    if (text == u"Add Font DIMM") return 7200;
    if (text == u"Error Configuring DIMM Fonts") return 7300;
    return 0;
  }
  // The user's steps in the modal dialogs, one per idle turn; each names the dialog it expects.
  void Steps(std::deque<std::pair<int, std::function<void(HWND)>>> steps) {
    steps_ = std::move(steps);
    UserHostOnModalIdle([this](HWND dialog) {
      if (steps_.empty()) return false;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      EXPECT_EQ(DialogId(dialog), step.first) << "a step found another dialog";
      step.second(dialog);
      return true;
    });
  }
  void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  }
  // Runs the DIMM dialog of a Configure page's font wrapper.
  INT_PTR RunDimmDialog(GFontDimmWrapper& wrapper) { return wrapper.GetDimmDialog()->DoModal(page_, 0); }
  HWND Page() {
    page_ = MakeDialog(kConfigureDialogId);
    return page_;
  }

  // Named beyond ASCII, as a user's folders may be: files are read, written and copied under the
  // host's names of these folders, which no ANSI code page spells.
  TempDir drivers_{"trvdimmdrv \u00fc"};
  TempDir temp_{"trvdimmtmp \u65e5\u672c"};
  TempDir fonts_{"trvdimmfonts \u00fc\u65e5\u672c"};
  GPlatformDevice* device_ = nullptr;
  HWND page_ = nullptr;
  std::deque<std::pair<int, std::function<void(HWND)>>> steps_;
};

TEST_F(FontDimmTest, TheCheckBoxSwitchesTheSlotsAndOpensTheDialogOnce) {
  InstallDimm(6, "Office", {{"Tallow", false}});
  ASSERT_TRUE(SetMassStorageFontsEnabled(0, device_));
  Set(keys::options::kFontDimm, 0);
  HWND dialog = Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  wrapper.Refresh(1);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kFontDimmCheckControl)));
  EXPECT_FALSE(Enabled(dialog, kFontDimmConfigureControl));

  int opened = 0;
  UserHostOnModalIdle([&](HWND shown) {
    opened += DialogId(shown) == 7100;
    Click(shown, IDCANCEL);
    return true;
  });
  struct Case {
    bool check;
    std::vector<int> states;
    int openedAfter;
  };
  // First tick: the dialog opens; untick: every slot disabled; tick again: the slot with a list
  // comes back, the others are free, and the dialog stays shut.
  const Case cases[] = {{true, {1, 0, 0, 0}, 1}, {false, {2, 2, 2, 2}, 1}, {true, {1, 0, 0, 0}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    CheckDlgButton(dialog, kFontDimmCheckControl, c.check ? BST_CHECKED : BST_UNCHECKED);
    wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kFontDimmCheckControl, BN_CLICKED), 0);
    EXPECT_EQ(Value(keys::options::kFontDimm), c.check ? 1 : 0);
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(opened, c.openedAfter);
    EXPECT_EQ(Enabled(dialog, kFontDimmConfigureControl), c.check);
  }
  EXPECT_EQ(IsMassStorageFontsEnabled(device_), 1);
  // "Configure..." opens it whenever clicked.
  wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kFontDimmConfigureControl, BN_CLICKED), 0);
  EXPECT_EQ(opened, 2);

  // A model without DIMMs hides the box; a printer without font controls hides the group.
  struct Hidden {
    int32_t key;
    std::vector<int32_t> hidden;
  };
  for (const Hidden& h :
       {Hidden{keys::ui::kFontDimmSupported, {kFontDimmCheckControl, kFontDimmConfigureControl, kFontGroupControl}},
        Hidden{keys::ui::kFontControlsOffered,
               {kFontDimmCheckControl, kFontDimmConfigureControl, kFontGroupControl}}}) {
    SCOPED_TRACE(h.key);
    GAttributeCursor capabilities(context_->GetCapabilities(), context_.get(), 0);
    ASSERT_EQ(capabilities.SetValue(h.key, 0), 1);
    HWND other = MakeDialog(kConfigureDialogId);
    GFontDimmWrapper hidden(context_.get());
    hidden.Attach(other);
    hidden.Refresh(1);
    for (int32_t control : h.hidden) EXPECT_FALSE(IsWindowVisible(GetDlgItem(other, control))) << control;
    ASSERT_EQ(capabilities.SetValue(h.key, 1), 1);
  }

  // A sheet opened for looking only: the box is disabled and a click writes nothing.
  data_.access = kUIAccessReadOnly;
  HWND looking = MakeDialog(kConfigureDialogId);
  GFontDimmWrapper readOnly(context_.get());
  readOnly.Attach(looking);
  readOnly.Refresh(1);
  EXPECT_FALSE(Enabled(looking, kFontDimmCheckControl));
  EXPECT_FALSE(Enabled(looking, kFontDimmConfigureControl));
  CheckDlgButton(looking, kFontDimmCheckControl, BST_UNCHECKED);
  readOnly.OnMessage(WM_COMMAND, MAKEWPARAM(kFontDimmCheckControl, BN_CLICKED), 0);
  EXPECT_EQ(Value(keys::options::kFontDimm), 1);
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 0}));
  data_.access = 0;
}

TEST_F(FontDimmTest, TheListShowsFontsEnablesThemAndRemoveThenCancelRestores) {
  InstallDimm(6, "Office", {{"Tallow", false}, {"Birch", true}, {"Cedar", true}});
  InstallDimm(7, "Second", {{"Aspen", false}});
  InstallDimm(8, "Third", {{"Elm", false}});
  InstallDimm(9, "Fourth", {{"Oak", false}});
  const std::string removedPath = ListPath(7);
  Set(keys::options::kFontDimm, 1);
  Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(page_);
  Steps({
      {7100,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kDimmListControl),
                   (std::vector<std::u16string>{u"Office", u"Second", u"Third", u"Fourth"}));
         EXPECT_FALSE(Enabled(d, kAddDimmControl)) << "four DIMMs: no free slot";
         EXPECT_FALSE(Enabled(d, kRemoveDimmControl));
         EXPECT_TRUE(Enabled(d, IDOK));
         SelectItems(d, kDimmListControl, {0});
         EXPECT_TRUE(Enabled(d, kRemoveDimmControl));
         EXPECT_EQ(ListTexts(d, kDimmFontListControl),
                   (std::vector<std::u16string>{u"Tallow (Enabled)", u"Birch (Disabled)", u"Cedar (Disabled)"}));
         EXPECT_FALSE(Enabled(d, kEnableFontControl)) << "no font selected";
       }},
      {7100,
       [&](HWND d) {
         // Only disabled fonts: the button enables; with an enabled one among them it disables.
         SelectItems(d, kDimmFontListControl, {1, 2});
         EXPECT_TRUE(Enabled(d, kEnableFontControl));
         EXPECT_EQ(ItemText(d, kEnableFontControl), u"Enable Font");
         SelectItems(d, kDimmFontListControl, {0, 2});
         EXPECT_EQ(ItemText(d, kEnableFontControl), u"Disable Font");
         SelectItems(d, kDimmFontListControl, {1});
         Click(d, kEnableFontControl);
         EXPECT_EQ(ListTexts(d, kDimmFontListControl),
                   (std::vector<std::u16string>{u"Tallow (Enabled)", u"Birch (Enabled)", u"Cedar (Disabled)"}));
       }},
      {7100,
       [&](HWND d) {
         SelectItems(d, kDimmListControl, {1});
         Click(d, kRemoveDimmControl);
         EXPECT_EQ(ListTexts(d, kDimmListControl), (std::vector<std::u16string>{u"Office", u"Third", u"Fourth"}));
         EXPECT_EQ(States(), (std::vector<int>{1, 2, 1, 1}));
         EXPECT_TRUE(Enabled(d, kAddDimmControl)) << "the removed DIMM's slot is free";
         // A DIMM added into that slot takes its file name.
         UserHostAnswerFileDialog(FileDialogAnswer{false, Utf8ToUtf16(fonts_.Path()), {u"new.qxd"}, 4});
         Click(d, kAddDimmControl);
       }},
      {7200, [&](HWND d) { Click(d, kBrowseControl); }},
      {7200, [&](HWND d) { Click(d, IDOK); }},
      {7100,
       [&](HWND d) {
         EXPECT_NE(ListPath(7), removedPath);
         EXPECT_EQ(States(), (std::vector<int>{1, 1, 1, 1}));
         EXPECT_EQ(ListTexts(d, kDimmListControl),
                   (std::vector<std::u16string>{u"Office", u"Added", u"Third", u"Fourth"}));
         Click(d, IDCANCEL);
       }},
  });
  {
    std::vector<GFontListEntry> entries{{FontRecord(false), RWCString("Pine"), RWCString("\x1b(s5T")}};
    uint8_t header[kFontListBaseHeaderSize] = {};
    std::vector<uint8_t> bytes = WriteFontListFile(header, RWCString("Added"), RWCString("V"), entries);
    Write(fonts_.Path(), "new.qxd", std::string(bytes.begin(), bytes.end()));
  }
  const std::string officeBefore = FontStorageTestBytes(ListPath(6));
  EXPECT_EQ(RunDimmDialog(wrapper), IDCANCEL);
  EXPECT_TRUE(steps_.empty());
  // Cancel: the removed DIMM is back with its file and state; the added one is disabled again;
  // the font left as it was on disk.
  EXPECT_EQ(ListPath(7), removedPath);
  EXPECT_EQ(States(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(FontStorageTestBytes(ListPath(6)), officeBefore);
  EXPECT_EQ(factory_->stored.size(), 0u) << "nothing stored as added fonts";
}

TEST_F(FontDimmTest, OkAfterARemovalStoresEmptyAddedFontsAndSavesChangedLists) {
  InstallDimm(6, "Office", {{"Tallow", false}, {"Birch", true}});
  InstallDimm(7, "Second", {{"Aspen", false}});
  Set(keys::options::kFontDimm, 1);
  Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(page_);
  Steps({
      {7100,
       [&](HWND d) {
         SelectItems(d, kDimmListControl, {0});
         SelectItems(d, kDimmFontListControl, {0});
         Click(d, kEnableFontControl);  // disables Tallow
       }},
      {7100,
       [&](HWND d) {
         // Removing the other DIMM re-reads the list: the change to Office is kept.
         SelectItems(d, kDimmListControl, {1});
         Click(d, kRemoveDimmControl);
         SelectItems(d, kDimmListControl, {0});
         EXPECT_EQ(ListTexts(d, kDimmFontListControl),
                   (std::vector<std::u16string>{u"Tallow (Disabled)", u"Birch (Disabled)"}));
         Click(d, IDOK);
       }},
  });
  EXPECT_EQ(RunDimmDialog(wrapper), IDOK);
  ASSERT_EQ(factory_->stored, (std::vector<std::u16string>{u"AddedFonts"}));
  std::unique_ptr<MPersistentObject> added(factory_->LoadPersistentObject(device_, RWWString(kAddedFontsValueName), 0));
  auto* composite = DynCast<GDeviceFontListComposite>(added.get());
  ASSERT_NE(composite, nullptr);
  std::unique_ptr<MPersistentIterator> lists(composite->CreateIterator());
  EXPECT_TRUE(!lists || !lists->Next()) << "the stored list is empty";
  EXPECT_EQ(States(), (std::vector<int>{1, 2, 0, 0}));

  // The Office list on disk now has both fonts disabled.
  GFontStorageList office(6, device_);
  office.Load();
  ASSERT_EQ(office.GetFonts().size(), 2u);
  for (const GFontStorageList::Node& font : office.GetFonts()) {
    EXPECT_NE(font.record[kFontRecordKindOffset] & kFontRecordDisabled, 0) << Utf16ToUtf8(font.name.std());
  }

  // Opening again and cancelling keeps the committed removal.
  Steps({{7100, [&](HWND d) { Click(d, IDCANCEL); }}});
  EXPECT_EQ(RunDimmDialog(wrapper), IDCANCEL);
  EXPECT_EQ(States(), (std::vector<int>{1, 2, 0, 0}));
}

TEST_F(FontDimmTest, PfmFilesGoIntoTheFreeSlotAndTheListsAreHiddenMeanwhile) {
  InstallDimm(7, "Second", {{"Aspen", false}});
  fontfiletest::PfmFields plain;
  Write(fonts_.Path(), "tallow.pfm", fontfiletest::MakePfm(plain));
  fontfiletest::PfmFields other;
  other.face = "Birch";
  Write(fonts_.Path(), "birch.pfm", fontfiletest::MakePfm(other));
  fontfiletest::PfmFields unusable;
  unusable.face = "Broken";
  unusable.escape = std::string("(19U") + '\0';
  Write(fonts_.Path(), "unusable.pfm", fontfiletest::MakePfm(unusable));
  Write(fonts_.Path(), "damaged.pfm", std::string(20, 'x'));
  Write(fonts_.Path(), "ignored.pfm", fontfiletest::MakePfm(plain));
  const std::string secondList = ListPath(7);
  Set(keys::options::kFontDimm, 1);
  Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(page_);
  UserHostExpectMessageBox(IDOK);  // the font manager is missing from the scratch driver folder
  Steps({
      {7100, [&](HWND d) { Click(d, kAddDimmControl); }},
      {7200,
       [&](HWND d) {
         EXPECT_EQ(ItemText(d, kDimmNameControl), u"DIMM Fonts 1") << "slot 6 is free";
         // While the dialog runs, the enabled DIMM's list is hidden.
         EXPECT_NE(GetFileAttributesW(Utf8ToUtf16(secondList).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
         UserHostAnswerFileDialog(FileDialogAnswer{
             false, Utf8ToUtf16(fonts_.Path()), {u"tallow.pfm", u"birch.pfm", u"unusable.pfm", u"damaged.pfm"}, 2});
         Click(d, kBrowseControl);
         EXPECT_EQ(ItemText(d, kDimmLocationControl), Utf8ToUtf16(fonts_.Path()));
         SetDlgItemTextW(d, kDimmNameControl, u"Office Fonts");
         Click(d, IDOK);
       }},
      {7300,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kDamagedListControl),
                   (std::vector<std::u16string>{Utf8ToUtf16(fonts_.File("damaged.pfm"))}));
         std::vector<std::u16string> unsupported = ListTexts(d, kUnsupportedListControl);
         ASSERT_EQ(unsupported.size(), 1u);
         EXPECT_NE(unsupported[0].find(u"Broken"), std::u16string::npos);
         // Fonts Windows has no family of, listed from the last found to the first.
         std::vector<std::u16string> trueType = ListTexts(d, kTrueTypeListControl);
         ASSERT_EQ(trueType.size(), 2u);
         EXPECT_TRUE(Enabled(d, kTrueTypeListControl));
         Click(d, IDOK);
       }},
      {7100,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kDimmListControl), (std::vector<std::u16string>{u"Office Fonts", u"Second"}));
         Click(d, IDOK);
       }},
  });
  EXPECT_EQ(RunDimmDialog(wrapper), IDOK);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(GetFileAttributesW(Utf8ToUtf16(secondList).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << "visible again";
  std::vector<FileDialogRecord> dialogs = UserHostFileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, u"Font DIMM Files");
  EXPECT_EQ(dialogs[0].filters, (std::vector<std::u16string>{u"Font Files (*.pfm; *.pcm; *.qxd)", u"*.pfm;*.pcm;*.qxd",
                                                             u"PFM Files (*.pfm)", u"*.pfm", u"PCM Files (*.pcm)",
                                                             u"*.pcm", u"QX Font Data Files (*.qxd)", u"*.qxd"}));
  EXPECT_EQ(dialogs[0].flags, OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);

  // Slot 6 holds the two fonts under the new name and is enabled.
  EXPECT_EQ(States(), (std::vector<int>{1, 1, 0, 0}));
  ASSERT_FALSE(ListPath(6).empty());
  GFontStorageList list(6, device_);
  list.Load();
  EXPECT_EQ(list.GetName().std(), u"Office Fonts");
  EXPECT_TRUE(list.Contains(RWWString(u"Tallow")));
  EXPECT_TRUE(list.Contains(RWWString(u"Birch")));
  EXPECT_EQ(list.GetFontCount(), 2);
}

TEST_F(FontDimmTest, FontListFilesAreCopiedOrReportedAsDamaged) {
  uint8_t header[kFontListBaseHeaderSize] = {};
  std::vector<uint8_t> good = WriteFontListFile(header, RWCString("Copied"), RWCString("V"),
                                                {{FontRecord(false), RWCString("Ash"), RWCString("x")}});
  Write(fonts_.Path(), "good.qxd", std::string(good.begin(), good.end()));
  Write(fonts_.Path(), "notrailer.qxd", std::string(good.begin(), good.end() - 1) + "X");
  Write(fonts_.Path(), "short.qxd", "QX");
  Write(fonts_.Path(), "large.qxd", std::string(kFontListCopyLimit - 3, '\0') + "QXD");
  Write(fonts_.Path(), "limit.qxd", std::string(kFontListCopyLimit - 4, '\0') + "QXD");
  Set(keys::options::kFontDimm, 1);
  Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(page_);

  // One .qxd under "Font Files": the pattern becomes "*.qxd" and the dialog presses OK itself.
  Steps({
      {7100,
       [&](HWND d) {
         UserHostAnswerFileDialog(FileDialogAnswer{false, Utf8ToUtf16(fonts_.Path()), {u"good.qxd"}, 1});
         Click(d, kAddDimmControl);
       }},
      {7200, [&](HWND d) { Click(d, kBrowseControl); }},
      {7100,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kDimmListControl), (std::vector<std::u16string>{u"Copied"}));
         UserHostAnswerFileDialog(FileDialogAnswer{
             false, Utf8ToUtf16(fonts_.Path()), {u"notrailer.qxd", u"short.qxd", u"large.qxd", u"limit.qxd"}, 4});
         Click(d, kAddDimmControl);
       }},
      {7200, [&](HWND d) { Click(d, kBrowseControl); }},
      {7200, [&](HWND d) { Click(d, IDOK); }},
      {7300,
       [&](HWND d) {
         // Full paths, from the last rejected to the first (the scan goes in name order).
         EXPECT_EQ(ListTexts(d, kDamagedListControl),
                   (std::vector<std::u16string>{Utf8ToUtf16(fonts_.File("short.qxd")),
                                                Utf8ToUtf16(fonts_.File("notrailer.qxd")),
                                                Utf8ToUtf16(fonts_.File("large.qxd"))}));
         EXPECT_FALSE(Enabled(d, kUnsupportedListControl));
         EXPECT_FALSE(Enabled(d, kTrueTypeListControl));
         Click(d, IDOK);
       }},
      {7100, [&](HWND d) { Click(d, IDOK); }},
  });
  EXPECT_EQ(RunDimmDialog(wrapper), IDOK);
  EXPECT_TRUE(steps_.empty());
  // good.qxd went into slot 6, limit.qxd (64534 bytes) into slot 7: copies in the driver folder.
  EXPECT_EQ(States(), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(ListPath(6), drivers_.File("good.qxd"));
  EXPECT_EQ(ListPath(7), drivers_.File("limit.qxd"));
  EXPECT_EQ(FontStorageTestBytes(ListPath(6)), std::string(good.begin(), good.end()));
}

TEST_F(FontDimmTest, ACartridgeUnderFontFilesIsAddedAtOnceUnderItsTitle) {
  fontfiletest::PfmFields first;
  first.face = "Larch";
  fontfiletest::PfmFields second;
  second.face = "Spruce";
  Write(fonts_.Path(), "cart.pcm",
        fontfiletest::MakePcm("Forest Cartridge", {fontfiletest::MakePfm(first), fontfiletest::MakePfm(second)}));
  Set(keys::options::kFontDimm, 1);
  Page();
  GFontDimmWrapper wrapper(context_.get());
  wrapper.Attach(page_);
  UserHostExpectMessageBox(IDOK);  // the missing font manager
  Steps({
      {7100,
       [&](HWND d) {
         UserHostAnswerFileDialog(FileDialogAnswer{false, Utf8ToUtf16(fonts_.Path()), {u"cart.pcm"}, 1});
         Click(d, kAddDimmControl);
       }},
      // Browse alone: the dialog presses OK itself; the fonts Windows lacks are reported.
      {7200, [&](HWND d) { Click(d, kBrowseControl); }},
      {7300,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kTrueTypeListControl), (std::vector<std::u16string>{u"Spruce", u"Larch"}));
         EXPECT_FALSE(Enabled(d, kDamagedListControl));
         Click(d, IDOK);
       }},
      {7100,
       [&](HWND d) {
         EXPECT_EQ(ListTexts(d, kDimmListControl), (std::vector<std::u16string>{u"Forest Cartridge"}));
         // The list file keeps the newest font first.
         SelectItems(d, kDimmListControl, {0});
         EXPECT_EQ(ListTexts(d, kDimmFontListControl),
                   (std::vector<std::u16string>{u"Spruce (Enabled)", u"Larch (Enabled)"}));
         Click(d, IDOK);
       }},
  });
  EXPECT_EQ(RunDimmDialog(wrapper), IDOK);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 0}));
}

// On machines of other code pages the DIMM's name is kept in the code page of its font-list
// file: a name of the machine's script is taken whole, and a name the page cannot hold is
// refused with the message where it is typed, the field showing the name before it again.
TEST_F(FontDimmTest, ADimmNameTheCodePageCannotHoldIsRefusedAndAnyOtherIsKeptWhole) {
  struct Case {
    UINT ansi, oem;
    std::u16string native, foreign;
  } cases[] = {
      {1250, 852, u"D\u016Fv\u011Brn\u00E9", u"\u8349\u7A3F"},
      {1251, 866, u"\u0428\u0440\u0438\u0444\u0442\u044B", u"\u8349\u7A3F"},
      {1252, 850, u"B\u00FCro Schriften", u"\u039A\u03B1\u03BB\u03AE"},
      {1253, 737, u"\u0393\u03C1\u03B1\u03BC\u03BC\u03B1\u03C4\u03BF\u03C3\u03B5\u03B9\u03C1\u03AD\u03C2",
       u"\u0427\u0435\u0440\u043D"},
      {932, 932, u"\u66F8\u4F53", u"\u0E09\u0E1A\u0E31\u0E1A"},
      {936, 936, u"\u5B57\u4F53", u"\u0E09\u0E1A\u0E31\u0E1A"},
      {874, 874, u"\u0E41\u0E1A\u0E1A\u0E2D\u0E31\u0E01\u0E29\u0E23", u"\u66F8\u4F53"},
  };
  fontfiletest::PfmFields plain;
  Write(fonts_.Path(), "tallow.pfm", fontfiletest::MakePfm(plain));
  Set(keys::options::kFontDimm, 1);
  UserHostExpectMessageBox(IDOK);  // the font manager is missing from the scratch driver folder
  const std::u16string refusal =
      u"That text can't be used because this computer's code page cannot hold some of its characters.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    ASSERT_TRUE(EngHostSetCodePages(c.ansi, c.oem));
    // Each machine's sheet, with every DIMM slot free.
    for (int slot = 6; slot <= 9; ++slot) ASSERT_TRUE(SetMassStorageDeviceState(device_, slot, 0));
    if (page_) DestroyWindow(page_);
    Page();
    GFontDimmWrapper wrapper(context_.get());
    wrapper.Attach(page_);
    size_t boxes = 0;
    Steps({
        {7100, [&](HWND d) { Click(d, kAddDimmControl); }},
        {7200,
         [&](HWND d) {
           UserHostAnswerFileDialog(FileDialogAnswer{false, Utf8ToUtf16(fonts_.Path()), {u"tallow.pfm"}, 2});
           Click(d, kBrowseControl);
           const std::u16string before = ItemText(d, kDimmNameControl);
           boxes = UserHostMessageBoxes().size();
           UserHostExpectMessageBox(IDOK);
           SetDlgItemTextW(d, kDimmNameControl, c.foreign.c_str());
           ASSERT_EQ(UserHostMessageBoxes().size(), boxes + 1);
           EXPECT_EQ(UserHostMessageBoxes().back().text, refusal);
           EXPECT_EQ(UserHostMessageBoxes().back().caption, u"Warning");
           EXPECT_EQ(ItemText(d, kDimmNameControl), before) << "the field shows the name before it";
           SetDlgItemTextW(d, kDimmNameControl, c.native.c_str());
           EXPECT_EQ(UserHostMessageBoxes().size(), boxes + 1) << "no message for a name the page holds";
           Click(d, IDOK);
         }},
        {7300, [&](HWND d) { Click(d, IDOK); }},
        {7100,
         [&](HWND d) {
           EXPECT_EQ(ListTexts(d, kDimmListControl), (std::vector<std::u16string>{c.native}));
           Click(d, IDOK);
         }},
    });
    EXPECT_EQ(RunDimmDialog(wrapper), IDOK);
    EXPECT_TRUE(steps_.empty());
    const std::vector<int> states = States();
    ASSERT_EQ(std::count(states.begin(), states.end(), 1), 1);
    GFontStorageList list(6 + int(std::find(states.begin(), states.end(), 1) - states.begin()), device_);
    list.Load();
    EXPECT_EQ(list.GetName().std(), c.native) << "kept whole in the list file";
  }
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

}  // namespace
}  // namespace papertest
