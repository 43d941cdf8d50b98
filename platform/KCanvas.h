#pragma once
// The drawing surface of the graphics: one interface, two implementations.
// KQtCanvas (platform/qt/) paints on a QImage; KRecordingCanvas logs every
// primitive with fake, deterministic text metrics so that plot logic can be
// tested exactly without Qt.
//
// Pixel rules (the same for every implementation):
// - Coordinates are integer pixels, x to the right, y downwards.
// - A line from A to B sets the pixels of A up to B, without B itself.
// - Rectangle, Ellipse, RoundRect, Arc, Pie, Chord and FillRect take a box
//   (x1, y1)-(x2, y2) whose right column and bottom row lie outside it.
// - Polygons are filled by the even-odd rule.
// - Arc, Pie and Chord run counter-clockwise on the screen from the ray
//   through the start radial point to the ray through the end radial point;
//   equal rays give the whole ellipse.
// - Text is anchored at the top-left corner of its cell; a font's Escapement
//   (tenths of a degree, counter-clockwise) turns it about that corner. A
//   solid brush paints the cell's background, any other brush leaves it.
// - Antialiasing is off: every pixel has one of the colours drawn.
// - Colours are platform colours (TColor, blue in the high byte); a system
//   colour (top bit set) is resolved through SystemColorRgb.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

// ----------------------------------------------------------------- colours --
//
// The language writes colours as 0xRRGGBB and names the system colours by
// negative numbers (0x80000000 + index). Plot objects, figures and canvases
// keep platform colours: 0x00BBGGRR, blue in the high byte, system colours
// unchanged. Tables of the graphics (palettes, default colours) are written in
// platform order.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor kSystemColorBit = 0x80000000u;
inline constexpr int kSystemColorCount = 25; // indices 0..24
inline constexpr TColor clBtnFace = kSystemColorBit | 15;
inline constexpr TColor clWindow = kSystemColorBit | 5;
inline constexpr TColor clWindowText = kSystemColorBit | 8;

bool IsSystemColor(TColor c);
// A language colour number (0xRRGGBB, or a negative system colour) as a
// platform colour, and back. Positive values exchange red and blue; zero and
// the system colours pass unchanged.
TColor ColorFromLanguage(std::int32_t value);
std::int32_t ColorToLanguage(TColor colour);
// 0x00RRGGBB of a system colour index (a fixed table of the classic desktop
// colours, so that every canvas and every test sees the same values); black
// for an unknown index.
std::uint32_t SystemColorRgb(int index);
// The concrete platform colour: a system colour resolved, the top byte of any
// other colour cleared.
TColor ResolveColor(TColor c);
// 0x00RRGGBB of a platform colour (system colours resolved).
std::uint32_t ColorToRgb(TColor c);
TColor ColorFromRgb(std::uint32_t rgb);
// The darker shade of shaded faces: the colour resolved, then each byte
// halved.
TColor HalveColor(TColor c);

// ---------------------------------------------------------- pens and fonts --

enum class TPenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// Copy paints the pen colour; Not inverts every pixel it touches (drawing the
// same shape twice restores the picture).
enum class TPenMode : std::uint8_t { Copy, Not };
// Values as the language numbers them.
enum class TBrushStyle : std::uint8_t {
    Solid = 0, Clear = 1, Horizontal = 2, Vertical = 3, FDiagonal = 4, BDiagonal = 5, Cross = 6, DiagCross = 7
};
TBrushStyle BrushStyleFromNumber(int n); // values outside 0..7 give Solid

struct TPenSpec {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::Solid;
    TPenMode Mode = TPenMode::Copy;
    bool operator==(const TPenSpec&) const = default;
};

struct TBrushSpec {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::Solid;
    bool operator==(const TBrushSpec&) const = default;
};

inline constexpr std::uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
inline constexpr std::uint8_t kDefaultCharset = 1, kSymbolCharset = 2, kCyrillicCharset = 204;

struct TFontSpec {
    std::string Name = "Arial";
    // Negative: the character height in pixels; positive: the cell height
    // (character height plus internal leading); 0 the default height.
    int Height = -11;
    std::uint8_t Style = 0;
    TColor Color = clBlack;
    std::uint8_t Charset = kDefaultCharset;
    int Escapement = 0; // tenths of a degree, counter-clockwise
    bool operator==(const TFontSpec&) const = default;
};

// The family that stands for a font name on this system: the Liberation
// fonts for the common Windows faces, "Liberation Serif" for "Symbol"; other
// names are kept.
std::string PlatformFontFamily(const std::string& name);
// "Symbol" (any case) or the symbol charset: letters are Greek.
bool IsSymbolFont(const TFontSpec& font);
// The Unicode character of a byte in the Symbol font's encoding (Greek
// letters, mathematical signs, arrows).
char32_t SymbolCharToUnicode(unsigned char c);
// The character height in pixels that a font height stands for (the cell
// height counts 6/5 of it).
int FontCharHeight(int height);

// -------------------------------------------------------------- geometry --

struct TPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

// Right and bottom lie outside the rectangle (Width = Right - Left).
struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// ----------------------------------------------------------------- canvas --

class KImage;

class KCanvas {
public:
    virtual ~KCanvas() = default;

    // The drawing state, read by every primitive.
    TPenSpec Pen;
    TBrushSpec Brush;
    TFontSpec Font;
    TPoint PenPos;

    // Size of the surface in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    void MoveTo(int x, int y) { PenPos = {x, y}; }
    // A line from the pen position to (x, y), without (x, y) itself; the pen
    // position moves there.
    virtual void LineTo(int x, int y) = 0;
    // Lines through the points (the last point is not set).
    virtual void Polyline(const TPoint* points, int count) = 0;
    // The closed outline with the pen, filled with the brush (even-odd).
    virtual void Polygon(const TPoint* points, int count) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // Corner ellipse of w x h pixels.
    virtual void RoundRect(int x1, int y1, int x2, int y2, int w, int h) = 0;
    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    // The rectangle filled with the brush, no outline.
    virtual void FillRect(const TRect& r) = 0;

    // The concrete colour of a pixel; black outside the surface.
    virtual TColor GetPixel(int x, int y) = 0;
    // Ignored outside the surface or the clip rectangle.
    virtual void SetPixel(int x, int y, TColor c) = 0;

    // Text with its cell's top-left corner at (x, y) in Font.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;

    // Fills, with the brush, the 4-connected region around (x, y) whose
    // pixels have the seed pixel's colour (a surface fill).
    virtual void FloodFill(int x, int y) = 0;

    // Primitives and pixels are clipped to r (and always to the surface).
    virtual void SetClipRect(const TRect& r) = 0;
    virtual void ClearClip() = 0;
    virtual TRect ClipRect() const = 0;

    // The image with its top-left corner at (x, y); a transparent image
    // leaves the pixels of its transparent colour out.
    virtual void Draw(int x, int y, KImage& image) = 0;
    // The image scaled (nearest pixel) into r.
    virtual void StretchDraw(const TRect& r, KImage& image) = 0;

    // A new image of this canvas's kind, filled white.
    virtual std::unique_ptr<KImage> CreateImage(int width, int height) = 0;
    // An image from the bytes of a picture file (BMP, ICO, GIF); nothing
    // when the bytes are not such a picture.
    virtual std::unique_ptr<KImage> DecodeImage(const std::string& bytes) = 0;
};

// A picture in memory with a canvas that draws on it.
class KImage {
public:
    virtual ~KImage() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // New size; the kept part keeps its pixels, new pixels are white.
    virtual void SetSize(int width, int height) = 0;
    virtual KCanvas& Canvas() = 0;
    TColor Pixel(int x, int y) { return Canvas().GetPixel(x, y); }
    void SetPixel(int x, int y, TColor c) { Canvas().SetPixel(x, y, c); }

    // Drawing the image leaves out the pixels of TransparentColor.
    bool Transparent = false;
    TColor TransparentColor = clWhite;
};

// ------------------------------------------------------------- flood fill --
//
// The scanline fill that every canvas uses: the region is found on a copy of
// the colours first (so that a brush whose colour equals the region's cannot
// make it run forever), then handed out as horizontal spans.
class TFillSurface {
public:
    virtual ~TFillSurface() = default;
    virtual TColor At(int x, int y) = 0;                // concrete colour
    virtual void Span(int x1, int x2, int y) = 0;       // paint x1..x2 inclusive on row y
};
// Fills within the rectangle `bounds` (exclusive right and bottom). Returns
// the number of pixels of the region.
long FloodFillRegion(TFillSurface& surface, const TRect& bounds, int x, int y);
// True when the hatch pattern of a brush style covers pixel (x, y); solid
// brushes cover every pixel, clear brushes none.
bool HatchCovers(TBrushStyle style, int x, int y);

// Converts a radial point (x, y) of the box (x1, y1)-(x2, y2) to the angle in
// degrees, counter-clockwise from 3 o'clock, of the ellipse point on that ray
// measured as the ellipse's parameter (the angle a circle scaled to the box
// would have there). Used to hand arcs to drawing libraries that take angles.
double RadialPointToEllipseAngle(int x1, int y1, int x2, int y2, int x, int y);

} // namespace kv
