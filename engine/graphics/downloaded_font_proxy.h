// A counted hold on a downloaded-font record.  Font objects and the generator's cache hold
// proxies, never the record: each proxy adds one to the record's count and the last one to go
// deletes the record.  Counts change without a lock: a record belongs to one generator, used
// on the thread of the current call.
#pragma once

#include "engine/fonts/font_download_record.h"
#include "engine/graphics/downloaded_font.h"

class GDownloadedFontProxy : public GFontDownloadRecord {
 public:
  explicit GDownloadedFontProxy(GDownloadedFont& record);
  GDownloadedFontProxy(const GDownloadedFontProxy&) = delete;
  GDownloadedFontProxy& operator=(const GDownloadedFontProxy&) = delete;
  ~GDownloadedFontProxy() override;

  virtual int32_t GetKind() const { return record_->GetKind(); }
  virtual uint32_t GetBytes() const { return record_->GetBytes(); }
  virtual GDeviceFontDescription* GetDeviceFont() const { return record_->GetDeviceFont(); }
  virtual uint16_t GetCapacity() const { return record_->GetCapacity(); }
  virtual uint16_t GetGlyphCount() const { return record_->GetGlyphCount(); }
  virtual uint32_t GetUseStamp() const { return record_->GetUseStamp(); }
  virtual int32_t GetEncoding() const { return record_->GetEncoding(); }
  virtual int32_t ContainsCode(uint32_t code) const { return record_->ContainsCode(code); }
  virtual int32_t ForEachCode(GCharCodeSet::Callback callback, void* userData) const {
    return record_->ForEachCode(callback, userData);
  }
  virtual int32_t IsValid() const { return record_->IsValid(); }
  virtual void Invalidate() { record_->Invalidate(); }
  // A new proxy on the same record, of the generator's own proxy class; null here.
  virtual GDownloadedFontProxy* Clone() const;
  virtual void SetKind(int32_t kind) { record_->SetKind(kind); }
  virtual void AddBytes(uint32_t bytes) { record_->AddBytes(bytes); }
  virtual void SetDeviceFont(GDeviceFontDescription* deviceFont) { record_->SetDeviceFont(deviceFont); }
  [[nodiscard]] virtual GStatus Release() { return record_->Release(); }
  virtual void SetCapacity(uint16_t capacity) { record_->SetCapacity(capacity); }
  virtual void AddGlyphs(uint16_t count) { record_->AddGlyphs(count); }
  virtual void SetUseStamp(uint32_t stamp) { record_->SetUseStamp(stamp); }
  virtual void SetEncoding(int32_t encoding) { record_->SetEncoding(encoding); }
  virtual void AddCode(uint32_t code) { record_->AddCode(code); }
  virtual void RemoveCode(uint32_t code) { record_->RemoveCode(code); }

  const RWCString& GetName() const { return record_->GetName(); }
  void SetName(const RWCString& name) { record_->SetName(name); }
  GDownloadedFont* GetRecord() const { return record_; }

 private:
  GDownloadedFont* record_;
};
