// Mapped files: the files behind the stdio layer, held as GDI engine modules mapped into
// memory and remapped as they grow.  Each file serialises its operations with its own
// semaphore.
#pragma once

#include <cstddef>

namespace kmrt {

struct KMMappedFile;

// Opens a file with open flags and permission bits (kernel_open.h); null when the access is
// invalid, the file is missing and may not be created, or it cannot be mapped.
KMMappedFile* KMMapFileOpen(const char16_t* path, int flags, int permission);
// Closes the view, leaving a written file exactly its data length; frees the record.
// 0, or -1 when the final length could not be set.
int KMMapFileClose(KMMappedFile* file);
// Bytes read or written, or -1.  Writing needs a writable file.
int KMMapFileRead(KMMappedFile* file, void* buffer, size_t count);
int KMMapFileWrite(KMMappedFile* file, const void* buffer, size_t count);
// Whence 0, 1 or 2 (from the start, the position, the data's end); the new position or -1.
long KMMapFileSeek(KMMappedFile* file, long offset, int whence);
long KMMapFileSize(KMMappedFile* file);
long KMMapFileTell(KMMappedFile* file);

}  // namespace kmrt
