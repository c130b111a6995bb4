// Every class of the paper model in the object streams: stored sizes agree with the kit file,
// and damaged streams (cut short, or with any one byte changed) fail or restore without harm.
#include "engine/core/bin.h"
#include "engine/core/custom_size.h"
#include "engine/core/form_tray.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "tests/core/paper_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace paperio;

// Builds one filled-in object for each paper-model sample and checks how it behaves in the
// streams. Each test asks samples() for a fresh set, so none sees objects another has touched. One
// test saves each object to a temporary kit file and compares the file's length with the computed
// store size. The other two save to memory with saveBinary, damage the bytes and give them to
// restoreBinary, which restores, destroys and reports the outcome.
GMedia* letter(uint16_t resolution) {
  return new GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1, resolution,
                    resolution, keys::printer::kMedia, 3, "aux", "Plain");
}

struct Sample {
  const char* name;
  std::unique_ptr<MPersistentObject> object;
};

std::vector<Sample> samples() {
  std::vector<Sample> all;
  all.push_back({"custom size", std::make_unique<GCustomMediaSize>(16385, "User", kMediaUnitMicrometre, 1, 2)});
  all.push_back({"media", std::unique_ptr<MPersistentObject>(letter(600))});
  auto pool = std::make_unique<GMediaPool>(5);
  pool->AddChild(letter(600));
  pool->AddChild(letter(300));
  all.push_back({"media pool", std::move(pool)});
  all.push_back({"tray", std::make_unique<GTray>(4, "Tray 1", 1, 0, 0, 250, 10, letter(600), "Tray 1", "")});
  all.push_back({"bin", std::make_unique<GBin>(5, "Top", 1, 0, 0, 250, 10, 1, 0, "Top", "")});
  auto unit = std::make_unique<GPaperHandlingDevice>(6, "Feeder", kInputUnit, 1, 1, 3, 1, "Feeder", "");
  // Each id goes both into the tray and into AddConfiguration, so the saved unit has a composite
  // and a tray nested below each configuration.
  for (uint16_t id : {2, 18}) {
    GAttributeComposite* configuration = new GAttributeComposite;
    configuration->AddChild(new GTray("Tray", static_cast<int16_t>(id)));
    unit->AddConfiguration(id, configuration);
  }
  all.push_back({"paper-handling unit", std::move(unit)});
  all.push_back({"association", std::make_unique<GFormToTrayAssociation>(2, 9, 11913)});
  auto database = std::make_unique<GFormToTrayDatabase>(510);
  database->SetAssignment(2, 9, 11913);
  database->SetAssignment(3, 1, 301);
  all.push_back({"database", std::move(database)});
  return all;
}

Bytes saveBinary(const MPersistentObject& object) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &object);
  return out.bytes();
}

// Restores and destroys; answers whether the stream stayed good.
bool restoreBinary(const Bytes& bytes) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  // The unique_ptr also frees an object that came back from a stream that failed.
  std::unique_ptr<MPersistentObject> object(RestoreObjectAs<MPersistentObject>(s));
  // A stream that stays good but yields no object counts as a failure too.
  return !s.fail() && object != nullptr;
}

TEST(PaperStreams, StoredSizeMatchesTheKitFile) {
  for (const Sample& sample : samples()) {
    char name[] = "/tmp/papersizeXXXXXX";
    // mkstemp creates the file to reserve its name; the descriptor is closed because RWFile opens
    // by name.
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    {
      // The block ends the writer before stat measures the file.
      RWFile file(name, "wb");
      rwSaveObject(file, sample.object.get());
    }
    struct stat info {};
    ASSERT_EQ(stat(name, &info), 0);
    std::remove(name);
    EXPECT_EQ(static_cast<RWspace>(info.st_size), rwRecursiveStoreSize(sample.object.get())) << sample.name;
  }
}

TEST(PaperStreams, EveryTruncationFails) {
  for (const Sample& sample : samples()) {
    Bytes whole = saveBinary(*sample.object);
    // The undamaged bytes must restore first, or the failures below would prove nothing about the
    // cut.
    ASSERT_TRUE(restoreBinary(whole)) << sample.name;
    // Lengths run from 0 to one below the whole, so a 40-byte stream is cut 40 ways, the empty one
    // included.
    for (size_t length = 0; length < whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(restoreBinary(cut)) << sample.name << " cut to " << length;
    }
  }
}

TEST(PaperStreams, AnyChangedByteIsHarmless) {
  for (const Sample& sample : samples()) {
    Bytes whole = saveBinary(*sample.object);
    for (size_t at = 0; at < whole.size(); ++at) {
      // One of the four values may equal the byte already there; that pass restores the unchanged
      // stream.
      for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
        Bytes changed = whole;
        changed[at] = value;
        restoreBinary(changed);  // may succeed or fail; must not crash, leak or read out of bounds
      }
    }
  }
}

}  // namespace
