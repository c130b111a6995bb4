// The machinery that turns the rows of xl_operators.def into the declarations and definitions of
// the operator functions.  A row names the function, the coordinate type of its variant and the
// operator tag, then its attributes in order as (shape, type, name, id):
//   shape  Value, XY, Box: a scalar, point or box of the type; Array: a pointer and a count;
//          Triple: three engine reals written as a real32 array of 3; Spacing: 16-bit signed
//          values written by the text spacing rule; Fixed: no argument, the name is the value.
//   type   UByte, UInt16, UInt32, SInt16, SInt32, Real32, or Coord for the variant's own type.
// Each attribute's value is written with its typed writer, then its id; then the tag.
#pragma once

#define XL_CAT(a, b) XL_CAT_(a, b)
#define XL_CAT_(a, b) a##b
#define XL_UNPAREN(...) __VA_ARGS__
#define XL_CALL(macro, arguments) macro arguments

#define XL_TYPE_UByte uint8_t
#define XL_TYPE_UInt16 uint16_t
#define XL_TYPE_UInt32 uint32_t
#define XL_TYPE_SInt16 int16_t
#define XL_TYPE_SInt32 int32_t
#define XL_TYPE_Real32 GReal

// The type of an attribute in the variant of coordinate type coordinate.
#define XL_RESOLVE_UByte(coordinate) UByte
#define XL_RESOLVE_UInt16(coordinate) UInt16
#define XL_RESOLVE_UInt32(coordinate) UInt32
#define XL_RESOLVE_SInt16(coordinate) SInt16
#define XL_RESOLVE_SInt32(coordinate) SInt32
#define XL_RESOLVE_Real32(coordinate) Real32
#define XL_RESOLVE_Coord(coordinate) coordinate

// Parameters of one attribute, each with its leading comma.
#define XL_PARAMETERS_Value(t, name) , XL_CAT(XL_TYPE_, t) name
#define XL_PARAMETERS_XY(t, name) , XL_CAT(XL_TYPE_, t) name##X, XL_CAT(XL_TYPE_, t) name##Y
#define XL_PARAMETERS_Box(t, name)                                                                  \
  , XL_CAT(XL_TYPE_, t) name##Left, XL_CAT(XL_TYPE_, t) name##Top, XL_CAT(XL_TYPE_, t) name##Right, \
      XL_CAT(XL_TYPE_, t) name##Bottom
#define XL_PARAMETERS_Array(t, name) , const XL_CAT(XL_TYPE_, t) * name, uint16_t name##Count
#define XL_PARAMETERS_Triple(t, name) , GReal name##Red, GReal name##Green, GReal name##Blue
#define XL_PARAMETERS_Spacing(t, name) , const int16_t *name, uint16_t name##Count
#define XL_PARAMETERS_Fixed(t, name)

// The value of one attribute.
#define XL_VALUE_Value(t, name) XL_CAT(XLWrite, t)(stream, name);
#define XL_VALUE_XY(t, name) XL_CAT(XL_CAT(XLWrite, t), XY)(stream, name##X, name##Y);
#define XL_VALUE_Box(t, name) XL_CAT(XL_CAT(XLWrite, t), Box)(stream, name##Left, name##Top, name##Right, name##Bottom);
#define XL_VALUE_Array(t, name) XL_CAT(XL_CAT(XLWrite, t), Array)(stream, name, name##Count);
#define XL_VALUE_Triple(t, name) XLWriteReal32Triple(stream, name##Red, name##Green, name##Blue);
#define XL_VALUE_Spacing(t, name) XLWriteSpacing(stream, name, name##Count);
#define XL_VALUE_Fixed(t, name) XL_CAT(XLWrite, t)(stream, name);

#define XL_PARAMETER(coordinate, shape, type, name, id) \
  XL_CAT(XL_PARAMETERS_, shape)(XL_CAT(XL_RESOLVE_, type)(coordinate), name)
#define XL_WRITE(coordinate, shape, type, name, id) \
  XL_CAT(XL_VALUE_, shape)(XL_CAT(XL_RESOLVE_, type)(coordinate), name) XLWriteAttribute(stream, id);

// macro(coordinate, shape, type, name, id) for each attribute tuple, up to eight.
#define XL_APPLY(macro, coordinate, tuple) XL_CALL(macro, (coordinate, XL_UNPAREN tuple))
#define XL_EACH_1(m, c, a) XL_APPLY(m, c, a)
#define XL_EACH_2(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_1(m, c, __VA_ARGS__)
#define XL_EACH_3(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_2(m, c, __VA_ARGS__)
#define XL_EACH_4(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_3(m, c, __VA_ARGS__)
#define XL_EACH_5(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_4(m, c, __VA_ARGS__)
#define XL_EACH_6(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_5(m, c, __VA_ARGS__)
#define XL_EACH_7(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_6(m, c, __VA_ARGS__)
#define XL_EACH_8(m, c, a, ...) XL_APPLY(m, c, a) XL_EACH_7(m, c, __VA_ARGS__)
#define XL_COUNT(...) XL_COUNT_(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define XL_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, n, ...) n
#define XL_EACH(m, c, ...) XL_CAT(XL_EACH_, XL_COUNT(__VA_ARGS__))(m, c, __VA_ARGS__)

#define XL_SIGNATURE(name, coordinate, ...) \
  void XL##name(XLStream* stream XL_EACH(XL_PARAMETER, coordinate, __VA_ARGS__))
#define XL_BODY(tag, coordinate, ...)          \
  {                                            \
    XL_EACH(XL_WRITE, coordinate, __VA_ARGS__) \
    XLWriteOperator(stream, tag);              \
  }

// The writer's member of a row: the same parameters without the stream, handed on by name to the
// row's operator function.
#define XL_ARGUMENTS_Value(name) , name
#define XL_ARGUMENTS_XY(name) , name##X, name##Y
#define XL_ARGUMENTS_Box(name) , name##Left, name##Top, name##Right, name##Bottom
#define XL_ARGUMENTS_Array(name) , name, name##Count
#define XL_ARGUMENTS_Triple(name) , name##Red, name##Green, name##Blue
#define XL_ARGUMENTS_Spacing(name) , name, name##Count
#define XL_ARGUMENTS_Fixed(name)
#define XL_ARGUMENT(coordinate, shape, type, name, id) XL_CAT(XL_ARGUMENTS_, shape)(name)
#define XL_DROP_FIRST(first, ...) __VA_ARGS__
#define XL_INVOKE(macro, arguments) macro arguments
#define XL_MEMBER_SIGNATURE(member, coordinate, ...) \
  void member(XL_INVOKE(XL_DROP_FIRST, (XL_EACH(XL_PARAMETER, coordinate, __VA_ARGS__))))
#define XL_MEMBER_CALL(stream, name, coordinate, ...) XL##name(stream XL_EACH(XL_ARGUMENT, coordinate, __VA_ARGS__))

// The row forms of xl_operators.def; the includer defines XL_ROW(name, coordinate, tag, ...)
// and XL_BARE_ROW(name, tag).
#define XL_OPERATOR(name, tag, ...) XL_ROW(name, None, tag, __VA_ARGS__)
#define XL_BARE(name, tag) XL_BARE_ROW(name, tag)
// Four functions writing the row's Coord attributes as sint16, uint16, sint32 and real32.
#define XL_COORDINATES(name, tag, ...)           \
  XL_ROW(name##SInt16, SInt16, tag, __VA_ARGS__) \
  XL_ROW(name##UInt16, UInt16, tag, __VA_ARGS__) \
  XL_ROW(name##SInt32, SInt32, tag, __VA_ARGS__) \
  XL_ROW(name##Real32, Real32, tag, __VA_ARGS__)
