// Clip to the page.
#include "engine/graphics/clip_page.h"

#include "engine/core/command.h"
#include "engine/core/peripheral.h"
#include "engine/core/persistent.h"
#include "engine/graphics/clip_rectangle.h"

TRV_DEFINE_CLASS(GClipToPage, GClip);

bool ClipToPageArea(MPersistentObject& attributes, const GRect& area) {
  MPersistentObject* clip = attributes.RemoveDescendantByClassId(GClipToPageId);
  if (!clip) return false;
  DestroyIfUnreferenced(clip);
  attributes.AddChild(new GClipToSingleRectangle(area, kClipInside, kClipFillWinding, keys::bundle::kClip));
  return true;
}

GStatus GClipToPage::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToPage(this);
}

bool GClipToPage::GetBounds(GRect&) const { return false; }

RWspace GClipToPage::binaryStoreSize() const { return GClip::binaryStoreSize() + 4; }

void GClipToPage::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  stream << int32_t(1);
}

void GClipToPage::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  file << int32_t(1);
}

void GClipToPage::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GClipToPage::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
