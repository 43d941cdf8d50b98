#pragma once
// A canvas that records what is drawn on it, for exact tests of the plot
// logic without Qt.
//
// Every primitive is logged with its arguments and the pen, brush and font in
// force; a change of pen, brush or font is logged as a record of its own
// ("Pen", "Brush", "Font") before the primitive that first uses it. The
// surface also keeps real pixels: SetPixel, FillRect, FloodFill, Draw and
// StretchDraw change them, and text is inked as one block per character, so
// that pictures composed from pixels (turned titles, colour maps) can be
// checked. Lines and outlines are only logged.
//
// Fake text metrics: with e = FontCharHeight(Font.Height), every character is
// (3e + 2) / 5 pixels wide and every text (6e + 2) / 5 pixels high; e = 10
// gives 6 by 12.
#include <string>
#include <vector>

#include "platform/KCanvas.h"

namespace kv {

struct TCanvasRecord {
    std::string Op;          // "LineTo", "Polygon", "TextOut", "Pen" ...
    std::vector<int> Args;   // coordinates in the order of the call
    std::string Text;        // text of TextOut, font name of Font
    TPenSpec Pen;
    TBrushSpec Brush;
    TFontSpec Font;
};

class KRecordingCanvas : public KCanvas {
public:
    explicit KRecordingCanvas(int width = 640, int height = 480);

    std::vector<TCanvasRecord> Records;
    // The records as text, one a line ("LineTo 3 4").
    std::string Log() const;
    // The records of one operation.
    std::vector<TCanvasRecord> Find(const std::string& op) const;
    int Count(const std::string& op) const;
    // Forgets the records (and the state already logged).
    void ClearLog();
    // Pixels set are turned into the nearest of the 16 basic colours, like a
    // palette display.
    bool PaletteDisplay = false;

    static int CharWidth(const TFontSpec& font);
    static int CellHeight(const TFontSpec& font);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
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
    TRect ClipRect() const override { return clip_; }
    void Draw(int x, int y, KImage& image) override;
    void StretchDraw(const TRect& r, KImage& image) override;
    std::unique_ptr<KImage> CreateImage(int width, int height) override;
    std::unique_ptr<KImage> DecodeImage(const std::string& bytes) override;

    // Resizes the surface (kept pixels stay, new ones are white).
    void Resize(int width, int height);

private:
    void Record(const std::string& op, std::vector<int> args, const std::string& text = std::string());
    void Put(int x, int y, TColor c); // clipped pixel write
    void Shape(const char* op, int x1, int y1, int x2, int y2, std::vector<int> more = {});

    int width_, height_;
    std::vector<TColor> pixels_;
    TRect clip_;
    bool logged_ = false;
    TPenSpec loggedPen_;
    TBrushSpec loggedBrush_;
    TFontSpec loggedFont_;
};

} // namespace kv
