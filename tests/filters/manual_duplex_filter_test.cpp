// The manual-duplex filter: when it works and what it tells the printer (every row of the
// activation table), the two passes with their trays and turns, the pass orders the output
// bin's face and the reinsertion tray choose, a one-sheet reinsertion tray, a document without
// pages, pages arriving in an upstream filter's composite, and the stored form.
#include "engine/filters/manual_duplex_filter.h"

#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/command_composite.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/filters/reverse_filter.h"
#include "engine/graphics/mark_command.h"
#include "tests/filters/spool_kit.h"
#include "tests/support/object_bytes.h"

using namespace filterkit;
using namespace spoolkit;

namespace {

// These ids must match the ones DuplexDevice gives its trays and bins. Tests use 9 for a tray or
// bin the device lacks and 0 for no reinsertion tray.
constexpr int16_t kReinsertionTray = 6;
constexpr int16_t kMainTray = 1;
constexpr int16_t kFaceDownBin = 1;  // output face 1
constexpr int16_t kFaceUpBin = 2;    // output face 0
constexpr int16_t kLetterId = 1;

// The duplexing a device's printer attributes describe; -1 leaves an attribute out.
struct Duplexing {
  // In the activation table 0 forbids manual duplex and 1 to 3 allow it. Modes 1 to 3 differ in
  // the pass orders they lead to.
  int16_t mode = 1;                           // 245
  int16_t printerDuplexes = 1;                // 204
  // An empty vector still adds a list, one without papers. Only withPaperList = false leaves the
  // list out, and the activation table expects different results for the two.
  std::vector<int16_t> papers = {kLetterId};  // 188
  bool withPaperList = true;
  int32_t reinsertionCapacity = 100;
};

// A device with an input unit of Tray 1 (id 6) and the main tray, and an output unit of a
// face-down and a face-up bin.
class DuplexDevice : public JobDevice {
 public:
  // Extends the attributes the base device already has, so kDeviceSettings must be present before
  // this body runs. The defaults describe a printer with a duplex unit that takes Letter and also
  // allows manual duplex.
  explicit DuplexDevice(const Duplexing& d = {}) {
    MPersistentObject* attributes = GetPrinterAttributes();
    MPersistentObject* device = attributes->FindByKey(keys::printer::kDeviceSettings);
    if (d.mode >= 0) device->AddChild(new GValueAttribute(d.mode, keys::options::kManualDuplex));
    if (d.printerDuplexes >= 0)
      device->AddChild(new GValueAttribute(d.printerDuplexes, keys::options::kPrinterDuplexes));
    if (d.withPaperList) {
      GAttributeComposite* papers = new GAttributeComposite(keys::printer::kDuplexPaperIds);
      // The ids share key 0, so they differ by value alone and cannot be told apart by a key
      // lookup.
      for (int16_t id : d.papers) papers->AddChild(new GValueAttribute(id, 0));
      attributes->AddChild(papers);
    }
    GAttributeComposite* units = new GAttributeComposite(keys::printer::kPaperHandlingDevices);
    GPaperHandlingDevice* input = new GPaperHandlingDevice(RWCString("input"), kInputUnit, 0, 1, 0, 0);
    GAttributeComposite* trays = new GAttributeComposite(1);
    // The capacity is the one tray property that tests vary. With 1, the second pass can take just
    // its first sheet from here.
    trays->AddChild(new GTray(RWCString("Tray 1"), kReinsertionTray, 0, 0, d.reinsertionCapacity, -1, nullptr));
    trays->AddChild(new GTray(RWCString("Tray 2"), kMainTray, 0, 0, 500, -1, nullptr));
    input->AddConfiguration(1, trays);
    GPaperHandlingDevice* output = new GPaperHandlingDevice(RWCString("output"), kOutputUnit, 0, 1, 0, 0);
    GAttributeComposite* bins = new GAttributeComposite(1);
    // The last argument but one is the output face, 1 here and 0 for the rear bin. It is what
    // makes the two bins lead to different pass orders.
    bins->AddChild(new GBin(RWCString("Top"), kFaceDownBin, 0, 0, 250, -1, 1, 0));
    bins->AddChild(new GBin(RWCString("Rear"), kFaceUpBin, 0, 0, 50, -1, 0, 0));
    output->AddConfiguration(1, bins);
    units->AddChild(input);
    units->AddChild(output);
    attributes->AddChild(units);
  }
};

// The job's settings; -1 leaves one out.
struct Job {
  // 0 is one-sided. With 2 the filter turns the first-pass pages by 180 degrees, with 1 it leaves
  // them as they came.
  int16_t binding = 2;  // 253
  const char* mediaType = "";
  int16_t paperId = kLetterId;
  // 0 (present but not asked for) and -1 (missing) are separate inputs. The table expects the same
  // outcome from both when the unit takes the paper.
  int16_t requested = 1;       // 905
  int16_t bin = kFaceDownBin;  // 248
};

// The caller gets a bare pointer and has to put it in a handle, which Chain::Send does. The
// attributes are added here because DocumentSettings has no fields for them.
GDocumentStart* Document(const Job& j, GPdlDevice* device) {
  DocumentSettings settings;
  settings.duplex = j.binding;
  settings.medium = Medium(j.paperId, 5100, 6600, 0);
  // The type has to be set before MakeDocumentStart, which copies the medium into the document
  // state. A later change to settings would not reach the command.
  settings.medium.SetMediaType(RWCString(j.mediaType));
  GDocumentStart* start = MakeDocumentStart(settings, device);
  MPersistentObject* state = start->GetAttributesPointer();
  if (j.requested >= 0) state->AddChild(new GValueAttribute(j.requested, keys::document::kManualDuplexRequest));
  if (j.bin >= 0) state->AddChild(new GValueAttribute(j.bin, keys::document::kOutputBin));
  return start;
}

// Answers -1 if the command has no settings or no value attribute is found under the key, so a
// missing setting shows up as a mismatch instead of a crash.
int16_t ValueOf(const GCountedHandle& command, int32_t key) {
  const MPersistentObject* settings = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
  const GValueAttribute* value = settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : -1;
}

// What the recorder saw of each page: its number (0 for a blank page), its tray and orientation.
struct SeenPage {
  int number;
  int16_t tray;
  int16_t orientation;
  // Lets whole vectors of pages be compared in one EXPECT_EQ, so order, tray and turn are checked
  // together.
  bool operator==(const SeenPage& other) const {
    return number == other.number && tray == other.tray && orientation == other.orientation;
  }
};

// GoogleTest prints mismatching pages through this operator; without it a failure would show raw
// bytes.
std::ostream& operator<<(std::ostream& out, const SeenPage& page) {
  return out << "{" << page.number << ", tray " << page.tray << ", " << page.orientation << "}";
}

// Joins two views of the stream by position: tray and orientation from the page starts, numbers
// from PagesSeen. This holds only while both list the pages in the same order.
std::vector<SeenPage> Seen(const std::vector<GCountedHandle>& received) {
  std::vector<SeenPage> pages;
  const std::vector<int> numbers = PagesSeen(received);
  for (const GCountedHandle& command : received) {
    if (command->isA() == GPageStartId)
      pages.push_back({0, ValueOf(command, keys::job::kSource), ValueOf(command, keys::document::kOrientation)});
  }
  // Both bounds are needed: a page start without a matching number keeps its 0, and surplus
  // numbers are dropped.
  for (size_t i = 0; i < pages.size() && i < numbers.size(); ++i) pages[i].number = numbers[i];
  return pages;
}

class ManualDuplexTest : public SpoolTest {
 protected:
  // The cast is unchecked, so it is valid only for chains made by NewChain.
  GManualDuplexFilter& Filter(Chain& chain) { return static_cast<GManualDuplexFilter&>(*chain.filter); }
  // The caller owns the chain. 1110 is the class id the filter answers from isA.
  static Chain* NewChain(int16_t reinsertionTray = kReinsertionTray) {
    return new Chain(new GManualDuplexFilter(RWCString("Manual duplex"), reinsertionTray, 1110));
  }
  static void SendPages(Chain& chain, int count, int16_t orientation = 0) {
    // Numbers start at 1, so that 0 stays free to mean a blank page. The number is also the first
    // coordinate of the page's rectangle, which gives each page a drawing of its own.
    for (int16_t number = 1; number <= count; ++number) {
      GPageStart* start = PageStart({number, kMainTray});
      // Must come before Send, whose handle may be the last one holding the page start.
      SettingValue(start->GetAttributesPointer(), 265)->SetValue(orientation);
      chain.Send(start);
      chain.Send(new GRectangleGraphic(GRect{number, 0, 100, 100}));
      chain.Send(MakePageEnd());
    }
  }
  // The pages the recorder saw up to the marker, and after it.
  static void SplitAtMarker(const Chain& chain, std::vector<GCountedHandle>* first,
                            std::vector<GCountedHandle>* second) {
    // The flag is set before the push, so the marker itself is the first entry of second. Without
    // a marker, everything lands in first.
    bool marked = false;
    for (const GCountedHandle& command : chain.recorder->received) {
      if (command->isA() == GManualDuplexFirstHalfId) marked = true;
      (marked ? second : first)->push_back(command);
    }
  }
};

// Each row sends one document start to a fresh device and chain, then checks two results: whether
// the filter takes the job, and which binding the printer is left with. In the table an active
// filter goes with binding 0, as the filter then makes the two sides itself and the printer must
// not duplex as well.
TEST_F(ManualDuplexTest, EveryRowOfTheActivationTable) {
  struct Case {
    const char* row;
    Duplexing device;
    Job job;
    bool active;
    // Where the filter stays inactive, 2 means the printer may still duplex the job, and 0 means
    // it is printed one-sided.
    int16_t binding;  // 253 after the document start
  };
  // Leaves out kLetterId, so the job's paper is not among those the unit takes.
  const std::vector<int16_t> otherPaper = {2, 3};
  // Fields left out of a row keep their defaults. Thus {} as a device has a unit that takes
  // Letter, while {1, 1, {}} has an empty paper list. {0} as a job changes just the binding.
  const Case cases[] = {
      {"no two-sided printing", {}, {0}, false, 0},
      // Manual duplex allowed, a duplex unit.
      {"unit, no paper list", {1, 1, {}, false}, {}, false, 2},
      {"unit takes the paper, manual duplex asked for", {}, {}, true, 0},
      {"unit takes the paper, not asked for", {}, {2, "", kLetterId, 0}, false, 2},
      {"unit takes the paper, 905 missing", {}, {2, "", kLetterId, -1}, false, 2},
      {"unit takes the paper, transparency", {}, {2, "Transparency"}, false, 0},
      {"unit takes the paper, labels not asked for", {}, {2, "Labels", kLetterId, 0}, false, 0},
      {"unit does not take the paper", {1, 1, otherPaper}, {2, "", kLetterId, 0}, true, 0},
      {"unit does not take the paper, labels", {1, 1, otherPaper}, {2, "Labels"}, false, 0},
      {"unit takes no paper", {1, 1, {}}, {}, false, 2},
      {"unit takes no paper, transparency", {1, 1, {}}, {2, "Transparency"}, false, 0},
      {"mode 3 and a unit", {3, 2}, {}, true, 0},
      // Manual duplex allowed, no duplex unit.
      {"no unit", {1, 0}, {2, "", kLetterId, 0}, true, 0},
      {"no unit, labels", {2, 0}, {2, "Labels"}, false, 2},
      // Manual duplex not allowed.
      {"not allowed, unit, no paper list", {0, 1, {}, false}, {}, false, 2},
      {"not allowed, unit takes the paper", {0, 1}, {}, false, 2},
      {"not allowed, unit takes the paper, labels", {0, 1}, {2, "Labels"}, false, 0},
      {"not allowed, unit does not take the paper", {0, 1, otherPaper}, {}, false, 0},
      {"not allowed, unit takes no paper", {0, 1, {}}, {}, false, 0},
      {"not allowed, no unit, labels", {0, 0}, {2, "Labels"}, false, 0},
      {"not allowed, duplexing 2", {0, 2}, {}, false, 0},
      // Missing attributes: 245 counts as 0, 204 as 1.
      {"no 245, no 204", {-1, -1}, {}, false, 2},
      {"no 204", {1, -1}, {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Declared before the chain so that it is destroyed after it: an active filter still holds a
    // document start that was made with a pointer to this device.
    DuplexDevice device(c.device);
    std::unique_ptr<Chain> chain(NewChain());
    // This handle keeps the start alive after Send has released its own, so the binding can be
    // read back from the same object the filter changed.
    GCountedHandle start(Document(c.job, &device));
    chain->Send(static_cast<GCommand*>(start.Get()));
    EXPECT_EQ(chain->filter->IsActive(), c.active);
    EXPECT_EQ(chain->filter->GetPageFlags(), c.active ? 4u : 0u);
    EXPECT_EQ(ValueOf(start, keys::document::kDuplex), c.binding);
    // Active, the document start is held; otherwise it passes on.
    EXPECT_EQ(chain->recorder->received.empty(), c.active);
  }
}

// Five pages make three sheets: 1 with 2, 3 with 4, and 5 with a blank. The first pass prints the
// even sides from the last sheet down (blank, 4, 2), the second the odd sides in the same
// direction (5, 3, 1).
TEST_F(ManualDuplexTest, FivePagesGetABlankSixthAndTheBacksComeFromTheReinsertionTray) {
  DuplexDevice device;
  std::unique_ptr<Chain> chain(NewChain());
  chain->Send(Document({}, &device));
  SendPages(*chain, 5);
  // Each page is named by the pages spooled before it: the fifth by the job id xor 4.
  EXPECT_NE(Filter(*chain).GetPageFilePath().find("1a2f.dpg"), std::string::npos);
  // Even the document start is held back until the first-half marker arrives.
  EXPECT_TRUE(chain->recorder->received.empty());
  EXPECT_EQ(Filter(*chain).GetFirstPassOrder(), kEvenDescending);
  EXPECT_EQ(Filter(*chain).GetSecondPassOrder(), kOddDescending);

  chain->Send(new GManualDuplexFirstHalf);
  // Adding the blank page counts it too, which takes the odd 5 up to 6.
  EXPECT_EQ(Filter(*chain).GetPageCounter(), 6u);
  // The second pass is sent at the document end, not at the marker.
  chain->Send(new GDocumentEnd);
  std::vector<GCountedHandle> first, second;
  SplitAtMarker(*chain, &first, &second);
  // Stops the test here, as front() on an empty vector is undefined.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front()->isA(), GDocumentStartId);
  // The fronts: the blank page (the first page's settings as they came), 4 and 2 turned.
  EXPECT_EQ(Seen(first), (std::vector<SeenPage>{{0, kMainTray, 0}, {4, kMainTray, 180}, {2, kMainTray, 180}}));
  // The backs, fed from the reinsertion tray, the right way up.
  EXPECT_EQ(Seen(second),
            (std::vector<SeenPage>{{5, kReinsertionTray, 0}, {3, kReinsertionTray, 0}, {1, kReinsertionTray, 0}}));
  EXPECT_EQ(second.back()->isA(), GDocumentEndId);
  // A reinsertion tray of its own: the document end carries no display message.
  const MPersistentObject* endSettings = static_cast<GCommand*>(second.back().Get())->GetAttributesPointer();
  // A document end without any settings also counts as having no message.
  EXPECT_TRUE(!endSettings || (!endSettings->FindByKey(keys::document::kPanelMessage) &&
                               !endSettings->FindByKey(keys::document::kPanelMessageKind)));
  // After the document end the filter is back in its idle state, with no flags and no listed
  // pages, ready for another document.
  EXPECT_EQ(chain->filter->GetPageFlags(), 0u);
  EXPECT_TRUE(Filter(*chain).GetPageList().empty());
}

// Two pages give one sheet: page 2 goes out in the first pass and may be turned, page 1 follows in
// the second and keeps its orientation.
TEST_F(ManualDuplexTest, TheBindingDecidesWhetherTheFrontsAreTurned) {
  struct Case {
    int16_t binding;
    int16_t orientation;
    int16_t turned;
  };
  // Binding 2 adds 180 degrees and wraps at 360: 270 becomes 450, which is 90, and 180 becomes 0.
  const Case cases[] = {{1, 0, 0}, {1, 90, 90}, {2, 0, 180}, {2, 90, 270}, {2, 270, 90}, {2, 180, 0}};
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure text; 2270 is binding 2 at 270 degrees.
    SCOPED_TRACE(c.binding * 1000 + c.orientation);
    DuplexDevice device;
    std::unique_ptr<Chain> chain(NewChain());
    chain->Send(Document({c.binding}, &device));
    SendPages(*chain, 2, c.orientation);
    chain->Send(new GManualDuplexFirstHalf);
    chain->Send(new GDocumentEnd);
    EXPECT_EQ(Seen(chain->recorder->received),
              (std::vector<SeenPage>{{2, kMainTray, c.turned}, {1, kReinsertionTray, c.orientation}}));
  }
}

// Each row prints the same five pages and changes only the mode, the bin or the reinsertion tray.
// It checks the orders the filter reports and also the pages that really come out, so the two
// cannot drift apart.
TEST_F(ManualDuplexTest, TheOutputBinsFaceAndTheReinsertionTrayChooseThePassOrders) {
  struct Case {
    const char* name;
    int16_t mode;
    int16_t bin;
    int16_t reinsertionTray;
    // As the expected pages show, 0 is odd ascending (1, 3, 5), 1 odd descending, 2 even ascending
    // (2, 4, blank) and 3 even descending.
    int32_t firstOrder;
    int32_t secondOrder;
    std::vector<int> fronts;  // of five pages and the blank sixth (0)
    std::vector<int> backs;
  };
  const Case cases[] = {
      {"mode 1, face-down bin", 1, kFaceDownBin, kReinsertionTray, 3, 1, {0, 4, 2}, {5, 3, 1}},
      {"mode 1, face-up bin", 1, kFaceUpBin, kReinsertionTray, 0, 3, {1, 3, 5}, {0, 4, 2}},
      {"mode 2, face-up bin", 2, kFaceUpBin, kReinsertionTray, 3, 0, {0, 4, 2}, {1, 3, 5}},
      {"mode 3 takes the face-down bin's face", 3, kFaceDownBin, kReinsertionTray, 3, 1, {0, 4, 2}, {5, 3, 1}},
      {"mode 3 takes the face-up bin's face", 3, kFaceUpBin, kReinsertionTray, 3, 0, {0, 4, 2}, {1, 3, 5}},
      {"mode 3, a bin the printer lacks", 3, 9, kReinsertionTray, 3, 0, {0, 4, 2}, {1, 3, 5}},
      {"a reinsertion tray the printer lacks", 1, kFaceDownBin, 9, 2, 1, {2, 4, 0}, {5, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Duplexing duplexing;
    // The other defaults stay, so the unit takes the paper and the job asks for manual duplex,
    // which makes the filter active in each row.
    duplexing.mode = c.mode;
    DuplexDevice device(duplexing);
    std::unique_ptr<Chain> chain(NewChain(c.reinsertionTray));
    chain->Send(Document({2, "", kLetterId, 1, c.bin}, &device));
    SendPages(*chain, 5);
    // The orders are already settled before the marker, while the pages are still being spooled.
    EXPECT_EQ(Filter(*chain).GetFirstPassOrder(), c.firstOrder);
    EXPECT_EQ(Filter(*chain).GetSecondPassOrder(), c.secondOrder);
    chain->Send(new GManualDuplexFirstHalf);
    chain->Send(new GDocumentEnd);
    std::vector<GCountedHandle> first, second;
    SplitAtMarker(*chain, &first, &second);
    EXPECT_EQ(PagesSeen(first), c.fronts);
    EXPECT_EQ(PagesSeen(second), c.backs);
    for (const SeenPage& back : Seen(second)) {
      // In mode 1 with the face-up bin the blank page falls into the second pass. The tray check
      // covers numbered pages only.
      if (back.number == 0) continue;
      // For the tray the printer lacks, the backs are still expected to name tray 9; the filter
      // changes the order, not the tray.
      EXPECT_EQ(back.tray, c.reinsertionTray) << back;
    }
  }
}

// Six pages need no blank. The backs go out as 5, 3, 1: page 5 uses up the single sheet in tray 6,
// and 3 and 1 return to the tray they came with.
TEST_F(ManualDuplexTest, AOneSheetReinsertionTrayFeedsOnlyTheFirstBack) {
  Duplexing duplexing;
  duplexing.reinsertionCapacity = 1;
  DuplexDevice device(duplexing);
  std::unique_ptr<Chain> chain(NewChain());
  chain->Send(Document({}, &device));
  SendPages(*chain, 6);
  EXPECT_EQ(Filter(*chain).GetTrayCapacity(), 1);
  chain->Send(new GManualDuplexFirstHalf);
  chain->Send(new GDocumentEnd);
  std::vector<GCountedHandle> first, second;
  SplitAtMarker(*chain, &first, &second);
  EXPECT_EQ(Seen(second), (std::vector<SeenPage>{{5, kReinsertionTray, 0}, {3, kMainTray, 0}, {1, kMainTray, 0}}));
}

// No blank page is added for an empty document. The marker releases the held document start first,
// so the printer still gets a complete, ordered stream.
TEST_F(ManualDuplexTest, ADocumentWithoutPagesEmitsTheMarkerAndThenTheDocumentEnd) {
  DuplexDevice device;
  std::unique_ptr<Chain> chain(NewChain());
  chain->Send(Document({}, &device));
  chain->Send(new GManualDuplexFirstHalf);
  // Checked before the document end is sent, to show that the start does not wait for it.
  EXPECT_EQ(chain->Classes(), (std::vector<RWClassID>{GDocumentStartId, GManualDuplexFirstHalfId}));
  chain->Send(new GDocumentEnd);
  EXPECT_EQ(chain->Classes(), (std::vector<RWClassID>{GDocumentStartId, GManualDuplexFirstHalfId, GDocumentEndId}));
}

TEST_F(ManualDuplexTest, WithoutAReinsertionTrayTheFirstPagesTrayFeedsTheBacks) {
  DuplexDevice device;
  std::unique_ptr<Chain> chain(NewChain(0));
  chain->Send(Document({}, &device));
  SendPages(*chain, 2);
  chain->Send(new GManualDuplexFirstHalf);
  chain->Send(new GDocumentEnd);
  // The tray comes from the page's own source setting, since the filter was built with 0. It can
  // still be read after the document has ended.
  EXPECT_EQ(Filter(*chain).GetSecondPassTray(), kMainTray);
  EXPECT_EQ(Seen(chain->recorder->received), (std::vector<SeenPage>{{2, kMainTray, 180}, {1, kMainTray, 0}}));
  // The display message goes on the document end (the PJL writer does not read it there).
  const MPersistentObject* end = static_cast<GCommand*>(chain->recorder->received.back().Get())->GetAttributesPointer();
  // The lines below go through this pointer, so a missing attribute set must end the test here.
  ASSERT_NE(end, nullptr);
  const GStringAttribute* text = DynCast<GStringAttribute>(end->FindByKey(keys::document::kPanelMessage));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), RWCString("test"));
  EXPECT_EQ(SettingValue(end, keys::document::kPanelMessageKind)->GetValue(), 1);
}

// The abort comes before the marker, so the document start and all three pages are still held.
// They are dropped, and the abort is the one command that goes on.
TEST_F(ManualDuplexTest, AnAbortForgetsTheDocument) {
  DuplexDevice device;
  std::unique_ptr<Chain> chain(NewChain());
  chain->Send(Document({}, &device));
  SendPages(*chain, 3);
  chain->Send(new GJobAbort);
  EXPECT_TRUE(Filter(*chain).GetPageList().empty());
  EXPECT_FALSE(chain->filter->IsActive());
  EXPECT_EQ(chain->Classes(), (std::vector<RWClassID>{GJobAbortId}));
}

// The reverse-order filter before it hands over its pages last first at the first-half end;
// the manual-duplex filter lists them as they come and does its page work on them.
TEST_F(ManualDuplexTest, PagesOfAnUpstreamFiltersCompositeGetThePageWork) {
  DuplexDevice device;
  // Built by hand because Chain has room for one filter. The children are made with new as the
  // tree owns them, and the device above outlives the tree.
  GPeripheralComposite tree(RWCString("chain"), nullptr, nullptr, 353);
  // Must be added before the manual-duplex filter, so that the reversed pages pass through it on
  // their way to the recorder.
  tree.AddChild(new GReverseFilter(RWCString("Reverse"), 1109));
  auto* duplex = new GManualDuplexFilter(RWCString("Manual duplex"), kReinsertionTray, 1110);
  tree.AddChild(duplex);
  auto* recorder = new RecordingStage;
  tree.AddChild(recorder);
  // Works as Chain::Send does: the handle keeps the command alive while the tree handles it, and
  // the answer gets its own handle before that one is released.
  const auto send = [&tree](GCommand* command) {
    GCountedHandle held(command);
    return GCountedHandle(tree.ProcessCommand(command));
  };
  GDocumentStart* start = Document({}, &device);
  start->GetAttributesPointer()->AddChild(new GValueAttribute(1, keys::document::kReverseOrder));
  send(start);
  for (int16_t number = 1; number <= 4; ++number) {
    send(PageStart({number, kMainTray}));
    send(new GRectangleGraphic(GRect{number, 0, 100, 100}));
    send(MakePageEnd());
  }
  send(new GManualDuplexFirstHalf);
  // Still active after the first half, because the backs have yet to be sent.
  EXPECT_TRUE(duplex->IsActive());
  // Sends the backs by listed position: position 3 is page 2 and position 1 is page 4. The fronts
  // before them were position 4, page 1, and position 2, page 3.
  send(new GDocumentEnd);
  // Listed 4, 3, 2, 1: the fronts are positions 4 and 2, the backs 3 and 1.
  EXPECT_EQ(Seen(recorder->received),
            (std::vector<SeenPage>{
                {1, kMainTray, 180}, {3, kMainTray, 180}, {2, kReinsertionTray, 0}, {4, kReinsertionTray, 0}}));
  EXPECT_EQ(recorder->received.back()->isA(), GDocumentEndId);
  EXPECT_EQ(duplex->GetPageFlags(), 0u);
}

// A composite of pages met before any document start is not taken apart: it passes on as any
// stage passes composites, its pages neither listed nor given the page work.
TEST_F(ManualDuplexTest, PagesBeforeADocumentStartPassOnUntouched) {
  // Used without a tree, so the answer checked below is the filter's own.
  GManualDuplexFilter filter(RWCString("Manual duplex"), kReinsertionTray, 1110);
  GCommandComposite* page = new GCommandComposite;
  // The pointer is kept to look at the page start after processing; it stays usable as long as the
  // handle below holds the composite.
  GPageStart* start = PageStart({7, kMainTray});
  page->AddChild(start);
  page->AddChild(new GRectangleGraphic(GRect{7, 0, 100, 100}));
  page->AddChild(MakePageEnd());
  // The pages come one level down: an outer composite with one inner composite for each page.
  GCountedHandle pages(new GCommandComposite);
  pages->AddChild(page);
  GCountedHandle answer(filter.ProcessCommand(static_cast<GCommand*>(pages.Get())));
  EXPECT_EQ(answer.Get(), pages.Get());
  // The source setting is unchanged, so neither the reinsertion tray nor any other was written
  // into the page.
  EXPECT_EQ(SettingValue(start->GetAttributesPointer(), 258)->GetValue(), kMainTray);
  EXPECT_TRUE(filter.GetPageList().empty());
  EXPECT_EQ(filter.GetPageCounter(), 0u);
}

TEST(ManualDuplexFilter, StoredFormIsThePeripheralVersionOneAndTheReinsertionTray) {
  GManualDuplexFilter filter(RWCString("Manual duplex"), kReinsertionTray, 1110);
  EXPECT_EQ(filter.isA(), 1110);
  // Its own class id comes first; the others are ids of the types it derives from.
  for (RWClassID id : {1110, 760, 753, 751}) EXPECT_TRUE(filter.IsKindOf(id)) << id;
  // A further stored field would change this size and with it the layout that restoring relies on.
  EXPECT_EQ(filter.binaryStoreSize(), filter.GPeripheral::binaryStoreSize() + 6);
  const objectbytes::Bytes stored = objectbytes::SaveStream(&filter);
  std::unique_ptr<GManualDuplexFilter> back = objectbytes::RestoreStream<GManualDuplexFilter>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&filter));
  // Checked apart from IsEqualTo, so that a tray lost in storing is caught even if the comparison
  // were to overlook it.
  EXPECT_EQ(back->GetReinsertionTray(), kReinsertionTray);
  // The copy constructor has to carry the tray over by itself, as it does not go through the
  // stored form.
  GManualDuplexFilter copy(filter);
  EXPECT_EQ(copy.GetReinsertionTray(), kReinsertionTray);
}

}  // namespace
