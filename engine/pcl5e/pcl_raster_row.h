// The row loop of a PCL raster transfer: rows pulled from the pipeline one at a time; adaptive
// rows and pattern data are gathered into blocks below 32512 bytes, each block one write to the
// generator's writer, and the rows of methods 2 and 3 are written as they come.
#pragma once

#include <cstdint>
#include <vector>

class GAdaptiveRowEncoder;
class GPcl5e;
class GRasterStage;

// What the rows become: "ESC*b#W" per row (methods 2 and 3), one "ESC*b#W" per block
// (method 5), or bare pattern data.
constexpr int32_t kPclRowsPattern = -1;

class GPcl5eRowWriter {
 public:
  // rowBytes is the width of a pattern row (pattern data only); adaptive is the pipeline's
  // method-5 encoder, whose seed row is reset with every block.
  GPcl5eRowWriter(GPcl5e& generator, GRasterStage& pipeline, int32_t method, uint32_t rowBytes,
                  GAdaptiveRowEncoder* adaptive);

  // Sends rows until their repeat counts cover the height.  A pattern always gets exactly
  // height x rowBytes bytes, the amount its header announced, even when the pipeline fails.
  void Run(uint32_t height);

 private:
  // Reads the next row; false when the pipeline fails.
  bool ReadRow(uint32_t& length, uint32_t& rows);
  void AppendRow(uint32_t length, uint32_t copies);
  void WriteBlock();
  void FitBlockToRow();

  GPcl5e& generator_;
  GRasterStage& pipeline_;
  int32_t method_;
  uint32_t patternRowBytes_;
  GAdaptiveRowEncoder* adaptive_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> block_;
  uint32_t fill_ = 0;
  uint64_t patternBytes_ = 0;
};
