// The stdio-style file layer of the rendering library, over mapped files.  These are the
// library's own functions in namespace kmrt; they do not replace the C library's.
#pragma once

#include <cstddef>

namespace kmrt {

struct KMMappedFile;

constexpr unsigned KM_FILE_EOF = 0x10;
constexpr unsigned KM_FILE_ERROR = 0x20;

struct FILE {
  KMMappedFile* file;
  unsigned flags;
};

// Modes begin with 'r', 'w' or 'a'; then '+', 'D' (delete on close), 'R' or 'S', 'T', 'b' or
// 't', and 'c' and 'n' (ignored) are read until a letter that is not accepted.
FILE* fopen(const char* name, const char* mode);
int fclose(FILE* stream);
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fgetc(FILE* stream);
int getc(FILE* stream);
// Steps the position back by one; the byte itself is not stored.
int ungetc(int c, FILE* stream);
int fseek(FILE* stream, long offset, int whence);
long ftell(FILE* stream);
int fflush(FILE* stream);
int feof(FILE* stream);
int ferror(FILE* stream);
void clearerr(FILE* stream);
int remove(const char* name);

// The open flags of a mode string, or -1 when its first letter is not 'r', 'w' or 'a'.
int OpenFlagsOfMode(const char* mode);

}  // namespace kmrt
