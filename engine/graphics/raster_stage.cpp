// Base behaviour of a row stage: everything not overridden is asked of the upstream.
#include "engine/graphics/raster_stage.h"

GRasterStage::~GRasterStage() = default;

GRowLending GRasterStage::GetLending() { return kRowsNotLent; }

// Row and length are cleared; the other outputs stay as the caller set them.
uint16_t GRasterStage::LendRow(const uint8_t*& row, uint16_t&, uint32_t& length, uint8_t&, uint8_t&) {
  row = nullptr;
  length = 0;
  return kRasterRowNotLent;
}

void GRasterStage::SkipRows(uint32_t) {}

int GRasterStage::Init() {
  initialised_ = 1;
  return 1;
}

// The question climbs the chain until a stage answers for itself; a stage with no upstream gives
// 0.
uint32_t GRasterStage::GetRowBytes() { return upstream_ ? upstream_->GetRowBytes() : 0; }

void GRasterStage::GetRectangle(GRect& out) {
  if (upstream_) {
    upstream_->GetRectangle(out);
    return;
  }
  // Without an upstream the caller's old rectangle is overwritten rather than left in place.
  out = GRect();
}

uint8_t GRasterStage::GetBitsPerPixel() { return upstream_ ? upstream_->GetBitsPerPixel() : 0; }

GPaletteTable* GRasterStage::GetPalette() { return upstream_ ? upstream_->GetPalette() : nullptr; }
