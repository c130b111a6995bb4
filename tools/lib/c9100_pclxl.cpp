// The PCL XL generator of the Corvane 9100 model's PCL XL variant (printer child 101) and its own
// configuration: the MediaSource codes of the trays, the media-size names of the papers, the
// protocol level, the personality name and the dither matrices.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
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
    {kTray1, 3, O::chosen},           {kTray2, 4, O::chosen},       {kTray3Of250Sheets, 5, O::chosen},
    {kTray3Of500Sheets, 5, O::chosen}, {kFormSource, 2, O::chosen}, {kTrayByPaperType, 1, O::chosen},
};

// Paper code to the PCL XL media-size name; custom papers have none and go out as a custom size.
struct SizeRow {
  int16_t paperCode;
  const char* name;
  Origin origin;
};
const SizeRow kSizes[] = {
    {kLetter, "LETTER", O::chosen},      {kLegal, "LEGAL", O::chosen},          {kExecutive, "EXECUTIVE", O::chosen},
    {kA4, "A4", O::chosen},              {kA5, "A5", O::chosen},                {kB5Jis, "JISB5", O::chosen},
    {kEnvelopeCom10, "COM10", O::chosen}, {kEnvelopeMonarch, "MONARCH", O::chosen}, {kEnvelopeC5, "C5", O::chosen},
    {kEnvelopeDL, "DL", O::chosen},      {kEnvelopeB5, "B5", O::chosen},
};

// Protocol class 2, revision 1: the level whose compressions the raster output may use.
constexpr int16_t kProtocolClass = 2;
constexpr int16_t kProtocolRevision = 1;

GConfiguration* newConfiguration() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MAssociationList* sources = new MAssociationList(keys::generator::kSourceMap);
  for (const SourceRow& row : kSources)
    sources->AddChild(new MPersistentAssociation(new GValueAttribute(row.tray, 0), new GValueAttribute(row.source, 0)));
  configuration->AddChild(sources);
  MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
  for (const SizeRow& row : kSizes)
    sizes->AddChild(new MPersistentAssociation(new GValueAttribute(row.paperCode, 0), new GStringAttribute(row.name, 0)));
  configuration->AddChild(sizes);
  configuration->AddChild(BuildDitherMatrices());
  configuration->AddChild(new GValueAttribute(kProtocolClass, keys::generator::kXLProtocolClass));
  configuration->AddChild(new GValueAttribute(kProtocolRevision, keys::generator::kXLProtocolRevision));
  configuration->AddChild(new GStringAttribute("PCL XL", keys::printer::kTechnology));  // the personality GETTECHNOLOGY names, chosen
  return configuration;
}

}  // namespace

GTamsel* BuildTamselGenerator() {
  return new GTamsel(RWCString("PCLXL"), nullptr, newConfiguration(), keys::peripherals::kGenerator);
}

}  // namespace corvane9100
