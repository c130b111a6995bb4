// One medium as the device sees it at one orientation and one resolution: paper size,
// printable area and origin in dots, the paper code and the media-type name.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/attribute_keys.h"
#include "engine/graphics/rect.h"
#include "os/kit/rwcstring.h"

constexpr RWClassID GMediaId = 1002;

class GMedia : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GMedia);
  GMedia() : GAttribute(keys::printer::kMedia) {}
  // A null auxiliary text or media type leaves that string empty.
  GMedia(const RWCString& name, GPoint16 paperSize, GPoint16 printableSize, GPoint16 printableOrigin,
         int32_t orientation, int16_t paperId, uint16_t resolutionX, uint16_t resolutionY,
         int32_t key = keys::printer::kMedia, uint16_t auxId = 0, const char* auxText = nullptr,
         const char* mediaType = nullptr);
  GMedia(const GMedia& other) = default;
  GMedia& operator=(const GMedia& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands the medium to the handler's SetMedia; the changed flag stays as it is.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  const RWCString& GetName() const { return name_; }
  // In dots at this medium's resolution.
  const GPoint16& GetPaperSize() const { return paperSize_; }
  const GPoint16& GetPrintableSize() const { return printableSize_; }
  // The left and top margins.
  const GPoint16& GetPrintableOrigin() const { return printableOrigin_; }
  GRect GetPrintableRect() const;
  // Origin plus printable size.
  GPoint16 GetPrintableEnd() const;
  // Paper size minus printable size minus origin.
  GPoint16 GetRightBottomMargins() const;
  // Degrees: 0, 90, 180 or 270.
  int32_t GetOrientation() const { return orientation_; }
  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  // Carried along unchanged: stored, compared, copied and persisted, read by nobody.
  uint16_t GetAuxId() const { return auxId_; }
  void SetAuxId(uint16_t auxId) { auxId_ = auxId; }
  const RWCString& GetAuxText() const { return auxText_; }
  void SetAuxText(const RWCString& auxText) { auxText_ = auxText; }
  // Matched by name against the printer's media types.
  const RWCString& GetMediaType() const { return mediaType_; }
  void SetMediaType(const RWCString& mediaType) { mediaType_ = mediaType; }
  // The paper code: the DEVMODE paper-size code for standard papers, 0x4000 and up for custom
  // sizes and the printer's other forms.
  int16_t GetPaperId() const { return paperId_; }
  void SetPaperId(int16_t paperId) { paperId_ = paperId; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWCString name_;
  GPoint16 paperSize_;
  GPoint16 printableSize_;
  GPoint16 printableOrigin_;
  int32_t orientation_ = 0;
  uint16_t resolutionX_ = 600;
  uint16_t resolutionY_ = 600;
  uint16_t auxId_ = 0;
  RWCString auxText_;
  RWCString mediaType_;
  int16_t paperId_ = 0;
};
