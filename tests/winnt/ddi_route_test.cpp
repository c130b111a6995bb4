// The route classifier of the DDI entries.
#include "winnt/ddi_route.h"

#include <gtest/gtest.h>

namespace {

// One case: the facts and the call kind go in and the route is compared. The text serves only to
// name the row in a failure.
struct RouteRow {
  const char* what;
  RouteFacts facts;
  DdiCallKind kind;
  DdiRoute route;
};

// The defaults describe a job with no bands in progress and no watermark, so a row spells out only
// what departs from that.
RouteFacts Facts(bool deviceSurface, bool hasDevice, int16_t mode, bool bands = false, uint32_t band = 0,
                 bool watermark = false) {
  RouteFacts facts;
  facts.watermark = watermark;
  facts.deviceSurface = deviceSurface;
  facts.hasDevice = hasDevice;
  facts.renderMode = mode;
  facts.bandsInProgress = bands;
  facts.bandIndex = band;
  return facts;
}

// Modes 2 and 3 are the banding modes, mode 1 draws directly. An engine bitmap wins over every
// other fact. For text in mode 2 the band number counts only while bands are in progress: band 3
// without them goes to the device, while band 2 with them becomes RouteBandOpaque. Text in mode 3
// goes to the band from the start, unless it is the watermark's.
const RouteRow kRouteRows[] = {
    {"engine bitmap", Facts(false, true, 3), KindDraw, RouteEngine},
    {"engine bitmap, control", Facts(false, true, 1), KindControl, RouteEngine},
    {"no device", Facts(true, false, 3), KindDraw, RouteDevice},
    {"control while banding", Facts(true, true, 3, true, 2), KindControl, RouteDevice},
    {"strict kind, mode 2", Facts(true, true, 2), KindStrict, RouteDevice},
    {"strict kind, mode 3", Facts(true, true, 3), KindStrict, RouteBand},
    {"brush, direct", Facts(true, true, 1), KindBrush, RouteDevice},
    {"brush, mode 2", Facts(true, true, 2), KindBrush, RouteBand},
    {"draw, direct", Facts(true, true, 1), KindDraw, RouteDevice},
    {"draw, mode 2", Facts(true, true, 2), KindDraw, RouteBand},
    {"draw, mode 3", Facts(true, true, 3), KindDraw, RouteBand},
    {"paint, direct", Facts(true, true, 1), KindPaint, RouteDevice},
    {"paint, mode 3", Facts(true, true, 3), KindPaint, RouteBand},
    {"text, mode 3", Facts(true, true, 3, false, 0), KindText, RouteBand},
    {"text, direct", Facts(true, true, 1), KindText, RouteDevice},
    {"text, mode 2, one band", Facts(true, true, 2, false, 3), KindText, RouteDevice},
    {"text, mode 2, band 1", Facts(true, true, 2, true, 1), KindText, RouteDevice},
    {"text, mode 2, no band yet", Facts(true, true, 2, true, 0), KindText, RouteDevice},
    {"text, mode 2, band 2", Facts(true, true, 2, true, 2), KindText, RouteBandOpaque},
    {"text, direct, band 2", Facts(true, true, 1, true, 2), KindText, RouteSkip},
    // The watermark's text reaches the device once in both banding modes, never a band.
    {"watermark, mode 3, band 1", Facts(true, true, 3, true, 1, true), KindText, RouteDevice},
    {"watermark, mode 3, one band", Facts(true, true, 3, false, 0, true), KindText, RouteDevice},
    {"watermark, mode 3, band 2", Facts(true, true, 3, true, 2, true), KindText, RouteSkip},
    {"watermark, mode 2, band 2", Facts(true, true, 2, true, 2, true), KindText, RouteSkip},
    {"watermark, direct", Facts(true, true, 1, false, 0, true), KindText, RouteDevice},
    {"watermark, mode 3, a fill", Facts(true, true, 3, true, 2, true), KindDraw, RouteBand},
};

TEST(DdiRoute, Table) {
  for (const RouteRow& row : kRouteRows) {
    // A new route rule needs a row here, since the loop checks nothing beyond the table.
    EXPECT_EQ(ClassifyRoute(row.facts, row.kind), row.route) << row.what;
  }
}

// Path bodies can answer negative values. Passed on unchanged, -1 or -2 would read as true to a
// caller that tests for non-zero, so only 1 may become 1.
TEST(DdiRoute, OnlyADrawnPathIsSuccess) {
  const struct {
    int answer;
    int result;
  } rows[] = {{1, 1}, {0, 0}, {-1, 0}, {-2, 0}};
  for (const auto& row : rows) EXPECT_EQ(PathBodyResult(row.answer), row.result) << row.answer;
}

}  // namespace
