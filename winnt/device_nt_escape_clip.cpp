// The PostScript path escapes' clip on banded pages.  The path the escapes bracket is made of
// GDI's drawing calls in the coordinates GDI draws the band with; the device sends it as the
// clip of what it draws itself, and the band manager keeps what GDI draws into the band to it.
#include <new>
#include <vector>

#include "engine/graphics/clip_path.h"
#include "engine/graphics/path_cut.h"
#include "engine/graphics/path_graphic.h"
#include "winnt/band_manager_nt.h"
#include "winnt/band_path_region.h"
#include "winnt/device_nt.h"

GClip* GDeviceNT::CopyEscapeClip(GClip& escapeClip) {
  auto* pathClip = DynCast<GClipToPath>(&escapeClip);
  if (pathClip && pathClip->GetPath() && (clipShift_.x != 0 || clipShift_.y != 0)) {
    // Text a later band sends is moved onto the page by the band's origin, and so is its clip.
    if (GPathGraphic* moved = MovedPath(*pathClip->GetPath(), clipShift_.x, clipShift_.y)) {
      GClip* clip = new (std::nothrow)
          GClipToPath(moved, escapeClip.GetClipRegion(), escapeClip.GetFillRule(), escapeClip.GetKey());
      if (!clip) delete moved;
      return clip;
    }
  }
  MPersistentObject* copy = escapeClip.DeepCopy();
  GClip* clip = DynCast<GClip>(copy);
  if (!clip) delete copy;
  return clip;
}

void GDeviceNT::UpdateBandEscapeClip() {
  if (!IsBanding(0)) return;
  GBandManagerNT& bands = GetBandManager();
  // Without a clip path (none set, or the page's) the band keeps to GDI's clip alone.
  auto* clip = DynCast<GClipToPath>(GetClipAttribute());
  std::vector<PathFigure> figures;
  if (!clip || (clip->GetPath() && !FlattenPath(*clip->GetPath(), &figures))) {
    bands.ClearFurtherClip();
    return;
  }
  try {
    bands.SetFurtherClip(BandPathRegion(figures, bands.GetScaleX().ToFloat(), bands.GetScaleY().ToFloat(),
                                        clip->GetFillRule() == kClipFillWinding, clip->GetClipRegion() == kClipOutside,
                                        bands.GetBandRect()));
  } catch (const std::bad_alloc&) {
    // Without room for the rectangles nothing is drawn rather than drawn past the clip.
    bands.SetFurtherClip({});
  }
}
