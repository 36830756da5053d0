// A source's mixing parameters on one device: listener space, distance model, cone,
// minimum gain, Doppler pitch and panning. Single precision except the roots and
// powers; nothing is allocated and non-finite inputs never reach an integer conversion.
#include <algorithm>
#include <cmath>

#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/Sources/ALSource.h"

namespace {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

Vec3 Of(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 Normalised(Vec3 v) {
  Vec3_Normalise(&v.x);
  return v;
}

// The listener's frame: right, up and at, so that w becomes (right·w, up·w, −at·w).
struct ListenerBasis {
  Vec3 right, up, at;
  Vec3 operator()(Vec3 w) const { return {Dot(right, w), Dot(up, w), -Dot(at, w)}; }
};

// The distance gain of a model with its clamped distance E; `S` fades the scaled
// models to silence at the maximum distance.
double DistanceGain(uint32_t model, double D, double ref, double max, double k) {
  const double E = std::min(max, std::max(ref, D));
  auto inverse = [&](double d) {
    const double denominator = ref + k * (d - ref);
    return ref <= 0 || denominator <= 0 ? 1.0 : ref / denominator;
  };
  auto linear = [&](double d) { return max == ref ? 1.0 : 1.0 - k * (std::min(max, d) - ref) / (max - ref); };
  auto exponent = [&](double d) { return d <= 0 || ref <= 0 ? 1.0 : std::pow(d / ref, -k); };
  auto fade = [&] { return std::pow((max - E) / (max - ref), E / max); };
  switch (model) {
  case AL_INVERSE_DISTANCE: return inverse(D);
  case AL_INVERSE_DISTANCE_CLAMPED: return ref > max ? 1.0 : inverse(E);
  case AL_LINEAR_DISTANCE: return linear(D);
  case AL_LINEAR_DISTANCE_CLAMPED: return ref > max ? 1.0 : linear(E);
  case AL_EXPONENT_DISTANCE: return exponent(D);
  case AL_EXPONENT_DISTANCE_CLAMPED: return ref > max ? 1.0 : exponent(E);
  case AL_INVERSE_DISTANCE_SCALED_KX:
    if (ref >= max || ref <= 0 || ref + k * (E - ref) <= 0) return 1.0;
    return fade() * ref / (ref + k * (E - ref));
  case AL_EXPONENT_DISTANCE_SCALED_KX:
    if (ref >= max || ref <= 0) return 1.0;
    return fade() * std::pow(E / ref, -k);
  }
  return 1.0;
}

float ConeGain(const ALsource& source, Vec3 toListener, Vec3 direction) {
  const float cosine = std::clamp(Dot(toListener, direction), -1.0f, 1.0f);
  const float angle = std::acos(cosine) * 180.0f / 3.1415927f;
  const float inner = source.coneInnerAngle, outer = source.coneOuterAngle;
  if (inner <= angle && angle <= outer) {
    // Equal angles sit on the inner edge: full gain rather than a division by zero.
    if (outer == inner) return 1.0f;
    return (angle - inner) / (outer - inner) * (source.coneOuterGain - 1.0f) + 1.0f;
  }
  return angle > outer ? source.coneOuterGain : 1.0f;
}

float DopplerPitch(const ALsource& source, const ALCcontext& context, Vec3 toListener, Vec3 v, Vec3 u) {
  const float F = source.dopplerFactor * context.dopplerFactor;
  if (F == 0.0f) return 1.0f;
  const float c = context.speedOfSound * context.dopplerVelocity;
  const float r = c / F;
  auto limit = [r](float speed) { return speed >= r ? r - 1.0f : speed <= -r ? 1.0f - r : speed; };
  const float vs = limit(Dot(toListener, v));
  const float vl = limit(Dot(toListener, u));
  const float pitch = (c - F * vl) / (c - F * vs);
  // A non-finite position or velocity gives no direction: no shift rather than a NaN
  // step for the mixer.
  return std::isfinite(pitch) ? pitch : 1.0f;
}

} // namespace

void Vec3_Normalise(float* vector) {
  const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) vector[i] /= length;
}

int32_t PanDirectionIndex(float forward, float right) {
  const float f = std::fabs(forward), r = std::fabs(right);
  double share = f + r > 0.0f ? r / (double(f) + r) : 0.0;
  // Infinite or NaN components: the share is settled before it becomes an index.
  if (std::isnan(share)) share = std::isinf(r) ? (std::isinf(f) ? 0.5 : 1.0) : 0.0;
  const auto e = int32_t(std::floor(128.0 * std::clamp(share, 0.0, 1.0) + 0.5));
  int32_t index = forward >= 0.0f ? e : 256 - e;
  if (right < 0.0f) index = 512 - index;
  return index % kPanningEntries;
}

void ALsource::ComputeMixParams(const ALCcontext& context, const ALCdevice_struct& device, float sourceGain,
                                MixParams& out) const {
  Vec3 p = Of(position), d = Of(direction), v = Of(velocity), u;
  if (!sourceRelative) {
    ListenerBasis basis;
    basis.at = Normalised(Of(context.listenerAt));
    basis.up = Normalised(Of(context.listenerUp));
    basis.right = Normalised(Cross(basis.at, basis.up));
    p = basis(Minus(p, Of(context.listenerPosition)));
    d = basis(d);
    v = basis(v);
    u = basis(Of(context.listenerVelocity));
  }
  const float D = std::sqrt(Dot(p, p));
  const Vec3 toListener = Normalised({-p.x, -p.y, -p.z});
  d = Normalised(d);

  const double G = DistanceGain(distanceModel, D, referenceDistance, maxDistance, rolloffFactor) * sourceGain;
  const float M = std::max(minGain, float(G) * ConeGain(*this, toListener, d)) * context.listenerGain;

  out = MixParams{};
  const int32_t channels = std::clamp(device.numChannels, 0, int32_t(kALChannelCount));
  if (noSpatialisation) {
    out.pitch = 1.0f;
    std::fill(out.gains, out.gains + channels, M);
    return;
  }
  out.pitch = DopplerPitch(*this, context, toListener, v, u);

  const float q = std::max(referenceDistance, D);
  float x = p.x, z = p.z;
  if (q > 0.0f) {
    x /= q;
    z /= q;
  }
  const int32_t index = PanDirectionIndex(-z, x);
  float spread = std::sqrt(x * x + z * z);
  spread = std::isnan(spread) ? 0.0f : std::min(spread, 1.0f);
  const float even = (1.0f - spread) / std::sqrt(float(std::max(channels, 1)));
  for (int32_t i = 0; i < channels; ++i) {
    const int32_t channel = device.channelOrder[i];
    out.gains[i] = channel == LFE ? M : M * (spread * device.panningTable[index][channel] + even);
  }
}
