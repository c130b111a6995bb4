// The PCL XL operator functions: every function against a table transcribed by hand from the
// operator table, and the exact bytes of the arc, the copies, text spacing, VendorUnique and
// scan lines.
#include "engine/pclxl/xl_operators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/pclxl/xl_collect.h"
#include "tests/support/pclxl_decoder.h"

namespace pclxl_test {
namespace {

// Turns a list of byte values into a std::string that compares directly with
// CollectedStream::Bytes(). Taking int lets one list mix hex, decimal and character literals, and
// values above 0x7F need no cast at the call. Each value is appended on its own, so zero bytes
// stay in the string, where a string built from a plain literal would stop at the first of them.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Marker values: every call passes 1, 2, 3 ... in argument order, arrays of two taking the next
// two numbers from these sequences.
const uint8_t kU8[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Element n holds n, so an array argument is a pointer to its first marker plus a count: kU16 + 1
// with count 2 passes 1, 2, and the next argument then starts at 3. The count itself is not a
// marker and does not turn up among the values compared.
const uint16_t kU16[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Small, non-negative markers matter for the spacing functions. They let the one-direction forms
// pick the byte array 0xC8, which is the type their rows expect; TextSpacingRule covers the values
// that do not fit a byte.
const int16_t kS16[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Whole numbers this small are exact in a 32-bit float, so the values read back can be compared
// with == against doubles.
const GReal kReal[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Attribute types of a row: a data-type tag, or the point or box of the variant's coordinate
// type.
constexpr int kPoint = 0x100;
// Both placeholders lie above 0xFF, so in the type column they cannot be mistaken for a real
// one-byte tag. Variant() replaces them before a row reaches the test.
constexpr int kBox = 0x101;

// One operator function and what it must write. The test runs call on a fresh stream, decodes the
// bytes and compares tag, attributes and values with the single record that comes out.
struct Row {
  std::string name;
  // Must write exactly one operator, with no data behind it: the test insists on one record whose
  // data is empty.
  std::function<void(XLStream*)> call;
  uint8_t tag;
  // The order is part of the expectation: entry i is compared with the i-th attribute in the
  // stream, so listing the right ids in another order fails.
  std::vector<std::pair<int, int>> attributes;  // id, type
  // The numbers of all attributes in one flat list, in stream order. It is needed where a value
  // does not come from an argument, as in the VendorUnique rows, whose first number is the
  // extension constant. The default initializer lets the other rows leave it out.
  std::vector<double> values = {};              // empty: 1, 2, 3 ... for every number
};

// The tags of the variants' points and boxes: sint16, uint16, sint32, real32.
const char* const kVariants[] = {"SInt16", "UInt16", "SInt32", "Real32"};
// Indexed by the same variant number as kVariants and kVariantBox, so the three arrays must keep
// one order. Index 2, for instance, is SInt32, 0xD4 and 0xE4.
const int kVariantPoint[] = {0xD3, 0xD1, 0xD4, 0xD5};
// Each box tag is the point tag of the same variant plus 0x10, as 0xD3 and 0xE3 for SInt16.
const int kVariantBox[] = {0xE3, 0xE1, 0xE4, 0xE5};

// Four rows, one per coordinate variant.
#define COORDINATE_ROWS(op, tag, arguments, ...)                                          \
  Variant(#op, 0, [](XLStream* s) { XL##op##SInt16 arguments; }, tag, {__VA_ARGS__}),     \
      Variant(#op, 1, [](XLStream* s) { XL##op##UInt16 arguments; }, tag, {__VA_ARGS__}), \
      Variant(#op, 2, [](XLStream* s) { XL##op##SInt32 arguments; }, tag, {__VA_ARGS__}), \
      Variant(#op, 3, [](XLStream* s) { XL##op##Real32 arguments; }, tag, {__VA_ARGS__})

// Builds the row of one coordinate variant from the description that COORDINATE_ROWS shares among
// four. Variant("ArcPath", 1, ...) gives a row named ArcPathUInt16 in which {66, kBox} has become
// {66, 0xE1} and {79, kPoint} has become {79, 0xD1}.
Row Variant(const char* op, int variant, std::function<void(XLStream*)> call, uint8_t tag,
            std::vector<std::pair<int, int>> attributes) {
  // The vector was passed by value, so writing into it changes this row alone. Attributes with a
  // fixed type, such as {65, 0xC0} of ArcPath, match neither placeholder and stay as they are.
  for (auto& attribute : attributes) {
    if (attribute.second == kPoint) attribute.second = kVariantPoint[variant];
    if (attribute.second == kBox) attribute.second = kVariantBox[variant];
  }
  // No values are given, so a variant row expects the numbering 1, 2, 3 and so on.
  return Row{std::string(op) + kVariants[variant], std::move(call), tag, std::move(attributes)};
}

// Lists the expected output of each call. Since arguments are numbered in call order and read back
// in stream order, a swapped pair of arguments shows up as a swapped pair of numbers. A
// COORDINATE_ROWS line stands for four rows. The round rectangles are written out one by one
// because attribute 68 does not follow the variant's point type: it is 0xD1 beside the SInt16 box
// 0xE3, and beside the SInt32 box 0xE4 it is 0xD2 for RoundRectangle but 0xD4 for
// RoundRectanglePath.
std::vector<Row> OperatorTable() {
  return {
      {"BeginSession", [](XLStream* s) { XLBeginSession(s, 1, 2, 3); }, 0x41, {{137, 0xD1}, {134, 0xC0}}},
      {"BeginSessionErrorReport",
       [](XLStream* s) { XLBeginSessionErrorReport(s, 1, 2, 3, 4); },
       0x41,
       {{137, 0xD1}, {134, 0xC0}, {143, 0xC0}}},
      {"EndSession", [](XLStream* s) { XLEndSession(s); }, 0x42, {}},
      {"BeginPage", [](XLStream* s) { XLBeginPage(s, 1, 2); }, 0x43, {{40, 0xC0}, {37, 0xC0}}},
      {"BeginPageSource",
       [](XLStream* s) { XLBeginPageSource(s, 1, 2, 3); },
       0x43,
       {{40, 0xC0}, {37, 0xC0}, {38, 0xC0}}},
      {"BeginPageTypeSource",
       [](XLStream* s) { XLBeginPageTypeSource(s, 1, 2, kU8 + 3, 2, 5); },
       0x43,
       {{40, 0xC0}, {37, 0xC0}, {39, 0xC8}, {38, 0xC0}}},
      {"BeginPageCustom",
       [](XLStream* s) { XLBeginPageCustom(s, 1, 2, 3, 4); },
       0x43,
       {{40, 0xC0}, {47, 0xD1}, {48, 0xC0}}},
      {"BeginPageCustomSource",
       [](XLStream* s) { XLBeginPageCustomSource(s, 1, 2, 3, 4, 5); },
       0x43,
       {{40, 0xC0}, {47, 0xD1}, {48, 0xC0}, {38, 0xC0}}},
      {"BeginPageCustomTypeSource",
       [](XLStream* s) { XLBeginPageCustomTypeSource(s, 1, 2, 3, 4, kU8 + 5, 2, 7); },
       0x43,
       {{40, 0xC0}, {47, 0xD1}, {48, 0xC0}, {39, 0xC8}, {38, 0xC0}}},
      {"EndPage", [](XLStream* s) { XLEndPage(s); }, 0x44, {}},
      {"EndPageCopies", [](XLStream* s) { XLEndPageCopies(s, 1); }, 0x44, {{49, 0xC1}}},
      {"EndPageCopiesSource", [](XLStream* s) { XLEndPageCopiesSource(s, 1, 2); }, 0x44, {{49, 0xC1}, {38, 0xC0}}},
      {"EndPageSource", [](XLStream* s) { XLEndPageSource(s, 1); }, 0x44, {{38, 0xC0}}},
      {"VendorUnique2002",
       [](XLStream* s) { XLVendorUnique2002(s, 1); },
       0x46,
       {{145, 0xC2}, {147, 0xC0}},
       {0x71782002, 1}},
      {"VendorUnique2001",
       [](XLStream* s) { XLVendorUnique2001(s, 1, 2); },
       0x46,
       {{145, 0xC2}, {147, 0xC0}, {148, 0xC0}},
       {0x71782001, 1, 2}},
      {"VendorUnique1001",
       [](XLStream* s) { XLVendorUnique1001(s, 1, 2); },
       0x46,
       {{145, 0xC2}, {147, 0xC0}, {148, 0xC1}},
       {0x71781001, 1, 2}},
      {"VendorUnique1002",
       [](XLStream* s) { XLVendorUnique1002(s, 1, 2); },
       0x46,
       {{145, 0xC2}, {147, 0xC0}, {148, 0xC1}},
       {0x71781002, 1, 2}},
      {"Comment", [](XLStream* s) { XLComment(s, kU8 + 1, 2); }, 0x47, {{129, 0xC8}}},
      {"OpenDataSource", [](XLStream* s) { XLOpenDataSource(s, 1); }, 0x48, {{136, 0xC0}}},
      {"OpenDataSourceDataOrg",
       [](XLStream* s) { XLOpenDataSourceDataOrg(s, 1, 2); },
       0x48,
       {{136, 0xC0}, {130, 0xC0}}},
      {"CloseDataSource", [](XLStream* s) { XLCloseDataSource(s); }, 0x49, {}},
      {"EchoComment", [](XLStream* s) { XLEchoComment(s, kU8 + 1, 2); }, 0x4A, {{129, 0xC8}}},
      {"Query", [](XLStream* s) { XLQuery(s, kU8 + 1, 2); }, 0x4B, {{138, 0xC8}}},
      {"BeginFontHeader", [](XLStream* s) { XLBeginFontHeader(s, kU8 + 1, 2, 3); }, 0x4F, {{168, 0xC8}, {169, 0xC0}}},
      {"ReadFontHeader", [](XLStream* s) { XLReadFontHeader(s, 1); }, 0x50, {{167, 0xC1}}},
      {"EndFontHeader", [](XLStream* s) { XLEndFontHeader(s); }, 0x51, {}},
      {"BeginChar", [](XLStream* s) { XLBeginChar(s, kU8 + 1, 2); }, 0x52, {{168, 0xC8}}},
      {"ReadChar", [](XLStream* s) { XLReadChar(s, 1, 2); }, 0x53, {{162, 0xC1}, {163, 0xC2}}},
      {"EndChar", [](XLStream* s) { XLEndChar(s); }, 0x54, {}},
      {"RemoveFont", [](XLStream* s) { XLRemoveFont(s, kU8 + 1, 2); }, 0x55, {{168, 0xC8}}},
      {"SetCharAttributes", [](XLStream* s) { XLSetCharAttributes(s, 1); }, 0x56, {{173, 0xC0}}},
      {"BeginStream", [](XLStream* s) { XLBeginStream(s, kU8 + 1, 2); }, 0x5B, {{139, 0xC8}}},
      {"ReadStream", [](XLStream* s) { XLReadStream(s, 1); }, 0x5C, {{140, 0xC2}}},
      {"EndStream", [](XLStream* s) { XLEndStream(s); }, 0x5D, {}},
      {"ExecStream", [](XLStream* s) { XLExecStream(s, 1); }, 0x5E, {{140, 0xC2}}},
      {"RemoveStream", [](XLStream* s) { XLRemoveStream(s, 1); }, 0x5F, {{140, 0xC2}}},
      {"PopGS", [](XLStream* s) { XLPopGS(s); }, 0x60, {}},
      {"PushGS", [](XLStream* s) { XLPushGS(s); }, 0x61, {}},
      {"SetClipReplace", [](XLStream* s) { XLSetClipReplace(s, 1); }, 0x62, {{83, 0xC0}}},
      {"SetBrushSourceGrayReal32", [](XLStream* s) { XLSetBrushSourceGrayReal32(s, 1); }, 0x63, {{9, 0xC5}}},
      {"SetBrushSourceGray", [](XLStream* s) { XLSetBrushSourceGray(s, 1); }, 0x63, {{9, 0xC0}}},
      {"SetBrushSourceNull", [](XLStream* s) { XLSetBrushSourceNull(s, 1); }, 0x63, {{4, 0xC0}}},
      {"SetBrushSourcePattern", [](XLStream* s) { XLSetBrushSourcePattern(s, 1); }, 0x63, {{8, 0xC3}}},
      {"SetBrushSourcePatternSize",
       [](XLStream* s) { XLSetBrushSourcePatternSize(s, 1, 2, 3); },
       0x63,
       {{13, 0xD1}, {8, 0xC3}}},
      {"SetBrushSourceRGBReal32", [](XLStream* s) { XLSetBrushSourceRGBReal32(s, 1, 2, 3); }, 0x63, {{11, 0xCD}}},
      {"SetBrushSourceRGB", [](XLStream* s) { XLSetBrushSourceRGB(s, kU8 + 1, 2); }, 0x63, {{11, 0xC8}}},
      {"SetBrushSourcePrimary",
       [](XLStream* s) { XLSetBrushSourcePrimary(s, 1, kU8 + 2, 2); },
       0x63,
       {{15, 0xC0}, {14, 0xC8}}},
      {"SetCharAngleSInt16", [](XLStream* s) { XLSetCharAngleSInt16(s, 1); }, 0x64, {{161, 0xC3}}},
      {"SetCharAngleReal32", [](XLStream* s) { XLSetCharAngleReal32(s, 1); }, 0x64, {{161, 0xC5}}},
      {"SetCharScale", [](XLStream* s) { XLSetCharScale(s, 1, 2); }, 0x65, {{164, 0xD5}}},
      {"SetCharShearSInt16", [](XLStream* s) { XLSetCharShearSInt16(s, 1, 2); }, 0x66, {{165, 0xD3}}},
      {"SetCharShearReal32", [](XLStream* s) { XLSetCharShearReal32(s, 1, 2); }, 0x66, {{165, 0xD5}}},
      {"SetClipIntersect", [](XLStream* s) { XLSetClipIntersect(s, 1); }, 0x67, {{83, 0xC0}}},
      COORDINATE_ROWS(SetClipRectangle, 0x68, (s, 1, 2, 3, 4, 5), {66, kBox}, {83, 0xC0}),
      {"SetClipToPage", [](XLStream* s) { XLSetClipToPage(s); }, 0x69, {}},
      {"SetColorSpace", [](XLStream* s) { XLSetColorSpace(s, 1); }, 0x6A, {{3, 0xC0}}},
      {"SetColorSpacePalette",
       [](XLStream* s) { XLSetColorSpacePalette(s, 1, 2, kU8 + 3, 2); },
       0x6A,
       {{3, 0xC0}, {2, 0xC0}, {6, 0xC8}}},
      {"SetColorSpaceCalibrated",
       [](XLStream* s) { XLSetColorSpaceCalibrated(s, 1, kReal + 2, 2, kReal + 4, 2, kReal + 6, 2, kReal + 8, 2); },
       0x6A,
       {{17, 0xC0}, {18, 0xCD}, {19, 0xCD}, {20, 0xCD}, {21, 0xCD}}},
      COORDINATE_ROWS(SetCursor, 0x6B, (s, 1, 2), {76, kPoint}),
      {"SetCursorMeasure", [](XLStream* s) { XLSetCursorMeasure(s, 1, 2, 3); }, 0x6B, {{134, 0xC0}, {137, 0xD5}}},
      COORDINATE_ROWS(SetCursorRel, 0x6C, (s, 1, 2), {76, kPoint}),
      {"SetHalftoneMethod", [](XLStream* s) { XLSetHalftoneMethod(s, 1); }, 0x6D, {{33, 0xC0}}},
      {"SetHalftoneMethodDither",
       [](XLStream* s) { XLSetHalftoneMethodDither(s, 1, 2, 3, 4); },
       0x6D,
       {{50, 0xD1}, {51, 0xC0}, {34, 0xC0}}},
      {"SetHalftoneMethodDitherOrigin",
       [](XLStream* s) { XLSetHalftoneMethodDitherOrigin(s, 1, 2, 3, 4, 5, 6); },
       0x6D,
       {{50, 0xD1}, {51, 0xC0}, {34, 0xC0}, {35, 0xD1}}},
      {"SetFillMode", [](XLStream* s) { XLSetFillMode(s, 1); }, 0x6E, {{70, 0xC0}}},
      {"SetFont", [](XLStream* s) { XLSetFont(s, kU8 + 1, 2, 3, 4); }, 0x6F, {{168, 0xC8}, {166, 0xC5}, {170, 0xC1}}},
      {"SetLineDash", [](XLStream* s) { XLSetLineDash(s, kU16 + 1, 2); }, 0x70, {{74, 0xC9}}},
      {"SetLineDashOffset",
       [](XLStream* s) { XLSetLineDashOffset(s, kU16 + 1, 2, 3); },
       0x70,
       {{74, 0xC9}, {67, 0xC1}}},
      {"SetLineDashSolid", [](XLStream* s) { XLSetLineDashSolid(s, 1); }, 0x70, {{78, 0xC0}}},
      {"SetLineCap", [](XLStream* s) { XLSetLineCap(s, 1); }, 0x71, {{71, 0xC0}}},
      {"SetLineJoin", [](XLStream* s) { XLSetLineJoin(s, 1); }, 0x72, {{72, 0xC0}}},
      {"SetMiterLimitUInt16", [](XLStream* s) { XLSetMiterLimitUInt16(s, 1); }, 0x73, {{73, 0xC1}}},
      {"SetMiterLimitReal32", [](XLStream* s) { XLSetMiterLimitReal32(s, 1); }, 0x73, {{73, 0xC5}}},
      {"SetPageDefaultCTM", [](XLStream* s) { XLSetPageDefaultCTM(s); }, 0x74, {}},
      COORDINATE_ROWS(SetPageOrigin, 0x75, (s, 1, 2), {42, kPoint}),
      {"SetPageRotationSInt16", [](XLStream* s) { XLSetPageRotationSInt16(s, 1); }, 0x76, {{41, 0xC3}}},
      {"SetPageRotationReal32", [](XLStream* s) { XLSetPageRotationReal32(s, 1); }, 0x76, {{41, 0xC5}}},
      {"SetPageScale", [](XLStream* s) { XLSetPageScale(s, 1, 2); }, 0x77, {{43, 0xD5}}},
      {"SetPatternTxMode", [](XLStream* s) { XLSetPatternTxMode(s, 1); }, 0x78, {{45, 0xC0}}},
      {"SetPenSourceGrayReal32", [](XLStream* s) { XLSetPenSourceGrayReal32(s, 1); }, 0x79, {{9, 0xC5}}},
      {"SetPenSourceGray", [](XLStream* s) { XLSetPenSourceGray(s, 1); }, 0x79, {{9, 0xC0}}},
      {"SetPenSourceNull", [](XLStream* s) { XLSetPenSourceNull(s, 1); }, 0x79, {{5, 0xC0}}},
      {"SetPenSourcePattern", [](XLStream* s) { XLSetPenSourcePattern(s, 1); }, 0x79, {{8, 0xC3}}},
      {"SetPenSourcePatternSize",
       [](XLStream* s) { XLSetPenSourcePatternSize(s, 1, 2, 3); },
       0x79,
       {{13, 0xD1}, {8, 0xC3}}},
      {"SetPenSourceRGBReal32", [](XLStream* s) { XLSetPenSourceRGBReal32(s, 1, 2, 3); }, 0x79, {{11, 0xCD}}},
      {"SetPenSourceRGB", [](XLStream* s) { XLSetPenSourceRGB(s, kU8 + 1, 2); }, 0x79, {{11, 0xC8}}},
      {"SetPenSourcePrimary",
       [](XLStream* s) { XLSetPenSourcePrimary(s, 1, kU8 + 2, 2); },
       0x79,
       {{15, 0xC0}, {14, 0xC8}}},
      {"SetPenWidthUInt16", [](XLStream* s) { XLSetPenWidthUInt16(s, 1); }, 0x7A, {{75, 0xC1}}},
      {"SetPenWidthReal32", [](XLStream* s) { XLSetPenWidthReal32(s, 1); }, 0x7A, {{75, 0xC5}}},
      {"SetROP", [](XLStream* s) { XLSetROP(s, 1); }, 0x7B, {{44, 0xC0}}},
      {"SetSourceTxMode", [](XLStream* s) { XLSetSourceTxMode(s, 1); }, 0x7C, {{45, 0xC0}}},
      {"SetCharBoldValue", [](XLStream* s) { XLSetCharBoldValue(s, 1); }, 0x7D, {{177, 0xC5}}},
      {"SetClipMode", [](XLStream* s) { XLSetClipMode(s, 1); }, 0x7F, {{84, 0xC0}}},
      {"SetPathToClip", [](XLStream* s) { XLSetPathToClip(s); }, 0x80, {}},
      {"SetCharSubMode", [](XLStream* s) { XLSetCharSubMode(s, kU8 + 1, 2); }, 0x81, {{172, 0xC8}}},
      {"CloseSubPath", [](XLStream* s) { XLCloseSubPath(s); }, 0x84, {}},
      {"NewPath", [](XLStream* s) { XLNewPath(s); }, 0x85, {}},
      {"PaintPath", [](XLStream* s) { XLPaintPath(s); }, 0x86, {}},
      COORDINATE_ROWS(ArcPath, 0x91, (s, 1, 2, 3, 4, 5, 6, 7, 8, 9), {66, kBox}, {79, kPoint}, {69, kPoint},
                      {65, 0xC0}),
      COORDINATE_ROWS(BezierPath, 0x93, (s, 1, 2, 3, 4, 5, 6), {81, kPoint}, {82, kPoint}, {69, kPoint}),
      {"BezierPathPoints", [](XLStream* s) { XLBezierPathPoints(s, 1, 2); }, 0x93, {{77, 0xC1}, {80, 0xC0}}},
      COORDINATE_ROWS(BezierRelPath, 0x95, (s, 1, 2, 3, 4, 5, 6), {81, kPoint}, {82, kPoint}, {69, kPoint}),
      {"BezierRelPathPoints", [](XLStream* s) { XLBezierRelPathPoints(s, 1, 2); }, 0x95, {{77, 0xC1}, {80, 0xC0}}},
      COORDINATE_ROWS(Chord, 0x96, (s, 1, 2, 3, 4, 5, 6, 7, 8), {66, kBox}, {79, kPoint}, {69, kPoint}),
      COORDINATE_ROWS(ChordPath, 0x97, (s, 1, 2, 3, 4, 5, 6, 7, 8), {66, kBox}, {79, kPoint}, {69, kPoint}),
      COORDINATE_ROWS(Ellipse, 0x98, (s, 1, 2, 3, 4), {66, kBox}),
      COORDINATE_ROWS(EllipsePath, 0x99, (s, 1, 2, 3, 4), {66, kBox}),
      COORDINATE_ROWS(LinePath, 0x9B, (s, 1, 2), {69, kPoint}),
      {"LinePathPoints", [](XLStream* s) { XLLinePathPoints(s, 1, 2); }, 0x9B, {{77, 0xC1}, {80, 0xC0}}},
      COORDINATE_ROWS(LineRelPath, 0x9D, (s, 1, 2), {69, kPoint}),
      {"LineRelPathPoints", [](XLStream* s) { XLLineRelPathPoints(s, 1, 2); }, 0x9D, {{77, 0xC1}, {80, 0xC0}}},
      COORDINATE_ROWS(Pie, 0x9E, (s, 1, 2, 3, 4, 5, 6, 7, 8), {66, kBox}, {79, kPoint}, {69, kPoint}),
      COORDINATE_ROWS(PiePath, 0x9F, (s, 1, 2, 3, 4, 5, 6, 7, 8), {66, kBox}, {79, kPoint}, {69, kPoint}),
      COORDINATE_ROWS(Rectangle, 0xA0, (s, 1, 2, 3, 4), {66, kBox}),
      COORDINATE_ROWS(RectanglePath, 0xA1, (s, 1, 2, 3, 4), {66, kBox}),
      {"RoundRectangleSInt16",
       [](XLStream* s) { XLRoundRectangleSInt16(s, 1, 2, 3, 4, 5, 6); },
       0xA2,
       {{66, 0xE3}, {68, 0xD1}}},
      {"RoundRectangleUInt16",
       [](XLStream* s) { XLRoundRectangleUInt16(s, 1, 2, 3, 4, 5, 6); },
       0xA2,
       {{66, 0xE1}, {68, 0xD1}}},
      {"RoundRectangleSInt32",
       [](XLStream* s) { XLRoundRectangleSInt32(s, 1, 2, 3, 4, 5, 6); },
       0xA2,
       {{66, 0xE4}, {68, 0xD2}}},
      {"RoundRectangleReal32",
       [](XLStream* s) { XLRoundRectangleReal32(s, 1, 2, 3, 4, 5, 6); },
       0xA2,
       {{66, 0xE5}, {68, 0xD5}}},
      {"RoundRectanglePathSInt16",
       [](XLStream* s) { XLRoundRectanglePathSInt16(s, 1, 2, 3, 4, 5, 6); },
       0xA3,
       {{66, 0xE3}, {68, 0xD1}}},
      {"RoundRectanglePathUInt16",
       [](XLStream* s) { XLRoundRectanglePathUInt16(s, 1, 2, 3, 4, 5, 6); },
       0xA3,
       {{66, 0xE1}, {68, 0xD1}}},
      {"RoundRectanglePathSInt32",
       [](XLStream* s) { XLRoundRectanglePathSInt32(s, 1, 2, 3, 4, 5, 6); },
       0xA3,
       {{66, 0xE4}, {68, 0xD4}}},
      {"RoundRectanglePathReal32",
       [](XLStream* s) { XLRoundRectanglePathReal32(s, 1, 2, 3, 4, 5, 6); },
       0xA3,
       {{66, 0xE5}, {68, 0xD5}}},
      {"Text", [](XLStream* s) { XLText(s, kU8 + 1, 2); }, 0xA8, {{171, 0xC8}}},
      {"TextXSpacing",
       [](XLStream* s) { XLTextXSpacing(s, kU8 + 1, 2, kS16 + 3, 2); },
       0xA8,
       {{171, 0xC8}, {175, 0xC8}}},
      {"TextYSpacing",
       [](XLStream* s) { XLTextYSpacing(s, kU8 + 1, 2, kS16 + 3, 2); },
       0xA8,
       {{171, 0xC8}, {176, 0xC8}}},
      {"TextXYSpacing",
       [](XLStream* s) { XLTextXYSpacing(s, kU8 + 1, 2, kS16 + 3, 2, kS16 + 5, 2); },
       0xA8,
       {{171, 0xC8}, {175, 0xCB}, {176, 0xCB}}},
      {"TextUInt16", [](XLStream* s) { XLTextUInt16(s, kU16 + 1, 2); }, 0xA8, {{171, 0xC9}}},
      {"TextUInt16XSpacing",
       [](XLStream* s) { XLTextUInt16XSpacing(s, kU16 + 1, 2, kS16 + 3, 2); },
       0xA8,
       {{171, 0xC9}, {175, 0xC8}}},
      {"TextUInt16YSpacing",
       [](XLStream* s) { XLTextUInt16YSpacing(s, kU16 + 1, 2, kS16 + 3, 2); },
       0xA8,
       {{171, 0xC9}, {176, 0xC8}}},
      {"TextUInt16XYSpacing",
       [](XLStream* s) { XLTextUInt16XYSpacing(s, kU16 + 1, 2, kS16 + 3, 2, kS16 + 5, 2); },
       0xA8,
       {{171, 0xC9}, {175, 0xCB}, {176, 0xCB}}},
      {"TextPath", [](XLStream* s) { XLTextPath(s, kU8 + 1, 2); }, 0xA9, {{171, 0xC8}}},
      {"TextPathXSpacing",
       [](XLStream* s) { XLTextPathXSpacing(s, kU8 + 1, 2, kS16 + 3, 2); },
       0xA9,
       {{171, 0xC8}, {175, 0xC8}}},
      {"TextPathYSpacing",
       [](XLStream* s) { XLTextPathYSpacing(s, kU8 + 1, 2, kS16 + 3, 2); },
       0xA9,
       {{171, 0xC8}, {176, 0xC8}}},
      {"TextPathXYSpacing",
       [](XLStream* s) { XLTextPathXYSpacing(s, kU8 + 1, 2, kS16 + 3, 2, kS16 + 5, 2); },
       0xA9,
       {{171, 0xC8}, {175, 0xCB}, {176, 0xCB}}},
      {"TextPathUInt16", [](XLStream* s) { XLTextPathUInt16(s, kU16 + 1, 2); }, 0xA9, {{171, 0xC9}}},
      {"TextPathUInt16XSpacing",
       [](XLStream* s) { XLTextPathUInt16XSpacing(s, kU16 + 1, 2, kS16 + 3, 2); },
       0xA9,
       {{171, 0xC9}, {175, 0xC8}}},
      {"TextPathUInt16YSpacing",
       [](XLStream* s) { XLTextPathUInt16YSpacing(s, kU16 + 1, 2, kS16 + 3, 2); },
       0xA9,
       {{171, 0xC9}, {176, 0xC8}}},
      {"TextPathUInt16XYSpacing",
       [](XLStream* s) { XLTextPathUInt16XYSpacing(s, kU16 + 1, 2, kS16 + 3, 2, kS16 + 5, 2); },
       0xA9,
       {{171, 0xC9}, {175, 0xCB}, {176, 0xCB}}},
      {"BeginImageUInt16",
       [](XLStream* s) { XLBeginImageUInt16(s, 1, 2, 3, 4, 5, 6); },
       0xB0,
       {{100, 0xC0}, {98, 0xC0}, {108, 0xC1}, {107, 0xC1}, {103, 0xD1}}},
      {"BeginImageUInt32",
       [](XLStream* s) { XLBeginImageUInt32(s, 1, 2, 3, 4, 5, 6); },
       0xB0,
       {{100, 0xC0}, {98, 0xC0}, {108, 0xC2}, {107, 0xC2}, {103, 0xD1}}},
      {"ReadImageUInt16",
       [](XLStream* s) { XLReadImageUInt16(s, 1, 2, 3); },
       0xB1,
       {{109, 0xC1}, {99, 0xC1}, {101, 0xC0}}},
      {"ReadImageUInt32",
       [](XLStream* s) { XLReadImageUInt32(s, 1, 2, 3); },
       0xB1,
       {{109, 0xC2}, {99, 0xC2}, {101, 0xC0}}},
      {"ReadImageUInt32Padded",
       [](XLStream* s) { XLReadImageUInt32Padded(s, 1, 2, 3, 4); },
       0xB1,
       {{109, 0xC2}, {99, 0xC2}, {101, 0xC0}, {110, 0xC0}}},
      {"EndImage", [](XLStream* s) { XLEndImage(s); }, 0xB2, {}},
      {"BeginRastPatternUInt16",
       [](XLStream* s) { XLBeginRastPatternUInt16(s, 1, 2, 3, 4, 5, 6, 7, 8); },
       0xB3,
       {{100, 0xC0}, {98, 0xC0}, {108, 0xC1}, {107, 0xC1}, {103, 0xD1}, {105, 0xC3}, {104, 0xC0}}},
      {"BeginRastPatternUInt32",
       [](XLStream* s) { XLBeginRastPatternUInt32(s, 1, 2, 3, 4, 5, 6, 7); },
       0xB3,
       {{100, 0xC0}, {98, 0xC0}, {108, 0xC2}, {107, 0xC2}, {103, 0xD2}, {105, 0xC3}}},
      {"ReadRastPatternUInt16",
       [](XLStream* s) { XLReadRastPatternUInt16(s, 1, 2, 3); },
       0xB4,
       {{109, 0xC1}, {99, 0xC1}, {101, 0xC0}}},
      {"ReadRastPatternUInt32",
       [](XLStream* s) { XLReadRastPatternUInt32(s, 1, 2, 3); },
       0xB4,
       {{109, 0xC2}, {99, 0xC2}, {101, 0xC0}}},
      {"EndRastPattern", [](XLStream* s) { XLEndRastPattern(s); }, 0xB5, {}},
      {"BeginScan", [](XLStream* s) { XLBeginScan(s); }, 0xB6, {}},
      {"EndScan", [](XLStream* s) { XLEndScan(s); }, 0xB8, {}},
  };
}

// Runs each row through the real function and the decoder. Checks that later lines depend on for
// indexing use ASSERT, which leaves the whole test, so rows after such a failure are not run; the
// EXPECT checks report and carry on.
TEST(XLOperatorsTest, EveryFunctionWritesItsRow) {
  std::vector<Row> rows = OperatorTable();
  // Catches a row lost or added by accident. Adding a function means raising this number too, by
  // four for a COORDINATE_ROWS line.
  EXPECT_EQ(rows.size(), 203u);
  Options options;
  // The functions write bare operators with no stream header in front, so the decoder has to start
  // at the first attribute.
  options.header = false;
  for (const Row& row : rows) {
    // A new stream for each row keeps bytes and errors from carrying over. Eleven bytes is less
    // than some single items: a real32 box takes 17, its tag and four 4-byte numbers. Such a row
    // is therefore delivered in several chunks, which All() joins again.
    CollectedStream out(11);  // items cross buffer ends
    row.call(out.get());
    EXPECT_EQ(out.get()->error, 0) << row.name;
    // Bytes() flushes first; without that the tail still in the small buffer would be absent and
    // the last operator would be cut off.
    Decoded decoded = Decode(out.Bytes(), options);
    ASSERT_TRUE(decoded.ok()) << row.name << ": " << decoded.error;
    // Guards the access to records[0] and also proves that the call wrote neither a second
    // operator nor none.
    ASSERT_EQ(decoded.records.size(), 1u) << row.name;
    const Record& record = decoded.records[0];
    EXPECT_EQ(record.tag, row.tag) << row.name;
    // Anything the decoder attached behind the operator as data would be a stray byte here, since
    // no function in the table sends data.
    EXPECT_TRUE(record.data.empty()) << row.name;
    // Must hold before the loop, which uses the index of the expected list on the decoded one.
    ASSERT_EQ(record.attributes.size(), row.attributes.size()) << row.name;
    std::vector<double> values;
    for (size_t i = 0; i < row.attributes.size(); ++i) {
      EXPECT_EQ(record.attributes[i].id, row.attributes[i].first) << row.name << " #" << i;
      EXPECT_EQ(record.attributes[i].type, row.attributes[i].second) << row.name << " #" << i;
      // Joins the numbers of all attributes, so an array or box adds several. SetClipRectangle
      // yields 1, 2, 3, 4 from its box and 5 from attribute 83.
      values.insert(values.end(), record.attributes[i].values.begin(), record.attributes[i].values.end());
    }
    std::vector<double> expected = row.values;
    // The numbering is made as long as the decoded list. An operator without attributes, such as
    // EndSession, leaves both lists empty and therefore equal.
    if (expected.empty()) {
      for (size_t v = 1; v <= values.size(); ++v) expected.push_back(static_cast<double>(v));
    }
    EXPECT_EQ(values, expected) << row.name;
  }
}

// Pins the raw layout that decoding would hide: an attribute is its type tag, the value with the
// low byte first, 0xF8 and the attribute id, and the operator tag comes after all of them.
TEST(XLOperatorsTest, ExactBytes) {
  CollectedStream arc;
  // The box 0, 0, 100, 50 comes out as 0xE3 and four words, with 100 as 0x64 0x00 and 50 as 0x32
  // 0x00, then 0xF8 and id 66 as 0x42. The two points follow under ids 79 and 69, the closing 0 is
  // the byte under id 65, and 0x91 ends the operator.
  XLArcPathSInt16(arc.get(), 0, 0, 100, 50, 100, 25, 0, 25, 0);
  EXPECT_EQ(arc.Bytes(), B({0xE3, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x32, 0x00, 0xF8, 0x42, 0xD3, 0x64, 0x00, 0x19,
                            0x00, 0xF8, 0x4F, 0xD3, 0x00, 0x00, 0x19, 0x00, 0xF8, 0x45, 0xC0, 0x00, 0xF8, 0x41, 0x91}));
  CollectedStream copies;
  // The count is a 16-bit value, so 3 takes two bytes, 0x03 0x00, after the tag 0xC1.
  XLEndPageCopies(copies.get(), 3);
  EXPECT_EQ(copies.Bytes(), B({0xC1, 0x03, 0x00, 0xF8, 0x31, 0x44}));
  CollectedStream session;
  // Seven operators share one stream to show that they follow each other with nothing in between.
  // The 600 is 0x0258 and is written as 0x58 0x02.
  XLBeginSessionErrorReport(session.get(), 600, 600, 0, 3);
  XLOpenDataSourceDataOrg(session.get(), 0, 1);
  XLBeginPage(session.get(), 0, 0);
  XLSetClipMode(session.get(), 0);
  XLEndPage(session.get());
  XLCloseDataSource(session.get());
  XLEndSession(session.get());
  EXPECT_EQ(session.Bytes(), B({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8,
                                0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48, 0xC0, 0x00, 0xF8,
                                0x28, 0xC0, 0x00, 0xF8, 0x25, 0x43, 0xC0, 0x00, 0xF8, 0x54, 0x7F, 0x44, 0x49, 0x42}));
  CollectedStream rgb;
  // An array carries its length behind its tag as a 16-bit value of its own: 0xCD, then 0xC1 0x03
  // 0x00 for three elements. The reals are IEEE floats with the low byte first, so 1.5
  // (0x3FC00000) ends in 0xC0 0x3F and -2 (0xC0000000) in 0xC0.
  XLSetBrushSourceRGBReal32(rgb.get(), 1.5, 0, -2);
  EXPECT_EQ(rgb.Bytes(),
            B({0xCD, 0xC1, 0x03, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xC0, 0xF8, 0x0B, 0x63}));
}

// Spacing in one direction goes out as a byte array, 0xC8, when its values fit 0 to 255, and
// otherwise as a signed 16-bit array, 0xCB. The form with both directions uses 0xCB for each,
// whatever the values are.
TEST(XLOperatorsTest, TextSpacingRule) {
  const uint8_t codes[] = {'A', 'B'};
  // One value above 255 widens the whole array: 300 becomes 0x2C 0x01, and the 12 beside it
  // becomes 0x0C 0x00.
  const int16_t wide[] = {12, 300};
  const int16_t narrow[] = {12, 30};
  // The -1 has no unsigned byte form, so it forces the 16-bit type although it is small.
  const int16_t negative[] = {-1, 30};
  const int16_t zeros[] = {0, 0};
  CollectedStream out;
  XLTextXSpacing(out.get(), codes, 2, wide, 2);
  EXPECT_EQ(out.Bytes(), B({0xC8, 0xC1, 0x02, 0x00, 'A', 'B', 0xF8, 0xAB, 0xCB, 0xC1, 0x02, 0x00, 0x0C, 0x00, 0x2C,
                            0x01, 0xF8, 0xAF, 0xA8}));
  CollectedStream small;
  // Both values fit a byte, so the array is 0xC8 with one byte each, 0x0C and 0x1E.
  XLTextYSpacing(small.get(), codes, 2, narrow, 2);
  EXPECT_EQ(small.Bytes(),
            B({0xC8, 0xC1, 0x02, 0x00, 'A', 'B', 0xF8, 0xAB, 0xC8, 0xC1, 0x02, 0x00, 0x0C, 0x1E, 0xF8, 0xB0, 0xA8}));
  CollectedStream below;
  XLTextPathXSpacing(below.get(), codes, 2, negative, 2);
  // The text attribute takes the first 8 bytes: type, three for the length, two codes, 0xF8 and
  // the id. The four from offset 8 are the spacing's type and length, which is all that the choice
  // of type affects.
  EXPECT_EQ(below.Bytes().substr(8, 4), B({0xCB, 0xC1, 0x02, 0x00}));
  CollectedStream both;
  // The same narrow values that went out as bytes above are words here. The two counts are
  // independent: with a Y count of 1 only the first of the two zeros is written, under a length of
  // 1.
  XLTextXYSpacing(both.get(), codes, 2, narrow, 2, zeros, 1);
  EXPECT_EQ(both.Bytes(), B({0xC8, 0xC1, 0x02, 0x00, 'A',  'B',  0xF8, 0xAB, 0xCB, 0xC1, 0x02, 0x00, 0x0C, 0x00,
                             0x1E, 0x00, 0xF8, 0xAF, 0xCB, 0xC1, 0x01, 0x00, 0x00, 0x00, 0xF8, 0xB0, 0xA8}));
}

// The index selects both the extension number and which of the nine arguments are written. For the
// cases from 4 upwards the low part of the number is the index minus 3, as 19 gives 0x10 and 29
// gives 0x1A; index 0 stands apart with 0x1B.
TEST(XLOperatorsTest, VendorUniqueByLevel) {
  struct Case {
    uint16_t index;
    // Expected as the value of attribute 145, which comes first in each case, even where nothing
    // else follows.
    uint32_t extension;
    // The ids run downwards while the arguments run upwards: 151 takes the first argument, 150 the
    // second, and so on to 147 with the fifth.
    std::vector<std::pair<int, int>> attributes;  // after 145
    // One number for each attribute listed. Gaps show the arguments an index leaves out: 13 writes
    // 6 and then 9, skipping 7 and 8, while 15 writes 7 and 8 and skips 9.
    std::vector<double> values;
  } cases[] = {
      {0, 0x7178301B, {}, {}},
      {29, 0x7178301A, {}, {}},
      {4, 0x71783001, {{151, 0xC2}}, {1}},
      {12, 0x71783009, {{151, 0xC2}, {150, 0xC1}, {149, 0xC1}, {148, 0xC1}, {147, 0xC1}}, {1, 2, 3, 4, 5}},
      {19, 0x71783010, {{151, 0xC2}, {150, 0xC1}, {149, 0xC1}, {148, 0xC1}, {147, 0xC1}}, {1, 2, 3, 4, 5}},
      {13,
       0x7178300A,
       {{151, 0xC2}, {150, 0xC1}, {149, 0xC1}, {148, 0xC1}, {147, 0xC1}, {152, 0xC0}, {155, 0xC1}},
       {1, 2, 3, 4, 5, 6, 9}},
      {15,
       0x7178300C,
       {{151, 0xC2}, {150, 0xC1}, {149, 0xC1}, {148, 0xC1}, {147, 0xC1}, {152, 0xC0}, {154, 0xC5}, {153, 0xC5}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  Options options;
  options.header = false;
  for (const Case& c : cases) {
    CollectedStream out;
    // Each case gets the same nine markers, so the values that come back tell which parameter fed
    // which attribute.
    XLVendorUniqueLevel(out.get(), c.index, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    Decoded decoded = Decode(out.Bytes(), options);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.records.size(), 1u);
    const Record& record = decoded.records[0];
    EXPECT_EQ(record.tag, 0x46);
    // The extra one is attribute 145. The check must stop the test, as the loop below reads entry
    // i + 1.
    ASSERT_EQ(record.attributes.size(), c.attributes.size() + 1) << c.index;
    EXPECT_EQ(record.attributes[0].id, 145);
    EXPECT_EQ(record.attributes[0].type, 0xC2);
    // A double holds any 32-bit integer exactly, so this comparison loses nothing.
    EXPECT_EQ(record.attributes[0].values, std::vector<double>{double(c.extension)}) << c.index;
    std::vector<double> values;
    for (size_t i = 0; i < c.attributes.size(); ++i) {
      EXPECT_EQ(record.attributes[i + 1].id, c.attributes[i].first) << c.index << " #" << i;
      EXPECT_EQ(record.attributes[i + 1].type, c.attributes[i].second) << c.index << " #" << i;
      // These attributes are single numbers. at() throws if one was decoded without a value, where
      // plain indexing would read past the end.
      values.push_back(record.attributes[i + 1].values.at(0));
    }
    EXPECT_EQ(values, c.values) << c.index;
  }
  // Index 30 lies just past the highest one tried above, 29. It sets the error and writes nothing,
  // and the error sticks: the first NewPath still comes out on the flush, but the second one is
  // dropped, which leaves a single 0x85.
  CollectedStream outside;
  XLNewPath(outside.get());
  XLVendorUniqueLevel(outside.get(), 30, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  XLNewPath(outside.get());
  EXPECT_EQ(outside.get()->error, kXLOperatorUndefined);
  EXPECT_EQ(outside.Bytes(), B({0x85}));
}

// The data follows the operator tag 0x46 directly, with no tag or length of its own. Its size is
// told beforehand by the last attribute, id 146 (0x92), as the 32-bit value 3.
TEST(XLOperatorsTest, VendorUniqueDataIsRaw) {
  // The first byte equals the 0xFA that introduces a data length in the scan line header test, so
  // this also shows that data resembling a tag passes unchanged.
  const uint8_t data[] = {0xFA, 0x01, 0x02};
  CollectedStream out;
  XLVendorUnique1003(out.get(), 5, 0x0102, data, 3);
  EXPECT_EQ(out.Bytes(), B({0xC2, 0x03, 0x10, 0x78, 0x71, 0xF8, 0x91, 0xC0, 0x05, 0xF8, 0x94, 0xC1, 0x02, 0x01,
                            0xF8, 0x93, 0xC2, 0x03, 0x00, 0x00, 0x00, 0xF8, 0x92, 0x46, 0xFA, 0x01, 0x02}));
}

// Each line picks its own width for the values: type 0 with one byte each while they are all at
// most 255, type 2 with two bytes each otherwise. The data length counts everything after itself:
// 8 bytes of leading 3, x, y, pair count and type, then the values.
TEST(XLOperatorsTest, ScanLines) {
  // Holds 255, the largest value that still allows the byte form. Two pairs make four bytes, so
  // the length is 8 + 4 = 12.
  const uint16_t small[] = {1, 2, 255, 4};
  // The 256 is the first value too large for a byte, and it turns its neighbour 1 into a word as
  // well. One pair then takes four bytes and the length is again 12.
  const uint16_t large[] = {1, 256};
  CollectedStream bytes;
  XLScanLineRel(bytes.get(), 10, 20, small, 2);
  EXPECT_EQ(bytes.Bytes(), B({0xB9, 0xFB, 12, 3, 10, 0, 20, 0, 2, 0, 0, 1, 2, 255, 4}));
  CollectedStream words;
  XLScanLineRel(words.get(), 10, 20, large, 1);
  EXPECT_EQ(words.Bytes(), B({0xB9, 0xFB, 12, 3, 10, 0, 20, 0, 1, 0, 2, 1, 0, 0, 1}));
  CollectedStream header;
  // Announces 100 pairs without writing them, always as words in this call: 8 + 100 * 4 = 408, or
  // 0x0198. That does not fit the one-byte length after 0xFB, so 0xFA and a four-byte length are
  // used.
  XLScanLineRelHeader(header.get(), 0x0102, 7, 100);
  EXPECT_EQ(header.Bytes(), B({0xB9, 0xFA, 0x98, 0x01, 0, 0, 3, 2, 1, 7, 0, 100, 0, 2}));
}

// When the batch has no room for even the shortest line, Add writes straight to the stream, and
// each line gets its own BeginScan and EndScan.
TEST(XLOperatorsTest, DisabledBatchSendsEveryLineAlone) {
  // Nine words less the five at the front leave four, while a line of one pair needs six: four for
  // itself and two for the values.
  uint16_t batch[9];
  XLScanBatchInit(batch, 9);
  const uint16_t values[] = {5, 6};
  CollectedStream out;
  XLScanBatchAdd(out.get(), 1, 2, values, 1, batch);
  XLScanBatchAdd(out.get(), 3, 4, values, 1, batch);
  // Nothing was held back, so this flush must add no bytes; the expected output is the two lines
  // alone.
  XLScanBatchFlush(out.get(), batch);
  std::string line1 = B({0xB6, 0xB9, 0xFB, 10, 3, 1, 0, 2, 0, 1, 0, 0, 5, 6, 0xB8});
  std::string line2 = B({0xB6, 0xB9, 0xFB, 10, 3, 3, 0, 4, 0, 1, 0, 0, 5, 6, 0xB8});
  EXPECT_EQ(out.Bytes(), line1 + line2);
}

// Follows one batch through two rounds of adding and flushing. A flush with one line writes no
// line count, and one with more puts the count in front as an attribute.
TEST(XLOperatorsTest, BatchFlushCountsItsLines) {
  uint16_t batch[64];
  const uint16_t small[] = {5, 6};
  const uint16_t large[] = {300, 7};
  XLScanBatchInit(batch, 64);
  // Only the first five words are compared, the part in use while the batch is empty. The first is
  // the capacity passed in.
  EXPECT_EQ(std::vector<uint16_t>(batch, batch + 5), (std::vector<uint16_t>{64, 5, 5, 1, 0}));

  CollectedStream one;
  XLScanBatchAdd(one.get(), 1, 2, small, 1, batch);
  // Bytes() flushes the stream and not the batch, so an empty answer proves that the line is still
  // being held.
  EXPECT_EQ(one.Bytes(), "");
  XLScanBatchFlush(one.get(), batch);
  EXPECT_EQ(one.Bytes(), B({0xB6, 0xB9, 0xFB, 10, 3, 1, 0, 2, 0, 1, 0, 0, 5, 6, 0xB8}));
  // A flush puts these words back to their state after XLScanBatchInit, which is why the second
  // round can use the same batch without another init.
  EXPECT_EQ(std::vector<uint16_t>(batch, batch + 5), (std::vector<uint16_t>{64, 5, 5, 1, 0}));

  CollectedStream two;
  XLScanBatchAdd(two.get(), 1, 2, small, 1, batch);
  // The 300 needs words while the line before it used bytes. Both stay in one batch because the
  // type is stored with each line.
  XLScanBatchAdd(two.get(), 3, 4, large, 1, batch);
  XLScanBatchFlush(two.get(), batch);
  XLScanBatchFlush(two.get(), batch);  // empty: nothing
  // The line count sits between the BeginScan and ScanLineRel tags.
  EXPECT_EQ(two.Bytes(), B({0xB6, 0xC1, 0x02, 0x00, 0xF8, 0x73, 0xB9, 0xFB, 21, 3, 1,    0,    2,    0,    1,   0,
                            0,    5,    6,    3,    0,    4,    0,    1,    0,  2, 0x2C, 0x01, 0x07, 0x00, 0xB8}));
}

// A line costs four words and two for each pair. Of the 16 words here 11 are free for lines, so
// one line of one pair fits and a second one does not.
TEST(XLOperatorsTest, BatchFlushesWhenFullAndSendsOversizedLinesAlone) {
  uint16_t batch[16];
  XLScanBatchInit(batch, 16);
  const uint16_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  CollectedStream out;
  XLScanBatchAdd(out.get(), 0, 0, values, 1, batch);  // 6 words: 5 left of 11
  XLScanBatchAdd(out.get(), 0, 1, values, 1, batch);  // needs 6, not below 5 free: flush first
  // Only the first line has come out. The second went into the batch that the flush emptied, and
  // is still waiting there.
  EXPECT_EQ(out.Bytes(), B({0xB6, 0xB9, 0xFB, 10, 3, 0, 0, 0, 0, 1, 0, 0, 1, 2, 0xB8}));
  // Six pairs cost 4 + 12 = 16 words, more than the 11 an empty batch offers. The waiting line has
  // to go out before this one, or the lines would change their order.
  XLScanBatchAdd(out.get(), 0, 2, values, 6, batch);  // 16 words: larger than the whole batch
  // Bytes() answers everything since the stream was made, so the first line appears again. No
  // explicit batch flush is called: the third Add alone pushed out the last two scans. The length
  // of the last one is 8 + 12 = 20.
  std::string expected = B({0xB6, 0xB9, 0xFB, 10, 3, 0, 0, 0, 0, 1, 0, 0, 1, 2, 0xB8}) +
                         B({0xB6, 0xB9, 0xFB, 10, 3, 0, 0, 1, 0, 1, 0, 0, 1, 2, 0xB8}) +
                         B({0xB6, 0xB9, 0xFB, 20, 3, 0, 0, 2, 0, 6, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xB8});
  EXPECT_EQ(out.Bytes(), expected);
}

}  // namespace
}  // namespace pclxl_test
