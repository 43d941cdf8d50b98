/*
 * Implements a canvas without a screen: drawing calls become records that can be searched or
 * printed as text, and some of them also paint a simplified picture into a pixel array. Logged
 * operations pass through Record, which first notes a changed pen, brush or font. Pixel writes
 * pass through Put, which applies the clip rectangle, the bounds and the optional reduction to
 * basic colours. Lines, polygons and outlined shapes are only logged, while fills, text and images
 * are painted as well. Images made here wrap a recording canvas of their own.
 */
#include "platform/KRecordingCanvas.h"

#include <algorithm>
#include <cstdio>

#include "platform/KPicture.h"

namespace kv {

namespace {

// Red is the lowest byte, so pure red prints as $0000FF. Six digits are a minimum; a larger value
// prints in full and still fits the buffer.
std::string Hex(TColor c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(c));
    return buf;
}

const char* PenStyleName(TPenStyle s)
{
    switch (s) {
    case TPenStyle::Solid: return "solid";
    case TPenStyle::Dash: return "dash";
    case TPenStyle::Dot: return "dot";
    case TPenStyle::DashDot: return "dashdot";
    case TPenStyle::DashDotDot: return "dashdotdot";
    case TPenStyle::Clear: return "clear";
    }
    return "?";
}

// Chooses the entry with the smallest sum of squared differences over the three channels; $101010
// is 3 * 16 * 16 = 768 away from black. On a tie the earlier entry of the table wins, so
// reordering the table can change results.
TColor NearestBasicColor(TColor c)
{
    static constexpr TColor basic[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clGray,
                                         clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    c = ResolveColor(c);
    TColor best = clBlack;
    // Negative means that nothing has been compared yet, so the first entry is always taken.
    long bestD = -1;
    for (TColor b : basic) {
        long d = 0;
        for (int s = 0; s < 24; s += 8) {
            const long x = static_cast<long>((c >> s) & 0xFF) - static_cast<long>((b >> s) & 0xFF);
            d += x * x;
        }
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = b;
        }
    }
    return best;
}

// Drawing on the image is logged in its own canvas, not in the log of the canvas that created it
// or later draws it.
class KRecordingImage : public KImage {
public:
    KRecordingImage(int w, int h) : canvas_(w, h) {}
    int Width() const override { return canvas_.Width(); }
    int Height() const override { return canvas_.Height(); }
    void SetSize(int w, int h) override { canvas_.Resize(w, h); }
    KCanvas& Canvas() override { return canvas_; }

private:
    KRecordingCanvas canvas_;
};

// Pixels of an image to draw: its own when it is a recording image, else read
// one by one.
TColor ImagePixel(KImage& image, int x, int y) { return image.Pixel(x, y); }

} // namespace

// Negative sizes become 0. The pixels and the clip are computed from width_ and height_, so those
// two members have to be declared before them.
KRecordingCanvas::KRecordingCanvas(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), clWhite),
      clip_{0, 0, width_, height_}
{
}

// Keeps the overlapping top left part, makes new area white and resets the clip to the whole
// canvas without logging that.
void KRecordingCanvas::Resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    std::vector<TColor> p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clWhite);
    for (int y = 0; y < std::min(height, height_); ++y)
        for (int x = 0; x < std::min(width, width_); ++x)
            p[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    // width_ and height_ change only after the copy, because the loop needs the old width to find
    // the old rows.
    pixels_.swap(p);
    width_ = width;
    height_ = height;
    clip_ = {0, 0, width_, height_};
}

// Three fifths of the character height, rounded to nearest, and six fifths for the cell below. A
// height of 16 gives a width of 50 / 5 = 10 and a cell of 98 / 5 = 19.
int KRecordingCanvas::CharWidth(const TFontSpec& font) { return (3 * FontCharHeight(font.Height) + 2) / 5; }
int KRecordingCanvas::CellHeight(const TFontSpec& font) { return (6 * FontCharHeight(font.Height) + 2) / 5; }

// Attributes are compared when something is drawn, not when they are set: a pen changed twice
// between two lines leaves one "Pen" record, with the final values. Every record also carries a
// copy of all three attributes.
void KRecordingCanvas::Record(const std::string& op, std::vector<int> args, const std::string& text)
{
    if (!logged_ || !(Pen == loggedPen_)) {
        TCanvasRecord r{"Pen", {Pen.Width}, std::string(), Pen, Brush, Font};
        Records.push_back(r);
        loggedPen_ = Pen;
    }
    if (!logged_ || !(Brush == loggedBrush_)) {
        Records.push_back({"Brush", {static_cast<int>(Brush.Style)}, std::string(), Pen, Brush, Font});
        loggedBrush_ = Brush;
    }
    if (!logged_ || !(Font == loggedFont_)) {
        Records.push_back({"Font", {Font.Height, Font.Style, Font.Escapement}, Font.Name, Pen, Brush, Font});
        loggedFont_ = Font;
    }
    // Set only after the three tests, so that the first operation logs pen, brush and font
    // together, even if they equal the remembered ones.
    logged_ = true;
    Records.push_back({op, std::move(args), text, Pen, Brush, Font});
}

// Makes the next operation state its pen, brush and font again, so a log read from here is
// complete. Pixels and clip stay as they are.
void KRecordingCanvas::ClearLog()
{
    Records.clear();
    logged_ = false;
}

// Gives one line per record, such as "LineTo 0 0 5 5". Attribute records are printed from their
// copied attributes, the others from their arguments.
std::string KRecordingCanvas::Log() const
{
    std::string out;
    for (const auto& r : Records) {
        out += r.Op;
        if (r.Op == "Pen") {
            out += " " + Hex(r.Pen.Color) + " " + std::to_string(r.Pen.Width) + " " + PenStyleName(r.Pen.Style) +
                   (r.Pen.Mode == TPenMode::Not ? " not" : "");
        } else if (r.Op == "Brush") {
            out += " " + Hex(r.Brush.Color) + " " + std::to_string(static_cast<int>(r.Brush.Style));
        } else if (r.Op == "Font") {
            out += " " + r.Font.Name + " " + std::to_string(r.Font.Height) + " " + Hex(r.Font.Color) + " style " +
                   std::to_string(r.Font.Style) + " esc " + std::to_string(r.Font.Escapement);
        } else {
            for (int a : r.Args) out += " " + std::to_string(a);
            // Empty text still shows as a pair of quotes for TextOut, which tells it from
            // operations that have no text.
            if (!r.Text.empty() || r.Op == "TextOut") out += " \"" + r.Text + "\"";
        }
        out += "\n";
    }
    return out;
}

std::vector<TCanvasRecord> KRecordingCanvas::Find(const std::string& op) const
{
    std::vector<TCanvasRecord> out;
    for (const auto& r : Records)
        if (r.Op == op) out.push_back(r);
    return out;
}

int KRecordingCanvas::Count(const std::string& op) const
{
    return static_cast<int>(std::count_if(Records.begin(), Records.end(), [&](const auto& r) { return r.Op == op; }));
}

void KRecordingCanvas::LineTo(int x, int y)
{
    // The start point is logged too, so the pen position must not move until the record is made.
    Record("LineTo", {PenPos.x, PenPos.y, x, y});
    PenPos = {x, y};
}

void KRecordingCanvas::Polyline(const TPoint* points, int count)
{
    std::vector<int> a;
    for (int i = 0; i < count; ++i) {
        a.push_back(points[i].x);
        a.push_back(points[i].y);
    }
    Record("Polyline", std::move(a));
}

void KRecordingCanvas::Polygon(const TPoint* points, int count)
{
    std::vector<int> a;
    for (int i = 0; i < count; ++i) {
        a.push_back(points[i].x);
        a.push_back(points[i].y);
    }
    Record("Polygon", std::move(a));
}

// Puts the bounding corners first and the extra numbers after them: a RoundRect from 1,2 to 11,12
// with corners of 4 by 4 logs 1 2 11 12 4 4.
void KRecordingCanvas::Shape(const char* op, int x1, int y1, int x2, int y2, std::vector<int> more)
{
    std::vector<int> a{x1, y1, x2, y2};
    a.insert(a.end(), more.begin(), more.end());
    Record(op, std::move(a));
}

void KRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) { Shape("Rectangle", x1, y1, x2, y2); }
void KRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) { Shape("Ellipse", x1, y1, x2, y2); }
void KRecordingCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    Shape("RoundRect", x1, y1, x2, y2, {w, h});
}
void KRecordingCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Shape("Arc", x1, y1, x2, y2, {x3, y3, x4, y4});
}
void KRecordingCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Shape("Pie", x1, y1, x2, y2, {x3, y3, x4, y4});
}
void KRecordingCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Shape("Chord", x1, y1, x2, y2, {x3, y3, x4, y4});
}

void KRecordingCanvas::Put(int x, int y, TColor c)
{
    // Right and bottom are exclusive. The clip may reach beyond the canvas, since SetClipRect
    // stores it unchanged, so the bounds test that follows is what protects the pixel index.
    if (x < clip_.Left || x >= clip_.Right || y < clip_.Top || y >= clip_.Bottom) return;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Stored pixels are resolved colours, which lets Draw compare them directly with a resolved
    // transparent colour.
    c = ResolveColor(c);
    if (PaletteDisplay) c = NearestBasicColor(c);
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

void KRecordingCanvas::FillRect(const TRect& r)
{
    Record("FillRect", {r.Left, r.Top, r.Right, r.Bottom});
    if (Brush.Style == TBrushStyle::Clear) return;
    // Cuts the loops down to the visible part: on an unclipped canvas 10 wide, a rectangle from 5
    // to 20 visits columns 5 to 9. A rectangle with swapped edges paints nothing.
    const int l = std::max({r.Left, clip_.Left, 0}), t = std::max({r.Top, clip_.Top, 0});
    const int rr = std::min({r.Right, clip_.Right, width_}), b = std::min({r.Bottom, clip_.Bottom, height_});
    for (int y = t; y < b; ++y)
        for (int x = l; x < rr; ++x)
            if (HatchCovers(Brush.Style, x, y)) Put(x, y, Brush.Color);
}

// Ignores the clip, and reads black outside the canvas.
TColor KRecordingCanvas::GetPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// Leaves no record, but the clip and PaletteDisplay still apply.
void KRecordingCanvas::SetPixel(int x, int y, TColor c) { Put(x, y, c); }

// With a character height of 16, "AB" at 0,0 has cells of 10 by 19: the letters become blocks over
// columns 0 to 8 and 10 to 18, rows 3 to 18.
void KRecordingCanvas::TextOut(int x, int y, const std::string& text)
{
    Record("TextOut", {x, y}, text);
    // Rotated text is logged but not painted.
    if (Font.Escapement != 0) return;
    const int cw = CharWidth(Font), ch = CellHeight(Font), e = FontCharHeight(Font.Height);
    // Only a solid brush paints the cells' background; with another style the old pixels show
    // between the letters.
    if (Brush.Style == TBrushStyle::Solid) {
        for (int yy = y; yy < y + ch; ++yy)
            for (int xx = x; xx < x + cw * static_cast<int>(text.size()); ++xx) Put(xx, yy, Brush.Color);
    }
    // Each character: a block one pixel narrower than its cell, over the
    // character height at the bottom of the cell.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const int x0 = x + cw * static_cast<int>(i);
        for (int yy = y + ch - e; yy < y + ch; ++yy)
            for (int xx = x0; xx < x0 + cw - 1; ++xx) Put(xx, yy, Font.Color);
    }
}

// Uses the same step per byte as TextOut, so measured and painted widths agree.
int KRecordingCanvas::TextWidth(const std::string& text) { return CharWidth(Font) * static_cast<int>(text.size()); }
int KRecordingCanvas::TextHeight(const std::string&) { return CellHeight(Font); }

void KRecordingCanvas::FloodFill(int x, int y)
{
    Record("FloodFill", {x, y});
    if (Brush.Style == TBrushStyle::Clear) return;
    // Connects the general fill routine to this canvas: it reads through GetPixel and writes
    // spans, with both ends included, through Put.
    struct TSurface : TFillSurface {
        KRecordingCanvas* c;
        TColor At(int px, int py) override { return c->GetPixel(px, py); }
        void Span(int x1, int x2, int py) override
        {
            for (int px = x1; px <= x2; ++px)
                if (HatchCovers(c->Brush.Style, px, py)) c->Put(px, py, c->Brush.Color);
        }
    } s;
    s.c = this;
    // The fill is kept to the part of the clip that lies on the canvas; beyond it GetPixel would
    // report black as if it were picture content.
    const TRect b{std::max(0, clip_.Left), std::max(0, clip_.Top), std::min(width_, clip_.Right),
                  std::min(height_, clip_.Bottom)};
    FloodFillRegion(s, b, x, y);
}

void KRecordingCanvas::SetClipRect(const TRect& r)
{
    // Kept as given, even beyond the canvas; the painting code does the cutting.
    clip_ = r;
    Record("Clip", {r.Left, r.Top, r.Right, r.Bottom});
}

void KRecordingCanvas::ClearClip()
{
    clip_ = {0, 0, width_, height_};
    Record("NoClip", {});
}

void KRecordingCanvas::Draw(int x, int y, KImage& image)
{
    Record("Draw", {x, y, image.Width(), image.Height(), image.Transparent ? 1 : 0});
    const TColor t = ResolveColor(image.TransparentColor);
    for (int yy = 0; yy < image.Height(); ++yy)
        for (int xx = 0; xx < image.Width(); ++xx) {
            const TColor c = ImagePixel(image, xx, yy);
            // Transparency needs an exact match, and a skipped pixel leaves the target as it was.
            if (image.Transparent && c == t) continue;
            Put(x + xx, y + yy, c);
        }
}

// Scales by picking the nearest lower source pixel: 2 columns stretched to 4 read 0, 0, 1, 1. A
// rectangle with swapped edges mirrors the image, reading 1, 1, 0, 0.
void KRecordingCanvas::StretchDraw(const TRect& r, KImage& image)
{
    Record("StretchDraw", {r.Left, r.Top, r.Right, r.Bottom, image.Width(), image.Height()});
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The call is logged even when nothing can be painted; returning here also avoids a division
    // by zero.
    if (w == 0 || h == 0 || image.Width() <= 0 || image.Height() <= 0) return;
    const TColor t = ResolveColor(image.TransparentColor);
    const int aw = std::abs(w), ah = std::abs(h);
    for (int yy = 0; yy < ah; ++yy)
        for (int xx = 0; xx < aw; ++xx) {
            // The product is formed in 64 bits, as two large sizes could overflow an int.
            const int sx = static_cast<int>(static_cast<long long>(xx) * image.Width() / aw);
            const int sy = static_cast<int>(static_cast<long long>(yy) * image.Height() / ah);
            const TColor c = ImagePixel(image, w > 0 ? sx : image.Width() - 1 - sx, h > 0 ? sy : image.Height() - 1 - sy);
            if (image.Transparent && c == t) continue;
            Put(std::min(r.Left, r.Right) + xx, std::min(r.Top, r.Bottom) + yy, c);
        }
}

std::unique_ptr<KImage> KRecordingCanvas::CreateImage(int width, int height)
{
    return std::make_unique<KRecordingImage>(width, height);
}

// Understands only what DecodeBmp accepts. For icons and GIF pictures it returns null, which
// DecodePicture reports as EInvalidGraphic.
std::unique_ptr<KImage> KRecordingCanvas::DecodeImage(const std::string& bytes)
{
    auto bmp = DecodeBmp(bytes);
    if (!bmp) return nullptr;
    auto image = std::make_unique<KRecordingImage>(bmp->Width, bmp->Height);
    for (int y = 0; y < bmp->Height; ++y)
        for (int x = 0; x < bmp->Width; ++x)
            image->SetPixel(x, y, bmp->Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bmp->Width) +
                                              static_cast<std::size_t>(x)]);
    return image;
}

} // namespace kv
