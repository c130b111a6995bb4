// The PostScript generator of the Corvane 9100 model's PostScript variant (printer child 101) and
// its own configuration: the tray codes, the printer's paper names, the dither matrices, the
// resident base fonts, the page snippets and set-up lines, the personality; and the job values
// the generator reads, added to the variant's default settings.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/filters/attribute_entry.h"
#include "engine/postscript/postscript.h"
#include "tools/lib/c9100_parts.h"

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
    {kTray1, 0, O::chosen},           {kTray2, 1, O::chosen},         {kTray3Of250Sheets, 2, O::chosen},
    {kTray3Of500Sheets, 2, O::chosen}, {kFormSource, 253, O::chosen}, {kTrayByPaperType, 254, O::chosen},
    {0, 255, O::chosen},  // no tray named
};

// The papers the printer knows by name; custom papers are not among them.
struct PaperNameRow {
  int16_t paperCode;
  const char* name;
  Origin origin;
};
const PaperNameRow kPaperNames[] = {
    {kLetter, "Letter", O::chosen},        {kLegal, "Legal", O::chosen},       {kExecutive, "Executive", O::chosen},
    {kA4, "A4", O::chosen},                {kA5, "A5", O::chosen},             {kB5Jis, "B5", O::chosen},
    {kEnvelopeCom10, "Comm10", O::chosen}, {kEnvelopeMonarch, "Monarch", O::chosen},
    {kEnvelopeC5, "C5", O::chosen},        {kEnvelopeDL, "DL", O::chosen},     {kEnvelopeB5, "EnvB5", O::chosen},
};

// The 35 base fonts every PostScript Level 2 printer holds.  Typeface numbers are chosen: the
// family's position in this table; style bit 0 italic, bit 1 bold.
struct BaseFontRow {
  const char* name;
  uint16_t typeface;
  int32_t style;
  int32_t fixedPitch;
};
const BaseFontRow kBaseFonts[] = {
    {"AvantGarde-Book", 1, 0, 0},          {"AvantGarde-BookOblique", 1, 1, 0},
    {"AvantGarde-Demi", 1, 2, 0},          {"AvantGarde-DemiOblique", 1, 3, 0},
    {"Bookman-Light", 2, 0, 0},            {"Bookman-LightItalic", 2, 1, 0},
    {"Bookman-Demi", 2, 2, 0},             {"Bookman-DemiItalic", 2, 3, 0},
    {"Courier", 3, 0, 1},                  {"Courier-Oblique", 3, 1, 1},
    {"Courier-Bold", 3, 2, 1},             {"Courier-BoldOblique", 3, 3, 1},
    {"Helvetica", 4, 0, 0},                {"Helvetica-Oblique", 4, 1, 0},
    {"Helvetica-Bold", 4, 2, 0},           {"Helvetica-BoldOblique", 4, 3, 0},
    {"Helvetica-Narrow", 5, 0, 0},         {"Helvetica-Narrow-Oblique", 5, 1, 0},
    {"Helvetica-Narrow-Bold", 5, 2, 0},    {"Helvetica-Narrow-BoldOblique", 5, 3, 0},
    {"NewCenturySchlbk-Roman", 6, 0, 0},   {"NewCenturySchlbk-Italic", 6, 1, 0},
    {"NewCenturySchlbk-Bold", 6, 2, 0},    {"NewCenturySchlbk-BoldItalic", 6, 3, 0},
    {"Palatino-Roman", 7, 0, 0},           {"Palatino-Italic", 7, 1, 0},
    {"Palatino-Bold", 7, 2, 0},            {"Palatino-BoldItalic", 7, 3, 0},
    {"Times-Roman", 8, 0, 0},              {"Times-Italic", 8, 1, 0},
    {"Times-Bold", 8, 2, 0},               {"Times-BoldItalic", 8, 3, 0},
    {"Symbol", 9, 0, 0},                   {"ZapfChancery-MediumItalic", 10, 1, 0},
    {"ZapfDingbats", 11, 0, 0},
};
// The device-font list whose entries the text output may take for the base fonts.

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
    {ps::kEightBit, 1, O::chosen},         // 8-bit data off: image data in ASCII85 or hex, clean 7-bit jobs
    {ps::kMirror, 0, O::chosen},           // pages not mirrored
    {ps::kNegative, 0, O::chosen},         // pages not negative
    {ps::kLeadingCtrlD, 0, O::chosen},     // no Ctrl-D before the job
    {ps::kTrailingCtrlD, 0, O::chosen},    // no Ctrl-D after it
    {ps::kAscii85, 1, O::chosen},          // ASCII85 image data, run-length encoded
    {ps::kErrorHandler, 1, O::chosen},     // the error handler prints PostScript errors on a page
    // No 600 (the application PostScript mode): the device puts its second job word there in the
    // document settings of every job, in place of any the model held.
};
const JobValueRow kJobValues[] = {
    {keys::job::kTumbleMode, 2, O::chosen},           // bitmap fonts as Type 3 fonts with ASCII85 glyphs
    {keys::job::kSecondDuplex, 2, O::chosen},         // text: resident base fonts where they match, else downloads
    {ps::kHalftoneOff, 0, O::chosen},                 // the printer's 600-dpi halftone and screen
    {ps::kScreenFrequency, 1060, O::chosen},          // screen frequency 106.0 lines per inch
    {ps::kScreenAngle, 450, O::chosen},               // screen angle 45.0 degrees
    {keys::document::kFirstMediaType, 0, O::chosen},  // first set-up line: entry 0 of 607
    {keys::document::kLaterMediaType, 0, O::chosen},  // second set-up line: entry 0 of 609
};

constexpr uint32_t kCapabilityBits = 32;

GDeviceFontListComposite* newBaseFonts() {
  GDeviceFontList* list = new GDeviceFontList(keys::printer::kBaseFontList);
  for (const BaseFontRow& row : kBaseFonts) {
    list->Add(GDeviceFontDescription(RWCString(row.name), RWCString(row.name), 0, {}, row.typeface, row.style, 0,
                                     row.fixedPitch, 1, 0, 0, 0));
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
    papers->AddChild(new MPersistentAssociation(new GValueAttribute(row.paperCode, 0), new GStringAttribute(row.name, 0)));
  configuration->AddChild(papers);
  configuration->AddChild(BuildDitherMatrices());
  configuration->AddChild(newBaseFonts());
  for (int32_t key : {keys::generator::kColorMapEntries, keys::generator::kHalftoneEntries,
                      keys::generator::kPsSetupStrings1, keys::generator::kPsSetupStrings2}) {
    MAssociationList* entries = new MAssociationList(key);
    for (const SnippetRow& row : kSnippets) {
      if (row.list != key) continue;
      entries->AddChild(new MPersistentAssociation(new GValueAttribute(row.entry, 0), new GStringAttribute(row.text, 0)));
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
  MPersistentObject* settings = printerAttributes.FindByKey(keys::settings::kPrinterDefaults);
  if (MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr)
    addValues(*job, kJobValues);
}

}  // namespace corvane9100
