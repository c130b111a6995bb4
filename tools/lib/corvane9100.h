// The Corvane 9100 series printer model and the driver data file built from it.
//
// The model is written in tools/lib/c9100*.cpp as tables; data/corvane9100.md tells where each
// value comes from.  The file holds one object in the polymorphic form of the binary kind
// (little-endian, no header): a composite whose children the driver server takes by key
// (keys::datafile); the page filters of its peripheral tree are keyed by their class ids.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/composite.h"

#include <cstdint>
#include <string>
#include <vector>

// The page-description language a data file's printer speaks: the shipped model's PCL 5e, or
// the PCL XL or PostScript variant.
enum class Corvane9100Pdl { kPcl5e, kPclXl, kPostScript };
// Whether the printer prints grey (the shipped model and its variants) or colour (the colour
// variants of the PCL XL and PostScript models).
enum class Corvane9100Colour { kMonochrome, kColour };

// The whole model as the driver data file holds it; the caller owns the answer.
MPersistentComposite* BuildCorvane9100DataFile(Corvane9100Pdl pdl = Corvane9100Pdl::kPcl5e,
                                               Corvane9100Colour colour = Corvane9100Colour::kMonochrome);

// The bytes of the driver data file for an object: binary kind, polymorphic form.  Serial
// numbers are cleared first, so that the same model always gives the same bytes.
std::vector<unsigned char> SaveDriverData(MPersistentObject& object);

// Builds the model and writes it to path (replacing the file).  On failure the answer is false
// and error says why.
bool WriteCorvane9100DataFile(const std::string& path, std::string& error, Corvane9100Pdl pdl = Corvane9100Pdl::kPcl5e,
                              Corvane9100Colour colour = Corvane9100Colour::kMonochrome);
