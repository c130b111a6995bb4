// The PDL device's drawing state: path brackets and the clips they make, saved drawing
// values, the cached line attributes and attribute slots, the delegate holder, the grey
// converter, the extra peripheral, and what a reset PDEV takes from its DEVMODE.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/binary_data.h"
#include "engine/core/composite.h"
#include "engine/core/configuration.h"
#include "engine/core/error_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/grey_selection.h"
#include "engine/graphics/path_graphic.h"
#include "tests/support/pdl_test_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The NT device's answers: an inner bracket's path is closed when the caller's first 16-bit
// value is 2; the outermost bracket is counted.
class BracketDevice : public TestPdlDevice {
 public:
  // The call names GPdlDevice's version directly, so the real finishing still runs and the counter
  // only adds how often the device came here. A nested bracket must not raise the counter, which
  // the test checks before it ends the outermost one.
  int16_t FinishOuterPath(const void* argument) override {
    ++finished;
    return GPdlDevice::FinishOuterPath(argument);
  }
  // The null check comes first, so an EndPath without an argument counts as not closing instead of
  // reading through a null pointer. A non-null argument must point at a 16-bit value.
  int IsClosingEndPath(const void* argument) override {
    return argument && *static_cast<const int16_t*>(argument) == 2;
  }
  int finished = 0;
};

// BeginPath answers the new depth and EndPath the depth that is left, so three begins give 1, 2, 3
// and the ends give 2, 1, 0. Each level has a path object of its own, and ending a level makes its
// parent the open path again.
TEST(PdlPaths, NestedBracketsBuildOnePath) {
  BracketDevice device;
  const int16_t close = 2;
  const int16_t keepOpen = 1;
  EXPECT_EQ(device.BeginPath(), 1);
  GPathGraphic* outer = device.GetOpenPath();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(device.BeginPath(), 2);
  GPathGraphic* inner = device.GetOpenPath();
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, outer);
  EXPECT_EQ(device.BeginPath(), 3);
  GPathGraphic* innermost = device.GetOpenPath();

  // The value 1 is not the closing value 2, so the innermost path joins its parent still open.
  // Depth goes from 3 to 2.
  EXPECT_EQ(device.EndPath(&keepOpen), 2);
  EXPECT_EQ(device.GetOpenPath(), inner);
  EXPECT_EQ(innermost->IsClosed(), 0);
  EXPECT_EQ(device.EndPath(&close), 1);
  EXPECT_EQ(device.GetOpenPath(), outer);
  EXPECT_EQ(inner->IsClosed(), 1);
  // Each finished inner path must hang below the path that enclosed it: innermost in inner, inner
  // in outer. The outer path alone then carries the whole drawing into a clip.
  EXPECT_EQ(outer->FindByClassId(GPathGraphicId), inner);
  EXPECT_EQ(inner->FindByClassId(GPathGraphicId), innermost);
  EXPECT_EQ(device.finished, 0);

  // The closing value is passed here on purpose: at depth 1 the device goes through
  // FinishOuterPath, so the argument that closed the inner path leaves this one open.
  EXPECT_EQ(device.EndPath(&close), 0);
  EXPECT_EQ(device.finished, 1);
  EXPECT_EQ(outer->IsClosed(), 0) << "the outermost path is finished, not closed";
  EXPECT_EQ(device.GetOpenPath(), outer) << "kept for the clip";
  EXPECT_EQ(device.EndPath(&close), 0) << "never below 0";
}

TEST(PdlPaths, ClipsComeFromTheOpenPathOrThePage) {
  // The first two fields are the arguments of SetClipPath. Kinds 2 and 3 both make a clip, and
  // whether a finished path is waiting decides between a path clip and a page clip; the mode does
  // not change the class.
  struct Case {
    int32_t mode;
    int32_t kind;
    bool withPath;
    RWClassID clip;
  } cases[] = {{1, 2, true, GClipToPathId},
               {0, 2, true, GClipToPathId},
               {1, 3, true, GClipToPathId},
               {1, 2, false, GClipToPageId},
               {0, 3, false, GClipToPageId}};
  for (const Case& c : cases) {
    TestPdlDevice device;
    if (c.withPath) {
      device.BeginPath();
      device.EndPath(nullptr);
    }
    // The pointer is read before the clip is made, because SetClipPath hands the path to the clip
    // and the device then answers null. Without a path it is null from the start.
    GPathGraphic* path = device.GetOpenPath();
    EXPECT_EQ(device.SetClipPath(c.mode, c.kind), 1);
    ASSERT_NE(device.GetClipAttribute(), nullptr);
    EXPECT_EQ(device.GetClipAttribute()->isA(), c.clip) << c.mode << " " << c.kind;
    EXPECT_EQ(device.GetClipAttribute()->GetKey(), keys::bundle::kClip);
    EXPECT_EQ(device.GetOpenPath(), nullptr) << "the clip took the path";
    // The cast gives null for a page clip, so path, region and rule are compared only in the rows
    // that had a path.
    if (const auto* clip = DynCast<GClipToPath>(device.GetClipAttribute())) {
      EXPECT_EQ(clip->GetPath(), path);
      // Exclusive clips are region 1, rule 0; inclusive ones region 0 and the winding rule
      // unless the mode asks for the alternate one.
      EXPECT_EQ(clip->GetClipRegion(), c.kind == 3 ? 1 : 0);
      // Traced through the table: kind 2 with mode 0 gives rule 1, kind 2 with mode 1 gives rule
      // 0, and kind 3 with mode 1 gives rule 0.
      EXPECT_EQ(clip->GetFillRule(), c.kind == 2 && c.mode != 1 ? 1 : 0);
    }
  }
  TestPdlDevice device;
  // Kinds run from 0 to 3: save, restore and the two clips. The values just outside that range, 4
  // and -1, are refused with 0.
  EXPECT_EQ(device.SetClipPath(0, 4), 0);
  EXPECT_EQ(device.SetClipPath(0, -1), 0);
}

// Kind 0 saves the current drawing values together with the current clip, and kind 1 brings back
// the latest save. Word 0 therefore goes 0, 7, 9 on the way in and 7, 0 on the way back.
TEST(PdlPaths, SavedDrawingValuesComeBackWithTheirClip) {
  TestPdlDevice device;
  device.SetUpJob();
  const GDrawingValues defaults = device.GetDrawingValues();
  EXPECT_EQ(defaults.color[0], 255);
  EXPECT_EQ(defaults.word1, 1);
  EXPECT_EQ(defaults.limit, GReal(10));

  // Saving while there is no clip makes the last restore meaningful: it has to remove the clip
  // that is set by then, not merely leave it as it is.
  EXPECT_EQ(device.SetClipPath(0, 0), 1);  // save: no clip
  device.BeginPath();
  device.EndPath(nullptr);
  ASSERT_EQ(device.SetClipPath(1, 2), 1);
  // The later check compares addresses, so the restore must bring back this very object. The saved
  // entry has to keep it alive while the page clip takes its place.
  GAttribute* pathClip = device.GetClipAttribute();
  GDrawingValues changed = defaults;
  changed.word0 = 7;
  device.SetDrawingValues(changed);
  EXPECT_EQ(device.SetClipPath(0, 0), 1);  // save: the path clip and word 7
  // The first clip used up the path, so the same call now yields the page clip.
  ASSERT_EQ(device.SetClipPath(1, 3), 1);  // the page clip
  changed.word0 = 9;
  device.SetDrawingValues(changed);
  EXPECT_EQ(device.GetSavedStateCount(), 2u);

  EXPECT_EQ(device.SetClipPath(0, 1), 1);
  EXPECT_EQ(device.GetDrawingValues().word0, 7);
  EXPECT_EQ(device.GetClipAttribute(), pathClip);
  EXPECT_EQ(device.SetClipPath(0, 1), 1);
  EXPECT_EQ(device.GetDrawingValues().word0, 0);
  EXPECT_EQ(device.GetClipAttribute(), nullptr);
  EXPECT_EQ(device.SetClipPath(0, 1), 1) << "nothing saved: nothing changes";
  EXPECT_EQ(device.GetSavedStateCount(), 0u);

  // A new job starts from the defaults, without clip, path or saved values.
  device.SetClipPath(0, 0);
  // The path is left open at depth 1, so that SetUpJob has a depth as well as a path to clear.
  device.BeginPath();
  device.SetDrawingValues(changed);
  device.SetUpJob();
  EXPECT_EQ(device.GetSavedStateCount(), 0u);
  EXPECT_EQ(device.GetOpenPath(), nullptr);
  EXPECT_EQ(device.GetPathDepth(), 0);
  EXPECT_EQ(device.GetDrawingValues().word0, 0);
}

// The getters return an attribute when the value differs from the one last handed out, and null
// when nothing needs to be sent. A caller must read null as unchanged, not as a failure.
TEST(PdlLineAttributes, ANewAttributeOnlyWhenTheValueChanges) {
  TestPdlDevice device;
  // Join 0 is the miter join and the one where the limit counts: limit 4 then 5 gives a new
  // attribute, but join 2 with limit 3 after join 2 with limit 0 gives none. Join 2 is handed out
  // again after the miter steps, so just the latest value is remembered, not one for each kind.
  struct Step {
    int32_t join;
    float limit;
    bool handed;
    RWClassID kind;
  } steps[] = {{1, 0, true, GJointId},      {1, 0, false, 0}, {2, 0, true, GJointId},
               {0, 4, true, GMiterJointId}, {0, 4, false, 0}, {0, 5, true, GMiterJointId},
               {2, 0, true, GJointId},      {2, 3, false, 0}};
  for (const Step& s : steps) {
    GAttribute* joint = device.GetJointAttribute(s.join, GReal(s.limit));
    EXPECT_EQ(joint != nullptr, s.handed) << s.join << " " << s.limit;
    if (!joint) continue;
    EXPECT_EQ(joint->isA(), s.kind);
    if (const auto* miter = DynCast<GMiterJoint>(joint))
      EXPECT_EQ(miter->GetMiterLimit(), GReal(s.limit));
    else
      EXPECT_EQ(DynCast<GJoint>(joint)->GetStyle(), s.join);
  }
  GAttribute* cap = device.GetCapAttribute(kCapRound);
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(DynCast<GCap>(cap)->GetStyle(), kCapRound);
  EXPECT_EQ(device.GetCapAttribute(kCapRound), nullptr);
  // Going to flat and back to round hands out both, because the cap cache too remembers a single
  // style, the last one.
  EXPECT_NE(device.GetCapAttribute(kCapFlat), nullptr);
  EXPECT_NE(device.GetCapAttribute(kCapRound), nullptr);
}

TEST(PdlLineAttributes, SlotsHoldTheirAttributesUntilTheJobStateIsReset) {
  TestPdlDevice device;
  GValueAttribute* value = new GValueAttribute(1, 5);
  // This handle keeps the attribute alive after the device lets go of it; without it the last
  // count would be read from a deleted object.
  GCountedHandle watch(value);
  device.SetCachedAttribute(0, value);
  // Valid slots are 0 to kAttributeSlots - 1, so this index is the first one past the end.
  device.SetCachedAttribute(kAttributeSlots, value);  // outside: ignored
  device.SetCachedAttribute(-1, value);
  EXPECT_EQ(device.GetCachedAttribute(0), value);
  EXPECT_EQ(device.GetCachedAttribute(kAttributeSlots), nullptr);
  // The count reads one less than the number of holders: handle and slot 0 make 1, the handle
  // alone makes 0. It also shows that the two calls outside the range took no reference.
  EXPECT_EQ(value->GetReferenceCount(), 1) << "the test's handle and slot 0";
  device.ResetJobState();
  EXPECT_EQ(device.GetCachedAttribute(0), nullptr);
  EXPECT_EQ(value->GetReferenceCount(), 0);
}

// A delegate that records what the holder asks of it.
class RecordingDelegate : public GDeviceDelegate {
 public:
  // The log is borrowed and the destructor still writes to it, so it must outlive the delegate.
  // The tests declare the log before the holder or device that owns the delegate, since locals are
  // destroyed in reverse order.
  explicit RecordingDelegate(std::vector<std::string>* log, int32_t kind = 608, GStatus flushStatus = 0)
      : log_(log), kind_(kind), flushStatus_(flushStatus) {}
  ~RecordingDelegate() override { log_->push_back("deleted"); }
  void Attached(GDelegateHolder*, void* argument) override {
    log_->push_back(argument ? "attached with argument" : "attached");
  }
  GStatus Flush() override {
    log_->push_back("flush");
    return flushStatus_;
  }
  int Notify(void*) override { return 3; }
  int Transfer(const void*, uint32_t size, int32_t, void*) override { return static_cast<int>(size); }
  // Just the one kind given to the constructor is served, which lets a test ask for a neighbouring
  // kind and see the delegate refused.
  int Accepts(int32_t kind) override { return kind == kind_; }

 private:
  std::vector<std::string>* log_;
  int32_t kind_;
  GStatus flushStatus_;
};

TEST(PdlDelegates, TheHolderFlushesBeforeCommandsUnlessATokenWaits) {
  std::vector<std::string> log;
  GDelegateHolder holder;
  // Both commands live on the stack, so the holder may look at them and compare them but must not
  // take ownership.
  GNoCommand first;
  GNoCommand token;
  EXPECT_EQ(holder.PreSend(&first), 0) << "no delegate";
  EXPECT_EQ(holder.Check(608), kDelegateNone);
  EXPECT_EQ(holder.Notify(nullptr), 0);

  // Only the address matters: the delegate logs whether it was given an argument and never reads
  // the value.
  int argument = 0;
  holder.Attach(new RecordingDelegate(&log), &argument);
  EXPECT_EQ(holder.Notify(nullptr), 3);
  EXPECT_EQ(holder.Transfer("abc", 3, 0, nullptr), 3);
  EXPECT_EQ(holder.PreSend(&first), 0);
  holder.SetToken(&token);
  EXPECT_EQ(holder.HasToken(), 1);
  EXPECT_EQ(holder.PreSend(&first), 0);  // a token waits: no flush
  EXPECT_EQ(holder.PreSend(&token), 0);  // the token goes out
  EXPECT_EQ(holder.HasToken(), 0);
  EXPECT_EQ(holder.Check(608), kDelegateServes);
  EXPECT_NE(holder.Find(608), nullptr);
  // Find is tried with the refused kind before Check is, because Check lets go of a delegate that
  // does not serve the kind asked for.
  EXPECT_EQ(holder.Find(609), nullptr);
  EXPECT_EQ(holder.Check(609), kDelegateNone);  // the delegate does not serve it: dropped
  EXPECT_EQ(holder.GetDelegate(), nullptr);
  // The whole log is compared, so an extra flush, a wrong order or a second deletion would fail
  // here. The last entry shows that the holder owns the delegate and deletes it when it is
  // dropped.
  EXPECT_EQ(log, (std::vector<std::string>{"attached with argument", "flush", "flush", "deleted"}));
}

TEST(PdlDelegates, AFailedFlushKeepsTheCommandBack) {
  std::vector<std::string> log;
  TestPdlDevice device;
  // The delegate's flush reports 612, and SendCommand must give that same status back to its
  // caller instead of replacing it with its own.
  device.GetDelegateHolder().Attach(new RecordingDelegate(&log, 608, 612), nullptr);
  EXPECT_EQ(device.SendCommand(new GNoCommand), 612);
  EXPECT_EQ(log.back(), "flush");
}

TEST(PdlGrey, TheJobsConversionSelectsTheConverter) {
  // Two things must come together for the table converter: conversion 22 in the job and a tables
  // record on the printer. With either one missing, the plain converter stays.
  struct Case {
    int16_t conversion;  // -1: none
    bool records;
    GGreyConverter expected;
  } cases[] = {
      {22, true, &GrayFromRGBTables}, {22, false, &GrayFromRGB}, {1, true, &GrayFromRGB}, {-1, true, &GrayFromRGB}};
  for (const Case& c : cases) {
    TestPdlDevice device;
    GConfiguration* attributes = new GConfiguration;
    if (c.records) {
      MPersistentComposite* records = new MPersistentComposite(keys::printer::kGrayConverterRecords);
      // The parentheses zero the buffer, so the record holds defined bytes. The test compares
      // which function is selected and converts no colour.
      uint8_t* tables = new uint8_t[kGrayTablesRecordSize]();
      records->AddChild(
          new GBinaryData(tables, static_cast<uint32_t>(kGrayTablesRecordSize), 1, keys::printer::kGrayTablesRecord));
      attributes->AddChild(records);
    }
    GPeripheralComposite* printer = new GPeripheralComposite(keys::peripherals::kPrinter);
    printer->SetConfiguration(attributes);
    MPersistentComposite* configuration = new MPersistentComposite(0);
    configuration->AddChild(printer);
    device.SetConfiguration(configuration);
    // Value 910 is left out altogether for -1, which tests a job without the setting rather than
    // one with an odd value.
    if (c.conversion >= 0) device.SetJobValue(910, c.conversion);
    device.SetUpJob();
    EXPECT_EQ(device.GetGreyConverter(), &GrayFromRGB) << "the default until a document is made";
    // Making the document settings is the step that picks the converter, so the order matters:
    // SetUpJob alone leaves the default in place. The caller owns the returned state.
    std::unique_ptr<GState> settings(device.MakeDocumentSettings());
    EXPECT_EQ(device.GetGreyConverter(), c.expected) << c.conversion << " " << c.records;
  }
}

// Children are added in list order and handed over as raw pointers, so each should be newly
// allocated and belong to no other item. The result can itself be a child, which lets the tests
// write nested trees in one expression.
GAttributeComposite* Item(int32_t key, std::initializer_list<MPersistentObject*> children) {
  GAttributeComposite* item = new GAttributeComposite(key);
  for (MPersistentObject* child : children) item->AddChild(child);
  return item;
}

TEST(PdlJobAttributes, TheJobNamesAnExtraPeripheralOfTheStoredList) {
  // An entry is found only for kind 1 with source 0 and a name that is in the list. Each other row
  // breaks one of these conditions.
  struct Case {
    const char* name;
    int16_t kind;  // -1: no item 379
    int16_t source;
    const char* wanted;
    const char* found;  // null: none
  } cases[] = {{"stored entry", 1, 0, "Punch", "Punch"},
               {"kind 2 is none", 2, 0, "Punch", nullptr},
               {"not from the stored list", 1, 1, "Punch", nullptr},
               {"no name", 1, 0, "", nullptr},
               {"unknown name", 1, 0, "Folder", nullptr},
               {"nothing asked", -1, 0, "", nullptr}};
  for (const Case& c : cases) {
    TestPdlDevice device;
    GAttributeComposite* settings = device.GetJobSettings();
    // The list holds two entries, each a name and a value under key 500: 1 for Stapler and 2 for
    // Punch. The wanted one comes second, so taking the first entry blindly would show.
    settings->AddChild(Item(
        keys::settings::kPrinterOptions,
        {Item(
            keys::job::kStoredPeripherals,
            {Item(0, {new GStringAttribute("Stapler", keys::job::kStoredPeripheralName), new GValueAttribute(1, 500)}),
             Item(0,
                  {new GStringAttribute("Punch", keys::job::kStoredPeripheralName), new GValueAttribute(2, 500)})})}));
    // The peripheral set goes into the job attributes item that the device's settings already
    // have; for kind -1 it is left out and the device must cope without it.
    if (c.kind >= 0) {
      settings->FindByKey(keys::settings::kJobAttributes)
          ->AddChild(Item(keys::job::kPeripheralSet, {new GValueAttribute(c.kind, keys::job::kPeripheralKind),
                                                      new GValueAttribute(c.source, keys::job::kPeripheralSource),
                                                      new GStringAttribute(c.wanted, keys::job::kPeripheralName)}));
    }
    std::unique_ptr<MPersistentObject> extra(device.MakeExtraPeripheral());
    std::unique_ptr<MPersistentObject> attributes(device.MakeJobAttributes());
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->GetKey(), keys::job::kPeripheralSet) << c.name;
    // When nothing is found the set is still made, with kind 2 standing for none. That holds even
    // where the job asked for kind 1, so a reader of the set never sees a request that has no
    // entry behind it.
    if (!c.found) {
      EXPECT_EQ(extra, nullptr) << c.name;
      const auto* kind = DynCast<GValueAttribute>(attributes->FindByKey(keys::job::kPeripheralKind));
      ASSERT_NE(kind, nullptr) << c.name;
      EXPECT_EQ(kind->GetValue(), 2) << c.name;
      continue;
    }
    ASSERT_NE(extra, nullptr) << c.name;
    const auto* name = DynCast<GStringAttribute>(attributes->FindByKey(keys::job::kStoredPeripheralName));
    ASSERT_NE(name, nullptr) << c.name;
    EXPECT_EQ(name->GetValue(), c.found);
    // The 2 can only come from the Punch entry, as Stapler carries 1, so the set holds the
    // matching entry's other values and not just its name.
    EXPECT_EQ(DynCast<GValueAttribute>(attributes->FindByKey(500))->GetValue(), 2);
    EXPECT_EQ(DynCast<GValueAttribute>(attributes->FindByKey(keys::job::kPeripheralKind))->GetValue(), c.kind);
    EXPECT_EQ(DynCast<GValueAttribute>(attributes->FindByKey(keys::job::kPeripheralSource))->GetValue(), c.source);
  }
}

// The database is there at first and flushing succeeds. ResetJobState drops it, after which
// FlushFonts must report its own status instead of using a null pointer.
TEST(PdlJobAttributes, FontsCannotBeFlushedWithoutAFontDatabase) {
  TestPdlDevice device;
  ASSERT_NE(device.GetFontDatabase(), nullptr);
  EXPECT_EQ(device.FlushFonts(), 0);
  device.ResetJobState();
  EXPECT_EQ(device.GetFontDatabase(), nullptr);
  EXPECT_EQ(device.FlushFonts(), kStatusNoFontDatabase);
}

// A device whose DEVMODE object holds its own document, page and job items.
class ResetDevice : public TestPdlDevice {
 public:
  // The page item is deliberately empty, so a copy count found on the job's page after the reset
  // must have been put there by the device.
  ResetDevice()
      : devmode_(Item(360, {Item(keys::settings::kDocument, {new GValueAttribute(4, keys::document::kOrientation)}),
                            Item(keys::settings::kPage, {}),
                            Item(keys::settings::kJobAttributes, {new GValueAttribute(5, keys::job::kCopies)})})) {}
  // The device keeps ownership; callers get a plain pointer that is valid as long as the device
  // lives.
  GAttributeComposite* GetDevModeSettings() const override { return devmode_.get(); }

 private:
  std::unique_ptr<GAttributeComposite> devmode_;
};

TEST(PdlJobAttributes, AResetPdevTakesTheDevModesItemsAndItsCopies) {
  ResetDevice device;
  device.SetJobValue(291, 2);
  // The job starts with orientation 0, so reading 4 afterwards proves that the value came from the
  // DEVMODE object.
  device.SetDocumentSetting(new GValueAttribute(0, keys::document::kOrientation));
  device.AfterReset();
  MPersistentObject* settings = device.GetJobSettings();
  EXPECT_EQ(
      DynCast<GValueAttribute>(settings->FindByKey(keys::settings::kDocument)->FindByKey(keys::document::kOrientation))
          ->GetValue(),
      4);
  EXPECT_EQ(DynCast<GValueAttribute>(settings->FindByKey(keys::settings::kJobAttributes)->FindByKey(keys::job::kCopies))
                ->GetValue(),
            5);
  // No collating printer: the page makes the copies.
  EXPECT_EQ(
      DynCast<GValueAttribute>(settings->FindByKey(keys::settings::kPage)->FindByKey(keys::page::kCopies))->GetValue(),
      5);
  // The copies are made in one place only: the page count of 5 times the printer count of 1 gives
  // the 5 sheets asked for. Putting 5 in both would ask for 25.
  EXPECT_EQ(DynCast<GValueAttribute>(
                settings->FindByKey(keys::settings::kDocument)->FindByKey(keys::document::kPrinterCopies))
                ->GetValue(),
            1);
  // The printer's copy count was added to the job's document item. If the job shared the DEVMODE's
  // items instead of copying them, the new value would turn up here.
  EXPECT_EQ(
      device.GetDevModeSettings()->FindByKey(keys::settings::kDocument)->FindByKey(keys::document::kPrinterCopies),
      nullptr)
      << "the DEVMODE object's own items are left alone";
}

TEST(PdlDelegates, ARememberedPassThroughGoesOutWithoutAFlush) {
  std::vector<std::string> log;
  TestPdlDevice device;
  MPersistentComposite* configuration = new MPersistentComposite(0);
  configuration->AddChild(new GPeripheralComposite(keys::peripherals::kPrinter));
  device.SetConfiguration(configuration);
  device.GetDelegateHolder().Attach(new RecordingDelegate(&log), nullptr);
  const uint8_t data[] = {1, 2, 3};
  // The two calls differ only in the fifth argument, which is 1 for the command to be remembered.
  // Its token is set and used up within the call, so none is left waiting when it returns.
  ASSERT_EQ(device.MakePassThroughCommand(data, sizeof data, 765, 0, 1, 1), 0);
  EXPECT_EQ(device.GetDelegateHolder().HasToken(), 0);
  ASSERT_EQ(device.MakePassThroughCommand(data, sizeof data, 765, 0, 0, 1), 0);
  // Two commands went out but there is a single flush, so one of them passed without it.
  EXPECT_EQ(log, (std::vector<std::string>{"attached", "flush"}));
}

TEST(PdlBundles, TheBundleIsReusedWhileNobodyElseHoldsIt) {
  TestPdlDevice device;
  GCountedHandle first = device.GetFreshGraphicBundle();
  auto* bundle = DynCast<GGraphicBundle>(first.Get());
  ASSERT_NE(bundle, nullptr);
  bundle->SetCap(new GCap(kCapRound, 0));
  // Letting go of the handle leaves the device as the only holder. The plain pointer stays usable
  // because the device still keeps the bundle.
  first.Reset();
  GCountedHandle again = device.GetFreshGraphicBundle();
  EXPECT_EQ(again.Get(), bundle) << "only the device held it: emptied and reused";
  EXPECT_EQ(bundle->GetCap(), nullptr);

  // A command that keeps the bundle keeps it as it was: the device takes a new one.
  bundle->SetCap(new GCap(kCapFlat, 0));
  // The handle from the second call is still alive here and plays the part of such a command. It
  // also keeps the old bundle valid for the checks below.
  GCountedHandle next = device.GetFreshGraphicBundle();
  EXPECT_NE(next.Get(), bundle);
  ASSERT_NE(bundle->GetCap(), nullptr);
  EXPECT_EQ(bundle->GetCap()->GetStyle(), kCapFlat);
}

TEST(PdlBundles, AClipGoesIntoTheFreshBundle) {
  TestPdlDevice device;
  device.BeginPath();
  device.EndPath(nullptr);
  ASSERT_EQ(device.SetClipPath(1, 2), 1);
  ASSERT_NE(device.GetGraphicBundle(), nullptr);
  // The bundle and the device must refer to the same clip object, not to equal copies. The cast
  // brings both pointers to one type for the comparison.
  EXPECT_EQ(static_cast<GAttribute*>(device.GetGraphicBundle()->GetClip()), device.GetClipAttribute());
}

// A printer that keeps the last command it was given.
class KeepingPrinter : public GPeripheralComposite {
 public:
  KeepingPrinter() : GPeripheralComposite(keys::peripherals::kPrinter) {}
  // Holding a counted handle keeps the command alive after the device has finished sending it, so
  // the test can look into it afterwards.
  GCommand* ProcessCommand(GCommand* command) override {
    last = GCountedHandle(command);
    return command;
  }
  GCountedHandle last;
};

TEST(PdlBundles, APassThroughMayCarryABundleOfItsOwn) {
  // The loop value is passed as the fourth argument: 0 must give a command without a graphic
  // bundle, 1 a command with one.
  for (int own : {0, 1}) {
    TestPdlDevice device;
    MPersistentComposite* configuration = new MPersistentComposite(0);
    KeepingPrinter* printer = new KeepingPrinter;
    configuration->AddChild(printer);
    device.SetConfiguration(configuration);
    const uint8_t data[] = {1, 2, 3};
    ASSERT_EQ(device.MakePassThroughCommand(data, sizeof data, 765, own, 0, 1), 0);
    auto* command = DynCast<GPassThroughCommand>(printer->last.Get());
    ASSERT_NE(command, nullptr);
    auto* bundle = DynCast<GGraphicBundle>(command->GetAttributesPointer());
    EXPECT_EQ(bundle != nullptr, own == 1);
    if (bundle) {
      // The mark is looked up by class, so the test does not depend on its key, only on a value
      // attribute that holds 1.
      const auto* mark = DynCast<GValueAttribute>(bundle->FindByClassId(GValueAttributeId));
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->GetValue(), 1);
    }
  }
}

}  // namespace
