// What the document events of an application's printer DC work with: the watermark as it is
// drawn, its colour and angle, the time-zone stamp of the DEVMODE that GDI hands the rendering
// library, and the page block of the host's property-sheet function for the duplex instructions.
#pragma once

#include "os/win32/compstui.h"
#include "os/win32/gdi.h"

#include <cstdint>
#include <string>

// The watermark of a document, as drawn on its pages.
struct GWatermarkRecord {
  std::u16string text;
  LOGFONTW font{};   // height, escapement and orientation are set at drawing time
  int32_t size = 0;  // points
  COLORREF color = 0;
  int32_t shade = 0;
  int32_t orientation = 0;  // kept with the record, not used in drawing
  int32_t angle = 0;        // kept with the record, not used in drawing
  int32_t angleMode = 0;    // 0 across, 1 up the diagonal, 2 upright, 3 down the diagonal, 4 custom
  int32_t customAngle = 0;  // degrees
  POINT position{0, 0};
};

// Watermark modes: which pages of the document carry it.
constexpr int kWatermarkNone = 0;
constexpr int kWatermarkFirstPage = 1;
constexpr int kWatermarkEveryPage = 2;

// The text colour from the shade and the three channel switches, or grey of the shade.
COLORREF WatermarkColor(bool red, bool green, bool blue, int32_t shade, bool grey);
// The angle of the text in whole degrees, 0 to 359, for the angle mode on a page of that size.
int32_t WatermarkDegrees(int32_t angleMode, int32_t customAngle, INT horzres, INT vertres);
// Where text of extent w x h starts so that, turned by `degrees`, it sits in the page's middle.
POINT WatermarkOrigin(int32_t degrees, INT w, INT h, INT horzres, INT vertres);
// The local time zone in minutes east of UTC from the runtime's minutes west of UTC (standard
// time) and its daylight-saving flag.
int16_t TimeZoneStamp(int32_t minutesWest, bool daylight);

extern "C" {
// The one page entry of the duplex instructions counts as added: answers lParam1.
LONG_PTR NonPropPageSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2);
}
