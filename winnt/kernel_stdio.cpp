// FILE records over mapped files; failures are return values and the two flags.
#include "winnt/kernel_stdio.h"

#include "winnt/kernel_debug.h"
#include "winnt/kernel_file.h"
#include "winnt/kernel_mapped_file.h"
#include "winnt/kernel_open.h"
#include "winnt/kernel_path.h"

#include <new>

namespace kmrt {

// Maps stdio-style stream calls onto the mapped-file calls. A mode string becomes open flags,
// fopen ties the mapped file to a FILE record, and reads, writes and seeks go through that record,
// which holds only the file pointer and two flags. The error flag stops fread until clearerr,
// while the end-of-file flag stops fwrite until fseek or clearerr resets it. The position is kept
// by the mapped file and nothing is buffered here. fclose ends the mapped file and the record
// together, even on failure, so the stream is gone afterwards.
int OpenFlagsOfMode(const char* mode) {
  if (!mode) return -1;
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = KM_O_RDONLY;
      break;
    case 'w':
      flags = KM_O_WRONLY | KM_O_CREAT | KM_O_TRUNC;
      break;
    case 'a':
      flags = KM_O_WRONLY | KM_O_APPEND | KM_O_CREAT;
      break;
    default:
      return -1;
  }
  bool plus = false, temporary = false, access = false, shortLived = false, kind = false;
  for (const char* letter = mode + 1; *letter; ++letter) {
    switch (*letter) {
      case '+':
        if (plus) return flags;
        plus = true;
        // Only the access bits change: "w+" turns 0x301 into 0x302, so create and truncate
        // survive.
        flags = (flags & ~KM_O_ACCESS_MASK) | KM_O_RDWR;
        break;
      case 'D':
        if (temporary) return flags;
        temporary = true;
        flags |= KM_O_TEMPORARY;
        break;
      case 'R':
      case 'S':
        // 'R' and 'S' share one slot. The first wins and the second ends the parse: "rRSb" gives
        // 0x10 and the 'b' is never read.
        if (access) return flags;
        access = true;
        flags |= *letter == 'R' ? KM_O_RANDOM : KM_O_SEQUENTIAL;
        break;
      case 'T':
        if (shortLived) return flags;
        shortLived = true;
        flags |= KM_O_SHORT_LIVED;
        break;
      case 'b':
      case 't':
        if (kind) return flags;
        kind = true;
        flags |= *letter == 'b' ? KM_O_BINARY : KM_O_TEXT;
        break;
      case 'c':
      case 'n':
        break;
      default:
        return flags;
    }
  }
  return flags;
}

FILE* fopen(const char* name, const char* mode) {
  int flags = OpenFlagsOfMode(mode);
  if (flags < 0 || !name) return nullptr;
  std::u16string wide = WidenFileName(name);
  KMMappedFile* file = KMMapFileOpen(wide.c_str(), flags, KM_S_IWRITE);
  if (!file) {
    DebugPrint("--KMMapFileOpen: pHandle = NULL\n");
    return nullptr;
  }
  DebugPrint("--KMMapFileOpen: %s\n", name);
  FILE* stream = new (std::nothrow) FILE{file, 0};
  // Without a record nothing else would own the mapped file, so it is closed here.
  if (!stream) KMMapFileClose(file);
  return stream;
}

int fclose(FILE* stream) {
  if (!stream) return -1;
  if (KMMapFileClose(stream->file) != 0) {
    stream->flags |= KM_FILE_EOF | KM_FILE_ERROR;
    delete stream;
    return -1;
  }
  delete stream;
  return 0;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  if (!stream || (stream->flags & KM_FILE_ERROR) || size == 0 || count == 0) return 0;
  // Dividing first keeps size * count from overflowing and the byte total within the int that the
  // mapped read returns. At size 4 the largest count is 536870911.
  if (count > static_cast<size_t>(0x7FFFFFFF) / size) {
    stream->flags |= KM_FILE_ERROR;
    return 0;
  }
  int n = KMMapFileRead(stream->file, buffer, size * count);
  if (n < 0) {
    stream->flags |= KM_FILE_ERROR;
    return 0;
  }
  // Only whole items count: 10 bytes at size 4 give 2 items, and a request for 3 then sets the
  // end-of-file flag.
  size_t items = static_cast<size_t>(n) / size;
  if (items < count) stream->flags |= KM_FILE_EOF;
  return items;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  if (!stream || (stream->flags & KM_FILE_EOF) || size == 0 || count == 0) return 0;
  if (count > static_cast<size_t>(0x7FFFFFFF) / size || KMMapFileWrite(stream->file, buffer, size * count) < 0) {
    stream->flags |= KM_FILE_EOF | KM_FILE_ERROR;
    return 0;
  }
  stream->flags &= ~KM_FILE_EOF;
  return count;
}

int fgetc(FILE* stream) {
  // The unsigned byte keeps 0xFF as 255, distinct from the -1 of a failed read.
  unsigned char byte;
  return fread(&byte, 1, 1, stream) == 1 ? byte : -1;
}

int getc(FILE* stream) { return fgetc(stream); }

int ungetc(int c, FILE* stream) {
  if (!stream) return -1;
  long position = KMMapFileTell(stream->file);
  // The test covers both a failed tell (-1) and the file's start, where there is no byte to step
  // back over.
  if (position <= 0 || KMMapFileSeek(stream->file, position - 1, 0) < 0) return -1;
  return c;
}

int fseek(FILE* stream, long offset, int whence) {
  if (!stream) return -1;
  long base = whence == 1 ? KMMapFileTell(stream->file) : whence == 2 ? KMMapFileSize(stream->file) : 0;
  // The sum is tested before it is formed: base 0x7FFFFFF0 with offset 0x20 is refused, since the
  // base exceeds 0x7FFFFFDF.
  bool valid = (whence == 0 || whence == 1 || whence == 2) && base >= 0 && !(offset > 0 && base > 0x7FFFFFFFL - offset);
  if (!valid || KMMapFileSeek(stream->file, base + offset, 0) < 0) {
    stream->flags |= KM_FILE_ERROR;
    return -1;
  }
  stream->flags &= ~KM_FILE_EOF;
  return 0;
}

long ftell(FILE* stream) { return stream ? KMMapFileTell(stream->file) : -1; }
int fflush(FILE*) { return 0; }
// The answer is the flag bit itself (0x10), so callers must test for non-zero, not for 1.
int feof(FILE* stream) { return stream ? static_cast<int>(stream->flags & KM_FILE_EOF) : 0; }
int ferror(FILE* stream) { return stream ? static_cast<int>(stream->flags & KM_FILE_ERROR) : 0; }

void clearerr(FILE* stream) {
  if (stream) stream->flags &= ~(KM_FILE_EOF | KM_FILE_ERROR);
}

int remove(const char* name) { return KMFileDelete(name); }

}  // namespace kmrt
