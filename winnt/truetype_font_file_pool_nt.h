// The font-file pool of the rendering library: one TrueType file per realised family, told
// apart by family name (letter case counts), italic flag and weight.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/fonts/ttflpool.h"
#include "os/kit/rwwstring.h"
#include "os/win32k/eng_font_objects.h"

class GTTFontFileNT;

// The platform entry of one file the pool made: the file (not owned) and what the font object
// that created it said about itself.
class GTTFontFileEntryNT : public GPointerKey {
 public:
  GTTFontFileEntryNT(GTTFontFileNT* file, FONTOBJ* pfo);

  const RWWString& GetFamilyName() const { return familyName_; }
  int32_t IsItalic() const { return italic_; }
  uint16_t GetWeight() const { return weight_; }
  // The same entry or file, and the same family name, italic flag and weight.
  bool IsEqual(const GTTFontFileEntryNT& other) const;
  // Whether the entry holds the font of that family name, italic flag and weight.
  bool Matches(const std::u16string& familyName, int32_t italic, uint16_t weight) const;

 private:
  RWWString familyName_;
  int32_t italic_ = 0;
  uint16_t weight_ = 0;
};

class GTTFontFilePoolNT : public GTTFontFilePool {
 public:
  // Makes the singleton when there is none; null when it cannot be made.
  static GTTFontFilePool* CreateInstance();

  // A handle on the file of the font object's family, weight and italic flag.
  GTTFontFile* FindOrCreate(GFontSource source) override;

 private:
  GTTFontFilePoolNT() = default;
};

// Where the pool's look-up reports its lock failures.
constexpr const char* kFontFilePoolNTSource = ".\\winnt\\ttflplnt";
constexpr int kFontFilePoolNTAcquireLine = 225;
constexpr int kFontFilePoolNTReleaseLine = 257;
