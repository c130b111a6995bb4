// The factory base: locks made once under the global lock, unique names, and the buffers of
// stored objects, over a platform double that keeps binary values in memory.
#include "engine/services/osfactry.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/services/error_report.h"
#include "engine/services/stream_wrapper.h"
#include "tests/support/scripted_lock.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// Stands in for a platform: stored values live in a map, and the counters and lists let a test see
// how the base class used each hook. Constructing one records it as the instance, so the fixture
// destroys it through DestroyRecorded and tests must not delete it.
class DoubleFactory : public GOSFactory {
 public:
  explicit DoubleFactory(ScriptedLock* global) {
    SetGlobalLock(global);
    SetInstance(this);
  }
  GLock* CreateLock() override {
    ++locksMade;
    return new ScriptedLock(0, 0);
  }
  GInputStreamWrapper* CreateMemoryInputStream(const void* buffer, size_t size, int kind) override {
    return new GInputStreamWrapper(buffer, size, kind);
  }
  GOutputStreamWrapper* CreateMemoryOutputStream(void* buffer, size_t size, int kind) override {
    // Keeps the size of each buffer tried, in order, which is how the store test sees the buffer
    // grow.
    bufferSizes.push_back(size);
    return new GOutputStreamWrapper(std::make_unique<GMemoryOutBuf>(buffer, size), kind);
  }
  int SetPrinterDataBinary(GPlatformDevice*, const RWWString& name, const void* bytes, uint32_t size) override {
    values[name.std()] = std::string(static_cast<const char*>(bytes), size);
    return 1;
  }
  // Answers like the chunked form: the room needed is the value's size here.
  int GetPrinterDataBinary(GPlatformDevice*, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size) override {
    // An absent value answers 0 before the read is logged, so reads lists just the requests that
    // found a value.
    auto found = values.find(name.std());
    if (found == values.end()) return 0;
    reads.push_back(bufferSize);
    *size = static_cast<uint32_t>(found->second.size());
    // The size is already set here, so a caller learns it even on failure. No buffer or a size of
    // 0 is a query and answers 1; a real buffer that is too small answers 0. With 1500 bytes
    // stored and room for 1024, the answer is 0 and the size 1500.
    if (!buffer || bufferSize < found->second.size()) return buffer && bufferSize ? 0 : 1;
    found->second.copy(static_cast<char*>(buffer), found->second.size());
    return 1;
  }
  int FileExists(const RWWString& path) override { return taken.count(path.std()) ? 1 : 0; }
  int FileWritable(const RWWString&) override { return 1; }
  // Counts up instead of drawing at random, so the generated names can be written out in the
  // tests. Setting next chooses where the sequence continues.
  int NextRandom() override { return next++; }

  int locksMade = 0;
  std::vector<size_t> bufferSizes;
  std::vector<uint32_t> reads;
  std::map<std::u16string, std::string> values;
  std::set<std::u16string> taken;
  int next = 0;
};

// The observer is a plain function with no object behind it, so the reports are gathered at file
// level and SetUp has to empty them.
std::vector<ErrorReport> reports;
void Observe(const ErrorReport& report) { reports.push_back(report); }

class FactoryBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    previous_ = SetErrorObserver(&Observe);
  }
  void TearDown() override {
    // The factory goes first, while the test's observer is still installed. The observer and the
    // streamer are shared by the whole process and are put back so that later tests don't inherit
    // them.
    GOSFactory::DestroyRecorded();
    SetErrorObserver(previous_);
    GOSFactory::SetStoredObjectStreamer(nullptr);
  }
  // The arguments are what the global lock will answer to acquire and release, with 0 for success.
  // The returned pointer holds until the next Make or DestroyRecorded.
  DoubleFactory* Make(int acquireResult = 0, int releaseResult = 0) {
    global_ = new ScriptedLock(acquireResult, releaseResult);
    return new DoubleFactory(global_);
  }
  ScriptedLock* global_ = nullptr;

 private:
  ErrorObserver previous_ = nullptr;
};

TEST_F(FactoryBaseTest, CreateLockOnceTakesNoLockWhenSet) {
  DoubleFactory* factory = Make();
  // A local lock stands for one made earlier. It must come through untouched, and the fast path
  // must not reach the global lock or make another.
  ScriptedLock existing(0, 0);
  GLock* lock = &existing;
  factory->CreateLockOnce(lock);
  EXPECT_EQ(lock, &existing);
  EXPECT_EQ(global_->acquires, 0);
  EXPECT_EQ(factory->locksMade, 0);

  // With an empty pointer the slow path runs: one acquire, one lock made, one release. The new
  // lock belongs to the caller, hence the delete at the end.
  lock = nullptr;
  factory->CreateLockOnce(lock);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(global_->acquires, 1);
  EXPECT_EQ(global_->releases, 1);
  EXPECT_EQ(factory->locksMade, 1);
  EXPECT_TRUE(reports.empty());
  delete lock;
}

TEST_F(FactoryBaseTest, GlobalLockFailuresAreReported) {
  // An acquire result of 1 leads to report 301 and a release result of -2 to report 302.
  DoubleFactory* factory = Make(1, -2);
  GLock* lock = nullptr;
  factory->CreateLockOnce(lock);
  // The lock is made all the same.
  ASSERT_NE(lock, nullptr);
  // The reports come in call order, acquire before release. The source name and line numbers are
  // fixed expectations, so they are not to be changed along with the layout of the code.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].errorId, 301);
  EXPECT_EQ(reports[0].source, "osfactry");
  EXPECT_EQ(reports[0].line, 586);
  EXPECT_EQ(reports[1].errorId, 302);
  EXPECT_EQ(reports[1].line, 595);
  EXPECT_EQ(reports[1].severity, 2);
  delete lock;
}

TEST_F(FactoryBaseTest, InstanceAndReplacement) {
  DoubleFactory* first = Make();
  EXPECT_EQ(GOSFactory::Instance(), first);
  // A second factory deletes the first; the instance follows the new one.
  DoubleFactory* second = Make();
  EXPECT_EQ(GOSFactory::Instance(), second);
  // Destroying the recorded factory also clears the instance. TearDown makes the same call again,
  // so DestroyRecorded has to accept that nothing is recorded.
  GOSFactory::DestroyRecorded();
  EXPECT_EQ(GOSFactory::Instance(), nullptr);
}

TEST_F(FactoryBaseTest, SharedBodies) {
  DoubleFactory* factory = Make();
  EXPECT_EQ(factory->GetPathSeparator(), u'\\');
  EXPECT_EQ(factory->GetTempNameTemplate(), RWWString(u"&&&&&&&&.&&&"));
  // Just an address to pass around: both calls below are expected to hand the same pointer back
  // without looking at what it points to.
  int device = 0;
  EXPECT_EQ(factory->CreateErrorDevice(reinterpret_cast<GDevice*>(&device)), reinterpret_cast<GDevice*>(&device));
  factory->SetModuleHandle(&device);
  EXPECT_EQ(factory->GetModuleHandle(), &device);
  GOSVersionInfo record;
  factory->GetPlatformVersion(&record);
  EXPECT_EQ(record, (GOSVersionInfo{8, 0, 0}));
  void* block = factory->Allocate(16);
  EXPECT_NE(block, nullptr);
  factory->Free(block);
  factory->Free(nullptr);
  // The double overrides none of the registry calls, so these are the base answers: the caller's
  // default comes back, and a key does not exist.
  EXPECT_EQ(factory->GetRegistryInt(u"k", u"v", 7), 7u);
  EXPECT_EQ(factory->GetRegistryString(u"k", u"v", u"d"), RWWString(u"d"));
  EXPECT_EQ(factory->RegistryKeyExists(u"k"), 0);
}

TEST_F(FactoryBaseTest, UniqueNamesFromTheRandomSequence) {
  // A null pattern falls back to the template &&&&&&&&.&&&, where each '&' takes one number. The
  // first name therefore uses 0 to 10, giving 01234567, then 89A.
  DoubleFactory* factory = Make();
  // NextRandom answers 0, 1, 2, ...: digits first, then letters from 10 on.
  EXPECT_EQ(factory->MakeUniqueFileName(u"C:\\temp", RWWString(), 0), RWWString(u"C:\\temp\\01234567.89A"));
  // The sequence runs on between calls, so 11 and 12 give B and C. The directory already ends in a
  // separator and gets no second one, and the empty directory below gets none at all.
  EXPECT_EQ(factory->MakeUniqueFileName(u"C:\\temp\\", u"x&&", 0), RWWString(u"C:\\temp\\xBC"));
  EXPECT_EQ(factory->MakeUniqueFileName(u"", u"&", 0), RWWString(u"D"));
  // A taken name is skipped.
  factory->taken.insert(u"E");
  // Number 14 gives E, which is taken, so the search draws 15 and answers F.
  EXPECT_EQ(factory->MakeUniqueFileName(u"", u"&", 0), RWWString(u"F"));
  // Values wrap modulo 36.
  factory->next = 71;
  // 71 modulo 36 is 35, the last of the 36 characters, which is Z.
  EXPECT_EQ(factory->MakeUniqueFileName(u"", u"&", 0), RWWString(u"Z"));
}

TEST_F(FactoryBaseTest, UniqueNameSearchIsBounded) {
  DoubleFactory* factory = Make();
  // Without an '&' each try gives the same name, so a search that ran until it found a free one
  // would not end here. Giving up is shown by a null string.
  factory->taken.insert(u"fixed");
  EXPECT_TRUE(factory->MakeUniqueFileName(u"", u"fixed", 0).isNull());
  EXPECT_EQ(factory->next, 0);  // no '&', no random numbers drawn
}

// A settings-stream double that writes a fixed number of bytes whatever the object.
size_t taggedBytes = 0;
int16_t FlagOne(GPlatformDevice*) { return 1; }
// The stream's state is the result, so running out of buffer comes back as false. That is what
// makes the store try again with a larger buffer.
bool WriteBytes(GOutputStreamWrapper& wrapper, const MPersistentObject*) {
  for (size_t i = 0; i < taggedBytes; ++i) *wrapper.GetStream() << char('s');
  return wrapper.GetStream()->good();
}
MPersistentObject* ReadNothing(GInputStreamWrapper&, GPlatformDevice*) { return nullptr; }
// Takes the place of the real streamer, so the number of bytes written is set by taggedBytes and
// has no tie to the object's measured size.
const GStoredObjectStreamer kFixedSize{&FlagOne, &WriteBytes, &ReadNothing};

TEST_F(FactoryBaseTest, StoreGrowsTheBufferTwiceThenGivesUp) {
  DoubleFactory* factory = Make();
  GOSFactory::SetStoredObjectStreamer(&kFixedSize);
  GAttributeComposite object(1);
  size_t storeSize = rwRecursiveStoreSize(&object);
  // The first buffer is one and a half times the measured size, and each retry doubles it. A
  // measured size of 20 would give buffers of 30, 60 and 120.
  size_t first = storeSize + storeSize / 2;

  // One byte more than the second buffer holds. With the sizes 30, 60 and 120 this is 61 bytes,
  // which fail twice and then fit.
  taggedBytes = first * 2 + 1;  // fits the third buffer only
  ASSERT_EQ(factory->StorePersistentObject(nullptr, u"365", &object), 1);
  EXPECT_EQ(factory->bufferSizes, (std::vector<size_t>{first, first * 2, first * 4}));
  // The stored value has the length actually written and not that of the buffer, which is nearly
  // twice as large.
  EXPECT_EQ(factory->values[u"365"], std::string(taggedBytes, 's'));

  // Forgets the three sizes of the first store so that the count below belongs to the second.
  factory->bufferSizes.clear();
  // One byte more than the third buffer holds, so the last try fails as well. The store then
  // answers 0 and writes no value, not even a partial one.
  taggedBytes = first * 4 + 1;
  EXPECT_EQ(factory->StorePersistentObject(nullptr, u"366", &object), 0);
  EXPECT_EQ(factory->bufferSizes.size(), 3u);
  EXPECT_EQ(factory->values.count(u"366"), 0u);
}

TEST_F(FactoryBaseTest, LoadRereadsWithTheExactSize) {
  DoubleFactory* factory = Make();
  auto* settings = new GAttributeComposite(keys::settings::kPrinterOptions);
  // Enough children to push the stored form past 1024 bytes, the size of the first read. The
  // assertion below keeps this true if the format shrinks, since a smaller value would need no
  // second read.
  for (int32_t i = 0; i < 80; ++i) settings->AddChild(new GAttributeComposite(i));
  std::unique_ptr<GAttributeComposite> owned(settings);
  ASSERT_EQ(factory->StorePersistentObject(nullptr, u"365", settings), 1);
  uint32_t stored = static_cast<uint32_t>(factory->values[u"365"].size());
  ASSERT_GT(stored, 1024u);
  std::unique_ptr<MPersistentObject> loaded(factory->LoadPersistentObject(nullptr, u"365", 0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(settings->IsEqualTo(loaded.get()));
  // The first read is too small and fails but reports the size, and the second asks for exactly
  // that many bytes.
  EXPECT_EQ(factory->reads, (std::vector<uint32_t>{1024, stored}));
}

}  // namespace

namespace {

TEST_F(FactoryBaseTest, DamagedStoredObjectsLoadAsNothingOrWhole) {
  DoubleFactory* factory = Make();
  auto* settings = new GAttributeComposite(keys::settings::kPrinterOptions);
  // Twenty items with one child apiece make a tree of 41 nodes on three levels, so the damage
  // below also lands inside nested objects.
  for (int32_t i = 0; i < 20; ++i) {
    auto* item = new GAttributeComposite(100 + i);
    item->AddChild(new GAttributeComposite(i));
    settings->AddChild(item);
  }
  std::unique_ptr<GAttributeComposite> owned(settings);
  ASSERT_EQ(factory->StorePersistentObject(nullptr, u"365", settings), 1);
  // A copy, because the loops below overwrite the map entry and start again from the whole bytes.
  const std::string stored = factory->values[u"365"];

  // Every cut is refused.
  for (size_t length = 1; length < stored.size(); ++length) {
    factory->values[u"365"] = stored.substr(0, length);
    std::unique_ptr<MPersistentObject> loaded(factory->LoadPersistentObject(nullptr, u"365", 0));
    EXPECT_EQ(loaded, nullptr) << "cut at " << length;
  }
  // Changed bytes load as nothing or as some whole object, never out of bounds.
  for (size_t at = 0; at < stored.size(); ++at) {
    // Two extremes for each byte. Where the byte already has that value the data is unchanged and
    // loads normally, which is one reason why the loop does not demand a failed load.
    for (char value : {'\x00', '\xFF'}) {
      std::string damaged = stored;
      damaged[at] = value;
      factory->values[u"365"] = damaged;
      // The last argument alternates with the value, 1 for a zeroed byte and 0 for 0xFF, so
      // damaged data is loaded under both settings.
      std::unique_ptr<MPersistentObject> loaded(factory->LoadPersistentObject(nullptr, u"365", value == 0));
      // Whatever was restored is a whole tree that can be measured and stored again.
      if (loaded) {
        // Measuring visits the restored tree, so a broken child would show up here and not just in
        // the root.
        EXPECT_GT(rwRecursiveStoreSize(loaded.get()), 0u);
      }
    }
  }
}

}  // namespace
