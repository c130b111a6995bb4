#include "os/win32k/host_png.h"

#include <png.h>

#include <sys/stat.h>

#include <cstring>

struct HostPngReader::Image {
  png_image png{};
  bool open = false;
  LONG width = 0;
  LONG height = 0;
  std::string message;

  void Close() {
    if (open) png_image_free(&png);
    open = false;
  }
  void Reset() {
    Close();
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    width = height = 0;
  }
  bool Began(int began) {
    if (began) {
      open = true;
      width = static_cast<LONG>(png.width);
      height = static_cast<LONG>(png.height);
      return true;
    }
    message = Said(png.message);
    png_image_free(&png);
    return false;
  }
  // libpng's "Read Error" is a file that ends early: said so, as the user can mend it.
  static std::string Said(const char* text) {
    if (std::strcmp(text, "Read Error") == 0) return "the PNG file is cut: it ends before its picture does";
    return text;
  }
};

HostPngReader::HostPngReader() : image_(new Image) { image_->Reset(); }

HostPngReader::~HostPngReader() { image_->Close(); }

bool HostPngReader::OpenFile(const char* path) {
  image_->Reset();
  if (!path) {
    image_->message = "no file name";
    return false;
  }
  struct stat info;
  if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    image_->message = "the file is empty, no PNG picture";
    return false;
  }
  return image_->Began(png_image_begin_read_from_file(&image_->png, path));
}

bool HostPngReader::OpenMemory(const void* data, size_t size) {
  image_->Reset();
  if (!data || size == 0) {
    image_->message = "no data";
    return false;
  }
  return image_->Began(png_image_begin_read_from_memory(&image_->png, data, size));
}

LONG HostPngReader::Width() const { return image_->width; }

LONG HostPngReader::Height() const { return image_->height; }

bool HostPngReader::HasAlpha() const { return image_->open && (image_->png.format & PNG_FORMAT_FLAG_ALPHA) != 0; }

bool HostPngReader::Read(int bytesPerPixel, void* rows, LONG stride) {
  if (!image_->open || (bytesPerPixel != 3 && bytesPerPixel != 4) || !rows) {
    image_->message = "nothing to read";
    return false;
  }
  image_->png.format = bytesPerPixel == 3 ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
  // Without an alpha channel to hand on, transparency is laid over white paper: libpng's own
  // default is black, which prints a transparent area as a solid block of ink.
  const png_color paper = {255, 255, 255};
  const bool read = png_image_finish_read(&image_->png, &paper, rows, stride, nullptr) != 0;
  if (!read) image_->message = Image::Said(image_->png.message);
  // Finishing frees libpng's state whether or not it succeeded.
  image_->open = false;
  return read;
}

std::string HostPngReader::Message() const { return image_->message; }
