// What the PCL 5e generator remembers of the printer's GL/2 and shared graphics state: the
// language it is in, the per-page GL/2 set-up, the two-sided transparency and logical-operation
// settings with their pending masks, the clip window, pens, brushes, paints and print mode, and
// the polygon protocol.  The paint, fill and pattern code shares this record: it sets the paint
// kinds, selects pens and fill types through penNumberSent and fillTypeSent, and keeps the
// fill-sent flags, which SetPrintMode clears as well; print modes go through SetPrintMode.
#pragma once

#include "engine/core/real.h"
#include "engine/graphics/rect.h"

#include <cstdint>
#include <vector>

// Bits of the PCL side's pending mask.
constexpr uint32_t kPclPendingSourceTransparency = 1;
constexpr uint32_t kPclPendingPatternTransparency = 2;
constexpr uint32_t kPclPendingRasterOperation = 4;
// Bits of the GL/2 side's pending mask (bit 1 is not used on this side).
constexpr uint32_t kGL2PendingTransparency = 2;
constexpr uint32_t kGL2PendingRasterOperation = 4;
constexpr uint32_t kGL2PendingClipWindow = 8;
// The masks drawing operations enter GL/2 with: source transparency, raster operation and clip
// window; or the first two when the operation handles the window itself.
constexpr uint32_t kGL2DrawingMask = 13;
constexpr uint32_t kGL2DrawingMaskNoWindow = 5;
// The mask the raster transfer leaves GL/2 with.
constexpr uint32_t kPclRasterMask = 7;

// Clip window modes.
constexpr int32_t kClipWindowPage = 0;
constexpr int32_t kClipWindowRectangle = 1;
constexpr int32_t kClipWindowComplex = 2;

// Bits of the pen and brush mask.
constexpr uint32_t kPenSelected = 1;
constexpr uint32_t kBrushSelected = 2;

// Paint kinds of the pen and the brush.
constexpr int32_t kPaintColour = 0;
constexpr int32_t kPaintRaster = 1;       // a raster paint whose combined value is not 0
constexpr int32_t kPaintRasterPlain = 2;  // a raster paint whose combined value is 0

// Roles of a paint selection.
constexpr int32_t kPaintRolePen = 1;
constexpr int32_t kPaintRoleBrush = 2;

// Bits of the polygon state.
constexpr uint8_t kPolygonFill = 1;      // the figure being drawn is to be filled
constexpr uint8_t kPolygonModeOpen = 2;  // PM0 was sent: the printer is in polygon mode

// The transparency the job's reset (ESC E) leaves on both sides: PCL's source and patterns
// transparent, GL/2's transparency mode on.
constexpr int32_t kResetTransparency = 1;

// The transparencies the printer holds from the job's reset because no command has stated them
// since.  The pending bits are kept against the stored values as if the printer held those, so
// while an item here is set its side's bit is not to be trusted: the first drawing that the
// reset's setting would spoil brings the bit into line (GPcl5e::TrustResetTransparency) and
// clears the item, and a command that states the setting clears it too.  Only such a drawing
// does: text, labels and vectors ask for what the reset left, and their bytes stay as they were.
struct GPcl5eResetTransparency {
  int32_t pclSource = 1;   // a picture's white pixels do not cover what lies beneath
  int32_t pclPattern = 1;  // a fill's white pixels do not mark
  int32_t gl2 = 1;         // GL/2's white pixels do not mark
};

// A value the printer was not told yet (16-bit items held in 32 bits).
constexpr int32_t kGL2Unknown = -0x10000;
// Print mode and pen number values meaning "none sent".
constexpr uint8_t kPrintModeNone = 10;
constexpr uint8_t kPenNumberUnknown = 0xFF;

struct GPcl5eGL2State {
  // The language the printer is in, and whether the per-page set-up was sent.
  int32_t inGL2 = 0;
  int32_t setUp = 0;
  // A page transform was sent: the set-up sends no default scaling.
  int32_t transformSet = 0;

  // What the graphics state asks for.
  uint16_t rasterOperation = 0;
  int32_t patternTransparency = 0;  // 1 transparent, 0 opaque
  int32_t sourceTransparency = 0;
  // Per side, what the printer has not been told (bits above).
  uint32_t pclPending = 0;
  uint32_t gl2Pending = 0;
  // What the job's reset left that no command has stated: a new state is the printer's after
  // the reset.  A form feed keeps every transparency, so each later page starts with what the
  // page before it left (StartPage forgets none of them).
  GPcl5eResetTransparency resetLeft;
  // The side's fill last sent has white pixels (white, a grey or a pattern): those mark only
  // through an opaque pattern, or in GL/2 with the transparency mode off.
  int32_t pclFillHasWhite = 0;
  int32_t gl2FillHasWhite = 0;
  // The pen's screen (SV) or colour has white pixels: a grey, a pattern or white itself.
  int32_t gl2PenHasWhite = 0;

  int32_t clipMode = kClipWindowPage;
  GRect clip;
  int32_t clipModeSent = kClipWindowPage;

  uint32_t penBrushMask = 0;
  int32_t penPaintKind = kPaintColour;
  int32_t brushPaintKind = kPaintColour;
  uint8_t fillMode = 0;  // 0 even-odd, 1 non-zero winding
  int32_t penWidthSent = kGL2Unknown;
  int32_t dashed = 0;
  int32_t rotationSent = kGL2Unknown;
  GRealPoint pageScale{1, 1};
  uint8_t printModeSent = kPrintModeNone;
  uint8_t penNumberSent = kPenNumberUnknown;

  // Fill bookkeeping shared with the fill selection: the FT command last sent (0 after page
  // start) and whether the fill of the current paint was sent in each language.  Paint, print
  // mode and pattern-independence changes clear both flags.
  int32_t fillTypeSent = 0;
  int32_t gl2FillSent = 0;
  int32_t pclPatternSent = 0;

  // The polygon protocol, and the points of the last polygon drawn outside a path, which the
  // printer's polygon buffer still holds (valid while hasCachedPolygon is set).
  uint8_t polygonState = 0;
  int32_t hasCachedPolygon = 0;
  std::vector<GPoint16> cachedPolygon;

  // The per-page items forgotten at each page start: the PCL 5e page's state there is the job's
  // reset's (resetLeft) or what the pages before it left, less these.  The line type is not
  // among them: a form feed leaves the printer's LT as it was, and the set-up sends none, so the
  // dash flag goes on telling what the printer has until the job's reset.  Nor are the
  // transparencies, the logical operation or the pending bits: a form feed keeps the printer's.
  void StartPage() {
    penWidthSent = kGL2Unknown;
    rotationSent = kGL2Unknown;
    fillTypeSent = 0;
    printModeSent = kPrintModeNone;
  }
  void ClearFillSent() {
    gl2FillSent = 0;
    pclPatternSent = 0;
  }
  void DropCachedPolygon() {
    hasCachedPolygon = 0;
    cachedPolygon.clear();
  }
};

// The page transform as the shape, raster and text code use it: the scale, the rotation in
// degrees and the offset moved into the unrotated page.
struct GPcl5ePageTransform {
  GRealPoint scale{1, 1};
  int16_t rotation = 0;
  GPoint16 offset;
};
