// The driver data file of the Corvane 9100 series: the file the build writes restores through
// the class registry into the tree the driver server takes apart, with the printer attributes
// the device, the filters and the user interface read; cut and changed copies fail cleanly.
#include "tools/lib/corvane9100.h"
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/pjl.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/filters/manual_duplex_filter.h"
#include "engine/pcl5e/pcl5e.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/object_dump.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readBuiltFile() { return FileByteVector(TRV_DRIVER_DATA_FILE); }

MPersistentObject* restore(const std::vector<uint8_t>& bytes) {
  RWMemInBuf buffer(bytes.data(), bytes.size());
  RWbistream stream(&buffer);
  MPersistentObject* object = RestoreObjectAs<MPersistentObject>(stream);
  if (stream.fail()) {
    delete object;
    return nullptr;
  }
  return object;
}

class DriverDataFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = new std::vector<uint8_t>(readBuiltFile());
    root_ = restore(*bytes_);
  }
  static void TearDownTestSuite() {
    delete root_;
    delete bytes_;
    root_ = nullptr;
    bytes_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(root_, nullptr) << "cannot restore " << TRV_DRIVER_DATA_FILE; }

  static GPrinter* printer() {
    MPersistentObject* tree = root_->FindByKey(keys::datafile::kPeripheralTree);
    return tree ? DynCast<GPrinter>(tree->FindByKey(keys::peripherals::kPrinter)) : nullptr;
  }
  static GConfiguration* attributes() { return printer() ? printer()->GetConfiguration() : nullptr; }
  static MPersistentObject* attribute(int32_t key) { return attributes() ? attributes()->FindByKey(key) : nullptr; }
  static int value(int32_t key) {
    GValueAttribute* found = DynCast<GValueAttribute>(attribute(key));
    return found ? found->GetValue() : -99999;
  }

  static std::vector<uint8_t>* bytes_;
  static MPersistentObject* root_;
};

std::vector<uint8_t>* DriverDataFile::bytes_ = nullptr;
MPersistentObject* DriverDataFile::root_ = nullptr;

std::string dump(const std::vector<uint8_t>& bytes) {
  std::ostringstream out;
  std::string error;
  if (!DumpObjectStream(bytes, out, error)) return error;
  return out.str();
}

std::vector<uint8_t> saved(MPersistentObject& object) {
  std::vector<unsigned char> bytes = SaveDriverData(object);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Serial numbers are given at construction, so bytes differ from process to process; the
// tree with every value does not.
TEST_F(DriverDataFile, IsTheCurrentModelInTheBinaryKind) {
  EXPECT_EQ(DetectStreamKind(*bytes_), ObjectStreamKind::binary);
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  std::string built = dump(saved(*model));
  EXPECT_EQ(built, dump(*bytes_));
  // What restores saves again without loss.
  EXPECT_EQ(dump(saved(*root_)), dump(*bytes_));
  EXPECT_GT(built.size(), 10000u);
}

TEST_F(DriverDataFile, HoldsTheFourItemsTheDriverServerTakes) {
  EXPECT_EQ(root_->GetCount(), 4u);
  EXPECT_TRUE(IsA<GPeripheralComposite>(root_->FindByKey(keys::datafile::kPeripheralTree)));
  EXPECT_TRUE(IsA<GResourceMappingList>(root_->FindByKey(keys::datafile::kFormMediaMap)));
  EXPECT_TRUE(IsA<GResourceMappingList>(root_->FindByKey(keys::datafile::kOSTrayMap)));
  GResourceMappingList* resources = DynCast<GResourceMappingList>(root_->FindByKey(keys::datafile::kResourceMappings));
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetCount(), 0u);
}

TEST_F(DriverDataFile, PeripheralTreeHoldsThePrinterWithItsPjlWriterAndGenerator) {
  GPrinter* found = printer();
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->GetPJLWriter(), nullptr);
  EXPECT_TRUE(IsA<GPJL>(found->GetPJLWriter()));
  EXPECT_EQ(found->GetPJLWriter()->GetKey(), keys::peripherals::kPjlWriter);
  ASSERT_TRUE(IsA<GPcl5e>(found->GetGenerator()));
  EXPECT_EQ(found->GetGenerator()->GetKey(), keys::peripherals::kGenerator);
}

// The filters that hold whole documents, in the order commands pass them: the manual-duplex
// filter takes apart what the reverse-order filter hands over at the end of the first half,
// and the copies filter repeats the sheets as they print.  The backs are fed from Tray 1.
TEST_F(DriverDataFile, ManualDuplexSitsBetweenReverseOrderAndCopies) {
  MPersistentObject* tree = root_->FindByKey(keys::datafile::kPeripheralTree);
  ASSERT_NE(tree, nullptr);
  std::vector<RWClassID> holding;
  std::unique_ptr<MPersistentIterator> stages(tree->CreateIterator());
  while (stages->Next()) {
    const RWClassID id = stages->Current()->isA();
    if (id == 1109 || id == 1110 || id == 1113) holding.push_back(id);
  }
  EXPECT_EQ(holding, (std::vector<RWClassID>{1109, 1110, 1113}));
  const auto* duplex = DynCast<GManualDuplexFilter>(tree->FindByClassId(GManualDuplexFilterId));
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(duplex->GetReinsertionTray(), 6);
}

TEST_F(DriverDataFile, PrinterAttributesHaveTheirValues) {
  struct Row {
    int32_t key;
    int expected;
  } rows[] = {
      {231, 1}, {294, 1}, {298, 0}, {350, 0}, {351, 0}, {339, 0}, {929, 0},    {915, 1},    {308, 1},
      {204, 1}, {245, 0}, {310, 1}, {311, 0}, {958, 0}, {984, 1}, {501, 1667}, {502, 1667},
  };
  for (const Row& row : rows) EXPECT_EQ(value(row.key), row.expected) << "printer attribute " << row.key;

  GRangeAttribute* copies = DynCast<GRangeAttribute>(attribute(keys::printer::kMaxCopies));
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->GetMin(), 1);
  EXPECT_EQ(copies->GetMax(), 999);
  GRangeAttribute* duplex = DynCast<GRangeAttribute>(attribute(keys::printer::kDuplexValues));
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(duplex->GetMax(), 3);

  MPersistentObject* orientations = attribute(keys::printer::kOrientations);
  ASSERT_NE(orientations, nullptr);
  EXPECT_EQ(orientations->GetCount(), 4u);
  std::vector<int> angles;
  std::unique_ptr<MPersistentIterator> it(orientations->CreateIterator());
  while (it->Next()) {
    GValueAttribute* angle = DynCast<GValueAttribute>(it->Current());
    if (angle) angles.push_back(angle->GetValue());
  }
  EXPECT_EQ(angles, (std::vector<int>{0, 90, 180, 270}));
}

TEST_F(DriverDataFile, DefaultSettingsCarryTheStreamFlagAndQualityPresets) {
  MPersistentObject* defaults = attribute(keys::settings::kPrinterDefaults);
  ASSERT_NE(defaults, nullptr);
  MPersistentObject* flags = defaults->FindByKey(keys::settings::kStreamOptions);
  ASSERT_NE(flags, nullptr);
  GValueAttribute* streamFlag = DynCast<GValueAttribute>(flags->FindByKey(keys::streamoptions::kTaggedStream));
  ASSERT_NE(streamFlag, nullptr);
  EXPECT_EQ(streamFlag->GetValue(), 0);
  MPersistentObject* presets = flags->FindByKey(keys::streamoptions::kQualityPresets);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->GetCount(), 4u);
  EXPECT_TRUE(IsA<GAttributeComposite>(defaults->FindByKey(keys::settings::kCustomSizes)));
  EXPECT_TRUE(IsA<GAttributeComposite>(defaults->FindByKey(keys::streamoptions::kWatermarks)));
  EXPECT_TRUE(IsA<GAttributeComposite>(attribute(keys::printer::kStreamTemplate)));
  GValueAttribute* model = DynCast<GValueAttribute>(defaults->FindByKey(keys::options::kPrinterModel));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetValue(), 8001);  // QX Corvane 9100D
}

TEST_F(DriverDataFile, JobAttributesHoldWhatTheDevModeAndThePageStartUse) {
  // The DEVMODE merge only updates settings that exist, and a page start takes its paper
  // source from the job attributes: copies, collation and the sources must be there.
  MPersistentObject* defaults = attribute(keys::settings::kPrinterDefaults);
  ASSERT_NE(defaults, nullptr);
  MPersistentObject* job = defaults->FindByKey(keys::settings::kJobAttributes);
  ASSERT_NE(job, nullptr);
  for (int32_t key : {keys::job::kCopies, keys::job::kCollate, keys::job::kSource, keys::job::kLaterSource,
                      keys::job::kOwnFirstPageSource})
    EXPECT_TRUE(IsA<GValueAttribute>(job->FindByKey(key))) << key;
  ASSERT_NE(printer(), nullptr);
  MPersistentObject* state = printer()->GetDefaultState();
  MPersistentObject* document = state ? state->FindByKey(keys::peripheral::kDocumentState) : nullptr;
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->FindByKey(keys::job::kSource), nullptr);
}

TEST_F(DriverDataFile, PassThroughIsAllowed) {
  MPersistentObject* sets = attribute(keys::printer::kCapabilitySets);
  ASSERT_NE(sets, nullptr);
  GCapabilities* passThrough = DynCast<GCapabilities>(sets->FindByKey(capabilities::kPassThroughSet));
  ASSERT_NE(passThrough, nullptr);
  EXPECT_EQ(passThrough->TestBit(capabilities::kPassThroughRefused), 0);
}

// Item 369 lists the five models, then the printer's quick sets (named by 370, no model name).
TEST_F(DriverDataFile, ListsTheFiveModelsOfTheSeries) {
  MPersistentObject* models = attribute(keys::printer::kModels);
  ASSERT_NE(models, nullptr);
  ASSERT_EQ(models->GetCount(), 7u);
  std::unique_ptr<MPersistentIterator> it(models->CreateIterator());
  int16_t expected = 8000;
  std::vector<std::string> quickSets;
  while (it->Next()) {
    GValueAttribute* name = DynCast<GValueAttribute>(it->Current()->FindByKey(keys::options::kPrinterModel));
    GStringAttribute* set = DynCast<GStringAttribute>(it->Current()->FindByKey(keys::printer::kQuickSetName));
    EXPECT_NE(name == nullptr, set == nullptr) << "a model or a quick set";
    if (name) {
      EXPECT_TRUE(quickSets.empty()) << "the models come first";
      EXPECT_EQ(name->GetValue(), expected++);
    }
    if (set) quickSets.push_back(set->GetValue().std());
  }
  EXPECT_EQ(expected, 8005);
  EXPECT_EQ(quickSets, (std::vector<std::string>{"Two-Sided Printing", "Draft Quality"}));
}

TEST_F(DriverDataFile, MediaPoolHasEveryViewOfLetterAndA4) {
  GMediaPool* pool = DynCast<GMediaPool>(attribute(keys::printer::kMediaPool));
  ASSERT_NE(pool, nullptr);
  for (uint16_t dpi : {300, 600, 1200}) {
    GMedia* letter = pool->FindByPaperId(1, 0, dpi);
    ASSERT_NE(letter, nullptr) << dpi;
    EXPECT_EQ(letter->GetPaperSize().x, 85 * dpi / 10);
    EXPECT_EQ(letter->GetPaperSize().y, 11 * dpi);
    // 1/6-inch margins on every side.
    EXPECT_EQ(letter->GetPrintableOrigin().x, dpi / 6);
    EXPECT_EQ(letter->GetPrintableSize().x, 85 * dpi / 10 - 2 * (dpi / 6));
    // Every orientation of attribute 205 has its media: the look-up is exact.
    for (int32_t angle : {90, 270}) {
      GMedia* landscapeA4 = pool->FindByPaperId(23, angle, dpi);
      ASSERT_NE(landscapeA4, nullptr) << dpi << " " << angle;
      EXPECT_GT(landscapeA4->GetPaperSize().x, landscapeA4->GetPaperSize().y);
    }
    GMedia* upsideDown = pool->FindByPaperId(1, 180, dpi);
    ASSERT_NE(upsideDown, nullptr) << dpi;
    EXPECT_EQ(upsideDown->GetPaperSize().x, letter->GetPaperSize().x);
  }
  // The custom-size limits: 8.5 x 14 and 3 x 5 inches.
  GMedia* largest = pool->FindByPaperId(17384, 0, 600);
  GMedia* smallest = pool->FindByPaperId(17385, 0, 600);
  ASSERT_NE(largest, nullptr);
  ASSERT_NE(smallest, nullptr);
  EXPECT_EQ(largest->GetPaperSize().y, 8400);
  EXPECT_EQ(smallest->GetPaperSize().x, 1800);
}

// Metric papers are whole dots to the nearest, not cut short: JIS B5 (182 x 257 mm) is 4298.8
// x 6070.9 dots at 600 dpi, so 4299 x 6071, and 729 points tall on a PostScript page (728.5),
// where a cut 6070 would make 728.
TEST_F(DriverDataFile, MetricPapersAreRoundedToTheNearestDot) {
  GMediaPool* pool = DynCast<GMediaPool>(attribute(keys::printer::kMediaPool));
  ASSERT_NE(pool, nullptr);
  struct Size {
    int16_t paper;
    uint16_t dpi;
    int16_t width, height;
  } sizes[] = {
      {25, 600, 4299, 6071},  // B5 (JIS), 7.165 x 10.118 inches
      {25, 1200, 8598, 12142},
      {24, 600, 3496, 4960},  // A5, 5.826 x 8.267 inches
      {23, 300, 2480, 3508},  // A4, 8.267 x 11.692 inches
  };
  for (const Size& size : sizes) {
    GMedia* medium = pool->FindByPaperId(size.paper, 0, size.dpi);
    ASSERT_NE(medium, nullptr) << size.paper << " at " << size.dpi;
    EXPECT_EQ(medium->GetPaperSize().x, size.width) << size.paper << " at " << size.dpi;
    EXPECT_EQ(medium->GetPaperSize().y, size.height) << size.paper << " at " << size.dpi;
  }
}

TEST_F(DriverDataFile, TraysAndBinsOfThePaperHandlingDevices) {
  MPersistentObject* devices = attribute(keys::printer::kPaperHandlingDevices);
  ASSERT_NE(devices, nullptr);
  int inputs = 0;
  int outputs = 0;
  bool trayOneInstalled = false;
  std::unique_ptr<MPersistentIterator> it(devices->CreateIterator());
  while (it->Next()) {
    GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(it->Current());
    ASSERT_NE(device, nullptr);
    (device->GetKind() == kInputUnit ? inputs : outputs)++;
    if (device->GetName() == RWCString("XXXX1") || device->GetName() == RWCString("XXXX2")) {
      EXPECT_TRUE(device->IsOptional());
      EXPECT_FALSE(device->IsInstalled());
    }
    if (!device->IsInstalled()) continue;
    std::unique_ptr<MPersistentIterator> trays(device->CreateIterator());
    while (trays->Next()) {
      GTray* tray = DynCast<GTray>(trays->Current());
      if (tray && tray->GetId() == 6) trayOneInstalled = true;
    }
  }
  // The standard units, the optional trays, feeders and towers, the output accessories.
  EXPECT_EQ(inputs, 15);
  EXPECT_EQ(outputs, 6);
  EXPECT_TRUE(trayOneInstalled);
}

TEST_F(DriverDataFile, OperatingSystemTrayMapReachesEveryTray) {
  GResourceMappingList* map = DynCast<GResourceMappingList>(root_->FindByKey(keys::datafile::kOSTrayMap));
  ASSERT_NE(map, nullptr);
  for (int16_t tray : {6, 1, 3, 4, 19, 15}) EXPECT_NE(map->FindByTargetId(tray), nullptr) << tray;
  GResourceMappingList* forms = DynCast<GResourceMappingList>(root_->FindByKey(keys::datafile::kFormMediaMap));
  ASSERT_NE(forms, nullptr);
  // Every paper size has its Windows form, and so have the two oversizes the Paper tab lists.
  EXPECT_EQ(forms->GetCount(), 13u);
  const struct {
    int16_t form, paper;
  } pairs[] = {{9, 23}, {3, 21}, {8, 22}};  // A4; DMPAPER_TABLOID 11x17; DMPAPER_A3 A3
  for (const auto& pair : pairs) {
    ASSERT_NE(forms->FindBySourceId(pair.form), nullptr) << pair.form;
    EXPECT_EQ(forms->FindBySourceId(pair.form)->GetTargetId(), pair.paper) << pair.form;
  }
}

TEST_F(DriverDataFile, PjlWriterFindsItsAssociations) {
  GConfiguration* pjl =
      printer() && printer()->GetPJLWriter() ? printer()->GetPJLWriter()->GetConfiguration() : nullptr;
  ASSERT_NE(pjl, nullptr);
  struct Row {
    int32_t list;
    int16_t number;
    const char* text;
  } rows[] = {
      {192, 1, "LETTER"}, {192, 23, "A4"},  {192, 8, "COM10"},     {906, 4, "LOW"},
      {906, 1, "NORMAL"}, {906, 26, "LOW"}, {930, 1, "TRAY1TEMP"},
  };
  for (const Row& row : rows) {
    MAssociationList* list = DynCast<MAssociationList>(pjl->FindByKey(row.list));
    ASSERT_NE(list, nullptr) << row.list;
    GValueAttribute probe(row.number, 0);
    GSelectionString* entry = DynCast<GSelectionString>(list->FindValue(&probe));
    ASSERT_NE(entry, nullptr) << row.list << " " << row.number;
    EXPECT_EQ(entry->GetText(), RWCString(row.text));
  }
  EXPECT_TRUE(IsA<MAssociationList>(pjl->FindByKey(keys::printer::kPjlBinMap)));
  MPersistentObject* resolutions = pjl->FindByKey(keys::printer::kResolutions);
  ASSERT_NE(resolutions, nullptr);
  EXPECT_EQ(resolutions->GetCount(), 3u);
  // The device's own list of paper codes comes first in the printer attributes; the writer
  // finds its names in its own configuration.
  MPersistentObject* mediaIds = attribute(keys::printer::kDeviceMediaIds);
  ASSERT_NE(mediaIds, nullptr);
  EXPECT_EQ(mediaIds->isA(), MPersistentCompositeId);
  GValueAttribute a4(23, 0);
  GValueAttribute custom(0x4000, 0);
  EXPECT_NE(mediaIds->FindEqual(&a4), nullptr);
  EXPECT_EQ(mediaIds->FindEqual(&custom), nullptr);
  // The printer attributes see the writer's other lists too.
  EXPECT_NE(attribute(keys::pjl::kTemperatureWords), nullptr);
  EXPECT_NE(attribute(keys::printer::kResolutions), nullptr);
}

TEST_F(DriverDataFile, DumpListsTheFourItemsAndTheTree) {
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(DumpObjectStream(*bytes_, out, error)) << error;
  std::string text = out.str();
  for (const char* line :
       {"\n  GPeripheralComposite (770) key 353 ", "\n  GResourceMappingList (1005) key 191 [13]\n",
        "\n  GResourceMappingList (1005) key 84 [15]\n", "\n  GResourceMappingList (1005) key 194 [0]\n",
        "GPrinter (761) key 76 \"QX Corvane 9100 Series\" [2]\n", "GPJL (769) key 106 \"PJL\" [0]\n",
        "GPcl5e (788) key 101 \"PCL\" [0]\n", "GValueAttribute (763) key 940: = 0\n",
        "GRangeAttribute (762) key 199: = 1 in 1..999 step 1\n",
        "GSelectionString (1008) key 0: \"LETTER\" index 1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(DriverDataFile, CutCopiesFailWithTheOffset) {
  const std::vector<uint8_t>& bytes = *bytes_;
  for (size_t cut = 0; cut < bytes.size(); cut += (cut + 64 < bytes.size() ? 17 : 1)) {
    std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    std::ostringstream out;
    std::string error;
    ASSERT_FALSE(DumpObjectStream(copy, out, error)) << "cut at " << cut;
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(DriverDataFile, ChangedCopiesNeverCrash) {
  // Every byte in turn is replaced with values that break lengths, counts, class ids and
  // version numbers; a copy that still reads is a valid stream of other values, any other
  // fails with the offset.
  const std::vector<uint8_t>& bytes = *bytes_;
  int failed = 0;
  for (size_t at = 0; at < bytes.size(); at += 41) {
    for (uint8_t replacement : {uint8_t(0xFF), uint8_t(0x7F), uint8_t(bytes[at] ^ 0x01)}) {
      std::vector<uint8_t> copy = bytes;
      copy[at] = replacement;
      std::ostringstream out;
      std::string error;
      if (DumpObjectStream(copy, out, error)) continue;
      ++failed;
      EXPECT_NE(error.find("offset"), std::string::npos) << error;
    }
  }
  EXPECT_GT(failed, 0);
}

// The colour variants make a colour printer of the PCL XL and PostScript models: the colour
// capability the DEVMODE's dmColor follows, colour asked in the job attributes (296 = 0) and, for
// PCL XL, JPEG photographs with delta rows for the rest (297 = 512, without a 299 that would
// replace it).  The shipped model and the other variants stay monochrome and hold neither.
TEST(ColourVariants, HoldTheColourCapabilityAndTheJobsColourAndCompression) {
  struct Case {
    Corvane9100Pdl pdl;
    Corvane9100Colour colour;
    int capability;
    int colourMode;   // -1: absent
    int compression;  // -1: absent
  };
  const Case cases[] = {
      {Corvane9100Pdl::kPcl5e, Corvane9100Colour::kMonochrome, 0, -1, -1},
      {Corvane9100Pdl::kPclXl, Corvane9100Colour::kMonochrome, 0, -1, -1},
      {Corvane9100Pdl::kPostScript, Corvane9100Colour::kMonochrome, 0, -1, -1},
      {Corvane9100Pdl::kPclXl, Corvane9100Colour::kColour, 1, 0, 512},
      {Corvane9100Pdl::kPostScript, Corvane9100Colour::kColour, 1, 0, -1},
  };
  auto valueOf = [](const MPersistentObject* parent, int32_t key) {
    const GValueAttribute* found = DynCast<GValueAttribute>(parent ? parent->FindByKey(key) : nullptr);
    return found ? int(found->GetValue()) : -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pdl) * 10 + int(c.colour));
    std::unique_ptr<MPersistentComposite> root(BuildCorvane9100DataFile(c.pdl, c.colour));
    MPersistentObject* tree = root->FindByKey(keys::datafile::kPeripheralTree);
    GPrinter* printer = DynCast<GPrinter>(tree ? tree->FindByKey(keys::peripherals::kPrinter) : nullptr);
    ASSERT_NE(printer, nullptr);
    GConfiguration* attributes = printer->GetConfiguration();
    EXPECT_EQ(valueOf(attributes, keys::printer::kColorCapability), c.capability);
    EXPECT_EQ(valueOf(attributes, keys::printer::kColorFollowsCapability), 1);
    MPersistentObject* defaults = attributes->FindByKey(keys::settings::kPrinterDefaults);
    MPersistentObject* job = defaults ? defaults->FindByKey(keys::settings::kJobAttributes) : nullptr;
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(valueOf(job, keys::document::kColorMode), c.colourMode);
    EXPECT_EQ(valueOf(job, keys::document::kImageCompression), c.compression);
    EXPECT_EQ(job->FindByKey(keys::document::kCompressionMode), nullptr);
  }
}

}  // namespace
