// The font-file pool over font images in memory: the font source is a pointer to the image
// (a ttbuild::Bytes), and one file is made per image, as the platform pool makes one per font.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/fonts/ttflpool.h"
#include "engine/services/lock.h"
#include "tests/support/memory_font_file.h"

#include <memory>
#include <vector>

namespace fonttest {

class MemoryPool : public GTTFontFilePool {
 public:
  GTTFontFile* FindOrCreate(GFontSource source) override {
    GLockScope hold(PoolLock(), "memorypool", 1, 2);
    for (const std::unique_ptr<GPointerKey>& entry : PlatformEntries()) {
      const auto& image = static_cast<const ImageEntry&>(*entry);
      if (image.source != source) continue;
      return CreateHandle(static_cast<GTTFontFileImp*>(const_cast<void*>(image.GetPointer())));
    }
    auto* file = new MemoryFontFile(*static_cast<const std::vector<uint8_t>*>(source), true, NextFileId());
    PlatformEntries().push_back(std::make_unique<ImageEntry>(file, source));
    return CreateHandle(file);
  }
  size_t EntryCount() { return PlatformEntries().size(); }

 private:
  struct ImageEntry : GPointerKey {
    ImageEntry(GTTFontFileImp* file, GFontSource image) : GPointerKey(file), source(image) {}
    GFontSource source;
  };
};

}  // namespace fonttest
