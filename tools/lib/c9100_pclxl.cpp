// The PCL XL generator of the Corvane 9100 model's PCL XL variant (printer child 101) and its own
// configuration: the MediaSource codes of the trays, the media-size names of the papers, the
// protocol level, the personality name, the dither matrices and the resident fonts by their PCL XL
// names.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/persistable_number.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/device_font_description.h"
#include "engine/graphics/dither.h"
#include "engine/pclxl/tamsel.h"
#include "tools/lib/c9100_parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

// Tray id to the PCL XL MediaSource code (1 automatic, 2 manual feed, 3 multipurpose tray, 4
// upper, 5 lower cassette).
struct SourceRow {
  int16_t tray;
  uint8_t source;
  Origin origin;
};
const SourceRow kSources[] = {
    {kTray1, 3, O::chosen},
    {kTray2, 4, O::chosen},
    {kTray3Of250Sheets, 5, O::chosen},
    {kTray3Of500Sheets, 5, O::chosen},
    {kFormSource, 2, O::chosen},
    {kTrayByPaperType, 1, O::chosen},
};

// Paper code to the PCL XL media-size name; custom papers have none and go out as a custom size.
struct SizeRow {
  int16_t paperCode;
  const char* name;
  Origin origin;
};
const SizeRow kSizes[] = {
    {kLetter, "LETTER", O::chosen},
    {kLegal, "LEGAL", O::chosen},
    {kExecutive, "EXECUTIVE", O::chosen},
    {kA4, "A4", O::chosen},
    {kA5, "A5", O::chosen},
    {kB5Jis, "JISB5", O::chosen},
    {kEnvelopeCom10, "COM10", O::chosen},
    {kEnvelopeMonarch, "MONARCH", O::chosen},
    {kEnvelopeC5, "C5", O::chosen},
    {kEnvelopeDL, "DL", O::chosen},
    {kEnvelopeB5, "B5", O::chosen},
};

// Protocol class 2, revision 1: the level whose compressions the raster output may use.
constexpr int16_t kProtocolClass = 2;
constexpr int16_t kProtocolRevision = 1;

// The printer's resident scalable fonts as PCL XL selects them: each is matched by the comma
// list of faces it stands for (its own name and the faces of the same metrics the host may have,
// "DejaVu Sans Mono" for Courier, as the PCL 5e model lists it) and selected by its PCL XL font
// name, 16 characters with the weight at the end.  All print Windows Latin 1 (encoding 4).
struct ResidentFontRow {
  const char* faces;
  const char* printerName;
  int32_t family;
  int32_t fixedPitch;
  Origin origin;
};
const ResidentFontRow kResidentFonts[] = {
    {"Courier,DejaVu Sans Mono,", "Courier         ", 48, 1, O::chosen},
    {"CG Times,", "CG Times        ", 16, 0, O::chosen},
    {"Univers,", "Univers       Md", 32, 0, O::chosen},
};
constexpr uint16_t kResidentFontWeight = 400;
constexpr int32_t kWindowsLatin1 = 4;
constexpr uint32_t kUnicodeEncoding = 16;
constexpr int32_t kScalable = 1;
constexpr int32_t kRomStorage = 1;

GDeviceFontListComposite* newResidentFonts() {
  GDeviceFontList* list = new GDeviceFontList(keys::printer::kResidentFontList);
  for (const ResidentFontRow& row : kResidentFonts) {
    list->Add(GDeviceFontDescription(RWCString(row.faces), RWCString(row.printerName), kWindowsLatin1, {kWindowsLatin1},
                                     kResidentFontWeight, 0, row.family, row.fixedPitch, kScalable, 0, 0, kRomStorage));
  }
  // The glyph set under the encodings the device asks with, as in the printer's own list.
  MAssociationList* sets = new MAssociationList;
  for (uint32_t encoding : {uint32_t(kWindowsLatin1), kUnicodeEncoding}) {
    sets->InsertAssociation(new MPersistentAssociation(new GPersistableULong(encoding),
                                                       new GStringAttribute(BuildWindowsLatin1GlyphSet(), 0)));
  }
  list->SetLongKeyMap(sets);
  GDeviceFontListComposite* fonts = new GDeviceFontListComposite();
  fonts->AddList(list);
  return fonts;
}

GConfiguration* newConfiguration() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MAssociationList* sources = new MAssociationList(keys::generator::kSourceMap);
  for (const SourceRow& row : kSources)
    sources->AddChild(new MPersistentAssociation(new GValueAttribute(row.tray, 0), new GValueAttribute(row.source, 0)));
  configuration->AddChild(sources);
  MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
  for (const SizeRow& row : kSizes)
    sizes->AddChild(
        new MPersistentAssociation(new GValueAttribute(row.paperCode, 0), new GStringAttribute(row.name, 0)));
  configuration->AddChild(sizes);
  configuration->AddChild(BuildDitherMatrices());
  configuration->AddChild(newResidentFonts());
  configuration->AddChild(new GValueAttribute(kProtocolClass, keys::generator::kXLProtocolClass));
  configuration->AddChild(new GValueAttribute(kProtocolRevision, keys::generator::kXLProtocolRevision));
  configuration->AddChild(
      new GStringAttribute("PCL XL", keys::printer::kTechnology));  // the personality GETTECHNOLOGY names, chosen
  return configuration;
}

}  // namespace

GTamsel* BuildTamselGenerator() {
  return new GTamsel(RWCString("PCLXL"), nullptr, newConfiguration(), keys::peripherals::kGenerator);
}

}  // namespace corvane9100
