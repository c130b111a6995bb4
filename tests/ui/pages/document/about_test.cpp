// The About box run modally from the shipped resource module: its version line with and
// without the extensions suffix, the product lines, the extension lines in their five
// formats (collected afresh each time it opens, nameless extensions left out), the box opened
// from the logo and from the Basics tab's button; and the version-information reader.
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/version_info.h"
#include "ui/pages/framework/logo_button.h"

#include "engine/core/display_string.h"
#include "engine/core/string_attribute.h"
#include "os/win32/resource_bundle.h"
#include "os/win32/resources.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/page_fixture.h"

#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

namespace pagetest {
namespace {

// The line that closes an extension's block in the list, after its name, description, support and
// note lines.
const std::u16string kHyphens(70, u'-');

// What the box showed when the user first looked at it.
struct Seen {
  // Counts openings over the whole test. The other fields are overwritten by the next opening, so
  // they describe the latest box.
  int opened = 0;
  // The box is already destroyed when a test gets to look at this, so the handle may be compared
  // but not used.
  HWND box = nullptr;
  HWND owner = nullptr;
  std::u16string title, version, product, copyright;
  std::vector<std::u16string> lines;
  bool listEnabled = false;
  RECT rect{};
};

// The buffer has one character more than the reported length because GetWindowTextW also writes a
// terminator. The second resize cuts it to the count really copied, so an empty control gives an
// empty string.
std::u16string Text(HWND window) {
  std::u16string text(size_t(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(window, &text[0], INT(text.size()))));
  return text;
}

// ShowAbout is modal and returns after the box has gone, so a test cannot look at the controls
// itself. The idle handler set here copies them into seen_ while the box is open and then closes
// it, and the tests compare seen_ afterwards.
class AboutTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The user reads the box and closes it with OK.
    UserHostOnModalIdle([this](HWND box) {
      ++seen_.opened;
      seen_.box = box;
      seen_.owner = ::GetWindow(box, GW_OWNER);
      seen_.title = Text(box);
      seen_.version = Text(GetDlgItem(box, kAboutVersionLine));
      seen_.product = Text(GetDlgItem(box, kAboutProductLine));
      seen_.copyright = Text(GetDlgItem(box, kAboutCopyrightLine));
      HWND list = GetDlgItem(box, kAboutExtensionList);
      seen_.listEnabled = IsWindowEnabled(list);
      // The handler runs again for the next opening, and without this the lines of two boxes would
      // pile up.
      seen_.lines.clear();
      LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence the extra
        // character, which the resize drops again.
        std::u16string line(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, u'\0');
        line.resize(size_t(SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&line[0]))));
        seen_.lines.push_back(line);
      }
      // Everything, the rectangle included, has to be read before the OK command below ends the
      // box.
      GetWindowRect(box, &seen_.rect);
      // This ends the modal loop, and IDOK is what the tests then expect ShowAbout to return.
      SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    });
  }
  void AddProductTexts() {
    GAttributeComposite* caps = device_.Capabilities();
    caps->AddChild(new GDisplayStringAttribute(515, 0, "QX Corvane 9100 Series", nullptr));
    caps->AddChild(new GDisplayStringAttribute(516, 0, " PCL 5e Printer Driver", nullptr));
    // A string id of the resource module wins over the text.
    caps->AddChild(new GDisplayStringAttribute(517, 11901, "unused", nullptr));
  }
  // Returns the inner list 987 and not the item 368 around it, so that a test can add extensions
  // directly, even after the box has been opened once.
  GAttributeComposite* AddExtensionList() {
    auto* item = new GAttributeComposite(368);
    auto* list = new GAttributeComposite(987);
    item->AddChild(list);
    settings_->AddChild(item);
    return list;
  }
  static GAttributeComposite* Extension(const char* name, const char* version, const char* description,
                                        const char* support, const char* note) {
    auto* extension = new GAttributeComposite(0);
    // A null name leaves attribute 989 out altogether, while "" adds an empty one. Both count as
    // nameless, and the tests need to tell the two apart.
    if (name) extension->AddChild(new GStringAttribute(name, 989));
    extension->AddChild(new GStringAttribute(version, 990));
    extension->AddChild(new GStringAttribute(description, 988));
    extension->AddChild(new GStringAttribute(support, 993));
    extension->AddChild(new GStringAttribute(note, 994));
    return extension;
  }

  Seen seen_;
};

TEST_F(AboutTest, VersionLineCarriesTheExtensionsSuffixOnlyWhenTheyAreOn) {
  struct Case {
    int16_t extensionsOn;  // -1: the capability is missing
    std::u16string line;
  };
  const std::u16string plain = u"Version 4.3.2.192 - Bld. 1256 - CRel. 1256";
  // The row with the missing capability has to come first, since nothing removes 984 again once a
  // later row has added it. The 2 shows that the suffix needs exactly 1 and not just a non-zero
  // value.
  const Case cases[] = {{-1, plain}, {0, plain}, {2, plain}, {1, plain + u" (Ostrel 2.0)"}};
  GAboutFeature about(context_.get());
  for (const Case& c : cases) {
    GValueAttribute value(c.extensionsOn, 984);
    // The first row with a value finds nothing to replace and adds the attribute; the rows after
    // it replace that one.
    if (c.extensionsOn >= 0 && !device_.Capabilities()->ReplaceDescendantByKey(984, &value)) {
      device_.Capabilities()->AddChild(new GValueAttribute(c.extensionsOn, 984));
    }
    EXPECT_EQ(about.ShowAbout(dialog, kAboutDialogId), IDOK);
    EXPECT_EQ(seen_.version, c.line) << "capability 984 = " << c.extensionsOn;
  }
  EXPECT_EQ(seen_.title, u"About This Driver");
  EXPECT_EQ(seen_.owner, dialog);
}

TEST_F(AboutTest, ProductLinesComeFromTheCapabilities) {
  GAboutFeature about(context_.get());
  about.ShowAbout(dialog, kAboutDialogId);
  EXPECT_EQ(seen_.product, u"") << "missing capabilities leave the lines empty";
  EXPECT_EQ(seen_.copyright, u"");

  AddProductTexts();
  // The same feature object is used again, so the new texts appear only if they are read at each
  // opening and not kept from the first.
  about.ShowAbout(dialog, kAboutDialogId);
  EXPECT_EQ(seen_.product, u"QX Corvane 9100 Series PCL 5e Printer Driver");
  EXPECT_EQ(seen_.copyright, u"Feature Tip") << "string 13620 is absent: nothing is appended";
}

TEST_F(AboutTest, ExtensionLinesInTheirFiveFormatsCollectedAfreshEachTime) {
  GAttributeComposite* list = AddExtensionList();
  // Two of these four have no usable name and must leave no trace. Job Log has a name but no other
  // texts and still gets its full block, so 2 extensions of 5 lines give 10 lines.
  list->AddChild(Extension("Acme Stapler", "2.1", "Staples what it is given", "full", "Call 555"));
  list->AddChild(Extension("", "9.9", "nameless", "none", "x"));
  list->AddChild(Extension(nullptr, "9.9", "no name at all", "none", "x"));
  list->AddChild(Extension("Job Log", "1.0", "", "", ""));

  // An empty text keeps its indent of three spaces or its label, so that a block is five lines
  // long whatever the extension fills in.
  const std::vector<std::u16string> expected = {
      u"Acme Stapler   2.1",
      u"   Staples what it is given",
      u"   Extension support: full",
      u"   Call 555",
      kHyphens,
      u"Job Log   1.0",
      u"   ",
      u"   Extension support: ",
      u"   ",
      kHyphens,
  };
  GAboutFeature about(context_.get());
  EXPECT_EQ(about.ShowAbout(dialog, kAboutDialogId), IDOK);
  EXPECT_EQ(seen_.lines, expected);
  EXPECT_TRUE(seen_.listEnabled);
  EXPECT_TRUE(about.GetLines().empty()) << "the box takes the lines it shows";

  // The first box has emptied the feature's lines, so this one can show them only by collecting
  // again.
  EXPECT_EQ(about.ShowAbout(dialog, kAboutDialogId), IDOK);
  EXPECT_EQ(seen_.lines, expected) << "opened again, the box shows the lines again";

  list->AddChild(Extension("Late", "3", "a", "b", "c"));
  about.ShowAbout(dialog, kAboutDialogId);
  // The 10 lines from before plus 5 for the new extension, whose name line is therefore at index
  // 10.
  EXPECT_EQ(seen_.lines.size(), 15u) << "an extension installed since shows";
  EXPECT_EQ(seen_.lines[10], u"Late   3");
  EXPECT_EQ(seen_.opened, 3);
}

TEST_F(AboutTest, LongExtensionTextsAreCutToTheLine) {
  AddExtensionList()->AddChild(Extension("N", "1", std::string(200, 'a').c_str(), "s", "n"));
  GAboutFeature about(context_.get());
  // Called without opening the box, which would take the lines away before they could be checked.
  about.CollectExtensionLines();
  ASSERT_EQ(about.GetLines().size(), 5u);
  // Three spaces of indent and kExtensionLineLength - 4 letters make a line one character shorter
  // than kExtensionLineLength, however long the text was.
  EXPECT_EQ(about.GetLines()[1].std(), u"   " + std::u16string(kExtensionLineLength - 4, u'a'));
  about.CollectExtensionLines();
  EXPECT_EQ(about.GetLines().size(), 5u) << "collecting again replaces the lines";
}

TEST_F(AboutTest, WithoutAListOrAFeature) {
  GAboutFeature about(context_.get());
  about.ShowAbout(dialog, kAboutDialogId);
  EXPECT_TRUE(seen_.lines.empty()) << "no list 987: no lines";
  AddExtensionList();
  about.ShowAbout(dialog, kAboutDialogId);
  EXPECT_TRUE(seen_.lines.empty()) << "an empty list";

  // The dialog procedure is started directly with 0 where ShowAbout would hand over its feature.
  // It must still fill in the plain version line and close with OK.
  EXPECT_EQ(
      DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(kAboutDialogId), dialog, &GAboutFeature::AboutBoxProc, 0),
      IDOK);
  EXPECT_FALSE(seen_.listEnabled) << "without a feature the list is disabled";
  EXPECT_EQ(seen_.version, u"Version 4.3.2.192 - Bld. 1256 - CRel. 1256");
}

TEST_F(AboutTest, BoxIsCentredOnItsOwner) {
  GAboutFeature about(context_.get());
  about.ShowAbout(dialog, kAboutDialogId);
  RECT owner{};
  GetWindowRect(dialog, &owner);
  // One pixel of tolerance, because halving an odd width or height rounds.
  EXPECT_NEAR((seen_.rect.left + seen_.rect.right) / 2, (owner.left + owner.right) / 2, 1);
  EXPECT_NEAR((seen_.rect.top + seen_.rect.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

TEST_F(AboutTest, LogoAndButtonOpenTheBoxOverThePage) {
  AddExtensionList()->AddChild(Extension("Acme Stapler", "2.1", "d", "s", "n"));
  // Both controls must be on the dialog before the wrappers attach to it.
  Control(u"BUTTON", BS_OWNERDRAW, kLogoButtonId, RECT{10, 150, 60, 170});
  Control(u"BUTTON", 0, 1050, RECT{10, 100, 90, 120});

  GLogoButtonWrapper logo(new GAboutFeature(context_.get()));
  logo.Attach(dialog);
  // The high word carries the notification code. This message has the right control with the wrong
  // code, and the next one has a plain click (code 0) from the wrong control.
  EXPECT_EQ(logo.OnMessage(WM_COMMAND, MAKEWPARAM(kLogoButtonId, 5 /* a double click */), 0), 0);
  EXPECT_EQ(logo.OnMessage(WM_COMMAND, kLogoButtonId + 1, 0), 0);
  EXPECT_EQ(seen_.opened, 0) << "only a click on the logo opens the box";
  EXPECT_EQ(logo.OnMessage(WM_COMMAND, MAKEWPARAM(kLogoButtonId, BN_CLICKED), 0), 0);
  EXPECT_EQ(seen_.opened, 1);
  EXPECT_EQ(seen_.owner, dialog);
  EXPECT_EQ(seen_.lines.size(), 5u) << "the real box, with the extension lines";

  constexpr GControlEntry kAboutButton[] = {{1050, 105}, {0, 0}};
  GAboutButtonWrapper button(new GAboutFeature(context_.get()), kAboutButton);
  button.Attach(dialog);
  button.Refresh(1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1050)));
  EXPECT_EQ(button.OnMessage(WM_COMMAND, MAKEWPARAM(1050, BN_CLICKED), 0), 0) << "the box changes no setting";
  EXPECT_EQ(seen_.opened, 2);
  EXPECT_EQ(seen_.owner, dialog);
  // Just the beginning is compared, as the exact version text has its own test.
  EXPECT_EQ(seen_.version.substr(0, 8), u"Version ");
}

TEST_F(AboutTest, VersionInfoReadsTheResourceModulesTranslation) {
  GVersionInfo info(GetResourceModule());
  EXPECT_EQ(info.HasBlock(), 1);
  EXPECT_EQ(info.GetTranslationCount(), 1u);
  // 0x0409 is US English and 1252 the Western European Windows code page.
  EXPECT_EQ(info.GetTranslation(), std::make_pair(uint16_t(0x0409), uint16_t(1252)));
  EXPECT_EQ(info.GetBinaryKind(), kBinaryWindows) << "a module is no program; its block's type word is 1";
  // The constructor has loaded the block already; a second load must succeed as well.
  EXPECT_EQ(info.Load(), 1) << "loading again";

  TempDir dir;
  // An empty bundle is encoded into a module that can be loaded but holds no version resource.
  std::vector<uint8_t> bytes = EncodeBundle(ResourceBundle{});
  std::ofstream(dir.File("NOVER.DLL"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // LoadLibraryW gets a bare file name below, so the folder has to be known to it first.
  Win32HostAddModuleFolder(dir.Path());
  HMODULE bare = LoadLibraryW(u"NOVER.DLL");
  ASSERT_NE(bare, nullptr);
  GVersionInfo empty(bare);
  EXPECT_EQ(empty.HasBlock(), 0) << "a module without version information gives an empty reader";
  EXPECT_EQ(empty.GetTranslationCount(), 0u);
  EXPECT_EQ(empty.GetTranslation(), std::make_pair(uint16_t(0), uint16_t(0)));
  FreeLibrary(bare);

  // The handle was never returned by a load; the reader has to come up empty instead of failing.
  GVersionInfo none(reinterpret_cast<HMODULE>(uintptr_t(0x1234)));
  EXPECT_EQ(none.HasBlock(), 0) << "a handle that is no module";
}

}  // namespace
}  // namespace pagetest
