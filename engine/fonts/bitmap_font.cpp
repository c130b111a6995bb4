// Bitmap fonts: the glyph request with its embolden rule, preparing glyphs with the revision
// they raise, taking over another copy's glyphs, equality and persistence.
#include "engine/fonts/bitmap_font.h"

#include "engine/fonts/restore_owned.h"
#include "engine/fonts/text_string.h"
#include "engine/services/osfactry.h"

#include <new>

namespace {

// Null when there is no OS-services factory; the methods that use manager_ test for null because
// of this.
GBitmapFontManager* NewManager() {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->CreateBitmapFontManager() : nullptr;
}

// The class factory builds through the default constructor, so a restored implementation has no
// manager until RestoreFields reads one.
RWCollectable* CreateBitmapFontImp() { return new GBitmapFontImp; }
RWClassRegistration bitmapFontImpRegistration(CreateBitmapFontImp, GBitmapFontImpId, "GBitmapFontImp");

// The first printable code and the last of a single-byte font.
constexpr uint16_t kFirstPreparedCode = 32;
// PrepareCodes counts up to this value inclusively in a uint16_t; at 65535 the counter would wrap
// to 0 and the loop would never end.
constexpr uint16_t kLastPreparedCode = 255;

}  // namespace

TRV_DEFINE_CLASS(GBitmapFont, GFont);

GBitmapFontImp::GBitmapFontImp() = default;

GBitmapFontImp::GBitmapFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec)
    : GFontImp(source, info, spec), manager_(NewManager()) {}

GBitmapFontImp::~GBitmapFontImp() { delete manager_; }

RWCollectable* GBitmapFontImp::newSpecies() const { return new GBitmapFontImp; }

// Only the root part is assigned, so the copy starts with a null manager_. Sharing the pointer
// would make both destructors delete the same manager.
RWCollectable* GBitmapFontImp::copy() const {
  GBitmapFontImp* copy = new GBitmapFontImp;
  copy->MPersistentObject::operator=(*this);
  return copy;
}

RWClassID GBitmapFontImp::isA() const { return GBitmapFontImpId; }

bool GBitmapFontImp::IsKindOf(RWClassID id) const { return id == GBitmapFontImpId || GFontImp::IsKindOf(id); }

void GBitmapFontImp::Adopt(GFontImp* other) {
  GBitmapFontImp* donor = DynCast<GBitmapFontImp>(other);
  // The self test matters: without it the manager would be deleted and then set to null through
  // the donor.
  if (!donor || donor == this) return;
  delete manager_;
  manager_ = donor->manager_;
  // Ownership has moved, so the donor must forget the pointer or its destructor would delete the
  // manager a second time. A donor that had no manager leaves this font without one too.
  donor->manager_ = nullptr;
}

// Collects the font's own fields, so that drawing a glyph and preparing it ask the manager for the
// same image. The placement and buffer may be null here, because PrefetchGlyph puts its own in
// their place.
GGlyphBitmapRequest GBitmapFontImp::Request(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                            GByteBuffer** buffer) const {
  GGlyphBitmapRequest request;
  request.fontSource = GetFontSource();
  request.glyph = code;
  request.cacheFlag = cacheFlag;
  request.escapement = GetBaselineAngle();
  request.boldBase = GetHeight();
  request.xFactor = GetScaleX();
  request.yFactor = GetScaleY();
  request.placement = placement;
  request.buffer = buffer;
  // Simulated bold: the face is lighter than the realisation asked for.
  request.embolden = GetSpecWeight() > GetWeight() ? 1 : 0;
  return request;
}

uint32_t GBitmapFontImp::GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                        GByteBuffer** buffer) {
  const GGlyphBitmapRequest request = Request(code, cacheFlag, placement, buffer);
  // Even without a manager the caller gets a zeroed placement and an empty buffer to delete, not
  // untouched output values.
  if (!manager_) return GBitmapFontManager::EmptyAnswer(request);
  return manager_->GetGlyphBitmap(request);
}

int32_t GBitmapFontImp::GetGlyphPlacement(uint16_t code, GGlyphBitmapPlacement* placement) {
  // Unlike GetGlyphBitmap, this leaves the placement as the caller set it when there is no
  // manager.
  if (!manager_) return 0;
  return manager_->GetGlyphPlacement(GetFontSource(), code, GetBaselineAngle(), placement);
}

// The answer of the prefetch says nothing about success, so the cached glyph count is compared
// before and after. A glyph that is already cached, or could not be rendered, leaves the count and
// so the revision alone. The encoding is not used.
int32_t GBitmapFontImp::PrepareGlyph(uint16_t code, int32_t) {
  if (!manager_) return 1;
  const uint32_t before = manager_->GetCachedGlyphCount();
  (void)manager_->PrefetchGlyph(Request(code, 1, nullptr, nullptr));  // answers 1
  // More glyphs tell this copy of the font from an older saved one.
  if (manager_->GetCachedGlyphCount() > before) NextRevision();
  return 1;
}

int32_t GBitmapFontImp::PrepareCodes(int32_t mode, int32_t encoding) {
  // Only the lowest bit counts: mode 2 does nothing and answers 1, mode 3 prepares the codes.
  if (!(mode & 1)) return 1;
  for (uint16_t code = kFirstPreparedCode; code <= kLastPreparedCode; ++code) {
    if (!PrepareGlyph(code, encoding)) return 0;
  }
  return 1;
}

int32_t GBitmapFontImp::PrepareText(const GTextString& text, int32_t mode) {
  if (!(mode & 1)) return 1;
  const uint16_t length = text.GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    // The text's own encoding goes with each code. PrepareGlyph is virtual, so a derived font may
    // answer 0 and end the loop early.
    if (!PrepareGlyph(text.GetCode(i), text.GetEncoding())) return 0;
  }
  return 1;
}

bool GBitmapFontImp::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // Both objects must be of exactly the same class, not merely related ones; this is also what
  // makes the static_cast below valid.
  if (!other || other->isA() != isA() || !GFontImp::IsEqualTo(other)) return false;
  const GBitmapFontManager* manager = static_cast<const GBitmapFontImp*>(other)->manager_;
  // Covers two fonts without a manager. If only one of them has a manager, the next line makes
  // them unequal.
  if (manager_ == manager) return true;
  return manager_ && manager && manager_->IsEqualTo(manager);
}

// The 4 bytes are the version number. The sum has to follow what SaveFields writes after the base
// part.
RWspace GBitmapFontImp::binaryStoreSize() const { return GFontImp::binaryStoreSize() + 4 + rwStoreSize(manager_); }

// The version goes first, so that RestoreFields can decide whether to read the manager at all.
template <class Stream>
void GBitmapFontImp::SaveFields(Stream& stream) const {
  stream << kVersion;
  rwSaveObject(stream, manager_);
}

template <class Stream>
void GBitmapFontImp::RestoreFields(Stream& stream) {
  // With another version or a failed stream no manager is read, and the old one is still deleted.
  // The font then has no manager and gives empty answers instead of glyphs from before the
  // restore.
  const bool ownVersion = ReadVersion(stream, kVersion);
  GBitmapFontManager* manager =
      ownVersion && !rwFailed(stream) ? RestoreOwnedObject<GBitmapFontManager>(stream) : nullptr;
  delete manager_;
  manager_ = manager;
}

// The base part is written before the fields of this class, and both restoreGuts methods read in
// that same order.
void GBitmapFontImp::saveGuts(RWvostream& stream) const {
  GFontImp::saveGuts(stream);
  SaveFields(stream);
}

void GBitmapFontImp::saveGuts(RWFile& file) const {
  GFontImp::saveGuts(file);
  SaveFields(file);
}

void GBitmapFontImp::restoreGuts(RWvistream& stream) {
  GFontImp::restoreGuts(stream);
  RestoreFields(stream);
}

void GBitmapFontImp::restoreGuts(RWFile& file) {
  GFontImp::restoreGuts(file);
  RestoreFields(file);
}

// The allocation may give null, in which case the font is built without an implementation. The
// methods below check for that on each call.
GBitmapFont::GBitmapFont(const GFontConstructionRecord& record)
    : GFont(new (std::nothrow) GBitmapFontImp(record.fontSource, record.info, record.spec), record.device) {}

int16_t GBitmapFont::GetFontKind() const { return GetImplementation() ? GetImplementation()->GetFontKind() : 0; }

// Validity comes down to having an implementation: a GBitmapFontImp answers 1, and a font without
// any answers 0.
int32_t GBitmapFont::IsValid() const { return GetImplementation() ? GetImplementation()->IsValid() : 0; }

// An implementation of another kind is treated like a missing one. The request then carries just
// the two output pointers, since EmptyAnswer reads nothing else.
uint32_t GBitmapFont::GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                     GByteBuffer** buffer) {
  GBitmapFontImp* implementation = DynCast<GBitmapFontImp>(GetImplementation());
  if (implementation) return implementation->GetGlyphBitmap(code, cacheFlag, placement, buffer);
  GGlyphBitmapRequest request;
  request.placement = placement;
  request.buffer = buffer;
  return GBitmapFontManager::EmptyAnswer(request);
}

// When the answer is 0 for want of a bitmap implementation, the placement has not been written.
int32_t GBitmapFont::GetGlyphPlacement(uint16_t code, GGlyphBitmapPlacement* placement) {
  GBitmapFontImp* implementation = DynCast<GBitmapFontImp>(GetImplementation());
  return implementation ? implementation->GetGlyphPlacement(code, placement) : 0;
}

int16_t GBitmapFont::GetCachedInkWidth(uint16_t code) const {
  const GBitmapFontImp* implementation = DynCast<GBitmapFontImp>(GetImplementation());
  return implementation ? implementation->GetCachedInkWidth(code) : -1;
}

// This class adds only its 4-byte version to what GFont stores.
RWspace GBitmapFont::binaryStoreSize() const { return GFont::binaryStoreSize() + 4; }

void GBitmapFont::saveGuts(RWvostream& stream) const {
  GFont::saveGuts(stream);
  stream << kVersion;
}

void GBitmapFont::saveGuts(RWFile& file) const {
  GFont::saveGuts(file);
  file << kVersion;
}

// The version must still be read although its value is ignored, because the stream has to stand
// behind it for whatever comes next.
void GBitmapFont::restoreGuts(RWvistream& stream) {
  GFont::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GBitmapFont::restoreGuts(RWFile& file) {
  GFont::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
