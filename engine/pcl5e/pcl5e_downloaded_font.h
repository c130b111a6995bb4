// The PCL 5e forms of the downloaded-font record and its proxy: PCL font IDs for the whole
// font and for each of its 256 sub-fonts (an 8-bit soft font holds the codes of one high
// byte), with the flags of the headers sent.  IDs come from the generator's pool on first
// request and go back to it when the font is deleted whole or the record is destroyed.
#pragma once

#include "engine/graphics/downloaded_font_proxy.h"

#include <memory>

class GPcl5e;
class GPclFontIdPool;

class GPcl5eDownloadedFont : public GDownloadedFont {
 public:
  static constexpr uint32_t kSubFontCount = 256;

  explicit GPcl5eDownloadedFont(GPcl5e* generator);
  ~GPcl5eDownloadedFont() override;

  // Deletes a soft font from the printer by its IDs instead of by name: the whole font when
  // it has an ID (which goes back to the pool), else every sub-font with an ID (which the
  // record keeps for the next download, its header to be sent again).  Then as the base: the
  // memory given back, the glyphs and codes forgotten.  A device font is only given back.
  // Bytes go out through the generator's writer, which keeps any write error.
  [[nodiscard]] GStatus Release() override;

  virtual void SetHeaderSent();
  // The sub-font of the code's high byte.
  virtual void SetSubFontSent(uint16_t code);
  // The ID, taken from the pool on the first request; 0 while the pool has none left.
  virtual int32_t GetFontId();
  virtual int32_t GetSubFontId(uint16_t code);
  virtual int32_t IsSubFontSent(uint16_t code) const;

  int32_t IsHeaderSent() const { return headerSent_; }

 private:
  struct SubFont {
    int32_t id = 0;
    int32_t sent = 0;
  };

  // The generator's pool (a record without a generator has one of its own); shared, so that
  // the IDs go back even when the record outlives the generator.
  std::shared_ptr<GPclFontIdPool> pool_;
  int32_t fontId_ = 0;
  SubFont subFonts_[kSubFontCount];
  int32_t headerSent_ = 0;
};

class GTextString;

class GPcl5eDownloadedFontProxy : public GDownloadedFontProxy {
 public:
  // A proxy on a new record for the generator.
  explicit GPcl5eDownloadedFontProxy(GPcl5e* generator);
  // A further proxy on a record.
  explicit GPcl5eDownloadedFontProxy(GPcl5eDownloadedFont& record);

  GDownloadedFontProxy* Clone() const override;
  virtual void SetHeaderSent() { Record().SetHeaderSent(); }
  virtual void SetSubFontSent(uint16_t code) { Record().SetSubFontSent(code); }
  virtual int32_t GetFontId() { return Record().GetFontId(); }
  virtual int32_t GetSubFontId(uint16_t code) { return Record().GetSubFontId(code); }
  virtual int32_t IsSubFontSent(uint16_t code) const { return Record().IsSubFontSent(code); }

  int32_t IsHeaderSent() const { return Record().IsHeaderSent(); }
  // How many of the first `length` codes the soft font still lacks.  When they would overflow
  // its capacity the font is released first, to be sent again whole, and every code counts.
  [[nodiscard]] GStatus CountMissingCodes(const GTextString& codes, uint32_t length, uint32_t* missing);

 private:
  // A PCL proxy is only ever made on a PCL record.
  GPcl5eDownloadedFont& Record() const { return *static_cast<GPcl5eDownloadedFont*>(GetRecord()); }
};
