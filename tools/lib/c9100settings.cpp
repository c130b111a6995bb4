// Settings of the Corvane 9100 model: the printer peripheral's default state (the document,
// page and graphics defaults of every job) and its configuration, the printer attributes
// that the device, the filters, the DEVMODE and the user interface read.
#include "engine/core/assoc.h"
#include "engine/core/capabil.h"
#include "engine/core/devflcmp.h"
#include "engine/core/formtray.h"
#include "engine/core/mediapool.h"
#include "engine/core/rangeattr.h"
#include "engine/core/strattr.h"
#include "engine/core/valueattr.h"
#include "tools/lib/c9100parts.h"

#include <initializer_list>
#include <memory>

namespace corvane9100 {
namespace {

using O = Origin;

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
    {247, 1, O::chosen},     // copies the printer makes
    {248, kTopBin, O::chosen},  // output bin
    {250, 2, O::chosen},     // edge smoothing: MEDIUM
    {251, 1, O::chosen},     // page protection: AUTO
    {252, 0, O::chosen},     // toner saving off
    {253, 0, O::chosen},     // printing on both sides off
    {265, 0, O::chosen},     // orientation: portrait
    {269, 100, O::given},    // % of normal size
    {270, 0, O::chosen},     // "Print Document On" off
    {271, 0, O::chosen},     // fit without scaling: the page centred on the target paper
    {272, kLetter, O::chosen},  // the paper "Print Document On" prints on
    {711, 0, O::chosen},     // margins of the alternative media pool not emulated
    {713, 0, O::chosen},     // margins not made symmetric
    {983, 0, O::chosen},     // two-sided pages fitted to balanced margins
    {279, 0, O::chosen},     // booklet printing off
    {287, 0, O::chosen},     // job retention off
    {293, 0, O::chosen},     // TrueType as bitmaps off
    {907, 0, O::chosen},     // paper type: Plain
};

// The job attributes (item 364 of the default settings): what the DEVMODE's copies, collation
// and paper source set and what each page start takes its source from.
const ValueRow kJobAttributes[] = {
    {291, 1, O::chosen},     // copies
    {292, 1, O::chosen},     // collate
    {258, kTrayByPaperType, O::chosen},  // source of the first page
    {263, kTrayByPaperType, O::chosen},  // source of the other pages
    {264, 0, O::chosen},     // different first page off
};

// The printer's own attributes (its configuration), read through the printer attributes.
const ValueRow kPrinterValues[] = {
    {231, 1, O::chosen},     // collation supported
    {294, 1, O::chosen},     // colour choice follows the colour capability
    {298, 0, O::chosen},     // no ICM
    {350, 0, O::chosen},     // ICM method
    {351, 0, O::chosen},     // ICM intent
    {339, 0, O::chosen},     // colour capability: monochrome, colours mapped to grey
    {929, 0, O::chosen},     // landscape is a quarter turn to 90 degrees, not to 270
    {310, 1, O::chosen},     // collation (DC_COLLATE)
    {925, 16384, O::chosen},  // printer memory in KB (16 MB)
    {976, 25, O::chosen},    // pages per minute
    {958, 0, O::chosen},     // set from the code page when printer data are applied
    {984, 1, O::chosen},     // extensions allowed
};

// The device settings (printer attribute 228): the values the stored device options of item
// 365 are copied into when a printer's options are loaded.
const ValueRow kDeviceSettings[] = {
    {201, 16384, O::chosen},  // printer memory in KB
    {204, 1, O::chosen},     // the printer prints both sides itself
    {308, 1, O::chosen},     // duplex unit installed (the 9100D)
    {245, 0, O::chosen},     // manual duplex not allowed
    {311, 0, O::chosen},     // no stapler
    {317, 0, O::chosen},     // no font DIMM
    {915, 1, O::chosen},     // scaling from large paper allowed
};

const RangeRow kPrinterRanges[] = {
    {199, 1, 999, 1, O::chosen},   // copies
    {203, 1, 3, 1, O::given},      // duplex values of the DEVMODE: 1 simplex, 2 and 3 the bindings
    {202, 300, 9520, 300, O::given},  // printer memory as setting 307 counts it
};

// Orientations the printer takes (attribute 205); all four are chosen.
const int16_t kOrientations[] = {0, 90, 180, 270};

// Device options kept in printer data (item 365 of the default settings), for the default
// model 9100D (8001).
const ValueRow kDeviceOptions[] = {
    {927, 8001, O::given},   // printer model
    {307, 300, O::chosen},   // base memory
    {308, 1, O::chosen},     // duplex unit installed
    {245, 0, O::chosen},     // manual duplex not allowed
    {915, 1, O::chosen},     // scaling from large paper allowed
    {310, 1, O::chosen},     // collation
    {311, 0, O::chosen},     // no stapler
    {317, 0, O::chosen},     // no font DIMM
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
    {8000, 300, 0, "", O::chosen},
    {8001, 300, 1, "", O::chosen},
    {8002, 1120, 1, "", O::chosen},
    {8003, 1120, 1, "XXXX1", O::chosen},
    {8004, 2240, 1, "XXXX1", O::chosen},
};

// Quality presets (attribute 903): DEVMODE print quality to resolution and depth; chosen.
struct QualityRow {
  int16_t quality;
  int16_t dpi;
};
const QualityRow kQualities[] = {{-1, 300}, {-2, 300}, {-3, 600}, {-4, 1200}};

// Capability bit sets of printer item 112, all chosen for a PCL 5e monochrome laser printer.
struct CapabilityRow {
  int32_t key;
  std::initializer_list<uint32_t> bits;
};
const CapabilityRow kCapabilities[] = {
    {126, {0}},                 // raster capabilities
    {127, {10, 11, 19, 20}},    // simulated bold and italic, rotated and non-uniform outlines
    {128, {0}},                 // font capabilities
    {135, {0}},                 // TrueType as bitmaps with layout options
    {136, {0, 2, 8, 10}},       // PCL 5e: soft fonts, GL/2 entry, rectangles, explicit custom sizes
    {565, {}},                  // bit 0 clear: applications may pass printer data through
    {751, {0}},                 // EMF spooling allowed
};
constexpr uint32_t kCapabilityBits = 32;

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
  setting->AddChild(new GValueAttribute(dpi, 323));
  setting->AddChild(new GValueAttribute(dpi, 324));
  setting->AddChild(new GValueAttribute(1, 325));
  return setting;
}

// The pages-per-sheet group (329) the N-up filter reads: pages per sheet 1 (given), page borders
// and page order 0 (chosen).
GAttributeComposite* newPagesPerSheet() {
  GAttributeComposite* group = new GAttributeComposite(329);
  group->AddChild(new GValueAttribute(1, 266));
  group->AddChild(new GValueAttribute(0, 267));
  group->AddChild(new GValueAttribute(0, 268));
  return group;
}

GMedia* newDefaultMedium() {
  // Letter, portrait, 600 dpi, with the pool's margins.
  std::unique_ptr<GAttribute> pool(BuildMediaPool());
  GMedia* found = static_cast<GMediaPool*>(pool.get())->FindByPaperId(kLetter, 0, 600);
  GMedia* medium = found ? new GMedia(*found) : new GMedia;
  medium->SetKey(259);
  return medium;
}

GAttributeComposite* newQualityPresets() {
  GAttributeComposite* presets = new GAttributeComposite(903);
  for (const QualityRow& row : kQualities) {
    GAttributeComposite* preset = newResolutionSetting(0, row.dpi);
    preset->AddChild(new GValueAttribute(row.quality, 902));
    presets->AddChild(preset);
  }
  return presets;
}

GAttributeComposite* newModels() {
  GAttributeComposite* models = new GAttributeComposite(369);
  for (const ModelRow& row : kModels) {
    GAttributeComposite* model = new GAttributeComposite(0);
    model->AddChild(new GValueAttribute(row.nameId, 927));
    model->AddChild(new GValueAttribute(row.memory, 307));
    model->AddChild(new GValueAttribute(row.duplex, 308));
    model->AddChild(new GStringAttribute(row.optionalSource, 315));
    models->AddChild(model);
  }
  return models;
}

MPersistentComposite* newCapabilities() {
  MPersistentComposite* capabilities = new MPersistentComposite(112);
  for (const CapabilityRow& row : kCapabilities) {
    GCapabilities* set = new GCapabilities(row.key, kCapabilityBits);
    for (uint32_t bit : row.bits) set->SetBit(bit);
    capabilities->AddChild(set);
  }
  return capabilities;
}

// Item 359: the defaults of the job settings beside the document and page states.
GAttributeComposite* newDefaultSettings() {
  GAttributeComposite* settings = new GAttributeComposite(359);
  GAttributeComposite* job = new GAttributeComposite(364);
  addValues(*job, kJobAttributes);
  settings->AddChild(job);
  GAttributeComposite* options = new GAttributeComposite(365);
  addValues(*options, kDeviceOptions);
  options->AddChild(new GStringAttribute("", 315));  // no optional source
  settings->AddChild(options);
  GAttributeComposite* flags = new GAttributeComposite(366);
  flags->AddChild(new GValueAttribute(0, 940));  // settings blob through the kit's persistence
  flags->AddChild(newQualityPresets());
  settings->AddChild(flags);
  settings->AddChild(new GAttributeComposite(368));
  settings->AddChild(new GAttributeComposite(276));  // custom sizes: none yet
  settings->AddChild(new GAttributeComposite(378));  // watermarks: none yet
  settings->AddChild(new GFormToTrayDatabase(kFormToTrayDatabaseKey));
  return settings;
}

}  // namespace

GState* BuildPrinterDefaultState() {
  GState* state = new GState(kPeripheralStateKey);
  GState* document = new GState(kDocumentStateKey);
  addValues(*document, kDocumentDefaults);
  document->AddChild(newResolutionSetting(249, 600));
  document->AddChild(newPagesPerSheet());
  document->AddChild(newDefaultMedium());
  state->AddChild(document);
  GState* page = new GState(kPageStateKey);
  page->AddChild(new GValueAttribute(1, 257));  // copies of each page
  state->AddChild(page);
  state->AddChild(new GState(kGraphicsStateKey));
  return state;
}

GConfiguration* BuildPrinterAttributes() {
  GConfiguration* attributes = new GConfiguration(kPeripheralConfigurationKey);
  // The device settings come first: a search by key finds them before the stored options of
  // item 359 that carry the same keys.
  GAttributeComposite* device = new GAttributeComposite(228);
  addValues(*device, kDeviceSettings);
  attributes->AddChild(device);
  addValues(*attributes, kPrinterValues);
  for (const RangeRow& row : kPrinterRanges) {
    attributes->AddChild(new GRangeAttribute(row.minimum, row.maximum, 1, row.value, row.key));
  }
  attributes->AddChild(new GValueAttribute(kEdgeMargin, 501));
  attributes->AddChild(new GValueAttribute(kEdgeMargin, 502));
  // The four single margins of every medium (left, top, right, bottom), chosen: the same 1/6
  // inch as the media pool, so that a printable medium made for any size matches the pool's.
  GAttributeComposite* margins = new GAttributeComposite(331);
  for (int32_t key = 332; key <= 335; ++key) margins->AddChild(new GValueAttribute(kEdgeMargin, key));
  attributes->AddChild(margins);
  attributes->AddChild(new GStringAttribute("PCL", 560));         // personality, chosen
  attributes->AddChild(new GStringAttribute("TRVRES.DLL", 401));  // resource module, chosen
  GAttributeComposite* orientations = new GAttributeComposite(205);
  for (int16_t angle : kOrientations) orientations->AddChild(new GValueAttribute(angle, 0));
  attributes->AddChild(orientations);
  attributes->AddChild(newCapabilities());
  attributes->AddChild(BuildMediaPool());
  attributes->AddChild(BuildMarginlessMediaPool());
  attributes->AddChild(BuildDeviceMediaIds());
  attributes->AddChild(BuildDuplexPaperIds());
  attributes->AddChild(BuildPdlTrayMap());
  attributes->AddChild(newModels());
  attributes->AddChild(new GAttributeComposite(375));  // settings-stream template: no extra items
  // The resident fonts' lists come with the PCL 5e generator's metrics; until then the set is
  // empty and mass-storage lists are merged into it from printer data.
  attributes->AddChild(new GDeviceFontListComposite());
  attributes->AddChild(newDefaultSettings());
  return attributes;
}

}  // namespace corvane9100
