/*
 * Renders a graph into a bitmap of a given size and writes it as PNG, either for a caller or as
 * the environment variables ask.
 */
#include "graphics/qt/KGraphPicture.h"

#include <QImage>
#include <QString>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "graphics/KivrelGraph.h"
#include "platform/qt/KQtCanvas.h"

namespace kv {

bool SaveGraphPicture(const TKivrelGraph& graph, const std::string& path, int width, int height)
{
    std::unique_ptr<KImage> image = graph.RenderToBitmap(TPixelFormat::pf24bit, width, height);
    // The cast gives null for a missing image as well as for one of another kind, so both end as
    // false.
    auto* q = dynamic_cast<KQtImage*>(image.get());
    return q && q->Image().save(QString::fromLocal8Bit(path.c_str()), "PNG");
}

void SaveGraphPictureOnRequest()
{
    const char* path = std::getenv("KIVREL_GRAPH_PICTURE");
    if (!path || !*path) return;
    int width = 1024, height = 768;
    if (const char* size = std::getenv("KIVREL_GRAPH_PICTURE_SIZE")) {
        const char* end = size + std::strlen(size);
        int w = 0, h = 0;
        auto [p, ec] = std::from_chars(size, end, w);
        if (ec == std::errc() && p < end && (*p == 'x' || *p == 'X')) {
            auto [q, ec2] = std::from_chars(p + 1, end, h);
            // Both numbers must be positive, at most 8192, and use up the whole text: "800x600" is
            // taken, while "800", "0x600" and "800x600px" leave 1024x768.
            if (ec2 == std::errc() && q == end && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
                width = w;
                height = h;
            }
        }
    }
    TKivrelGraph* graph = CurrentGraph();
    if (!graph || !SaveGraphPicture(*graph, path, width, height))
        std::cerr << "Kivrel: no picture of the graph was saved to " << path << "\n";
}

} // namespace kv
