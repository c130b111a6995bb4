// The shared implementation of a record store: the file, its B-tree, the index read at open
// and written at close, and the store, take, read and replace of objects.
#include "engine/graphics/record_store.h"

#include "engine/core/class_ids.h"
#include "engine/core/page_command.h"
#include "engine/graphics/bitmap_held_rows.h"
#include "engine/graphics/clip_chain.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/held_pictures.h"
#include "engine/graphics/item_checksum.h"
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/stored_item.h"
#include "engine/graphics/varint.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

TRV_DEFINE_CLASS(MPersistentCompositeOnDiskImp, MPersistentObject);

namespace {

constexpr size_t kCacheBlocks = 10;
constexpr size_t kLargestReserve = size_t(1) << 30;

// The kit-file form of an object (its polymorphic save) in memory.
bool saveToBytes(const RWCollectable& object, std::string& bytes) {
  std::unique_ptr<RWFile> file = RWFile::IntoMemory();
  // The save's size known ahead, a large picture is not copied again each time the bytes grow.
  file->Reserve(std::min<size_t>(object.binaryStoreSize() + 64, kLargestReserve));
  rwSaveObject(*file, &object);
  if (file->Error() || file->Bytes().empty()) return false;
  bytes = file->TakeBytes();
  return true;
}

// Every item is framed: a form byte, the CRC-32 of what follows the header, and the sizes,
// then the stored bytes.  A page file lies in the temporary folder until its page is played: a
// changed bit in a picture or a coordinate would otherwise read back as another page and print
// without a word.
//
// The pages a filter holds carry their pictures as the job drew them, rows of raw pixels many
// times the size the printer is sent, and in render modes 2 and 3 the whole page as a raster
// that is mostly paper.  A large item is first run-length coded (cheap, and most of such a
// raster is long runs), then deflated when a sample of it shows that deflating pays: a picture
// that does not compress (noise, a photograph, most gradients) is never deflated whole.
constexpr uint8_t kFormRuns = 1;
constexpr uint8_t kFormDeflated = 2;
// Each byte less the one a pixel before it (1, 3 or 4 bytes back): a picture's smooth shades
// become runs of small numbers that deflate well and fast, where the pixels themselves hardly do.
constexpr uint8_t kFormDelta = 4;
constexpr uint8_t kFormsKnown = kFormRuns | kFormDeflated | kFormDelta;
constexpr size_t kDeltaSteps[] = {1, 3, 4};
constexpr size_t kSmallestCoded = 4096;
// No item of a page comes near this; a damaged header asking for more is refused.
constexpr uint32_t kLargestItem = 1u << 30;
// A run shorter than this stays in the literal bytes around it.
constexpr size_t kShortestRun = 16;
// The deflate sample: this many bytes at the start, the middle and the end of the item.
constexpr size_t kSampleBytes = 4096;

void putVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// The length of the run of equal bytes at p[0], at most n.
size_t runLength(const uint8_t* p, size_t n) {
  const uint64_t pattern = 0x0101010101010101ull * p[0];
  size_t length = 1;
  while (length + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, p + length, 8);
    if (word != pattern) break;
    length += 8;
  }
  while (length < n && p[length] == p[0]) ++length;
  return length;
}

// Literal stretches and runs in turn: the literal length and its bytes, then the run's length
// and byte (a length of 0 ends the item).
std::string encodeRuns(const std::string& plain) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(plain.data());
  const size_t n = plain.size();
  std::string out;
  out.reserve(n / 16 + 64);
  size_t literal = 0;
  size_t at = 0;
  // A coding that does not pay is given up early: past its first stretch it must already save
  // an eighth of what it has read, literal bytes counted as they will be kept.
  const size_t firstStretch = kSampleBytes * 16;
  while (at < n) {
    const size_t run = runLength(p + at, n - at);
    if (run < kShortestRun) {
      at += run;
      if (at >= firstStretch && out.size() + (at - literal) > at - at / 8) return std::string();
      continue;
    }
    putVarint(out, at - literal);
    out.append(plain, literal, at - literal);
    putVarint(out, run);
    out.push_back(static_cast<char>(p[at]));
    at += run;
    literal = at;
    if (at >= firstStretch ? out.size() > at - at / 8 : out.size() > n - n / 8) return std::string();
  }
  putVarint(out, n - literal);
  out.append(plain, literal, n - literal);
  putVarint(out, 0);
  // A few runs in a picture's pixels save nothing worth a second pass on reading.
  if (out.size() > n - n / 8) return std::string();
  return out;
}

// Into a block of its own: a page raster is not cleared before it is written.
bool decodeRuns(const std::string& coded, size_t plainSize, std::unique_ptr<char[]>& block) {
  block.reset(new (std::nothrow) char[plainSize]);
  if (!block) return false;
  char* out = block.get();
  const uint8_t* at = reinterpret_cast<const uint8_t*>(coded.data());
  const uint8_t* end = at + coded.size();
  size_t done = 0;
  for (;;) {
    uint64_t literal = 0;
    if (!ReadVarint(at, end, literal) || literal > plainSize - done || literal > static_cast<uint64_t>(end - at)) {
      return false;
    }
    std::memcpy(out + done, at, literal);
    at += literal;
    done += literal;
    uint64_t run = 0;
    if (!ReadVarint(at, end, run)) return false;
    if (run == 0) break;
    if (run > plainSize - done || at >= end) return false;
    std::memset(out + done, *at++, run);
    done += run;
  }
  return done == plainSize && at == end;
}

// Into a new string, not in place: each byte then reads bytes no other step wrote, and the pass
// runs many bytes at a time (a picture's first copy is the largest item a page holds).
void applyDelta(std::string& bytes, size_t step) {
  const size_t size = bytes.size();
  if (size <= step) return;
  std::string deltas(size, '\0');
  const uint8_t* __restrict in = reinterpret_cast<const uint8_t*>(bytes.data());
  uint8_t* __restrict out = reinterpret_cast<uint8_t*>(&deltas[0]);
  std::memcpy(out, in, step);
  for (size_t i = step; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] - in[i - step]);
  bytes.swap(deltas);
}

void undoDelta(char* bytes, size_t size, size_t step) {
  for (size_t i = step; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] + bytes[i - step]);
}

// Deflates the samples of one item with one stream, reset between them.  A stream made for each
// 4 KB sample cost more in its making (its tables allocated and cleared) than in its deflating:
// a picture's first copy spent more on being judged than on being deflated whole.  A window of
// the sample's size and tables to match judge a sample alike.
class SampleDeflater {
 public:
  SampleDeflater() { ready_ = deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -12, 6, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~SampleDeflater() {
    if (ready_) deflateEnd(&stream_);
  }
  SampleDeflater(const SampleDeflater&) = delete;
  SampleDeflater& operator=(const SampleDeflater&) = delete;
  // The deflated size of a sample; 0 when it could not be deflated.
  size_t Deflate(const std::string& sample) {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return 0;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sample.data()));
    stream_.avail_in = static_cast<uInt>(sample.size());
    stream_.next_out = room_;
    stream_.avail_out = sizeof room_;
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return 0;
    return sizeof room_ - stream_.avail_out;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  Bytef room_[kSampleBytes + 1024];  // more than deflating a sample can ask for
};

// What deflating would make of the bytes (with the delta of `step` first, 0 for none), judged on
// three samples of them: the deflated samples' share of their size.
double sampleShare(const std::string& bytes, size_t step, SampleDeflater& deflater) {
  const size_t starts[3] = {0, bytes.size() / 2 - kSampleBytes / 2, bytes.size() - kSampleBytes};
  size_t packedTotal = 0;
  std::string sample;
  for (size_t start : starts) {
    sample.assign(bytes, start, kSampleBytes);
    if (step) applyDelta(sample, step);
    const size_t packed = deflater.Deflate(sample);
    if (packed == 0) return 1;
    packedTotal += packed;
  }
  return static_cast<double>(packedTotal) / (3 * kSampleBytes);
}

// Whether deflating pays, and the delta that makes it pay best (0: none; tried only when
// `deltas`).  Deflating whole is asked for only when the samples save a fifth: a picture that
// saves less is kept as it is, never deflated only to be thrown away.
bool deflatePays(const std::string& bytes, bool deltas, size_t* step) {
  *step = 0;
  if (bytes.size() <= 3 * kSampleBytes) return true;
  SampleDeflater deflater;
  double best = sampleShare(bytes, 0, deflater);
  for (size_t candidate : kDeltaSteps) {
    if (!deltas) break;
    const double share = sampleShare(bytes, candidate, deflater);
    if (share < best - 0.05) {
      best = share;
      *step = candidate;
    }
  }
  return best <= 0.8;
}

bool deflateBytes(const std::string& bytes, std::string& packed) {
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  std::unique_ptr<Bytef[]> out(new Bytef[room]);
  if (compress2(out.get(), &room, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }
  packed.assign(reinterpret_cast<const char*>(out.get()), room);
  return true;
}

// zlib's CRC-32, 64 bytes a step where the processor can.
uint32_t checksum(const char* bytes, size_t size) {
  return ItemChecksum(0, reinterpret_cast<const uint8_t*>(bytes), size);
}

// The header of an item kept as it is (form 0): the form, the checksum of the bytes and their
// size.  At most kPlainHeaderBytes long.
constexpr size_t kPlainHeaderBytes = kLargestPlainItemHeader;
size_t putPlainHeader(uint32_t crc, size_t size, char* header) {
  size_t length = 0;
  header[length++] = 0;
  for (int i = 0; i < 4; ++i) header[length++] = static_cast<char>(crc >> (8 * i));
  uint64_t value = size;
  while (value >= 0x80) {
    header[length++] = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  header[length++] = static_cast<char>(value);
  return length;
}
size_t plainHeader(const char* bytes, size_t size, char* header) {
  return putPlainHeader(checksum(bytes, size), size, header);
}

// The item's stored form of a plain save: the header (the form, the checksum of the stored
// bytes, their size, and for a coded item the sizes before each coding), then those bytes.
// Without `mayCode` (bytes already coded compactly, a page raster's held rows) the item is kept
// as it is: its runs are coded already, and looking for more cost a pass that found none.
std::string frameItem(std::string plain, bool mayCode = true) {
  uint8_t form = 0;
  const size_t plainSize = plain.size();
  size_t runsSize = plainSize;
  size_t deltaStep = 0;
  if (mayCode && plainSize >= kSmallestCoded && plainSize <= kLargestItem) {
    std::string runs = encodeRuns(plain);
    if (!runs.empty()) {
      form |= kFormRuns;
      runsSize = runs.size();
      plain.swap(runs);
    }
    std::string packed;
    size_t step = 0;
    // The delta of a run-length coding would mix its lengths with its bytes: such an item is
    // judged, and deflated, as it is.
    if (plain.size() >= kSmallestCoded && deflatePays(plain, !(form & kFormRuns), &step)) {
      if (step) applyDelta(plain, step);
      if (deflateBytes(plain, packed) && packed.size() <= plain.size() - plain.size() / 8) {
        form |= kFormDeflated;
        if (step) {
          form |= kFormDelta;
          deltaStep = step;
        }
        plain.swap(packed);
      } else if (step) {
        undoDelta(&plain[0], plain.size(), step);
      }
    }
  }
  std::string header;
  // The header is a few bytes: with room for the stored bytes behind it, they are copied once.
  header.reserve(32 + plain.size());
  header.push_back(static_cast<char>(form));
  const uint32_t crc = checksum(plain.data(), plain.size());
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(crc >> (8 * i)));
  putVarint(header, plain.size());
  if (form & kFormDeflated) putVarint(header, runsSize);
  if (form & kFormRuns) putVarint(header, plainSize);
  if (form & kFormDelta) putVarint(header, deltaStep);
  header.append(plain);
  return header;
}

// The plain save of a stored item: in the item's own bytes, or in a block of its own.
struct PlainItem {
  std::string* bytes = nullptr;
  std::unique_ptr<char[]> block;
  // Where the plain save starts in the item's own bytes (an item stored as it is: past its header).
  size_t offset = 0;
  size_t size = 0;
  const char* data() const { return block ? block.get() : bytes->data() + offset; }
  size_t length() const { return size; }
};

// The plain save of a stored item; false for an item whose bytes are not those written.
bool unframeItem(std::string& bytes, PlainItem& item) {
  item.bytes = &bytes;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  if (end - at < 5) return false;
  const uint8_t form = *at++;
  if (form & ~kFormsKnown) return false;
  uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc |= uint32_t(*at++) << (8 * i);
  uint64_t storedSize = 0, runsSize = 0, plainSize = 0;
  if (!ReadVarint(at, end, storedSize)) return false;
  if ((form & kFormDeflated) && (!ReadVarint(at, end, runsSize) || runsSize == 0 || runsSize > kLargestItem)) {
    return false;
  }
  if ((form & kFormRuns) && (!ReadVarint(at, end, plainSize) || plainSize == 0 || plainSize > kLargestItem)) {
    return false;
  }
  uint64_t deltaStep = 0;
  // Only a deflated item that was not run-length coded has a delta.
  if ((form & kFormDelta) && ((form & (kFormRuns | kFormDeflated)) != kFormDeflated ||
                              !ReadVarint(at, end, deltaStep) || deltaStep == 0 || deltaStep > 4)) {
    return false;
  }
  // The item's space is the stored size rounded up: what lies past the bytes is not theirs.
  if (storedSize > static_cast<uint64_t>(end - at)) return false;
  const char* stored = reinterpret_cast<const char*>(at);
  if (checksum(stored, storedSize) != crc) return false;
  if (form == 0) {
    // Read where it lies, not moved to the front.
    item.offset = static_cast<size_t>(at - reinterpret_cast<const uint8_t*>(bytes.data()));
    item.size = static_cast<size_t>(storedSize);
    return true;
  }
  std::string data(stored, storedSize);
  if (form & kFormDeflated) {
    std::string out(runsSize, '\0');
    uLongf size = static_cast<uLongf>(runsSize);
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK ||
        size != runsSize) {
      return false;
    }
    data.swap(out);
    if (deltaStep) undoDelta(&data[0], data.size(), static_cast<size_t>(deltaStep));
  }
  if (form & kFormRuns) {
    std::unique_ptr<char[]> block;
    if (!decodeRuns(data, plainSize, block)) return false;
    item.block = std::move(block);
    item.size = plainSize;
    return true;
  }
  bytes.swap(data);
  item.offset = 0;
  item.size = bytes.size();
  return true;
}

// A kit file reading the item's plain save, which must outlive it; null for an item that is not
// as it was written.
std::unique_ptr<RWFile> readerOf(std::string& bytes, PlainItem& item) {
  if (!unframeItem(bytes, item) || item.length() == 0) return nullptr;
  return RWFile::OverMemory(item.data(), item.length());
}

bool isOnDiskComposite(const MPersistentObject& object) {
  return object.IsKindOf(MPersistentCompositeOnDiskId) || object.IsKindOf(GCommandCompositeOnDiskId);
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Handles inside the store's own index may open their files when these lie beside the store's
// (page files share the job's spool directory) and are not the store's own: a damaged index
// opens nothing elsewhere and never the store inside itself.
void trustProxies(GRecordComposite& composite, const std::string& fileName, const std::string& directory) {
  for (GRecordRef& child : composite.Children()) {
    GRecordProxy* proxy = dynamic_cast<GRecordProxy*>(child.Get());
    MPersistentObject* store = proxy ? proxy->GetStore() : nullptr;
    if (store && store->IsKindOf(MPersistentCompositeOnDiskId)) {
      MPersistentCompositeOnDisk* handle = static_cast<MPersistentCompositeOnDisk*>(store);
      const std::string& nested = handle->GetFileName();
      if (nested != fileName && directoryOf(nested) == directory) handle->TrustRestored();
    }
    if (child->AsComposite()) trustProxies(*child->AsComposite(), fileName, directory);
  }
}

}  // namespace

namespace {

// Sets a flag for as long as it lives, and says whether it was the one that set it: a use that
// finds the flag set is nested inside another and leaves the flag to that one.
class OutermostUse {
 public:
  explicit OutermostUse(bool& flag) : flag_(flag), outermost_(!flag) { flag_ = true; }
  ~OutermostUse() {
    if (outermost_) flag_ = false;
  }
  OutermostUse(const OutermostUse&) = delete;
  OutermostUse& operator=(const OutermostUse&) = delete;
  bool Outermost() const { return outermost_; }

 private:
  bool& flag_;
  bool outermost_;
};

}  // namespace

// Marks a walk of the index in progress: a walk that comes back to this store through nested
// stores (a store holding itself, or two holding each other) finds nothing instead of
// recursing without end.
class MPersistentCompositeOnDiskImp::WalkGuard : public OutermostUse {
 public:
  explicit WalkGuard(MPersistentCompositeOnDiskImp& store) : OutermostUse(store.walking_) {}
};

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(const std::string& fileName, int32_t key, const char* mode)
    : MPersistentObject(key), fileName_(fileName), directory_(directoryOf(fileName)), mode_(mode) {
  openFile();
}

MPersistentCompositeOnDiskImp::~MPersistentCompositeOnDiskImp() { closeFile(); }

bool MPersistentCompositeOnDiskImp::fail() {
  failed_ = 1;
  return false;
}

int32_t MPersistentCompositeOnDiskImp::HasFailed() const {
  if (failed_) return failed_;
  return file_ && file_->Error() ? 1 : 0;
}

bool MPersistentCompositeOnDiskImp::usable() const { return file_ && tree_ && !HasFailed(); }

void MPersistentCompositeOnDiskImp::Finish() { closeFile(); }

void MPersistentCompositeOnDiskImp::openFile() {
  failed_ = 0;
  file_.reset(new RWFileManager(fileName_.c_str(), mode_));
  if (file_->Error()) {
    fail();
    return;
  }
  // A file without items (new, found empty, or erased) has no index yet, nor links.
  bool fresh = file_->start() == RWNIL;
  if (fresh) clipLinks_.reset();
  tree_.reset(new RWBTreeOnDisk(*file_, kCacheBlocks));
  if (tree_->Error()) {
    fail();
    return;
  }
  if (fresh) return;
  // An existing file: its index comes back, and its space is free again until the close.
  RWoffset offset = RWNIL;
  RWspace size = 0;
  if (!tree_->findValue(kIndexKey, offset) || !file_->itemSize(offset, size)) {
    fail();
    return;
  }
  std::string bytes(size, '\0');
  if (!file_->SeekTo(offset) || !file_->Read(&bytes[0], size)) {
    fail();
    return;
  }
  PlainItem item;
  std::unique_ptr<RWFile> reader = readerOf(bytes, item);
  if (!reader || !rwRestoreInto(*reader, index_)) {
    index_.Clear();
    fail();
    return;
  }
  trustProxies(index_, fileName_, directory_);
  recordCount_ = index_.GetCount();
  // The index item stays until the store changes: a store only read is closed as it was found.
  indexOnFile_ = true;
  indexOffset_ = offset;
}

bool MPersistentCompositeOnDiskImp::LeaveIndexOnFile() {
  if (!usable()) return false;
  if (!indexOnFile_) return true;
  indexOnFile_ = false;
  if (!tree_->remove(kIndexKey) || !file_->deallocate(indexOffset_)) return fail();
  return true;
}

void MPersistentCompositeOnDiskImp::closeFile() {
  if (usable() && !indexOnFile_) {
    std::string bytes;
    RWoffset offset = RWNIL;
    bool written = saveToBytes(index_, bytes) && !(bytes = frameItem(std::move(bytes))).empty() &&
                   (offset = file_->allocate(static_cast<RWspace>(bytes.size()))) != RWNIL && file_->SeekTo(offset) &&
                   file_->Write(bytes.data(), bytes.size()) && tree_->insertKeyAndValue(kIndexKey, offset) &&
                   file_->Flush();
    if (!written) fail();
  }
  tree_.reset();
  file_.reset();
  indexOnFile_ = false;
}

uint32_t MPersistentCompositeOnDiskImp::numberFor(const MPersistentObject& object) {
  uint32_t number = static_cast<uint32_t>(object.GetSerial());
  RWoffset ignored;
  if (number < 0x80000000u && !tree_->findValue(GRecordKey(number).c_str(), ignored)) return number;
  // The serial is taken (a copy) or out of the serials' range: the next number above them.
  for (;;) {
    number = nextNumber_++;
    if (nextNumber_ == 0) nextNumber_ = 0x80000000u;
    if (!tree_->findValue(GRecordKey(number).c_str(), ignored)) return number;
  }
}

namespace {

// Past this size a buffer is not kept for the next object: a page's picture would otherwise
// hold its memory as long as the store is open.
constexpr size_t kLargestKeptBuffer = 256 * 1024;

// A kept buffer in use: a nested use (an object whose save or restore reaches the same store)
// takes a buffer of its own.
using BufferUse = OutermostUse;

}  // namespace

// A shared list's links go into the file as items of their own, under "L" and the link's number
// in hexadecimal (never a record's key, which has hexadecimal digits alone), each written once
// however many drawings hold it, and read once however many drawings name it.  A link's number
// is the file's and holds only while the file lasts; the list it ends is one link longer than
// its parent's, so a walk of a damaged file's links ends within the length the drawing gave.
class MPersistentCompositeOnDiskImp::ClipLinks final : public GClipLinkKeeper {
 public:
  explicit ClipLinks(MPersistentCompositeOnDiskImp& store) : store_(store) {}

  bool Keep(const GClipChain& chain, uint32_t& number) override {
    std::vector<GClipChain> fresh;
    uint32_t parent = 0;
    for (GClipChain at = chain; !at.IsEmpty(); at = at.Parent()) {
      const auto known = saved_.find(at.LinkIdentity());
      if (known != saved_.end()) {
        parent = known->second.first;
        break;
      }
      fresh.push_back(at);
    }
    for (auto link = fresh.rbegin(); link != fresh.rend(); ++link) {
      const uint32_t own = nextNumber();
      if (own == 0) return false;
      const GClipChainLink stored(*link->Newest(), parent, uint32_t(link->GetLength()));
      if (!store_.writeObject(stored, key(own).c_str())) return false;
      remember(own, *link);
      parent = own;
    }
    number = parent;
    return true;
  }

  bool Find(uint32_t number, uint32_t length, GClipChain& chain) override {
    std::vector<GCountedHandle> clips;  // newest first
    std::vector<uint32_t> numbers;
    GClipChain base;
    uint32_t at = number;
    for (uint32_t expected = length; expected != 0; --expected) {
      const auto known = restored_.find(at);
      if (known != restored_.end()) {
        if (known->second.GetLength() != expected) return false;
        base = known->second;
        at = 0;
        break;
      }
      if (at == 0) return false;
      std::unique_ptr<MPersistentObject> object(store_.readObject(key(at).c_str(), false));
      const auto* link = DynCast<GClipChainLink>(object.get());
      if (!link || link->GetLength() != expected) return false;
      clips.push_back(link->GetClip());
      numbers.push_back(at);
      at = link->GetParent();
    }
    if (at != 0) return false;
    for (size_t i = clips.size(); i-- > 0;) {
      base = base.With(clips[i]);
      remember(numbers[i], base);
    }
    chain = base;
    return true;
  }

 private:
  static std::string key(uint32_t number) { return "L" + std::string(GRecordKey(number).c_str()); }
  // A number no item of the file has yet; 0 when none is left.
  uint32_t nextNumber() {
    RWoffset ignored = RWNIL;
    while (next_ != 0 && store_.tree_->findValue(key(next_).c_str(), ignored)) ++next_;
    return next_ == 0 ? 0 : next_++;
  }
  void remember(uint32_t number, const GClipChain& list) {
    saved_[list.LinkIdentity()] = {number, list};
    restored_[number] = list;
  }

  MPersistentCompositeOnDiskImp& store_;
  // The lists kept by their newest link (held, so that no other link takes its address), and
  // by number.
  std::unordered_map<const void*, std::pair<uint32_t, GClipChain>> saved_;
  std::unordered_map<uint32_t, GClipChain> restored_;
  uint32_t next_ = 1;
};

GClipLinkKeeper* MPersistentCompositeOnDiskImp::clipLinks() {
  if (!clipLinks_) clipLinks_ = std::make_shared<ClipLinks>(*this);
  return clipLinks_.get();
}

bool MPersistentCompositeOnDiskImp::writeObject(const MPersistentObject& object, const char* key) {
  BufferUse use(saveBufferInUse_);
  std::unique_ptr<RWFile> ownBuffer;
  if (!use.Outermost() || !saveBuffer_ || saveBuffer_->Error()) {
    (use.Outermost() ? saveBuffer_ : ownBuffer) = RWFile::IntoMemory();
  }
  RWFile& buffer = use.Outermost() ? *saveBuffer_ : *ownBuffer;
  buffer.ClearBytes();
  const uint64_t codedBefore = HeldRowsCoded();
  {
    // A page's pictures are kept once for all the folder's page files.
    GHeldPictures::Scope pictures(directory_);
    GClipLinkKeeper::Scope links(clipLinks());
    rwSaveObject(buffer, &object);
  }
  const std::string& plain = buffer.Bytes();
  if (buffer.Error() || plain.empty()) return fail();
  // A page raster saved in its held form is already smaller than the page the printer is sent;
  // coding it again cost more than printing it.
  const bool mayCode = HeldRowsCoded() == codedBefore;
  // An item too small to be coded is kept as it is: its header goes to the file before the
  // bytes, which are not copied behind it.
  char header[kPlainHeaderBytes];
  size_t headerSize = 0;
  std::string framed;
  if (!mayCode || plain.size() < kSmallestCoded) {
    headerSize = plainHeader(plain.data(), plain.size(), header);
  } else {
    framed = frameItem(plain, true);
  }
  const char* body = framed.empty() ? plain.data() : framed.data();
  const size_t bodySize = framed.empty() ? plain.size() : framed.size();
  // The item holds the whole save: the class id and framing besides the object's own size.
  RWoffset offset = file_->allocate(static_cast<RWspace>(headerSize + bodySize));
  const bool written = offset != RWNIL && file_->SeekTo(offset) &&
                       (headerSize == 0 || file_->Write(header, headerSize)) && file_->Write(body, bodySize) &&
                       tree_->insertKeyAndValue(key, offset);
  if (use.Outermost() && plain.capacity() > kLargestKeptBuffer) saveBuffer_.reset();
  return written || fail();
}

MPersistentObject* MPersistentCompositeOnDiskImp::readObject(const char* key, bool take) {
  RWoffset offset = RWNIL;
  if (!tree_->findValue(key, offset)) {
    if (tree_->Error()) fail();
    return nullptr;
  }
  BufferUse use(readBufferInUse_);
  std::string ownBytes;
  std::string& bytes = use.Outermost() ? readBuffer_ : ownBytes;
  if (!file_->readItem(offset, bytes)) {
    fail();
    return nullptr;
  }
  MPersistentObject* object = nullptr;
  {
    // Restored from the item's bytes alone: a damaged object cannot read into its neighbours.
    PlainItem item;
    std::unique_ptr<RWFile> ownReader;
    RWFile* reader = nullptr;
    if (!use.Outermost()) {
      ownReader = readerOf(bytes, item);
      reader = ownReader.get();
    } else if (unframeItem(bytes, item) && item.length() != 0) {
      if (!reader_ || reader_->restoreTable) reader_ = RWFile::OverMemory(nullptr, 0);
      reader_->ReadOver(item.data(), item.length());
      reader = reader_.get();
    }
    GHeldPictures::Scope pictures(directory_);
    GClipLinkKeeper::Scope links(clipLinks());
    object = reader ? RestoreObjectAs<MPersistentObject>(*reader) : nullptr;
  }
  if (use.Outermost() && bytes.capacity() > kLargestKeptBuffer) std::string().swap(bytes);
  if (!object) {
    fail();
    return nullptr;
  }
  if (take && (!tree_->remove(key) || !file_->deallocate(offset))) fail();
  return object;
}

MPersistentObject* MPersistentCompositeOnDiskImp::loadObject(GRecord& record, bool take) {
  if (take ? !LeaveIndexOnFile() : !usable()) return nullptr;
  MPersistentObject* object = readObject(record.GetTreeKey().c_str(), take);
  if (!object) return nullptr;
  GRecordProxy* proxy = dynamic_cast<GRecordProxy*>(&record);
  if (proxy && proxy->GetStore()) {
    // The proxy's own handle, which may open its file, stands for the stored one.
    delete object;
    object = static_cast<MPersistentObject*>(proxy->GetStore()->copy());
  }
  GRecordComposite* composite = record.AsComposite();
  if (!composite) {
    if (take && recordCount_ > 0) --recordCount_;
    return object;
  }
  // A damaged file can give a composite record an object that holds no members, which would
  // neither keep nor free them: the file is damaged, and the record gives nothing.
  if (!object->IsComposite()) {
    GCountedHandle discarded(object);
    fail();
    return nullptr;
  }
  std::vector<GRecordRef> children = composite->Children();
  for (GRecordRef& child : children) {
    MPersistentObject* member = loadObject(*child.Get(), take);
    if (!member) continue;
    if (isOnDiskComposite(*member)) {
      object->AppendHandle(GCountedHandle(member));
    } else {
      object->AddChild(member);
    }
  }
  return object;
}

GCountedHandle MPersistentCompositeOnDiskImp::Take(GRecord& record) {
  MPersistentObject* object = loadObject(record, true);
  return object ? GCountedHandle(object) : NullHandle();
}

GCountedHandle MPersistentCompositeOnDiskImp::Read(GRecord& record) {
  MPersistentObject* object = loadObject(record, false);
  return object ? GCountedHandle(object) : NullHandle();
}

int MPersistentCompositeOnDiskImp::Replace(GRecord& record, const MPersistentObject& object) {
  if (!LeaveIndexOnFile()) return 0;
  RWoffset offset = RWNIL;
  const GRecordKey key = record.GetTreeKey();
  if (!tree_->findValue(key.c_str(), offset)) return 0;
  if (record.AsComposite() || dynamic_cast<GRecordProxy*>(&record)) {
    delete loadObject(record, true);
  } else if (!tree_->remove(key.c_str()) || !file_->deallocate(offset)) {
    // A plain object that is replaced is thrown away unread: only its item and key go.
    fail();
  } else if (recordCount_ > 0) {
    --recordCount_;
  }
  return Store(object, false, false).IsNull() ? 0 : 1;
}

GRecordRef MPersistentCompositeOnDiskImp::Store(const MPersistentObject& object, bool limitCheck, bool asChild) {
  if (!LeaveIndexOnFile()) return GRecordRef();
  RWClassID id = object.isA();
  if (limitCheck && recordCount_ > kMaxRecords) {
    bool closesGroup =
        id == kGroupEndClassId && (lastStored_ == kGroupStartClassId || lastStored_ == kShapeGroupStartClassId);
    if (id != GPageEndId && !closesGroup) return GRecordRef();
  }
  // A store never holds itself: its index would keep it open for ever.
  if (object.IsKindOf(MPersistentCompositeOnDiskId) &&
      static_cast<const MPersistentCompositeOnDisk&>(object).GetFileName() == fileName_) {
    return GRecordRef();
  }
  lastStored_ = id;
  uint32_t number = numberFor(object);
  if (tree_->Error()) {
    fail();
    return GRecordRef();
  }
  MPersistentObject* composite = isOnDiskComposite(object) ? nullptr : object.IsComposite();
  if (!composite) {
    GRecordRef record(isOnDiskComposite(object) ? new GRecordProxy(object, number) : new GRecord(object, number));
    ++recordCount_;
    if (!asChild) index_.AddChild(record);
    writeObject(object, record->GetTreeKey().c_str());
    return record;
  }
  // A composite: its own part first (the number is taken before a child with the same serial
  // asks for one), then every child as a record of the composite's record.  The own part is a
  // copy without children, so that what the class holds besides them (attributes, bundles)
  // comes back on reading.
  GRecordRef record(new GRecordComposite(object, number));
  if (!asChild) index_.AddChild(record);
  std::unique_ptr<MPersistentObject> ownPart(static_cast<MPersistentObject*>(object.copy()));
  if (!ownPart) {
    fail();
    return record;
  }
  ownPart->Clear();
  if (!writeObject(*ownPart, record->GetTreeKey().c_str())) return record;
  std::unique_ptr<MPersistentIterator> children(composite->CreateIterator());
  while (children && children->Next()) {
    MPersistentObject* child = children->Current();
    if (!child) continue;
    GRecordRef childRecord = Store(*child, limitCheck, true);
    if (childRecord.IsNull()) break;
    record->AddChild(childRecord);
  }
  return record;
}

RWspace MPersistentCompositeOnDiskImp::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void MPersistentCompositeOnDiskImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  ReadVersion(stream, 1);
}

void MPersistentCompositeOnDiskImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  ReadVersion(file, 1);
}

void MPersistentCompositeOnDiskImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
}

void MPersistentCompositeOnDiskImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
}

void MPersistentCompositeOnDiskImp::AppendHandle(const GCountedHandle& handle) {
  if (!handle.IsNull()) Store(*handle.Get(), true, false);
}

void MPersistentCompositeOnDiskImp::InsertHandle(const GCountedHandle& handle) { AppendHandle(handle); }

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandle(const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  if (handle.IsNull()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::serial, handle->GetSerial(), handle.Get()}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandleByKey(int32_t key) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::key, key, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::RemoveHandleByClassId(RWClassID id) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  if (!LeaveIndexOnFile()) return NullHandle();
  return index_.TakeFromChildren({GRecordQuery::classId, id, nullptr}, *this);
}

int MPersistentCompositeOnDiskImp::ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::key, key, nullptr}, *handle.Get(), *this);
}

int MPersistentCompositeOnDiskImp::ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::classId, id, nullptr}, *handle.Get(), *this);
}

int MPersistentCompositeOnDiskImp::ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return 0;
  if (!LeaveIndexOnFile()) return 0;
  if (!old || handle.IsNull()) return 0;
  return index_.ReplaceInChildren({GRecordQuery::serial, old->GetSerial(), old}, *handle.Get(), *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfKey(int32_t key) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::key, key, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfClassId(RWClassID id) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::classId, id, nullptr}, *this);
}

GCountedHandle MPersistentCompositeOnDiskImp::HandleIfEqual(const MPersistentObject* object) {
  WalkGuard walk(*this);
  if (!walk.Outermost()) return NullHandle();
  if (!object) return NullHandle();
  return index_.ReadFromChildren({GRecordQuery::serial, object->GetSerial(), object}, *this);
}

MPersistentObject* MPersistentCompositeOnDiskImp::IsComposite() const {
  return const_cast<MPersistentCompositeOnDiskImp*>(this);
}

uint32_t MPersistentCompositeOnDiskImp::GetCount() const { return index_.GetCount(); }
uint32_t MPersistentCompositeOnDiskImp::GetTreeCount() const { return index_.GetCount(); }

MPersistentIterator* MPersistentCompositeOnDiskImp::CreateIterator() const {
  return new GRecordIterator(const_cast<MPersistentCompositeOnDiskImp*>(this));
}

void MPersistentCompositeOnDiskImp::Clear() {
  // A failed store stays failed: its file is neither erased nor read again.
  if (!usable()) return;
  indexOnFile_ = false;
  if (!tree_->clear()) fail();
  tree_.reset();
  if (!HasFailed() && !file_->Erase()) fail();
  file_.reset();
  if (failed_) return;
  index_.Clear();
  recordCount_ = 0;
  openFile();
}

std::string FrameStoredItem(std::string plain, bool mayCode) { return frameItem(std::move(plain), mayCode); }

bool UnframeStoredItem(std::string& stored, std::string& plain) {
  PlainItem item;
  if (!unframeItem(stored, item)) return false;
  plain.assign(item.data(), item.length());
  return true;
}

std::string PlainItemHeader(uint32_t crc, size_t size) {
  char header[kPlainHeaderBytes];
  return std::string(header, putPlainHeader(crc, size, header));
}

bool ReadPlainItemHeader(const uint8_t* header, size_t length, size_t size, uint32_t& crc) {
  const uint8_t* at = header;
  const uint8_t* end = header + length;
  uint64_t storedSize = 0;
  if (length < 5 || *at++ != 0) return false;
  crc = 0;
  for (int i = 0; i < 4; ++i) crc |= uint32_t(*at++) << (8 * i);
  return ReadVarint(at, end, storedSize) && at == end && storedSize == size;
}
