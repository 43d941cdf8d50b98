/*
 * Renders marked-up axis titles into images and places axes, titles, grid and colour bar around a
 * data rectangle. Layout comes before Draw: it prepares the labels, builds the title texts,
 * renders them, and derives all positions from the measured sizes. TGraph first takes the colour
 * scale's share off the right side, then hands the rest to TGraph2d. Drawing only paints the
 * positions and images that the last layout stored.
 */
#include "graphics/KGraph.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kv {

// ----------------------------------------------------------------- titles --

namespace {

struct TTitlePiece {
    std::string text;
    bool symbol = false;
    int level = 0;
    int top = 0, height = 0, width = 0, column = 0;
};

// Cuts the text at each code, so a piece has one font and one level. Only the text is cleared
// after a piece; font and level carry on into the next. Empty pieces are dropped, and an unknown
// code character is swallowed but still splits the text. "10", code "+", "3", code "-", "m" gives
// "10" at level 0, "3" at level 1 and "m" at level 0.
std::vector<TTitlePiece> SplitMarkup(const std::string& text)
{
    std::vector<TTitlePiece> pieces;
    TTitlePiece cur;
    auto flush = [&] {
        if (!cur.text.empty()) pieces.push_back(cur);
        cur.text.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != kMarkupCode) {
            cur.text += ch;
            continue;
        }
        if (i + 1 >= text.size()) break; // a code at the end ends the text
        flush();
        switch (text[++i]) {
        case '+': cur.level = std::min(1, cur.level + 1); break;
        case '-': cur.level = std::max(-1, cur.level - 1); break;
        case 'a': cur.symbol = true; break;
        case 'o':
            cur.symbol = false;
            cur.level = 0;
            break;
        default: break;
        }
    }
    flush();
    return pieces;
}

void SetPieceFont(TFontSpec& font, const TFontSpec& base, const TTitlePiece& p, int small)
{
    font.Name = p.symbol ? "Symbol" : base.Name;
    font.Height = p.level == 0 ? base.Height : small;
}

} // namespace

void TAxisTitle::Render(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    // An early return keeps Image, RenderWidth and RenderHeight of the last rendering, which the
    // layout then reads again. The background colour belongs to the key because it is baked into
    // Image as the transparent colour.
    if (cached_ && cachedFont_ == c.Font.Name && cachedHeight_ == c.Font.Height && cachedText_ == Text &&
        cachedOrientation_ == Orientation && cachedColor_ == Color && cachedBack_ == area.BackColor && Image)
        return;
    cached_ = true;
    cachedFont_ = c.Font.Name;
    cachedHeight_ = c.Font.Height;
    cachedText_ = Text;
    cachedOrientation_ = Orientation;
    cachedColor_ = Color;
    cachedBack_ = area.BackColor;

    const TFontSpec base = c.Font;
    // Raised and lowered pieces get two thirds of the height, and the sign survives: -12 becomes
    // -8.
    const int small = base.Height * 2 / 3;
    int H = 2 * c.TextHeight("Xg");
    int W = c.TextWidth(Text) + 2;
    // H is two text lines, so q is half a line, the room above normal text into which raised
    // pieces reach. With a text height of 16 and a font height of -12, raised pieces start at row
    // 0, normal ones at 8 and lowered ones at 6 + 8 = 14.
    const int q = H / 4;

    // Measure the pieces first.
    std::vector<TTitlePiece> pieces = SplitMarkup(Text);
    int column = 2, minTop = INT_MAX, maxBottom = INT_MIN;
    for (TTitlePiece& p : pieces) {
        SetPieceFont(c.Font, base, p, small);
        p.top = p.level == 0 ? q : p.level > 0 ? 0 : std::abs(base.Height) / 2 + q;
        p.width = c.TextWidth(p.text);
        p.height = c.TextHeight(p.text);
        p.column = column;
        column += p.width;
        minTop = std::min(minTop, p.top);
        maxBottom = std::max(maxBottom, p.top + p.height);
    }
    // Measuring changed the font of the caller's canvas; it must be restored before anything else
    // draws or measures there.
    c.Font = base;
    // Without pieces the limits still hold INT_MAX and INT_MIN, whose difference would overflow;
    // zeros give a rendering of height 0.
    if (pieces.empty()) minTop = maxBottom = 0;
    W = std::max(W, column);
    H = std::max(H, maxBottom);

    if (!WorkImage) WorkImage = c.CreateImage(W, H);
    // The work image is reused while it is large enough, so it can be larger than this text. That
    // is why the whole image is filled below, not just W by H.
    if (WorkImage->Width() < W || WorkImage->Height() < H) WorkImage->SetSize(W, H);
    KCanvas& w = WorkImage->Canvas();
    w.Brush.Color = area.BackColor;
    w.Brush.Style = TBrushStyle::Solid;
    w.ClearClip();
    w.FillRect({0, 0, WorkImage->Width(), WorkImage->Height()});
    w.Font = base;
    w.Font.Color = Color;
    // Text is always drawn horizontally here; the turning is done by the pixel copy at the end.
    w.Font.Escapement = 0;
    // A clear brush keeps the text background unpainted, so neighbouring pieces do not erase each
    // other.
    w.Brush.Style = TBrushStyle::Clear;
    for (const TTitlePiece& p : pieces) {
        SetPieceFont(w.Font, base, p, small);
        w.TextOut(p.column, p.top, p.text);
    }
    RenderWidth = column;
    RenderHeight = maxBottom - minTop;

    if (!Image) Image = c.CreateImage(1, 1);
    Image->Transparent = true;
    Image->TransparentColor = area.BackColor;
    const bool turned = Orientation == 1 || Orientation == 3;
    Image->SetSize(turned ? RenderHeight : RenderWidth, turned ? RenderWidth : RenderHeight);
    // Copies only the rows the pieces occupy, turning each pixel on the way. With RenderWidth 40
    // and orientation 1, the pixel at column 0, row 0 lands at column 0, row 39: the text begins
    // at the bottom and reads upwards.
    for (int r = 0; r < RenderHeight; ++r)
        for (int cc = 0; cc < RenderWidth; ++cc) {
            const TColor px = WorkImage->Pixel(cc, minTop + r);
            switch (Orientation) {
            case 2: Image->SetPixel(cc, r, px); break;
            case 1: Image->SetPixel(r, RenderWidth - cc - 1, px); break;
            case 3: Image->SetPixel(RenderHeight - r - 1, cc, px); break;
            default: Image->SetPixel(RenderWidth - cc - 1, RenderHeight - r - 1, px); break;
            }
        }
}

// Draws nothing until Render has made an Image. The + 1 makes the anchor the last pixel covered:
// for orientation 1, PosY 100 and RenderWidth 40 the image fills rows 61 to 100.
void TAxisTitle::Draw(TPlotArea& area)
{
    if (!Image) return;
    std::int32_t x = PosX, y = PosY;
    switch (Orientation) {
    case 0:
        x = PosX - RenderWidth + 1;
        y = PosY - RenderHeight + 1;
        break;
    case 1: y = PosY - RenderWidth + 1; break;
    case 2: break;
    default: x = PosX - RenderHeight + 1; break;
    }
    area.Canvas->Draw(x, y, *Image);
    DirtyRect = {x, y, x + Image->Width(), y + Image->Height()};
}

// Copies what a rendering depends on, but not the images, sizes or cache; Render has to run on the
// copy to produce them.
std::unique_ptr<TGObject> TAxisTitle::Clone() const
{
    auto c = TGObject::Clone();
    auto& t = static_cast<TAxisTitle&>(*c);
    t.PosX = PosX;
    t.PosY = PosY;
    t.Orientation = Orientation;
    t.Color = Color;
    t.Text = Text;
    return c;
}

// Scans from the right, so closing brackets raise the depth and opening ones lower it. In "f(x,y)"
// the comma sits at depth 1 and is skipped, and the power goes to the end instead. The final "-"
// code brings the text after the exponent back down from the raised level.
void SetTitleText(const TAxis& axis, TAxisTitle& title, const std::string& text)
{
    if (axis.Exponent == 0) {
        title.Text = text;
        return;
    }
    int depth = 0;
    std::size_t comma = std::string::npos;
    for (std::size_t i = text.size(); i-- > 0;) {
        const char ch = text[i];
        if (ch == ')' || ch == ']' || ch == '}')
            ++depth;
        else if (ch == '(' || ch == '[' || ch == '{')
            --depth;
        else if (ch == ',' && depth == 0) {
            comma = i;
            break;
        }
    }
    const std::string power = std::string(",10") + kMarkupCode + "+" + std::to_string(axis.Exponent) + kMarkupCode + "-";
    if (comma == std::string::npos)
        title.Text = text + power;
    else
        title.Text = text.substr(0, comma) + power + text.substr(comma + 1);
}

// ----------------------------------------------------------------- layout --

TGraph2d::TGraph2d()
    : Area(std::make_unique<TPlotArea>()), XAxis(std::make_unique<TAxis>()), YAxis(std::make_unique<TAxis>()),
      XAxisTitle(std::make_unique<TAxisTitle>()), YAxisTitle(std::make_unique<TAxisTitle>())
{
}

void TGraph2d::Layout(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    TPlotArea& in = *Area;
    in.AssignSurface(area);
    in.BackColor = area.BackColor;
    TAxis& X = *XAxis;
    TAxis& Y = *YAxis;
    TAxisTitle& XT = *XAxisTitle;
    TAxisTitle& YT = *YAxisTitle;
    X.Side = 3;
    Y.Side = 0;
    X.TicksInside = Y.TicksInside = VerticalYTitle;
    X.Min = in.XMin;
    X.Max = in.XMax;
    X.Logarithmic = in.LogX;
    Y.Min = in.YMin;
    Y.Max = in.YMax;
    Y.Logarithmic = in.LogY;
    // Labels come first, since the titles below use the axis exponent and y0 uses the label
    // height.
    X.PrepareLabels(c);
    Y.PrepareLabels(c);
    SetTitleText(X, XT, XTitleText);
    SetTitleText(Y, YT, YTitleText);
    XT.Orientation = 2;
    YT.Orientation = VerticalYTitle ? 1 : 2;
    XT.Render(area);
    YT.Render(area);

    // y0 is the pixel row of the X axis. With a bottom of 400, label height 16 and ticks of 3 and
    // 6, the horizontal-title form gives 400 - 16 - 3 - 6 = 375.
    const std::int32_t y0 = VerticalYTitle
                                ? area.Bottom - X.LabelHeight - XT.RenderHeight - 2 * X.MinorTickLength
                                : area.Bottom - X.LabelHeight - X.MinorTickLength - X.MajorTickLength;
    in.Top = (VerticalYTitle ? area.Top : area.Top + YT.RenderHeight) + TopMargin + 1;
    // With horizontal titles the X title stands above its axis, so the data rectangle gives up
    // that height; otherwise it gives up the length of the inward major ticks.
    in.Bottom = y0 - (VerticalYTitle ? X.MajorTickLength : XT.RenderHeight) - BottomMargin - 1;

    // The Y axis is measured at x = 0 first, so ext.Left and ext.Right are offsets from the axis
    // line. An ext.Left of -45 then puts the axis 45 pixels right of the area's edge, plus the
    // title's room if that is vertical.
    Y.StartX = Y.EndX = 0;
    Y.StartY = y0;
    Y.EndY = area.Top;
    // The axis line is longer than the data rectangle, so its end values are read back through the
    // inner mapping. This needs in.Top and in.Bottom set already, as the X range below needs
    // in.Left and in.Right.
    Y.Min = in.PixelToY(y0);
    Y.Max = in.PixelToY(area.Top);
    const TRect ext = Y.Extent(area);

    std::int32_t x0;
    if (VerticalYTitle) {
        x0 = YT.RenderHeight + area.Left - ext.Left + 3;
        YT.PosX = area.Left;
        // The anchor is the title's lower end, hence the added width: for rows 0 to 300 and a
        // width of 100, PosY is 200 and the title is centred near 150.
        YT.PosY = (y0 + area.Top + YT.RenderWidth) / 2;
    } else {
        x0 = area.Left - ext.Left;
        YT.PosX = x0 + 5;
        YT.PosY = area.Top;
    }
    Y.StartX = Y.EndX = x0;

    X.StartX = x0;
    X.EndX = area.Right;
    X.StartY = X.EndY = y0;
    in.Left = x0 + ext.Right + LeftMargin + 1;
    in.Right = area.Right - RightMargin - 1;
    X.Min = in.PixelToX(x0);
    X.Max = in.PixelToX(area.Right);

    if (VerticalYTitle) {
        XT.PosX = (x0 + area.Right - XT.RenderWidth) / 2;
        XT.PosY = area.Bottom - XT.RenderHeight;
    } else {
        XT.PosX = area.Right - XT.RenderWidth - 5;
        XT.PosY = y0 - XT.RenderHeight - 2;
    }

    if (ScaleGrid == TGridMode::gmNone) {
        X.GridArea = Y.GridArea = nullptr;
    } else {
        X.GridArea = Y.GridArea = Area.get();
        // Rows follow the order of TGridMode, each holding the X and Y grid levels; a new mode
        // needs a row at its own index.
        static constexpr std::uint8_t levels[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {3, 3}};
        const auto& l = levels[static_cast<int>(ScaleGrid)];
        X.GridLevel = l[0];
        Y.GridLevel = l[1];
    }
}

void TGraph2d::Draw(TPlotArea& area)
{
    XAxis->Draw(area);
    YAxis->Draw(area);
    XAxisTitle->Draw(area);
    YAxisTitle->Draw(area);
    DirtyRect.Right = kMaxInt;
}

std::unique_ptr<TGObject> TGraph2d::Clone() const
{
    auto c = TGObject::Clone();
    auto& g = static_cast<TGraph2d&>(*c);
    g.Area->Assign(*Area);
    g.XAxis = CloneAs(*XAxis);
    g.YAxis = CloneAs(*YAxis);
    g.XAxisTitle = CloneAs(*XAxisTitle);
    g.YAxisTitle = CloneAs(*YAxisTitle);
    g.LeftMargin = LeftMargin;
    g.RightMargin = RightMargin;
    g.TopMargin = TopMargin;
    g.BottomMargin = BottomMargin;
    g.XTitleText = XTitleText;
    g.YTitleText = YTitleText;
    g.VerticalYTitle = VerticalYTitle;
    g.ScaleGrid = ScaleGrid;
    return c;
}

TGraph::TGraph()
    : Graph2d(std::make_unique<TGraph2d>()), ZAxis(std::make_unique<TAxis>()),
      ZAxisTitle(std::make_unique<TAxisTitle>()), ColorBarArea(std::make_unique<TPlotArea>()),
      OuterArea(std::make_unique<TPlotArea>())
{
}

// Computes the outer, inner and colour bar rectangles. Axes need room for 12 digits across, plus
// two text heights for a vertical Y title, and six text lines down.
void TGraph::Layout(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    *OuterArea = area;
    *ColorBarArea = area;
    const int h = c.TextHeight("0");
    const int minWidth = 12 * c.TextWidth("0") + (Graph2d->VerticalYTitle ? 2 * h : 0);
    const bool highEnough = area.Bottom - area.Top >= 6 * h;
    LayoutOk = area.Right - area.Left >= minWidth && highEnough;
    if (!HasColorScale) {
        Graph2d->Layout(*OuterArea);
    } else {
        TAxis& Z = *ZAxis;
        TAxisTitle& ZT = *ZAxisTitle;
        Z.Min = ZMin;
        Z.Max = ZMax;
        Z.StartX = Z.EndX = 0;
        Z.StartY = area.Bottom;
        Z.EndY = area.Top;
        Z.Side = 0;
        Z.TicksInside = false;
        Z.PrepareLabels(c);
        SetTitleText(Z, ZT, ZTitleText);
        const TRect ext = Z.Extent(area);
        const int e = ext.Right - ext.Left;
        ZT.Orientation = 1;
        ZT.Render(area);
        const std::int32_t b = Round32(0.05L * static_cast<long double>(area.Right - area.Left));
        // Reserves title, bar, Z axis extent and gaps. For an area from 0 to 600 with title height
        // 20 and e = 40, b is 30, so the plot ends at 506, the Z axis stands at 546 and the bar
        // runs from 548 to 576.
        OuterArea->Right = area.Right - ZT.RenderHeight - b - e - 4;
        // The width test is repeated because the colour scale has narrowed the plot.
        LayoutOk = OuterArea->Right - OuterArea->Left >= minWidth && highEnough;
        Graph2d->Layout(*OuterArea);
        const std::int32_t zx = OuterArea->Right + e;
        Z.StartX = Z.EndX = zx;
        ZT.PosX = area.Right - ZT.RenderHeight - 2;
        ZT.PosY = (Z.StartY + Z.EndY + ZT.RenderWidth) / 2;
        ColorBarArea->Left = zx + 2;
        ColorBarArea->Right = ZT.PosX - 2;
        ColorBarArea->Top = std::min(Z.StartY, Z.EndY);
        ColorBarArea->Bottom = std::max(Z.StartY, Z.EndY);
    }
    // Too little room: the data rectangle takes the whole area less its margins, replacing what
    // Graph2d's layout set, and Draw leaves out axes and titles.
    if (!LayoutOk) {
        TPlotArea& in = *Graph2d->Area;
        in.AssignSurface(area);
        in.Left = area.Left + Graph2d->LeftMargin + 2;
        in.Right = area.Right - Graph2d->RightMargin - 2;
        in.Top = area.Top + Graph2d->TopMargin + 2;
        in.Bottom = area.Bottom - Graph2d->BottomMargin - 2;
        ColorBarArea->Right = -1;
    }
}

void TGraph::Draw(TPlotArea& area)
{
    if (!LayoutOk) return;
    Graph2d->Draw(*OuterArea);
    if (HasColorScale) {
        ZAxis->Draw(area);
        ZAxisTitle->Draw(area);
    }
    DirtyRect.Right = kMaxInt;
}

// Layout results such as LayoutOk and the outer and bar rectangles are not copied here; run Layout
// on the copy before drawing it.
std::unique_ptr<TGObject> TGraph::Clone() const
{
    auto c = TGObject::Clone();
    auto& g = static_cast<TGraph&>(*c);
    g.Graph2d = CloneAs(*Graph2d);
    g.ZAxis = CloneAs(*ZAxis);
    g.ZAxisTitle = CloneAs(*ZAxisTitle);
    g.ZTitleText = ZTitleText;
    g.ZMin = ZMin;
    g.ZMax = ZMax;
    g.HasColorScale = HasColorScale;
    return c;
}

} // namespace kv
