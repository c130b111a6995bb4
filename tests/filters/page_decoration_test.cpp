// The letterhead and back-cover filters: when they act, the half turn of the pages, and the
// blank page and cover added at the document end.
#include "engine/core/attribute_keys.h"
#include "engine/core/command_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/printer.h"
#include "engine/filters/back_cover_filter.h"
#include "engine/filters/letterhead_filter.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

using namespace filterkit;

namespace {

// A device whose printer says whether the duplex unit is installed (308).
class DuplexDevice : public MediaDevice {
 public:
  // The value is nested three deep: a GValueAttribute in a GConfiguration, carried by a GPrinter,
  // which is a child of the composite handed to SetConfiguration. The unit therefore belongs to
  // the printer node and not to the root of the tree.
  explicit DuplexDevice(int16_t unit) {
    GConfiguration* attributes = new GConfiguration(keys::peripheral::kConfiguration);
    attributes->AddChild(new GValueAttribute(unit, keys::options::kDuplexUnit));
    GPeripheralComposite* tree = new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353);
    tree->AddChild(new GPrinter(RWCString("printer"), nullptr, attributes, 76));
    SetConfiguration(tree);
  }
};

GMedia Letterhead() {
  GMedia medium = Letter();
  medium.SetMediaType(RWCString(kLetterheadMediaType));
  return medium;
}

// The defaults describe a job the filter acts on, so each inactive case below departs from them in
// one respect. The cases fill the fields by position, so a new field belongs at the end or every
// row shifts.
struct LetterheadJob {
  int16_t unit = 1;
  bool letterhead = true;
  int16_t duplex = 1;
  int16_t manual = -1;  // -1: setting missing
  int16_t reverse = 0;  // -1: setting missing
};

GDocumentStart* LetterheadStart(GPdlDevice* device, const LetterheadJob& job) {
  DocumentSettings d;
  d.duplex = job.duplex;
  d.medium = job.letterhead ? Letterhead() : Letter();
  GState* state = MakeDocumentState(d);
  // A negative value adds no attribute at all, which keeps a missing setting apart from one that
  // is 0. The difference matters for reverse order: 0 lets the filter act, a missing setting does
  // not.
  if (job.manual >= 0) state->AddChild(new GValueAttribute(job.manual, keys::document::kManualDuplexRequest));
  if (job.reverse >= 0) state->AddChild(new GValueAttribute(job.reverse, keys::document::kReverseOrder));
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, state);
}

// Gives -1 when the command has no attributes, when the key is absent or when the object under it
// is no GValueAttribute. That is the same -1 the job structures use for a missing setting, so the
// two can be compared directly.
int16_t ValueIn(const GCountedHandle& command, int32_t key) {
  const MPersistentObject* settings = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
  const GValueAttribute* value = settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : -1;
}

TEST(LetterheadFilter, ActsOnLetterheadThroughTheDuplexUnitOnly) {
  struct Case {
    const char* what;
    LetterheadJob job;
    bool active;
  } cases[] = {
      {"letterhead, two-sided, duplex unit", {}, true},
      {"no duplex unit", {0, true, 1, -1, 0}, false},
      {"plain paper", {1, false, 1, -1, 0}, false},
      {"one-sided", {1, true, 0, -1, 0}, false},
      {"manual duplex asked for", {1, true, 1, 1, 0}, false},
      {"manual duplex off", {1, true, 1, 0, 0}, true},
      {"reverse order already on", {1, true, 1, -1, 1}, false},
      {"no reverse-order setting", {1, true, 1, -1, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuplexDevice device(c.job.unit);
    GLetterheadFilter* filter = new GLetterheadFilter;
    Chain chain(filter);
    chain.Send(LetterheadStart(&device, c.job));
    EXPECT_EQ(filter->IsActive() != 0, c.active);
    const int16_t reverse = ValueIn(chain.recorder->received[0], keys::document::kReverseOrder);
    // An active filter turns the setting from 0 to 1. For an inactive one the job's own value must
    // come through, and with -1 this also shows that the filter did not add a setting that was
    // missing.
    EXPECT_EQ(reverse, c.active ? 1 : c.job.reverse);
    // The page is on letterhead in every case, even the plain-paper one, so whether it is turned
    // follows from what the document start decided: 90 becomes 270 or stays 90.
    chain.Send(MakePageStart(90, Letterhead()));
    EXPECT_EQ(ValueIn(chain.recorder->received.back(), keys::document::kOrientation), c.active ? 270 : 90);
  }
}

TEST(LetterheadFilter, TurnsPagesByHalfATurn) {
  // The four quarter turns pair up, so turning twice gives the first angle again; 45, which is
  // none of them, comes back unchanged.
  const std::pair<int16_t, int16_t> turns[] = {{0, 180}, {90, 270}, {180, 0}, {270, 90}, {45, 45}};
  for (const auto& turn : turns) {
    EXPECT_EQ(GLetterheadFilter::TurnedOrientation(turn.first), turn.second) << turn.first;
  }
}

// By default a one-sided job with mode 2 and cover tray 6. Mode 1 takes the tray of the first page
// instead, so its case can leave the tray out.
struct CoverJob {
  int16_t mode = 2;  // 920; -1 missing
  int16_t tray = 6;  // 921; -1 missing
  int16_t duplex = 0;
};

GDocumentStart* CoverStart(GPdlDevice* device, const CoverJob& job) {
  DocumentSettings d;
  d.duplex = job.duplex;
  GState* state = MakeDocumentState(d);
  if (job.mode >= 0) state->AddChild(new GValueAttribute(job.mode, keys::document::kBackCover));
  if (job.tray >= 0) state->AddChild(new GValueAttribute(job.tray, keys::document::kBackCoverTray));
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, state);
}

// A page from the tray, on the medium.
GPageStart* TrayPage(int16_t tray, const GMedia& medium) {
  GPageStart* start = MakePageStart(0, medium);
  start->GetAttributesPointer()->AddChild(new GValueAttribute(tray, keys::job::kSource));
  return start;
}

// The pages that reach the printer, each as the tray its page start names.
std::vector<int16_t> Trays(const Chain& chain) {
  std::vector<int16_t> trays;
  for (const GCountedHandle& command : chain.recorder->received) {
    // A page start without a source would be listed as -1, so an added page that names no tray
    // fails the comparison instead of vanishing from it.
    if (command.Get()->isA() == GPageStartId) trays.push_back(ValueIn(command, keys::job::kSource));
  }
  return trays;
}

// The added pages must be complete start and end pairs ahead of the document end. Job(3, 1), for
// example, is one document start, four pairs and one document end, ten commands.
std::vector<RWClassID> Job(int pages, int added) {
  std::vector<RWClassID> ids{GDocumentStartId};
  for (int i = 0; i < pages + added; ++i) {
    ids.push_back(GPageStartId);
    ids.push_back(GPageEndId);
  }
  ids.push_back(GDocumentEndId);
  return ids;
}

// Two-sided, three pages leave a back side open, so a blank page from tray 7 fills it before the
// cover from tray 6: 7, 7, 7, 7, 6. Four pages fill their sheets and get the cover alone, and a
// one-sided job needs no blank page.
TEST(BackCoverFilter, AddsACoverAndWhereNeededABlankPage) {
  const GMedia a4 = Medium(23, 4960, 7015, 0);
  struct Case {
    const char* what;
    CoverJob job;
    std::vector<int16_t> pageTrays;
    std::vector<const GMedia*> media;
    std::vector<int16_t> expected;
  } cases[] = {
      {"mode missing", {-1, 6, 0}, {7, 7, 7}, {}, {7, 7, 7}},
      {"mode 0", {0, 6, 0}, {7, 7, 7}, {}, {7, 7, 7}},
      {"mode 2 without a tray", {2, -1, 0}, {7, 7, 7}, {}, {7, 7, 7}},
      {"one-sided, three pages", {2, 6, 0}, {7, 7, 7}, {}, {7, 7, 7, 6}},
      {"the first page's tray", {1, -1, 0}, {5, 7, 7}, {}, {5, 7, 7, 5}},
      {"two-sided, three pages", {2, 6, 1}, {7, 7, 7}, {}, {7, 7, 7, 7, 6}},
      {"two-sided, four pages on one paper", {2, 6, 1}, {7, 7, 7, 7}, {}, {7, 7, 7, 7, 6}},
      // Page 4 on A4 starts a sheet of its own: the count turns odd there.
      {"two-sided, the last page on other paper",
       {2, 6, 1},
       {7, 7, 7, 7},
       {nullptr, nullptr, nullptr, &a4},
       {7, 7, 7, 7, 7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MediaDevice device;
    GBackCoverFilter* filter = new GBackCoverFilter;
    Chain chain(filter);
    chain.Send(CoverStart(&device, c.job));
    for (size_t i = 0; i < c.pageTrays.size(); ++i) {
      // The media list may be shorter than the page list or hold null; both mean Letter.
      const GMedia* medium = i < c.media.size() && c.media[i] ? c.media[i] : nullptr;
      chain.Send(TrayPage(c.pageTrays[i], medium ? *medium : Letter()));
      chain.Send(MakePageEnd());
    }
    chain.Send(new GDocumentEnd);
    EXPECT_EQ(Trays(chain), c.expected);
    EXPECT_EQ(chain.Classes(), Job(int(c.pageTrays.size()), int(c.expected.size() - c.pageTrays.size())));
  }
}

TEST(BackCoverFilter, TheLastPageKeepsItsOwnTray) {
  MediaDevice device;
  Chain chain(new GBackCoverFilter);
  chain.Send(CoverStart(&device, CoverJob()));
  GPageStart* last = TrayPage(7, Letter());
  // The handle is taken before the command is sent, so the page start can still be read after the
  // chain has finished with it. Were the cover's tray written into this same object, it would read
  // 6 here.
  GCountedHandle held(last);
  chain.Send(last);
  chain.Send(MakePageEnd());
  chain.Send(new GDocumentEnd);
  EXPECT_EQ(ValueIn(held, keys::job::kSource), 7);
  EXPECT_EQ(Trays(chain), (std::vector<int16_t>{7, 6}));
}

TEST(BackCoverFilter, AnAbortedJobGetsNoCover) {
  MediaDevice device;
  Chain chain(new GBackCoverFilter);
  chain.Send(CoverStart(&device, CoverJob()));
  chain.Send(TrayPage(7, Letter()));
  // The same job without the abort ends with trays 7, 6, as in the test above. After the abort the
  // document end must not add the cover.
  chain.Send(new GJobAbort);
  chain.Send(new GDocumentEnd);
  EXPECT_EQ(Trays(chain), (std::vector<int16_t>{7}));
}

}  // namespace
