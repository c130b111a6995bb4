// What the user interface reads of the Corvane 9100 model: the device settings that
// configuration discovery updates (printer attribute 228, holding the paper-handling devices),
// the printer attributes of the property pages (ranges, presets, Quick Set template and
// factory sets, booklet and size-per-tray lists, product texts, switches), and the settings
// the pages edit, added to the job attributes, printer options and default settings.
#include "engine/core/association.h"
#include "engine/core/code_list.h"
#include "engine/core/display_string.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace corvane9100 {
namespace {

using O = Origin;
using namespace keys;

struct ValueRow {
  int32_t key;
  int16_t value;
  Origin origin;
};

struct TextRow {
  int32_t key;
  const char* text;
  Origin origin;
};

struct RangeRow {
  int32_t key;
  int16_t minimum;
  int16_t maximum;
  int16_t value;
  Origin origin;
};

template <size_t N>
void addValues(MPersistentObject& target, const ValueRow (&rows)[N]) {
  for (const ValueRow& row : rows) target.AddChild(new GValueAttribute(row.value, row.key));
}

template <size_t N>
void addTexts(MPersistentObject& target, const TextRow (&rows)[N]) {
  for (const TextRow& row : rows) target.AddChild(new GStringAttribute(row.text, row.key));
}

// The device settings that discovery updates, in the order its handlers run them: the model
// name it found, its status, the memory range, the duplex path, the memory size, the
// collation mode, whether tray 1's capacity was reported, then (after the devices) the media
// names, disks and held jobs.  All chosen: what a printer nobody asked yet has.
const TextRow kDiscoveredText[] = {{discovery::kModelName, "", O::chosen}};
const ValueRow kDiscoveredStatus[] = {{discovery::kStatus, 0, O::chosen}};
const RangeRow kMemoryRange = {printer::kMemoryRange, 300, 9520, 300, O::given};  // 300 base, 70 per MB up to 136 MB
const ValueRow kDiscoveredValues[] = {
    {options::kPrinterDuplexes, 1, O::chosen},     // the printer prints both sides itself
    {options::kMemory, 16384, O::chosen},          // printer memory in KB
    {printer::kCollationSupported, 1, O::chosen},  // collation in the printer (Replikon)
    {discovery::kTrayCapacityReported, 0, O::chosen},
};
const ValueRow kDiscoveredLater[] = {
    {discovery::kDisks, 0, O::chosen},
    {discovery::kHeldJobs, 0, O::chosen},
};
// The device settings that the stored printer options are copied into.
const ValueRow kDeviceOptions[] = {
    {options::kDuplexUnit, 1, O::chosen},         // duplex unit installed (the 9100D)
    {options::kManualDuplex, 0, O::chosen},       // manual duplex not allowed
    {options::kStapler, 0, O::chosen},            // no stapler
    {options::kFontDimm, 0, O::chosen},           // no font DIMM
    {options::kLargePaperScaling, 1, O::chosen},  // scaling from large paper allowed
};

// Printer attributes of the property pages.
const ValueRow kPageSwitches[] = {
    {ui::kDefaultPaper, kLetter, O::chosen},   // the configuration's default paper
    {ui::kFontDimmSupported, 1, O::chosen},    // the series takes font DIMMs
    {ui::kJobTrackerValue, 2, O::chosen},      // the job tracker's default
    {ui::kJobRetentionDefault, 1, O::chosen},  // job retention off without job storage
    {ui::kRenderingModeOffered, 1, O::chosen},
    {ui::kFontControlsOffered, 1, O::chosen},
    {ui::kComplexGraphicsOffered, 1, O::chosen},
    // Present, so that their preset rows take part; the values are the presets' own.
    {ui::kHalftonePresets, 0, O::chosen},  // no halftone screens: rows 586-588 stay out
    {ui::kManualDuplexPreset, 0, O::chosen},
    {ui::kBindingPreset, 0, O::chosen},
    {ui::kCleaningPreset, 0, O::chosen},
    {ui::kCleaningCompare, 0, O::chosen},
    {ui::kCleaningModeCompare, 0, O::chosen},
};
const TextRow kPageTexts[] = {
    {ui::kHelpFile, "drvtips.hlp", O::given},
    {ui::kPresetFontList, "", O::chosen},  // no font list is installed with the printer
};
const RangeRow kPageRanges[] = {
    {ui::kScaleRange, 25, 400, 100, O::chosen},        // "% of Normal Size"
    {ui::kWatermarkSizeRange, 8, 300, 90, O::chosen},  // watermark font size in points
    {ui::kDeviceReportRange, 1, 4, 1, O::chosen},      // reported paper-handling devices
    {ui::kInputReportRange, 1, 12, 1, O::chosen},      // reported input trays: tray ids 1-26 map to 1-12
    {ui::kOutputReportRange, 1, 8, 1, O::chosen},      // reported output bins
    {ui::kDiskReportRange, 1, 2, 1, O::chosen},        // reported disks
    {ui::kMediaReportRange, 1, 5, 1, O::chosen},       // reported media names (the list shows five)
};
// The About box's product lines: name and kind on one line, the copyright below.
const TextRow kProductTexts[] = {
    {ui::kProductName, "QX Corvane 9100 Series", O::chosen},
    {ui::kProductKind, " PCL 5e Printer Driver", O::chosen},
    {ui::kProductCopyright, "Copyright (c) 2026 Tallowmere", O::chosen},
};
// The model names the printers of the series report (discovery accepts no other).
const char* const kModelNames[] = {"QX Corvane 9100", "QX Corvane 9100D", "QX Corvane 9100DN", "QX Corvane 9100DT",
                                   "QX Corvane 9100DTN"};
// Printer-data values that set printer options when a printer's defaults are made: the values
// an installer writes (names chosen).
const TextRow kPrinterDataValues[] = {
    {options::kPrinterModel, "PrinterModel", O::chosen},
    {options::kBaseMemory, "PrinterMemory", O::chosen},
    {options::kDuplexUnit, "DuplexUnit", O::chosen},
    {options::kOptionalSource, "OptionalSource", O::chosen},
};

// A print-quality preset: its rows with the settings they set.  Best Quality is the printer's
// defaults at 600 dpi with edge smoothing; the second preset prints at 300 dpi without it.
struct PresetRow {
  int16_t edgeSmoothing;
  int16_t resolution;
};
constexpr PresetRow kBestQuality = {2, 600};
constexpr PresetRow kFasterPrinting = {0, 300};
// String ids of the second preset's label ("Faster Printing") and description.
constexpr int16_t kFasterPrintingLabel = 11904;
constexpr int16_t kFasterPrintingDescription = 11905;

GAttributeComposite* newResolution(int32_t key, int32_t xKey, int32_t yKey, int32_t depthKey, int16_t dpi) {
  GAttributeComposite* resolution = new GAttributeComposite(key);
  resolution->AddChild(new GValueAttribute(dpi, xKey));
  resolution->AddChild(new GValueAttribute(dpi, yKey));
  resolution->AddChild(new GValueAttribute(1, depthKey));
  return resolution;
}

GAttributeComposite* newPreset(int32_t key, const PresetRow& row) {
  GAttributeComposite* preset = new GAttributeComposite(key);
  const ValueRow rows[] = {
      {preset::kEdgeSmoothing, row.edgeSmoothing, O::chosen},
      {preset::kScalePatterns, 1, O::chosen},
      {preset::kEdgeToEdge, 0, O::chosen},
      {preset::kComplexGraphics, 1, O::chosen},
      {preset::kRenderingMode, 0, O::chosen},
      {preset::kTrueTypeAsBitmaps, 0, O::chosen},
      {preset::kTextAsBlack, 0, O::chosen},
      {ui::kManualDuplexPreset, 0, O::chosen},
      {ui::kBindingPreset, 0, O::chosen},
      {ui::kCleaningCompare, 0, O::chosen},
      {ui::kCleaningModeCompare, 0, O::chosen},
  };
  addValues(*preset, rows);
  preset->AddChild(newResolution(preset::kResolution, preset::kResolutionX, preset::kResolutionY,
                                 preset::kResolutionDepth, row.resolution));
  return preset;
}

// The watermark choice as the job attributes hold it: 381 = 0, which the document events ask
// for before they draw the watermark the Effects tab names in 383; none named, no page.
GAttributeComposite* newWatermarkChoice() {
  GAttributeComposite* watermark = new GAttributeComposite(job::kPeripheralSet);
  watermark->AddChild(new GValueAttribute(0, job::kPeripheralKind));
  watermark->AddChild(new GValueAttribute(kNoWatermarkPages, job::kPeripheralSource));
  watermark->AddChild(new GStringAttribute("", job::kPeripheralName));
  return watermark;
}

// The settings a Quick Set covers, with the values of the defaults, so that " Factory Defaults"
// matches a new document's settings.  The paper size and bin are set when the set is made.
GAttributeComposite* newQuickSetTemplate(int32_t key) {
  GAttributeComposite* set = new GAttributeComposite(key);
  const ValueRow first[] = {
      {job::kCopies, 1, O::chosen},
      {document::kOrientation, 0, O::chosen},
      {document::kPaperCode, kLetter, O::chosen},
      {job::kSource, kTrayByPaperType, O::chosen},
      {job::kLaterSource, kTrayByPaperType, O::chosen},
      {job::kOwnFirstPageSource, 0, O::chosen},
  };
  addValues(*set, first);
  const TextRow types[] = {{pages::kPaperTypeName, "", O::chosen}, {pages::kOtherPaperTypeName, "", O::chosen}};
  addTexts(*set, types);
  const ValueRow finishing[] = {
      {document::kDuplex, 0, O::chosen},          {pages::kStraightPaperPath, 0, O::chosen},
      {document::kOutputBin, kTopBin, O::chosen}, {pages::kStaple, 0, O::chosen},
      {document::kBooklet, 0, O::chosen},         {pages::kBookletPaper, kLetter, O::chosen},
  };
  addValues(*set, finishing);
  GAttributeComposite* layout = new GAttributeComposite(document::kPagesPerSheetGroup);
  const ValueRow sheet[] = {{document::kPagesPerSheet, 1, O::given},
                            {document::kPageBorders, 0, O::chosen},
                            {document::kPageOrder, 0, O::chosen}};
  addValues(*layout, sheet);
  set->AddChild(layout);
  const ValueRow effects[] = {
      {document::kScalePercent, 100, O::given},  {document::kFitToSize, 0, O::chosen},
      {document::kScaleToFit, 0, O::chosen},     {document::kFitPaperCode, kLetter, O::chosen},
      {document::kTonerSaving, 0, O::chosen},    {document::kEdgeSmoothing, 2, O::chosen},
      {document::kPageProtection, 1, O::chosen}, {document::kRenderMode, 0, O::chosen},
      {document::kScalePatterns, 1, O::chosen},  {document::kTrueTypeAsBitmaps, 0, O::chosen},
      {document::kAllTextBlack, 0, O::chosen},
  };
  addValues(*set, effects);
  set->AddChild(newResolution(document::kResolution, resolution::kX, resolution::kY, resolution::kDepth, 600));
  const ValueRow paperType[] = {{document::kPaperType, 1, O::chosen}};
  addValues(*set, paperType);
  set->AddChild(newWatermarkChoice());
  return set;
}

// Factory Quick Sets: the template with a change, named by a string id.
struct FactorySetRow {
  int16_t nameId;
  const char* name;  // the text of the string id, as the printer's quick sets name the set
  int32_t key;       // in the document settings
  int16_t value;
};
const FactorySetRow kFactorySets[] = {
    // Binding on the paper's long edge (2; 1 is the short edge, "Flip Pages Up" of a portrait
    // page): the plain "Print on Both Sides" of a portrait page.
    {11912, "Two-Sided Printing", document::kDuplex, 2},
    {11913, "Draft Quality", document::kTonerSaving, 1},  // toner saving on
};

// The factory Quick Sets as the printer's quick sets (printer attribute 369, beside the
// models), so that the printer-data string "Base" naming one gives new jobs its settings: the
// setting it changes in the document settings, and in the job attributes its name with the
// edit state of a saved set, so that the pages show it chosen.  A set has no model name (927)
// and a model no set name (370), so the model list and the quick sets each pass over the other.
GAttributeComposite* newPrinterQuickSet(const FactorySetRow& row) {
  GAttributeComposite* set = new GAttributeComposite(0);
  set->AddChild(new GStringAttribute(row.name, printer::kQuickSetName));
  GAttributeComposite* items = new GAttributeComposite(settings::kJob);
  GAttributeComposite* document = new GAttributeComposite(settings::kDocument);
  document->AddChild(new GValueAttribute(row.value, row.key));
  items->AddChild(document);
  GAttributeComposite* job = new GAttributeComposite(settings::kJobAttributes);
  job->AddChild(new GStringAttribute(row.name, pages::kQuickSetName));
  job->AddChild(new GValueAttribute(0, pages::kQuickSetEditState));
  items->AddChild(job);
  set->AddChild(items);
  return set;
}

// Booklet choices per paper size (the indexes of the booklet list: 1 Letter left, 5 Letter
// right, 9 and 10 Legal, 3 and 7 A4, 2, 6, 4 and 8 the 11x17 and A3 booklets).  Chosen.
struct BookletRow {
  int16_t paper;
  std::initializer_list<int16_t> choices;  // in pairs
};
const BookletRow kBooklets[] = {
    {kLetter, {1, 5, 9, 10, 2, 6}},
    {kLegal, {9, 10}},
    {kA4, {3, 7, 4, 8}},
};

// Paper sizes per tray.  Tray 3 of 500 sheets takes Letter and A4 only (given); the others are
// chosen: Tray 1 every size (and the oversizes printed on Letter or A4), the cassettes the
// sheet sizes, the envelope feeder the envelopes, the feeders and towers Letter, Legal, A4.
const int16_t kSheetSizes[] = {kLetter, kLegal, kExecutive, kA4, kA5, kB5Jis};
const int16_t kEnvelopes[] = {kEnvelopeCom10, kEnvelopeMonarch, kEnvelopeC5, kEnvelopeDL, kEnvelopeB5};
const int16_t kLetterLegalA4[] = {kLetter, kLegal, kA4};
const int16_t kLetterA4[] = {kLetter, kA4};

std::vector<int16_t> sizesOfTray(int16_t tray) {
  auto join = [](std::initializer_list<std::pair<const int16_t*, size_t>> parts) {
    std::vector<int16_t> sizes;
    for (const auto& part : parts) sizes.insert(sizes.end(), part.first, part.first + part.second);
    return sizes;
  };
  switch (tray) {
    case kTray1: {
      std::vector<int16_t> sizes = join({{kSheetSizes, 6}, {kEnvelopes, 5}});
      sizes.push_back(kTabloid);
      sizes.push_back(kA3);
      return sizes;
    }
    case kTray2:
    case kTray3Of250Sheets:
      return join({{kSheetSizes, 6}});
    case kTray3Of500Sheets:
      return join({{kLetterA4, 2}});
    case kEnvelopeFeederTray:
      return join({{kEnvelopes, 5}});
    default:
      return join({{kLetterLegalA4, 3}});
  }
}

MAssociationList* newPrinterDataMap() {
  MAssociationList* map = new MAssociationList(ui::kPrinterDataMap);
  for (const TextRow& row : kPrinterDataValues) {
    map->AddChild(new MPersistentAssociation(new GValueAttribute(static_cast<int16_t>(row.key), 0),
                                             new GStringAttribute(row.text, 0)));
  }
  return map;
}

GAttributeComposite* newStrings(int32_t key, std::initializer_list<const char*> texts) {
  GAttributeComposite* list = new GAttributeComposite(key);
  for (const char* text : texts) list->AddChild(new GStringAttribute(text, 0));
  return list;
}

GAttributeComposite* newPlaceholderList(int32_t key) {
  GAttributeComposite* list = new GAttributeComposite(key);
  GAttributeComposite* placeholder = new GAttributeComposite(0);
  placeholder->AddChild(new GValueAttribute(extension::kEmptyListIndex, extension::kIndex));
  list->AddChild(placeholder);
  return list;
}

}  // namespace

GAttributeComposite* BuildDeviceSettings() {
  GAttributeComposite* settings = new GAttributeComposite(printer::kDeviceSettings);
  addTexts(*settings, kDiscoveredText);
  addValues(*settings, kDiscoveredStatus);
  settings->AddChild(
      new GRangeAttribute(kMemoryRange.minimum, kMemoryRange.maximum, 1, kMemoryRange.value, kMemoryRange.key));
  addValues(*settings, kDiscoveredValues);
  settings->AddChild(BuildPaperHandlingDevices());
  settings->AddChild(new GAttributeComposite(discovery::kMediaNames));  // no media names reported
  addValues(*settings, kDiscoveredLater);
  addValues(*settings, kDeviceOptions);
  return settings;
}

void AddUiPrinterAttributes(GConfiguration& attributes) {
  addValues(attributes, kPageSwitches);
  addTexts(attributes, kPageTexts);
  for (const RangeRow& row : kPageRanges) {
    attributes.AddChild(new GRangeAttribute(row.minimum, row.maximum, 1, row.value, row.key));
  }
  for (const TextRow& row : kProductTexts) attributes.AddChild(new GDisplayStringAttribute(row.key, 0, row.text, ""));
  GAttributeComposite* names = new GAttributeComposite(ui::kModelNames);
  for (const char* name : kModelNames) names->AddChild(new GStringAttribute(name, 0));
  attributes.AddChild(names);
  attributes.AddChild(newPrinterDataMap());

  attributes.AddChild(newPreset(ui::kBestQualityPreset, kBestQuality));
  GAttributeComposite* second = newPreset(ui::kSecondPreset, kFasterPrinting);
  second->AddChild(new GValueAttribute(kFasterPrintingLabel, ui::kPresetLabel));
  second->AddChild(new GValueAttribute(kFasterPrintingDescription, ui::kPresetDescription));
  attributes.AddChild(second);

  attributes.AddChild(newQuickSetTemplate(printer::kStreamTemplate));
  GAttributeComposite* factory = new GAttributeComposite(ui::kFactoryQuickSets);
  int32_t number = 0;
  for (const FactorySetRow& row : kFactorySets) {
    GAttributeComposite* set = newQuickSetTemplate(++number);
    set->ReplaceDescendantByKey(row.key, std::make_unique<GValueAttribute>(row.value, row.key).get());
    set->AddChild(new GValueAttribute(row.nameId, ui::kFactoryQuickSetName));
    factory->AddChild(set);
  }
  attributes.AddChild(factory);
  if (MPersistentObject* quickSets = attributes.FindByKey(printer::kQuickSets)) {
    for (const FactorySetRow& row : kFactorySets) quickSets->AddChild(newPrinterQuickSet(row));
  }

  GAttributeComposite* booklets = new GAttributeComposite(ui::kBookletLists);
  for (const BookletRow& row : kBooklets) {
    GBookletComposite* list = new GBookletComposite(row.paper, 0);
    for (auto it = row.choices.begin(); it + 1 < row.choices.end(); it += 2) list->AddEntryPair(*it, *(it + 1));
    booklets->AddChild(list);
  }
  attributes.AddChild(booklets);

  GAttributeComposite* traySizes = new GAttributeComposite(ui::kTraySizeLists);
  std::vector<int16_t> listed;
  for (const TrayInfo& tray : AllTrays()) {
    if (std::find(listed.begin(), listed.end(), tray.id) != listed.end()) continue;
    listed.push_back(tray.id);
    GOptMediaComposite* list = new GOptMediaComposite(tray.id, 0);
    for (int16_t size : sizesOfTray(tray.id)) list->AddEntry(size);
    traySizes->AddChild(list);
  }
  attributes.AddChild(traySizes);
}

void AddUiJobAttributes(GAttributeComposite& job) {
  const ValueRow values[] = {
      {document::kRenderMode, 0, O::chosen},          // automatic
      {document::kAllTextBlack, 0, O::chosen},        // text keeps its colour; watermarks in colour
      {pages::kAskDiscoveryAtInstall, 0, O::chosen},  // discovery runs from "Update Now" only
      {pages::kBinProcess, 0, O::chosen},
      {pages::kSizeUnits, 0, O::chosen},  // sizes in the units of the locale
      {pages::kQuickSetEditState, 0, O::chosen},
      {pages::kStraightPaperPath, 0, O::chosen},
      {pages::kQuickSetOutputSwitch, 0, O::chosen},
      {pages::kSelectorPages, 2, O::chosen},   // first and other pages; no back-cover filter
      {pages::kListPaperTypes, 1, O::chosen},  // the source list shows "by paper type" as the type
      {pages::kLastSource, kTrayByPaperType, O::chosen},
      {pages::kWatermarkShade, 224, O::chosen},
      {pages::kShowSourceNotice, 1, O::chosen},
      {pages::kLimitTray, kTray1, O::given},  // Tray 1 brings the wider custom sizes
  };
  addValues(job, values);
  const TextRow texts[] = {
      {pages::kPaperTypeName, "", O::chosen},  // empty: Plain
      {pages::kOtherPaperTypeName, "", O::chosen}, {pages::kBackCoverPaperTypeName, "", O::chosen},
      {pages::kQuickSetName, "", O::chosen},       {pages::kFactoryFollowsDefaults, "", O::chosen},
  };
  addTexts(job, texts);
  job.AddChild(newPreset(pages::kCustomPreset, kBestQuality));  // "Custom" starts as Best Quality
}

void AddUiPrinterOptions(GAttributeComposite& options) {
  const ValueRow values[] = {
      {pages::kAutoConfiguration, 0, O::chosen},          {pages::kJobStorage, 0, O::chosen},
      {pages::kStandardInputConfiguration, 1, O::chosen}, {pages::kSecondFeeder, 0, O::chosen},
      {pages::kMirroredInputConfiguration, 1, O::chosen}, {printer::kSelectedOutputConfiguration, 2, O::chosen},
      {pages::kJobStorageOption, 0, O::chosen},           {discovery::kHeldJobs, 0, O::chosen},
  };
  addValues(options, values);
  options.AddChild(new GStringAttribute("", options::kSelectedOutputUnit));  // no output accessory
  options.AddChild(new GAttributeComposite(pages::kOutputBinNames));
  options.AddChild(new GAttributeComposite(discovery::kMediaNames));
}

void AddUiDefaultSettings(GAttributeComposite& settings) {
  GAttributeComposite* documentExtensions = new GAttributeComposite(extension::kDocumentSettings);
  documentExtensions->AddChild(newPlaceholderList(extension::kSettingsList));
  settings.AddChild(documentExtensions);
  // The UI modules: the library's own file and the built-in extension manager.
  settings.AddChild(newStrings(pages::kModules, {"libtrvuie.so", "GExtensionUIManager"}));
}

GAttributeComposite* BuildExtensionList() {
  GAttributeComposite* item = new GAttributeComposite(settings::kPrinterItem368);
  item->AddChild(newPlaceholderList(extension::kInstalled));
  return item;
}

void AddUiDocumentDefaults(GState& document) {
  // The generators keep patterns at their scale unless told otherwise; the pages show it.
  document.AddChild(new GValueAttribute(1, document::kScalePatterns));
  // What the pages choose for the job header stands where the PJL writer reads it: the
  // document settings.
  const ValueRow values[] = {
      {pages::kStaple, 0, O::chosen},
      {pages::kLongStaple, 0, O::chosen},
      {pages::kChosenSource, kTrayByPaperType, O::chosen},
      {pages::kBookletMaker, 0, O::chosen},
  };
  addValues(document, values);
  const TextRow texts[] = {{pages::kLiteralPjl, "", O::chosen}};
  addTexts(document, texts);
}

}  // namespace corvane9100
