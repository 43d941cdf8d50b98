#pragma once
// An axis along any straight pixel segment, linear or logarithmic: it chooses
// a round tick step that leaves room for the labels, labels powers of ten on
// long logarithmic ranges, divides a common power of ten out of the labels
// (the title shows it) and collects grid lines for the graph.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/KPlotArea.h"

namespace kv {

// The fixed-point text of v with `decimals` decimals (0..30), correctly
// rounded from the 80-bit value with ties to even; "-" for negative values
// (also for a negative value that rounds to zero); no blanks. The one
// formatter of tick labels.
std::string FixedPointText(long double v, int decimals);

struct TGridLine {
    std::int32_t x1, y1, x2, y2;
};

class TAxis : public TGKind<TAxis, TGObject> {
public:
    TAxis();

    std::int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    long double Min = 0.0L, Max = 0.0L;
    bool Logarithmic = false;
    std::uint8_t Side = 0; // labels: 0 left, 1 above, 2 right, 3 below
    bool TicksInside = false;
    TColor Color = clBlack;
    std::int32_t Exponent = 0;
    bool AutoExponent = true;
    std::int32_t LabelChars = 0;
    TPlotArea* GridArea = nullptr;
    std::uint8_t GridLevel = 0;
    std::int32_t MajorTickLength = 0, MediumTickLength = 0, MinorTickLength = 0;
    std::int32_t LabelWidth = 0, LabelHeight = 0;
    std::int32_t Decimals = 0, Digits = 0;
    bool Decades = false, SubDecades = false;
    long double TickStep = 0.0L, TickValue = 0.0L;
    std::int32_t TicksPerMajor = 1, TicksPerMedium = 1, TicksPerLabel = 1;
    std::int32_t MajorCountdown = 0, MediumCountdown = 0, LabelCountdown = 0;
    bool LayoutFailed = false;
    std::vector<TGridLine> GridLines;

    // The drawing loop stops after this many ticks.
    static constexpr int kMaxTicks = 10000;

    // Sets the exponent from outside: the automatic choice is off then.
    void SetExponent(std::int32_t e)
    {
        Exponent = e;
        AutoExponent = false;
    }

    // Pixel of a value along the axis (no clamping); EPixelError when the
    // value has no pixel.
    std::int32_t ValueToX(long double v) const;
    std::int32_t ValueToY(long double v) const;
    long double XToValue(std::int32_t p) const;
    long double YToValue(std::int32_t p) const;

    void PrepareLabels(KCanvas& canvas);
    // True when no layout is possible.
    bool LayoutTicks(KCanvas& canvas);
    void Draw(TPlotArea& area) override;
    // The pixel rectangle of the axis with its ticks and labels (runs the
    // layout itself).
    TRect Extent(TPlotArea& area);
    void DrawGrid(KCanvas& canvas, std::int32_t dx, std::int32_t dy);
    std::unique_ptr<TGObject> Clone() const override;

    // The label text of the current tick (TickValue).
    std::string LabelText() const;

private:
    bool StepFits(KCanvas& canvas, long double step);
    long double StepDistance(long double a, long double b, bool vertical) const;
    int need_ = 1;
    long double fitR_ = 0.0L, fitS_ = 0.0L;
};

} // namespace kv
