// Settings of the Corvane 9100 model: the printer peripheral's default state (the document,
// page and graphics defaults of every job) and its configuration, the printer attributes
// that the device, the filters, the DEVMODE and the user interface read.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/form_tray.h"
#include "engine/core/media_pool.h"
#include "engine/core/persistable_number.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace corvane9100 {
namespace {

using O = Origin;
using namespace keys;

struct ValueRow {
  int32_t key;
  int16_t value;
  Origin origin;  // of the value; every key's meaning is given
};

struct RangeRow {
  int32_t key;
  int16_t minimum;
  int16_t maximum;
  int16_t value;
  Origin origin;
};

// The document state of every job (key 246).  Each row: setting, default.
const ValueRow kDocumentDefaults[] = {
    {document::kPrinterCopies, 1, O::chosen},        // copies the printer makes
    {document::kOutputBin, kTopBin, O::chosen},      // output bin
    {document::kEdgeSmoothing, 2, O::chosen},        // edge smoothing: MEDIUM
    {document::kPageProtection, 1, O::chosen},       // page protection: AUTO
    {document::kTonerSaving, 0, O::chosen},          // toner saving off
    {document::kDuplex, 0, O::chosen},               // printing on both sides off
    {document::kOrientation, 0, O::chosen},          // orientation: portrait
    {document::kScalePercent, 100, O::given},        // % of normal size
    {document::kFitToSize, 0, O::chosen},            // "Print Document On" off
    {document::kScaleToFit, 0, O::chosen},           // fit without scaling: the page centred on the target paper
    {document::kFitPaperCode, kLetter, O::chosen},   // the paper "Print Document On" prints on
    {document::kEmulateMargins, 0, O::chosen},       // margins of the alternative media pool not emulated
    {document::kSymmetricMargins, 0, O::chosen},     // margins not made symmetric
    {document::kDuplexFit, 0, O::chosen},            // two-sided pages fitted to balanced margins
    {document::kBooklet, 0, O::chosen},              // booklet printing off
    {document::kBookletPaper, kLetter, O::chosen},   // the booklet's sheets: Letter
    {document::kBookletSheetOrder, 0, O::chosen},    // the booklet's outermost sheet first
    {document::kJobRetention, 0, O::chosen},         // job retention off
    {document::kPaperType, 1, O::chosen},            // paper type: Plain
    {document::kReverseOrder, 0, O::chosen},         // pages in their own order
    {document::kManualDuplexRequest, 0, O::chosen},  // the duplex unit prints both sides where it can
    {document::kBackCover, 0, O::given},             // no back cover
    {document::kBackCoverTray, kTray1, O::chosen},   // the back cover's tray when one is chosen
    {document::kIcmMethod, 0, O::chosen},            // a DEVMODE's ICM method, kept where the DEVMODE reads it
    {document::kIcmIntent, 0, O::chosen},            // a DEVMODE's ICM intent
};

// The job attributes (item 364 of the default settings): what the DEVMODE's copies, collation
// and paper source set and what each page start takes its source from.
const ValueRow kJobAttributes[] = {
    {job::kCopies, 1, O::chosen},                      // copies
    {job::kCollate, 1, O::chosen},                     // collate
    {job::kSource, kTrayByPaperType, O::chosen},       // source of the first page
    {job::kLaterSource, kTrayByPaperType, O::chosen},  // source of the other pages
    {job::kOwnFirstPageSource, 0, O::chosen},          // different first page off
    {document::kTrueTypeAsBitmaps, 0, O::chosen},      // TrueType as bitmaps off: the device's text mode
};

// The printer's own attributes (its configuration), read through the printer attributes.
const ValueRow kPrinterValues[] = {
    {printer::kColorFollowsCapability, 1, O::chosen},  // colour choice follows the colour capability
    {printer::kIcm, 0, O::chosen},                     // no ICM
    {document::kIcmMethod, 0, O::chosen},              // ICM method
    {document::kIcmIntent, 0, O::chosen},              // ICM intent
    {printer::kColorCapability, 0, O::chosen},         // colour capability: monochrome, colours mapped to grey
    {printer::kTurnedLandscape, 0, O::chosen},         // landscape is a quarter turn to 90 degrees, not to 270
    {options::kCollation, 1, O::chosen},               // collation (DC_COLLATE)
    {printer::kPagesPerMinute, 25, O::chosen},         // pages per minute
    {printer::kPrinterValue958, 0, O::chosen},         // set from the code page when printer data are applied
    {printer::kExtensionsOn, 1, O::chosen},            // extensions allowed
};

const RangeRow kPrinterRanges[] = {
    {printer::kMaxCopies, 1, 999, 1, O::chosen},  // copies
    {printer::kDuplexValues, 1, 3, 1, O::given},  // duplex values of the DEVMODE: 1 simplex, 2 and 3 the bindings
};

// Orientations the printer takes (attribute 205); all four are chosen.
const int16_t kOrientations[] = {0, 90, 180, 270};

// Device options kept in printer data (item 365 of the default settings), for the default
// model 9100D (8001).
const ValueRow kDeviceOptions[] = {
    {options::kPrinterModel, 8001, O::given},     // printer model
    {options::kBaseMemory, 300, O::chosen},       // base memory
    {options::kDuplexUnit, 1, O::chosen},         // duplex unit installed
    {options::kManualDuplex, 0, O::chosen},       // manual duplex not allowed
    {options::kLargePaperScaling, 1, O::chosen},  // scaling from large paper allowed
    {options::kCollation, 1, O::chosen},          // collation
    {options::kStapler, 0, O::chosen},            // no stapler
    {options::kFontDimm, 0, O::chosen},           // no font DIMM
    {options::kMemoryKB, 16384, O::chosen},       // printer memory in KB (16 MB), what the job values report
};

// The models of the series (printer attribute 369): name string id, memory, duplex unit and the
// optional source.  The names and ids are given; the equipment is chosen from the model
// letters (D duplex, N network memory, T extra tray).
struct ModelRow {
  int16_t nameId;
  int16_t memory;
  int16_t duplex;
  const char* optionalSource;
  Origin origin;
};
const ModelRow kModels[] = {
    {8000, 300, 0, "", O::chosen},       {8001, 300, 1, "", O::chosen},       {8002, 1120, 1, "", O::chosen},
    {8003, 1120, 1, "XXXX1", O::chosen}, {8004, 2240, 1, "XXXX1", O::chosen},
};

// Quality presets (attribute 903): DEVMODE print quality to resolution and depth; chosen.
struct QualityRow {
  int16_t quality;
  int16_t dpi;
};
const QualityRow kQualities[] = {{-1, 300}, {-2, 300}, {-3, 600}, {-4, 1200}};

// Capability bit sets of printer item 112, all chosen for a PCL 5e monochrome laser printer.
namespace pcl5eBits = capabilities::pcl5e;
struct CapabilityRow {
  int32_t key;
  std::initializer_list<uint32_t> bits;
};
const CapabilityRow kCapabilities[] = {
    {capabilities::kTextCommonSet, {0}},  // text capabilities of every text mode
    // Simulated bold and italic, rotated outlines.  Not bit 20 (outlines scaled unevenly or
    // mirrored): a PCL 5e TrueType soft font takes one height, so stretched or mirrored text goes
    // as glyph images; the PCL XL and PostScript variants add it (AllowStretchedOutlines).
    {capabilities::kTextSet, {10, 11, 19}},
    {capabilities::kTextModeSet, {0}},  // font capabilities
    {capabilities::kPageFlagSet, {0}},  // TrueType as bitmaps with layout options
    {capabilities::kPcl5eSet,
     {pcl5eBits::kWideSoftFonts, pcl5eBits::kGL2RasterOperations, pcl5eBits::kQuickRectangles,
      pcl5eBits::kCustomByExplicitSize,
      // The margins are 1/6 inch on every side, not PCL's logical page of 1/4 inch: every page
      // defines its logical page, so that device (0, 0) prints at the printable origin.
      pcl5eBits::kLogicalPageAlways}},    // PCL 5e: soft fonts, GL/2 entry, rectangles, explicit custom sizes
    {capabilities::kPassThroughSet, {}},  // bit 0 clear: applications may pass printer data through
    {capabilities::kEmfSet, {capabilities::kEmfSpooling}},  // EMF spooling allowed
};
constexpr uint32_t kCapabilityBits = 32;
constexpr uint32_t kStretchedOutlinesBit = 20;  // of set 127

// The printer's resident scalable fonts (list 415 of item 414), each printing the Windows Latin 1
// set (encoding 4, PCL 19U), matched by face name, weight (the typeface field) and style.  The
// PCL typeface numbers in the select strings are given; the list, its key and the names are
// chosen, and the printer's Courier is listed under a face the host has as well, "DejaVu Sans
// Mono", so that a document in that face prints with the printer's font.  A select string runs
// in PCL for upright characters and in GL/2, behind the label font's symbol set ("SD1,629"), for
// the characters that go as labels (C = 1): there a PCL escape would leave the label font as the
// last label left it, so the GL/2 branch designates the same font by its SD attributes (spacing,
// pitch, height in points, style, stroke weight, typeface).
#define TRV_GL2_PITCH "%f12000 25 2/A+25/i25*/%F2"
#define TRV_GL2_HEIGHT "%f25 2/A+25/i25*100/%F2"
struct ResidentFontRow {
  const char* name;
  const char* selectString;
  int32_t family;
  int32_t fixedPitch;
};
const ResidentFontRow kResidentFonts[] = {
    {"DejaVu Sans Mono",
     "%iC%s,2,0,3," TRV_GL2_PITCH ",4," TRV_GL2_HEIGHT ",5,0,6,0,7,4099;%e#1B(s0p#PITCHh#HEIGHTv0s0b4099T%E", 48, 1},
    {"Courier", "%iC%s,2,0,3," TRV_GL2_PITCH ",4," TRV_GL2_HEIGHT ",5,0,6,0,7,4099;%e#1B(s0p#PITCHh#HEIGHTv0s0b4099T%E",
     48, 1},
    {"CG Times", "%iC%s,2,1,4," TRV_GL2_HEIGHT ",5,0,6,0,7,4101;%e#1B(s1p#HEIGHTv0s0b4101T%E", 16, 0},
    {"Univers", "%iC%s,2,1,4," TRV_GL2_HEIGHT ",5,0,6,0,7,4148;%e#1B(s1p#HEIGHTv0s0b4148T%E", 32, 0},
};
#undef TRV_GL2_PITCH
#undef TRV_GL2_HEIGHT
constexpr uint16_t kResidentFontWeight = 400;
constexpr int32_t kWindowsLatin1 = 4;
constexpr uint32_t kUnicodeEncoding = 16;
constexpr int32_t kScalable = 1;
constexpr int32_t kRomStorage = 1;

// Margins for edge-to-edge printing (attributes 501 and 502) in 1/10000 inch: 1/6 inch, chosen.
constexpr int16_t kEdgeMargin = 1667;

void addValues(MPersistentObject& target, const ValueRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) target.AddChild(new GValueAttribute(rows[i].value, rows[i].key));
}

template <size_t N>
void addValues(MPersistentObject& target, const ValueRow (&rows)[N]) {
  addValues(target, rows, N);
}

GAttributeComposite* newResolutionSetting(int32_t key, int16_t dpi) {
  GAttributeComposite* setting = new GAttributeComposite(key);
  setting->AddChild(new GValueAttribute(dpi, resolution::kX));
  setting->AddChild(new GValueAttribute(dpi, resolution::kY));
  setting->AddChild(new GValueAttribute(1, resolution::kDepth));
  return setting;
}

// The pages-per-sheet group (329) the N-up filter reads: pages per sheet 1 (given), page borders
// and page order 0 (chosen).
GAttributeComposite* newPagesPerSheet() {
  GAttributeComposite* group = new GAttributeComposite(document::kPagesPerSheetGroup);
  group->AddChild(new GValueAttribute(1, document::kPagesPerSheet));
  group->AddChild(new GValueAttribute(0, document::kPageBorders));
  group->AddChild(new GValueAttribute(0, document::kPageOrder));
  return group;
}

GMedia* newDefaultMedium() {
  // Letter, portrait, 600 dpi, with the pool's margins.
  std::unique_ptr<GAttribute> pool(BuildMediaPool());
  GMedia* found = static_cast<GMediaPool*>(pool.get())->FindByPaperId(kLetter, 0, 600);
  GMedia* medium = found ? new GMedia(*found) : new GMedia;
  medium->SetKey(document::kMedium);
  return medium;
}

GAttributeComposite* newQualityPresets() {
  GAttributeComposite* presets = new GAttributeComposite(streamoptions::kQualityPresets);
  for (const QualityRow& row : kQualities) {
    GAttributeComposite* preset = newResolutionSetting(0, row.dpi);
    preset->AddChild(new GValueAttribute(row.quality, resolution::kQuality));
    presets->AddChild(preset);
  }
  return presets;
}

GAttributeComposite* newModels() {
  GAttributeComposite* models = new GAttributeComposite(printer::kModels);
  for (const ModelRow& row : kModels) {
    GAttributeComposite* model = new GAttributeComposite(0);
    model->AddChild(new GValueAttribute(row.nameId, options::kPrinterModel));
    model->AddChild(new GValueAttribute(row.memory, options::kBaseMemory));
    model->AddChild(new GValueAttribute(row.duplex, options::kDuplexUnit));
    model->AddChild(new GStringAttribute(row.optionalSource, options::kOptionalSource));
    models->AddChild(model);
  }
  return models;
}

MPersistentComposite* newCapabilities() {
  MPersistentComposite* capabilities = new MPersistentComposite(printer::kCapabilitySets);
  for (const CapabilityRow& row : kCapabilities) {
    GCapabilities* set = new GCapabilities(row.key, kCapabilityBits);
    for (uint32_t bit : row.bits) set->SetBit(bit);
    capabilities->AddChild(set);
  }
  return capabilities;
}

// The characters of the Windows Latin 1 set, which every resident font holds, as a glyph set:
// the header {word count, range count n, search range, entry selector, range shift}, n range
// ends, a reserved word and n range starts, each a little-endian 16-bit word.  The device tests
// each character of a string against it, so that text with characters the printer's fonts lack
// (Greek, Cyrillic, most of Latin Extended) goes in a downloaded font instead of printing `?`.
RWCString WindowsLatin1GlyphSet() {
  // The Unicode values of 0x80-0x9F in the set; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned.
  static const uint16_t kUpperControls[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                            0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  std::vector<uint16_t> codes;
  for (uint16_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
  for (uint16_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
  codes.insert(codes.end(), std::begin(kUpperControls), std::end(kUpperControls));
  std::sort(codes.begin(), codes.end());
  std::vector<uint16_t> starts;
  std::vector<uint16_t> ends;
  for (uint16_t c : codes) {
    if (!ends.empty() && ends.back() + 1 == c) {
      ends.back() = c;
    } else {
      starts.push_back(c);
      ends.push_back(c);
    }
  }
  const uint16_t n = uint16_t(ends.size());
  uint16_t searchRange = 2;
  uint16_t entrySelector = 0;
  while (searchRange * 2 <= 2 * n) {
    searchRange = uint16_t(searchRange * 2);
    ++entrySelector;
  }
  std::vector<uint16_t> words = {uint16_t(5 + 2 * n + 1), n, searchRange, entrySelector, uint16_t(2 * n - searchRange)};
  words.insert(words.end(), ends.begin(), ends.end());
  words.push_back(0);
  words.insert(words.end(), starts.begin(), starts.end());
  std::string bytes;
  for (uint16_t word : words) {
    bytes.push_back(char(word & 0xFF));
    bytes.push_back(char(word >> 8));
  }
  return RWCString(bytes.data(), bytes.size());
}

GDeviceFontListComposite* newResidentFonts() {
  GDeviceFontList* list = new GDeviceFontList(printer::kResidentFontList);
  for (const ResidentFontRow& row : kResidentFonts) {
    list->Add(GDeviceFontDescription(RWCString(row.name), RWCString(row.selectString), kWindowsLatin1, {kWindowsLatin1},
                                     kResidentFontWeight, 0, row.family, row.fixedPitch, kScalable, 0, 0, kRomStorage));
  }
  // The glyph set under each encoding the device asks with: the font's own (Windows Latin 1) and
  // Unicode, which it asks for text without a listed character set.
  MAssociationList* sets = new MAssociationList;
  for (uint32_t encoding : {uint32_t(kWindowsLatin1), kUnicodeEncoding}) {
    sets->InsertAssociation(
        new MPersistentAssociation(new GPersistableULong(encoding), new GStringAttribute(WindowsLatin1GlyphSet(), 0)));
  }
  list->SetLongKeyMap(sets);
  GDeviceFontListComposite* fonts = new GDeviceFontListComposite();
  fonts->AddList(list);
  return fonts;
}

// Item 359: the defaults of the job settings beside the document and page states.
GAttributeComposite* newDefaultSettings() {
  GAttributeComposite* settings = new GAttributeComposite(settings::kPrinterDefaults);
  GAttributeComposite* job = new GAttributeComposite(settings::kJobAttributes);
  addValues(*job, kJobAttributes);
  // The media-type names the paper step gives the first page's medium and the later pages':
  // none, so that the printer takes the type its tray is set to.
  job->AddChild(new GStringAttribute("", document::kFirstMediaType));
  job->AddChild(new GStringAttribute("", document::kLaterMediaType));
  // The watermark choice: 381 = 0, which the document events ask for before they draw the
  // watermark the Effects tab names in 383; none named, so no page (382 = 2), as the Effects
  // tab writes it whenever it finds no watermark named; with 0 here the pages' first look
  // changed the settings, and no Quick Set saved from a new document's settings matched them.
  GAttributeComposite* watermark = new GAttributeComposite(job::kPeripheralSet);
  watermark->AddChild(new GValueAttribute(0, job::kPeripheralKind));
  watermark->AddChild(new GValueAttribute(kNoWatermarkPages, job::kPeripheralSource));
  watermark->AddChild(new GStringAttribute("", job::kPeripheralName));
  job->AddChild(watermark);
  AddUiJobAttributes(*job);
  settings->AddChild(job);
  GAttributeComposite* options = new GAttributeComposite(settings::kPrinterOptions);
  addValues(*options, kDeviceOptions);
  options->AddChild(new GStringAttribute("", options::kOptionalSource));  // no optional source
  AddUiPrinterOptions(*options);
  settings->AddChild(options);
  GAttributeComposite* flags = new GAttributeComposite(settings::kStreamOptions);
  flags->AddChild(new GValueAttribute(0, streamoptions::kTaggedStream));  // settings blob through the kit's persistence
  flags->AddChild(newQualityPresets());
  // The watermark list is printer-wide: the user interface fills it with its four defaults
  // when a printer is installed.
  flags->AddChild(new GAttributeComposite(streamoptions::kWatermarks));
  settings->AddChild(flags);
  settings->AddChild(BuildExtensionList());
  settings->AddChild(new GAttributeComposite(settings::kCustomSizes));  // custom sizes: none yet
  settings->AddChild(new GFormToTrayDatabase(settings::kFormToTrayDatabase));
  AddUiDefaultSettings(*settings);
  return settings;
}

}  // namespace

GState* BuildPrinterDefaultState() {
  GState* state = new GState(peripheral::kDefaultState);
  GState* document = new GState(peripheral::kDocumentState);
  addValues(*document, kDocumentDefaults);
  document->AddChild(newResolutionSetting(document::kResolution, 600));
  document->AddChild(newPagesPerSheet());
  document->AddChild(newDefaultMedium());
  AddUiDocumentDefaults(*document);
  state->AddChild(document);
  GState* page = new GState(peripheral::kPageState);
  page->AddChild(new GValueAttribute(1, page::kCopies));  // copies of each page
  state->AddChild(page);
  state->AddChild(new GState(peripheral::kGraphicsState));
  return state;
}

GConfiguration* BuildPrinterAttributes() {
  GConfiguration* attributes = new GConfiguration(peripheral::kConfiguration);
  // The device settings come first: a search by key finds them before the stored options of
  // item 359 that carry the same keys.
  attributes->AddChild(BuildDeviceSettings());
  addValues(*attributes, kPrinterValues);
  for (const RangeRow& row : kPrinterRanges) {
    attributes->AddChild(new GRangeAttribute(row.minimum, row.maximum, 1, row.value, row.key));
  }
  attributes->AddChild(new GValueAttribute(kEdgeMargin, printer::kMarginAcross));
  attributes->AddChild(new GValueAttribute(kEdgeMargin, printer::kMarginDown));
  // The four single margins of every medium (left, top, right, bottom), chosen: the same 1/6
  // inch as the media pool, so that a printable medium made for any size matches the pool's.
  GAttributeComposite* margins = new GAttributeComposite(printer::kSingleMargins);
  for (int32_t key : {printer::kLeftMargin, printer::kTopMargin, printer::kRightMargin, printer::kBottomMargin}) {
    margins->AddChild(new GValueAttribute(kEdgeMargin, key));
  }
  attributes->AddChild(margins);
  attributes->AddChild(new GStringAttribute("PCL", printer::kTechnology));       // personality, chosen
  attributes->AddChild(new GStringAttribute("TRVRES.DLL", printer::kFileName));  // resource module, chosen
  GAttributeComposite* orientations = new GAttributeComposite(printer::kOrientations);
  for (int16_t angle : kOrientations) orientations->AddChild(new GValueAttribute(angle, 0));
  attributes->AddChild(orientations);
  attributes->AddChild(newCapabilities());
  attributes->AddChild(BuildMediaPool());
  attributes->AddChild(BuildMarginlessMediaPool());
  attributes->AddChild(BuildDeviceMediaIds());
  attributes->AddChild(BuildDuplexPaperIds());
  attributes->AddChild(BuildPdlTrayMap());
  attributes->AddChild(newModels());
  AddUiPrinterAttributes(*attributes);
  // Mass-storage lists are merged into the resident set from printer data at each document.
  attributes->AddChild(newResidentFonts());
  attributes->AddChild(newDefaultSettings());
  return attributes;
}

RWCString BuildWindowsLatin1GlyphSet() { return WindowsLatin1GlyphSet(); }

void AllowStretchedOutlines(GConfiguration& printerAttributes) {
  MPersistentObject* sets = printerAttributes.FindByKey(printer::kCapabilitySets);
  auto* text = sets ? DynCast<GCapabilities>(sets->FindByKey(capabilities::kTextSet)) : nullptr;
  if (text) text->SetBit(kStretchedOutlinesBit);
}

}  // namespace corvane9100
