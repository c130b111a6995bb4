// The record of one font a page-description generator has made available on the printer: a
// printer-resident font it selected, or a soft font it downloaded as bitmaps or as outlines.
// Proxies (downloaded_font_proxy.h) count the holds on a record; the last one deletes it.
#pragma once

#include "engine/core/status.h"
#include "engine/fonts/char_code_set.h"
#include "os/kit/rwcstring.h"

#include <cstdint>

class GDeviceFontDescription;
class GDownloadedFontProxy;
class GPdlGenerator;

class GDownloadedFont {
 public:
  // Kinds of record.
  static constexpr int32_t kDeviceFont = 1;
  static constexpr int32_t kBitmapSoftFont = 2;
  static constexpr int32_t kTrueTypeSoftFont = 3;
  // Capacity of a font without a glyph limit.
  static constexpr uint16_t kUnlimitedCapacity = 0xFFFF;
  // Glyph indices share the code set with character codes under this mark.
  static constexpr uint32_t kGlyphIndexMark = 0x10000;

  // A device-font record of unlimited capacity, owned by no proxy yet.  The device (may be
  // null) is charged for memory and asked to remove the font.
  explicit GDownloadedFont(GPdlGenerator* device);
  GDownloadedFont(const GDownloadedFont&) = delete;
  GDownloadedFont& operator=(const GDownloadedFont&) = delete;
  virtual ~GDownloadedFont();

  // Marks the record stale: its cache is gone.  The device is forgotten too, since the
  // generator that owned the cache may be gone with it.
  virtual void Invalidate();
  virtual void SetKind(int32_t kind);
  // Charges the device's font memory with every byte sent for the font.
  virtual void AddBytes(uint32_t bytes);
  virtual void SetDeviceFont(GDeviceFontDescription* deviceFont);
  // Takes the font off the printer when it holds memory: a soft font is removed through the
  // device, the memory given back, and the glyphs and codes forgotten.  The record stays
  // usable.  Answers the removal's status; the memory is given back whatever it says.
  [[nodiscard]] virtual GStatus Release();
  virtual void SetCapacity(uint16_t capacity);
  virtual void AddGlyphs(uint16_t count);
  virtual void SetUseStamp(uint32_t stamp);
  virtual void SetEncoding(int32_t encoding);
  virtual void AddCode(uint32_t code);
  virtual void RemoveCode(uint32_t code);
  virtual int32_t GetKind() const { return kind_; }
  virtual uint32_t GetBytes() const { return bytes_; }
  virtual int32_t IsValid() const { return valid_; }
  virtual GDeviceFontDescription* GetDeviceFont() const { return deviceFont_; }
  virtual uint32_t GetUseStamp() const { return useStamp_; }
  virtual uint16_t GetCapacity() const { return capacity_; }
  virtual uint16_t GetGlyphCount() const { return glyphCount_; }
  virtual int32_t GetEncoding() const { return encoding_; }
  virtual int32_t ContainsCode(uint32_t code) const;
  // Calls back for every code sent, in ascending order; answers the last callback's result.
  virtual int32_t ForEachCode(GCharCodeSet::Callback callback, void* userData) const;

  const RWCString& GetName() const { return name_; }
  void SetName(const RWCString& name) { name_ = name; }
  int16_t GetReferenceCount() const { return references_; }

 protected:
  GPdlGenerator* GetDevice() const { return device_; }
  // What every release does after the generator's own removal: memory back, nothing sent.
  void Forget();

 private:
  friend class GDownloadedFontProxy;
  void AddReference() { ++references_; }
  // Answers the holds left.
  int16_t DropReference() { return --references_; }

  GPdlGenerator* device_;
  RWCString name_;
  GDeviceFontDescription* deviceFont_ = nullptr;
  int32_t valid_ = 1;
  uint16_t capacity_ = kUnlimitedCapacity;
  uint16_t glyphCount_ = 0;
  uint32_t bytes_ = 0;
  uint32_t useStamp_ = 0;
  int32_t kind_ = kDeviceFont;
  int32_t encoding_ = 0;
  GCharCodeSet codes_;
  int16_t references_ = 0;
};
