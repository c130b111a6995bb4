// The clip that only a path can describe.
#pragma once

#include "engine/graphics/clip.h"

constexpr RWClassID GClipToPathId = 502;

class GPathGraphic;

class GClipToPath : public GClip {
 public:
  TRV_DECLARE_CLASS(GClipToPath);
  GClipToPath() = default;
  // Holds the path (counted; may be null).
  GClipToPath(GPathGraphic* path, int32_t region, int32_t rule, int32_t key = 0);
  // Holds a copy of the other's path.
  GClipToPath(const GClipToPath& other);
  GClipToPath& operator=(const GClipToPath&) = delete;
  ~GClipToPath() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Both paths equal, or both absent.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The path's bounds; false without a path.
  bool GetBounds(GRect& bounds) const override;

  // The path itself (no reference is added); null when there is none.
  GPathGraphic* GetPath() const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GCountedHandle path_;
};
