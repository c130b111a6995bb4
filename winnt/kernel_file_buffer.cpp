// The kernel file stream buffer.
#include "winnt/kernel_file_buffer.h"

#include "winnt/kernel_file.h"
#include "winnt/kernel_open.h"

namespace {

// 4 KB: one page of the file per write call.
constexpr size_t kBlockBytes = 4096;
// rw-r--r--, of which the layer reads the owner's write bit.
constexpr int kPermission = 0644;

}  // namespace

GKernelFileBuf::GKernelFileBuf(const char16_t* path, bool text) : buffer_(kBlockBytes) {
  int flags = kmrt::KM_O_WRONLY | kmrt::KM_O_CREAT | kmrt::KM_O_TRUNC | (text ? kmrt::KM_O_TEXT : kmrt::KM_O_BINARY);
  file_ = path ? kmrt::KMFileOpenW(path, flags, kmrt::KM_SH_DENYNO, kPermission) : nullptr;
  // Without a file no put area is set, so the first character goes to overflow, which answers eof.
  if (file_) setp(buffer_.data(), buffer_.data() + buffer_.size());
}

GKernelFileBuf::~GKernelFileBuf() {
  if (!file_) return;
  // The result is lost here; a caller that must know whether the last bytes were written has to
  // sync first.
  Flush();
  kmrt::KMFileClose(file_);
}

bool GKernelFileBuf::Flush() {
  std::ptrdiff_t count = pptr() - pbase();
  if (count == 0) return true;
  int written = kmrt::KMFileWrite(file_, pbase(), static_cast<unsigned>(count));
  // The whole buffer is free again whatever the write answered; a short write shows only in the
  // result.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written == count;
}

GKernelFileBuf::int_type GKernelFileBuf::overflow(int_type c) {
  if (!file_ || !Flush()) return traits_type::eof();
  // An eof argument asks for a flush alone, and not_eof keeps that success from reading as
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int GKernelFileBuf::sync() { return file_ && Flush() ? 0 : -1; }

GKernelFileBuf::pos_type GKernelFileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  // With 100 bytes gathered the file's position lags the stream's by 100, so a seek from the
  // current position needs the flush first.
  if (!file_ || !(which & std::ios_base::out) || !Flush()) return pos_type(off_type(-1));
  int whence = dir == std::ios_base::beg ? 0 : (dir == std::ios_base::cur ? 1 : 2);
  long position = kmrt::KMFileSeek(file_, static_cast<long>(off), whence);
  return pos_type(off_type(position));
}

GKernelFileBuf::pos_type GKernelFileBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}
