// The printer features of a PostScript job: setters that store a value and leave it pending,
// the page-device request that writes every pending feature at the next set-up, the one-time
// halftone and colour-rendering block, and the page matrix from device pixels to points.
#pragma once

#include "engine/core/status.h"
#include "engine/postscript/pslib_writer.h"

#include <cstdint>

// Media positions that name no tray of the printer: stored, never requested.
constexpr uint16_t kPslibNoTrayPositions[] = {254, 255};

// Setters.  Unless said otherwise each stores its value and marks the feature and the page
// device pending.  None can fail.
void PslibSetDeferredMediaSelection(PslibWriter& writer, int32_t value);
void PslibSetResolution(PslibWriter& writer, uint16_t x, uint16_t y);
void PslibSetPreRenderingEnhance(PslibWriter& writer, uint16_t value);
// Stores the paper's own sides as it lies upright, in points; the page size declared is the page
// as drawn in the current orientation (short edge first when the paper is fed short edge first).
// Pending only when the declared pair changes.
void PslibSetPageSize(PslibWriter& writer, uint16_t across, uint16_t down);
// 0, 1, 2 or 3 for 0, 90, 180 and 270 degrees.  A new code re-applies the page size rule to
// the stored size and marks it pending; the same code changes nothing.
void PslibSetOrientation(PslibWriter& writer, uint8_t code);
void PslibSetMediaType(PslibWriter& writer, const RWCString& name);
void PslibSetManualFeed(PslibWriter& writer, int32_t value);
// Stored always; pending only for a real tray.
void PslibSetMediaPosition(PslibWriter& writer, uint16_t position);
// Ignored unless above 0.
void PslibSetCopies(PslibWriter& writer, int32_t copies);
void PslibSetCollate(PslibWriter& writer, int32_t value);
void PslibSetDuplex(PslibWriter& writer, uint16_t value);
// The printer wants the opposite tumble sense; nothing becomes pending.
void PslibSetTumbleFlip(PslibWriter& writer);
void PslibSetPostRenderingEnhance(PslibWriter& writer, uint16_t value);
void PslibSetTonerSaving(PslibWriter& writer, uint16_t value);
void PslibSetExtendedPrintArea(PslibWriter& writer, int32_t value);
// Neither of these two is a page-device feature: nothing becomes pending.
void PslibSetMirror(PslibWriter& writer, bool mirror);
void PslibSetPortraitFeed(PslibWriter& writer, int32_t value);
// Arms the halftone block (written only when enabled); the page device is left alone.
void PslibSetHalftone(PslibWriter& writer, bool enabled);
// Tenths of a line per inch and of a degree; nothing becomes pending.
void PslibSetScreenFrequency(PslibWriter& writer, uint16_t tenths);
void PslibSetScreenAngle(PslibWriter& writer, uint16_t tenths);

// "[{" ... "<<" the pending features ">> setpagedevice" ... "} stopped cleartomark", written
// whole; clears the page-device flag and every feature flag it wrote.
void PslibWriteSetPageDevice(PslibWriter& writer);
// The halftone, colour rendering and screen, when pending and enabled; at most once per job.
void PslibWriteHalftone(PslibWriter& writer);
// AF, the mirror, then the translation, rotation and scale that put the origin at the top
// left of the page, y downwards, one unit per device pixel.
void PslibSetPageMatrix(PslibWriter& writer);
