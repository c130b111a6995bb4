// The class ids that units name without including the class: the generators, which the
// device, the extension table, the job values and pass-through commands tell apart by id, the
// classes a lower layer recognises in a higher one's objects, and the ids that are compared as
// numbers only.  Every other class keeps its id beside its declaration (GxxxId in its header).
#pragma once

#include "os/kit/rwdefs.h"

// The page-description generators (a pass-through command's target is one of these).
constexpr RWClassID GTamselId = 767;      // PCL XL
constexpr RWClassID GPostScriptId = 768;  // PostScript
constexpr RWClassID GPcl5eId = 788;       // PCL 5e

// Read by the peripherals (the core layer) in the commands the graphics layer makes.
constexpr RWClassID GTransformAttributeId = 103;
// Raw bytes for one generator; the raster sinks gather their bytes into one.
constexpr RWClassID GPassThroughCommandId = 608;

// Ids that no class of this system has, which the page store and the colour-attribute filter
// compare as numbers only: the start and the end of a group of drawing commands, and the start of
// a group of shapes.
constexpr RWClassID kGroupStartClassId = 702;
constexpr RWClassID kGroupEndClassId = 703;
constexpr RWClassID kShapeGroupStartClassId = 661;
