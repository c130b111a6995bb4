// The engine's real number, its points and angles.  A real is a 32-bit IEEE float in both
// libraries: its printed digits reach the printer, so every result must be the float result.
#pragma once

#include <cstdint>

class RWFile;
class RWvistream;
class RWvostream;

class GReal {
 public:
  constexpr GReal() = default;
  constexpr GReal(int32_t v) : value_(static_cast<float>(v)) {}   // NOLINT: reals mix with integers
  constexpr GReal(int16_t v) : value_(static_cast<float>(v)) {}   // NOLINT
  constexpr GReal(uint16_t v) : value_(static_cast<float>(v)) {}  // NOLINT
  constexpr GReal(float v) : value_(v) {}                         // NOLINT
  // Double literals in source code; the value is rounded to single precision at once.
  constexpr GReal(double v) : value_(static_cast<float>(v)) {}  // NOLINT

  friend GReal operator+(GReal a, GReal b) { return GReal(a.value_ + b.value_); }
  friend GReal operator-(GReal a, GReal b) { return GReal(a.value_ - b.value_); }
  friend GReal operator*(GReal a, GReal b) { return GReal(a.value_ * b.value_); }
  friend GReal operator/(GReal a, GReal b) { return GReal(a.value_ / b.value_); }
  GReal operator-() const { return GReal(-value_); }
  GReal& operator+=(GReal b) {
    value_ += b.value_;
    return *this;
  }
  GReal& operator-=(GReal b) {
    value_ -= b.value_;
    return *this;
  }
  GReal& operator*=(GReal b) {
    value_ *= b.value_;
    return *this;
  }
  GReal& operator/=(GReal b) {
    value_ /= b.value_;
    return *this;
  }

  friend bool operator==(GReal a, GReal b) { return a.value_ == b.value_; }
  friend bool operator!=(GReal a, GReal b) { return a.value_ != b.value_; }
  friend bool operator<(GReal a, GReal b) { return a.value_ < b.value_; }
  friend bool operator>(GReal a, GReal b) { return a.value_ > b.value_; }
  friend bool operator<=(GReal a, GReal b) { return a.value_ <= b.value_; }
  friend bool operator>=(GReal a, GReal b) { return a.value_ >= b.value_; }

  // Truncation toward zero.  A value outside the 32-bit range saturates at the nearer end and
  // NaN gives 0, so the conversion is defined for every real; callers that must refuse such
  // values test FitsLong first.
  int32_t ToLong() const;
  float ToFloat() const { return value_; }
  // True when the value is a finite number whose integer part fits in 32 bits.
  bool FitsLong() const;
  bool IsFinite() const;

 private:
  float value_ = 0.0f;
};

// The integer part of x (toward zero) as a real.
GReal Trunc(GReal x);
// a - Trunc(a / b) * b.
GReal Fmod(GReal a, GReal b);
// Cosine and sine of radians, by reduction to the first quadrant and a series of even powers.
GReal Cos(GReal x);
GReal Sin(GReal x);
// Principal arc tangent in radians, in (-pi/2, pi/2).
GReal ArcTan(GReal x);

// The float constants of the mathematical functions; each literal is the float whose bits
// are given beside it.
namespace GRealConst {
inline constexpr GReal kHalfPi = 1.57079637f;  // 0x3FC90FDB
inline constexpr GReal kTwoPi = 6.28318548f;   // 0x40C90FDB
inline constexpr GReal kPi = 3.14159274f;      // 0x40490FDB
inline constexpr GReal kHalfTurn = 180.0f;     // 0x43340000
inline constexpr GReal kTurn = 360.0f;         // 0x43B40000
}  // namespace GRealConst

// A real is stored as a 4-byte IEEE float.
RWFile& operator<<(RWFile& file, GReal value);
RWFile& operator>>(RWFile& file, GReal& value);
RWvostream& operator<<(RWvostream& stream, GReal value);
RWvistream& operator>>(RWvistream& stream, GReal& value);

class GRealPoint {
 public:
  GRealPoint() = default;
  GRealPoint(GReal x, GReal y) : x_(x), y_(y) {}

  void Set(GReal x, GReal y) {
    x_ = x;
    y_ = y;
  }
  void SetX(GReal x) { x_ = x; }
  void SetY(GReal y) { y_ = y; }
  GReal GetX() const { return x_; }
  GReal GetY() const { return y_; }
  bool operator==(const GRealPoint& other) const { return x_ == other.x_ && y_ == other.y_; }
  bool operator!=(const GRealPoint& other) const { return !(*this == other); }

 private:
  GReal x_;
  GReal y_;
};

// An angle in degrees, always in [0, 360).
class GAngle {
 public:
  GAngle() = default;
  GAngle(GReal degrees) : degrees_(Normalise(degrees)) {}  // NOLINT: angles are made from reals
  GAngle& operator=(GReal degrees) {
    degrees_ = Normalise(degrees);
    return *this;
  }

  GReal GetDegrees() const { return degrees_; }
  GReal Sin() const;
  GReal Cos() const;
  bool operator==(const GAngle& other) const { return degrees_ == other.degrees_; }
  bool operator!=(const GAngle& other) const { return !(*this == other); }

 private:
  static GReal Normalise(GReal degrees);
  GReal degrees_;
};
