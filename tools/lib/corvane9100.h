// The Corvane 9100 series printer model and the driver data file built from it.
//
// The model is written in tools/lib/c9100*.cpp as tables; data/corvane9100.md tells where each
// value comes from.  The file holds one object in the polymorphic form of the binary kind
// (little-endian, no header): a composite whose children the driver server takes by key.
#pragma once

#include "engine/core/composite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane9100 {

// Children of the file's top-level composite.
constexpr int32_t kPeripheralTreeKey = 353;
constexpr int32_t kFormMediaMapKey = 191;
constexpr int32_t kOSTrayMapKey = 84;
constexpr int32_t kResourceMappingsKey = 194;

// Keys inside the peripheral tree.
constexpr int32_t kPrinterKey = 76;
// The page filters are keyed by their class ids (chosen).
constexpr int32_t kNupFilterKey = 1101;
constexpr int32_t kEmulateMarginsFilterKey = 1108;
constexpr int32_t kFitToSizeFilterKey = 1103;
constexpr int32_t kScalePageFilterKey = 1104;

}  // namespace corvane9100

// The page-description language a data file's printer speaks: the shipped model's PCL 5e, or
// the PCL XL or PostScript variant.
enum class Corvane9100Pdl { kPcl5e, kPclXl, kPostScript };

// The whole model as the driver data file holds it; the caller owns the answer.
MPersistentComposite* BuildCorvane9100DataFile(Corvane9100Pdl pdl = Corvane9100Pdl::kPcl5e);

// The bytes of the driver data file for an object: binary kind, polymorphic form.  Serial
// numbers are cleared first, so that the same model always gives the same bytes.
std::vector<unsigned char> SaveDriverData(MPersistentObject& object);

// Builds the model and writes it to path (replacing the file).  On failure the answer is false
// and error says why.
bool WriteCorvane9100DataFile(const std::string& path, std::string& error,
                              Corvane9100Pdl pdl = Corvane9100Pdl::kPcl5e);
