// The N-up filter: prints several logical pages on one sheet.  It holds no page: each page is
// scaled (and turned where its orientation differs from the job's) into one cell of a grid,
// the page boundaries inside a sheet are swallowed, and a half-filled sheet is closed at the
// document end or at the end of a manual-duplex job's first half.
#pragma once

#include "engine/core/media.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/transform.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

class GPdlDevice;

constexpr RWClassID GNupFilterId = 1101;

// A place on the sheet: a grid cell (rotation 0), or the page to be placed (its medium's
// printable origin, its paper size and its rotation relative to the sheet).
struct GNupCell {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
  int32_t rotation = 0;
};

class GNupFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GNupFilter);
  GNupFilter();
  // The booklet's private instance is made with this; pages per sheet stays 2.
  GNupFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
             GPdlDevice* device);
  GNupFilter(const GNupFilter& other) = default;
  GNupFilter& operator=(const GNupFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  void Reset() override;
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  // A page file marked placed (MarkPlaced) passes untouched; every other composite is walked
  // member by member.
  GCountedHandle ProcessComposite(GCountedHandle& handle) override;
  // The filter keeps no graphics state of its own.
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  int QueryPageFlag() override { return 1; }
  GRealPoint GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings, uint32_t pageNumber,
                          int32_t& queryState) override;
  uint32_t GetPageFlags() override;

  virtual void ResetSettings();
  virtual void ReadPagesPerSheetSettings(GAttributeComposite* settings);
  virtual void ReadMediaSettings(GAttributeComposite* settings);
  virtual void Configure(GAttributeComposite* settings);

  // The transform that centres the page in the cell at the largest scale at which it fits.
  static GTransformAttribute PlacePage(const GNupCell& cell, const GNupCell& page);

  int16_t GetPagesPerSheet() const { return pagesPerSheet_; }
  int16_t GetRows() const { return rows_; }
  int16_t GetColumns() const { return columns_; }
  int32_t GetSheetOrientation() const { return sheetOrientation_; }
  GRealPoint GetLayoutScale() const { return layoutScale_; }
  const std::vector<GNupCell>& GetCells() const { return cells_; }
  const GTransformAttribute& GetPageTransform() const { return pageTransform_; }
  int16_t GetPageCounter() const { return pageCounter_; }
  int32_t IsConfigured() const { return configured_; }
  // With `outermost` the page placement is applied after a command's own transform instead of
  // before it.  The booklet's private filter imposes pages that the stages before the booklet
  // have placed already (N-up cells, scaled or fitted pages): their placements must land inside
  // the booklet's cell, not the booklet's cell inside theirs.
  void SetPlacementOutermost(bool outermost) { placementOutermost_ = outermost; }

  // The booklet places a page's drawings as they are spooled, so that its imposition at the
  // document end need not read each page file whole and write most of it again.  BeginPlacing
  // takes the orientation and medium of the page whose start carries `settings` (left as they
  // are) and the placement in cell `cell`, as a page start does; PlaceDrawing then places a
  // drawing of that page as the imposition would, until EndPlacing.  False, and nothing to
  // place, when the imposition could place the page otherwise: the filter is inactive, there
  // is no such cell, or the settings lack the page's orientation or medium (the page would take
  // those of the page imposed before it).
  bool BeginPlacing(const MPersistentObject* settings, size_t cell);
  void PlaceDrawing(GCountedHandle& handle) { static_cast<void>(OtherCommand(handle)); }
  void EndPlacing() { pageOpen_ = false; }
  // The page file's drawings were placed as they were spooled, and its page start and end are
  // kept outside it, where this filter meets them as any other (the file stays held by its
  // page while this filter imposes it).
  void MarkPlaced(const MPersistentObject* page) { placedPages_.insert(page); }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void TakeMargins();
  // False when the paper leaves no room for the grid; the filter then prints one page a sheet.
  bool ComputeLayout();
  bool BuildCells();
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::EndPage;
  using GPeripheral::StartDocument;
  using GPeripheral::StartPage;
  void StartDocument(GCommand& command);
  GCountedHandle StartPage(GCommand& command);
  GCountedHandle EndPage(GCommand& command);
  GCountedHandle CloseSheet(GCountedHandle& handle);
  GCountedHandle OtherCommand(GCountedHandle& handle);
  // The page's orientation and medium from its settings, as a page start gives them.
  void TakePageGeometry(const MPersistentObject* orientation, const MPersistentObject* medium);
  GCommand* CellFrame(const GNupCell& cell) const;
  GNupCell PageRecord() const;

  int32_t configured_ = 0;
  int16_t leftMargin_ = 120;
  int16_t rightMargin_ = 120;
  int16_t topMargin_ = 120;
  int16_t bottomMargin_ = 120;
  int32_t verticalGutter_ = 30;
  int32_t horizontalGutter_ = 30;
  int16_t pagesPerSheet_ = 2;
  int16_t pageOrder_ = 0;
  GRealPoint layoutScale_{GReal(0), GReal(0)};
  int16_t pageCounter_ = 0;
  int16_t rows_ = 0;
  int16_t columns_ = 0;
  int32_t sheetOrientation_ = 0;
  GTransformAttribute pageTransform_;
  int32_t jobOrientation_ = 0;
  int32_t pageOrientation_ = 0;
  int32_t pageBorders_ = 0;
  GMedia pageMedium_;
  GMedia layoutMedium_;
  GMedia outputMedium_;
  std::vector<GNupCell> cells_;
  GPdlDevice* device_ = nullptr;
  bool placementOutermost_ = false;
  // Between a page's start and its end: data passed through then belongs to that page's cell.
  bool pageOpen_ = false;
  // A copy of the settings of the last page end taken into the open sheet (its page copies
  // among them): the page end that closes a partly filled sheet carries them, as the page end
  // of a full sheet carries its last page's.
  GCountedHandle sheetEndSettings_;
  std::unordered_set<const MPersistentObject*> placedPages_;
};
