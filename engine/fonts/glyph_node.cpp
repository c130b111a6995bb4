// Glyph cache nodes: merging, equality and persistence.
#include "engine/fonts/glyph_node.h"

#include "engine/core/byte_io.h"
#include "engine/fonts/glyph_rows.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

// Keeps the bytes of one cached glyph in memory the node owns and moves them in and out of streams
// and files. The base node holds two byte runs, each a pointer with a size, and a size above 0
// means the pointer is set. Bytes come in by construction, merging or restoring, and callers get
// views over them. The bitmap node stores its image as the base's glyph data and adds a placement
// and a width measured on demand. Save and restore run from the root class down to the derived
// one, so both must keep the same field order.
TRV_DEFINE_CLASS(GGlyphCacheNode, MPersistentObject);
TRV_DEFINE_CLASS(GBitmapGlyphCacheNode, GGlyphCacheNode);

namespace {

// Takes the buffer's bytes into the pair and deletes the buffer.
void TakeBuffer(GByteBuffer* buffer, uint8_t*& data, uint32_t& size) {
  if (!buffer) return;
  size = buffer->GetSize();
  data = size ? buffer->Detach() : nullptr;
  // Keeps the pair in step when Detach gives no pointer.
  if (!data) size = 0;
  delete buffer;
}

uint8_t* CopyBytes(const uint8_t* data, uint32_t size) {
  if (!data || size == 0) return nullptr;
  uint8_t* copy = new (std::nothrow) uint8_t[size];
  // When memory runs out the result is null, as for an empty run, and nothing is thrown.
  if (copy) std::memcpy(copy, data, size);
  return copy;
}

GByteBuffer* ViewOf(uint8_t* data, uint32_t size) {
  return data && size ? new (std::nothrow) GByteBuffer(data, size, 0) : nullptr;
}

template <class Stream>
bool ReadBytes(Stream& stream, uint8_t*& data, uint32_t& size) {
  uint32_t stored = 0;
  stream >> stored;
  if (rwFailed(stream) || !ReadOwnedByteRun(stream, stored, data)) return false;
  // A size is kept only beside a pointer, so later reads can go by the size alone.
  size = data ? stored : 0;
  return true;
}

}  // namespace

GGlyphCacheNode::GGlyphCacheNode(GByteBuffer* glyphData, GByteBuffer* outline) {
  TakeBuffer(glyphData, glyphData_, glyphDataSize_);
  TakeBuffer(outline, outline_, outlineSize_);
}

// Members are initialised in the order the header declares them, each array before its size, so
// each size can test whether its copy was made. Moving a size ahead of its array in the class
// would make it read an unset pointer.
GGlyphCacheNode::GGlyphCacheNode(const GGlyphCacheNode& other)
    : MPersistentObject(other),
      glyphData_(CopyBytes(other.glyphData_, other.glyphDataSize_)),
      glyphDataSize_(glyphData_ ? other.glyphDataSize_ : 0),
      outline_(CopyBytes(other.outline_, other.outlineSize_)),
      outlineSize_(outline_ ? other.outlineSize_ : 0) {}

GGlyphCacheNode::~GGlyphCacheNode() {
  delete[] glyphData_;
  delete[] outline_;
}

void GGlyphCacheNode::Merge(GGlyphCacheNode* other) {
  // Merging a node into itself must stop here, since the last step deletes the other node.
  if (!other || other == this) return;
  // The two runs are decided separately. A node with 40 glyph bytes and no outline, merged with
  // one of 60 and 200, keeps its 40 and takes the 200; the 60 go with the other node.
  if (glyphDataSize_ == 0 && other->glyphDataSize_ != 0) {
    delete[] glyphData_;
    // The exchange leaves null behind, so deleting the other node does not free the array just
    // taken.
    glyphData_ = std::exchange(other->glyphData_, nullptr);
    glyphDataSize_ = std::exchange(other->glyphDataSize_, 0);
  }
  if (outlineSize_ == 0 && other->outlineSize_ != 0) {
    delete[] outline_;
    outline_ = std::exchange(other->outline_, nullptr);
    outlineSize_ = std::exchange(other->outlineSize_, 0);
  }
  delete other;
}

GByteBuffer* GGlyphCacheNode::GetGlyphData() const { return ViewOf(glyphData_, glyphDataSize_); }
GByteBuffer* GGlyphCacheNode::GetOutline() const { return ViewOf(outline_, outlineSize_); }

bool GGlyphCacheNode::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The same class id is what makes the cast below valid.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GGlyphCacheNode& node = *static_cast<const GGlyphCacheNode*>(other);
  // Sizes are compared first, so memcmp stays inside both arrays and is not called on null
  // pointers for empty runs.
  return node.glyphDataSize_ == glyphDataSize_ &&
         (glyphDataSize_ == 0 || std::memcmp(node.glyphData_, glyphData_, glyphDataSize_) == 0);
}

RWspace GGlyphCacheNode::binaryStoreSize() const {
  // The 12 are the version and the two run sizes, 4 bytes each.
  return MPersistentObject::binaryStoreSize() + 12 + glyphDataSize_ + outlineSize_;
}

template <class Stream>
void GGlyphCacheNode::SaveFields(Stream& stream) const {
  stream << kVersion << glyphDataSize_;
  WriteByteRun(stream, glyphData_, glyphDataSize_);
  stream << outlineSize_;
  WriteByteRun(stream, outline_, outlineSize_);
}

template <class Stream>
void GGlyphCacheNode::RestoreFields(Stream& stream) {
  // A refused version leaves the bytes the node already held.
  if (!ReadVersion(stream, kVersion)) return;
  delete[] glyphData_;
  delete[] outline_;
  // The fields are emptied before reading, so a restore that fails midway leaves no pointer to a
  // freed array for the destructor.
  glyphData_ = outline_ = nullptr;
  glyphDataSize_ = outlineSize_ = 0;
  if (!ReadBytes(stream, glyphData_, glyphDataSize_)) return;
  (void)ReadBytes(stream, outline_, outlineSize_);  // a failure shows in the stream's state
}

void GGlyphCacheNode::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GGlyphCacheNode::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GGlyphCacheNode::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GGlyphCacheNode::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode(GByteBuffer* bitmap, const GGlyphPlacement& placement)
    : GGlyphCacheNode(bitmap, nullptr), placement_(placement) {}

int16_t GBitmapGlyphCacheNode::GetInkWidth() const {
  // A kept 0 counts as an answer too; only -1 leads to measuring.
  if (inkWidth_ >= 0) return inkWidth_;
  const uint8_t* image = GetGlyphBytes();
  const uint32_t size = GetGlyphDataSize();
  inkWidth_ = 0;
  if (image && size != 0 && placement_.rows > 0 && placement_.rowBits > 0) {
    // The width passed is 0, so the ink alone decides. The result never exceeds rowBits, itself an
    // int16_t, so the cast loses nothing.
    inkWidth_ = int16_t(glyph_rows::SendWidth(image, size, placement_.rowBits, placement_.rows, 0));
  }
  return inkWidth_;
}

void GBitmapGlyphCacheNode::Merge(GGlyphCacheNode* other) {
  inkWidth_ = -1;
  GGlyphCacheNode::Merge(other);
}

bool GBitmapGlyphCacheNode::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GGlyphCacheNode::IsEqualTo(other)) return false;
  // The kept ink width is not compared, since one node may have been measured and the other not.
  const GGlyphPlacement& p = static_cast<const GBitmapGlyphCacheNode*>(other)->placement_;
  return p.x == placement_.x && p.y == placement_.y && p.rowBits == placement_.rowBits && p.rows == placement_.rows;
}

// A 4-byte version and four 2-byte placement values.
RWspace GBitmapGlyphCacheNode::binaryStoreSize() const { return GGlyphCacheNode::binaryStoreSize() + 12; }

template <class Stream>
void GBitmapGlyphCacheNode::SaveFields(Stream& stream) const {
  // This part carries a version of its own behind the base's, but the constant is the one
  // inherited from the base class, so raising it changes both records.
  stream << kVersion << placement_.x << placement_.y << placement_.rowBits << placement_.rows;
}

template <class Stream>
void GBitmapGlyphCacheNode::RestoreFields(Stream& stream) {
  // Reset ahead of the version check, because the base part has already been restored and may have
  // replaced the image.
  inkWidth_ = -1;
  if (!ReadVersion(stream, kVersion)) return;
  stream >> placement_.x >> placement_.y >> placement_.rowBits >> placement_.rows;
}

void GBitmapGlyphCacheNode::saveGuts(RWvostream& stream) const {
  GGlyphCacheNode::saveGuts(stream);
  SaveFields(stream);
}

void GBitmapGlyphCacheNode::saveGuts(RWFile& file) const {
  GGlyphCacheNode::saveGuts(file);
  SaveFields(file);
}

void GBitmapGlyphCacheNode::restoreGuts(RWvistream& stream) {
  GGlyphCacheNode::restoreGuts(stream);
  RestoreFields(stream);
}

void GBitmapGlyphCacheNode::restoreGuts(RWFile& file) {
  GGlyphCacheNode::restoreGuts(file);
  RestoreFields(file);
}
