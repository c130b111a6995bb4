// One cached glyph: its TrueType glyph program and outline, or, for the bitmap font manager,
// its bitmap and the four values that place it.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/core/persistent.h"

constexpr RWClassID GGlyphCacheNodeId = 870;
constexpr RWClassID GBitmapGlyphCacheNodeId = 871;

class GGlyphCacheNode : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GGlyphCacheNode);
  static constexpr int32_t kVersion = 1;

  GGlyphCacheNode() = default;
  // Takes each buffer's bytes (either may be null) and deletes the buffers.
  GGlyphCacheNode(GByteBuffer* glyphData, GByteBuffer* outline);
  GGlyphCacheNode(const GGlyphCacheNode& other);
  GGlyphCacheNode& operator=(const GGlyphCacheNode&) = delete;
  ~GGlyphCacheNode() override;

  // Takes from the other node what this one lacks, then deletes the other node.
  virtual void Merge(GGlyphCacheNode* other);
  // New buffers over the bytes (valid while the node holds them), or null when there are none.
  virtual GByteBuffer* GetGlyphData() const;
  virtual uint32_t GetGlyphDataSize() const { return glyphDataSize_; }
  virtual GByteBuffer* GetOutline() const;
  virtual uint32_t GetOutlineSize() const { return outlineSize_; }
  // The cached program's bytes themselves (GetGlyphDataSize of them), or null.
  const uint8_t* GetGlyphBytes() const { return glyphData_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint8_t* glyphData_ = nullptr;  // from new uint8_t[]
  uint32_t glyphDataSize_ = 0;
  uint8_t* outline_ = nullptr;
  uint32_t outlineSize_ = 0;
};

// Where a glyph bitmap goes: offsets from the glyph origin, the row width in bits (a multiple
// of 32) and the number of rows.
struct GGlyphPlacement {
  int16_t x = 0;
  int16_t y = 0;
  int16_t rowBits = 0;
  int16_t rows = 0;
};

class GBitmapGlyphCacheNode : public GGlyphCacheNode {
 public:
  TRV_DECLARE_CLASS(GBitmapGlyphCacheNode);

  GBitmapGlyphCacheNode() = default;
  // The bitmap becomes the node's glyph data; there is no outline.
  GBitmapGlyphCacheNode(GByteBuffer* bitmap, const GGlyphPlacement& placement);
  GBitmapGlyphCacheNode(const GBitmapGlyphCacheNode& other) = default;

  void GetPlacement(GGlyphPlacement* placement) const { *placement = placement_; }
  // The image's width in pixels as its ink gives it (the placement keeps no width): the
  // rightmost inked column, at least 1 and at most the row; 0 without an image.  Found once and
  // kept, since a glyph is measured each time it is printed.
  int16_t GetInkWidth() const;
  // Takes the other's image when this node has none; the kept width then no longer holds.
  void Merge(GGlyphCacheNode* other) override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GGlyphPlacement placement_;
  // GetInkWidth's answer, -1 until asked.  Not persisted: it follows from the image.
  mutable int16_t inkWidth_ = -1;
};
