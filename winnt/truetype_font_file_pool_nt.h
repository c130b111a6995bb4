// The font-file pool of the rendering library: one TrueType file per realised face, told apart
// by family name (letter case counts), italic flag, weight and GDI's number for the face.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/fonts/ttflpool.h"
#include "os/kit/rwwstring.h"
#include "os/win32k/eng_font_objects.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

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

  // A handle on the file of the font object's face (family, weight, italic flag and number).
  GTTFontFile* FindOrCreate(GFontSource source) override;
  void RemovePlatformEntry(GTTFontFileImp* file) override;

 protected:
  void PlatformEntriesCleared() override;

 private:
  GTTFontFilePoolNT() = default;

  // Family name, italic flag, weight and the face's number: what tells the pool's files apart.
  struct Traits {
    std::u16string family;
    int32_t italic = 0;
    uint16_t weight = 0;
    ULONG_PTR face = 0;
    bool operator==(const Traits& other) const {
      return italic == other.italic && weight == other.weight && face == other.face && family == other.family;
    }
  };
  struct TraitsHash {
    size_t operator()(const Traits& traits) const;
  };
  // The entries' files by their traits, so that a look-up does not walk every entry; kept with
  // the entries under the pool lock.
  std::unordered_map<Traits, GTTFontFileImp*, TraitsHash> byTraits_;
  // And each file's traits, so that a file's removal finds its index entry at once.
  std::unordered_map<const GTTFontFileImp*, Traits> traitsOf_;
};

// Where the pool's look-up reports its lock failures.
constexpr const char* kFontFilePoolNTSource = ".\\winnt\\ttflplnt";
constexpr int kFontFilePoolNTAcquireLine = 225;
constexpr int kFontFilePoolNTReleaseLine = 257;
