// The driver data file of the Corvane 9100 series: the model's parts put together under the
// keys the driver server takes, and the file written in the binary kind.
#include "tools/lib/corvane9100.h"

#include "engine/core/display_string.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/printer.h"
#include "engine/filters/addon_filter.h"
#include "engine/filters/back_cover_filter.h"
#include "engine/filters/booklet_filter.h"
#include "engine/filters/copy_filter.h"
#include "engine/filters/fit_filter.h"
#include "engine/filters/letterhead_filter.h"
#include "engine/filters/manual_duplex_filter.h"
#include "engine/filters/margin_filter.h"
#include "engine/filters/nup_filter.h"
#include "engine/filters/reducing_filter.h"
#include "engine/filters/reverse_filter.h"
#include "engine/filters/scale_filter.h"
#include "engine/filters/tintwise_filter.h"
#include "engine/filters/watermark_filter.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pclxl/tamsel.h"
#include "engine/postscript/postscript.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"
#include "tools/lib/c9100_parts.h"

#include <cstdio>
#include <fstream>

using namespace corvane9100;

namespace {

// The page filters, in the order the commands pass them:
// - the watermark filter first, so that a watermark goes on each page the application drew and
//   is imposed, scaled and reordered with it;
// - the N-up filter next: it neither holds nor reorders pages, so that the filters that hold
//   pages (copies, manual duplex, reverse order) hold and reorder whole sheets;
// - the margin-emulation, fit-to-size and scale-page filters after the N-up filter, so that they
//   place, fit and scale whole sheets;
// - the booklet after the N-up, margin-emulation, fit-to-size and scale-page
//   filters: its page-scale answer makes them answer (0, 0), the tree's product stops there
//   and the device takes (0, 0) as unscaled, so a booklet before an active one of them would
//   lose its own scale;
// - the back-cover filter before the reverse-order filter, so that the cover, added last, is
//   reversed with the sheets and ends up at the back of the stack too;
// - the letterhead filter before the reverse-order filter, which reads the order it sets;
// - the reverse-order filter after them: it reverses the sheets as they print;
// - the manual-duplex filter after the reverse-order filter, whose document composite it takes
//   apart at the end of the first half (the other way round the reverse-order filter would
//   lose the backs, which come without a document start); the backs are fed again from Tray 1;
// - the page-copies filter after the reverse-order and manual-duplex filters: it repeats each
//   sheet in the order the sheets print;
// - the second add-on filter after every filter that holds pages;
// - the colour-attributes filter last, so that what the other filters draw gets the job's
//   halftone and colour map too.
void addPageFilters(GPeripheralComposite& tree) {
  // Rectangles are reduced as the application drew them, before any filter moves or holds
  // pages; the early add-on data stands beside the page commands as the device sends them.
  tree.AddChild(new GReducingFilter(RWCString("Rectangle reduction"), nullptr, nullptr, GReducingFilterId));
  tree.AddChild(new GAAFilter1(RWCString("Add-on data"), nullptr, nullptr, GAAFilter1Id));
  tree.AddChild(new GWatermarkFilter(RWCString("Watermark"), nullptr, nullptr, GWatermarkFilterId));
  tree.AddChild(new GNupFilter(RWCString("N-up"), nullptr, nullptr, GNupFilterId, nullptr));
  tree.AddChild(new GEmulateMarginsFilter(RWCString("Margin emulation"), nullptr, nullptr, GEmulateMarginsFilterId));
  tree.AddChild(new GFitToSizeFilter(RWCString("Fit to size"), nullptr, nullptr, GFitToSizeFilterId));
  tree.AddChild(new GScalePageFilter(RWCString("Scale page"), nullptr, nullptr, GScalePageFilterId));
  tree.AddChild(new GBookletFilter(RWCString("Booklet"), GBookletFilterId));
  tree.AddChild(new GBackCoverFilter(RWCString("Back cover"), nullptr, nullptr, GBackCoverFilterId));
  tree.AddChild(new GLetterheadFilter(RWCString("Letterhead"), nullptr, nullptr, GLetterheadFilterId));
  tree.AddChild(new GReverseFilter(RWCString("Reverse order"), GReverseFilterId));
  tree.AddChild(new GManualDuplexFilter(RWCString("Manual duplex"), kTray1, GManualDuplexFilterId));
  tree.AddChild(new GCopyPageFilter(RWCString("Page copies"), GCopyPageFilterId));
  // After the filters that hold pages: it reaches the page commands of the pages they hand over.
  tree.AddChild(new GAAFilter2(RWCString("Late add-on data"), nullptr, nullptr, GAAFilter2Id));
  tree.AddChild(new GTintwiseFilter(RWCString("Colour attributes"), nullptr, nullptr, GTintwiseFilterId));
}

// The peripheral tree: the page filters, then the printer with its PJL writer and its generator
// (keys::peripherals::kGenerator), PCL 5e, PCL XL or PostScript.
GPeripheralComposite* buildPeripheralTree(Corvane9100Pdl pdl, Corvane9100Colour colour) {
  GState* defaults = BuildPrinterDefaultState();
  GConfiguration* attributes = BuildPrinterAttributes();
  if (pdl == Corvane9100Pdl::kPostScript) AddPostScriptJobValues(*defaults, *attributes);
  if (pdl != Corvane9100Pdl::kPcl5e) AllowStretchedOutlines(*attributes);
  if (colour == Corvane9100Colour::kColour) AddColourValues(*attributes, pdl == Corvane9100Pdl::kPclXl);
  GPrinter* printer =
      new GPrinter(RWCString("QX Corvane 9100 Series"), defaults, attributes, keys::peripherals::kPrinter);
  printer->AddChild(BuildPjlWriter());
  if (pdl == Corvane9100Pdl::kPclXl)
    printer->AddChild(BuildTamselGenerator());
  else if (pdl == Corvane9100Pdl::kPostScript)
    printer->AddChild(BuildPostScriptGenerator());
  else
    printer->AddChild(BuildPcl5eGenerator());
  GPeripheralComposite* tree =
      new GPeripheralComposite(RWCString("Corvane 9100"), nullptr, nullptr, keys::datafile::kPeripheralTree);
  addPageFilters(*tree);
  tree->AddChild(printer);
  return tree;
}

// A display-string attribute holds its display string as an object of its own, with a serial
// that the composites' clearing does not reach (nor does it reach a stage's configuration).
void ClearHeldSerials(MPersistentObject& object) {
  if (GDisplayStringAttribute* text = DynCast<GDisplayStringAttribute>(&object)) text->GetDisplayString().SetSerial(0);
  if (GPeripheral* stage = DynCast<GPeripheral>(&object)) {
    if (GConfiguration* configuration = stage->GetConfiguration()) ClearHeldSerials(*configuration);
  }
  if (!object.IsComposite()) return;
  std::unique_ptr<MPersistentIterator> it(object.CreateIterator());
  while (it->Next()) {
    if (MPersistentObject* child = it->Current()) ClearHeldSerials(*child);
  }
}

}  // namespace

MPersistentComposite* BuildCorvane9100DataFile(Corvane9100Pdl pdl, Corvane9100Colour colour) {
  MPersistentComposite* root = new MPersistentComposite(0);
  root->AddChild(buildPeripheralTree(pdl, colour));
  root->AddChild(BuildFormMediaMap());
  root->AddChild(BuildOSTrayMap());
  root->AddChild(new GResourceMappingList(keys::datafile::kResourceMappings));
  return root;
}

std::vector<unsigned char> SaveDriverData(MPersistentObject& object) {
  object.ClearSerials();
  ClearHeldSerials(object);
  RWGrowOutBuf buffer;
  RWbostream stream(&buffer);
  rwSaveObject(stream, &object);
  return buffer.bytes();
}

bool WriteCorvane9100DataFile(const std::string& path, std::string& error, Corvane9100Pdl pdl,
                              Corvane9100Colour colour) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile(pdl, colour));
  std::vector<unsigned char> bytes = SaveDriverData(*model);
  // Written beside the target and renamed over it, so that a build stopped half-way leaves no
  // cut file that a later build would take for current.
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temporary;
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
