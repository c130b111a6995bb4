// A printer-resident font: its name, the string that selects it, the encodings it prints, the
// values it is matched on and where the printer stores it. Both DLLs write and read its stored
// form, so the field order and widths never change.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwcstring.h"

#include <vector>

constexpr RWClassID GDeviceFontDescriptionId = 855;

class GDeviceFontDescription : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDeviceFontDescription);
  // Room the symbol-set vector keeps after construction and assignment.
  static constexpr size_t kSymbolSetCapacity = 64;
  // Version of the stored form.
  static constexpr uint32_t kVersion = 2;

  GDeviceFontDescription();
  // Copies everything; the symbol-set vector keeps the given vector's capacity.
  GDeviceFontDescription(const RWCString& name, const RWCString& selectString, int32_t symbolSet,
                         const std::vector<int32_t>& symbolSets, uint16_t typeface, int32_t style, int32_t family,
                         int32_t fixedPitch, int32_t scalableKind, int16_t height, uint16_t alternateSymbolSet,
                         int32_t storageKind);
  GDeviceFontDescription(const GDeviceFontDescription& other);
  GDeviceFontDescription& operator=(const GDeviceFontDescription& other);
  ~GDeviceFontDescription() override;
  void Assign(const GDeviceFontDescription& other);

  // The font's face names: one name, or a list of them each ended by a comma (the printer's
  // font under the faces of the same metrics the host may hold).
  const RWCString& GetName() const { return name_; }
  // Whether `face` is one of the names of the list, at its start or right after a comma; a last
  // name without its comma still counts.
  bool NamesFace(const RWCString& face) const;
  // What the generator sends to select the font (the alphanumeric id for a disk font).
  const RWCString& GetSelectString() const { return selectString_; }
  // The first encoding tag the font prints.
  int32_t GetSymbolSet() const { return symbolSet_; }
  const std::vector<int32_t>& GetSymbolSets() const { return symbolSets_; }
  // Compared with a realised font's weight.
  uint16_t GetTypeface() const { return typeface_; }
  // Compared with a realised font's italic flag.
  int32_t GetStyle() const { return style_; }
  // 0 unknown, 16 roman, 32 swiss, 48 modern, 64 script, 80 decorative.
  int32_t GetFamily() const { return family_; }
  int32_t GetFixedPitch() const { return fixedPitch_; }
  // 0: a fixed-size font matched on height; 1, 2 or 5: scalable kinds.
  int32_t GetScalableKind() const { return scalableKind_; }
  int16_t GetHeight() const { return height_; }
  // When non-zero, the encoding the generators look the font up under.
  uint16_t GetAlternateSymbolSet() const { return alternateSymbolSet_; }
  // 1 ROM or add-on card, 2 disk, 3 flash, 4 memory module.
  int32_t GetStorageKind() const { return storageKind_; }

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
  void CopyFields(const GDeviceFontDescription& other);

  RWCString name_;
  RWCString selectString_;
  int32_t symbolSet_ = 0;
  std::vector<int32_t> symbolSets_;
  uint16_t typeface_ = 0;
  int32_t style_ = 0;
  int32_t family_ = 0;
  int32_t fixedPitch_ = 0;
  int32_t scalableKind_ = 0;
  int16_t height_ = 0;
  uint16_t alternateSymbolSet_ = 0;
  int32_t storageKind_ = 0;
};
