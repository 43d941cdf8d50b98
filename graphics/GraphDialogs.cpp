/*
 * Carries out the actions of the graph dialogs on text fields, with no controls of its own. Each
 * dialog object copies the graph's or window's values into its edits, collects typed text through
 * Edited, and acts on it in Leave if Changed is set. After a change the axes options are filled
 * from the graph again, so the edits show what the graph holds. The picture loader stands apart
 * and works on a graph copy.
 */
#include "graphics/GraphDialogs.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>

#include "core/texts/Utils_str.h"
#include "graphics/KPictureFile.h"

namespace kv {

namespace {

// Cuts every character up to the space at both ends, so tabs and line ends go too. The unsigned
// cast keeps bytes from 128 up, as in UTF-8 letters, from counting as negative and being cut.
std::string Trimmed(const std::string& text)
{
    std::size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return text.substr(a, b - a);
}

} // namespace

// ------------------------------------------------------------ axes options --

TAxesOptions::TAxesOptions(TKivrelGraph& graph) : graph_(graph) { Refill(); }

std::string TAxesOptions::BoundText(long double v) { return Trimmed(NumberToText(v)); }

std::optional<long double> TAxesOptions::ReadNumber(const std::string& text)
{
    try {
        return StrToExtended(Trimmed(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TAxesOptions::Refill()
{
    for (int k = 0; k < 4; ++k) Edits[static_cast<std::size_t>(k)] = BoundText(graph_.GetBound(k + 1));
    Edits[4] = graph_.GetAxisTitle(1);
    Edits[5] = graph_.GetAxisTitle(2);
    Grid = static_cast<int>(graph_.GetScale_Grid());
    Changed = false;
}

void TAxesOptions::Edited(int k, const std::string& text)
{
    if (k < 0 || k > 5) return;
    Edits[static_cast<std::size_t>(k)] = text;
    Changed = true;
}

// Goes through Edited, so the emptied edit counts as a change and the next Leave acts on it.
void TAxesOptions::Escape(int k) { Edited(k, std::string()); }

void TAxesOptions::Leave(int k)
{
    if (!Changed || k < 0 || k > 5) return;
    if (k < 4) {
        const std::optional<long double> v = ReadNumber(Edits[static_cast<std::size_t>(k)]);
        graph_.PushZoomHistory();
        if (v) graph_.SetBound(k + 1, *v);
        graph_.PushZoomHistory();
        // The refill drops text still pending in the other edits and clears Changed, so another
        // Leave without new typing does nothing.
        Refill();
        graph_.Redraw();
        return;
    }
    graph_.SetAxisTitle(1, Edits[4]);
    graph_.SetAxisTitle(2, Edits[5]);
    Refill();
    graph_.Repaint();
}

void TAxesOptions::ChooseGrid(int index)
{
    if (index < 0 || index > static_cast<int>(TGridMode::gmFine)) return;
    graph_.SetScale_Grid(static_cast<TGridMode>(index));
    Refill();
    graph_.Redraw();
}

void TAxesOptions::Back()
{
    graph_.ScaleBack();
    Refill();
}

void TAxesOptions::Forward()
{
    graph_.ScaleForward();
    Refill();
}

void TAxesOptions::DeleteBeforeCaret(std::string& text, int& caret)
{
    // The caret is clamped into the text first, since erase takes an unsigned count. "12.5" with
    // the caret at 2 becomes ".5".
    const std::size_t at = static_cast<std::size_t>(std::clamp(caret, 0, static_cast<int>(text.size())));
    text.erase(0, at);
    caret = 0;
}

// ------------------------------------------------------------- window size --

std::optional<int> TWindowSize::ReadSize(const std::string& text)
{
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (*first == '+') ++first;
    std::int32_t v = 0;
    const auto r = std::from_chars(first, last, v);
    // The whole text must be used up, so "120px" gives none. A number too large for 32 bits also
    // gives none, while "5000" is read and clamped to 3000.
    if (r.ec != std::errc() || r.ptr != last || first == last) return std::nullopt;
    return std::clamp<std::int32_t>(v, kMinWindowSize, kMaxWindowSize);
}

void TWindowSize::Open()
{
    Width = std::to_string(target_.ClientWidth());
    Height = std::to_string(target_.ClientHeight());
    Changed = false;
}

void TWindowSize::Edited(int k, const std::string& text)
{
    if (k == 0)
        Width = text;
    else if (k == 1)
        Height = text;
    else
        return;
    Changed = true;
}

void TWindowSize::Leave()
{
    if (!Changed) return;
    Changed = false;
    const std::optional<int> w = ReadSize(Width);
    const std::optional<int> h = ReadSize(Height);
    if (!w || !h) {
        Width = std::to_string(target_.ClientWidth());
        Height = std::to_string(target_.ClientHeight());
        return;
    }
    if (!target_.NormalState()) target_.ShowNormal();
    target_.SetClientSize(*w, *h);
    target_.DialogToFront();
}

// ----------------------------------------------------------- picture file --

bool LoadPictureIntoGraph(TKivrelGraph& copy, const std::string& path, int& width, int& height, std::string& error)
{
    std::unique_ptr<KImage> picture;
    try {
        std::unique_ptr<KImage> probe = copy.GraphArea().ImageFactory()(1, 1);
        picture = LoadPicture(probe->Canvas(), path);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Checked before ClearGraph, so that an empty picture leaves the copy's content alone.
    if (!picture || picture->Width() < 1 || picture->Height() < 1) {
        error = "The picture is empty: " + path;
        return false;
    }
    copy.ClearGraph();
    // The layout after the clear settles the bounds (automatic bounds of an
    // empty graph), so that the picture is placed where the plot will be.
    copy.Redraw();
    // Bounds 1, 4, 2, 3 are left, top, right and bottom. The path is handed over; the picture read
    // above serves for the check and the size.
    copy.AddPicture(path, ResolveColor(copy.GetColor()), copy.GetBound(1), copy.GetBound(4), copy.GetBound(2), copy.GetBound(3));
    width = picture->Width();
    height = picture->Height();
    return true;
}

} // namespace kv
