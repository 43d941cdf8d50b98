#pragma once
// The canvas on a QImage. This is the one place that holds the pixel rules of
// KCanvas (platform/KCanvas.h) on Qt:
// - one-pixel pens (lines, polylines, outlines of polygons and rectangles) are
//   drawn by our own line rasteriser, which leaves out the end pixel, follows
//   the pen's dash pattern and inverts pixels for the "not" pen; wider pens
//   go through QPainter with round caps and joins;
// - polygons and rectangles are filled by our own even-odd scanline filler
//   (pixel centres inside; right and bottom edges outside), brushes of the
//   hatch styles by the 8-pixel patterns of HatchCovers;
// - ellipses, round rectangles, arcs, pies and chords go through QPainter in
//   the box shrunk by one pixel; the radial points of arcs become Qt's
//   parametric angles;
// - text is placed at the top-left of its cell (baseline = y + ascent),
//   turned about that corner by the font's escapement, on an opaque cell when
//   the brush is solid; fonts are chosen through PlatformFontFamily and drawn
//   without antialiasing; "Symbol" text is shown through the Symbol encoding;
// - flood fills use the scanline fill of KCanvas.h;
// - images are drawn with their transparent colour left out.
// Antialiasing is off. Every call into Qt runs under TFpuGuard.
//
// The image must not be shared (copied) while the canvas draws on it.
#include <QImage>
#include <memory>
#include <string>
#include <string_view>

#include "platform/KCanvas.h"

class QPainter;
class QFont;

namespace kv {

class KQtCanvas : public KCanvas {
public:
    // Draws on the image (not owned); it must be of the format RGB32 or
    // ARGB32_Premultiplied.
    explicit KQtCanvas(QImage* image);
    ~KQtCanvas() override;
    KQtCanvas(const KQtCanvas&) = delete;
    KQtCanvas& operator=(const KQtCanvas&) = delete;

    // Ends the painter so that the image can be read or drawn elsewhere.
    void Flush();
    // Draws on another image from now on.
    void Rebind(QImage* image);
    QImage* Image() { return image_; }
    // Counts the changes made through the canvas.
    std::uint64_t Generation() const { return generation_; }

    int Width() const override;
    int Height() const override;
    void LineTo(int x, int y) override;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int w, int h) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void FillRect(const TRect& r) override;
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor c) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void FloodFill(int x, int y) override;
    void SetClipRect(const TRect& r) override;
    void ClearClip() override;
    TRect ClipRect() const override;
    void Draw(int x, int y, KImage& image) override;
    void StretchDraw(const TRect& r, KImage& image) override;
    std::unique_ptr<KImage> CreateImage(int width, int height) override;
    std::unique_ptr<KImage> DecodeImage(const std::string& bytes) override;

private:
    struct TState;
    QPainter& Painter();
    void ApplyPenBrush(QPainter& p, bool withBrush);
    const QFont& CurrentFont();
    void Line(int x0, int y0, int x1, int y1);
    void PutPixel(int x, int y, std::uint32_t rgb);
    void FillPolygon(const TPoint* points, int count);
    void ArcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    TRect EffectiveClip() const;
    QImage SourceOf(KImage& image);

    QImage* image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TState> state_;
    TRect clip_;
    bool clipped_ = false;
    std::uint64_t generation_ = 0;
};

// An image with its canvas.
class KQtImage : public KImage {
public:
    KQtImage(int width, int height);
    explicit KQtImage(QImage image);
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetSize(int width, int height) override;
    KCanvas& Canvas() override { return canvas_; }
    // The picture, with the painter ended.
    const QImage& Image();
    // The picture with the pixels of TransparentColor clear, when Transparent.
    QImage MaskedImage();

private:
    QImage image_;
    KQtCanvas canvas_;
    QImage masked_;
    TColor maskedColor_ = 0;
    std::uint64_t maskedGeneration_ = 0;
    bool maskValid_ = false;
};

// QColor value (0xFFRRGGBB) of a platform colour, system colours resolved.
std::uint32_t QtRgb(TColor c);

// The text of a program string as it is shown in the font: through the Symbol
// encoding, the Cyrillic code page (charset 204, or the default charset under
// the Russian UI) or Windows-1252.
std::u32string FontText(const TFontSpec& font, std::string_view text);

} // namespace kv
