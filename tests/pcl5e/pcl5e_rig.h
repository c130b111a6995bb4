// A small printer configuration for the PCL 5e generator's tests: capability bits, the size map
// (Letter, A4; may be left out), a 4-wide dither matrix at 600 dpi (or at the resolutions asked
// for), and optionally the paper-source map and the media-type list; and the Letter and A4 media
// at 600 dpi with 1/6-inch margins.
#pragma once

#include "engine/core/association.h"
#include "engine/core/capabilities.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/media.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/pcl5e/pcl5e.h"

#include <string>
#include <utility>
#include <vector>

struct Pcl5eRigOptions {
  std::vector<uint32_t> capabilities;
  // Tray id -> PCL paper source.
  std::vector<std::pair<int16_t, int16_t>> sources;
  // Media-type code -> name; an empty list leaves list 196 out.
  std::vector<std::pair<int16_t, const char*>> mediaTypes;
  bool sizeMap = true;
  // The resolutions the printer has a dither matrix for (and so accepts a job at).
  std::vector<uint16_t> resolutions = {600};
};

inline const uint8_t* Pcl5eRigThresholds() {
  static const uint8_t thresholds[16] = {1, 9, 3, 11, 13, 5, 15, 7, 4, 12, 2, 10, 16, 8, 14, 6};
  return thresholds;
}

inline GConfiguration* MakePcl5eConfiguration(const Pcl5eRigOptions& options = {}) {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MPersistentComposite* sets = new MPersistentComposite(keys::printer::kCapabilitySets);
  GCapabilities* own = new GCapabilities(capabilities::kPcl5eSet, 32);
  for (uint32_t bit : options.capabilities) own->SetBit(bit);
  sets->AddChild(own);
  configuration->AddChild(sets);

  if (options.sizeMap) {
    MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
    sizes->AddChild(new MPersistentAssociation(new GValueAttribute(1, 0), new GSelectionString("#1B&l2A", 2, 0)));
    sizes->AddChild(new MPersistentAssociation(new GValueAttribute(23, 0), new GSelectionString("#1B&l26A", 26, 0)));
    configuration->AddChild(sizes);
  }

  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  for (uint16_t resolution : options.resolutions)
    matrices->AddChild(new GDitherMatrix(4, 4, Pcl5eRigThresholds(), resolution));
  configuration->AddChild(matrices);

  if (!options.sources.empty()) {
    MAssociationList* sources = new MAssociationList(keys::generator::kSourceMap);
    for (auto& source : options.sources)
      sources->AddChild(
          new MPersistentAssociation(new GValueAttribute(source.first, 0), new GValueAttribute(source.second, 0)));
    configuration->AddChild(sources);
  }
  if (!options.mediaTypes.empty()) {
    MAssociationList* types = new MAssociationList(keys::generator::kMediaTypes);
    for (auto& type : options.mediaTypes)
      types->AddChild(
          new MPersistentAssociation(new GValueAttribute(type.first, 0), new GStringAttribute(type.second, 0)));
    configuration->AddChild(types);
  }
  return configuration;
}

// 600 dpi, 1/6-inch margins on every side.
inline GMedia* MakeLetter(int32_t key = keys::document::kMedium, const char* mediaType = nullptr) {
  return new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1, 600, 600,
                    key, 0, nullptr, mediaType);
}
inline GMedia* MakeA4(int32_t key = keys::document::kMedium) {
  return new GMedia(RWCString("A4"), GPoint16{4960, 7015}, GPoint16{4760, 6815}, GPoint16{100, 100}, 0, 23, 600, 600,
                    key);
}
// A custom paper of 5 x 7 inches at 600 dpi with the given margins.
inline GMedia* MakeCustom(int16_t left, int16_t top, int16_t right, int16_t bottom, int32_t orientation = 0) {
  return new GMedia(RWCString("Custom"), GPoint16{3000, 4200},
                    GPoint16{int16_t(3000 - left - right), int16_t(4200 - top - bottom)}, GPoint16{left, top},
                    orientation, 0x4000 + 8, 600, 600, keys::document::kMedium);
}
