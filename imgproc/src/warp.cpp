// The warp: resampling a bitmap through a coordinate map, with the three
// built-in maps (cylinder, sphere, wave) or one the caller supplies.
#include "crvImgProc.h"
#include "dib_access.h"

#include <cmath>
#include <vector>

namespace crvimg {
namespace {

// Each map hands out one row of source coordinates at a time. The built-in
// maps compute what does not depend on the row once, in their constructor.

class CallerMap {
 public:
  CallerMap(CodexImgMap fn, void* params, long width, long height)
      : fn_(fn), params_(params), width_(width), height_(height), xs_(width), ys_(width) {}
  void operator()(long row, const double** xs, const double** ys) {
    fn_(params_, width_, height_, row, xs_.data(), ys_.data());
    *xs = xs_.data();
    *ys = ys_.data();
  }

 private:
  CodexImgMap fn_;
  void* params_;
  long width_, height_;
  std::vector<double> xs_, ys_;
};

class CylinderMap {
 public:
  CylinderMap(const WarpParams& p, long width, long height)
      : bendColumns_(p.axis >= 0), xs_(width), ys_(width) {
    const double cx = width * 0.5, cy = height * 0.5;
    if (bendColumns_) {
      const double k = width / kPi;
      for (long j = 0; j < width; ++j) xs_[j] = k * std::acos((cx - j) / cx);
    } else {
      for (long j = 0; j < width; ++j) xs_[j] = j;
      k_ = height / kPi;
      cy_ = cy;
    }
  }
  void operator()(long row, const double** xs, const double** ys) {
    const double v = bendColumns_ ? double(row) : k_ * std::acos((cy_ - row) / cy_);
    for (double& y : ys_) y = v;
    *xs = xs_.data();
    *ys = ys_.data();
  }

 private:
  bool bendColumns_;
  double k_ = 0, cy_ = 0;
  std::vector<double> xs_, ys_;
};

class SphereMap {
 public:
  SphereMap(long width, long height) : xs_(width), ys_(width) {
    cx_ = width * 0.5;
    cy_ = height * 0.5;
    m_ = width < height ? width : height;
    h_ = m_ / kPi;
    r_ = cx_ < cy_ ? cx_ : cy_;
  }
  void operator()(long row, const double** xs, const double** ys) {
    const double dy = row - cy_;
    const double dy2 = dy * dy;
    const long width = static_cast<long>(xs_.size());
    for (long j = 0; j < width; ++j) {
      const double dx = j - cx_;
      const double d = std::sqrt(dx * dx + dy2);
      if (d < r_) {
        // The source point lies on the ray from the centre through (j, row),
        // at distance i from the centre: dx/d and dy/d are that ray's cosine
        // and sine.
        const double i = m_ * 0.5 - h_ * std::acos(d / r_);
        if (d > 0) {
          xs_[j] = cx_ + i * (dx / d);
          ys_[j] = cy_ + i * (dy / d);
        } else {
          xs_[j] = cx_;
          ys_[j] = cy_;
        }
      } else {
        xs_[j] = j;
        ys_[j] = row;
      }
    }
    *xs = xs_.data();
    *ys = ys_.data();
  }

 private:
  double cx_, cy_, m_, h_, r_;
  std::vector<double> xs_, ys_;
};

class WaveMap {
 public:
  WaveMap(const WarpParams& p, long width, long height)
      : height_(height), shift_(width, 0.0), xs_(width), ys_(width) {
    for (long j = 0; j < width; ++j) xs_[j] = j;
    const long d = p.period;
    if (d <= 0) return;  // no period, no wave: the image is copied
    const double a = p.amplitude;
    const double s = a / (d * 0.5);
    const long half = d / 2;
    for (long j = 0; j < width; ++j) {
      const long q = static_cast<long>(double(j) / d);
      const long pos = j - q * d;
      const double tri = pos < half ? s * pos : s * (d - pos);
      double shift = 0;
      switch (p.mode) {
        case 1: shift = s * pos; break;
        case 2: shift = tri; break;
        case 4: shift = q % 2 == 0 ? -tri : tri; break;
        case 8: {
          const double v = a * std::sin(kPi * pos / d);
          shift = q % 2 == 0 ? -v : v;
          break;
        }
        default: break;
      }
      shift_[j] = shift;
    }
  }
  void operator()(long row, const double** xs, const double** ys) {
    const long width = static_cast<long>(ys_.size());
    const double top = height_ - 1;
    for (long j = 0; j < width; ++j) {
      const double y = row + shift_[j];
      ys_[j] = y < 0 ? 0 : (y >= height_ ? top : y);
    }
    *xs = xs_.data();
    *ys = ys_.data();
  }

 private:
  long height_;
  std::vector<double> shift_;  // displacement of each column, in rows
  std::vector<double> xs_, ys_;
};

// Source index of a coordinate for nearest sampling: truncated toward zero,
// then clamped. The clamp happens in floating point, so any value (huge,
// infinite, not a number) gives an index inside the image; NaN gives 0.
inline long NearestIndex(double v, long n) {
  if (!(v >= 0.0)) return 0;
  if (v >= n) return n - 1;
  return static_cast<long>(v);
}

// The two neighbours of a coordinate and their weights for bilinear
// sampling, each clamped into [0, n-1]. Clamping the coordinate first to
// [0, n-1] reads the same pixels as clamping each neighbour afterwards.
struct Taps {
  long i0, i1;
  double w0, w1;
};
inline Taps SmoothTaps(double v, long n) {
  if (!(v > 0.0)) return {0, 0, 1.0, 0.0};
  if (v >= n - 1) return {n - 1, n - 1, 1.0, 0.0};
  const double f = std::floor(v);
  const long i0 = static_cast<long>(f);
  const double fx = v - f;
  // A whole coordinate reads one pixel (the two equal halves of it).
  if (fx == 0.0) return {i0, i0, 1.0, 0.0};
  return {i0, i0 + 1, 1.0 - fx, fx};
}

template <class Map>
void WarpNearest(const Pixels& src, const Pixels& dst, Map& map) {
  for (long i = 0; i < dst.rows; ++i) {
    const double *xs, *ys;
    map(i, &xs, &ys);
    BYTE* out = dst.Row(i);
    for (long j = 0; j < dst.width; ++j, out += 3) {
      const BYTE* p = src.Row(NearestIndex(ys[j], src.rows)) + 3 * NearestIndex(xs[j], src.width);
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
    }
  }
}

template <class Map>
void WarpSmooth(const Pixels& src, const Pixels& dst, Map& map) {
  for (long i = 0; i < dst.rows; ++i) {
    const double *xs, *ys;
    map(i, &xs, &ys);
    BYTE* out = dst.Row(i);
    for (long j = 0; j < dst.width; ++j, out += 3) {
      const Taps tx = SmoothTaps(xs[j], src.width);
      const Taps ty = SmoothTaps(ys[j], src.rows);
      const BYTE* r0 = src.Row(ty.i0);
      const BYTE* r1 = src.Row(ty.i1);
      const BYTE* p00 = r0 + 3 * tx.i0;
      const BYTE* p01 = r0 + 3 * tx.i1;
      const BYTE* p10 = r1 + 3 * tx.i0;
      const BYTE* p11 = r1 + 3 * tx.i1;
      for (int k = 0; k < 3; ++k) {
        const double v = ty.w0 * (tx.w0 * p00[k] + tx.w1 * p01[k]) +
                         ty.w1 * (tx.w0 * p10[k] + tx.w1 * p11[k]);
        const long b = static_cast<long>(v);
        out[k] = static_cast<BYTE>(b > 255 ? 255 : b);
      }
    }
  }
}

template <class Map>
void Warp(const Pixels& src, const Pixels& dst, Map&& map, bool smooth) {
  if (smooth)
    WarpSmooth(src, dst, map);
  else
    WarpNearest(src, dst, map);
}

WarpParams ReadParams(const void* params) {
  WarpParams p = {};
  if (params) p = *static_cast<const WarpParams*>(params);
  return p;
}

void* Affine(void* dib, void* params, CodexImgMap map, long flags) {
  const bool cylinder = flags & CODEXIMG_CYLINDER;
  const bool sphere = flags & CODEXIMG_SPHERE;
  const bool wave = flags & CODEXIMG_WAVE;
  const bool caller = (flags & CODEXIMG_USER_MAP) && map;
  if (!cylinder && !sphere && !wave && !caller) return nullptr;
  const bool smooth = flags & CODEXIMG_SMOOTH;

  Operation op;
  if (!op.Begin(dib)) return nullptr;
  const Pixels& s = op.src;
  if (s.width > 0 && s.rows > 0) {
    if (cylinder)
      Warp(s, op.dst, CylinderMap(ReadParams(params), s.width, s.rows), smooth);
    else if (sphere)
      Warp(s, op.dst, SphereMap(s.width, s.rows), smooth);
    else if (wave)
      Warp(s, op.dst, WaveMap(ReadParams(params), s.width, s.rows), smooth);
    else
      Warp(s, op.dst, CallerMap(map, params, s.width, s.rows), smooth);
  }
  return op.Finish();
}

}  // namespace
}  // namespace crvimg

CRVIMGPROC_API void* __stdcall CodexImg_Affine(void* dib, void* params, CodexImgMap map,
                                               long flags) {
  // Nothing may escape to a C caller: allocation failures and whatever a
  // caller's map throws end as NULL, with everything released.
  try {
    return crvimg::Affine(dib, params, map, flags);
  } catch (...) {
    return nullptr;
  }
}
