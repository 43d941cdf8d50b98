#pragma once
// The logic of the graph windows without their controls: the axes options
// window (bounds, axis titles, grid mode and the zoom history of one graph
// component), the window size dialog of a graph copy window, and the loading
// of a picture file into a graph copy. The Qt windows (graphics/qt/) hold the
// controls and call these.
#include <array>
#include <optional>
#include <string>

#include "graphics/KivrelGraph.h"

namespace kv {

// The axes options window: Edits are Left, Right, Bottom, Top (the x and y
// bounds), X axis, Y axis (the titles); Grid is the grid mode's index.
class TAxesOptions {
public:
    explicit TAxesOptions(TKivrelGraph& graph);
    TKivrelGraph& Graph() const { return graph_; }

    std::array<std::string, 6> Edits;
    int Grid = 0;
    // Set by every change of an edit, cleared by each refill.
    bool Changed = false;

    // The edits and the grid from the graph; the changed flag is cleared.
    void Refill();
    // The change event of edit k.
    void Edited(int k, const std::string& text);
    // Leaving edit k (or Enter in it), only when something changed: a bound
    // (k 0..3) is set when its whole text is a number and the zoom history
    // records the bounds before and after, then the graph redraws; a title
    // (k 4, 5) sets both titles and the graph repaints. Then a refill, which
    // shows the current value again in place of a text that is no number.
    void Leave(int k);
    void ChooseGrid(int index);
    // The zoom history steps, then a refill.
    void Back();
    void Forward();
    // Escape in edit k: the edit is emptied.
    void Escape(int k);

    // The text of a bound as the edit shows it (the number's shortest text,
    // without the blank of its sign position).
    static std::string BoundText(long double v);
    // The number of a whole text (blanks around it allowed), or none.
    static std::optional<long double> ReadNumber(const std::string& text);
    // Ctrl+Backspace: the text before the caret (0-based) is deleted and the
    // caret moves to the start.
    static void DeleteBeforeCaret(std::string& text, int& caret);

private:
    TKivrelGraph& graph_;
};

// The window that the size dialog resizes.
class TSizeTarget {
public:
    virtual ~TSizeTarget() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Neither maximized nor minimized.
    virtual bool NormalState() const = 0;
    virtual void ShowNormal() = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The dialog comes to the front again after the resize.
    virtual void DialogToFront() {}
};

inline constexpr int kMinWindowSize = 40, kMaxWindowSize = 3000;

class TWindowSize {
public:
    explicit TWindowSize(TSizeTarget& target) : target_(target) {}
    std::string Width, Height;
    bool Changed = false;

    // The target's client size into the edits; the changed flag is cleared.
    void Open();
    void Edited(int k, const std::string& text);
    // Leaving either edit (or Enter), only when something changed: when a
    // text is no integer both edits show the present size again; otherwise
    // the target (back in its normal state) takes the size, each clamped to
    // 40..3000.
    void Leave();
    // An integer text (blanks around it allowed) clamped to 40..3000, or
    // none.
    static std::optional<int> ReadSize(const std::string& text);

private:
    TSizeTarget& target_;
};

// Loads a picture file into a graph copy: the picture is read first (a file
// that cannot be read leaves the copy as it is and gives false with the
// reason in error); then the copy is cleared, its bounds settle, and the
// picture becomes a figure over the whole plot, transparent in the copy's
// background colour. width and height are the picture's size.
bool LoadPictureIntoGraph(TKivrelGraph& copy, const std::string& path, int& width, int& height, std::string& error);

} // namespace kv
