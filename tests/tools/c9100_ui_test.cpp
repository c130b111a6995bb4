// What the user interface reads of the shipped driver data file: each printer attribute,
// device setting, default setting and document default the property pages, discovery and the
// capability answers name, with its class and value; the paper-handling accessories under the
// device settings; and the model's own agreements: the Quick Set template and the Best
// Quality preset are the defaults, every tray has its paper sizes, booklet lists name papers
// the pool has.
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/code_list.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace keys;

// Where a row's path starts.
enum class Tree {
  kAttributes,  // the printer attributes: the printer's configuration with its stages' merged in
  kDefaults,    // printer attribute 359, the default settings
  kDocument,    // the printer's default document state
};

// What a row expects: a value, a text, a range, or a composite with so many children.
struct Expect {
  // The kind decides which of the other fields count. The value is the number for kValue, the
  // current value for kRange, the number of children for kChildren and the class id for kClass.
  enum Kind { kValue, kText, kRange, kChildren, kDisplay, kClass } kind;
  int value = 0;
  // Just a pointer, so what it points to must live as long as the table; the rows use string
  // literals.
  const char* text = "";
  int minimum = 0;
  int maximum = 0;
};
Expect Value(int v) { return {Expect::kValue, v}; }
Expect Text(const char* t) { return {Expect::kText, 0, t}; }
// The arguments come in the order minimum, maximum, value, while the struct has the value first:
// Range(25, 400, 100) expects a value of 100 between 25 and 400.
Expect Range(int minimum, int maximum, int value) { return {Expect::kRange, value, "", minimum, maximum}; }
Expect Children(int count) { return {Expect::kChildren, count}; }
Expect Display(const char* t) { return {Expect::kDisplay, 0, t}; }
Expect Class(int id) { return {Expect::kClass, id}; }

struct Row {
  Tree tree;
  // Keys from the top of the tree downwards, one for each level after the first; see UiModel::Find
  // for how the first one differs.
  std::vector<int32_t> path;
  Expect expect;
};

// Restores the data file once for the whole suite and gives the tests ways into the resulting
// tree. The tests share that one tree, so they must only read it: a change made by one would show
// in those that run after it.
class UiModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<uint8_t> bytes = FileByteVector(TRV_DRIVER_DATA_FILE);
    // The buffer reads from the vector's memory, so the vector has to stay in place until the
    // restore is done.
    RWMemInBuf buffer(bytes.data(), bytes.size());
    RWbistream stream(&buffer);
    root_ = RestoreObjectAs<MPersistentObject>(stream);
    // The stream is checked after the restore, because a short or damaged file may still leave a
    // partial tree. That tree is dropped, and the null root makes SetUp fail every test with the
    // file's path.
    if (stream.fail()) {
      delete root_;
      root_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    // Back to null, so that a repeated run of the suite does not start with a pointer to a deleted
    // tree.
    root_ = nullptr;
  }
  void SetUp() override {
    // The root is asserted first because Printer() dereferences it. A fatal failure here keeps the
    // test body from running, which lets the helpers below go without null checks of the root and
    // the printer.
    ASSERT_NE(root_, nullptr) << "cannot restore " << TRV_DRIVER_DATA_FILE;
    ASSERT_NE(Printer(), nullptr);
  }

  // Goes through the peripheral tree to the printer; null when the tree is absent or the item
  // found is not a GPrinter.
  static GPrinter* Printer() {
    MPersistentObject* tree = root_->FindByKey(datafile::kPeripheralTree);
    return tree ? DynCast<GPrinter>(tree->FindByKey(peripherals::kPrinter)) : nullptr;
  }
  // Relies on SetUp having found the printer. The pointer belongs to the restored tree and must
  // not be deleted.
  static MPersistentObject* Attributes() { return Printer()->GetConfiguration(); }
  static MPersistentObject* Defaults() { return Attributes()->FindByKey(settings::kPrinterDefaults); }
  // Null when the printer has no default state or that state has no document state; Find then
  // answers null as well.
  static MPersistentObject* Document() {
    GState* state = Printer()->GetDefaultState();
    return state ? state->FindByKey(peripheral::kDocumentState) : nullptr;
  }
  // The first step searches the tree the way the user interface's cursors do (depth first);
  // every later step is a direct child, so that an item found elsewhere does not pass.
  static MPersistentObject* Find(Tree tree, const std::vector<int32_t>& path) {
    MPersistentObject* at = tree == Tree::kAttributes ? Attributes()
                            : tree == Tree::kDefaults ? Defaults()
                                                      : Document();
    // Stops at the first step that finds nothing, so a broken path gives null. For the path best
    // quality preset, resolution, horizontal resolution, the first key is searched for at any
    // depth and the other two must be direct children in turn. An empty path gives the top of the
    // tree itself.
    for (size_t i = 0; at && i < path.size(); ++i) at = i == 0 ? at->FindByKey(path[i]) : DirectChild(at, path[i]);
    return at;
  }
  static MPersistentObject* DirectChild(MPersistentObject* parent, int32_t key) {
    // An object that is not a composite has no children to walk: the iterator stays null, the loop
    // is skipped and the answer is null.
    std::unique_ptr<MPersistentIterator> it(parent->IsComposite() ? parent->CreateIterator() : nullptr);
    while (it && it->Next()) {
      // The first child with the key wins, so a later child with the same key is not seen.
      if (it->Current()->GetKey() == key) return it->Current();
    }
    return nullptr;
  }
  // Searched for anew on each call; null when the item under the key is not a media pool.
  static GMediaPool* Pool() { return DynCast<GMediaPool>(Attributes()->FindByKey(printer::kMediaPool)); }

  static MPersistentObject* root_;
};

MPersistentObject* UiModel::root_ = nullptr;

// Names a row in failure messages by its tree and numeric keys: a document row with keys 5 and 7
// reads "document/5/7".
std::string PathText(const Row& row) {
  std::string text = row.tree == Tree::kAttributes ? "attributes"
                     : row.tree == Tree::kDefaults ? "defaults"
                                                   : "document";
  for (int32_t key : row.path) text += "/" + std::to_string(key);
  return text;
}

// The source rows of the job attributes and of the document expect this same number, so that the
// two groups agree on the default source.
const int16_t kPlacesOfTrayByPaperType = 19;

// Rows are looked up independently, so their order has no effect on the result. Several keys occur
// in more than one group, such as the duplex unit under both the device settings and the printer
// options; such rows spell out the group first, because a search from the top would stop at
// whichever comes first.
const Row kRows[] = {
    // The device settings that discovery updates and the configuration-to-settings step reads.
    {Tree::kAttributes, {printer::kDeviceSettings}, Class(GAttributeCompositeId)},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kModelName}, Text("")},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kStatus}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, printer::kMemoryRange}, Range(300, 9520, 300)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kPrinterDuplexes}, Value(1)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kMemory}, Value(16384)},
    {Tree::kAttributes, {printer::kDeviceSettings, printer::kCollationSupported}, Value(1)},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kTrayCapacityReported}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, printer::kPaperHandlingDevices}, Children(21)},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kMediaNames}, Children(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kDisks}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, discovery::kHeldJobs}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kDuplexUnit}, Value(1)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kManualDuplex}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kStapler}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kFontDimm}, Value(0)},
    {Tree::kAttributes, {printer::kDeviceSettings, options::kLargePaperScaling}, Value(1)},
    // Printer attributes of the capability answers and the property pages.
    {Tree::kAttributes, {printer::kMaxCopies}, Range(1, 999, 1)},
    {Tree::kAttributes, {ui::kScaleRange}, Range(25, 400, 100)},
    {Tree::kAttributes, {ui::kWatermarkSizeRange}, Range(8, 300, 90)},
    {Tree::kAttributes, {ui::kDeviceReportRange}, Range(1, 4, 1)},
    {Tree::kAttributes, {ui::kInputReportRange}, Range(1, 12, 1)},
    {Tree::kAttributes, {ui::kOutputReportRange}, Range(1, 8, 1)},
    {Tree::kAttributes, {ui::kDiskReportRange}, Range(1, 2, 1)},
    {Tree::kAttributes, {ui::kMediaReportRange}, Range(1, 5, 1)},
    {Tree::kAttributes, {ui::kModelNames}, Children(5)},
    {Tree::kAttributes, {printer::kModels}, Children(7)},  // the five models, then two quick sets
    {Tree::kAttributes, {printer::kResolutions}, Children(3)},
    {Tree::kAttributes, {printer::kDuplexPaperIds}, Children(6)},
    {Tree::kAttributes, {printer::kMediaPool}, Class(GMediaPoolId)},
    {Tree::kAttributes, {ui::kDefaultPaper}, Value(1)},
    {Tree::kAttributes, {ui::kFontDimmSupported}, Value(1)},
    {Tree::kAttributes, {ui::kJobTrackerValue}, Value(2)},
    {Tree::kAttributes, {ui::kJobRetentionDefault}, Value(1)},
    {Tree::kAttributes, {ui::kRenderingModeOffered}, Value(1)},
    {Tree::kAttributes, {ui::kFontControlsOffered}, Value(1)},
    {Tree::kAttributes, {ui::kComplexGraphicsOffered}, Value(1)},
    {Tree::kAttributes, {ui::kHalftonePresets}, Value(0)},
    {Tree::kAttributes, {ui::kManualDuplexPreset}, Value(0)},
    {Tree::kAttributes, {ui::kBindingPreset}, Value(0)},
    {Tree::kAttributes, {ui::kCleaningPreset}, Value(0)},
    {Tree::kAttributes, {ui::kCleaningCompare}, Value(0)},
    {Tree::kAttributes, {ui::kCleaningModeCompare}, Value(0)},
    {Tree::kAttributes, {options::kCollation}, Value(1)},
    {Tree::kAttributes, {printer::kColorCapability}, Value(0)},
    {Tree::kAttributes, {printer::kPagesPerMinute}, Value(25)},
    {Tree::kAttributes, {printer::kPrinterValue958}, Value(0)},
    {Tree::kAttributes, {printer::kExtensionsOn}, Value(1)},
    {Tree::kAttributes, {printer::kTechnology}, Text("PCL")},
    {Tree::kAttributes, {printer::kFileName}, Text("TRVRES.DLL")},
    {Tree::kAttributes, {ui::kHelpFile}, Text("drvtips.hlp")},
    {Tree::kAttributes, {ui::kPresetFontList}, Text("")},
    {Tree::kAttributes, {ui::kProductName}, Display("QX Corvane 9100 Series")},
    {Tree::kAttributes, {ui::kProductKind}, Display(" PCL 5e Printer Driver")},
    {Tree::kAttributes, {ui::kProductCopyright}, Display("Copyright (c) 2026 Tallowmere")},
    {Tree::kAttributes, {ui::kPrinterDataMap}, Children(4)},
    {Tree::kAttributes, {ui::kBestQualityPreset, preset::kEdgeSmoothing}, Value(2)},
    {Tree::kAttributes, {ui::kBestQualityPreset, preset::kResolution, preset::kResolutionX}, Value(600)},
    {Tree::kAttributes, {ui::kSecondPreset, ui::kPresetLabel}, Value(11904)},
    {Tree::kAttributes, {ui::kSecondPreset, ui::kPresetDescription}, Value(11905)},
    {Tree::kAttributes, {ui::kSecondPreset, preset::kEdgeSmoothing}, Value(0)},
    {Tree::kAttributes, {ui::kSecondPreset, preset::kResolution, preset::kResolutionY}, Value(300)},
    {Tree::kAttributes, {printer::kStreamTemplate}, Children(29)},
    {Tree::kAttributes, {ui::kFactoryQuickSets}, Children(2)},
    {Tree::kAttributes, {ui::kFactoryQuickSets, 1, ui::kFactoryQuickSetName}, Value(11912)},
    // "Two-Sided Printing" binds on the paper's long edge (PJL BINDING=LONGEDGE): the plain
    // "Print on Both Sides" of a portrait page; 1 is "Flip Pages Up".
    {Tree::kAttributes, {ui::kFactoryQuickSets, 1, document::kDuplex}, Value(2)},
    {Tree::kAttributes, {ui::kFactoryQuickSets, 2, ui::kFactoryQuickSetName}, Value(11913)},
    {Tree::kAttributes, {ui::kFactoryQuickSets, 2, document::kTonerSaving}, Value(1)},
    {Tree::kAttributes, {ui::kBookletLists}, Children(3)},
    {Tree::kAttributes, {ui::kTraySizeLists}, Children(13)},
    // The default settings: the job attributes, printer options, stream options and the rest.
    {Tree::kDefaults, {settings::kJobAttributes, job::kPeripheralSet, job::kPeripheralKind}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, job::kPeripheralSet, job::kPeripheralSource}, Value(2)},
    {Tree::kDefaults, {settings::kJobAttributes, job::kPeripheralSet, job::kPeripheralName}, Text("")},
    {Tree::kDefaults, {settings::kJobAttributes, job::kCopies}, Value(1)},
    {Tree::kDefaults, {settings::kJobAttributes, job::kSource}, Value(kPlacesOfTrayByPaperType)},
    {Tree::kDefaults, {settings::kJobAttributes, job::kLaterSource}, Value(kPlacesOfTrayByPaperType)},
    {Tree::kDefaults, {settings::kJobAttributes, job::kOwnFirstPageSource}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, document::kRenderMode}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, document::kAllTextBlack}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kAskDiscoveryAtInstall}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kPaperTypeName}, Text("")},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kOtherPaperTypeName}, Text("")},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kBackCoverPaperTypeName}, Text("")},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kBinProcess}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kSizeUnits}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kCustomPreset, preset::kEdgeSmoothing}, Value(2)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kQuickSetName}, Text("")},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kQuickSetEditState}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kStraightPaperPath}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kQuickSetOutputSwitch}, Value(0)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kSelectorPages}, Value(2)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kListPaperTypes}, Value(1)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kLastSource}, Value(kPlacesOfTrayByPaperType)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kWatermarkShade}, Value(224)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kShowSourceNotice}, Value(1)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kLimitTray}, Value(6)},
    {Tree::kDefaults, {settings::kJobAttributes, pages::kFactoryFollowsDefaults}, Text("")},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kPrinterModel}, Value(8001)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kBaseMemory}, Value(300)},
    // The printer memory the job values report, in the printer options where they read it.
    {Tree::kDefaults, {settings::kPrinterOptions, options::kMemoryKB}, Value(16384)},
    {Tree::kDefaults, {settings::kJobAttributes, document::kTrueTypeAsBitmaps}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kDuplexUnit}, Value(1)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kManualDuplex}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kLargePaperScaling}, Value(1)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kCollation}, Value(1)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kStapler}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kFontDimm}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kOptionalSource}, Text("")},
    {Tree::kDefaults, {settings::kPrinterOptions, options::kSelectedOutputUnit}, Text("")},
    {Tree::kDefaults, {settings::kPrinterOptions, printer::kSelectedOutputConfiguration}, Value(2)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kAutoConfiguration}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kJobStorage}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kStandardInputConfiguration}, Value(1)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kSecondFeeder}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kMirroredInputConfiguration}, Value(1)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kJobStorageOption}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, discovery::kHeldJobs}, Value(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, pages::kOutputBinNames}, Children(0)},
    {Tree::kDefaults, {settings::kPrinterOptions, discovery::kMediaNames}, Children(0)},
    {Tree::kDefaults, {settings::kStreamOptions, streamoptions::kTaggedStream}, Value(0)},
    {Tree::kDefaults, {settings::kStreamOptions, streamoptions::kQualityPresets}, Children(4)},
    {Tree::kDefaults, {settings::kStreamOptions, streamoptions::kWatermarks}, Children(0)},
    {Tree::kDefaults, {settings::kPrinterItem368, extension::kInstalled}, Children(1)},
    {Tree::kDefaults, {settings::kPrinterItem368, extension::kInstalled, 0, extension::kIndex}, Value(100)},
    {Tree::kDefaults, {extension::kDocumentSettings, extension::kSettingsList, 0, extension::kIndex}, Value(100)},
    {Tree::kDefaults, {pages::kModules}, Children(2)},
    {Tree::kDefaults, {settings::kCustomSizes}, Children(0)},
    {Tree::kDefaults, {settings::kFormToTrayDatabase}, Class(1012)},
    // The document defaults the pages read beside the engine.
    {Tree::kDocument, {document::kScalePatterns}, Value(1)},
    {Tree::kDocument, {document::kPaperType}, Value(1)},
    {Tree::kDocument, {document::kOutputBin}, Value(1)},
    {Tree::kDocument, {document::kEdgeSmoothing}, Value(2)},
    {Tree::kDocument, {document::kPageProtection}, Value(1)},
    {Tree::kDocument, {document::kTonerSaving}, Value(0)},
    {Tree::kDocument, {document::kDuplex}, Value(0)},
    {Tree::kDocument, {document::kOrientation}, Value(0)},
    {Tree::kDocument, {document::kScalePercent}, Value(100)},
    {Tree::kDocument, {document::kFitToSize}, Value(0)},
    {Tree::kDocument, {document::kScaleToFit}, Value(0)},
    {Tree::kDocument, {document::kFitPaperCode}, Value(1)},
    {Tree::kDocument, {document::kBooklet}, Value(0)},
    {Tree::kDocument, {document::kJobRetention}, Value(0)},
    // What the pages choose for the job header and the booklet's paper, where the engine reads it.
    {Tree::kDocument, {pages::kLiteralPjl}, Text("")},
    {Tree::kDocument, {pages::kStaple}, Value(0)},
    {Tree::kDocument, {pages::kLongStaple}, Value(0)},
    {Tree::kDocument, {pages::kChosenSource}, Value(kPlacesOfTrayByPaperType)},
    {Tree::kDocument, {pages::kBookletMaker}, Value(0)},
    {Tree::kDocument, {document::kBookletPaper}, Value(1)},
    {Tree::kDocument, {document::kBackCover}, Value(0)},
    {Tree::kDocument, {document::kIcmMethod}, Value(0)},
    {Tree::kDocument, {document::kPagesPerSheetGroup, document::kPagesPerSheet}, Value(1)},
    {Tree::kDocument, {document::kResolution, resolution::kX}, Value(600)},
    {Tree::kDocument, {document::kResolution, resolution::kDepth}, Value(1)},
};

// Walks the table and checks each row by its kind. A missing item or one of the wrong class ends
// the test at that row, while a wrong value is reported and the walk goes on, so one run can list
// many wrong values.
TEST_F(UiModel, EveryItemThePagesReadHasItsClassAndValue) {
  for (const Row& row : kRows) {
    MPersistentObject* found = Find(row.tree, row.path);
    ASSERT_NE(found, nullptr) << PathText(row);
    const Expect& e = row.expect;
    switch (e.kind) {
      case Expect::kValue: {
        GValueAttribute* value = DynCast<GValueAttribute>(found);
        // The pointer is used right after this, so the check must be fatal. The message gives the
        // class id that was found instead.
        ASSERT_NE(value, nullptr) << PathText(row) << " is class " << found->isA();
        EXPECT_EQ(value->GetValue(), e.value) << PathText(row);
        break;
      }
      case Expect::kText: {
        GStringAttribute* text = DynCast<GStringAttribute>(found);
        ASSERT_NE(text, nullptr) << PathText(row) << " is class " << found->isA();
        EXPECT_EQ(text->GetValue().std(), e.text) << PathText(row);
        break;
      }
      case Expect::kRange: {
        GRangeAttribute* range = DynCast<GRangeAttribute>(found);
        ASSERT_NE(range, nullptr) << PathText(row) << " is class " << found->isA();
        EXPECT_EQ(range->GetMin(), e.minimum) << PathText(row);
        EXPECT_EQ(range->GetMax(), e.maximum) << PathText(row);
        EXPECT_EQ(range->GetValue(), e.value) << PathText(row);
        // The step is expected to be 1 for every range in the table, which is why a row has no
        // field for it.
        EXPECT_EQ(range->GetStep(), 1) << PathText(row);
        break;
      }
      case Expect::kChildren:
        // Without this an item that is no composite at all might pass as an empty list in the rows
        // that expect 0 children. IsComposite answers a pointer, hence the comparison with null.
        EXPECT_NE(found->IsComposite(), nullptr) << PathText(row);
        EXPECT_EQ(found->GetCount(), static_cast<uint32_t>(e.value)) << PathText(row);
        break;
      case Expect::kDisplay: {
        // A display string is an attribute class of its own, distinct from the plain text checked
        // by kText, so a row has to say which of the two it expects.
        GDisplayStringAttribute* display = DynCast<GDisplayStringAttribute>(found);
        ASSERT_NE(display, nullptr) << PathText(row) << " is class " << found->isA();
        EXPECT_EQ(display->GetDisplayString().GetText().std(), e.text) << PathText(row);
        break;
      }
      case Expect::kClass:
        // Compares the class id alone and looks at nothing inside the object; it suits items that
        // matter here just by being present with the right class.
        EXPECT_EQ(static_cast<int>(found->isA()), e.value) << PathText(row);
        break;
    }
  }
}

// One unit of item 90: its kind, flags, discovery's match mode and reply kind, configurations
// and the ids of the trays or bins of its first configuration.
struct UnitRow {
  const char* name;
  int32_t kind;
  int32_t optional;
  int32_t installed;
  int32_t matchMode;
  int32_t replyKind;
  // The first id listed must also be the unit's current configuration: {2, 3, 4, 5} expects four
  // configurations, with 2 the current one.
  std::vector<uint16_t> configurations;
  // Tray ids for input units and bin ids for output units, in the order in which the unit holds
  // them.
  std::vector<int16_t> entries;
  // The string id of the display name; with 0 the unit must still have some text to show.
  uint16_t textId;
};

TEST_F(UiModel, PaperHandlingAccessoriesLieUnderTheDeviceSettings) {
  // The table is walked in step with the file's units, so it must keep their order; a unit put in
  // between shifts the comparison of all that follow.
  const UnitRow units[] = {
      {"STANDARD INPUT", kInputUnit, 0, 1, 2, 0, {1}, {6, 1}, 0},
      {"XXXX1", kInputUnit, 1, 0, 2, 0, {1}, {4}, 11192},
      {"XXXX2", kInputUnit, 1, 0, 2, 0, {1}, {3}, 11212},
      {"Z9002", kInputUnit, 1, 0, 2, 0, {1}, {5}, 0},
      {"Z9003", kInputUnit, 1, 0, 2, 0, {1}, {20}, 0},
      {"Z9004", kInputUnit, 1, 0, 2, 0, {1}, {13}, 0},
      {"MORRANCE MV 3-BIN", kInputUnit, 1, 0, 3, 0, {1}, {21, 22, 23}, 11179},
      {"MORRANCE MV 4-BIN", kInputUnit, 1, 0, 3, 0, {1}, {21, 22, 23, 24}, 11180},
      {"MORRANCE MV 7-BIN", kInputUnit, 1, 0, 3, 0, {1}, {20, 21, 22, 23, 24, 25, 26}, 11182},
      {"PILECREST 2-BIN", kInputUnit, 1, 0, 1, 0, {1}, {21, 22}, 13301},
      {"PILECREST 3-BIN", kInputUnit, 1, 0, 1, 0, {1}, {21, 22, 23}, 11196},
      {"PILECREST 4-BIN", kInputUnit, 1, 0, 1, 0, {1}, {21, 22, 23, 24}, 11197},
      {"PILECREST 5-BIN", kInputUnit, 1, 0, 1, 0, {1}, {21, 22, 23, 24, 25}, 13302},
      {"PILECREST 6-BIN", kInputUnit, 1, 0, 1, 0, {1}, {21, 22, 23, 24, 25, 26}, 11198},
      {"PILECREST 7-BIN", kInputUnit, 1, 0, 1, 0, {1}, {20, 21, 22, 23, 24, 25, 26}, 11199},
      {"STANDARD OUTPUT", kOutputUnit, 0, 1, 2, 0, {1}, {1, 2}, 0},
      {"Z9005", kOutputUnit, 1, 0, 2, 0, {1}, {3}, 0},
      {"Z9006", kOutputUnit, 1, 0, 2, 0, {1}, {13, 14, 15, 16, 17}, 0},
      {"Z9007", kOutputUnit, 1, 0, 2, 0, {1}, {13, 14, 15, 16}, 0},
      {"DBM-80", kOutputUnit, 1, 0, 2, 1, {2, 3, 4, 5}, {4, 13, 14, 15, 16}, 0},
      {"2500SHEET OUTPUT TRAY", kOutputUnit, 1, 0, 2, 0, {2}, {2}, 0},
  };
  MPersistentObject* devices = Find(Tree::kAttributes, {printer::kDeviceSettings, printer::kPaperHandlingDevices});
  // Fatal, since the count and the iterator below are taken from this object.
  ASSERT_NE(devices, nullptr);
  // The one copy: a search of the printer attributes from the top finds the same object.
  EXPECT_EQ(Attributes()->FindByKey(printer::kPaperHandlingDevices), devices);
  // Fatal because the loop takes one unit from the iterator for each row. With more units than
  // rows, the extra ones would otherwise go unnoticed.
  ASSERT_EQ(devices->GetCount(), std::size(units));
  std::unique_ptr<MPersistentIterator> it(devices->CreateIterator());
  for (const UnitRow& row : units) {
    // The iterator starts before the first unit, so Next has to come ahead of the first Current.
    ASSERT_TRUE(it->Next());
    GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(it->Current());
    ASSERT_NE(unit, nullptr) << row.name;
    EXPECT_EQ(unit->GetName().std(), row.name);
    EXPECT_EQ(unit->GetKind(), row.kind) << row.name;
    EXPECT_EQ(unit->IsOptional(), row.optional) << row.name;
    EXPECT_EQ(unit->IsInstalled(), row.installed) << row.name;
    EXPECT_EQ(unit->GetMatchMode(), row.matchMode) << row.name;
    EXPECT_EQ(unit->GetReplyKind(), row.replyKind) << row.name;
    EXPECT_EQ(unit->GetDisplayString().GetStringId(), row.textId) << row.name;
    // Also holds for the units with string id 0: the property pages need something to show for
    // them.
    EXPECT_GT(unit->GetDisplayString().GetText().length(), 0u) << row.name;
    EXPECT_EQ(unit->GetConfigurationCount(), row.configurations.size()) << row.name;
    // Together with the equal count above, this shows that the unit has exactly the listed
    // configurations, as the ids within a row differ.
    for (uint16_t id : row.configurations) EXPECT_EQ(unit->HasConfiguration(id), 1) << row.name << " " << id;
    EXPECT_EQ(unit->GetConfigurationId(), row.configurations.front()) << row.name;
    std::vector<int16_t> entries;
    std::unique_ptr<MPersistentIterator> children(unit->CreateIterator());
    while (children->Next()) {
      // A child is tried as a tray and then as a bin, and anything else is passed over. The ids go
      // into one list, so a stray tray in an output unit would show up in the comparison.
      if (GTray* tray = DynCast<GTray>(children->Current())) entries.push_back(tray->GetId());
      if (GBin* bin = DynCast<GBin>(children->Current())) entries.push_back(bin->GetId());
    }
    // Comparing whole vectors checks the number and the order of the entries as well as their ids.
    EXPECT_EQ(entries, row.entries) << row.name;
  }
}

TEST_F(UiModel, TheCustomSizeLimitsAndTheOversizesAreInThePool) {
  GMediaPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  // Size in dots at 600 dpi of each limit medium, portrait.
  struct Limit {
    int16_t paper;
    int width;
    int height;
  } limits[] = {{17384, 5100, 8400}, {17385, 1800, 3000}, {17386, 5100, 8400}, {17387, 3496, 4960}};
  // In inches at 600 dots each: 5100 x 8400 is 8.5 x 14, and 1800 x 3000 is 3 x 5. The last, 3496
  // x 4960, is about 148 x 210 mm.
  for (const Limit& limit : limits) {
    // The three resolutions are asserted first, so the lookup at 600 dpi below can be used without
    // another check.
    for (uint16_t dpi : {300, 600, 1200}) ASSERT_NE(pool->FindByPaperId(limit.paper, 0, dpi), nullptr) << limit.paper;
    GMedia* medium = pool->FindByPaperId(limit.paper, 0, 600);
    EXPECT_EQ(medium->GetPaperSize().x, limit.width) << limit.paper;
    EXPECT_EQ(medium->GetPaperSize().y, limit.height) << limit.paper;
  }
  // 11x17 and A3 in every orientation at every resolution, as the printer's own papers.
  for (int16_t paper : {21, 22}) {
    // The two papers at three resolutions and four angles make 24 lookups, each reported on its
    // own when it fails.
    for (uint16_t dpi : {300, 600, 1200}) {
      for (int32_t angle : {0, 90, 180, 270}) {
        EXPECT_NE(pool->FindByPaperId(paper, angle, dpi), nullptr) << paper << " at " << dpi << " dpi";
      }
    }
  }
  // Paper 22 is 420 mm long, or 16.535 inches: times 300 that is 4960.6, rounded to 4961.
  EXPECT_EQ(pool->FindByPaperId(22, 0, 300)->GetPaperSize().y, 4961);
  // 17 inches * 600 dpi = 10200 dots.
  EXPECT_EQ(pool->FindByPaperId(21, 0, 600)->GetPaperSize().y, 10200);
  // Turned by 90 degrees the long side lies along x: 16.535 inches at 600 dpi gives 9921 dots.
  EXPECT_EQ(pool->FindByPaperId(22, 90, 600)->GetPaperSize().x, 9921);
}

// The settings as a new job holds them: the default settings, then the document defaults
// (where the engine adds the paper size of the locale).
MPersistentObject* FindSetting(MPersistentObject* defaults, MPersistentObject* document, int32_t key) {
  // The default settings come first, so a key held in both trees is read from them and the
  // document's copy is not looked at. The answer is null only when neither has the key.
  MPersistentObject* found = defaults->FindByKey(key);
  return found ? found : document->FindByKey(key);
}

int NumberOf(MPersistentObject* object) {
  // Anything that is not a value attribute reads as 0, so a caller cannot tell it from a stored 0.
  // Where presence matters, the caller has to check for it separately, as the preset rows do.
  if (GValueAttribute* value = DynCast<GValueAttribute>(object)) return value->GetValue();
  return 0;
}

// Walks the template and looks up each entry among the defaults. It works in that direction only:
// a default setting that the template lacks is not reported.
TEST_F(UiModel, TheFactoryDefaultsQuickSetIsTheDefaultSettings) {
  MPersistentObject* quickSetTemplate = Attributes()->FindByKey(printer::kStreamTemplate);
  ASSERT_NE(quickSetTemplate, nullptr);
  std::unique_ptr<MPersistentIterator> it(quickSetTemplate->CreateIterator());
  while (it->Next()) {
    MPersistentObject* entry = it->Current();
    // The paper size is the locale's: the engine adds it when it makes the settings.
    if (entry->GetKey() == document::kPaperCode) continue;
    MPersistentObject* setting = FindSetting(Defaults(), Document(), entry->GetKey());
    // Fatal because the comparison below calls through this pointer; the message gives the key of
    // the entry that has no default.
    ASSERT_NE(setting, nullptr) << entry->GetKey();
    EXPECT_TRUE(setting->IsEqualTo(entry)) << entry->GetKey();
  }
  EXPECT_EQ(quickSetTemplate->FindByKey(pages::kQuickSetName), nullptr) << "the name is added when a set is made";
  // Each factory set differs from the template in its one setting and its name.
  MPersistentObject* factory = Attributes()->FindByKey(ui::kFactoryQuickSets);
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<MPersistentIterator> sets(factory->CreateIterator());
  while (sets->Next()) {
    // A set with the template's own key could be taken for the template by a search from the top
    // of the attributes.
    EXPECT_NE(sets->Current()->GetKey(), printer::kStreamTemplate);
    // A set holds the template's entries, with its one changed setting in place of the template's,
    // and the name on top: 29 entries in the template make 30 in a set.
    EXPECT_EQ(sets->Current()->GetCount(), quickSetTemplate->GetCount() + 1);
  }
}

// Checks the best quality preset and the custom preset against the same settings, so both must
// describe the state a new job starts in. The resolution is a composite and is compared axis by
// axis after the plain rows.
TEST_F(UiModel, TheBestQualityPresetIsTheDefaultSettings) {
  // Preset row -> setting, as the Finishing tab compares them; an absent setting reads 0 and
  // edge smoothing above 0 counts as one value.
  const std::pair<int32_t, int32_t> rows[] = {
      {preset::kEdgeSmoothing, document::kEdgeSmoothing}, {preset::kScalePatterns, document::kScalePatterns},
      {preset::kEdgeToEdge, document::kEdgeToEdge},       {preset::kComplexGraphics, document::kPageProtection},
      {preset::kRenderingMode, document::kRenderMode},    {preset::kTrueTypeAsBitmaps, document::kTrueTypeAsBitmaps},
      {preset::kTextAsBlack, document::kAllTextBlack},    {ui::kManualDuplexPreset, options::kManualDuplex},
      {ui::kBindingPreset, document::kBinding},           {ui::kCleaningCompare, 702},
      {ui::kCleaningModeCompare, ui::kCleaningPreset},
  };
  for (int32_t presetKey : {ui::kBestQualityPreset, pages::kCustomPreset}) {
    // The two presets lie in different trees: the custom one directly under the job attributes of
    // the default settings, the other among the printer attributes.
    MPersistentObject* preset = presetKey == pages::kCustomPreset
                                    ? Find(Tree::kDefaults, {settings::kJobAttributes, presetKey})
                                    : Attributes()->FindByKey(presetKey);
    ASSERT_NE(preset, nullptr) << presetKey;
    for (const auto& row : rows) {
      // Must be a direct child of the preset, so that a value of the same key deeper down does not
      // stand in for a missing row.
      MPersistentObject* presetValue = DirectChild(preset, row.first);
      ASSERT_NE(presetValue, nullptr) << presetKey << " row " << row.first;
      // Looks in the default settings before the document, as for a new job; the plain rows draw
      // on both trees.
      int setting = NumberOf(FindSetting(Defaults(), Document(), row.second));
      int value = NumberOf(presetValue);
      if (row.first == preset::kEdgeSmoothing) {
        // Any level above 0 becomes 4 on both sides before the comparison. A preset of 1 thus
        // matches a setting of 2, since both turn into 4, while 0 against 2 compares 0 with 4 and
        // fails.
        setting = setting > 0 ? 4 : setting;
        value = value > 0 ? 4 : value;
      }
      EXPECT_EQ(value, setting) << presetKey << " row " << row.first;
    }
    // Held by the preset as a composite of its own, with other keys than the document's resolution
    // uses; the table below pairs the two sets of keys.
    MPersistentObject* resolution = DirectChild(preset, preset::kResolution);
    ASSERT_NE(resolution, nullptr);
    const std::pair<int32_t, int32_t> axes[] = {{preset::kResolutionX, resolution::kX},
                                                {preset::kResolutionY, resolution::kY},
                                                {preset::kResolutionDepth, resolution::kDepth}};
    for (const auto& axis : axes) {
      // For the best quality preset the horizontal pair is 600 against the document's 600. The
      // depth is compared in the same way, with 1 on the document's side.
      EXPECT_EQ(NumberOf(DirectChild(resolution, axis.first)),
                NumberOf(Find(Tree::kDocument, {document::kResolution, axis.second})))
          << presetKey << " " << axis.first;
    }
  }
}

// Works in both directions: the sizes in every list must be in the pool, and every tray of every
// unit must have a list. The ids gathered in the first walk are what the second one checks
// against.
TEST_F(UiModel, EveryTrayHasItsPaperSizesAndThePoolHasThem) {
  MPersistentObject* lists = Attributes()->FindByKey(ui::kTraySizeLists);
  ASSERT_NE(lists, nullptr);
  std::set<int16_t> listed;
  std::unique_ptr<MPersistentIterator> it(lists->CreateIterator());
  while (it->Next()) {
    GOptMediaComposite* list = DynCast<GOptMediaComposite>(it->Current());
    ASSERT_NE(list, nullptr);
    // The second part of insert's answer is false when the id was already there, which is how a
    // tray with two lists is noticed.
    EXPECT_TRUE(listed.insert(list->GetTrayId()).second) << "tray " << list->GetTrayId() << " listed twice";
    // An empty list would leave its tray without a paper to offer, and the loop below would pass
    // without checking anything.
    ASSERT_GT(list->GetCount(), 0u) << list->GetTrayId();
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      // Looked up unrotated at 600 dpi; the other angles and resolutions of a size are not checked
      // here.
      EXPECT_NE(Pool()->FindByPaperId(list->GetEntry(static_cast<int32_t>(i)), 0, 600), nullptr)
          << "tray " << list->GetTrayId() << " size " << list->GetEntry(static_cast<int32_t>(i));
    }
  }
  // A tray without a list would offer no paper at all once any list exists.
  MPersistentObject* devices = Attributes()->FindByKey(printer::kPaperHandlingDevices);
  std::unique_ptr<MPersistentIterator> units(devices->CreateIterator());
  // Units that are not installed are walked too, because their trays need a list as soon as
  // someone installs them.
  while (units->Next()) {
    std::unique_ptr<MPersistentIterator> trays(units->Current()->CreateIterator());
    while (trays->Next()) {
      GTray* tray = DynCast<GTray>(trays->Current());
      // Output units hold bins, which take no paper size list, so whatever is not a tray is passed
      // over.
      if (!tray) continue;
      EXPECT_EQ(listed.count(tray->GetId()), 1u) << tray->GetId();
    }
  }
  // Tray 3 of 500 sheets takes Letter and A4 only.
  it->Reset();
  while (it->Next()) {
    // Used without a null check, because the first walk has already asserted the class of every
    // list.
    GOptMediaComposite* list = DynCast<GOptMediaComposite>(it->Current());
    // The tray has id 4 here. The walk over the units above expects a list for it, as one of the
    // optional input units holds that tray.
    if (list->GetTrayId() != 4) continue;
    EXPECT_EQ(list->GetCount(), 2u);
    // The order counts as well: paper 1 comes first, then 23.
    EXPECT_EQ(list->GetEntry(0), 1);
    EXPECT_EQ(list->GetEntry(1), 23);
  }
}

// Checks both sides of each list: the paper it is filed under must be in the pool, and the choices
// it offers must be in the range of the named ones.
TEST_F(UiModel, BookletListsNamePapersThePoolHas) {
  MPersistentObject* lists = Attributes()->FindByKey(ui::kBookletLists);
  ASSERT_NE(lists, nullptr);
  std::unique_ptr<MPersistentIterator> it(lists->CreateIterator());
  while (it->Next()) {
    GBookletComposite* list = DynCast<GBookletComposite>(it->Current());
    ASSERT_NE(list, nullptr);
    // The key value is the paper that the list belongs to, and it is looked up like any other
    // size, unrotated at 600 dpi.
    EXPECT_NE(Pool()->FindByPaperId(list->GetKeyValue(), 0, 600), nullptr) << list->GetKeyValue();
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      // An entry is the number of a choice and not a paper id, so it is checked against a range
      // and not looked up in the pool.
      int16_t choice = list->GetEntry(static_cast<int32_t>(i));
      // 1-10 are the named choices; 2, 4, 6 and 8 need 11x17 and A3, which the pool has.
      EXPECT_GE(choice, 1) << list->GetKeyValue();
      EXPECT_LE(choice, 10) << list->GetKeyValue();
    }
  }
}

}  // namespace
