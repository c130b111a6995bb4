// Threshold matrices for dithering grey to one bit: the driver data file supplies one per
// resolution (and, where a printer needs it, per type, colour plane and id).
#pragma once

#include "engine/core/persistent.h"

#include <vector>

class MPersistentComposite;

constexpr RWClassID GDitherMatrixId = 774;

class GDitherMatrix : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDitherMatrix);
  GDitherMatrix() = default;
  // Copies width x height thresholds, row by row; type, plane, id and flags are 0.
  GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds, uint16_t resolution, int32_t key = 0);
  GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds, uint16_t xResolution, uint16_t yResolution,
                uint8_t type, uint8_t plane, uint16_t id, int32_t key = 0);
  GDitherMatrix(const GDitherMatrix& other) = default;
  GDitherMatrix& operator=(const GDitherMatrix& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  int16_t GetWidth() const { return width_; }
  int16_t GetHeight() const { return height_; }
  uint16_t GetXResolution() const { return xResolution_; }
  uint16_t GetYResolution() const { return yResolution_; }
  uint16_t GetType() const { return type_; }
  uint16_t GetPlane() const { return plane_; }
  uint16_t GetId() const { return id_; }
  // Non-zero for a matrix a generator downloads to the printer instead of using it itself.
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // True when the matrix has no thresholds: nothing can be dithered with it.
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }

  // The threshold at (row, column); 0 outside the matrix.
  uint8_t GetElement(int32_t row, int32_t column) const;
  // Copies width x height bytes from the start of the thresholds (no more than the matrix
  // holds); answers the count copied.
  uint32_t CopyThresholds(uint8_t* buffer, uint32_t width, uint32_t height) const;

  // The row reader: a position inside the matrix that NextElement walks along its row,
  // wrapping from the last column to the first.  Positions outside are brought inside.
  void SetRowCursor(int32_t column, int32_t row);
  uint8_t NextElement();
  // Writes one whole row (width bytes) rotated to start at the column: the bytes from the
  // column to the row's end, then those from its start.  The buffer must hold the width.
  void CopyRow(uint8_t* buffer, int32_t unused, int32_t column, int32_t row) const;

  // The first matrix of the collection after index `after` (-1 to start at the beginning)
  // whose resolutions equal the requested ones and whose type, plane and id match (0 on
  // either side matches anything); the collection keeps it.  Null when none does.
  static GDitherMatrix* Find(uint16_t xResolution, uint16_t yResolution, uint16_t type, uint16_t plane, uint16_t id,
                             const MPersistentComposite* collection, int32_t after = -1);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  uint32_t RowIndex(int32_t row) const;
  uint32_t ColumnIndex(int32_t column) const;

  int16_t width_ = 0;
  int16_t height_ = 0;
  std::vector<uint8_t> thresholds_;
  uint16_t xResolution_ = 0;
  uint16_t yResolution_ = 0;
  uint8_t lastColumn_ = 0;
  uint8_t cursorColumn_ = 0;
  uint32_t cursorRowStart_ = 0;
  uint16_t type_ = 0;
  uint16_t plane_ = 0;
  uint16_t id_ = 0;
  uint32_t flags_ = 0;
};
