// libFuzzer target: any byte string as an LZW-compressed image drawn by the PostScript
// generator on a started page.  The first three bytes choose the image's depth, width and
// height, the job's colour mode and image or pattern; the fourth moves the announced expanded
// size off the size the rows need by -128 to 127 bytes (announced sizes far off only cost an
// allocation); the rest are the codes.  An image either expands to its announced size and is
// drawn, or is refused.
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/palette.h"
#include "engine/postscript/postscript.h"
#include "engine/services/memory_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Job {
  GMemoryChannel channel;
  GPostScript* generator = nullptr;
  GCountedHandle holder;

  explicit Job(bool colour) {
    if (channel.Open(RWWString(u"fuzz")) != kStatusOk) std::abort();
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    static const uint8_t thresholds[4] = {10, 20, 30, 40};
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(new GDitherMatrix(2, 2, thresholds, 600));
    configuration->AddChild(matrices);
    generator = new GPostScript(RWCString("POSTSCRIPT"), nullptr, configuration, keys::peripherals::kGenerator);
    holder = GCountedHandle(generator);
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(colour ? 0 : 1, keys::document::kColorMode));
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel);
    GCountedHandle started(start);
    GCountedHandle answer(generator->ProcessCommand(start));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1,
                              600, 600, 259));
    GCountedHandle pageStart(new GPageStart(page, 0));
    GCountedHandle pageAnswer(generator->ProcessCommand(static_cast<GCommand*>(pageStart.Get())));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Job grey(false);
  static Job colour(true);
  if (size < 4) return 0;
  static const uint8_t depths[] = {1, 4, 8, 24};
  const uint8_t depth = depths[data[0] & 3];
  Job& job = (data[0] & 4) ? colour : grey;
  const int16_t width = int16_t(1 + data[1] % 64);
  const int16_t height = int16_t(1 + data[2] % 64);
  const int64_t needed = int64_t((width * depth + 7) / 8) * height;
  const uint32_t announced = uint32_t(std::max<int64_t>(0, needed + int8_t(data[3])));
  GBitmapDescription description;
  description.ownsData = 1;
  description.dataSize = uint32_t(size);
  description.data = new uint8_t[size];
  for (int i = 0; i < 4; ++i) description.data[i] = uint8_t(announced >> (8 * i));
  std::memcpy(description.data + 4, data + 4, size - 4);
  description.bounds = GRect{0, 0, width, height};
  description.bitsPerPlane = depth;
  description.compression = kBitmapLzw;
  if (depth <= 8) description.palette = new GPaletteTable;
  PsImageRequest request;
  request.bitmap = GBitmap(description);
  request.source = description.bounds;
  request.destination = GRect{10, 10, int16_t(10 + 2 * width), int16_t(10 + height)};
  request.pattern = data[0] >> 7;
  static_cast<void>(job.generator->DrawImage(request));  // refused or drawn: both are answers
  PslibFlush(job.generator->Writer());
  job.channel.ClearBytes();
  return 0;
}
