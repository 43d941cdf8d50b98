/*
 * Maps axis values to pixels and back, chooses the spacing of ticks and labels, and draws the
 * axis. PrepareLabels has to run first: it measures the font and picks the label mode that
 * LayoutTicks reads. Draw and Extent each run LayoutTicks, which tries label steps through
 * StepFits and leaves the first tick, the step and three countdowns in the object. Draw uses these
 * up as it walks along the axis, and collects the grid lines that DrawGrid paints later.
 */
#include "graphics/KAxis.h"

#include <algorithm>
#include <cmath>

#include "core/texts/Utils_str.h"

namespace kv {

// ------------------------------------------------------------ label texts --

std::string FixedPointText(long double v, int decimals)
{
    decimals = std::clamp(decimals, 0, 30);
    if (std::isnan(v)) return kNaNText;
    if (std::isinf(v)) return v > 0 ? "infinity" : "-infinity";
    const bool negative = v < 0.0L;
    const long double a = std::fabs(v);
    std::string digits;
    int exp = 0; // weight of digits[0] is 10^exp
    if (a != 0.0L) {
        const DecimalDigits r18 = RoundToDigits(a, 18);
        // 12.345 with one decimal has exponent 1, so n is 3 and the digits are "123". Above 18 the
        // digits already at hand are used and the rest is filled with zeros. Below 0 the value is
        // under half a unit of the last decimal and prints as zero.
        const int n = r18.exponent + 1 + decimals; // significant digits kept
        if (n > 18) {
            digits = r18.digits;
            exp = r18.exponent;
        } else if (n >= 1) {
            const DecimalDigits r = RoundToDigits(a, n);
            digits = r.digits;
            // The exponent is taken again after rounding because a carry can raise it: 9.96 with
            // one decimal becomes 10.0.
            exp = r.exponent;
        } else if (n == 0 && r18.digits > std::string("5") + std::string(17, '0')) {
            // Between half a unit of the last decimal and one unit: rounds up.
            digits = "1";
            exp = -decimals;
        }
    }
    // The sign comes from the value before rounding, so -0.04 with one decimal gives "-0.0". Draw
    // blanks such a sign on the zero label.
    std::string out = negative ? "-" : "";
    if (digits.empty() || exp < 0) {
        out += "0";
    } else {
        for (int k = 0; k <= exp; ++k) out += k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)] : '0';
    }
    if (decimals > 0) {
        out += ".";
        for (int k = 1; k <= decimals; ++k) {
            // Position of the k-th decimal in digits. A negative index is a zero between the point
            // and the first digit: 0.05 with two decimals has exp -2, so k = 1 gives '0' and k = 2
            // gives '5'.
            const int index = exp + k;
            out += (!digits.empty() && index >= 0 && index < static_cast<int>(digits.size()))
                       ? digits[static_cast<std::size_t>(index)]
                       : '0';
        }
    }
    return out;
}

// ------------------------------------------------------------------- axis --

namespace {

long double Floor(long double x) { return std::floor(x); }
long double Ceil(long double x) { return std::ceil(x); }

std::int32_t FloorInt(long double x)
{
    // NaN fails the comparison and so gives the same result as minus infinity.
    if (!std::isfinite(x)) return x > 0 ? kMaxInt : -kMaxInt;
    return Round32(std::floor(x));
}

std::int32_t PixelOf(std::int32_t start, long double offset)
{
    // The range is tested before Round32, and the sum below is formed in 64 bits, so neither step
    // overflows. Draw takes the exception as the end of the axis, StepDistance as a distance of 0.
    if (!std::isfinite(offset) || std::fabs(offset) > 2147483647.0L)
        throw EPixelError("The axis value has no pixel");
    const long long p = static_cast<long long>(start) + Round32(offset);
    if (p > kMaxInt || p < -kMaxInt) throw EPixelError("The axis value has no pixel");
    return static_cast<std::int32_t>(p);
}

// The step of the axis map from Min to v, scaled to `pixels`.
long double AxisOffset(long double v, long double mn, long double mx, bool log, std::int32_t pixels)
{
    if (std::isnan(v)) throw EPixelError("The axis value has no pixel");
    if (!log) return (v - mn) * static_cast<long double>(pixels) / (mx - mn);
    // A logarithmic axis lies wholly on one side of zero; a negative one is mapped by magnitudes.
    // On 200 pixels, 10 on an axis from 1 to 100 lands at 100, and so does -10 on an axis from
    // -100 to -1.
    if (mn > 0.0L) return (Lg(v) - Lg(mn)) * static_cast<long double>(pixels) / (Lg(mx) - Lg(mn));
    return (Lg(-v) - Lg(-mn)) * static_cast<long double>(pixels) / (Lg(-mx) - Lg(-mn));
}

long double AxisValue(std::int32_t p, std::int32_t start, std::int32_t end, long double mn, long double mx, bool log)
{
    // With both ends on one pixel the ratio below would divide by zero.
    if (end == start) return mn;
    const long double s = (static_cast<long double>(p) - start) / (static_cast<long double>(end) - start);
    if (!log) return mn + s * (mx - mn);
    if (mn > 0.0L) return Pow10(Lg(mn) + s * (Lg(mx) - Lg(mn)));
    return -Pow10(Lg(-mn) + s * (Lg(-mx) - Lg(-mn)));
}

int LowerLabelSteps(int l) { return l == 10 ? 5 : l == 5 ? 2 : 1; }

// Countdown from the tick `first` to the first multiple of `step`, in ticks
// of `tick`, within 0 .. period - 1.
std::int32_t Countdown(long double first, long double step, long double tick, std::int32_t period)
{
    if (period < 1) return 0;
    // The small allowance lets a first tick that sits on a multiple, but for rounding noise, count
    // as that multiple. With first 0.3, step 0.5 and tick 0.1, k is 1 and the countdown is 2
    // ticks.
    const long double k = Ceil(first / step - 1e-9L);
    std::int32_t c = Round32((k * step - first) / tick);
    c %= period;
    if (c < 0) c += period;
    return c;
}

} // namespace

TAxis::TAxis() = default;

std::int32_t TAxis::ValueToX(long double v) const
{
    // For a vertical axis EndX equals StartX, so the offset is 0 and each value gets the same x.
    // That lets Draw ask for both coordinates of a tick whatever the side.
    return PixelOf(StartX, AxisOffset(v, Min, Max, Logarithmic, EndX - StartX));
}

std::int32_t TAxis::ValueToY(long double v) const
{
    return PixelOf(StartY, AxisOffset(v, Min, Max, Logarithmic, EndY - StartY));
}

long double TAxis::XToValue(std::int32_t p) const { return AxisValue(p, StartX, EndX, Min, Max, Logarithmic); }
long double TAxis::YToValue(std::int32_t p) const { return AxisValue(p, StartY, EndY, Min, Max, Logarithmic); }

void TAxis::PrepareLabels(KCanvas& canvas)
{
    const int h = canvas.TextHeight("0");
    Decades = SubDecades = false;
    long double a = 0.0L, b = 0.0L;
    if (Logarithmic) {
        a = Lg(std::fabs(Max));
        b = Lg(std::fabs(Min));
        if (!std::isfinite(a) || !std::isfinite(b)) {
            a = b = 0.0L;
        } else {
            const long double d = std::fabs(a - b);
            // Four or more powers of ten between the ends get labels written as powers, as for 1
            // to 10000. More than 1.3 and fewer than 4, as for 1 to 100, get plain numbers with a
            // step that grows along the axis. A shorter logarithmic axis keeps both flags false
            // and is stepped evenly in value.
            Decades = d >= 4.0L;
            SubDecades = d > 1.3L && d < 4.0L;
        }
    }
    if (Decades) {
        Exponent = 0;
    } else if (!AutoExponent) {
        // kept
    } else if (SubDecades) {
        // An axis from 1000 to 100000 has logarithms 3 and 5, so Exponent is 2 and the labels
        // count hundreds.
        Exponent = std::max(std::fabs(a), std::fabs(b)) > 2.0L ? Round32(Ceil(std::min(a, b))) - 1 : 0;
    } else {
        const long double m = std::max(std::fabs(Min), std::fabs(Max));
        const long double l = m == 0.0L ? 0.0L : Lg(m);
        const std::int32_t t = std::isfinite(l) ? Round32(std::trunc(l)) : 0;
        // Up to 500 the exponent 2 is dropped and the labels show the value itself; up to 25000 it
        // is 4, and 25000 is labelled 2.5. The truncation goes towards zero, so 0.005 gives -2 and
        // is also shown without an exponent.
        Exponent = (t >= -2 && t <= 2) ? 0 : t;
    }
    Exponent = std::clamp(Exponent, -4900, 4900);
    LabelHeight = h;
    // A text height of 15 gives tick lengths of 11, 8 and 5.
    const int s = h / 5;
    MajorTickLength = 3 * s + 2;
    MediumTickLength = 2 * s + 2;
    MinorTickLength = s + 2;
}

long double TAxis::StepDistance(long double v1, long double v2, bool vertical) const
{
    try {
        return vertical ? std::abs(ValueToY(v1) - ValueToY(v2)) : std::abs(ValueToX(v1) - ValueToX(v2));
    } catch (const EPixelError&) {
        return 0.0L;
    }
}

// Tests whether labels at this step have room, and leaves Digits, Decimals, LabelWidth, need_ and
// the pixel distances behind. LayoutTicks goes on with the values of the last call, so the order
// of its trials matters.
bool TAxis::StepFits(KCanvas& canvas, long double step)
{
    const long double m = std::max(std::fabs(Min), std::fabs(Max));
    // With Exponent 0 a step of 0.2 needs one decimal; with Exponent 4 a step of 5000 does too,
    // being 0.5 in label units. The allowance keeps the logarithm of an exact power of ten from
    // falling one too low through rounding.
    Decimals = Exponent - FloorInt(Lg(std::fabs(step)) + 1e-10L);
    const long double lm = Lg(m);
    Digits = std::max(1, (std::isfinite(lm) ? FloorInt(lm) : 0) - Exponent + 1);
    if (Decades) Decimals = 0;
    if (Decimals < 1)
        Decimals = 0;
    else
        Digits += Decimals + 1;
    Decimals = std::min(Decimals, 30);
    Digits = std::clamp(Digits, 1, 60);
    if (Decades) {
        // A power label is "10" in the full font followed by its exponent at 0.7 of the height, so
        // the two widths are measured apart and the font height is put back between them.
        const int height = canvas.Font.Height;
        canvas.Font.Height = Round32(0.7L * height);
        LabelWidth = canvas.TextWidth(std::string(static_cast<std::size_t>(Digits), '0'));
        canvas.Font.Height = height;
        LabelWidth += canvas.TextWidth("10");
    } else {
        LabelWidth = canvas.TextWidth(std::string(static_cast<std::size_t>(Digits), '0'));
    }
    long double r = 0.0L, s = 0.0L;
    if (SubDecades) {
        long double v1, v2;
        // The pixels per step vary along a logarithmic axis, so the distance is measured between
        // two neighbouring multiples of the step near the end of smaller magnitude, which is Max
        // on a negative axis.
        if (Min > 0.0L) {
            v1 = Ceil(Min / (2.0L * step)) * 2.0L * step;
            v2 = v1 - step;
        } else {
            v1 = Floor(Max / (2.0L * step)) * 2.0L * step;
            v2 = v1 + step;
        }
        r = StepDistance(v1, v2, true);
        s = StepDistance(v1, v2, false);
    } else if (!Logarithmic || Decades) {
        r = std::trunc(std::fabs(step / (Max - Min) * static_cast<long double>(EndY - StartY)));
        s = std::trunc(std::fabs(step / (Max - Min) * static_cast<long double>(EndX - StartX)));
    } else {
        // Even steps lie closest together at the end of larger magnitude, so the last step there
        // is measured. From 1 to 10 with step 1 on 400 pixels this is the distance from 9 to 10,
        // 18 pixels.
        const long double g = std::min(std::fabs(Min), std::fabs(Max)), hh = std::max(std::fabs(Min), std::fabs(Max));
        const long double k = (Lg(hh) - Lg(hh - step)) / (Lg(hh) - Lg(g));
        r = std::fabs(static_cast<long double>(Round32(k * static_cast<long double>(EndY - StartY))));
        s = std::fabs(static_cast<long double>(Round32(k * static_cast<long double>(EndX - StartX))));
    }
    if (!std::isfinite(r)) r = 0.0L;
    if (!std::isfinite(s)) s = 0.0L;
    r = std::min(r, 2147483647.0L);
    s = std::min(s, 2147483647.0L);
    fitR_ = r;
    fitS_ = s;
    const long long ri = static_cast<long long>(r), si = static_cast<long long>(s);
    // Number of steps from one label to the next that leaves room for the text plus a third of its
    // height, or plus half its width across. With a label height of 15, a distance of 25 gives 1
    // and a distance of 8 gives 3.
    const long long needV = ri == 0 ? kMaxInt : static_cast<long long>(LabelHeight) * 4 / 3 / ri + 1;
    const long long needH =
        si == 0 ? kMaxInt : (static_cast<long long>(LabelWidth) + canvas.TextWidth("-")) * 3 / 2 / si + 1;
    // The smaller need counts: a vertical axis has no horizontal distance, which makes needH
    // kMaxInt and leaves the choice to needV, and the reverse holds for a horizontal one.
    need_ = static_cast<int>(std::min<long long>({needV, needH, kMaxInt}));
    return need_ <= 1;
}

// Returns true when no ticks can be laid out; the callers then keep to the bare axis line.
bool TAxis::LayoutTicks(KCanvas& canvas)
{
    // Written as a negation so that a NaN bound is refused too.
    if (!(Min < Max)) return true;
    if (Logarithmic && !((Min > 0.0L && Max > 0.0L) || (Min < 0.0L && Max < 0.0L))) return true;
    const long double saveMin = Min, saveMax = Max;
    const bool negative = Max < 0.0L;
    // For power labels the bounds are replaced by their signed logarithms, 1 to 1e6 becoming 0 to
    // 6, and the linear step choice below then works in powers of ten. Pixel mapping must not be
    // used until the bounds are back; restore puts them back on every return.
    if (Decades) {
        Min = Min > 0.0L ? Lg(Min) : -Lg(-Min);
        Max = Max > 0.0L ? Lg(Max) : -Lg(-Max);
    }
    struct TRestore {
        TAxis* a;
        long double mn, mx;
        ~TRestore()
        {
            a->Min = mn;
            a->Max = mx;
        }
    } restore{this, saveMin, saveMax};

    long double labelStep = 1.0L, majorStep = 1.0L, mediumStep = 1.0L;
    if (SubDecades) {
        // d is the power of ten at or above the end of smaller magnitude. From 3 to 200 it is 10:
        // ticks start 1 apart, with labels every 5 if they fit and otherwise every 10.
        const long double d = Pow10(Ceil(Lg(std::min(std::fabs(Min), std::fabs(Max)))));
        if (StepFits(canvas, d / 2.0L)) {
            labelStep = d / 2.0L;
        } else {
            // Called for the digits and label width it leaves behind; this step is taken whether
            // it fits or not.
            StepFits(canvas, d);
            labelStep = d;
        }
        mediumStep = d / 2.0L;
        TickStep = d / 10.0L;
        TicksPerMajor = std::max(1, Round32(labelStep / TickStep));
        TicksPerMedium = 5;
        TicksPerLabel = TicksPerMajor;
        majorStep = labelStep;
    } else {
        const long double range = Max - Min;
        const long double e10 = Pow10(Exponent);
        // f is a power of ten near the range and l the number of label steps within it. A range of
        // 30 gives f = 10, n = 3 and l = 2, so labels are tried every 5. For a range below one
        // label unit the truncation can make f too large, which the n < 1 case corrects.
        long double f = Pow10(std::trunc(Lg(range / e10))) * e10;
        long double n = std::nearbyint(std::fabs(range) / f);
        if (n < 1.0L) {
            f /= 10.0L;
            n = std::nearbyint(std::fabs(range) / f);
        }
        if (!std::isfinite(f) || f <= 0.0L) return true;
        int l = n > 5.0L ? 1 : 2.0L * n > 5.0L ? 2 : 5.0L * n > 5.0L ? 5 : 10;
        bool fits = StepFits(canvas, f / l);
        // Coarser steps are tried in the order 10, 5, 2, 1 labels per f until one fits or 1 is
        // reached.
        while (!fits && l > 1) {
            l = LowerLabelSteps(l);
            fits = StepFits(canvas, f / l);
        }
        // u is how many ticks at least 11 pixels apart have room within f. With f = 10, l = 2 and
        // 60 pixels per label step, span is 120 and u is 10. Then w drops from 20 to 10, so ticks
        // stand 1 apart with a label on every fifth.
        const long double span = std::sqrt(fitR_ * fitR_ + fitS_ * fitS_) * l;
        const long long u = span > 2.0e18L ? 200000000000000000LL : static_cast<long long>(Floor(span)) / 11;
        while (u < l && l > 1) l = LowerLabelSteps(l);
        int w = 10, D = 2;
        switch (l) {
        case 1: w = 10; D = 2; break;
        case 2: w = 20; D = 10; break;
        case 5: w = 20; D = 10; break;
        default: w = 100; D = 20; break;
        }
        if (u < D) D = l;
        if (u < w) {
            if (l == 1 && u > 5) {
                w = 5;
                D = 1;
            } else {
                w = D;
            }
        }
        TicksPerMajor = std::max(1, w / l);
        TicksPerMedium = std::max(1, w / D);
        if (TicksPerMedium == 1) TicksPerMedium = TicksPerMajor;
        TickStep = f / w;
        // If even one label per f is too dense, the label distance doubles until it covers need_:
        // a need of 3 gives 4 major steps.
        TicksPerLabel = 1;
        while (TicksPerLabel < need_ && TicksPerLabel < (1 << 20)) TicksPerLabel *= 2;
        TicksPerLabel *= TicksPerMajor;
        majorStep = TickStep * TicksPerMajor;
        mediumStep = TickStep * TicksPerMedium;
        labelStep = TickStep * TicksPerLabel;
        if (Decades) {
            // A power label has a whole exponent, so no step may be below one power of ten. The
            // counts are worked out again from the raised steps.
            TickStep = std::max(1.0L, TickStep);
            labelStep = std::max(1.0L, labelStep);
            majorStep = std::max(1.0L, majorStep);
            mediumStep = std::max(1.0L, mediumStep);
            TicksPerLabel = std::max(1, Round32(labelStep / TickStep));
            TicksPerMajor = std::max(1, Round32(majorStep / TickStep));
            TicksPerMedium = std::max(1, Round32(mediumStep / TickStep));
        }
    }
    if (!std::isfinite(TickStep) || TickStep <= 0.0L) return true;
    // On a negative axis with growing steps the layout is done on magnitudes, from the smaller
    // end. The first tick and the step are mirrored after the countdowns are found.
    const long double start = SubDecades ? (Min >= 0.0L ? Min : -Max) : Min;
    TickValue = Ceil(start / TickStep) * TickStep;
    LabelCountdown = Countdown(TickValue, labelStep, TickStep, TicksPerLabel);
    MajorCountdown = Countdown(TickValue, majorStep, TickStep, TicksPerMajor);
    MediumCountdown = Countdown(TickValue, mediumStep, TickStep, TicksPerMedium);
    if (SubDecades && negative) {
        TickValue = -TickValue;
        TickStep = -TickStep;
    }
    const long double firstLabel = TickValue + static_cast<long double>(LabelCountdown) * TickStep;
    // Digits has no place for a sign. With power labels TickValue is still a logarithm here, so
    // this is the sign of the exponent.
    if (firstLabel < 0.0L) LabelWidth += canvas.TextWidth("-");
    if (Decades) {
        // Back from logarithms to values: the step turns into a factor, which Draw multiplies by.
        // On a negative axis from -1e6 a step of 1 becomes 0.1, leading to -1e5.
        TickValue = negative ? -Pow10(-TickValue) : Pow10(TickValue);
        TickStep = Pow10(negative ? -TickStep : TickStep);
    }
    return false;
}

std::string TAxis::LabelText() const
{
    // A power label shows the bare exponent; other labels show the value in units of 10^Exponent.
    const long double v = Decades ? Lg(std::fabs(TickValue)) : TickValue / Pow10(Exponent);
    std::string text = FixedPointText(v, Decimals);
    const std::size_t width = static_cast<std::size_t>(std::max(0, LabelChars != 0 ? LabelChars : Digits));
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

void TAxis::Draw(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    c.Pen.Color = Color;
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    c.Font.Color = Color;
    c.Brush.Style = TBrushStyle::Clear;
    // The loop below uses up the first tick and the countdowns, so each drawing needs a fresh
    // layout. After a failed one the axis line is still drawn, but GridLines stays empty.
    LayoutFailed = LayoutTicks(c);
    c.MoveTo(StartX, StartY);
    c.LineTo(EndX, EndY);
    GridLines.clear();
    DirtyRect.Right = kMaxInt;
    if (LayoutFailed) return;

    const std::int32_t xlo = std::min(StartX, EndX), xhi = std::max(StartX, EndX);
    const std::int32_t ylo = std::min(StartY, EndY), yhi = std::max(StartY, EndY);
    const int L = MajorTickLength, m = MinorTickLength, h = LabelHeight;
    auto fitsSurface = [&](int left, int top, int width, int height) {
        return left >= 0 && left + width < area.SurfaceWidth && top >= 0 && top + height < area.SurfaceHeight;
    };
    auto restart = [](std::int32_t& countdown, std::int32_t period) {
        // Returns true on the tick where the countdown stood at 0, then starts over: with period 5
        // it goes 0, 4, 3, 2, 1, 0.
        --countdown;
        if (countdown < 0) {
            countdown = std::max(1, period) - 1;
            return true;
        }
        return false;
    };
    for (int iteration = 0; iteration < kMaxTicks; ++iteration) {
        std::int32_t x, y;
        try {
            x = ValueToX(TickValue);
            y = ValueToY(TickValue);
        } catch (const EPixelError&) {
            break;
        }
        if (x < xlo || x > xhi || y < ylo || y > yhi) break;
        const bool label = LabelCountdown == 0;
        // Major ticks without a label get the medium length.
        const int t = label ? L : (MajorCountdown == 0 || MediumCountdown == 0) ? MediumTickLength : MinorTickLength;
        bool grid = GridArea && ((t == MediumTickLength && GridLevel > 2) || (label && GridLevel > 1));
        // The tick.
        int tx = 0, ty = 0;
        switch (Side) {
        case 0: tx = TicksInside ? t : -t; break;
        case 1: ty = TicksInside ? t : -t; break;
        case 2: tx = TicksInside ? -t : t; break;
        default: ty = TicksInside ? -t : t; break;
        }
        c.MoveTo(x, y);
        c.LineTo(x + tx, y + ty);
        std::string text;
        if (label) {
            text = LabelText();
            // Repeated adding can leave a tiny remainder where zero is meant, so a value within
            // half a step of zero counts as zero. It loses its minus sign and gets a grid line
            // from level 1 on.
            if (!Decades && std::fabs(2.0L * TickValue) < std::fabs(TickStep)) {
                std::replace(text.begin(), text.end(), '-', ' ');
                if (GridArea && GridLevel != 0) grid = true;
            }
            if (Decades) {
                const std::size_t at = text.find_first_not_of(' ');
                if (at != std::string::npos && text.compare(at, std::string::npos, "-0") == 0) text[at] = ' ';
            }
            if (text.size() >= 2 && text[0] == ' ' && (text[1] == ' ' || text[1] == '-')) text.erase(0, 1);
            // Labels to the right of the axis keep their padding, so that their digits line up.
            if (Side != 2) TrimLeadingBlanks(text);
            if (Decades) {
                const int height = c.Font.Height;
                c.Font.Height = Round32(0.7L * height);
                const int ew = c.TextWidth(text);
                c.Font.Height = height;
                LabelWidth = c.TextWidth("10") + ew;
            } else {
                // Replaces the width estimated by the layout with that of this label, which places
                // the text below.
                LabelWidth = c.TextWidth(text);
            }
        }
        if (grid) {
            const TPlotArea& g = *GridArea;
            if (Side == 1 || Side == 3) {
                if (x >= g.Left && x <= g.Right) {
                    if (GridLines.size() == GridLines.capacity()) GridLines.reserve(GridLines.size() + 100);
                    GridLines.push_back({x, g.Top, x, g.Bottom});
                }
            } else if (y >= g.Top && y <= g.Bottom) {
                if (GridLines.size() == GridLines.capacity()) GridLines.reserve(GridLines.size() + 100);
                GridLines.push_back({g.Left, y, g.Right, y});
            }
        }
        restart(MajorCountdown, TicksPerMajor);
        restart(MediumCountdown, TicksPerMedium);
        // True for the same ticks as label above, so text is filled in here.
        if (restart(LabelCountdown, TicksPerLabel)) {
            const int w = LabelWidth;
            int lx = 0, ly = 0;
            switch (Side) {
            case 0: lx = TicksInside ? x - L - w : x - L - m - w; ly = y - h / 2; break;
            case 1: lx = x - w / 2; ly = TicksInside ? y - L - h : y - L - m - h; break;
            case 2: lx = TicksInside ? x + L : x + L + m; ly = y - h / 2; break;
            default: lx = x - w / 2; ly = TicksInside ? y + L : y + L + m; break;
            }
            if (Decades) {
                const std::string ten = TickValue < 0.0L ? "-10" : "10";
                const int tw = c.TextWidth(ten), th = c.TextHeight(ten);
                const int height = c.Font.Height;
                c.Font.Height = Round32(0.7L * height);
                const int ew = c.TextWidth(text), eh = c.TextHeight(text);
                const int ex = lx + tw, ey = ly - th / 3;
                c.Font.Height = height;
                // The "10" and its raised exponent are drawn together or not at all.
                if (fitsSurface(lx, ly, tw, th) && fitsSurface(ex, ey, ew, eh)) {
                    c.TextOut(lx, ly, ten);
                    c.Font.Height = Round32(0.7L * height);
                    c.TextOut(ex, ey, text);
                    c.Font.Height = height;
                }
            } else {
                if (fitsSurface(lx, ly, w, h)) c.TextOut(lx, ly, text);
                if (SubDecades) {
                    const long double lg = Lg(std::fabs(TickValue));
                    if (std::isfinite(lg) && std::fabs(lg - std::nearbyint(lg)) < 0.1L) {
                        // At a power of ten the step grows tenfold. The tick at 10 is already the
                        // first of the new steps of 10, not the zeroth, so each countdown moves on
                        // once more. With five ticks per label the next label then falls on 50,
                        // after 20, 30 and 40, and not on 60.
                        restart(MajorCountdown, TicksPerMajor);
                        restart(MediumCountdown, TicksPerMedium);
                        restart(LabelCountdown, TicksPerLabel);
                        TickStep *= 10.0L;
                    }
                }
            }
        }
        const long double next = Decades ? TickValue * TickStep : TickValue + TickStep;
        // Ends the walk when the step is too small to change the value, which would otherwise
        // repeat the same tick up to kMaxTicks.
        if (!std::isfinite(next) || next == TickValue) break;
        TickValue = next;
    }
}

// Gives the rectangle that the axis line, ticks and labels take up. It must keep the same
// distances as the label placement in Draw; the label width is the layout's estimate. Like Draw,
// it overwrites the layout fields.
TRect TAxis::Extent(TPlotArea& area)
{
    const bool failed = LayoutTicks(*area.Canvas);
    TRect r{std::min(StartX, EndX), std::min(StartY, EndY), std::max(StartX, EndX), std::max(StartY, EndY)};
    if (failed) return r;
    const int L = MajorTickLength, m = MinorTickLength, w = LabelWidth, h = LabelHeight;
    auto across = [&](bool vertical) {
        if (vertical) { // sides 0 and 2: labels beside a vertical axis
            // Labels are centred on their ticks, so one at either end reaches half its size past
            // the axis line.
            r.Top -= h / 2;
            r.Bottom += h / 2 + 1;
        } else {
            r.Left -= w / 2;
            r.Right += w / 2 + 1;
        }
    };
    if (TicksInside) {
        switch (Side) {
        case 0: r.Left -= L + w; r.Right += L; across(true); break;
        case 1: across(false); r.Top -= L + h; r.Bottom += L; break;
        case 2: r.Left -= L; r.Right += L + w; across(true); break;
        default: across(false); r.Top -= L; r.Bottom += L + h; break;
        }
    } else {
        switch (Side) {
        case 0: r.Left -= L + m + w; across(true); break;
        case 1: r.Top -= L + m + h; across(false); break;
        case 2: r.Right += L + m + w; across(true); break;
        default: r.Bottom += L + m + h; across(false); break;
        }
    }
    return r;
}

// Paints the lines collected by the last Draw, moved by dx and dy, so Draw has to come first.
void TAxis::DrawGrid(KCanvas& canvas, std::int32_t dx, std::int32_t dy)
{
    canvas.Pen.Style = TPenStyle::Dot;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = Color;
    canvas.Pen.Mode = TPenMode::Copy;
    canvas.Brush.Style = TBrushStyle::Clear;
    for (const TGridLine& g : GridLines) {
        canvas.MoveTo(g.x1 + dx, g.y1 + dy);
        canvas.LineTo(g.x2 + dx, g.y2 + dy);
    }
    canvas.Pen.Style = TPenStyle::Solid;
}

std::unique_ptr<TGObject> TAxis::Clone() const
{
    auto c = TGObject::Clone();
    // The cast relies on the base Clone returning a TAxis. Measured and laid-out values are not
    // copied here; PrepareLabels and LayoutTicks work them out again.
    auto& a = static_cast<TAxis&>(*c);
    a.Min = Min;
    a.Max = Max;
    a.StartX = StartX;
    a.StartY = StartY;
    a.EndX = EndX;
    a.EndY = EndY;
    a.Exponent = Exponent;
    a.AutoExponent = AutoExponent;
    a.Color = Color;
    a.TicksInside = TicksInside;
    a.Side = Side;
    a.Logarithmic = Logarithmic;
    return c;
}

} // namespace kv
