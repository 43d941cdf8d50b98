#pragma once
// Axis titles with their mark-up and the graph layout: TAxisTitle renders a
// short marked-up text into an image (horizontal or turned); TGraph2d places
// an X axis, a Y axis and their titles around the inner plot rectangle;
// TGraph adds the colour-scale axis of colour maps and decides whether there
// is room for axes at all.
//
// Title mark-up: the character code 1 followed by one code character:
// "+" raises the text by one level (at most one), "-" lowers it (at least
// one below), "a" switches to the font "Symbol" (Greek letters), "o" back to
// the canvas font at level 0. A code 1 at the very end ends the text.
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/KAxis.h"
#include "graphics/KPlotArea.h"

namespace kv {

inline constexpr char kMarkupCode = '\x01';

class TAxisTitle : public TGKind<TAxisTitle, TGObject> {
public:
    std::int32_t PosX = 0, PosY = 0;
    // 0 half turn, 1 vertical reading upwards, 2 horizontal, 3 vertical
    // reading downwards.
    std::uint8_t Orientation = 2;
    std::string Text;
    TColor Color = clBlack;
    std::int32_t RenderWidth = 0, RenderHeight = 0;
    std::unique_ptr<KImage> Image;     // the turned text, transparent in BackColor
    std::unique_ptr<KImage> WorkImage; // the horizontal rendering

    // Renders Text in the canvas font of the area (nothing when the font,
    // text, orientation and colour are those of the last rendering).
    void Render(TPlotArea& area);
    // Draws Image with its anchor corner at (PosX, PosY): the bottom-right,
    // bottom-left, top-left or top-right corner for orientations 0 to 3.
    void Draw(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;

    // The size on the screen after turning.
    std::int32_t ScreenWidth() const { return (Orientation == 1 || Orientation == 3) ? RenderHeight : RenderWidth; }
    std::int32_t ScreenHeight() const { return (Orientation == 1 || Orientation == 3) ? RenderWidth : RenderHeight; }

private:
    bool cached_ = false;
    std::string cachedFont_, cachedText_;
    int cachedHeight_ = 0;
    std::uint8_t cachedOrientation_ = 0;
    TColor cachedColor_ = 0;
    TColor cachedBack_ = 0;
};

// The title text with the axis's power of ten: "U, V" with exponent 3 becomes
// "U,10" + raised "3" + " V" (split at the last comma outside brackets).
void SetTitleText(const TAxis& axis, TAxisTitle& title, const std::string& text);

enum class TGridMode : std::uint8_t { gmNone, gmXZero, gmYZero, gmXYZero, gmRough, gmFine };

class TGraph2d : public TGKind<TGraph2d, TGObject> {
public:
    TGraph2d();
    std::unique_ptr<TPlotArea> Area; // the inner rectangle of the data
    std::int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    std::unique_ptr<TAxis> XAxis, YAxis;
    std::unique_ptr<TAxisTitle> XAxisTitle, YAxisTitle;
    std::string XTitleText, YTitleText;
    bool VerticalYTitle = false;
    TGridMode ScaleGrid = TGridMode::gmNone;

    // Lays the axes and titles out in `area`; the inner Area takes the
    // canvas and surface from it and keeps its world rectangle.
    void Layout(TPlotArea& area);
    void Draw(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGraph : public TGKind<TGraph, TGObject> {
public:
    TGraph();
    std::unique_ptr<TGraph2d> Graph2d;
    std::unique_ptr<TAxis> ZAxis;
    std::unique_ptr<TAxisTitle> ZAxisTitle;
    std::string ZTitleText;
    long double ZMin = 0.0L, ZMax = 0.0L;
    std::unique_ptr<TPlotArea> ColorBarArea, OuterArea;
    bool HasColorScale = false;
    bool LayoutOk = false;

    void Layout(TPlotArea& area);
    void Draw(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;
};

} // namespace kv
