// Colours.
#include "engine/graphics/color.h"

// Implements colour values with 8-bit components: arithmetic, comparison, copying and storage. The
// free operators pass one of four component functions to combine, which builds a new colour, while
// the compound operators apply the same functions to their own components and store through
// SetRGBA. Either way an operand's alpha has no influence on the result. In storage each class
// level writes its own version number ahead of its fields, base class first, so saving, restoring
// and the size calculation must change together.
TRV_DEFINE_ABSTRACT(GColor, MPersistentObject);
TRV_DEFINE_CLASS(GRGBColor, GColor);

namespace {

// The operands are promoted to int, so the sum itself cannot overflow; the cast then keeps the low
// 8 bits.
uint8_t add(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b); }
// Going below zero wraps round as well: 10 - 20 is -10 as an int and becomes 246.
uint8_t subtract(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a - b); }
// The product is not scaled back by 255: 16 * 16 is 256 and becomes 0, and 255 * 255 is 65025 and
// becomes 1, so white times white is nearly black.
uint8_t multiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a * b); }
// Nobody divides colours in practice; a zero divisor saturates instead of faulting.
uint8_t divide(uint8_t a, uint8_t b) { return b == 0 ? 255 : static_cast<uint8_t>(a / b); }

typedef uint8_t (*ComponentOperation)(uint8_t, uint8_t);

GRGBColor combine(ComponentOperation op, uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2) {
  return GRGBColor(op(r1, r2), op(g1, g2), op(b1, b2), 255);
}

GRGBColor combine(ComponentOperation op, const GRGBColor& left, const GRGBColor& right) {
  return combine(op, left.GetRed(), left.GetGreen(), left.GetBlue(), right.GetRed(), right.GetGreen(), right.GetBlue());
}

GRGBColor combine(ComponentOperation op, const GRGBColor& left, uint8_t right) {
  return combine(op, left.GetRed(), left.GetGreen(), left.GetBlue(), right, right, right);
}

// The byte has to stay on the left, because subtract and divide depend on the order: 100 / (50, 0,
// 30) gives (2, 255, 3).
GRGBColor combine(ComponentOperation op, uint8_t left, const GRGBColor& right) {
  return combine(op, left, left, left, right.GetRed(), right.GetGreen(), right.GetBlue());
}

}  // namespace

// The 4 bytes are the version number that saveGuts writes at this level.
RWspace GColor::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void GColor::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
}

void GColor::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
}

void GColor::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  // The number still has to be read, or a derived class would take it for the start of its own
  // fields.
  ReadVersion(stream, 1);  // no fields follow
}

void GColor::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

bool GRGBColor::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GRGBColor* color = static_cast<const GRGBColor*>(other);
  return red_ == color->red_ && green_ == color->green_ && blue_ == color->blue_ && alpha_ == color->alpha_;
}

GColor* GRGBColor::CopyTo(GColor* target) const {
  GRGBColor* color = DynCast<GRGBColor>(target);
  if (!color) return nullptr;
  *color = *this;
  return color;
}

void GRGBColor::GetRGBA(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const {
  red = red_;
  green = green_;
  blue = blue_;
  alpha = GetAlpha();
}

void GRGBColor::SetRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  red_ = red;
  green_ = green;
  blue_ = blue;
  // Alpha goes through the virtual setter, so a class that overrides SetAlpha also sees the
  // changes made by arithmetic and restoring.
  SetAlpha(alpha);
}

// The arguments are worked out before SetRGBA stores anything, so a colour may be its own operand:
// c -= c gives (0, 0, 0) with alpha 255.
GRGBColor& GRGBColor::operator+=(const GRGBColor& other) {
  SetRGBA(add(red_, other.red_), add(green_, other.green_), add(blue_, other.blue_), 255);
  return *this;
}

GRGBColor& GRGBColor::operator-=(const GRGBColor& other) {
  SetRGBA(subtract(red_, other.red_), subtract(green_, other.green_), subtract(blue_, other.blue_), 255);
  return *this;
}

GRGBColor& GRGBColor::operator*=(const GRGBColor& other) {
  SetRGBA(multiply(red_, other.red_), multiply(green_, other.green_), multiply(blue_, other.blue_), 255);
  return *this;
}

GRGBColor& GRGBColor::operator/=(const GRGBColor& other) {
  SetRGBA(divide(red_, other.red_), divide(green_, other.green_), divide(blue_, other.blue_), 255);
  return *this;
}

GRGBColor& GRGBColor::operator+=(uint8_t value) {
  SetRGBA(add(red_, value), add(green_, value), add(blue_, value), 255);
  return *this;
}

GRGBColor& GRGBColor::operator-=(uint8_t value) {
  SetRGBA(subtract(red_, value), subtract(green_, value), subtract(blue_, value), 255);
  return *this;
}

GRGBColor& GRGBColor::operator*=(uint8_t value) {
  SetRGBA(multiply(red_, value), multiply(green_, value), multiply(blue_, value), 255);
  return *this;
}

GRGBColor& GRGBColor::operator/=(uint8_t value) {
  SetRGBA(divide(red_, value), divide(green_, value), divide(blue_, value), 255);
  return *this;
}

GRGBColor operator+(const GRGBColor& left, const GRGBColor& right) { return combine(add, left, right); }
GRGBColor operator-(const GRGBColor& left, const GRGBColor& right) { return combine(subtract, left, right); }
GRGBColor operator*(const GRGBColor& left, const GRGBColor& right) { return combine(multiply, left, right); }
GRGBColor operator/(const GRGBColor& left, const GRGBColor& right) { return combine(divide, left, right); }
GRGBColor operator+(const GRGBColor& left, uint8_t right) { return combine(add, left, right); }
GRGBColor operator-(const GRGBColor& left, uint8_t right) { return combine(subtract, left, right); }
GRGBColor operator*(const GRGBColor& left, uint8_t right) { return combine(multiply, left, right); }
GRGBColor operator/(const GRGBColor& left, uint8_t right) { return combine(divide, left, right); }
GRGBColor operator+(uint8_t left, const GRGBColor& right) { return combine(add, left, right); }
GRGBColor operator-(uint8_t left, const GRGBColor& right) { return combine(subtract, left, right); }
GRGBColor operator*(uint8_t left, const GRGBColor& right) { return combine(multiply, left, right); }
GRGBColor operator/(uint8_t left, const GRGBColor& right) { return combine(divide, left, right); }

// Eight more bytes: four for this level's version number and one for each of the four components.
RWspace GRGBColor::binaryStoreSize() const { return GColor::binaryStoreSize() + 8; }

template <class Stream>
void GRGBColor::SaveFields(Stream& stream) const {
  stream << int32_t(1) << red_ << green_ << blue_ << alpha_;
}

template <class Stream>
void GRGBColor::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // The components are read into locals first, so a stream that fails part way leaves the four
  // bytes as they were instead of half replaced.
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  stream >> red >> green >> blue >> alpha;
  if (rwFailed(stream)) return;
  SetRGBA(red, green, blue, alpha);
}

void GRGBColor::saveGuts(RWvostream& stream) const {
  GColor::saveGuts(stream);
  SaveFields(stream);
}

void GRGBColor::saveGuts(RWFile& file) const {
  GColor::saveGuts(file);
  SaveFields(file);
}

void GRGBColor::restoreGuts(RWvistream& stream) {
  GColor::restoreGuts(stream);
  RestoreFields(stream);
}

void GRGBColor::restoreGuts(RWFile& file) {
  GColor::restoreGuts(file);
  RestoreFields(file);
}
