// The engine's real number: conversions, the mathematical functions, persistence and angles.
#include "engine/core/real.h"

#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <cmath>

namespace {

// 2^31 is exactly representable; every float below it in magnitude truncates into 32 bits.
constexpr float kLongLimit = 2147483648.0f;
// From 2^23 on every float is a whole number.
constexpr float kWholeFrom = 8388608.0f;

// Cosine series in t^2, t^4 ... t^10.
constexpr GReal kCosineCoefficients[] = {
    -0.5f,             // 0xBF000000
    0.0416666381f,     // 0x3D2AAAA3
    -0.00138883619f,   // 0xBAB6099C
    2.4760162e-05f,    // 0x37CFB40B
    -2.60514952e-07f,  // 0xB48BDCE7
};

// Arc tangent of |t| <= tan(pi/12), where the odd series is below the float's precision after
// the t^13 term.
GReal ArcTanSeries(GReal t) {
  GReal t2 = t * t;
  GReal sum = 1.0f / 13.0f;
  sum = GReal(1.0f / 11.0f) - t2 * sum;
  sum = GReal(1.0f / 9.0f) - t2 * sum;
  sum = GReal(1.0f / 7.0f) - t2 * sum;
  sum = GReal(1.0f / 5.0f) - t2 * sum;
  sum = GReal(1.0f / 3.0f) - t2 * sum;
  sum = GReal(1) - t2 * sum;
  return t * sum;
}

}  // namespace

bool GReal::IsFinite() const { return std::isfinite(value_); }

bool GReal::FitsLong() const { return value_ >= -kLongLimit && value_ < kLongLimit; }

int32_t GReal::ToLong() const {
  if (value_ != value_) return 0;
  if (value_ >= kLongLimit) return INT32_MAX;
  if (value_ <= -kLongLimit) return INT32_MIN;
  return static_cast<int32_t>(value_);
}

GReal Trunc(GReal x) {
  float v = x.ToFloat();
  // Large values (and infinities, and NaN) are their own integer part.
  if (!(std::fabs(v) < kWholeFrom)) return x;
  return GReal(static_cast<float>(static_cast<int32_t>(v)));
}

GReal Fmod(GReal a, GReal b) { return a - Trunc(a / b) * b; }

GReal Cos(GReal x) {
  GReal r = Fmod(x, GRealConst::kTwoPi);
  GReal a = r < 0 ? -r : r;
  GReal quarters = a / GRealConst::kHalfPi;
  int32_t quadrant = Trunc(quarters).ToLong();
  GReal f = quarters - GReal(quadrant);
  // Rounding can lift a value just below 2 pi to quadrant 4, which is quadrant 0 again.
  quadrant &= 3;
  GReal t;
  switch (quadrant) {
    case 0:
    case 2:
      t = f * GRealConst::kHalfPi;
      break;
    case 1:
      t = (GReal(1) - f) * GRealConst::kHalfPi;
      break;
    case 3:
      t = (f - GReal(1)) * GRealConst::kHalfPi;
      break;
  }
  GReal t2 = t * t;
  GReal power = t2;
  GReal c = 1;
  for (GReal coefficient : kCosineCoefficients) {
    c += coefficient * power;
    power *= t2;
  }
  return (quadrant == 1 || quadrant == 2) ? -c : c;
}

GReal Sin(GReal x) { return Cos(x - GRealConst::kHalfPi); }

GReal ArcTan(GReal x) {
  if (!x.IsFinite()) {
    if (x != x) return x;
    return x > 0 ? GRealConst::kHalfPi : -GRealConst::kHalfPi;
  }
  bool negative = x < 0;
  GReal t = negative ? -x : x;
  // atan(t) = pi/2 - atan(1/t) brings t into [0, 1]; atan(t) = pi/6 + atan((t - k) / (1 + k t))
  // with k = 1/sqrt(3) brings it within tan(pi/12) of 0.
  bool inverted = t > 1;
  if (inverted) t = GReal(1) / t;
  const GReal kTanPi12 = 0.267949194f;
  const GReal kInvSqrt3 = 0.577350269f;
  const GReal kPiOver6 = 0.523598776f;
  GReal result;
  if (t > kTanPi12) {
    result = kPiOver6 + ArcTanSeries((t - kInvSqrt3) / (GReal(1) + kInvSqrt3 * t));
  } else {
    result = ArcTanSeries(t);
  }
  if (inverted) result = GRealConst::kHalfPi - result;
  return negative ? -result : result;
}

RWFile& operator<<(RWFile& file, GReal value) {
  file.Write(value.ToFloat());
  return file;
}

RWFile& operator>>(RWFile& file, GReal& value) {
  float v = 0.0f;
  // A failed read leaves the file's error flag set and the real at 0.
  if (!file.Read(v)) v = 0.0f;
  value = GReal(v);
  return file;
}

RWvostream& operator<<(RWvostream& stream, GReal value) {
  stream.putFloat(value.ToFloat());
  return stream;
}

RWvistream& operator>>(RWvistream& stream, GReal& value) {
  value = GReal(stream.getFloat());
  return stream;
}

GReal GAngle::Normalise(GReal degrees) {
  float d = degrees.ToFloat();
  // An angle that is no number (NaN, infinity) has no direction; it counts as 0.
  if (!std::isfinite(d)) return GReal(0);
  const float turn = GRealConst::kTurn.ToFloat();
  if (d >= 0.0f) {
    if (d < turn) return GReal(d + 0.0f);  // + 0 turns -0 into 0
    // fmod is exact, so this is what subtracting 360 until below 360 gives, without the
    // endless loop that a huge value (where d - 360 == d) would cause.
    return GReal(std::fmod(d, turn));
  }
  if (d <= -turn) d = std::fmod(d, turn);
  if (d == 0.0f) return GReal(0);
  float r = d + turn;
  // A tiny negative angle plus 360 rounds to 360 itself, which is 0 again.
  return GReal(r < turn ? r : 0.0f);
}

GReal GAngle::Sin() const { return ::Sin(degrees_ * GRealConst::kPi / GRealConst::kHalfTurn); }

GReal GAngle::Cos() const { return ::Cos(degrees_ * GRealConst::kPi / GRealConst::kHalfTurn); }
