// The bodies of the enhancement kernels. Included by each EnhanceKernels<Isa>.cpp inside its own
// namespace, after that file has chosen its instruction set; it includes nothing itself, so no
// library code gets compiled for an instruction set the processor may lack.
//
// Every loop keeps, per value, the operations and their order of the filter bank and estimator
// steps; the loops are laid out so that the compiler can run them on several values at a time.
//
// FFT: radix-2, decimation in time, bit-reversed input. Its first two stages use the twiddles
// (1, 0) and (0, ∓1) only; multiplying by 1, 0 or -1 and adding is exact, so those stages are
// written as plain additions and subtractions with the same results (a zero may come out with the
// other sign, which no later step can tell apart). The later stages use the tabled twiddles.

#define TESMIRA_KERNEL_INLINE inline __attribute__((always_inline))

namespace
{

constexpr int kBlocks = 8;

// Vectors of the including file's width (TESMIRA_KERNEL_LANES doubles: 2 for the baseline's SSE2,
// 4 for AVX2, 8 for AVX-512). Loops the compiler will not vectorise on its own (selects, divisions
// under a condition) are written on these: every lane gets the same IEEE operation as the scalar
// code, so the scalar remainder loops and the vector loops agree value for value.
constexpr int kLanes = TESMIRA_KERNEL_LANES;
typedef double Vec __attribute__((vector_size(kLanes * sizeof(double))));

TESMIRA_KERNEL_INLINE Vec Load(const double* p)
{
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

TESMIRA_KERNEL_INLINE void Store(double* p, Vec v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// x in every lane (no arithmetic: a broadcast keeps the sign of a zero).
template <typename T> TESMIRA_KERNEL_INLINE T Broadcast(double x)
{
    if constexpr (sizeof(T) == sizeof(double))
    {
        return x;
    }
    else
    {
        T v;
        for (int i = 0; i < kLanes; ++i)
            v[i] = x;
        return v;
    }
}

// 0, 1, 2, ... as doubles, for loops that need their index as a value.
constexpr int kMaxStep = 128;
struct IndexValues
{
    double v[kMaxStep + kLanes];
};
constexpr IndexValues MakeIndexValues()
{
    IndexValues values{};
    for (int i = 0; i < kMaxStep + kLanes; ++i)
        values.v[i] = i;
    return values;
}
alignas(64) constexpr IndexValues kIndexValues = MakeIndexValues();

// Stages of span 1 and 2 in one pass over groups of four, reading the input (natural order) at the
// group's bit-reversed positions.
template <int Points, bool Forward>
TESMIRA_KERNEL_INLINE void FirstTwoStages(const double* inRe, const double* inIm, double* __restrict re,
                                          double* __restrict im, const int* bitReversed)
{
    constexpr int quarter = Points / 4;
    for (int g = 0; g < Points; g += 4)
    {
        const int q = bitReversed[g];
        const double r0 = inRe[q], r1 = inRe[q + 2 * quarter], r2 = inRe[q + quarter],
                     r3 = inRe[q + 3 * quarter];
        const double i0 = inIm[q], i1 = inIm[q + 2 * quarter], i2 = inIm[q + quarter],
                     i3 = inIm[q + 3 * quarter];
        // span 1, twiddle (1, 0)
        const double a0r = r0 + r1, a1r = r0 - r1, a2r = r2 + r3, a3r = r2 - r3;
        const double a0i = i0 + i1, a1i = i0 - i1, a2i = i2 + i3, a3i = i2 - i3;
        // span 2: twiddle (1, 0) for the first pair, (0, -1) forward or (0, 1) inverse for the second
        re[g] = a0r + a2r;
        im[g] = a0i + a2i;
        re[g + 2] = a0r - a2r;
        im[g + 2] = a0i - a2i;
        if constexpr (Forward)
        {
            re[g + 1] = a1r + a3i;
            im[g + 1] = a1i - a3r;
            re[g + 3] = a1r - a3i;
            im[g + 3] = a1i + a3r;
        }
        else
        {
            re[g + 1] = a1r - a3i;
            im[g + 1] = a1i + a3r;
            re[g + 3] = a1r + a3i;
            im[g + 3] = a1i - a3r;
        }
    }
}

template <int Span, int Points>
TESMIRA_KERNEL_INLINE void Stage(double* re, double* im, const double* __restrict twiddleRe,
                                 const double* __restrict twiddleIm)
{
    const double* ur = twiddleRe + (Span - 1);
    const double* ui = twiddleIm + (Span - 1);
    for (int base = 0; base < Points; base += 2 * Span)
    {
        double* __restrict r0 = re + base;
        double* __restrict i0 = im + base;
        double* __restrict r1 = re + base + Span;
        double* __restrict i1 = im + base + Span;
        for (int j = 0; j < Span; ++j)
        {
            const double t1 = ur[j] * r1[j] - ui[j] * i1[j];
            const double t2 = ur[j] * i1[j] + ui[j] * r1[j];
            r1[j] = r0[j] - t1;
            i1[j] = i0[j] - t2;
            r0[j] = r0[j] + t1;
            i0[j] = i0[j] + t2;
        }
    }
}

template <int Span, int Points>
TESMIRA_KERNEL_INLINE void LaterStages(double* re, double* im, const double* twiddleRe,
                                       const double* twiddleIm)
{
    if constexpr (Span < Points)
    {
        Stage<Span, Points>(re, im, twiddleRe, twiddleIm);
        LaterStages<2 * Span, Points>(re, im, twiddleRe, twiddleIm);
    }
}

// Vectors of a chosen lane count (the FFT uses at most four lanes, see FftVector).
template <int Lanes> struct LaneVector
{
    typedef double type __attribute__((vector_size(Lanes * sizeof(double))));
};

template <typename V> TESMIRA_KERNEL_INLINE V LoadAs(const double* p)
{
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> TESMIRA_KERNEL_INLINE void StoreAs(double* p, V v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Column j of the Lanes × Lanes block rows[0..Lanes-1] into cols[j] (lanes only move).
template <int Lanes>
TESMIRA_KERNEL_INLINE void Transpose(const typename LaneVector<Lanes>::type* rows,
                                     typename LaneVector<Lanes>::type* cols)
{
    if constexpr (Lanes == 2)
    {
        cols[0] = __builtin_shufflevector(rows[0], rows[1], 0, 2);
        cols[1] = __builtin_shufflevector(rows[0], rows[1], 1, 3);
    }
    else
    {
        const auto t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6);
        const auto t1 = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7);
        const auto t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 2, 6);
        const auto t3 = __builtin_shufflevector(rows[2], rows[3], 1, 5, 3, 7);
        cols[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        cols[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        cols[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        cols[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }
}

// The FFT on vectors of Lanes (2 or 4) doubles: the same butterflies with the same twiddles as Fft
// below, value for value; only where the values sit while they are worked on differs.
//
// Stages of span Lanes and more pair values Lanes apart or further, so in natural order they are
// whole vectors against whole vectors. The first two stages pair neighbours; for them a vector
// holds, instead, the values r + (Points / Lanes) × reverse(l) of the bit-reversed sequence in its
// lanes l: their inputs are Lanes neighbours of the natural-order input (one plain load), and the
// butterflies pair vector with vector again. A Lanes × Lanes transpose per block then puts the
// values into natural order for the later stages.
// Natural-order inputs of the vector FFT: two arrays, or band values with the synthesis rotation
// applied as they are read (u = rc × x, v = -rs × x, the products SynthesiseFixed forms first).
struct ArrayInput
{
    const double* re;
    const double* im;
    template <typename V> TESMIRA_KERNEL_INLINE void Get(int at, V& r, V& i) const
    {
        r = LoadAs<V>(re + at);
        i = LoadAs<V>(im + at);
    }
};

struct RotatedInput
{
    const double* values;
    const double* rotCos;
    const double* rotSinNeg;
    template <typename V> TESMIRA_KERNEL_INLINE void Get(int at, V& r, V& i) const
    {
        const V x = LoadAs<V>(values + at);
        r = LoadAs<V>(rotCos + at) * x;
        i = LoadAs<V>(rotSinNeg + at) * x;
    }
};

// One butterfly stage of Count transforms of the same size (they share the twiddle loads).
template <int Span, int Points, int Lanes, int Count>
TESMIRA_KERNEL_INLINE void StageVector(double* const* re, double* const* im,
                                       const double* __restrict twiddleRe, const double* __restrict twiddleIm)
{
    using V = typename LaneVector<Lanes>::type;
    for (int base = 0; base < Points; base += 2 * Span)
    {
        for (int j = 0; j < Span; j += Lanes)
        {
            const V ur = LoadAs<V>(twiddleRe + (Span - 1) + j);
            const V ui = LoadAs<V>(twiddleIm + (Span - 1) + j);
            for (int c = 0; c < Count; ++c)
            {
                double* __restrict rc = re[c];
                double* __restrict ic = im[c];
                const V r0 = LoadAs<V>(rc + base + j);
                const V i0 = LoadAs<V>(ic + base + j);
                const V r1 = LoadAs<V>(rc + base + Span + j);
                const V i1 = LoadAs<V>(ic + base + Span + j);
                const V t1 = ur * r1 - ui * i1;
                const V t2 = ur * i1 + ui * r1;
                StoreAs(rc + base + Span + j, r0 - t1);
                StoreAs(ic + base + Span + j, i0 - t2);
                StoreAs(rc + base + j, r0 + t1);
                StoreAs(ic + base + j, i0 + t2);
            }
        }
    }
}

template <int Span, int Points, int Lanes, int Count>
TESMIRA_KERNEL_INLINE void LaterStagesVector(double* const* re, double* const* im, const double* twiddleRe,
                                             const double* twiddleIm)
{
    if constexpr (Span < Points)
    {
        StageVector<Span, Points, Lanes, Count>(re, im, twiddleRe, twiddleIm);
        LaterStagesVector<2 * Span, Points, Lanes, Count>(re, im, twiddleRe, twiddleIm);
    }
}

template <int Order, bool Forward, int Lanes, int Count, typename Input>
TESMIRA_KERNEL_INLINE void FftVector(const BankTables& t, const Input* in, double* const* outRe,
                                     double* const* outIm)
{
    using V = typename LaneVector<Lanes>::type;
    constexpr int points = 1 << Order;
    constexpr int quarter = points / 4;
    constexpr int blocks = points / (Lanes * Lanes); // natural-order vectors per transposed lane
    for (int g = 0; g < points / Lanes; g += 4)
    {
        const int q = t.bitReversed[g];
        for (int c = 0; c < Count; ++c)
        {
            // Rows g .. g + 3: the four values of a first-two-stages group in every lane.
            V r0, r1, r2, r3, i0, i1, i2, i3;
            in[c].Get(q, r0, i0);
            in[c].Get(q + 2 * quarter, r1, i1);
            in[c].Get(q + quarter, r2, i2);
            in[c].Get(q + 3 * quarter, r3, i3);
            const V a0r = r0 + r1, a1r = r0 - r1, a2r = r2 + r3, a3r = r2 - r3;
            const V a0i = i0 + i1, a1i = i0 - i1, a2i = i2 + i3, a3i = i2 - i3;
            V yr[4];
            V yi[4];
            yr[0] = a0r + a2r;
            yi[0] = a0i + a2i;
            yr[2] = a0r - a2r;
            yi[2] = a0i - a2i;
            if constexpr (Forward)
            {
                yr[1] = a1r + a3i;
                yi[1] = a1i - a3r;
                yr[3] = a1r - a3i;
                yi[3] = a1i + a3r;
            }
            else
            {
                yr[1] = a1r - a3i;
                yi[1] = a1i + a3r;
                yr[3] = a1r + a3i;
                yi[3] = a1i - a3r;
            }
            // Row g + b × Lanes + k, lane l, is value (g + b × Lanes + k) + (Points / Lanes) × reverse(l):
            // natural-order vector m + blocks × reverse(l), lane k, with m = g / Lanes + b.
            for (int b = 0; b < 4 / Lanes; ++b)
            {
                V cr[Lanes];
                V ci[Lanes];
                Transpose<Lanes>(yr + b * Lanes, cr);
                Transpose<Lanes>(yi + b * Lanes, ci);
                const int m = g / Lanes + b;
                for (int l = 0; l < Lanes; ++l)
                {
                    const int reversed = Lanes == 2 ? l : ((l & 1) << 1) | (l >> 1);
                    StoreAs(outRe[c] + (m + blocks * reversed) * Lanes, cr[l]);
                    StoreAs(outIm[c] + (m + blocks * reversed) * Lanes, ci[l]);
                }
            }
        }
    }
    if constexpr (Forward)
        LaterStagesVector<4, points, Lanes, Count>(outRe, outIm, t.fftForwardRe, t.fftForwardIm);
    else
        LaterStagesVector<4, points, Lanes, Count>(outRe, outIm, t.fftInverseRe, t.fftInverseIm);
}

// Lanes of the vector FFT for 2^Order points: four need at least 16 points, two at least 8 (a block
// of Lanes × Lanes, and four rows per group); 0 for the scalar FFT.
template <int Order> constexpr int FftLanes()
{
    constexpr int points = 1 << Order;
    if constexpr (kLanes >= 4 && points >= 16)
        return 4;
    else if constexpr (kLanes >= 2 && points >= 8)
        return 2;
    else
        return 0;
}

// FFT of 2^Order points from natural-order input into out (natural order), without the forward
// scale (the analysis rotation table carries it).
template <int Order, bool Forward>
TESMIRA_KERNEL_INLINE void Fft(const BankTables& t, const double* inRe, const double* inIm, double* outRe,
                               double* outIm)
{
    constexpr int points = 1 << Order;
    constexpr int lanes = FftLanes<Order>();
    if constexpr (lanes > 0)
    {
        const ArrayInput in{inRe, inIm};
        FftVector<Order, Forward, lanes, 1>(t, &in, &outRe, &outIm);
    }
    else
    {
        FirstTwoStages<points, Forward>(inRe, inIm, outRe, outIm, t.bitReversed);
        if constexpr (Forward)
            LaterStages<4, points>(outRe, outIm, t.fftForwardRe, t.fftForwardIm);
        else
            LaterStages<4, points>(outRe, outIm, t.fftInverseRe, t.fftInverseIm);
    }
}

// The inverse FFTs of Count sets of band values after the synthesis rotation of `phase`. The vector
// FFT reads the rotated values as it goes; the scalar one gets them in arrays first.
template <int Order, int Count>
TESMIRA_KERNEL_INLINE void InverseOfRotated(const BankTables& t, int phase, const double* const* bandValues,
                                            double* const* fr, double* const* fi)
{
    constexpr int bands = 1 << Order;
    const double* __restrict rc = t.synthesisRotCos + phase * bands;
    const double* __restrict rsNeg = t.synthesisRotSinNeg + phase * bands;
    constexpr int lanes = FftLanes<Order>();
    if constexpr (lanes > 0)
    {
        RotatedInput in[Count];
        for (int c = 0; c < Count; ++c)
            in[c] = RotatedInput{bandValues[c], rc, rsNeg};
        FftVector<Order, false, lanes, Count>(t, in, fr, fi);
    }
    else
    {
        for (int c = 0; c < Count; ++c)
        {
            alignas(64) double u[bands];
            alignas(64) double v[bands];
            const double* __restrict x = bandValues[c];
            for (int k = 0; k < bands; ++k)
            {
                u[k] = rc[k] * x[k];
                v[k] = rsNeg[k] * x[k];
            }
            Fft<Order, false>(t, u, v, fr[c], fi[c]);
        }
    }
}

// Windows and folds the eight blocks of M history values (block 0 first, each later block added on
// in turn) and twiddles the sums, a vector of bands at a time so that the sums stay in registers
// across the blocks.
template <int Bands>
TESMIRA_KERNEL_INLINE void FoldAndTwiddle(const BankTables& t, const double* __restrict history,
                                          double* __restrict u, double* __restrict v)
{
    const double* __restrict ac = t.analysisCos;
    const double* __restrict as = t.analysisSin;
    const double* __restrict tc = t.twiddleCos;
    const double* __restrict ts = t.twiddleSin;
    int k = 0;
    for (; k + kLanes <= Bands; k += kLanes)
    {
        Vec h = Load(history + k);
        Vec uk = Load(ac + k) * h;
        Vec vk = Load(as + k) * h;
        for (int r = 1; r < kBlocks; ++r)
        {
            h = Load(history + r * Bands + k);
            uk = uk + Load(ac + r * Bands + k) * h;
            vk = vk + Load(as + r * Bands + k) * h;
        }
        const Vec c = Load(tc + k);
        const Vec s = Load(ts + k);
        Store(u + k, uk * c - vk * s);
        Store(v + k, vk * c + uk * s);
    }
    for (; k < Bands; ++k)
    {
        double uk = ac[k] * history[k];
        double vk = as[k] * history[k];
        for (int r = 1; r < kBlocks; ++r)
        {
            uk = uk + ac[r * Bands + k] * history[r * Bands + k];
            vk = vk + as[r * Bands + k] * history[r * Bands + k];
        }
        u[k] = uk * tc[k] - vk * ts[k];
        v[k] = vk * tc[k] + uk * ts[k];
    }
}

template <int Order>
void AnalyseFixed(const BankTables& t, const double* __restrict history, int phase,
                  double* __restrict bandValues)
{
    constexpr int bands = 1 << Order;
    alignas(64) double u[bands];
    alignas(64) double v[bands];
    alignas(64) double fr[bands];
    alignas(64) double fi[bands];
    FoldAndTwiddle<bands>(t, history, u, v);
    Fft<Order, true>(t, u, v, fr, fi);
    const double* __restrict rc = t.analysisRotCos + phase * bands;
    const double* __restrict rs = t.analysisRotSin + phase * bands;
    for (int k = 0; k < bands; ++k)
        bandValues[k] = rc[k] * fr[k] - rs[k] * fi[k];
}

// Adds the eight modulated copies of one synthesis into its accumulator window, a vector of bands
// at a time: the transform's values stay in registers across the blocks, and every accumulator
// value still gets its one addition per step.
template <int Bands>
TESMIRA_KERNEL_INLINE void OverlapAdd(const BankTables& t, const double* __restrict fr,
                                      const double* __restrict fi, double* __restrict accumulator)
{
    const double* __restrict sc = t.synthesisCos;
    const double* __restrict ss = t.synthesisSin;
    int k = 0;
    for (; k + kLanes <= Bands; k += kLanes)
    {
        const Vec r = Load(fr + k);
        const Vec i = Load(fi + k);
        for (int b = 0; b < kBlocks; ++b)
        {
            const int n = b * Bands + k;
            Store(accumulator + n, (Load(sc + n) * r - i * Load(ss + n)) + Load(accumulator + n));
        }
    }
    for (; k < Bands; ++k)
    {
        for (int b = 0; b < kBlocks; ++b)
        {
            const int n = b * Bands + k;
            accumulator[n] = (sc[n] * fr[k] - fi[k] * ss[n]) + accumulator[n];
        }
    }
}

// The same for two syntheses at once, reading the window tables once for both.
template <int Bands>
TESMIRA_KERNEL_INLINE void OverlapAddPair(const BankTables& t, const double* __restrict fra,
                                          const double* __restrict fia, const double* __restrict frb,
                                          const double* __restrict fib, double* __restrict accumulatorA,
                                          double* __restrict accumulatorB)
{
    const double* __restrict sc = t.synthesisCos;
    const double* __restrict ss = t.synthesisSin;
    int k = 0;
    for (; k + kLanes <= Bands; k += kLanes)
    {
        const Vec ra = Load(fra + k);
        const Vec ia = Load(fia + k);
        const Vec rb = Load(frb + k);
        const Vec ib = Load(fib + k);
        for (int b = 0; b < kBlocks; ++b)
        {
            const int n = b * Bands + k;
            const Vec c = Load(sc + n);
            const Vec s = Load(ss + n);
            Store(accumulatorA + n, (c * ra - ia * s) + Load(accumulatorA + n));
            Store(accumulatorB + n, (c * rb - ib * s) + Load(accumulatorB + n));
        }
    }
    for (; k < Bands; ++k)
    {
        for (int b = 0; b < kBlocks; ++b)
        {
            const int n = b * Bands + k;
            accumulatorA[n] = (sc[n] * fra[k] - fia[k] * ss[n]) + accumulatorA[n];
            accumulatorB[n] = (sc[n] * frb[k] - fib[k] * ss[n]) + accumulatorB[n];
        }
    }
}

template <int Order>
void SynthesiseFixed(const BankTables& t, const double* __restrict bandValues, int phase,
                     double* __restrict accumulator, double* __restrict out)
{
    constexpr int bands = 1 << Order;
    alignas(64) double fr[bands];
    alignas(64) double fi[bands];
    const double* values[1] = {bandValues};
    double* frs[1] = {fr};
    double* fis[1] = {fi};
    InverseOfRotated<Order, 1>(t, phase, values, frs, fis);
    OverlapAdd<bands>(t, fr, fi, accumulator);
    for (int j = 0; j < bands / 2; ++j)
        out[j] = accumulator[j] * 2.0;
}

// Two syntheses at the same phase (the two chains of the algorithm object): each value gets the
// same operations as in SynthesiseFixed; the twiddles and the window tables are read once for both.
template <int Order>
void SynthesisePairFixed(const BankTables& t, const double* __restrict bandValuesA,
                         const double* __restrict bandValuesB, int phase, double* __restrict accumulatorA,
                         double* __restrict accumulatorB, double* __restrict outA, double* __restrict outB)
{
    constexpr int bands = 1 << Order;
    alignas(64) double fra[bands];
    alignas(64) double fia[bands];
    alignas(64) double frb[bands];
    alignas(64) double fib[bands];
    const double* values[2] = {bandValuesA, bandValuesB};
    double* frs[2] = {fra, frb};
    double* fis[2] = {fia, fib};
    InverseOfRotated<Order, 2>(t, phase, values, frs, fis);
    OverlapAddPair<bands>(t, fra, fia, frb, fib, accumulatorA, accumulatorB);
    for (int j = 0; j < bands / 2; ++j)
    {
        outA[j] = accumulatorA[j] * 2.0;
        outB[j] = accumulatorB[j] * 2.0;
    }
}

// Band counts without a fixed-size variant (M = 2): the same steps with run-time sizes.
void FftAnySize(const BankTables& t, bool forward, double* re, double* im)
{
    const int points = 1 << t.order;
    double tr[2];
    double ti[2];
    for (int i = 0; i < points; ++i)
    {
        tr[i] = re[t.bitReversed[i]];
        ti[i] = im[t.bitReversed[i]];
    }
    const double* ur = forward ? t.fftForwardRe : t.fftInverseRe;
    const double* ui = forward ? t.fftForwardIm : t.fftInverseIm;
    for (int span = 1; span < points; span <<= 1)
    {
        for (int base = 0; base < points; base += 2 * span)
        {
            for (int j = 0; j < span; ++j)
            {
                const int i = base + j;
                const int i1 = i + span;
                const double u1 = ur[span - 1 + j];
                const double u2 = ui[span - 1 + j];
                const double t1 = u1 * tr[i1] - u2 * ti[i1];
                const double t2 = u1 * ti[i1] + u2 * tr[i1];
                tr[i1] = tr[i] - t1;
                ti[i1] = ti[i] - t2;
                tr[i] = tr[i] + t1;
                ti[i] = ti[i] + t2;
            }
        }
    }
    for (int i = 0; i < points; ++i)
    {
        re[i] = tr[i];
        im[i] = ti[i];
    }
}

void AnalyseAnySize(const BankTables& t, const double* history, int phase, double* bandValues)
{
    const int bands = t.bands;
    double u[2];
    double v[2];
    for (int k = 0; k < bands; ++k)
    {
        u[k] = t.analysisCos[k] * history[k];
        v[k] = t.analysisSin[k] * history[k];
        for (int r = 1; r < kBlocks; ++r)
        {
            u[k] = u[k] + t.analysisCos[r * bands + k] * history[r * bands + k];
            v[k] = v[k] + t.analysisSin[r * bands + k] * history[r * bands + k];
        }
        const double uk = u[k];
        const double vk = v[k];
        u[k] = uk * t.twiddleCos[k] - vk * t.twiddleSin[k];
        v[k] = vk * t.twiddleCos[k] + uk * t.twiddleSin[k];
    }
    FftAnySize(t, true, u, v);
    for (int k = 0; k < bands; ++k)
        bandValues[k] =
            t.analysisRotCos[phase * bands + k] * u[k] - t.analysisRotSin[phase * bands + k] * v[k];
}

void SynthesiseAnySize(const BankTables& t, const double* bandValues, int phase, double* accumulator,
                       double* out)
{
    const int bands = t.bands;
    double u[2];
    double v[2];
    for (int k = 0; k < bands; ++k)
    {
        u[k] = t.synthesisRotCos[phase * bands + k] * bandValues[k];
        v[k] = t.synthesisRotSinNeg[phase * bands + k] * bandValues[k];
    }
    FftAnySize(t, false, u, v);
    for (int n = 0; n < kBlocks * bands; ++n)
        accumulator[n] =
            (t.synthesisCos[n] * u[n % bands] - v[n % bands] * t.synthesisSin[n]) + accumulator[n];
    for (int j = 0; j < t.step; ++j)
        out[j] = accumulator[j] * 2.0;
}

void Analyse(const BankTables& t, const double* history, int phase, double* bandValues)
{
    switch (t.order)
    {
    case 2:
        AnalyseFixed<2>(t, history, phase, bandValues);
        break;
    case 3:
        AnalyseFixed<3>(t, history, phase, bandValues);
        break;
    case 4:
        AnalyseFixed<4>(t, history, phase, bandValues);
        break;
    case 5:
        AnalyseFixed<5>(t, history, phase, bandValues);
        break;
    case 6:
        AnalyseFixed<6>(t, history, phase, bandValues);
        break;
    case 7:
        AnalyseFixed<7>(t, history, phase, bandValues);
        break;
    case 8:
        AnalyseFixed<8>(t, history, phase, bandValues);
        break;
    default:
        AnalyseAnySize(t, history, phase, bandValues);
        break;
    }
}

void Synthesise(const BankTables& t, const double* bandValues, int phase, double* accumulator, double* out)
{
    switch (t.order)
    {
    case 2:
        SynthesiseFixed<2>(t, bandValues, phase, accumulator, out);
        break;
    case 3:
        SynthesiseFixed<3>(t, bandValues, phase, accumulator, out);
        break;
    case 4:
        SynthesiseFixed<4>(t, bandValues, phase, accumulator, out);
        break;
    case 5:
        SynthesiseFixed<5>(t, bandValues, phase, accumulator, out);
        break;
    case 6:
        SynthesiseFixed<6>(t, bandValues, phase, accumulator, out);
        break;
    case 7:
        SynthesiseFixed<7>(t, bandValues, phase, accumulator, out);
        break;
    case 8:
        SynthesiseFixed<8>(t, bandValues, phase, accumulator, out);
        break;
    default:
        SynthesiseAnySize(t, bandValues, phase, accumulator, out);
        break;
    }
}

void SynthesisePair(const BankTables& t, const double* bandValuesA, const double* bandValuesB, int phase,
                    double* accumulatorA, double* accumulatorB, double* outA, double* outB)
{
    switch (t.order)
    {
    case 2:
        SynthesisePairFixed<2>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 3:
        SynthesisePairFixed<3>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 4:
        SynthesisePairFixed<4>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 5:
        SynthesisePairFixed<5>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 6:
        SynthesisePairFixed<6>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 7:
        SynthesisePairFixed<7>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    case 8:
        SynthesisePairFixed<8>(t, bandValuesA, bandValuesB, phase, accumulatorA, accumulatorB, outA, outB);
        break;
    default:
        SynthesiseAnySize(t, bandValuesA, phase, accumulatorA, outA);
        SynthesiseAnySize(t, bandValuesB, phase, accumulatorB, outB);
        break;
    }
}

template <int Order> void FftFixed(const BankTables& t, bool forward, double* re, double* im)
{
    constexpr int points = 1 << Order;
    alignas(64) double inRe[points];
    alignas(64) double inIm[points];
    for (int i = 0; i < points; ++i)
    {
        inRe[i] = re[i];
        inIm[i] = im[i];
    }
    if (forward)
        Fft<Order, true>(t, inRe, inIm, re, im);
    else
        Fft<Order, false>(t, inRe, inIm, re, im);
}

void FftWithTables(const BankTables& t, bool forward, double* re, double* im)
{
    switch (t.order)
    {
    case 2:
        FftFixed<2>(t, forward, re, im);
        break;
    case 3:
        FftFixed<3>(t, forward, re, im);
        break;
    case 4:
        FftFixed<4>(t, forward, re, im);
        break;
    case 5:
        FftFixed<5>(t, forward, re, im);
        break;
    case 6:
        FftFixed<6>(t, forward, re, im);
        break;
    case 7:
        FftFixed<7>(t, forward, re, im);
        break;
    case 8:
        FftFixed<8>(t, forward, re, im);
        break;
    default:
        FftAnySize(t, forward, re, im);
        break;
    }
    if (forward)
    {
        const int points = 1 << t.order;
        for (int i = 0; i < points; ++i)
        {
            re[i] /= points;
            im[i] /= points;
        }
    }
}

template <typename T>
TESMIRA_KERNEL_INLINE T FollowedNoise(T p, T minPrev, T noise, double theta, double beta, double oneMinusBeta)
{
    const T followed = oneMinusBeta * p + beta * noise;
    return theta * p < minPrev ? followed : noise;
}

TESMIRA_KERNEL_INLINE double Magnitude(double x)
{
    return __builtin_fabs(x);
}

// |x| on every lane: the sign bit cleared, as fabs does it.
TESMIRA_KERNEL_INLINE Vec Magnitude(Vec x)
{
    typedef unsigned long long Bits __attribute__((vector_size(sizeof(Vec))));
    Bits bits;
    __builtin_memcpy(&bits, &x, sizeof x);
    bits &= 0x7FFFFFFFFFFFFFFFull;
    Vec magnitude;
    __builtin_memcpy(&magnitude, &bits, sizeof x);
    return magnitude;
}

template <bool FollowPrevious, bool WindowComplete, typename T>
TESMIRA_KERNEL_INLINE void EstimateBand(T x, T& p, T& minPrev, T& minCur, T& noise, const EstimateStep& s)
{
    if constexpr (FollowPrevious)
        noise = p;
    p = Magnitude(x) * s.oneMinusAlpha + p * s.alpha;
    if constexpr (WindowComplete)
    {
        minPrev = minCur;
        minCur = p;
    }
    else
    {
        minPrev = minPrev > p ? p : minPrev;
        minCur = minCur > p ? p : minCur;
    }
    noise = FollowedNoise(p, minPrev, noise, s.theta, s.beta, s.oneMinusBeta);
}

template <bool FollowPrevious, bool WindowComplete>
void UpdateEstimateBands(const double* __restrict bandValues, EstimatorBands e, const EstimateStep& s,
                         int count)
{
    double* __restrict p = e.smoothed;
    double* __restrict minPrev = e.minimumPrev;
    double* __restrict minCur = e.minimumCur;
    double* __restrict noise = e.noise;
    int k = 0;
    for (; k + kLanes <= count; k += kLanes)
    {
        Vec pk = Load(p + k), ak = Load(minPrev + k), bk = Load(minCur + k), nk = Load(noise + k);
        EstimateBand<FollowPrevious, WindowComplete>(Load(bandValues + k), pk, ak, bk, nk, s);
        Store(p + k, pk);
        Store(minPrev + k, ak);
        Store(minCur + k, bk);
        Store(noise + k, nk);
    }
    for (; k < count; ++k)
        EstimateBand<FollowPrevious, WindowComplete>(bandValues[k], p[k], minPrev[k], minCur[k], noise[k], s);
}

void UpdateEstimate(const double* bandValues, EstimatorBands e, const EstimateStep& s, int count)
{
    if (s.followPrevious)
    {
        if (s.windowComplete)
            UpdateEstimateBands<true, true>(bandValues, e, s, count);
        else
            UpdateEstimateBands<true, false>(bandValues, e, s, count);
    }
    else
    {
        if (s.windowComplete)
            UpdateEstimateBands<false, true>(bandValues, e, s, count);
        else
            UpdateEstimateBands<false, false>(bandValues, e, s, count);
    }
}

// d = 1 where P is 0, 0 where N > P, (P - N) / P otherwise. (The quotient is computed for every
// band and only used where it applies.)
template <typename T> TESMIRA_KERNEL_INLINE T Share(T p, T n)
{
    const T quotient = (p - n) / p;
    const T share = n > p ? Broadcast<T>(0.0) : quotient;
    return p == Broadcast<T>(0.0) ? Broadcast<T>(1.0) : share;
}

// A band clearly above its noise (3 N < P) takes its share at once; others move towards it.
template <typename T>
TESMIRA_KERNEL_INLINE T NextGain(T d, T p, T n, T gain, double floor, double keep, double take)
{
    const T smoothedGain = d * take + gain * keep;
    const T g = n * 3.0 < p ? d : smoothedGain;
    return g < floor ? Broadcast<T>(floor) : g;
}

void BandGains(const double* __restrict smoothed, const double* __restrict noise, double* __restrict gains,
               double floor, double keep, double take, int bands)
{
    int k = 0;
    for (; k + kLanes <= bands; k += kLanes)
    {
        const Vec p = Load(smoothed + k);
        const Vec n = Load(noise + k);
        Store(gains + k, NextGain(Share(p, n), p, n, Load(gains + k), floor, keep, take));
    }
    for (; k < bands; ++k)
    {
        const double d = Share(smoothed[k], noise[k]);
        gains[k] = NextGain(d, smoothed[k], noise[k], gains[k], floor, keep, take);
    }
}

void BandGainsPairWithProducts(const double* __restrict smoothed, const double* __restrict noise,
                               const double* __restrict values, double* __restrict gainsA, double floorA,
                               double* __restrict productA, double* __restrict gainsB, double floorB,
                               double* __restrict productB, double keep, double take, int bands)
{
    int k = 0;
    for (; k + kLanes <= bands; k += kLanes)
    {
        const Vec p = Load(smoothed + k);
        const Vec n = Load(noise + k);
        const Vec x = Load(values + k);
        const Vec d = Share(p, n);
        const Vec ga = NextGain(d, p, n, Load(gainsA + k), floorA, keep, take);
        const Vec gb = NextGain(d, p, n, Load(gainsB + k), floorB, keep, take);
        Store(gainsA + k, ga);
        Store(gainsB + k, gb);
        Store(productA + k, ga * x);
        Store(productB + k, gb * x);
    }
    for (; k < bands; ++k)
    {
        const double d = Share(smoothed[k], noise[k]);
        gainsA[k] = NextGain(d, smoothed[k], noise[k], gainsA[k], floorA, keep, take);
        gainsB[k] = NextGain(d, smoothed[k], noise[k], gainsB[k], floorB, keep, take);
        productA[k] = gainsA[k] * values[k];
        productB[k] = gainsB[k] * values[k];
    }
}

void Multiply(const double* __restrict gains, const double* __restrict values, double* __restrict target,
              int bands)
{
    for (int k = 0; k < bands; ++k)
        target[k] = gains[k] * values[k];
}

double PeakMagnitude(const double* __restrict values, int count)
{
    double peak = 0.0;
    for (int j = 0; j < count; ++j)
    {
        const double magnitude = __builtin_fabs(values[j]);
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

// The gain of position j ramps from previous to current; up to unity a is taken, the amplified
// part from b. (j + 1 comes in as a value: kIndexValues holds the integers as doubles.)
template <typename T>
TESMIRA_KERNEL_INLINE T MixedSample(T a, T b, T jPlusOne, double previous, double rise, double maxGain,
                                    double step)
{
    const T gj = previous + rise * jPlusOne / step;
    T w = (maxGain - gj) / (maxGain - 1);
    w = w > 1.0 ? Broadcast<T>(1.0) : w;
    return maxGain * ((1 - w) * b) + w * a;
}

void MixGain(const double* __restrict a, const double* __restrict b, double* __restrict frame,
             double previous, double current, double maxGain, int step)
{
    const double rise = current - previous;
    const double steps = step;
    int j = 0;
    for (; j + kLanes <= step; j += kLanes)
        Store(frame + j, MixedSample(Load(a + j), Load(b + j), Load(kIndexValues.v + j + 1), previous, rise,
                                     maxGain, steps));
    for (; j < step; ++j)
        frame[j] = MixedSample(a[j], b[j], static_cast<double>(j + 1), previous, rise, maxGain, steps);
}

// floor(x + 0.5) clipped to ±clip. Both limits are whole numbers, so clamping before the floor
// gives the same value, and the clamped value converts to int exactly.
void RoundSamples(const double* __restrict frame, std::int16_t* __restrict samples, double clip, int count)
{
    for (int j = 0; j < count; ++j)
    {
        double v = frame[j] + 0.5;
        v = v > clip ? clip : v;
        v = v < -clip ? -clip : v;
        const int truncated = static_cast<int>(v);
        const int below = static_cast<double>(truncated) > v ? 1 : 0;
        samples[j] = static_cast<std::int16_t>(truncated - below);
    }
}

} // namespace

const EnhanceKernels kSet = {
    Analyse,
    Synthesise,
    SynthesisePair,
    FftWithTables,
    UpdateEstimate,
    BandGains,
    BandGainsPairWithProducts,
    Multiply,
    PeakMagnitude,
    MixGain,
    RoundSamples,
};

#undef TESMIRA_KERNEL_INLINE
