// A C stream over a file that keeps the blocks it touches in memory.
//
// The kit file's users seek back and forth for every item they store or read (the file manager's
// length words and free list, the B-tree's nodes and header, then the item itself).  Through the
// C library's own file streams each of those seeks flushed or dropped the stream's buffer and
// cost a system call or two; over this cache a seek moves a number, and the changed blocks go to
// the file together on a flush, when the cache is full, and when the stream is closed.
// Long writes go to the file directly, so a large object is not copied block by block; a block
// missing on reading comes with the blocks after it in one call.
#pragma once

#include <cstdint>
#include <cstdio>

namespace rwcache {

// Opens a file with a C mode ("rb", "wb", "rb+", "wb+", "ab" and the like; without a mode an
// existing file for update, else a new one) as a stream over the cache.  Null when the file
// cannot be opened so.
std::FILE* Open(const char* name, const char* mode);

// A stream over the cache on a descriptor open for reading and writing, which the stream then
// owns; `mode` is the stream's C mode.  Null (the descriptor left open) on failure.
std::FILE* OverDescriptor(int descriptor, const char* mode);

// Whether the stream is one of these.
bool IsCached(std::FILE* stream);

// The cache under a stream of the cache, null for other streams.  A kit file reads, writes and
// moves through it directly, around the stream: every seek of a C stream flushes and drops the
// stream's buffer, and every read through it copies a buffer's worth, where the cache moves a
// number and copies what was asked.  A stream used so is never read, written or moved through
// the C library again (its buffer would not know); flushing and closing it stay as they are.
class CachedFile;
CachedFile* DirectOf(std::FILE* stream);
// All n bytes at the position, the position moved past them; false on a short read, a failure,
// or a stream whose mode does not read.
bool ReadDirect(CachedFile* file, char* p, size_t n);
// All n bytes at the position (at the end for an appending stream); false when fewer were taken
// or the stream's mode does not write.
bool WriteDirect(CachedFile* file, const char* p, size_t n);
// Moves the position as fseek does (SEEK_SET, SEEK_CUR, SEEK_END); false for a place before the start.
bool SeekDirect(CachedFile* file, int64_t offset, int whence);
int64_t PositionOf(CachedFile* file);

// For a stream of the cache: writes every changed block back to the file.  True for other
// streams.  Call after fflush.
bool WriteBack(std::FILE* stream);

// For a stream of the cache: the file's size as the stream's user sees it; -1 for others.
int64_t Size(std::FILE* stream);

// For a stream of the cache: sets the file's size (the rest cut off, or zeros added), with the
// cache's blocks past the new end forgotten.  Call after fflush.
bool Truncate(std::FILE* stream, int64_t size);

}  // namespace rwcache
