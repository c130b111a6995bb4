// JPEG band compression through libjpeg's IJG 6b interface.  libjpeg reports errors by
// calling an exit routine that must not return; ours jumps back to the context saved in
// Compress, whose frame and the library's are the only ones between.  No frame in between
// owns anything with a destructor.
#include "engine/graphics/jpeg_encoder.h"

#include "engine/graphics/jpeg_destination.h"

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <jpeglib.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

constexpr int kJpegQuality = 95;
// Room for the stream's markers and tables (JFIF header, two quantisation and four Huffman
// tables, frame and scan headers: about 620 bytes at quality 95) with a margin.
constexpr size_t kJpegHeaderAllowance = 1024;
constexpr uint8_t kMaxRowStep = 255;

struct GJpegErrorManager {
  jpeg_error_mgr manager;  // first: libjpeg sees only this part
  jmp_buf jump;
};

[[noreturn]] void ExitToSavedContext(j_common_ptr compressor) {
  std::longjmp(reinterpret_cast<GJpegErrorManager*>(compressor->err)->jump, 1);
}

// The driver writes no log; warnings and traces go nowhere.
void DiscardMessage(j_common_ptr) {}

}  // namespace

struct GJpegRowEncoder::Compressor {
  jpeg_compress_struct info;
  GJpegErrorManager error;
};

GJpegRowEncoder::GJpegRowEncoder(uint16_t alignment, int32_t invert)
    : GRasterEncoder(alignment, invert), compressor_(new Compressor()) {}

GJpegRowEncoder::~GJpegRowEncoder() = default;

void GJpegRowEncoder::SetOutputBuffer(uint8_t* buffer, size_t capacity) {
  output_ = buffer;
  outputCapacity_ = buffer == nullptr ? 0 : capacity;
  outputTotal_ = 0;
  outputOverflow_ = false;
}

size_t GJpegRowEncoder::GetOutputBufferSize(uint32_t width, uint32_t height) {
  return static_cast<size_t>(width) * height * 3 + kJpegHeaderAllowance;
}

int GJpegRowEncoder::Init() {
  if (!SetUpRow()) return 0;
  GRect rect;
  upstream_->GetRectangle(rect);
  width_ = static_cast<uint32_t>(rect.right - rect.left);
  height_ = static_cast<uint32_t>(std::max(0, rect.bottom - rect.top));
  components_ = upstream_->GetBitsPerPixel() / 8;
  rowsCompressed_ = 0;
  done_ = false;
  return GRasterStage::Init();
}

void GJpegRowEncoder::AppendOutput(void* encoder, const uint8_t* bytes, size_t count) {
  GJpegRowEncoder* self = static_cast<GJpegRowEncoder*>(encoder);
  if (self->outputOverflow_ || count > self->outputCapacity_ - self->outputTotal_) {
    self->outputOverflow_ = true;
    return;
  }
  std::memcpy(self->output_ + self->outputTotal_, bytes, count);
  self->outputTotal_ += static_cast<uint32_t>(count);
}

uint16_t GJpegRowEncoder::ReadRow(uint8_t*, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                  uint8_t& rowStep) {
  rowIndex = static_cast<uint16_t>(rowsCompressed_);
  length = 0;
  repeatCount = 1;
  rowStep = 1;
  if (done_ || !IsInitialised()) return 0;
  done_ = true;
  uint16_t upstreamStatus = 0;
  const bool compressed = Compress(upstreamStatus);
  if (upstreamStatus != 0) return upstreamStatus;
  if (!compressed || outputOverflow_) return 0;
  rowIndex = static_cast<uint16_t>(rowsCompressed_);
  rowStep = static_cast<uint8_t>(std::min<uint32_t>(rowsCompressed_, kMaxRowStep));
  length = outputTotal_;
  return 0;
}

bool GJpegRowEncoder::Compress(uint16_t& upstreamStatus) {
  if (components_ != 3 && components_ != 1) return false;
  if (output_ == nullptr || height_ == 0) return false;
  outputTotal_ = 0;
  outputOverflow_ = false;
  jpeg_compress_struct& info = compressor_->info;
  info.err = jpeg_std_error(&compressor_->error.manager);
  compressor_->error.manager.error_exit = ExitToSavedContext;
  compressor_->error.manager.output_message = DiscardMessage;
  if (setjmp(compressor_->error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  info.in_color_space = components_ == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.image_width = width_;
  info.image_height = height_;
  info.input_components = components_;
  info.data_precision = 8;
  jpeg_default_colorspace(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  AttachJpegDestination(&info, &GJpegRowEncoder::AppendOutput, this);
  jpeg_start_compress(&info, TRUE);

  while (info.next_scanline < info.image_height) {
    uint16_t rowIndex = 0;
    uint32_t length = 0;
    uint8_t repeatCount = 0;
    uint8_t rowStep = 0;
    upstreamStatus = PullRow(rowIndex, length, repeatCount, rowStep);
    if (upstreamStatus != 0 || length == 0) break;
    // A row that stands for several device rows (a scaler enlarging) is one scanline each.
    JSAMPROW scanline = row_.data();
    const uint32_t remaining = info.image_height - info.next_scanline;
    const uint32_t times = std::min<uint32_t>(std::max<uint8_t>(repeatCount, 1), remaining);
    for (uint32_t i = 0; i < times; ++i) rowsCompressed_ += jpeg_write_scanlines(&info, &scanline, 1);
  }
  // Fewer rows than the rectangle promises would make libjpeg fail the finish; say so here.
  if (info.next_scanline < info.image_height) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}
