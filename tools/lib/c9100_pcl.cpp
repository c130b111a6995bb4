// The PCL 5e generator of the Corvane 9100 model (printer child 101) and its configuration: the
// page-size commands by paper code, the media-type numbers and the dither matrices.
#include "engine/core/association.h"
#include "engine/core/display_string.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/pcl5e/pcl5e.h"
#include "tools/lib/c9100_parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

// Paper code to the PCL page-size code; the command is ESC&l<code>A.  The codes are PCL 5e's
// own page sizes; custom papers (17384, 17385) have none and take the custom-size command.
struct SizeRow {
  int16_t paperCode;
  int16_t pclSize;
  const char* command;
  Origin origin;
};
const SizeRow kSizes[] = {
    {kLetter, 2, "#1B&l2A", O::given},
    {kLegal, 3, "#1B&l3A", O::chosen},
    {kExecutive, 1, "#1B&l1A", O::chosen},
    {kA4, 26, "#1B&l26A", O::given},
    {kA5, 25, "#1B&l25A", O::chosen},
    {kB5Jis, 45, "#1B&l45A", O::chosen},
    {kEnvelopeCom10, 81, "#1B&l81A", O::chosen},
    {kEnvelopeMonarch, 80, "#1B&l80A", O::chosen},
    {kEnvelopeC5, 91, "#1B&l91A", O::chosen},
    {kEnvelopeDL, 90, "#1B&l90A", O::chosen},
    {kEnvelopeB5, 100, "#1B&l100A", O::chosen},
};

// Media types with a PCL number (ESC&l<n>M); the printer's other types go by name.
struct MediaTypeRow {
  int16_t number;
  const char* name;
  Origin origin;
};
const MediaTypeRow kMediaTypes[] = {
    {0, "Plain", O::chosen},
    {1, "Bond", O::chosen},
    {4, "Transparency", O::chosen},
};

// One 8 x 8 ordered-dither matrix (thresholds 2 to 254, evenly spread) at each resolution the
// printer takes; type 1, the type the resolution setting (325) names for one bit per pixel.
constexpr uint8_t kDitherSize = 8;
const uint16_t kDitherResolutions[] = {300, 600, 1200};
constexpr uint8_t kDitherType = 1;

const uint8_t* ditherThresholds() {
  static uint8_t thresholds[kDitherSize * kDitherSize];
  static bool made = false;
  if (made) return thresholds;
  for (unsigned y = 0; y < kDitherSize; ++y) {
    for (unsigned x = 0; x < kDitherSize; ++x) {
      // The Bayer index: the bits of x ^ y and y interleaved, least significant first.
      unsigned index = 0;
      for (unsigned bit = 1; bit < kDitherSize; bit <<= 1)
        index = (index << 2) | ((x ^ y) & bit ? 2 : 0) | (y & bit ? 1 : 0);
      thresholds[y * kDitherSize + x] = uint8_t(2 + index * 4);
    }
  }
  made = true;
  return thresholds;
}

GConfiguration* newGeneratorConfiguration() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
  for (const SizeRow& row : kSizes)
    sizes->AddChild(new MPersistentAssociation(new GValueAttribute(row.paperCode, 0),
                                               new GSelectionString(row.command, row.pclSize, 0)));
  configuration->AddChild(sizes);
  MAssociationList* types = new MAssociationList(keys::generator::kMediaTypes);
  for (const MediaTypeRow& row : kMediaTypes)
    types->AddChild(new MPersistentAssociation(new GValueAttribute(row.number, 0), new GStringAttribute(row.name, 0)));
  configuration->AddChild(types);
  configuration->AddChild(BuildDitherMatrices());
  return configuration;
}

}  // namespace

MPersistentComposite* BuildDitherMatrices() {
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  for (uint16_t resolution : kDitherResolutions)
    matrices->AddChild(
        new GDitherMatrix(kDitherSize, kDitherSize, ditherThresholds(), resolution, resolution, kDitherType, 0, 0));
  return matrices;
}

GPcl5e* BuildPcl5eGenerator() {
  return new GPcl5e(RWCString("PCL"), nullptr, newGeneratorConfiguration(), keys::peripherals::kGenerator);
}

}  // namespace corvane9100
