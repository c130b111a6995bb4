// The PDL device: the render-mode decision of the job set-up, the document and page commands
// it drives through a peripheral tree, and the job abort when a stage fails.
#include "engine/devices/pdl_device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/command_composite.h"
#include "engine/core/composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/peripheral.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/services/identity.h"
#include "tests/support/pdl_test_device.h"
#include "tests/support/pjl_testing.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A printer stand-in that records the class of every command and fails the one class asked.
class RecordingStage : public GPeripheral {
 public:
  // The printer key is what lets the device take this stage for its printer, so a configuration
  // set on the stage is read as the printer's own.
  RecordingStage() : GPeripheral(keys::peripherals::kPrinter) {}
  uint32_t GetPageFlags() override { return 0; }
  // The class is recorded before anything is decided, so a command that is about to fail still
  // shows up in `seen`. A failure is answered ahead of the document answer, and a command that
  // meets neither test is handed back unchanged, as a stage with nothing to do would.
  GCommand* ProcessCommand(GCommand* command) override {
    seen.push_back(command->isA());
    if (command->isA() == failOn) return new GErrorCommand(failCode, command);
    if (command->isA() == GDocumentEndId && !documentAnswer.IsNull()) {
      // The answer takes the place of the document end as this stage's result, so what it holds is
      // what the device gets back when it finishes the document.
      return static_cast<GCommand*>(ReleaseWithoutDelete(documentAnswer));
    }
    return command;
  }
  // Counts the reset and still runs the base class's own, so the stage behaves as an ordinary
  // member of the tree.
  void Reset() override {
    ++resets;
    GPeripheral::Reset();
  }
  int resets = 0;
  // Classes in order of arrival, across documents: a reset does not empty the list.
  std::vector<RWClassID> seen;
  // Zero leaves failing switched off, as no command sent in these tests has class 0.
  RWClassID failOn = 0;
  GStatus failCode = 0;
  // Answered for the document end when set, as a spooling filter answers its held pages.
  GCountedHandle documentAnswer;
};

// A configuration whose printer is the recording stage; the printer attributes carry the
// capability set 136 given (none when bits is negative).
RecordingStage* Bind(TestPdlDevice& device) {
  MPersistentComposite* configuration = new MPersistentComposite(0);
  // The raw pointer is returned so that a test can steer and read the stage while the tree inside
  // the device holds it. Nothing in the tests deletes it.
  RecordingStage* stage = new RecordingStage;
  configuration->AddChild(stage);
  device.SetConfiguration(configuration);
  return stage;
}

// One row of the render-mode table: what the job, the application and the printer each say, and
// the mode that must come out.
struct RenderCase {
  const char* name;
  int16_t attribute255;  // -1: absent
  uint32_t appFlags;
  // The value is a mask, not a bit number: 0x2 sets bit 1 and 0x4 sets bit 2. Having no set at all
  // is a case of its own, distinct from a set whose bits are clear.
  int render136Bits;  // -1: no capability set 136; else bits 1 and 2 as given
  int16_t expected;
};

class RenderMode : public ::testing::TestWithParam<RenderCase> {};

// Everything that bears on the mode is put in place before SetUpJob, because the decision is made
// there and GetRenderMode reports its result.
TEST_P(RenderMode, FollowsSettingsFlagsAndCapabilities) {
  const RenderCase& c = GetParam();
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  // With a negative value the stage gets no configuration, so the device finds no capability set
  // to ask. The last row of the table expects the job's setting to stand then.
  if (c.render136Bits >= 0) {
    GConfiguration* config = new GConfiguration;
    MPersistentComposite* caps = new MPersistentComposite(keys::printer::kCapabilitySets);
    GCapabilities* set = new GCapabilities(capabilities::kPcl5eSet, 8);
    // Copies the mask bit by bit into the set: for 0x4 the test is true at bit == 2 alone, so bit
    // 1 stays clear and a mode that needs it is refused.
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if (c.render136Bits & (1 << bit)) set->SetBit(bit);
    }
    caps->AddChild(set);
    config->AddChild(caps);
    stage->SetConfiguration(config);
  }
  if (c.attribute255 >= 0) device.SetJobValue(keys::document::kRenderMode, c.attribute255);
  device.SetAppFlags(c.appFlags);
  device.SetUpJob();
  EXPECT_EQ(device.GetRenderMode(), c.expected) << c.name;
}

// Settings 1 to 3 are taken as they are; 7 is not one of them, so the flags decide: 0x200000 gives
// 3, otherwise 0x400000 gives 2, otherwise 1. 0x600000 carries both flags and gives 3, which pins
// the order of the tests. Then 0x4000000 makes mode 1 depend on bit 1 and 0x8000000 makes mode 2
// depend on bit 2; where the set lacks the bit, the mode becomes 3.
INSTANTIATE_TEST_SUITE_P(Table, RenderMode,
                         ::testing::Values(RenderCase{"setting 3", 3, 0, -1, 3},
                                           RenderCase{"setting 2", 2, 0x200000, -1, 2},
                                           RenderCase{"setting 1 over band flags", 1, 0x600000, -1, 1},
                                           RenderCase{"no setting, no flags", -1, 0, -1, 1},
                                           RenderCase{"other value falls to the flags", 7, 0x400000, -1, 2},
                                           RenderCase{"0x200000 tested first", -1, 0x600000, -1, 3},
                                           RenderCase{"0x400000 alone", -1, 0x400000, -1, 2},
                                           RenderCase{"needs bit 1, set lacks it", 1, 0x4000000, 0x4, 3},
                                           RenderCase{"needs bit 1, set has it", 1, 0x4000000, 0x2, 1},
                                           RenderCase{"needs bit 2, set lacks it", 2, 0x8000000, 0x2, 3},
                                           RenderCase{"needs bit 2, set has it", 2, 0x8000000, 0x4, 2},
                                           RenderCase{"needs a bit, no capability set", 1, 0xC000000, -1, 1}));

// No configuration is bound, so this also shows that the set-up can decide the mode without a
// printer. In mode 2 the answer still depends on the argument: 0 bands and 1 does not.
TEST(PdlDevice, BandingFollowsTheRenderMode) {
  TestPdlDevice device;
  device.SetJobValue(keys::document::kRenderMode, 2);
  device.SetUpJob();
  EXPECT_TRUE(device.IsBanding(0));
  EXPECT_FALSE(device.IsBanding(1));
  EXPECT_EQ(device.GetFirstPageWord(), 0);
}

TEST(PdlDevice, CommandsReachTheTreeInJobOrder) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  device.SetUpJob();
  device.StartDocument();
  ASSERT_EQ(device.SendDocumentStart(), 0);
  // No page has been started yet; ExecuteCommand starts one itself and sends the page start ahead
  // of the command.
  EXPECT_EQ(device.ExecuteCommand(new GNoCommand), 0);
  EXPECT_EQ(device.EnsurePageStarted(), 0);  // already started: nothing more
  EXPECT_EQ(device.FinishDocument(), 0);
  // Document start, page start, the command, page end and document end. The page end comes from
  // FinishDocument, which closes the open page before it ends the document.
  EXPECT_EQ(stage->seen, (std::vector<RWClassID>{705, 709, 715, 710, 706}));
  EXPECT_EQ(device.GetPageCount(), 1u);
}

TEST(PdlDevice, ADocumentWithoutPagesSendsNothing) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  device.SetUpJob();
  device.StartDocument();
  // StartDocument alone sends nothing, so with no document start sent there is nothing to close,
  // and finishing is a success and not an error.
  EXPECT_EQ(device.FinishDocument(), 0);
  EXPECT_TRUE(stage->seen.empty());
  // Once the document is finished, a document start comes too late: it is refused, and the refusal
  // itself puts the job into the failed state.
  EXPECT_EQ(device.SendDocumentStart(), kStatusJobFailed);
  EXPECT_EQ(device.GetJobState(), kJobFailed);
}

TEST(PdlDevice, AnErrorFromAStageAbortsTheJob) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  // The page start is chosen because the test never sends it directly: it fails inside
  // ExecuteCommand, whose caller must still get the stage's own code.
  stage->failOn = GPageStartId;
  stage->failCode = 612;
  device.SetUpJob();
  device.StartDocument();
  ASSERT_EQ(device.SendDocumentStart(), 0);
  EXPECT_EQ(device.ExecuteCommand(new GNoCommand), 612);
  EXPECT_EQ(device.GetFirstError(), 612);
  EXPECT_EQ(device.GetJobState(), kJobFailed);
  // Later commands are refused and the document is not ended a second time.
  EXPECT_EQ(device.ExecuteCommand(new GNoCommand), 612);
  EXPECT_EQ(device.FinishDocument(), 612);
  // The no-command is missing because the page start before it failed. 713 is the abort, sent once
  // although two more calls follow, and neither a page end nor a document end comes after it.
  EXPECT_EQ(stage->seen, (std::vector<RWClassID>{705, 709, 713}));
}

// An error command that a page file holds is found in the file's index, and aborts the job as
// one answered in memory does, whichever way it went into the file: appended, inside a member,
// or put in by a walk of the page (a stage's answer for a member).  The page files are looked
// at without being left open; those known to hold none are not opened at all.
TEST(PdlDevice, AnErrorHeldInAPageFileAbortsTheJob) {
  // The ways an error can get into a file. Each is tried on the second page, so the search has to
  // go past a first file that holds none.
  enum class Held { none, appended, insideAMember, byAWalk };
  const struct {
    const char* name;
    Held held;
  } cases[] = {{"no error", Held::none},
               {"appended to the second page", Held::appended},
               {"inside a member of the second page", Held::insideAMember},
               {"put in by a walk of the second page", Held::byAWalk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestPdlDevice device;
    RecordingStage* stage = Bind(device);
    GCommandComposite* pages = new GCommandComposite;
    // This handle keeps the pages, and through them the files, alive to the end of the pass. The
    // raw pointers in `files` are still used after the stage has given its answer away.
    GCountedHandle answer(pages);
    std::vector<GCommandCompositeOnDisk*> files;
    for (int page = 0; page < 2; ++page) {
      GCommandCompositeOnDisk* file = new GCommandCompositeOnDisk(dir.File("p" + std::to_string(page)), 1, 0);
      pages->AddChild(file);
      file->AppendHandle(GCountedHandle(new GPageStart));
      file->AppendHandle(GCountedHandle(new GNoCommand));
      GCountedHandle error(new GErrorCommand(633, nullptr));
      if (page == 1 && c.held == Held::appended) file->AppendHandle(error);
      // The error sits one level down here, so an index that noted just the class of each appended
      // member would miss it.
      if (page == 1 && c.held == Held::insideAMember) {
        GCommandComposite* member = new GCommandComposite;
        member->AddChild(new GNoCommand);
        member->AddChild(error.Get());
        file->AppendHandle(GCountedHandle(member));
      }
      file->AppendHandle(GCountedHandle(new GPageEnd));
      // The file is closed before the walk, so the walk changes a page that was already complete
      // on disk and the index has to follow that change.
      file->Close();
      if (page == 1 && c.held == Held::byAWalk) {
        std::unique_ptr<MPersistentIterator> members(file->CreateIterator());
        // The page holds one no-command, so the error goes in once. An error command that the walk
        // then came upon would not match the test, so the insertion cannot repeat itself.
        while (members->Next()) {
          if (members->Current()->isA() == GNoCommandId) members->Insert(error.Get());
        }
      }
      // Checked after the iterator has gone out of scope, so a failure to write the page stops the
      // test here and is not mistaken for a wrong answer from the device.
      ASSERT_EQ(file->GetError(), 0);
      files.push_back(file);
    }
    const bool held = c.held != Held::none;
    // The files must know this before the job runs, since the answer decides whether the device
    // needs to open them. The first file never gets an error, whatever the case.
    EXPECT_EQ(files[0]->HoldsNoErrorCommand(), true);
    EXPECT_EQ(files[1]->HoldsNoErrorCommand(), !held);
    // The pages are handed over as the answer to the document end, so the error is met in
    // FinishDocument, after SendDocumentStart has already succeeded.
    stage->documentAnswer = answer;
    device.SetUpJob();
    device.StartDocument();
    ASSERT_EQ(device.SendDocumentStart(), 0);
    EXPECT_EQ(device.FinishDocument(), held ? 633 : 0);
    EXPECT_EQ(device.GetJobState() == kJobFailed, held);
    // Both files must end in the same state in every case, so looking for the error, or finding
    // it, must leave no trace on them.
    for (GCommandCompositeOnDisk* file : files) EXPECT_EQ(file->GetState(), 2);
  }
}

// Runs the device against a real model's peripheral tree. The fixture supplies `channel_`, which
// collects the bytes that would go to the printer.
class ModelDevice : public PjlFixture {};

TEST_F(ModelDevice, AnEmptyPageThroughTheModelsPrinter) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  MPersistentObject* tree = model->FindByKey(keys::datafile::kPeripheralTree);
  ASSERT_NE(tree, nullptr);
  TestPdlDevice device;
  // The tree belongs to the model, which the unique_ptr deletes, so the device is given a copy of
  // its own.
  device.SetConfiguration(tree->DeepCopy());
  ASSERT_NE(DynCast<GPrinter>(device.GetPrinter()), nullptr);
  device.channel = channel_.get();
  device.SetUpJob();
  EXPECT_EQ(device.GetGeneratorClass() != 765, true);
  device.StartDocument();
  ASSERT_EQ(device.SendDocumentStart(), 0);
  // No command is executed in this test, so the page has to be asked for; otherwise ExecuteCommand
  // would start it.
  ASSERT_EQ(device.EnsurePageStarted(), 0);
  ASSERT_EQ(device.FinishDocument(), 0);
  const std::string& bytes = channel_->Bytes();
  const std::string uel = PjlUel();
  // An ASSERT and not an EXPECT: it also proves that the output is at least as long as the UEL, so
  // the subtraction of sizes in the last check cannot wrap round.
  ASSERT_EQ(bytes.compare(0, uel.size(), uel), 0);
  EXPECT_NE(bytes.find("@PJL ENTER LANGUAGE=PCL\r\n"), std::string::npos);
  // One page: the PCL page ends with a form feed, then the trailer closes with the UEL.
  EXPECT_NE(bytes.find("\x0c"), std::string::npos);
  EXPECT_EQ(bytes.compare(bytes.size() - uel.size(), uel.size(), uel), 0);
}

TEST_F(ModelDevice, PrinterDataPassesThroughInsideThePage) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  TestPdlDevice device;
  device.SetConfiguration(model->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
  device.channel = channel_.get();
  device.SetUpJob();
  device.StartDocument();
  ASSERT_EQ(device.SendDocumentStart(), 0);
  // An array of characters and not a string literal, so sizeof gives the 5 bytes of the data
  // without a terminating zero.
  const uint8_t data[] = {'<', 'R', 'A', 'W', '>'};
  // The device's own generator class marks the data as meant for this output. It is read after
  // SetUpJob, and no page has been started by hand: the call does that itself.
  ASSERT_EQ(device.MakePassThroughCommand(data, sizeof data, device.GetGeneratorClass(), 0, 0, 0), 0);
  // Data for another generator is not written.
  const uint8_t other[] = {'<', 'X', 'L', '>'};
  // Data for another generator is dropped without an error: the call returns 0 and the job goes
  // on.
  ASSERT_EQ(device.MakePassThroughCommand(other, sizeof other, 767, 0, 0, 0), 0);
  ASSERT_EQ(device.FinishDocument(), 0);
  const std::string& bytes = channel_->Bytes();
  size_t raw = bytes.find("<RAW>");
  ASSERT_NE(raw, std::string::npos);
  EXPECT_EQ(bytes.find("<XL>"), std::string::npos);
  // The page was started before the data and ended after it.
  EXPECT_NE(bytes.find("\x1b"
                       "E"),
            std::string::npos);
  // The literal is split because E is a hexadecimal digit: written in one piece, the escape would
  // take it in and no longer mean ESC followed by E.
  EXPECT_LT(bytes.find("\x1b"
                       "E"),
            raw);
  // The search starts at the data, so a form feed written earlier would not satisfy it.
  EXPECT_NE(bytes.find('\x0c', raw), std::string::npos);
}

// Pass-through is allowed in one case of three: the set is there and its refusal bit is clear. A
// printer without the set is treated as one that refuses.
TEST(PdlDevice, PassThroughWhenThePrinterLacksCapability565Bit0) {
  struct Case {
    int capability;  // -1: no set 565
    int expected;
  };
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}}) {
    TestPdlDevice device;
    RecordingStage* stage = Bind(device);
    GConfiguration* config = new GConfiguration;
    MPersistentComposite* caps = new MPersistentComposite(keys::printer::kCapabilitySets);
    if (c.capability >= 0) {
      GCapabilities* set = new GCapabilities(capabilities::kPassThroughSet, 8);
      // The capability is stored the other way round: setting the bit takes pass-through away, so
      // case 0 sets it and case 1 leaves an empty set.
      if (c.capability == 0) set->SetBit(capabilities::kPassThroughRefused);
      caps->AddChild(set);
    }
    config->AddChild(caps);
    stage->SetConfiguration(config);
    device.SetUpJob();
    EXPECT_EQ(device.GetPassThrough(), c.expected) << c.capability;
  }
}

// Gives -1 for a null holder, a missing key and an attribute of another type alike, so a test can
// expect -1 for "not there" without looking for the holder first.
int16_t ValueIn(const MPersistentObject* holder, int32_t key) {
  const GValueAttribute* value = holder ? DynCast<GValueAttribute>(holder->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : -1;
}

TEST(PdlDevice, TheFirstPageMayTakeItsOwnPaper) {
  struct Case {
    int16_t ownPaper264;
    int firstPageWord;
    int16_t paperOfPage1;
    int16_t paperOfPage2;
  };
  // 258 is the paper of the job, 263 the paper of its first page.
  for (const Case& c : {Case{1, 0, 1, 7}, Case{0, 0, 1, 1}, Case{1, 1, 1, 1}}) {
    TestPdlDevice device;
    device.SetJobValue(keys::job::kSource, 1);
    // Differs from the 1 above so that the page shows which of the two it took. In the first case
    // page 1 gets 1 and page 2 gets 7; with the switch off, or with the first-page word at 1, both
    // get 1.
    device.SetJobValue(keys::job::kLaterSource, 7);
    device.SetJobValue(keys::job::kOwnFirstPageSource, c.ownPaper264);
    device.SetUpJob();
    device.SetFirstPageWord(c.firstPageWord);
    std::unique_ptr<GDocumentStart> start(device.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
    // MakePageStart is given no page number. The device tells the first page from later ones by
    // itself, so the order of these two calls matters.
    std::unique_ptr<GPageStart> first(device.MakePageStart());
    std::unique_ptr<GPageStart> second(device.MakePageStart());
    EXPECT_EQ(ValueIn(first->GetAttributesPointer(), 258), c.paperOfPage1) << c.ownPaper264 << c.firstPageWord;
    EXPECT_EQ(ValueIn(second->GetAttributesPointer(), 258), c.paperOfPage2) << c.ownPaper264 << c.firstPageWord;
    EXPECT_EQ(ValueIn(second->GetAttributesPointer(), 263), -1);
  }
}

// The extra PJL lines (985) and the bytes written unchanged into the job (986) are the installed
// extensions' to add: a DEVMODE that carries them, at the top of its document settings or inside
// one of their items, sends neither, while the texts beside them stay.
TEST(PdlDevice, ADevModeCarriesNoExtensionLinesIntoTheJob) {
  TestPdlDevice device;
  // The lines are put in at the top level first, once under each of the two keys, as a list
  // holding one string.
  for (int32_t key : {keys::document::kPjlLines, keys::document::kRawJobStrings}) {
    GAttributeComposite* lines = new GAttributeComposite(key);
    lines->AddChild(new GStringAttribute("\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", 0));
    device.SetDocumentSetting(lines);
  }
  // The same kind of string again, now inside an item that is itself allowed, so a filter that
  // looked at the top level alone would let it through.
  GAttributeComposite* group = new GAttributeComposite(keys::document::kPagesPerSheetGroup);
  group->AddChild(new GStringAttribute("showpage", keys::document::kRawJobStrings));
  device.SetDocumentSetting(group);
  device.SetDocumentSetting(new GStringAttribute("Office", keys::document::kJobContext));
  device.SetUpJob();
  std::unique_ptr<GDocumentStart> start(device.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
  MPersistentObject* settings = start->GetAttributesPointer();
  EXPECT_EQ(settings->FindByKey(keys::document::kPjlLines), nullptr);
  EXPECT_EQ(settings->FindByKey(keys::document::kRawJobStrings), nullptr);
  auto* context = DynCast<GStringAttribute>(settings->FindByKey(keys::document::kJobContext));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetValue().std(), "Office");
  // The item that carried the string must survive; dropping it whole would lose a legitimate
  // setting of the job.
  EXPECT_NE(settings->FindByKey(keys::document::kPagesPerSheetGroup), nullptr);
}

// A page filter may change the binding edge on the document start (manual duplex turns it off);
// the pages then carry the edge the document start went out with, not the job's.
TEST(PdlDevice, PagesTakeTheBindingEdgeOfTheDocumentStart) {
  // -1 leaves the document start as it was made. 0 has to be covered because it is a real value,
  // which must not be taken for "not changed".
  for (int16_t changed : {int16_t(-1), int16_t(0), int16_t(1)}) {
    SCOPED_TRACE(changed);
    TestPdlDevice device;
    device.SetDocumentSetting(new GValueAttribute(2, keys::document::kDuplex));
    device.SetUpJob();
    std::unique_ptr<GDocumentStart> start(device.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
    auto* binding = DynCast<GValueAttribute>(start->GetAttributesPointer()->FindByKey(keys::document::kDuplex));
    ASSERT_NE(binding, nullptr);
    // The change is made on the start's attributes after the device has handed it out, so the page
    // shows it only if the device looks there and not at the job's setting of 2.
    if (changed >= 0) binding->SetValue(changed);
    std::unique_ptr<GPageStart> page(device.MakePageStart());
    EXPECT_EQ(ValueIn(page->GetAttributesPointer(), 253), changed >= 0 ? changed : 2);
  }
}

// The three copies go to the document when the printer collates and either the job asks for it or
// the option forces it; otherwise they go to the page. The other count is then 1, so the two never
// multiply: {1, 0, 1} gives 3 and 1, while {0, 1, 1} gives 1 and 3, as forcing does not help a
// printer that cannot collate.
TEST(PdlDevice, CopiesGoToTheDocumentOnlyWhenThePrinterCollates) {
  struct Case {
    int16_t collate310;
    int16_t request292;
    int16_t force451;
    int16_t document247;
    int16_t page257;
  };
  for (const Case& c : {Case{1, 1, 0, 3, 1}, Case{1, 0, 1, 3, 1}, Case{1, 0, 0, 1, 3}, Case{0, 1, 1, 1, 3}}) {
    TestPdlDevice device;
    GAttributeComposite* printerItem = new GAttributeComposite(keys::settings::kPrinterOptions);
    printerItem->AddChild(new GValueAttribute(c.collate310, keys::options::kCollation));
    printerItem->AddChild(new GValueAttribute(c.force451, keys::options::kForceDocumentCopies));
    device.GetJobSettings()->AddChild(printerItem);
    device.SetJobValue(keys::job::kCopies, 3);
    device.SetJobValue(keys::job::kCollate, c.request292);
    device.SetUpJob();
    std::unique_ptr<GState> settings(device.MakeDocumentSettings());
    // The requested number itself stays 3 in each case, whichever side makes the copies.
    EXPECT_EQ(ValueIn(settings.get(), 291), 3);
    EXPECT_EQ(ValueIn(settings.get(), 247), c.document247);
    EXPECT_EQ(ValueIn(device.GetJobSettings()->FindByKey(keys::settings::kPage), 257), c.page257);
    EXPECT_NE(settings->FindByKey(keys::job::kPeripheralSet), nullptr);
    EXPECT_EQ(ValueIn(settings->FindByKey(keys::job::kPeripheralSet), keys::job::kPeripheralKind), 2);
  }
}

TEST(PdlDevice, CopyCountIsLimitedByThePrinter) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  GConfiguration* config = new GConfiguration;
  config->AddChild(new GValueAttribute(99, keys::printer::kMaxCopies));
  stage->SetConfiguration(config);
  int16_t count = 0;
  // The return value is the count held before the call, 0 at first, while the count now in force
  // comes back through the pointer. So 150 is cut to 99, and the next call returns that 99.
  EXPECT_EQ(device.SetCopyCount(150, &count), 0);
  EXPECT_EQ(count, 99);
  // A count below 1 is raised to 1 and not refused.
  EXPECT_EQ(device.SetCopyCount(-4, &count), 99);
  EXPECT_EQ(count, 1);
  // The count is the job's copy count; the collation request is not touched.
  EXPECT_EQ(ValueIn(device.GetJobSettings()->FindByKey(keys::settings::kJobAttributes), 291), 1);
  EXPECT_EQ(device.GetJobSettings()->FindByKey(keys::settings::kJobAttributes)->FindByKey(keys::job::kCollate),
            nullptr);
}

// The printer model keeps the copy limit as a range: its maximum limits the request.
TEST(PdlDevice, CopyCountIsLimitedByThePrintersCopyRange) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  GConfiguration* config = new GConfiguration;
  config->AddChild(new GRangeAttribute(1, 250, 1, 1, keys::printer::kMaxCopies));
  stage->SetConfiguration(config);
  int16_t count = 0;
  EXPECT_EQ(device.SetCopyCount(999, &count), 0);
  EXPECT_EQ(count, 250);
  // Returns 250, the limited count and not the 999 asked for. 12 lies within the range and is kept
  // as it is.
  EXPECT_EQ(device.SetCopyCount(12, &count), 250);
  EXPECT_EQ(count, 12);
}

TEST(PdlDevice, ASecondDocumentStartsFromAResetTree) {
  TestPdlDevice device;
  RecordingStage* stage = Bind(device);
  device.SetUpJob();
  for (int document = 0; document < 2; ++document) {
    device.StartDocument();
    ASSERT_EQ(device.SendDocumentStart(), 0);
    ASSERT_EQ(device.EnsurePageStarted(), 0);
    ASSERT_EQ(device.FinishDocument(), 0);
    // No reset has happened by the end of the first document and one by the end of the second, so
    // the reset belongs to starting again and not to finishing.
    EXPECT_EQ(stage->resets, document) << document;
  }
  // The second document sends the full sequence again, with its own page start, under a single
  // SetUpJob.
  EXPECT_EQ(stage->seen, (std::vector<RWClassID>{705, 709, 710, 706, 705, 709, 710, 706}));
}

TEST(PdlDevice, ColourModeAndDownloadFlagsFollowTheJobAndThePrinter) {
  struct Case {
    int16_t colour296;  // -1: absent
    int bits113;        // bit 1 of set 113
    int bits120;        // bit 9 of set 120
    int16_t render255;
    uint32_t appFlags;
    int colourMode;
    int download1;
    int download2;
  };
  // An absent colour setting and the value 5 both give mode 0, 0 gives 1 and 3 gives 2. Both
  // downloads are off without the bit of set 120 or in render mode 2; the second also needs the
  // bit of set 113. Flag 0x800000 turns the first off where that bit is missing, as in the fifth
  // row, but not where it is set, as in the sixth.
  const Case cases[] = {
      {-1, 1, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 0},         {3, 1, 0, 1, 0, 2, 0, 0},
      {5, 1, 1, 2, 0, 0, 0, 0},  {-1, 0, 1, 1, 0x800000, 0, 0, 0}, {-1, 1, 1, 1, 0x800000, 0, 1, 1},
  };
  for (const Case& c : cases) {
    TestPdlDevice device;
    RecordingStage* stage = Bind(device);
    GConfiguration* config = new GConfiguration;
    MPersistentComposite* caps = new MPersistentComposite(keys::printer::kCapabilitySets);
    GCapabilities* set113 = new GCapabilities(capabilities::kDownloadSet, 16);
    if (c.bits113) set113->SetBit(capabilities::kSecondDownload);
    // Sixteen bits, since the bit used in this set is number 9 and a set of 8 would have no room
    // for it.
    GCapabilities* set120 = new GCapabilities(capabilities::kDownloadAllowedSet, 16);
    if (c.bits120) set120->SetBit(capabilities::kDownloadAllowed);
    caps->AddChild(set113);
    caps->AddChild(set120);
    config->AddChild(caps);
    stage->SetConfiguration(config);
    if (c.colour296 >= 0) device.SetJobValue(keys::document::kColorMode, c.colour296);
    device.SetJobValue(keys::document::kRenderMode, c.render255);
    device.SetAppFlags(c.appFlags);
    device.SetUpJob();
    EXPECT_EQ(device.GetColorMode(), c.colourMode) << c.colour296;
    EXPECT_EQ(device.GetDownloadFlag(0), c.download1) << c.bits113 << c.bits120 << c.render255;
    EXPECT_EQ(device.GetDownloadFlag(1), c.download2) << c.bits113 << c.bits120 << c.render255;
  }
}

}  // namespace
