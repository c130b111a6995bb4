// The counted handle on a TrueType font file: lock, call, unlock; the outline cache at the
// handle; marking the file used; equality and persistence by file id and revision.
#include "engine/fonts/ttftfile.h"

#include "engine/fonts/ttflpool.h"

#include <cstring>
#include <new>

// Each method forwards to a shared GTTFontFileImp while holding that file's lock, and answers a
// fallback such as 0 when the handle has no file. A handle owns one pool reference: the
// constructor adds it, or GTTFontFilePool::FindFile does during a restore, and Release gives it
// back. Only the file id and a revision are stored with a handle, so the pool must have its files
// back before handles are restored. Locks go pool first, then file, so nothing here may call the
// pool while holding the file's lock.
TRV_DEFINE_CLASS(GTTFontFile, MPersistentObject);

// Takes a reference of its own, so the caller's count is unaffected; a null file gives an empty
// handle.
GTTFontFile::GTTFontFile(GTTFontFileImp* file, GTTFontFilePool* pool) : file_(file), pool_(pool) {
  if (!file_) return;
  file_->Lock();
  file_->SetPoolReferences(static_cast<int16_t>(file_->GetPoolReferences() + 1));
  file_->Unlock();
}

// Copies the base part only: the other handle's file is not taken over, so no reference is added
// for it.
GTTFontFile::GTTFontFile(const GTTFontFile& other) : MPersistentObject(other) {}

GTTFontFile::~GTTFontFile() { Release(); }

void GTTFontFile::Release() {
  // The member is cleared before the reference is given back, so a second Release, such as the
  // destructor's after a restore, finds nothing to drop.
  GTTFontFileImp* file = file_;
  file_ = nullptr;
  if (!file) return;
  // The pool takes its lock before the file's, so the file is not locked here: locking it
  // first would take the two in the reverse order and could deadlock against a pool save.
  if (pool_ && pool_ == GTTFontFilePool::GetInstance()) {
    (void)pool_->ReleaseFile(file);  // 1 when it deleted the file; nothing is left to do either way
    return;
  }
  // A pool that is gone left the file to its handles.
  file->Lock();
  file->SetPoolReferences(static_cast<int16_t>(file->GetPoolReferences() - 1));
  // Decided under the lock, but the delete waits until after Unlock, which still needs the file.
  // If the pool dropped the cache's reference first, taking the count from 2 to 1, this handle
  // takes it to 0 and deletes the file.
  const bool last = file->GetPoolReferences() <= 0;
  file->Unlock();
  if (last) delete file;
}

// The fallback also fixes the result type: 0u makes it uint32_t, false makes it bool. The result
// is copied out before the unlock, and the call gets the file itself, so it must use the file's
// methods rather than the handle's.
template <class Result, class Call>
Result GTTFontFile::Locked(Result fallback, Call call) {
  if (!file_) return fallback;
  file_->Lock();
  Result result = call(*file_);
  file_->Unlock();
  return result;
}

int GTTFontFile::IsValid(GFontSource source) {
  return Locked(0, [&](GTTFontFileImp& file) { return file.IsValid(source); });
}

bool GTTFontFile::HasUsableLoca(GFontSource source) {
  return Locked(false, [&](GTTFontFileImp& file) { return file.HasUsableLoca(source); });
}

// Without a file the result is 0 and neither output is written, so callers must test the result
// before reading them.
int GTTFontFile::GetUnderlineMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) {
  return Locked(0,
                [&](GTTFontFileImp& file) { return file.GetUnderlineMetrics(source, reserved, position, thickness); });
}

int GTTFontFile::GetStrikeoutMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) {
  return Locked(0,
                [&](GTTFontFileImp& file) { return file.GetStrikeoutMetrics(source, reserved, position, thickness); });
}

uint32_t GTTFontFile::ReadTableBytes(GFontSource source, uint32_t index, uint32_t offset, int32_t cache,
                                     uint8_t* destination, uint32_t length) {
  return Locked(
      0u, [&](GTTFontFileImp& file) { return file.ReadTableBytes(source, index, offset, cache, destination, length); });
}

uint32_t GTTFontFile::GetTable(GFontSource source, uint32_t index, int32_t cache, GByteBuffer** out) {
  // Cleared before the file is tested, so an empty handle also leaves the caller with null rather
  // than a stale pointer.
  if (out) *out = nullptr;
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetTable(source, index, cache, out); });
}

uint32_t GTTFontFile::GetTableSize(GFontSource source, uint32_t index) {
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetTableSize(source, index); });
}

int GTTFontFile::GetTableChecksum(GFontSource source, uint32_t index, uint32_t* checksum) {
  if (checksum) *checksum = 0;
  return Locked(0, [&](GTTFontFileImp& file) { return file.GetTableChecksum(source, index, checksum); });
}

// The cache lookup, the platform call and the insertion share one hold of the lock, so no other
// thread using that lock can add the same glyph in between.
uint32_t GTTFontFile::GetGlyphOutline(const GGlyphOutlineRequest& request) {
  return Locked(0u, [&](GTTFontFileImp& file) -> uint32_t {
    GByteBuffer* cached = nullptr;
    // A size of 0 counts as a miss, so a glyph with an empty outline goes to the platform on each
    // request.
    if (uint32_t size = file.GetCachedGlyphOutline(request.glyph, &cached)) {
      if (request.outline) {
        *request.outline = cached;
      } else {
        // The caller wants only the size, so the buffer handed out by the lookup is freed here.
        delete cached;
      }
      return size;
    }
    GByteBuffer* produced = nullptr;
    GGlyphOutlineRequest platformRequest = request;
    // The buffer is always collected locally, because it may have to be cached even when the
    // caller passed no place for it.
    platformRequest.outline = &produced;
    const uint32_t size = file.GetGlyphOutline(platformRequest);
    if (size && produced && produced->GetSize() && request.cache) {
      // The cache keeps its own copy; the caller keeps the buffer it was given.
      const uint32_t bytes = produced->GetSize();
      // Running out of memory here only leaves the outline uncached; the caller still gets its
      // buffer and size.
      uint8_t* copy = new (std::nothrow) uint8_t[bytes];
      GByteBuffer* cached = copy ? new (std::nothrow) GByteBuffer(copy, bytes, 1) : nullptr;
      if (cached) {
        std::memcpy(copy, produced->GetData(), bytes);
        file.CacheGlyph(request.glyph, nullptr, cached);
      } else {
        // Reached when either allocation failed; if the copy itself failed, this deletes null,
        // which does nothing.
        delete[] copy;
      }
    }
    if (request.outline) {
      *request.outline = produced;
    } else {
      delete produced;
    }
    return size;
  });
}

uint32_t GTTFontFile::GetGlyphOutlineSize(const GGlyphOutlineRequest& request) {
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetGlyphOutlineSize(request); });
}

uint32_t GTTFontFile::GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out) {
  if (out) *out = nullptr;
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetGlyphData(source, cache, glyph, out); });
}

uint32_t GTTFontFile::GetGlyphOffset(GFontSource source, uint16_t glyph) {
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetGlyphOffset(source, glyph); });
}

uint32_t GTTFontFile::GetFontBox(GFontSource source, int16_t box[4]) {
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetFontBox(source, box); });
}

// Takes over both buffers in every case, so the caller must not use or free them afterwards; an
// empty handle deletes them at once.
void GTTFontFile::CacheGlyph(uint16_t glyph, GByteBuffer* glyphData, GByteBuffer* outline) {
  if (!file_) {
    delete glyphData;
    delete outline;
    return;
  }
  Locked(0, [&](GTTFontFileImp& file) {
    file.CacheGlyph(glyph, glyphData, outline);
    // Locked has to store a result, so the lambda returns a dummy value.
    return 0;
  });
}

uint32_t GTTFontFile::GetCachedGlyphData(uint16_t glyph, GByteBuffer** out) {
  if (out) *out = nullptr;
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetCachedGlyphData(glyph, out); });
}

uint32_t GTTFontFile::GetCachedGlyphOutline(uint16_t glyph, GByteBuffer** out) {
  if (out) *out = nullptr;
  return Locked(0u, [&](GTTFontFileImp& file) { return file.GetCachedGlyphOutline(glyph, out); });
}

int GTTFontFile::GetGlyphCount(GFontSource source, uint16_t* count) {
  return Locked(0, [&](GTTFontFileImp& file) { return file.GetGlyphCount(source, count); });
}

int GTTFontFile::GetTypoDescender(GFontSource source, int16_t* descender) {
  return Locked(0, [&](GTTFontFileImp& file) { return file.GetTypoDescender(source, descender); });
}

int GTTFontFile::GetHorizontalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return Locked(0,
                [&](GTTFontFileImp& file) { return file.GetHorizontalMetrics(source, glyph, advance, sideBearing); });
}

int GTTFontFile::GetVerticalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return Locked(0, [&](GTTFontFileImp& file) { return file.GetVerticalMetrics(source, glyph, advance, sideBearing); });
}

// A save writes only files that are in the pool's cache and have the owner among their save
// owners, so both steps are needed.
void GTTFontFile::MarkUsedBy(uint32_t owner) {
  if (!file_) return;
  Locked(0, [&](GTTFontFileImp& file) {
    file.AddSaveOwner(owner);
    return 0;
  });
  // The pool takes the file's lock itself.
  if (pool_ && pool_ == GTTFontFilePool::GetInstance()) (void)pool_->Register(file_);  // answers 1 always
}

bool GTTFontFile::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class comparison is what makes the static_cast below valid.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GTTFontFile& handle = *static_cast<const GTTFontFile*>(other);
  // Covers two empty handles, and keeps one file from being locked twice below.
  if (handle.file_ == file_) return true;
  if (!handle.file_ || !file_) return false;
  file_->Lock();
  handle.file_->Lock();
  const bool equal = file_->IsEqualTo(handle.file_);
  handle.file_->Unlock();
  file_->Unlock();
  return equal;
}

// The 12 bytes are the version, file id and revision, four each; this must change together with
// SaveFields.
RWspace GTTFontFile::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 12; }

// A handle without a file writes an id no pool hands out, so that every stored handle has the
// same layout and its restore reads exactly what was written.
template <class Stream>
void GTTFontFile::SaveFields(Stream& stream) const {
  uint32_t fileId = kNoFileId;
  uint32_t revision = 0;
  if (file_) {
    file_->Lock();
    fileId = file_->GetFileId();
    // Within a save scope this is the revision the file was written with. If it was written at 5
    // and has since reached 6, the handle stores 5; storing 6 would make FindFile reject the
    // restored file as too old.
    revision = GTTFontFileSaveScope::RevisionToSave(fileId, file_->GetRevision());
    file_->Unlock();
  }
  stream << kVersion << fileId << revision;
}

template <class Stream>
void GTTFontFile::RestoreFields(Stream& stream) {
  // On a version mismatch the handle keeps the file it had.
  if (!ReadVersion(stream, kVersion)) return;
  uint32_t fileId = 0;
  uint32_t revision = 0;
  stream >> fileId >> revision;
  // Must come before pool_ is cleared, since Release uses pool_ to choose how the reference is
  // returned.
  Release();
  pool_ = nullptr;
  missingFile_ = false;
  if (rwFailed(stream) || fileId == kNoFileId) return;
  pool_ = GTTFontFilePool::GetInstance();
  // FindFile has already counted this handle, so adding another reference here would keep the file
  // alive forever. It answers null for an unknown id or a revision older than the stored one.
  file_ = pool_ ? pool_->FindFile(fileId, revision) : nullptr;
  // Tells a handle whose file could not be found from one that was saved empty, which returned
  // above.
  missingFile_ = file_ == nullptr;
}

void GTTFontFile::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GTTFontFile::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GTTFontFile::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GTTFontFile::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
