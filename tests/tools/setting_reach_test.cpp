// Every setting reaches the job: each key the shipped model holds in the job settings (where the
// property pages write it: they change the first item of the job settings that holds the key)
// and each key a trvsettings choice changes is read by the renderer in the same tree, or is
// listed below as one the renderer leaves unread, with the reason.  A key written in one tree
// and read in another, or written and never read, fails the walk.
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/extension_table.h"
#include "engine/core/printer.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/setting_trees.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/extension_host_double.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/corvane9100.h"
#include "tools/lib/job_choices.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using T = SettingTree;
namespace k = keys;

// Keys the model holds in the job settings that the renderer does not read: the pages' own
// state, and numbers that mean another thing to the pages than to the renderer.
struct UnreadKey {
  SettingTree tree;
  int32_t parent;
  int32_t key;
  const char* reason;
};

const UnreadKey kUnreadByRenderer[] = {
    // Job attributes: what the pages remember between openings of the sheet.
    {T::kJobAttributes, 0, k::pages::kAskDiscoveryAtInstall, "the device sheet asks the printer at installation"},
    {T::kJobAttributes, 0, k::pages::kBackCoverPaperTypeName, "the Paper tab's name of the back cover's type"},
    {T::kJobAttributes, 0, k::pages::kBinProcess,
     "the pages' flag of the multifunction mailbox; the same number in the document settings is the "
     "booklet's sheet order, which the pages must not overwrite"},
    {T::kJobAttributes, 0, k::pages::kSizeUnits, "the unit the pages show sizes in"},
    {T::kJobAttributes, 0, k::pages::kCustomPreset,
     "the quality preset the pages show as \"Custom\"; its values "
     "stand in the document settings"},
    {T::kJobAttributes, 0, k::pages::kQuickSetName, "the name of the Quick Set the sheet shows"},
    {T::kJobAttributes, 0, k::pages::kQuickSetEditState, "whether the sheet is naming a Quick Set"},
    {T::kJobAttributes, 0, k::pages::kStraightPaperPath,
     "the pages' straight paper path; the same number in the document settings is the manual-duplex request"},
    {T::kJobAttributes, 0, k::pages::kQuickSetOutputSwitch, "how the Quick Sets follow the output accessory"},
    {T::kJobAttributes, 0, k::pages::kSelectorPages, "which page the Paper tab's source list shows"},
    {T::kJobAttributes, 0, k::pages::kListPaperTypes, "whether the Paper tab lists paper types"},
    {T::kJobAttributes, 0, k::pages::kLastSource, "the source the Paper tab showed last"},
    {T::kJobAttributes, 0, k::pages::kWatermarkShade, "the watermark's shade, drawn by the document events"},
    {T::kJobAttributes, 0, k::pages::kShowSourceNotice, "whether the sheet shows the paper-source notice"},
    {T::kJobAttributes, 0, k::pages::kLimitTray, "the tray whose presence widens the custom sizes the pages offer"},
    {T::kJobAttributes, 0, k::pages::kFactoryFollowsDefaults, "the factory Quick Set that follows the defaults"},
    // Printer options: the device sheet's configuration, which the UI reads back.
    {T::kPrinterOptions, 0, k::options::kManualDuplex,
     "read by the pages; the device copies it into the device "
     "settings, where the manual-duplex filter reads it"},
    {T::kPrinterOptions, 0, k::options::kLargePaperScaling, "whether the pages offer scaling from large paper"},
    {T::kPrinterOptions, 0, k::options::kStapler, "whether the pages offer stapling"},
    {T::kPrinterOptions, 0, k::options::kFontDimm, "the device sheet's font DIMM"},
    {T::kPrinterOptions, 0, k::pages::kAutoConfiguration, "the device sheet's discovery status"},
    {T::kPrinterOptions, 0, k::pages::kStandardInputConfiguration, "the device sheet's standard trays"},
    {T::kPrinterOptions, 0, k::pages::kSecondFeeder, "the device sheet's feeder"},
    {T::kPrinterOptions, 0, k::pages::kMirroredInputConfiguration, "the device sheet's input configuration"},
    {T::kPrinterOptions, 0, k::printer::kSelectedOutputConfiguration, "the device sheet's output configuration"},
    {T::kPrinterOptions, 0, k::pages::kJobStorageOption, "the device sheet's job storage option"},
    {T::kPrinterOptions, 0, k::discovery::kHeldJobs, "the held jobs discovery reported"},
    {T::kPrinterOptions, 0, k::options::kSelectedOutputUnit, "the device sheet's output accessory"},
    {T::kPrinterOptions, 0, k::pages::kOutputBinNames, "the output bin names the pages show"},
    {T::kPrinterOptions, 0, k::discovery::kMediaNames, "the media names discovery reported"},
};

const char* TreeName(SettingTree tree) {
  switch (tree) {
    case T::kDocumentState:
      return "362";
    case T::kPageState:
      return "363";
    case T::kJobAttributes:
      return "364";
    case T::kPrinterOptions:
      return "365";
    case T::kStreamOptions:
      return "366";
    default:
      return "other";
  }
}

struct ItemTree {
  int32_t item;
  SettingTree tree;
};
const ItemTree kItems[] = {{k::settings::kDocument, T::kDocumentState},
                           {k::settings::kPage, T::kPageState},
                           {k::settings::kJobAttributes, T::kJobAttributes},
                           {k::settings::kPrinterOptions, T::kPrinterOptions},
                           {k::settings::kStreamOptions, T::kStreamOptions}};

struct Holding {
  SettingTree tree;
  int32_t parent;
  int32_t key;
};

std::string Where(const Holding& h) {
  return std::string(TreeName(h.tree)) + "/" + (h.parent ? std::to_string(h.parent) + "/" : std::string()) +
         std::to_string(h.key);
}

const GChildVector* ChildrenOf(const MPersistentObject* object) {
  if (const GAttributeComposite* composite = DynCast<GAttributeComposite>(object)) return &composite->Children();
  if (const MPersistentComposite* composite = DynCast<MPersistentComposite>(object)) return &composite->Children();
  return nullptr;
}

MPersistentObject* DirectChild(const MPersistentObject* parent, int32_t key) {
  const GChildVector* children = ChildrenOf(parent);
  for (uint32_t i = 0; children && i < children->Count(); ++i) {
    if (children->ObjectAt(i)->GetKey() == key) return children->ObjectAt(i);
  }
  return nullptr;
}

bool EngineReads(const Holding& h) {
  for (const EngineRead& read : enginereads::kTable) {
    if (read.tree == h.tree && read.parent == h.parent && read.key == h.key) return true;
  }
  return false;
}

const UnreadKey* ListedUnread(SettingTree tree, int32_t parent, int32_t key) {
  for (const UnreadKey& unread : kUnreadByRenderer) {
    if (unread.tree == tree && unread.parent == parent && unread.key == key) return &unread;
  }
  return nullptr;
}

// The trees other than the holding's in which the renderer reads the key.
std::string ReadElsewhere(const Holding& h) {
  std::string trees;
  for (const EngineRead& read : enginereads::kTable) {
    if (read.key != h.key || (read.tree == h.tree && read.parent == h.parent)) continue;
    if (read.tree != T::kDocumentState && read.tree != T::kPageState && read.tree != T::kJobAttributes &&
        read.tree != T::kPrinterOptions && read.tree != T::kStreamOptions && read.tree != T::kPrinterAttributes)
      continue;
    const std::string name = read.tree == T::kPrinterAttributes ? "the printer attributes" : TreeName(read.tree);
    if (trees.find(name) == std::string::npos) trees += (trees.empty() ? "" : ", ") + name;
  }
  return trees;
}

// The job settings the model gives a new job, as the driver makes them: the items of the
// printer's default settings, then its document and page states as items 362 and 363.  The
// pages write a key in the first of these items that holds it.
std::unique_ptr<GAttributeComposite> DefaultJobSettings(MPersistentObject& root) {
  MPersistentObject* tree = DirectChild(&root, k::datafile::kPeripheralTree);
  GPrinter* printer = DynCast<GPrinter>(tree ? tree->FindByKey(k::peripherals::kPrinter) : nullptr);
  if (!printer || !printer->GetConfiguration()) return nullptr;
  const MPersistentObject* defaults = printer->GetConfiguration()->FindByKey(k::settings::kPrinterDefaults);
  auto* settings = DynCast<GAttributeComposite>(defaults ? defaults->DeepCopy() : nullptr);
  if (!settings) return nullptr;
  std::unique_ptr<GAttributeComposite> job(settings);
  job->SetKey(k::settings::kJob);
  GState* state = printer->GetDefaultState();
  for (auto [from, to] : {std::pair{k::peripheral::kDocumentState, k::settings::kDocument},
                          std::pair{k::peripheral::kPageState, k::settings::kPage}}) {
    MPersistentObject* found = DirectChild(state, from);
    if (!found) return nullptr;
    MPersistentObject* copy = found->DeepCopy();
    copy->SetKey(to);
    job->AddChild(copy);
  }
  return job;
}

// Each key held in the items, and the keys of a group the renderer reads as a group.
std::vector<Holding> HeldKeys(const GAttributeComposite& job) {
  std::vector<Holding> held;
  for (const ItemTree& item : kItems) {
    const GChildVector* children = ChildrenOf(DirectChild(&job, item.item));
    for (uint32_t i = 0; children && i < children->Count(); ++i) {
      const MPersistentObject* child = children->ObjectAt(i);
      held.push_back({item.tree, 0, child->GetKey()});
      if (!EngineReads({item.tree, 0, child->GetKey()})) continue;
      const GChildVector* inner = ChildrenOf(child);
      for (uint32_t j = 0; inner && j < inner->Count(); ++j) {
        // Unkeyed entries are a list's, not settings of their own.
        if (inner->ObjectAt(j)->GetKey() != 0)
          held.push_back({item.tree, child->GetKey(), inner->ObjectAt(j)->GetKey()});
      }
    }
  }
  return held;
}

// What the walk finds wrong: a held key read in another tree, or read nowhere; a key the
// renderer must find missing from its tree; or a line of the unread list the model no longer
// needs.
std::vector<std::string> ReachWalk(const GAttributeComposite& job) {
  std::vector<std::string> faults;
  std::vector<Holding> held = HeldKeys(job);
  for (const EngineRead& read : enginereads::kTable) {
    if (read.absentDefault) continue;
    for (const ItemTree& item : kItems) {
      if (item.tree != read.tree) continue;
      const MPersistentObject* holder = DirectChild(&job, item.item);
      if (read.parent) holder = DirectChild(holder, read.parent);
      if (!DirectChild(holder, read.key)) {
        faults.push_back(Where({read.tree, read.parent, read.key}) + ": read by the renderer, missing from the model");
      }
    }
  }
  for (const Holding& h : held) {
    if (EngineReads(h) || ListedUnread(h.tree, h.parent, h.key)) continue;
    const std::string elsewhere = ReadElsewhere(h);
    if (!elsewhere.empty()) {
      faults.push_back(Where(h) + ": written here, read by the renderer in " + elsewhere);
    } else {
      faults.push_back(Where(h) + ": written here and never read by the renderer");
    }
  }
  for (const UnreadKey& unread : kUnreadByRenderer) {
    const Holding h{unread.tree, unread.parent, unread.key};
    bool isHeld = false;
    for (const Holding& other : held) isHeld |= other.tree == h.tree && other.parent == h.parent && other.key == h.key;
    if (!isHeld) faults.push_back(Where(h) + ": listed as unread, but the model does not hold it");
    if (EngineReads(h)) faults.push_back(Where(h) + ": listed as unread, but the renderer reads it");
  }
  return faults;
}

// The printer's quick sets (printer attribute 369, the entries named by 370; the models of the
// series stand beside them) write their settings into the job's items when a printer names one
// for new jobs: each item of a set must be one of the job's, and each setting in it one that the
// renderer reads there, or one the list above leaves to the pages.
std::vector<std::string> QuickSetWalk(const MPersistentObject& root) {
  std::vector<std::string> faults;
  const MPersistentObject* tree = DirectChild(&root, k::datafile::kPeripheralTree);
  GPrinter* printer = DynCast<GPrinter>(tree ? tree->FindByKey(k::peripherals::kPrinter) : nullptr);
  const MPersistentObject* attributes = printer ? printer->GetConfiguration() : nullptr;
  if (!attributes) return {"no printer attributes"};
  const GChildVector* entries = ChildrenOf(attributes->FindByKey(k::printer::kQuickSets));
  // Each factory Quick Set of the pages can be named for new jobs.
  const GChildVector* factory = ChildrenOf(attributes->FindByKey(k::ui::kFactoryQuickSets));
  uint32_t factorySets = 0;
  uint32_t printerSets = 0;
  for (uint32_t i = 0; factory && i < factory->Count(); ++i) {
    factorySets += DirectChild(factory->ObjectAt(i), k::ui::kFactoryQuickSetName) != nullptr;
  }
  for (uint32_t i = 0; entries && i < entries->Count(); ++i) {
    printerSets += DirectChild(entries->ObjectAt(i), k::printer::kQuickSetName) != nullptr;
  }
  if (printerSets != factorySets) {
    faults.push_back("369: " + std::to_string(printerSets) + " quick sets for the pages' " +
                     std::to_string(factorySets) + " factory Quick Sets");
  }
  for (uint32_t i = 0; entries && i < entries->Count(); ++i) {
    const MPersistentObject* entry = entries->ObjectAt(i);
    const auto* name = DynCast<GStringAttribute>(DirectChild(entry, k::printer::kQuickSetName));
    if (!name) continue;
    const std::string set = "369 quick set \"" + std::string(name->GetValue().data()) + "\"";
    const GChildVector* items = ChildrenOf(DirectChild(entry, k::settings::kJob));
    if (!items || items->Count() == 0) faults.push_back(set + ": no settings (360)");
    for (uint32_t j = 0; items && j < items->Count(); ++j) {
      const MPersistentObject* item = items->ObjectAt(j);
      const ItemTree* itemTree = nullptr;
      for (const ItemTree& known : kItems) itemTree = known.item == item->GetKey() ? &known : itemTree;
      if (!itemTree) {
        faults.push_back(set + ": item " + std::to_string(item->GetKey()) + " is none of the job's");
        continue;
      }
      const GChildVector* settings = ChildrenOf(item);
      for (uint32_t n = 0; settings && n < settings->Count(); ++n) {
        const Holding h{itemTree->tree, 0, settings->ObjectAt(n)->GetKey()};
        if (EngineReads(h) || ListedUnread(h.tree, h.parent, h.key)) continue;
        const std::string elsewhere = ReadElsewhere(h);
        faults.push_back(
            set + " writes " + Where(h) +
            (elsewhere.empty() ? ", which the renderer never reads" : ", read by the renderer in " + elsewhere));
      }
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::unique_ptr<MPersistentObject> RestoreDataFile(const char* path) {
  const std::vector<uint8_t> bytes = FileByteVector(path);
  RWMemInBuf buffer(bytes.data(), bytes.size());
  RWbistream stream(&buffer);
  std::unique_ptr<MPersistentObject> object(RestoreObjectAs<MPersistentObject>(stream));
  if (stream.fail()) return nullptr;
  return object;
}

// The data files built from the model: the shipped PCL 5e printer and its PCL XL and
// PostScript variants, monochrome and colour, which hold their own settings beside the shared
// ones.
const char* const kDataFiles[] = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS,
                                  TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, TRV_DRIVER_DATA_FILE_PS_COLOUR};

TEST(SettingReach, EverySettingEachModelHoldsIsReadWhereItIsWritten) {
  for (const char* file : kDataFiles) {
    SCOPED_TRACE(file);
    std::unique_ptr<MPersistentObject> root = RestoreDataFile(file);
    ASSERT_NE(root, nullptr) << "cannot restore " << file;
    std::unique_ptr<GAttributeComposite> job = DefaultJobSettings(*root);
    ASSERT_NE(job, nullptr);
    std::vector<std::string> faults = ReachWalk(*job);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    std::vector<std::string> quickSetFaults = QuickSetWalk(*root);
    EXPECT_TRUE(quickSetFaults.empty()) << Joined(quickSetFaults);
  }
}

// The keys a value changes in the job settings: every direct key of the five items, and the
// keys of their groups, whose object differs after the change.
std::vector<Holding> Changed(const GAttributeComposite& before, const GAttributeComposite& after) {
  std::vector<Holding> changed;
  for (const ItemTree& item : kItems) {
    const MPersistentObject* was = DirectChild(&before, item.item);
    const GChildVector* children = ChildrenOf(DirectChild(&after, item.item));
    for (uint32_t i = 0; children && i < children->Count(); ++i) {
      const MPersistentObject* now = children->ObjectAt(i);
      const MPersistentObject* old = DirectChild(was, now->GetKey());
      if (old && !old->IsNotEqualTo(now)) continue;
      const GChildVector* inner = ChildrenOf(now);
      bool inGroup = false;
      for (uint32_t j = 0; inner && j < inner->Count(); ++j) {
        const MPersistentObject* innerNow = inner->ObjectAt(j);
        const MPersistentObject* innerOld = DirectChild(old, innerNow->GetKey());
        if (innerOld && !innerOld->IsNotEqualTo(innerNow)) continue;
        changed.push_back({item.tree, now->GetKey(), innerNow->GetKey()});
        inGroup = true;
      }
      if (!inGroup) changed.push_back({item.tree, 0, now->GetKey()});
    }
  }
  return changed;
}

void ChoicesReachTheRenderer(const char* file) {
  std::unique_ptr<MPersistentObject> root = RestoreDataFile(file);
  ASSERT_NE(root, nullptr);
  std::unique_ptr<GAttributeComposite> defaults = DefaultJobSettings(*root);
  ASSERT_NE(defaults, nullptr);
  MPersistentObject* tree = DirectChild(root.get(), k::datafile::kPeripheralTree);
  GPrinter* printer = DynCast<GPrinter>(tree->FindByKey(k::peripherals::kPrinter));
  ASSERT_NE(printer, nullptr);
  const auto* osTrayMap = DynCast<GResourceMappingList>(DirectChild(root.get(), k::datafile::kOSTrayMap));
  const JobOffer offer = ReadJobOffer(printer->GetConfiguration(), osTrayMap);
  const std::vector<std::vector<std::string>> runs = {{"orientation=landscape"},
                                                      {"paper=A4"},
                                                      {"source=Tray 2"},
                                                      {"copies=3"},
                                                      {"collate=off"},
                                                      {"duplex=long"},
                                                      {"resolution=300"},
                                                      {"pages-per-sheet=4"},
                                                      {"page-order=1"},
                                                      {"page-borders=on"},
                                                      {"scale=50"},
                                                      {"fit-to=A4"},
                                                      {"fit-scale=on"},
                                                      {"emulate-margins=on"},
                                                      {"symmetric-margins=on"},
                                                      {"reverse-order=1"},
                                                      {"manual-duplex=1"},
                                                      {"render-mode=2"},
                                                      {"booklet=1"},
                                                      {"booklet-paper=A4"},
                                                      {"booklet-order=innermost"},
                                                      {"paper-type=Bond"},
                                                      {"back-cover=1"},
                                                      {"364/293=1"},
                                                      {"362/278=1"}};
  for (const std::vector<std::string>& run : runs) {
    JobChoices choices(offer);
    std::string error;
    for (const std::string& choice : run) ASSERT_TRUE(choices.Add(choice, error)) << choice << ": " << error;
    std::unique_ptr<GAttributeComposite> job(static_cast<GAttributeComposite*>(defaults->DeepCopy()));
    ASSERT_TRUE(choices.Apply(*job, error)) << run.front() << ": " << error;
    std::vector<Holding> changed = Changed(*defaults, *job);
    EXPECT_FALSE(changed.empty()) << run.front() << " changes nothing";
    for (const Holding& h : changed) {
      EXPECT_TRUE(EngineReads(h)) << run.front() << " changes " << Where(h) << ", which the renderer "
                                  << (ReadElsewhere(h).empty() ? "never reads" : "reads in " + ReadElsewhere(h));
    }
  }
}

// Each named choice of trvsettings changes settings that the renderer reads where they changed,
// in each model.
TEST(SettingReach, EveryTrvsettingsChoiceChangesSettingsTheRendererReads) {
  for (const char* file : kDataFiles) {
    SCOPED_TRACE(file);
    ChoicesReachTheRenderer(file);
  }
}

// The printer memory the model holds reaches an extension's job value 262, which reads it in
// the printer options.
TEST(SettingReach, ThePrinterMemoryReachesTheJobValue) {
  std::unique_ptr<MPersistentObject> root = RestoreDataFile(TRV_DRIVER_DATA_FILE);
  ASSERT_NE(root, nullptr);
  std::unique_ptr<GAttributeComposite> job = DefaultJobSettings(*root);
  ASSERT_NE(job, nullptr);
  ExtensionHostDouble host;
  host.settings.AddChild(DirectChild(job.get(), k::settings::kPrinterOptions)->DeepCopy());
  GExtensionTable table(&host);
  table.StartDocument(nullptr);
  uint16_t result = 0;
  EXPECT_EQ(QXDrv_GetValue(262, &result, &table), 0);
  EXPECT_EQ(result, 16384);
}

// Each mend of the model undone, one at a time: the walk names the key again.
TEST(SettingReach, UndoingAnyOneMendFailsTheWalk) {
  struct Undo {
    const char* what;
    int32_t key;
    int32_t from;  // the item that holds the key now; 0 when it is added back only
    int32_t to;    // the item the key stood in before; 0 when it is dropped only
  };
  const Undo undos[] = {
      {"TrueType as bitmaps in the document settings", k::document::kTrueTypeAsBitmaps, k::settings::kJobAttributes,
       k::settings::kDocument},
      {"stapling in the job attributes", k::document::kStapling, k::settings::kDocument, k::settings::kJobAttributes},
      {"literal PJL in the job attributes", k::document::kLiteralPjl, k::settings::kDocument,
       k::settings::kJobAttributes},
      {"thermal binder in the job attributes", k::document::kThermalBinder, k::settings::kDocument,
       k::settings::kJobAttributes},
      {"temperature selector in the job attributes", k::document::kTemperatureSelector, k::settings::kDocument,
       k::settings::kJobAttributes},
      {"booklet maker in the job attributes", k::document::kBookletMaker, k::settings::kDocument,
       k::settings::kJobAttributes},
      {"printer memory left out of the printer options", k::options::kMemoryKB, k::settings::kPrinterOptions, 0},
      {"ICM method left out of the document settings", k::document::kIcmMethod, k::settings::kDocument, 0},
      {"ICM intent left out of the document settings", k::document::kIcmIntent, k::settings::kDocument, 0},
      {"booklet paper kept in the job attributes too", k::document::kBookletPaper, 0, k::settings::kJobAttributes},
      {"back cover kept in the job attributes too", k::document::kBackCover, 0, k::settings::kJobAttributes},
      {"back-cover tray kept in the job attributes too", k::document::kBackCoverTray, 0, k::settings::kJobAttributes},
  };
  std::unique_ptr<MPersistentObject> root = RestoreDataFile(TRV_DRIVER_DATA_FILE);
  ASSERT_NE(root, nullptr);
  for (const Undo& undo : undos) {
    std::unique_ptr<GAttributeComposite> job = DefaultJobSettings(*root);
    ASSERT_NE(job, nullptr);
    MPersistentObject* from = undo.from ? DirectChild(job.get(), undo.from) : nullptr;
    MPersistentObject* to = undo.to ? DirectChild(job.get(), undo.to) : nullptr;
    MPersistentObject* moved = nullptr;
    if (from) {
      moved = from->RemoveDescendantByKey(undo.key);
      ASSERT_NE(moved, nullptr) << undo.what;
    } else {
      MPersistentObject* held = job->FindByKey(undo.key);
      ASSERT_NE(held, nullptr) << undo.what;
      moved = held->DeepCopy();
    }
    if (to) {
      to->AddChild(moved);
    } else {
      delete moved;
    }
    std::vector<std::string> faults = ReachWalk(*job);
    EXPECT_NE(Joined(faults).find("/" + std::to_string(undo.key) + ":"), std::string::npos) << undo.what << "\n"
                                                                                            << Joined(faults);
  }

  // The printer's quick sets: one kept in the job attributes instead of the document settings,
  // and the quick sets left out of 369, which then holds the models only.
  MPersistentObject* tree = DirectChild(root.get(), k::datafile::kPeripheralTree);
  GPrinter* printer = DynCast<GPrinter>(tree ? tree->FindByKey(k::peripherals::kPrinter) : nullptr);
  ASSERT_NE(printer, nullptr);
  MPersistentObject* quickSets = printer->GetConfiguration()->FindByKey(k::printer::kQuickSets);
  ASSERT_NE(quickSets, nullptr);
  std::vector<MPersistentObject*> sets;
  const GChildVector* entries = ChildrenOf(quickSets);
  for (uint32_t i = 0; entries && i < entries->Count(); ++i) {
    if (DirectChild(entries->ObjectAt(i), k::printer::kQuickSetName)) sets.push_back(entries->ObjectAt(i));
  }
  ASSERT_FALSE(sets.empty());
  MPersistentObject* items = DirectChild(sets.back(), k::settings::kJob);
  MPersistentObject* document = DirectChild(items, k::settings::kDocument);
  MPersistentObject* jobAttributes = DirectChild(items, k::settings::kJobAttributes);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(jobAttributes, nullptr);
  const GChildVector* changed = ChildrenOf(document);
  ASSERT_TRUE(changed && changed->Count() > 0);
  const int32_t key = changed->ObjectAt(0)->GetKey();
  jobAttributes->AddChild(document->RemoveDescendantByKey(key));
  EXPECT_NE(Joined(QuickSetWalk(*root)).find("364/" + std::to_string(key) + ","), std::string::npos)
      << Joined(QuickSetWalk(*root));
  for (MPersistentObject* set : sets) delete quickSets->RemoveDescendant(set);
  EXPECT_NE(Joined(QuickSetWalk(*root)).find("369: 0 quick sets"), std::string::npos) << Joined(QuickSetWalk(*root));
}

}  // namespace
