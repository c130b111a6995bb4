// The PostScript generator of the Corvane 9100 model's PostScript variant (printer child 101) and
// its own configuration: the tray codes, the printer's paper names, the dither matrices, the
// resident base fonts, the page snippets and set-up lines, the personality; and the job values
// the generator reads, added to the variant's default settings.
#include "engine/core/association.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/composite.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/postscript/postscript.h"
#include "tools/lib/c9100_parts.h"

#include <string>
#include <vector>

namespace corvane9100 {
namespace {

using O = Origin;

// Tray id to the PostScript tray code (its /MediaPosition); 253 is the manual feed (sent as
// /ManualFeed true /MediaPosition 3), 254 and 255 leave the choice to the printer.
struct TrayCodeRow {
  int16_t tray;
  uint8_t code;
  Origin origin;
};
const TrayCodeRow kTrayCodes[] = {
    {kTray1, 0, O::chosen},
    {kTray2, 1, O::chosen},
    {kTray3Of250Sheets, 2, O::chosen},
    {kTray3Of500Sheets, 2, O::chosen},
    {kFormSource, 253, O::chosen},
    {kTrayByPaperType, 254, O::chosen},
    {0, 255, O::chosen},  // no tray named
};

// The papers the printer knows by name; custom papers are not among them.
struct PaperNameRow {
  int16_t paperCode;
  const char* name;
  Origin origin;
};
const PaperNameRow kPaperNames[] = {
    {kLetter, "Letter", O::chosen},
    {kLegal, "Legal", O::chosen},
    {kExecutive, "Executive", O::chosen},
    {kA4, "A4", O::chosen},
    {kA5, "A5", O::chosen},
    {kB5Jis, "B5", O::chosen},
    {kEnvelopeCom10, "Comm10", O::chosen},
    {kEnvelopeMonarch, "Monarch", O::chosen},
    {kEnvelopeC5, "C5", O::chosen},
    {kEnvelopeDL, "DL", O::chosen},
    {kEnvelopeB5, "EnvB5", O::chosen},
};

// The 35 base fonts every PostScript Level 2 printer holds, each matched by the face names of
// its list (its own name, the Windows faces of the same metrics, and "DejaVu Sans Mono", a face
// the host has, for the printer's Courier), weight (the typeface field) and italic (the style
// field), and selected by its PostScript name.  The text fonts take the Windows code pages the
// standard procset has glyph-name arrays for: Latin 1 (4), Latin 2 (5), Turkish (6) and Baltic
// (12); Symbol its own symbol encoding (3); ZapfDingbats prints symbol text with its own
// encoding (55 first).
struct BaseFontRow {
  const char* name;
  const char* faces;
  uint16_t weight;
  int32_t italic;
  int32_t fixedPitch;
  int32_t sets;  // 0 text, 1 symbol, 2 dingbats
};
const BaseFontRow kBaseFonts[] = {
    {"AvantGarde-Book", "", 400, 0, 0, 0},
    {"AvantGarde-BookOblique", "", 400, 1, 0, 0},
    {"AvantGarde-Demi", "", 600, 0, 0, 0},
    {"AvantGarde-DemiOblique", "", 600, 1, 0, 0},
    {"Bookman-Light", "", 300, 0, 0, 0},
    {"Bookman-LightItalic", "", 300, 1, 0, 0},
    {"Bookman-Demi", "", 600, 0, 0, 0},
    {"Bookman-DemiItalic", "", 600, 1, 0, 0},
    {"Courier", "Courier New,DejaVu Sans Mono,", 400, 0, 1, 0},
    {"Courier-Oblique", "Courier New,DejaVu Sans Mono,", 400, 1, 1, 0},
    {"Courier-Bold", "Courier New,DejaVu Sans Mono,", 700, 0, 1, 0},
    {"Courier-BoldOblique", "Courier New,DejaVu Sans Mono,", 700, 1, 1, 0},
    {"Helvetica", "Arial,", 400, 0, 0, 0},
    {"Helvetica-Oblique", "Arial,", 400, 1, 0, 0},
    {"Helvetica-Bold", "Arial,", 700, 0, 0, 0},
    {"Helvetica-BoldOblique", "Arial,", 700, 1, 0, 0},
    {"Helvetica-Narrow", "Arial Narrow,", 400, 0, 0, 0},
    {"Helvetica-Narrow-Oblique", "Arial Narrow,", 400, 1, 0, 0},
    {"Helvetica-Narrow-Bold", "Arial Narrow,", 700, 0, 0, 0},
    {"Helvetica-Narrow-BoldOblique", "Arial Narrow,", 700, 1, 0, 0},
    {"NewCenturySchlbk-Roman", "", 400, 0, 0, 0},
    {"NewCenturySchlbk-Italic", "", 400, 1, 0, 0},
    {"NewCenturySchlbk-Bold", "", 700, 0, 0, 0},
    {"NewCenturySchlbk-BoldItalic", "", 700, 1, 0, 0},
    {"Palatino-Roman", "", 400, 0, 0, 0},
    {"Palatino-Italic", "", 400, 1, 0, 0},
    {"Palatino-Bold", "", 700, 0, 0, 0},
    {"Palatino-BoldItalic", "", 700, 1, 0, 0},
    {"Times-Roman", "Times New Roman,", 400, 0, 0, 0},
    {"Times-Italic", "Times New Roman,", 400, 1, 0, 0},
    {"Times-Bold", "Times New Roman,", 700, 0, 0, 0},
    {"Times-BoldItalic", "Times New Roman,", 700, 1, 0, 0},
    {"Symbol", "", 400, 0, 0, 1},
    {"ZapfChancery-MediumItalic", "", 500, 1, 0, 0},
    {"ZapfDingbats", "", 400, 0, 0, 2},
};
const std::vector<int32_t> kBaseFontSets[] = {{4, 5, 6, 12}, {3}, {55, 3}};
constexpr int32_t kScalable = 1;
constexpr int32_t kRomStorage = 1;

// Numbered PostScript snippets: the colour map (537) and halftone (533) of each object kind
// chosen by the colour settings (295), and the set-up lines chosen by 605 (607) and 608 (609).
// Entry 0 is the printer's own behaviour.
struct SnippetRow {
  int32_t list;
  int16_t entry;
  const char* text;
  Origin origin;
};
const SnippetRow kSnippets[] = {
    {keys::generator::kColorMapEntries, 0, "% colour map: the printer's", O::chosen},
    {keys::generator::kColorMapEntries, 1, "{} settransfer", O::chosen},
    {keys::generator::kHalftoneEntries, 0, "% halftone: the printer's", O::chosen},
    {keys::generator::kHalftoneEntries, 1, "/DefaultHalftone600 /Halftone findresource sethalftone", O::chosen},
    {keys::generator::kPsSetupStrings1, 0, "% set-up: the printer's job timeout", O::chosen},
    {keys::generator::kPsSetupStrings1, 1, "<< /JobTimeout 0 >> setuserparams", O::chosen},
    {keys::generator::kPsSetupStrings2, 0, "% set-up: the printer's wait timeout", O::chosen},
    {keys::generator::kPsSetupStrings2, 1, "<< /WaitTimeout 0 >> setuserparams", O::chosen},
};

// Job values the generator reads: document settings (362, from the document state) and job
// attributes (364, which the device copies into the document state).
struct JobValueRow {
  int32_t key;
  int16_t value;
  Origin origin;
};
namespace ps = keys::postscript;
const JobValueRow kDocumentValues[] = {
    {ps::kEightBit, 1, O::chosen},                    // 8-bit data off: image data in ASCII85 or hex, clean 7-bit jobs
    {ps::kMirror, 0, O::chosen},                      // pages not mirrored
    {ps::kNegative, 0, O::chosen},                    // pages not negative
    {ps::kLeadingCtrlD, 0, O::chosen},                // no Ctrl-D before the job
    {ps::kTrailingCtrlD, 0, O::chosen},               // no Ctrl-D after it
    {ps::kAscii85, 1, O::chosen},                     // ASCII85 image data, run-length encoded
    {ps::kErrorHandler, 1, O::chosen},                // the error handler prints PostScript errors on a page
    {keys::postscript::kFormsOffered, 1, O::chosen},  // variable-data forms on the printer's disk offered
    // No 600 (the application PostScript mode): the device puts its second job word there in the
    // document settings of every job, in place of any the model held.
};
const JobValueRow kJobValues[] = {
    {keys::job::kTumbleMode, 0, O::chosen},    // TrueType text as Type 42 fonts (Type 3 under a far-east code page)
    {keys::job::kSecondDuplex, 2, O::chosen},  // text: resident base fonts where they match, else downloads
    {ps::kHalftoneOff, 0, O::chosen},          // the printer's 600-dpi halftone and screen
    {ps::kScreenFrequency, 1060, O::chosen},   // screen frequency 106.0 lines per inch
    {ps::kScreenAngle, 450, O::chosen},        // screen angle 45.0 degrees
    {keys::document::kFirstMediaType, 0, O::chosen},  // first set-up line: entry 0 of 607
    {keys::document::kLaterMediaType, 0, O::chosen},  // second set-up line: entry 0 of 609
};

constexpr uint32_t kCapabilityBits = 32;

GDeviceFontListComposite* newBaseFonts() {
  GDeviceFontList* list = new GDeviceFontList(keys::printer::kBaseFontList);
  for (const BaseFontRow& row : kBaseFonts) {
    const std::vector<int32_t>& sets = kBaseFontSets[row.sets];
    list->Add(GDeviceFontDescription(RWCString(std::string(row.name) + "," + row.faces), RWCString(row.name),
                                     sets.front(), sets, row.weight, row.italic, 0, row.fixedPitch, kScalable, 0, 0,
                                     kRomStorage));
  }
  GDeviceFontListComposite* fonts = new GDeviceFontListComposite();
  fonts->AddList(list);
  return fonts;
}

GConfiguration* newConfiguration() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MAssociationList* trays = new MAssociationList(keys::generator::kSourceMap);
  for (const TrayCodeRow& row : kTrayCodes)
    trays->AddChild(new MPersistentAssociation(new GValueAttribute(row.tray, 0), new GValueAttribute(row.code, 0)));
  configuration->AddChild(trays);
  MAssociationList* papers = new MAssociationList(keys::generator::kPaperSizes);
  for (const PaperNameRow& row : kPaperNames)
    papers->AddChild(
        new MPersistentAssociation(new GValueAttribute(row.paperCode, 0), new GStringAttribute(row.name, 0)));
  configuration->AddChild(papers);
  configuration->AddChild(BuildDitherMatrices());
  configuration->AddChild(newBaseFonts());
  for (int32_t key : {keys::generator::kColorMapEntries, keys::generator::kHalftoneEntries,
                      keys::generator::kPsSetupStrings1, keys::generator::kPsSetupStrings2}) {
    MAssociationList* entries = new MAssociationList(key);
    for (const SnippetRow& row : kSnippets) {
      if (row.list != key) continue;
      entries->AddChild(
          new MPersistentAssociation(new GValueAttribute(row.entry, 0), new GStringAttribute(row.text, 0)));
    }
    configuration->AddChild(entries);
  }
  configuration->AddChild(new GStringAttribute("PostScript", keys::printer::kTechnology));  // GETTECHNOLOGY, chosen
  // Bit 0 clear: applications may pass PostScript through.
  configuration->AddChild(new GCapabilities(capabilities::kPassThroughSet, kCapabilityBits));
  return configuration;
}

template <size_t N>
void addValues(MPersistentObject& target, const JobValueRow (&rows)[N]) {
  for (const JobValueRow& row : rows) target.AddChild(new GValueAttribute(row.value, row.key));
}

}  // namespace

GPostScript* BuildPostScriptGenerator() {
  return new GPostScript(RWCString("POSTSCRIPT"), nullptr, newConfiguration(), keys::peripherals::kGenerator);
}

void AddPostScriptJobValues(GState& defaultState, GConfiguration& printerAttributes) {
  if (MPersistentObject* document = defaultState.FindByKey(keys::peripheral::kDocumentState))
    addValues(*document, kDocumentValues);
  // The form capability list (chosen): entry 0 clear keeps the forms on; entries 1 to 3 are the
  // capability bits 0x1, 0x2 and 0x4 that the forms' query answers.
  if (MPersistentObject* capabilities = printerAttributes.FindByKey(keys::printer::kCapabilitySets)) {
    MPersistentComposite* forms = new MPersistentComposite(keys::printer::kFormCapabilityList);
    for (int16_t entry = 0; entry <= 11; ++entry)
      forms->AddChild(new GValueAttribute(entry >= 1 && entry <= 3 ? 1 : 0, entry));
    capabilities->AddChild(forms);
  }
  MPersistentObject* settings = printerAttributes.FindByKey(keys::settings::kPrinterDefaults);
  if (MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr)
    addValues(*job, kJobValues);
}

}  // namespace corvane9100
