// Text over the raster bands of "Send Graphics as Raster".  GDI draws a banded page once per
// band, each time in the band's coordinates; the text is sent on one of those rounds and the
// raster of every band it crosses is sent under it before.
#include "winnt/ddi_draw_text_bands.h"

#include <algorithm>
#include <vector>

#include "os/win32k/eng_font_objects.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_band.h"
#include "winnt/ddi_entry.h"
#include "winnt/device_nt.h"
#include "winnt/text_ink_box.h"

namespace {

constexpr ROP4 kPatternCopy = 0xF0F0;

bool IsEndOfExtras(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

void Include(RECTL* into, const RECTL& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (into->left >= into->right || into->top >= into->bottom) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// The part of the box within the clip.
RECTL WithinClip(RECTL reach, const CLIPOBJ* pco) {
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    reach.left = std::max(reach.left, pco->rclBounds.left);
    reach.top = std::max(reach.top, pco->rclBounds.top);
    reach.right = std::min(reach.right, pco->rclBounds.right);
    reach.bottom = std::min(reach.bottom, pco->rclBounds.bottom);
  }
  return reach;
}

// The string, its bars and the device's clips moved by the band's origin while it lives.
class MovedText {
 public:
  MovedText(GDeviceNT& device, STROBJ* pstro, RECTL* prclExtra, POINTL shift)
      : device_(device), string_(pstro), shift_(shift) {
    device_.SetClipShift(shift);
    if (pstro) {
      savedBox_ = pstro->rclBkGround;
      pstro->rclBkGround = Moved(savedBox_);
      if (pstro->pgp == nullptr) {
        // Positions the engine enumerates are held here, moved, for the call.
        STROBJ_vEnumStart(pstro);
        BOOL more = TRUE;
        while (more && enumerated_.size() < pstro->cGlyphs) {
          ULONG count = 0;
          GLYPHPOS* run = nullptr;
          more = STROBJ_bEnum(pstro, &count, &run);
          if (run == nullptr) break;
          enumerated_.insert(enumerated_.end(), run, run + count);
        }
        enumerated_.resize(std::min<size_t>(enumerated_.size(), pstro->cGlyphs));
        for (GLYPHPOS& g : enumerated_) g.ptl = MovedPoint(g.ptl);
        if (enumerated_.size() == pstro->cGlyphs) {
          pstro->pgp = enumerated_.data();
          borrowed_ = true;
        }
      } else {
        for (ULONG i = 0; i < pstro->cGlyphs; ++i) pstro->pgp[i].ptl = MovedPoint(pstro->pgp[i].ptl);
        movedInPlace_ = true;
      }
    }
    for (const RECTL* r = prclExtra; r != nullptr && !IsEndOfExtras(*r); ++r) extras_.push_back(Moved(*r));
    if (prclExtra) extras_.push_back(RECTL{0, 0, 0, 0});
  }
  ~MovedText() {
    device_.SetClipShift(POINTL{0, 0});
    if (!string_) return;
    string_->rclBkGround = savedBox_;
    if (borrowed_) {
      string_->pgp = nullptr;
      STROBJ_vEnumStart(string_);
    }
    if (movedInPlace_) {
      const POINTL back = {-shift_.x, -shift_.y};
      for (ULONG i = 0; i < string_->cGlyphs; ++i) {
        string_->pgp[i].ptl = {string_->pgp[i].ptl.x + back.x, string_->pgp[i].ptl.y + back.y};
      }
    }
  }
  MovedText(const MovedText&) = delete;
  MovedText& operator=(const MovedText&) = delete;
  // The string could not be moved (its positions were not all enumerated).
  bool Failed() const { return string_ && !borrowed_ && !movedInPlace_; }
  RECTL* Extras() { return extras_.empty() ? nullptr : extras_.data(); }

 private:
  POINTL MovedPoint(POINTL p) const { return POINTL{p.x + shift_.x, p.y + shift_.y}; }
  RECTL Moved(const RECTL& r) const {
    return RECTL{r.left + shift_.x, r.top + shift_.y, r.right + shift_.x, r.bottom + shift_.y};
  }

  GDeviceNT& device_;
  STROBJ* string_;
  POINTL shift_;
  RECTL savedBox_ = {0, 0, 0, 0};
  std::vector<GLYPHPOS> enumerated_;
  std::vector<RECTL> extras_;
  bool borrowed_ = false;
  bool movedInPlace_ = false;
};

}  // namespace

BOOL TextOutOverBands(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                      RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  GBandManagerNT& bands = device.GetBandManager();
  bands.EndCall();
  const uint32_t text = bands.NextTextCall();
  // The opaque box lies under the text: it is raster like the page's other fills, painted once
  // into every band that holds it (sent with the text too, a band's grey ANDed over it would
  // darken it).
  if (prclOpaque != nullptr && pboOpaque != nullptr &&
      !DrvBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg, kPatternCopy)) {
    return FALSE;
  }
  RECTL reach = StringInkBox(pstro, pfo, prclExtra);
  if (prclOpaque) Include(&reach, *prclOpaque);
  const bool kept = bands.KeepsTextOf(reach);
  reach = WithinClip(reach, pco);
  // Text over text kept before it covers that one as any later drawing does.
  bands.CoverTexts(reach);
  if (!kept) {
    // Beyond what a page keeps of its texts: the text is drawn into the band with the page's
    // other drawings, as the raster modes print it.
    TextBlackScope black(device.IsTextBlack(), pboFore);
    return TextOutInBand(device, bands.GetBandSurface(), pstro, pfo, pco, prclExtra, nullptr, pboFore, pboOpaque,
                         pptlOrg, mix);
  }
  bands.KeepTextBox(reach, text, [&] {
    TextBlackScope black(device.IsTextBlack(), pboFore);
    return TextOutInBand(device, bands.GetBandSurface(), pstro, pfo, pco, prclExtra, nullptr, pboFore, pboOpaque,
                         pptlOrg, mix) != FALSE;
  });
  if (!bands.HoldsLastRowOf(reach)) return TRUE;
  const POINTL origin = bands.GetBandOrigin();
  bool sent = false;
  if (origin.x == 0 && origin.y == 0) {
    sent = device.TextOut(pso, pstro, pfo, pco, prclExtra, nullptr, pboFore, pboOpaque, pptlOrg, mix) > 0;
  } else {
    MovedText moved(device, pstro, prclExtra, origin);
    if (moved.Failed()) return FALSE;
    sent = device.TextOut(pso, pstro, pfo, pco, moved.Extras(), nullptr, pboFore, pboOpaque, pptlOrg, mix) > 0;
  }
  if (sent) bands.SendHeldParts(text);
  return sent ? TRUE : FALSE;
}
