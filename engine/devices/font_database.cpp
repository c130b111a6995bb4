// A device's downloaded-font database: its records, their policy in the keyed cache, and the
// font file of the device's TrueType files followed by its records.  It asks its device for the
// device's server id, so it builds with the device bases.
#include "engine/fonts/ftdtabse.h"

#include "engine/devices/pdl_device.h"
#include "engine/fonts/font_implementation.h"
#include "engine/fonts/keyed_cache.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwbyteorder.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// The event asking whether two records are equal; the keyed cache itself never asks it.
constexpr int32_t kEventEqual = 6;

GFontImp* AsRecord(MPersistentObject* object) { return DynCast<GFontImp>(object); }

// A live record that handles still use cannot be replaced by a newer restored copy: it takes the
// copy's cached data and revision instead.
int32_t RestoredBeside(GFontImp& restored, GFontImp& existing) {
  if (existing.GetRevision() >= restored.GetRevision()) return 0;
  if (existing.GetHandleCount() > 1) {
    existing.Adopt(&restored);
    existing.SetRevision(restored.GetRevision());
    return 0;
  }
  // The existing record goes with the cache's delete; its hold passes to the restored one.
  (void)existing.DropHandle();
  restored.AddHandle();
  return 1;
}

int32_t RecordEvent(MPersistentObject* created, MPersistentObject* existing, int32_t event) {
  GFontImp* restored = AsRecord(created);
  GFontImp* live = AsRecord(existing);
  switch (event) {
    case GKeyedCache::kRelease:
      if (!live || live->GetHandleCount() != 1) return 0;
      (void)live->DropHandle();
      return 1;
    case GKeyedCache::kWritten:
      return 1;
    case GKeyedCache::kInserted:
      if (restored) restored->AddHandle();
      return 1;
    case GKeyedCache::kRestoredBeside:
      return restored && live ? RestoredBeside(*restored, *live) : 0;
    case kEventEqual:
      return restored && live && live->IsEqualTo(restored) ? 1 : 0;
    default:
      return 0;
  }
}

// Which records a save writes: those marked saved since they were last written.
int32_t SaveFilter(MPersistentObject* object, int32_t event, void*) {
  GFontImp* record = AsRecord(object);
  if (!record) return 0;
  if (event == GKeyedCache::kWritten) {
    record->ClearSaved();
    return 1;
  }
  return record->IsSaved() == 1 ? 1 : 0;
}

// Drops the database's hold on a record that left it, deleting it at the last.
void DropHold(GFontImp* record) {
  if (record && record->DropHandle() <= 0) delete record;
}

std::string HostName(const RWWString& name) {
  RWCString narrow;
  return PathToHostName(name, narrow) ? narrow.std() : std::string();
}

int SaveInto(GTTFontFilePool& pool, RWvostream& stream, uint32_t owner, std::vector<GTTFontFileForm>*) {
  return pool.Save(stream, owner);
}

int SaveInto(GTTFontFilePool& pool, RWFile& file, uint32_t owner, std::vector<GTTFontFileForm>* forms) {
  return pool.Save(file, owner, forms);
}

// Without a pool there are no TrueType files to write, and a file that lists some cannot be read.
template <class Stream>
int SaveFontFiles(Stream& stream, uint32_t owner, std::vector<GTTFontFileForm>* forms) {
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) return SaveInto(*pool, stream, owner, forms);
  stream << uint32_t(0);
  return rwFailed(stream) ? 0 : 1;
}

// The size of the bytes of a save whose files' forms were left out (`rest`), the forms put in.
size_t SizeTogether(const std::string& rest, const std::vector<GTTFontFileForm>& forms) {
  size_t size = rest.size();
  for (const GTTFontFileForm& form : forms) size += form.bytes->size();
  return size;
}

// Those bytes, with the forms put in their places; the forms' places become theirs in the bytes.
std::string PutTogether(const std::string& rest, std::vector<GTTFontFileForm>& forms) {
  std::string bytes;
  bytes.reserve(SizeTogether(rest, forms));
  size_t from = 0;
  for (GTTFontFileForm& form : forms) {
    bytes.append(rest, from, form.offset - from);
    from = form.offset;
    form.offset = bytes.size();
    bytes.append(*form.bytes);
  }
  bytes.append(rest, from, std::string::npos);
  return bytes;
}

// The owner holds the files it reads back until its own next release: restored without an owner,
// a file that only the pool's cache holds would go at any device's release, which another job
// may run between this restore and the records' restore that takes handles on the file.
template <class Stream>
int RestoreFontFiles(Stream& stream, uint32_t owner) {
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) {
    return owner != 0 ? pool->Restore(stream, owner) : pool->Restore(stream);
  }
  uint32_t count = 0;
  stream >> count;
  return !rwFailed(stream) && count == 0 ? 1 : 0;
}

// A font file in pieces starts with this word where a whole one starts with its count of TrueType
// files (no font file holds 1.1 billion of them); each piece then names bytes of the database's
// store: kind (1), offset, length, and their 64-bit hash (Hash below), low word first; or bytes of
// a font file written whole: kind (2), that file's number, offset, length and hash.
constexpr uint32_t kInPieces = 0x52424446;
constexpr uint32_t kStoredBytes = 1;
constexpr uint32_t kWholeFileBytes = 2;
// The holder of the bytes kept in the store; a font file written whole is holder 1 and on.
constexpr uint32_t kInStore = 0;
// What a font file in pieces may come to when its pieces are put together: far above any job's
// fonts, it keeps a damaged file from asking for unbounded memory.
constexpr size_t kMostExpanded = size_t(1) << 30;
// The store's offsets are 32-bit.
constexpr uint64_t kMostStored = 0xFFFF0000u;

// A 64-bit multiply-and-rotate hash of our own, eight bytes a step (little-endian words, the last
// one padded with zeros, the length mixed in first), ended by a shift-and-multiply mix: a font
// file's bytes are hashed when written and when read back, and a held job's first font file holds
// every table of its fonts.  Each step is a bijection of the state for a given word and of the
// word for a given state, so bytes that differ within one word (one changed byte, a flipped bit)
// always hash apart.
uint64_t Hash(const char* data, size_t length) {
  constexpr uint64_t kOdd1 = 0x9E3779B185EBCA87ull, kOdd2 = 0xC2B2AE3D27D4EB4Full;
  const auto step = [](uint64_t hash, uint64_t word) {
    hash ^= word * kOdd2;
    return ((hash << 31) | (hash >> 33)) * kOdd1;
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  uint64_t hash = 0x27D4EB2F165667C5ull ^ (uint64_t(length) * kOdd1);
  size_t at = 0;
  for (; length - at >= 8; at += 8) {
    hash = step(hash, uint64_t(byteorder::LoadLittle32(bytes + at)) |
                          (uint64_t(byteorder::LoadLittle32(bytes + at + 4)) << 32));
  }
  if (at < length) {
    uint64_t tail = 0;
    for (size_t i = at; i < length; ++i) tail |= uint64_t(bytes[i]) << (8 * (i - at));
    hash = step(hash, tail);
  }
  hash ^= hash >> 33;
  hash *= kOdd2;
  hash ^= hash >> 29;
  hash *= kOdd1;
  return hash ^ (hash >> 32);
}

// The bytes cut where their content says, not at fixed places: a font that gained a glyph since
// the last file changes the pieces around that glyph only, and the rest cut as before.  A piece
// ends where a rolling hash of its last 64 bytes (a gear hash: shifted one bit a byte, so older
// bytes fall out) has its top 9 bits clear (about every 512 bytes), is at least 64 bytes and at
// most 8 KB (8192 bytes) long.  Cut from `from` on, a place where a piece begins
// (0 at the first): what comes before it plays no part.  `cut(begin, end)` is told each piece,
// and ends the cutting by answering false.
template <class OnCut>
void CutFrom(const std::string& bytes, size_t from, OnCut cut) {
  static const std::array<uint64_t, 256> gear = [] {
    std::array<uint64_t, 256> values{};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (uint64_t& value : values) {
      // splitmix64
      state += 0x9E3779B97F4A7C15ull;
      uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      value = z ^ (z >> 31);
    }
    return values;
  }();
  constexpr size_t kLeast = 64, kMost = 8192;
  constexpr uint64_t kCut = 0xFF80000000000000ull;
  size_t begin = from;
  uint64_t rolling = 0;
  for (size_t i = from; i < bytes.size(); ++i) {
    rolling = (rolling << 1) + gear[static_cast<uint8_t>(bytes[i])];
    const size_t length = i + 1 - begin;
    if ((length >= kLeast && (rolling & kCut) == 0) || length >= kMost) {
      if (!cut(begin, i + 1)) return;
      begin = i + 1;
      rolling = 0;
    }
  }
  if (begin < bytes.size()) (void)cut(begin, bytes.size());
}

std::vector<std::pair<size_t, size_t>> Pieces(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> pieces;
  CutFrom(bytes, 0, [&](size_t begin, size_t end) {
    pieces.emplace_back(begin, end);
    return true;
  });
  return pieces;
}

// The bytes at that span of the file that holds them, checked against the hash they were written
// with.
bool ReadStored(RWFile& store, long storeSize, uint32_t offset, uint32_t length, uint64_t hash, std::string* out) {
  if (uint64_t(offset) + length > uint64_t(storeSize) || !store.SeekTo(long(offset))) return false;
  const size_t at = out->size();
  out->resize(at + length);
  if (length != 0 && !store.Read(&(*out)[at], length)) return false;
  return Hash(out->data() + at, length) == hash;
}

}  // namespace

GFontDatabase::GFontDatabase(GPdlDevice* owner)
    : owner_(owner), records_(new (std::nothrow) GKeyedCache(&RecordEvent, GFontImp::kClassId)) {}

GFontDatabase::~GFontDatabase() { ResetFor(ownerId_); }

uint32_t GFontDatabase::OwnerId() {
  if (owner_) ownerId_ = owner_->GetServerId();
  return ownerId_;
}

template <class Stream>
int GFontDatabase::SaveTo(Stream& stream, std::vector<GTTFontFileForm>* forms) {
  // The records name each file at the revision written just before them, whatever other jobs
  // add to the file meanwhile.
  GTTFontFileSaveScope scope;
  if (!records_ || !SaveFontFiles(stream, OwnerId(), forms)) return 0;
  if (!records_->Save(stream, &SaveFilter, nullptr)) return 0;
  ReleaseAll();
  return 1;
}

int GFontDatabase::SaveRecords(RWFile& file) { return SaveTo(file, nullptr); }

int GFontDatabase::SaveRecords(RWvostream& stream) { return SaveTo(stream, nullptr); }

bool GFontDatabase::IsLastSave(const std::string& rest, const std::vector<GTTFontFileForm>& forms) const {
  if (lastWritten_.empty() || SizeTogether(rest, forms) != lastBytes_.size()) return false;
  const char* last = lastBytes_.data();
  size_t from = 0;
  size_t at = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    const GTTFontFileForm& form = forms[i];
    const size_t gap = form.offset - from;
    if (std::memcmp(rest.data() + from, last + at, gap) != 0) return false;
    from = form.offset;
    at += gap;
    // The very form the last bytes were put together from, at the same place, holds their bytes
    // there: a form never changes once made.
    const bool same = i < lastForms_.size() && lastForms_[i].bytes == form.bytes && lastForms_[i].offset == at;
    if (!same && std::memcmp(form.bytes->data(), last + at, form.bytes->size()) != 0) return false;
    at += form.bytes->size();
  }
  return std::memcmp(rest.data() + from, last + at, rest.size() - from) == 0;
}

template <class Stream>
int GFontDatabase::LoadFrom(Stream& stream) {
  ReleaseAll();
  if (!records_ || !RestoreFontFiles(stream, OwnerId())) return 0;
  if (!records_->Restore(stream)) return 0;
  // A TrueType record whose file the font file did not bring back would print its text without
  // glyphs: the load fails instead, as for any other damage.
  for (uint32_t key : records_->GetKeys()) {
    const auto* trueType = DynCast<GTTFontImp>(records_->Find(key));
    if (trueType && trueType->GetFontFile() && trueType->GetFontFile()->IsMissingFile()) return 0;
  }
  return 1;
}

int GFontDatabase::LoadRecords(RWFile& file) { return LoadFrom(file); }

int GFontDatabase::LoadRecords(RWvistream& stream) { return LoadFrom(stream); }

int GFontDatabase::SaveToFile(const RWWString& name) {
  // A spooling filter writes a later document's page under an earlier one's name: the file
  // loaded last under that name is another file now, and must be read again.
  if (!currentFile_.isNull() && name == currentFile_) currentFile_ = RWWString();
  const std::string narrow = HostName(name);
  if (narrow.empty()) return 0;
  ForgetWhole(narrow);
  std::unique_ptr<RWFile> file = RWFile::CreateExclusive(narrow.c_str());
  if (!file) return 0;
  // The records are many small values: put together in memory, they go to the file in one write.
  // The TrueType files' forms, the bulk of the bytes, are left out, and put in only when the
  // bytes are not the last page's.
  std::unique_ptr<RWFile> records = RWFile::IntoMemory();
  // Most pages save what the page before saved: room for that at once, not grown by copying.
  records->Reserve(restSize_);
  // The records the file will hold, before the save clears their marks.
  WrittenFile held{0, {}};
  if (records_) {
    for (uint32_t key : records_->GetKeys()) {
      const GFontImp* record = AsRecord(records_->Find(key));
      if (record && record->IsSaved() == 1) held.records.push_back({key, record->GetRevision(), 0, 0});
    }
  }
  std::vector<GTTFontFileForm> forms;
  const int result = SaveTo(*records, &forms);
  savedFiles_.push_back(name);
  const std::string& rest = records->Bytes();
  restSize_ = rest.size();
  // A page that saved the very fonts of the last page in pieces names the same pieces.
  const bool asLast = IsLastSave(rest, forms);
  std::string raw = asLast ? std::string() : PutTogether(rest, forms);
  std::vector<WholePiece> whole;
  bool uncut = false;
  const std::string& bytes =
      asLast || NameLastWhole(raw, &forms) ? lastWritten_ : Compact(raw, name, &whole, &uncut, &forms);
  const bool written = bytes.empty() || file->Write(bytes.data(), bytes.size());
  // A write the C library held back fails here, at the latest.
  const int saved = written && file->Flush() && !file->Error() ? result : 0;
  writtenFiles_.erase(narrow);
  if (saved) {
    held.hash = Hash(bytes.data(), bytes.size());
    // Only bytes on the disk are named by later files.  Bytes written whole are the page's own
    // (raw), not needed here any more.
    if (uncut || !whole.empty()) {
      KeepWhole(narrow, &bytes == &raw ? std::move(raw) : std::string(bytes), held.hash, std::move(whole), !uncut);
    }
    for (HeldRecord& record : held.records) {
      const auto* trueType = DynCast<GTTFontImp>(records_->Find(record.fontId));
      GTTFontFileImp* fontFile = trueType && trueType->GetFontFile() ? trueType->GetFontFile()->GetFile() : nullptr;
      if (!fontFile) continue;
      fontFile->Lock();
      record.fileId = fontFile->GetFileId();
      record.fileRevision = fontFile->GetRevision();
      fontFile->Unlock();
    }
    writtenFiles_.emplace(narrow, std::move(held));
  }
  return saved;
}

bool GFontDatabase::LiveAsRecent(const WrittenFile& written) {
  if (!records_) return false;
  for (const HeldRecord& held : written.records) {
    const GFontImp* live = AsRecord(records_->Find(held.fontId));
    // Only handles keep a record through a load: one the database alone holds would be replaced.
    if (!live || live->GetRevision() < held.revision || live->GetHandleCount() <= 1) return false;
    if (held.fileId == 0) continue;
    const auto* trueType = DynCast<GTTFontImp>(live);
    GTTFontFileImp* fontFile = trueType && trueType->GetFontFile() ? trueType->GetFontFile()->GetFile() : nullptr;
    if (!fontFile) return false;
    fontFile->Lock();
    const bool recent = fontFile->GetFileId() == held.fileId && fontFile->GetRevision() >= held.fileRevision;
    fontFile->Unlock();
    if (!recent) return false;
  }
  return true;
}

bool GFontDatabase::Store(const RWWString& beside, const std::string& bytes, size_t begin, size_t end) {
  if (storeFailed_) return false;
  if (!store_) {
    // The store goes beside the first font file, under a name no spooling filter gives a file.
    storeName_ = beside;
    storeName_ += RWWString(u".held");
    const std::string narrow = HostName(storeName_);
    store_ = narrow.empty() ? nullptr : RWFile::CreateExclusive(narrow.c_str());
    if (!store_) {
      storeFailed_ = true;
      storeName_ = RWWString();
      return false;
    }
  }
  if (storeSize_ + (end - begin) > kMostStored) return false;
  if (end > begin && !store_->Write(bytes.data() + begin, end - begin)) storeFailed_ = true;
  // What other files name must be on the disk.
  if (!storeFailed_ && (!store_->Flush() || store_->Error())) storeFailed_ = true;
  if (storeFailed_) return false;
  storeSize_ += end - begin;
  return true;
}

std::string GFontDatabase::HolderName(uint32_t holder) const {
  if (holder == kInStore) return HostName(storeName_);
  return holder <= whole_.size() ? whole_[holder - 1] : std::string();
}

void GFontDatabase::KeepWhole(const std::string& host, std::string bytes, uint64_t hash, std::vector<WholePiece> pieces,
                              bool cut) {
  // The offsets are 32-bit, as in the store.
  if (bytes.size() > kMostStored) return;
  whole_.push_back(host);
  const uint32_t holder = uint32_t(whole_.size());
  if (cut) {
    for (const WholePiece& piece : pieces) {
      written_.emplace(piece.hash, WrittenPair{uint32_t(piece.end - piece.begin), uint32_t(piece.begin), holder});
    }
  }
  lastWhole_ = holder;
  lastWholeBytes_ = std::move(bytes);
  lastWholeHash_ = hash;
  lastWholePieces_ = std::move(pieces);
  lastWholeCut_ = cut;
}

std::vector<GFontDatabase::WholePiece> GFontDatabase::CutLike(const std::string& bytes, const std::string& before,
                                                              const std::vector<WholePiece>& beforePieces) {
  // Where a piece begins, the cutting starts afresh: a piece of the bytes before that stands
  // there again, byte for byte, is cut again the same (the last one only where the bytes end
  // there too, as it ended with them).  Between such runs the bytes are cut here, and a piece cut
  // here that is one of the pieces before tells where the next of them may stand.
  std::unordered_map<uint64_t, size_t> byHash;
  byHash.reserve(beforePieces.size());
  for (size_t i = 0; i < beforePieces.size(); ++i) byHash.emplace(beforePieces[i].hash, i);
  const auto stands = [&](size_t at, size_t index) {
    if (index >= beforePieces.size()) return false;
    const WholePiece& piece = beforePieces[index];
    const size_t length = piece.end - piece.begin;
    if (piece.end > before.size() || length > bytes.size() - at) return false;
    if (piece.end == before.size() && at + length != bytes.size()) return false;
    return std::memcmp(bytes.data() + at, before.data() + piece.begin, length) == 0;
  };
  std::vector<WholePiece> pieces;
  size_t at = 0;
  size_t next = 0;  // the piece before that may stand at `at`
  while (at < bytes.size()) {
    if (stands(at, next)) {
      const WholePiece& piece = beforePieces[next];
      pieces.push_back({at, at + (piece.end - piece.begin), piece.hash});
      at = pieces.back().end;
      ++next;
      continue;
    }
    size_t end = bytes.size();
    CutFrom(bytes, at, [&](size_t, size_t cut) {
      end = cut;
      return false;
    });
    const uint64_t hash = Hash(bytes.data() + at, end - at);
    pieces.push_back({at, end, hash});
    const auto found = byHash.find(hash);
    next = beforePieces.size();
    if (found != byHash.end() && beforePieces[found->second].end - beforePieces[found->second].begin == end - at &&
        stands(at, found->second)) {
      next = found->second + 1;
    }
    at = end;
  }
  return pieces;
}

void GFontDatabase::CutLastWhole() {
  if (lastWhole_ == 0 || lastWholeCut_) return;
  lastWholeCut_ = true;
  lastWholePieces_.clear();
  for (const auto& [begin, end] : Pieces(lastWholeBytes_)) {
    const uint64_t hash = Hash(lastWholeBytes_.data() + begin, end - begin);
    lastWholePieces_.push_back({begin, end, hash});
    written_.emplace(hash, WrittenPair{uint32_t(end - begin), uint32_t(begin), lastWhole_});
  }
  // The last file named these bytes whole: its pieces are these, in memory.
  if (lastNamesWhole_) {
    lastCut_ = lastWholePieces_;
    for (const WholePiece& piece : lastWholePieces_) {
      lastPieces_[piece.hash] =
          LastPiece{piece.begin, uint32_t(piece.end - piece.begin), uint32_t(piece.begin), lastWhole_};
    }
  }
}

void GFontDatabase::ForgetWhole(const std::string& host) {
  const auto found = std::find(whole_.begin(), whole_.end(), host);
  if (found == whole_.end()) return;
  const uint32_t holder = uint32_t(found - whole_.begin()) + 1;
  found->clear();
  for (auto pair = written_.begin(); pair != written_.end();) {
    pair = pair->second.holder == holder ? written_.erase(pair) : std::next(pair);
  }
  // What was named or put together from that file is not what it holds now.
  ForgetLastPieces();
}

bool GFontDatabase::NameLastWhole(std::string& bytes, std::vector<GTTFontFileForm>* forms) {
  if (lastWhole_ == 0 || lastWhole_ > whole_.size() || whole_[lastWhole_ - 1].empty() || bytes != lastWholeBytes_) {
    return false;
  }
  // These are the bytes written to that file, compared here whole: the file need not be read back.
  // The file is the database's own, in the job's folder; should it change or go all the same, the
  // hash named with its bytes fails every load that reads them, as it fails the file's own.
  const uint64_t hash = lastWholeHash_;
  std::unique_ptr<RWFile> out = RWFile::IntoMemory();
  out->Write(kInPieces);
  out->Write(kWholeFileBytes);
  out->Write(lastWhole_);
  out->Write(uint32_t(0));
  out->Write(uint32_t(bytes.size()));
  out->Write(uint32_t(hash));
  out->Write(uint32_t(hash >> 32));
  // A file of a few bytes stays whole where naming them takes more.
  if (out->Error() || out->Bytes().size() >= bytes.size()) return false;
  // Later pages that save these bytes again, or change a few of their pieces, find them as
  // after a file written in pieces.
  lastBytes_ = std::move(bytes);
  lastForms_ = std::move(*forms);
  lastWritten_ = out->TakeBytes();
  lastPieces_.clear();
  lastCut_.clear();
  lastNamesWhole_ = true;
  // Pieces not cut yet are put here when they are (CutLastWhole).
  if (lastWholeCut_) {
    lastCut_ = lastWholePieces_;
    for (const WholePiece& piece : lastWholePieces_) {
      lastPieces_[piece.hash] =
          LastPiece{piece.begin, uint32_t(piece.end - piece.begin), uint32_t(piece.begin), lastWhole_};
    }
  }
  return true;
}

const std::string& GFontDatabase::Compact(const std::string& bytes, const RWWString& name,
                                          std::vector<WholePiece>* whole, bool* uncut,
                                          std::vector<GTTFontFileForm>* forms) {
  // Later files name the pieces of the last file written whole only from here on: most jobs save
  // its very bytes on every page (NameLastWhole), and never need them cut.
  CutLastWhole();
  // Nothing written before: these bytes are all new, written whole, and cut when a later file
  // needs their pieces.
  if (written_.empty()) {
    *uncut = true;
    return bytes;
  }
  struct Piece {
    size_t begin;
    size_t end;
    uint64_t hash;
    uint32_t offset;  // in its holder
    uint32_t holder;
    bool stored;
  };
  std::vector<Piece> pieces;
  bool known = false;
  // A piece of the same hash and length is taken only when its holder holds its very bytes: a
  // hash tells pieces apart, it does not make them alike.
  std::unordered_map<uint32_t, std::unique_ptr<RWFile>> readers;
  std::string held;
  const auto holds = [&](const WrittenPair& pair, uint64_t hash, size_t begin, size_t end) {
    // The last file in pieces had this piece at that place: its bytes are in memory.
    const auto last = lastPieces_.find(hash);
    if (last != lastPieces_.end() && last->second.offset == pair.offset && last->second.holder == pair.holder &&
        last->second.length == end - begin) {
      return std::memcmp(lastBytes_.data() + last->second.begin, bytes.data() + begin, end - begin) == 0;
    }
    auto reader = readers.find(pair.holder);
    if (reader == readers.end()) {
      const std::string narrow = HolderName(pair.holder);
      std::unique_ptr<RWFile> file;
      if (!narrow.empty()) file.reset(new (std::nothrow) RWFile(narrow.c_str(), "rb"));
      if (file && !file->isValid()) file.reset();
      reader = readers.emplace(pair.holder, std::move(file)).first;
    }
    if (!reader->second) return false;
    held.resize(end - begin);
    return reader->second->SeekTo(long(pair.offset)) && (held.empty() || reader->second->Read(&held[0], held.size())) &&
           std::memcmp(held.data(), bytes.data() + begin, held.size()) == 0;
  };
  // Cut as the last bytes were where they are alike: a page that added a glyph changes a few
  // pieces in the middle of the last page's bytes.
  for (const WholePiece& cut : CutLike(bytes, lastBytes_, lastCut_)) {
    const size_t begin = cut.begin, end = cut.end;
    const uint64_t hash = cut.hash;
    const auto found = written_.find(hash);
    const bool stored =
        found != written_.end() && found->second.length == end - begin && holds(found->second, hash, begin, end);
    known = known || stored;
    pieces.push_back(
        {begin, end, hash, stored ? found->second.offset : 0, stored ? found->second.holder : kInStore, stored});
  }
  // A file whose bytes are all new is written whole, and later files name its bytes there.
  if (!known) {
    for (const Piece& piece : pieces) whole->push_back({piece.begin, piece.end, piece.hash});
    return bytes;
  }
  // What was not written before goes to the store, one run after another.
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i].stored) {
      ++i;
      continue;
    }
    size_t next = i;
    while (next < pieces.size() && !pieces[next].stored) ++next;
    const uint64_t at = storeSize_;
    if (!Store(name, bytes, pieces[i].begin, pieces[next - 1].end)) break;
    for (size_t k = i; k < next; ++k) {
      Piece& piece = pieces[k];
      piece.offset = uint32_t(at + (piece.begin - pieces[i].begin));
      piece.holder = kInStore;
      piece.stored = true;
      written_.emplace(piece.hash, WrittenPair{uint32_t(piece.end - piece.begin), piece.offset, kInStore});
    }
    i = next;
  }
  // A file the store could not take is written whole.
  const bool allStored = std::all_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.stored; });
  if (!allStored) return bytes;
  std::unique_ptr<RWFile> out = RWFile::IntoMemory();
  out->Write(kInPieces);
  for (size_t i = 0; i < pieces.size();) {
    // Pieces that stand one after another in one holder are named at once.
    const size_t begin = pieces[i].begin;
    uint32_t length = uint32_t(pieces[i].end - pieces[i].begin);
    size_t next = i + 1;
    while (next < pieces.size() && pieces[next].holder == pieces[i].holder &&
           pieces[next].offset == pieces[i].offset + length) {
      length += uint32_t(pieces[next].end - pieces[next].begin);
      ++next;
    }
    const uint64_t hash = next == i + 1 ? pieces[i].hash : Hash(bytes.data() + begin, length);
    if (pieces[i].holder == kInStore) {
      out->Write(kStoredBytes);
    } else {
      out->Write(kWholeFileBytes);
      out->Write(pieces[i].holder);
    }
    out->Write(pieces[i].offset);
    out->Write(length);
    out->Write(uint32_t(hash));
    out->Write(uint32_t(hash >> 32));
    i = next;
  }
  // A file of a few bytes (a page without text) stays whole where naming them takes more.
  if (out->Error() || out->Bytes().size() >= bytes.size()) return bytes;
  lastBytes_ = bytes;
  lastForms_ = std::move(*forms);
  lastWritten_ = out->TakeBytes();
  lastPieces_.clear();
  lastCut_.clear();
  lastNamesWhole_ = false;
  for (const Piece& piece : pieces) {
    lastPieces_[piece.hash] = LastPiece{piece.begin, uint32_t(piece.end - piece.begin), piece.offset, piece.holder};
    lastCut_.push_back({piece.begin, piece.end, piece.hash});
  }
  return lastWritten_;
}

bool GFontDatabase::Expand(const char* data, size_t length, std::string* bytes) const {
  std::unique_ptr<RWFile> in = RWFile::OverMemory(data, length);
  uint32_t tag = 0;
  if (!in->Read(tag) || tag != kInPieces) return false;
  // Each holder a file names is opened once, with its size.
  struct Holder {
    std::unique_ptr<RWFile> file;
    long size = -1;
  };
  std::unordered_map<uint32_t, Holder> holders;
  while (in->CurOffset() >= 0 && size_t(in->CurOffset()) < length) {
    uint32_t kind = 0, holder = kInStore, offset = 0, size = 0, low = 0, high = 0;
    if (!in->Read(kind) || (kind != kStoredBytes && kind != kWholeFileBytes)) return false;
    if (kind == kWholeFileBytes && (!in->Read(holder) || holder == kInStore)) return false;
    if (!in->Read(offset) || !in->Read(size) || !in->Read(low) || !in->Read(high) ||
        bytes->size() + size > kMostExpanded) {
      return false;
    }
    Holder& from = holders[holder];
    if (!from.file) {
      const std::string narrow = HolderName(holder);
      if (narrow.empty()) return false;
      from.file.reset(new (std::nothrow) RWFile(narrow.c_str(), "rb"));
      if (!from.file || !from.file->isValid() || !from.file->SeekToEnd()) return false;
      from.size = from.file->CurOffset();
      if (from.size < 0) return false;
    }
    if (!ReadStored(*from.file, from.size, offset, size, (uint64_t(high) << 32) | low, bytes)) return false;
  }
  return true;
}

int GFontDatabase::LoadFromFile(const RWWString& name) {
  if (!currentFile_.isNull() && name == currentFile_) return 1;
  currentFile_ = RWWString();
  // Only the file loaded just before is put together from memory: any other load reads the store.
  std::string named = std::move(lastNamed_);
  std::string expanded = std::move(lastExpanded_);
  lastNamed_.clear();
  lastExpanded_.clear();
  const std::string narrow = HostName(name);
  if (narrow.empty()) return 0;
  // Read whole and restored from memory: the records are many small values.  The buffer is
  // not cleared first, the read fills it.
  std::unique_ptr<char[]> bytes;
  size_t length = 0;
  {
    RWFile file(narrow.c_str(), "rb");
    if (!file.isValid() || !file.SeekToEnd()) return 0;
    const long size = file.CurOffset();
    if (size < 0 || !file.SeekToBegin()) return 0;
    length = static_cast<size_t>(size);
    bytes.reset(new (std::nothrow) char[length ? length : 1]);
    if (!bytes || !file.Read(bytes.get(), length)) return 0;
  }
  // A file this database wrote reads back as written, or was changed on the disk: damaged, even
  // where what changed still reads as fonts (a byte inside a table's bytes).
  const auto written = writtenFiles_.find(narrow);
  const bool asWritten = written != writtenFiles_.end() && written->second.hash == Hash(bytes.get(), length);
  if (asWritten && LiveAsRecent(written->second)) {
    currentFile_ = name;
    lastNamed_ = std::move(named);
    lastExpanded_ = std::move(expanded);
    return 1;
  }
  ++restores_;
  if (written != writtenFiles_.end() && !asWritten) return 0;
  // A file in pieces is put together from its own bytes and those of the earlier files it names.
  const bool inPieces = length >= 4 && static_cast<uint8_t>(bytes[0]) == (kInPieces & 0xFF) &&
                        static_cast<uint8_t>(bytes[1]) == ((kInPieces >> 8) & 0xFF) &&
                        static_cast<uint8_t>(bytes[2]) == ((kInPieces >> 16) & 0xFF) &&
                        static_cast<uint8_t>(bytes[3]) == (kInPieces >> 24);
  if (inPieces && !(length == named.size() && std::memcmp(bytes.get(), named.data(), length) == 0)) {
    expanded.clear();
    if (!Expand(bytes.get(), length, &expanded)) return 0;
    named.assign(bytes.get(), length);
  }
  std::unique_ptr<RWFile> records =
      inPieces ? RWFile::OverMemory(expanded.data(), expanded.size()) : RWFile::OverMemory(bytes.get(), length);
  if (!LoadRecords(*records)) return 0;
  currentFile_ = name;
  if (inPieces) {
    lastNamed_ = std::move(named);
    lastExpanded_ = std::move(expanded);
  }
  return 1;
}

void GFontDatabase::ReleaseAll() {
  if (records_) records_->ReleaseAll();
  if (GTTFontFilePool* pool = GTTFontFilePool::GetInstance()) pool->ReleaseOwner(OwnerId());
}

// The owner is not asked here: a reset comes when the device is handed back or destroyed, and
// by then its platform record may be gone.  The id it had at the last save or load is the one
// its TrueType files were kept under.
void GFontDatabase::Reset() { ResetFor(ownerId_); }

void GFontDatabase::ResetFor(uint32_t owner) {
  if (records_) {
    for (MPersistentObject* object : records_->RemoveAll()) DropHold(AsRecord(object));
  }
  GTTFontFilePool* pool = GTTFontFilePool::GetInstance();
  if (owner != 0 && pool) pool->ReleaseOwner(owner);
  DeleteSavedFiles();
  restores_ = 0;
}

void GFontDatabase::DeleteSavedFiles() {
  for (const RWWString& name : savedFiles_) {
    const std::string narrow = HostName(name);
    // A file already gone needs no deleting.
    if (!narrow.empty()) (void)std::remove(narrow.c_str());
  }
  savedFiles_.clear();
  written_.clear();
  whole_.clear();
  writtenFiles_.clear();
  store_.reset();
  if (!storeName_.isNull()) {
    const std::string narrow = HostName(storeName_);
    if (!narrow.empty()) (void)std::remove(narrow.c_str());
  }
  storeName_ = RWWString();
  storeSize_ = 0;
  storeFailed_ = false;
  restSize_ = 0;
  ForgetLastPieces();
  currentFile_ = RWWString();
}

int GFontDatabase::Add(GFontImp* record) {
  if (!record || !records_) return 1;
  if (records_->Insert(record->GetFontId(), record)) record->AddHandle();
  return 1;
}

GFontImp* GFontDatabase::Find(uint32_t fontId, uint32_t revision) {
  GFontImp* record = records_ ? AsRecord(records_->Find(fontId)) : nullptr;
  if (!record || record->GetRevision() < revision) return nullptr;
  record->AddHandle();
  return record;
}

GFontImp* GFontDatabase::Take(uint32_t fontId) { return records_ ? AsRecord(records_->Remove(fontId)) : nullptr; }

int GFontDatabase::Release(uint32_t fontId) {
  if (!Contains(fontId)) return 0;
  DropHold(Take(fontId));
  return 1;
}

bool GFontDatabase::Contains(uint32_t fontId) const { return records_ && records_->Contains(fontId); }

uint32_t GFontDatabase::GetCount() const { return records_ ? records_->GetCount() : 0; }
