// The class ids that units name without including the class: the generators, which the
// device, the extension table, the job values and pass-through commands tell apart by id.
// Every other class keeps its id beside its declaration (GxxxId in its header).
#pragma once

#include "os/kit/rwdefs.h"

// The page-description generators (a pass-through command's target is one of these).
constexpr RWClassID GTamselId = 767;      // PCL XL
constexpr RWClassID GPostScriptId = 768;  // PostScript
constexpr RWClassID GPcl5eId = 788;       // PCL 5e
