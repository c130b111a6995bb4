// The media of the Corvane 9100 model: paper sizes, the media pool, the Windows form map and
// the sizes the duplex unit takes.
#include "engine/core/attribute_keys.h"
#include "engine/core/media_pool.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

// Letter and A4 carry the codes the documentation gives; the other codes, the PJL words and
// the form numbers are chosen (the form numbers are Windows' own DMPAPER values).  Sizes in
// 1/1000 inch; metric sizes are their millimetre sizes converted and rounded down.
const PaperRow kPapers[] = {
    // code             name                 PJL word     width  height form duplex origin
    {kLetter, "Letter", "LETTER", 8500, 11000, 1, true, O::given},
    {kLegal, "Legal", "LEGAL", 8500, 14000, 5, true, O::chosen},
    {kExecutive, "Executive", "EXECUTIVE", 7250, 10500, 7, true, O::chosen},
    {kA4, "A4", "A4", 8267, 11692, 9, true, O::given},
    {kA5, "A5", "A5", 5826, 8267, 11, true, O::chosen},
    {kB5Jis, "B5 (JIS)", "JISB5", 7165, 10118, 13, true, O::chosen},
    {kEnvelopeCom10, "Envelope #10", "COM10", 4125, 9500, 20, false, O::chosen},
    {kEnvelopeMonarch, "Envelope Monarch", "MONARCH", 3875, 7500, 37, false, O::chosen},
    {kEnvelopeC5, "Envelope C5", "C5", 6377, 9015, 28, false, O::chosen},
    {kEnvelopeDL, "Envelope DL", "DL", 4330, 8661, 27, false, O::chosen},
    {kEnvelopeB5, "Envelope B5", "B5", 6929, 9842, 34, false, O::chosen},
};

// The limits of custom sizes, kept in the pool as the media with the paper codes the
// documentation reserves for them (17384 largest, 17385 smallest, and the alternative pair
// 17386 and 17387 for a printer whose limit tray, setting 977, is missing).  The sizes are
// chosen: 3 x 5 inches up to Legal through Tray 1, A5 up to Legal through the cassettes.
const PaperRow kLimits[] = {
    {kLargestPaper, "Largest custom size", nullptr, 8500, 14000, 0, false, O::chosen},
    {kSmallestPaper, "Smallest custom size", nullptr, 3000, 5000, 0, false, O::chosen},
    {kAlternativeLargestPaper, "Largest custom size without Tray 1", nullptr, 8500, 14000, 0, false, O::chosen},
    {kAlternativeSmallestPaper, "Smallest custom size without Tray 1", nullptr, 5826, 8267, 0, false, O::chosen},
};

// Sizes beyond the printer's limits: the user interface lists them when scaling from large
// paper is allowed and prints them on Letter or A4 ("Print Document On"), and offers the 11x17
// and A3 booklets when both exist.  They have media at every resolution, as the printer's own
// papers do, so that a document is laid out on the paper chosen whatever the resolution.  Codes given; sizes the paper
// standards'. Their forms (Windows' DMPAPER_TABLOID 3 and DMPAPER_A3 8) put them in the paper list, where choosing one
// turns "Print Document On" on; the form numbers are chosen.
const PaperRow kOversizes[] = {
    {kTabloid, "11x17", nullptr, 11000, 17000, 3, false, O::given},
    {kA3, "A3", nullptr, 11692, 16535, 8, false, O::given},
};

const uint16_t kResolutions[] = {300, 600, 1200};
// Every orientation the printer takes (printer attribute 205) has its media: the device looks
// a medium up by its exact orientation, so a turned page needs its own entries.
const int32_t kOrientations[] = {0, 90, 180, 270};

// The unprintable border on every side, chosen as 1/6 inch (the usual laser-printer margin).
constexpr int32_t kMarginMils = 167;

// Rounded to the nearest dot: a size cut short loses a dot (JIS B5 is 6070.8 dots tall at 600
// dpi), which the page sizes in points then carry (728 points where the paper has 728.5).
int16_t dots(int32_t mils, uint16_t resolution) { return static_cast<int16_t>((mils * resolution + 500) / 1000); }

GMedia* newMedia(const PaperRow& paper, int32_t orientation, uint16_t resolution, int32_t marginMils = kMarginMils) {
  bool across = orientation == 90 || orientation == 270;
  int32_t width = across ? paper.heightMils : paper.widthMils;
  int32_t height = across ? paper.widthMils : paper.heightMils;
  int16_t margin = dots(marginMils, resolution);
  GPoint16 size{dots(width, resolution), dots(height, resolution)};
  GPoint16 printable{static_cast<int16_t>(size.x - 2 * margin), static_cast<int16_t>(size.y - 2 * margin)};
  GPoint16 origin{margin, margin};
  return new GMedia(RWCString(paper.name), size, printable, origin, orientation, paper.code, resolution, resolution);
}

void addAllViews(GMediaPool& pool, const PaperRow& paper, int32_t marginMils = kMarginMils) {
  for (int32_t orientation : kOrientations) {
    for (uint16_t resolution : kResolutions) pool.AddChild(newMedia(paper, orientation, resolution, marginMils));
  }
}

}  // namespace

const PaperRow* PaperTable(size_t& count) {
  count = sizeof(kPapers) / sizeof(kPapers[0]);
  return kPapers;
}

GAttribute* BuildMediaPool() {
  GMediaPool* pool = new GMediaPool(keys::printer::kMediaPool);
  for (const PaperRow& paper : kPapers) addAllViews(*pool, paper);
  for (const PaperRow& limit : kLimits) addAllViews(*pool, limit);
  for (const PaperRow& paper : kOversizes) addAllViews(*pool, paper);
  return pool;
}

GAttribute* BuildMarginlessMediaPool() {
  GMediaPool* pool = new GMediaPool(keys::printer::kAlternativeMediaPool);
  for (const PaperRow& paper : kPapers) addAllViews(*pool, paper, 0);
  for (const PaperRow& limit : kLimits) addAllViews(*pool, limit, 0);
  return pool;
}

GResourceMappingList* BuildFormMediaMap() {
  GResourceMappingList* map = new GResourceMappingList(keys::datafile::kFormMediaMap);
  auto add = [map](const PaperRow& paper) {
    if (paper.windowsForm == 0) return;
    // The datum only has to be unique in the list: the form number is.
    GResourceMapping* mapping = new GResourceMapping(paper.windowsForm, paper.windowsForm, paper.code);
    if (!map->AddMapping(mapping)) delete mapping;  // a repeated paper code; the tests catch it
  };
  for (const PaperRow& paper : kPapers) add(paper);
  for (const PaperRow& paper : kOversizes) add(paper);
  return map;
}

// A plain composite: the device asks it for an equal value, which attribute composites answer
// only by identity.
MPersistentComposite* BuildDeviceMediaIds() {
  MPersistentComposite* ids = new MPersistentComposite(keys::printer::kDeviceMediaIds);
  for (const PaperRow& paper : kPapers) ids->AddChild(new GValueAttribute(paper.code, 0));
  return ids;
}

GAttributeComposite* BuildDuplexPaperIds() {
  GAttributeComposite* ids = new GAttributeComposite(keys::printer::kDuplexPaperIds);
  for (const PaperRow& paper : kPapers) {
    if (paper.duplex) ids->AddChild(new GValueAttribute(paper.code, 0));
  }
  return ids;
}

}  // namespace corvane9100
