// Source pixels laid straight into a packed row of the target's format, for the transfers that
// need no colour work on each pixel: a source in the target's own format and colours (a band's
// stencil, a band copied to another of its kind) is copied by bytes, or by bits with a shift, and
// a one-bit source is turned into the target's two colours eight pixels at a time.  Text on a
// scaled page is a stencil stretched and then blitted for every string: done pixel by pixel,
// with a colour look-up and a format switch on each, these two transfers were most of the page.
#pragma once

#include "os/win32k/eng_raster.h"

namespace engrast {

class PackedSource {
 public:
  // The source's pixels mapped by colours into targetBpp.  Usable() tells whether this source
  // can be laid here; when not, the caller maps pixel by pixel as before.
  PackedSource(ULONG sourceBpp, ULONG targetBpp, const ColourMap& colours);
  bool Usable() const { return way_ != Way::None; }
  // Lays n pixels of a source row from column sx on into row from pixel x0 on (the row laid
  // out as the target's: pixel x at bit x * targetBpp).  Bits of row outside the n pixels may
  // change.
  void Lay(const BYTE* source, LONG sx, BYTE* row, LONG x0, LONG n) const;
  // As Lay, pixel i taken from source column columns[i] (a stretch's column map).
  void Gather(const BYTE* source, const LONG* columns, BYTE* row, LONG x0, LONG n) const;

 private:
  enum class Way {
    None,
    Same,        // the target's format and colours: bytes or bits copied
    BitToBit,    // one bit to one bit through a translation: bits copied, then mapped a byte at a time
    BitToByte,   // one bit to an 8-bit target, two colours
    BitToBytes,  // one bit to a 16-, 24- or 32-bit target, two colours
  };
  Way way_ = Way::None;
  ULONG bpp_ = 0;      // the target's bits a pixel
  ULONG colour0_ = 0;  // a one-bit source's two colours in the target's values
  ULONG colour1_ = 0;
};

}  // namespace engrast
