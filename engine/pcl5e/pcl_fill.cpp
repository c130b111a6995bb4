// The PCL 5e generator's paints and fills: colour and raster paints of pens and brushes become
// GL/2 shading and pen colours, PCL solid fills, or user-defined patterns; the fill selection
// every shape and raster transfer runs sends only what changed since the last one.
#include "engine/graphics/color_paint.h"
#include "engine/graphics/raster_paint.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_pattern.h"
#include "engine/pcl5e/pcl_raster.h"

namespace {

// Variables a template does not read.
enum : int32_t { kUnused = 0 };

// The default is black, which colourOf relies on for a paint without a usable colour.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  bool IsBlack() const { return red == 0 && green == 0 && blue == 0; }
  bool IsWhite() const { return red == 255 && green == 255 && blue == 255; }
};

// The paint's colour; a paint without an RGB colour draws black.
Rgb colourOf(const GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  return colour ? Rgb{colour->GetRed(), colour->GetGreen(), colour->GetBlue()} : Rgb{};
}

// The plain kind makes SelectPaint and SelectRasterPaint switch pattern transparency off; a
// missing paint counts as plain.
int32_t rasterKind(GRasterPaint* paint) {
  return paint && paint->GetCombinedValue() != 0 ? kPaintRaster : kPaintRasterPlain;
}

}  // namespace

// Forgets what was sent, so colours are not taken as still in force. With the brush paint gone,
// SelectFill falls back on brushColourSent_.
void GPcl5e::ResetFillPageState() {
  penColourSent_ = GPcl5eColourSent();
  brushColourSent_ = GPcl5eColourSent();
  brushColourPaint_.reset();
}

void GPcl5e::SelectPen(uint8_t pen) {
  if (pen == gl2_.penNumberSent) return;
  EnterGL2(0);
  gl2_.penNumberSent = pen;
  // The letter in a template names the variable's place in the list, so %fE reads the fifth and
  // four unused ones have to stand before it.
  writer_.Template("SP%fE%A0", {kUnused, kUnused, kUnused, kUnused, pen});
}

// FT is left open after the type, so a caller can add parameters directly behind it, as
// SelectPatternFill does with its comma and pattern id.
void GPcl5e::SetFillType(int32_t type) {
  if (type == gl2_.fillTypeSent) return;
  EnterGL2(0);
  gl2_.fillTypeSent = type;
  writer_.Template("FT%fE%A0", {kUnused, kUnused, kUnused, kUnused, type});
}

void GPcl5e::SetPatternIndependent(int32_t flag) {
  if (flag == patternIndependent_) return;
  patternIndependent_ = flag;
  // The flag decides whether SelectFill uses the paint or black, so a fill sent under the old flag
  // no longer counts.
  gl2_.ClearFillSent();
}

// On a monochrome printer black and white become plain shading and other colours a shade pattern;
// otherwise the colour is given to pen 1.
GStatus GPcl5e::SetPenColorPaint(GColorPaint* paint) {
  gl2_.penPaintKind = kPaintColour;
  gl2_.ClearFillSent();
  Rgb c = colourOf(paint);
  if (colourMode_ == kPclColourMonochrome) {
    gl2_.gl2PenHasWhite = c.IsBlack() ? 0 : 1;
    if (c.IsBlack() || c.IsWhite()) {
      EnterGL2(0);
      writer_.Template("SV1,%fA%A0", {c.IsBlack() ? kGL2ShadingBlack : kGL2ShadingWhite});
      return kStatusOk;
    }
    // The pattern goes out in PCL before the pen takes it in GL/2.
    const int16_t id = patternCache_ ? patternCache_->ShadePattern(c.red, c.green, c.blue) : 0;
    EnterGL2(0);
    writer_.Template("SV22,%fA%A0", {id});
    return kStatusOk;
  }
  gl2_.gl2PenHasWhite = c.IsWhite() ? 1 : 0;
  // Mode 1 is kept for black and white only if it is already in force: black after mode 2 stays in
  // mode 2, and a mid grey takes 2 unless sameRendering_ is set.
  const uint8_t mode = sameRendering_ || ((c.IsBlack() || c.IsWhite()) && gl2_.printModeSent == 1) ? 1 : 2;
  // A colour sent under another print mode does not count as in force, so it is marked unknown
  // before the comparison below.
  if (mode != penColourSent_.printMode) penColourSent_.known = false;
  SetPrintMode(mode);
  EnterGL2(0);
  SelectPen(1);
  // The conversion comes before the comparison because penColourSent_ holds the converted values.
  if (colourMode_ == kPclColourGrey) c.red = c.green = c.blue = GetGreyConverter()(c.red, c.green, c.blue);
  if (!penColourSent_.Holds(c.red, c.green, c.blue)) {
    writer_.Template("PC%fD%A0,%fA%A0,%fB%A0,%fC%A0", {c.red, c.green, c.blue, 1});
    penColourSent_ = GPcl5eColourSent{c.red, c.green, c.blue, gl2_.printModeSent, true};
  }
  gl2_.ClearFillSent();
  return kStatusOk;
}

GStatus GPcl5e::SetPenRasterPaint(GRasterPaint* paint) {
  gl2_.penPaintKind = rasterKind(paint);
  // A raster may contain white dots, so the pen is taken to have white without looking at the
  // image.
  gl2_.gl2PenHasWhite = 1;
  gl2_.ClearFillSent();
  if (!patternCache_) return kStatusOk;
  // The pattern is fetched before GL/2 is entered, as its download is PCL.
  const int16_t id = patternCache_->RasterPattern(paint);
  EnterGL2(0);
  writer_.Template("SV22,%fA%A0", {id});
  // Pen and brush share this id: SelectFill uses the raster paint that was set last.
  userPatternId_ = id;
  return kStatusOk;
}

// Nothing is sent here. The generator keeps its own copy of the paint, and SelectFill reads the
// colour from it when a shape needs it.
GStatus GPcl5e::SetBrushColorPaint(GColorPaint* paint) {
  gl2_.brushPaintKind = kPaintColour;
  gl2_.ClearFillSent();
  brushColourPaint_.reset(paint ? new GColorPaint(*paint) : nullptr);
  return kStatusOk;
}

GStatus GPcl5e::SetBrushRasterPaint(GRasterPaint* paint) {
  gl2_.brushPaintKind = rasterKind(paint);
  gl2_.ClearFillSent();
  if (patternCache_) userPatternId_ = patternCache_->RasterPattern(paint);
  return kStatusOk;
}

// Selects the fill first and then the transparency; a solid colour or plain raster gets 0 whatever
// transparency is set.
void GPcl5e::SelectPaint(int32_t kind, int32_t role) {
  SelectFill(kind, role, 0);
  TrustPatternTransparency(role == kPaintRolePen);
  SetPatternTransparency(kind == kPaintColour || kind == kPaintRasterPlain ? 0 : gl2_.patternTransparency);
}

// As SelectPaint, but the 1 tells SelectColourFill to put the print mode back after sending a
// colour.
void GPcl5e::SelectRasterPaint(int32_t kind, int32_t role) {
  SelectFill(kind, role, 1);
  TrustPatternTransparency();
  SetPatternTransparency(kind == kPaintColour || kind == kPaintRasterPlain ? 0 : gl2_.patternTransparency);
}

// GL/2 and PCL each keep their own sent flag, so a pattern selected in one language is still sent
// when the other needs it.
void GPcl5e::SelectPatternFill(int16_t id) {
  if (gl2_.inGL2) {
    if (gl2_.gl2FillSent) return;
    gl2_.fillTypeSent = 0;  // FT goes out with the pattern id behind it
    SetFillType(kGL2FillUserPattern);
    writer_.Template(",%fA%A0CF2", {id});
    gl2_.gl2FillSent = 1;
    gl2_.gl2FillHasWhite = 1;
    return;
  }
  if (gl2_.pclPatternSent) return;
  writer_.Template("#1B*c%fA%A0G#1B*v4T", {id});
  gl2_.pclPatternSent = 1;
  gl2_.pclFillHasWhite = 1;
}

void GPcl5e::SelectMonochromeFill(uint8_t red, uint8_t green, uint8_t blue) {
  const Rgb c{red, green, blue};
  if (!c.IsBlack() && !c.IsWhite()) {
    // The shade pattern is downloaded in PCL; the language in force comes back afterwards.
    const int16_t id = patternCache_ ? patternCache_->ShadePattern(red, green, blue) : 0;
    if (id) SelectPatternFill(id);
    return;
  }
  if (gl2_.inGL2) {
    if (gl2_.gl2FillSent) return;
    // Clearing the type makes SetFillType write FT even when shading is already in force, since
    // the shading level has to follow it.
    gl2_.fillTypeSent = 0;
    SetFillType(kGL2FillShading);
    writer_.Template(",%fA%A0CF2", {c.IsBlack() ? kGL2ShadingBlack : kGL2ShadingWhite});
    gl2_.gl2FillSent = 1;
    gl2_.gl2FillHasWhite = c.IsBlack() ? 0 : 1;
    return;
  }
  if (gl2_.pclPatternSent) return;
  // In PCL pattern type 0 is solid black and type 1 solid white.
  writer_.Template(c.IsBlack() ? "#1B*v0T" : "#1B*v1T");
  gl2_.pclPatternSent = 1;
  gl2_.pclFillHasWhite = c.IsBlack() ? 0 : 1;
}

// Raster paints go out as the current user pattern. Colours, and any kind while the pattern is
// ignored, go on to the monochrome or colour path below.
void GPcl5e::SelectFill(int32_t kind, int32_t role, int32_t rasterUse) {
  if (kind != kPaintColour && !patternIndependent_) {
    if (kind == kPaintRasterNoCache || !patternCache_) return;
    SetPrintMode(patternCache_->GetPrintMode(userPatternId_));
    if (gl2_.penNumberSent != 0) {
      // No command goes out for this; it makes a later SelectPen(1) write SP again.
      gl2_.penNumberSent = 0;
      gl2_.ClearFillSent();
    }
    SelectPatternFill(userPatternId_);
    return;
  }
  // A raster operation that ignores the pattern fills black.
  GPcl5eColourSent colour;
  if (!patternIndependent_) {
    if (brushColourPaint_) {
      const Rgb c = colourOf(brushColourPaint_.get());
      colour.red = c.red;
      colour.green = c.green;
      colour.blue = c.blue;
    } else {
      colour = brushColourSent_;
    }
  }
  if (colourMode_ == kPclColourMonochrome) {
    SelectMonochromeFill(colour.red, colour.green, colour.blue);
    return;
  }
  SelectColourFill(role, rasterUse, colour);
}

void GPcl5e::SelectColourFill(int32_t role, int32_t rasterUse, GPcl5eColourSent c) {
  const bool inGL2 = gl2_.inGL2 != 0;
  const bool blackOrWhite = Rgb{c.red, c.green, c.blue}.IsBlack() || Rgb{c.red, c.green, c.blue}.IsWhite();
  uint8_t wanted = 1;
  // Mode 2 is only ever wanted in GL/2; PCL fills take mode 1 for every colour.
  if (inGL2 && !(sameRendering_ || (blackOrWhite && gl2_.printModeSent == 1))) wanted = 2;
  GPcl5eColourSent& sent = role == kPaintRolePen ? penColourSent_ : brushColourSent_;
  bool resend = false;
  if (sent.printMode != wanted) {
    if (role == kPaintRolePen) {
      // The colour passed in is the brush's, so a pen whose print mode changed is sent again with
      // its own last colour.
      c = penColourSent_;
      resend = true;
    } else {
      brushColourSent_.known = false;
    }
    gl2_.ClearFillSent();
  }
  if (colourMode_ == kPclColourGrey) c.red = c.green = c.blue = GetGreyConverter()(c.red, c.green, c.blue);
  if (role != kPaintRolePen) {
    const int32_t fillSent = inGL2 ? gl2_.gl2FillSent : gl2_.pclPatternSent;
    // The same colour still goes out again once the fill flag has been cleared, because something
    // else may have been selected since.
    resend = !brushColourSent_.Holds(c.red, c.green, c.blue) || !fillSent;
  }
  const uint8_t before = gl2_.printModeSent;
  // A raster transfer with nothing to send leaves the print mode alone.
  if (!rasterUse || resend) SetPrintMode(wanted);
  // The print mode may have cleared the fill flags; what is sent below follows them.
  if (inGL2) {
    SetFillType(kGL2FillSolid);
    SelectPen(uint8_t(role));
    if (!gl2_.gl2FillSent) {
      if (resend) {
        writer_.Template("PC%fD%A0,%fA%A0,%fB%A0,%fC%A0", {c.red, c.green, c.blue, role});
        if (role == kPaintRolePen && gl2_.penWidthSent != kGL2Unknown) {
          // The pen goes out whole again: its width follows its colour.
          const int32_t width = gl2_.penWidthSent;
          // The width is saved first and then marked unknown, so that SetPenWidth does not take it
          // as already sent.
          gl2_.penWidthSent = kGL2Unknown;
          SetPenWidth(width);
        }
      }
      gl2_.gl2FillSent = 1;
      gl2_.gl2FillHasWhite = Rgb{c.red, c.green, c.blue}.IsWhite() ? 1 : 0;
    }
  } else if (!gl2_.pclPatternSent) {
    if (resend)
      writer_.Template("#1B*v0T#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I#1B*v%fD%A0S", {c.red, c.green, c.blue, role});
    gl2_.pclPatternSent = 1;
    gl2_.pclFillHasWhite = Rgb{c.red, c.green, c.blue}.IsWhite() ? 1 : 0;
  }
  if (!resend) return;
  // The record has to be made before the mode is restored below, as it stores the print mode the
  // colour was sent under.
  sent = GPcl5eColourSent{c.red, c.green, c.blue, gl2_.printModeSent, true};
  if (rasterUse) SetPrintMode(before);
}
