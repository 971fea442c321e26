#include "form_scale.h"

#include "twips.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace form_layout {

double captionScale(const Rooms& rooms) {
    double scale = 0.0;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const auto& spec = kControls[i];
        const QSize available(twipsToPixels(spec.width), twipsToPixels(spec.height));
        // What fits at the table's own size needs no more; what does not gets one pixel more
        // than it needs, which absorbs the rounding of the scaled edges.
        const auto ratio = [](int needed, int given) {
            return needed <= given ? static_cast<double>(needed) / given : (needed + 1.0) / given;
        };
        scale = std::max({scale, ratio(rooms[i].width(), available.width()),
                          ratio(rooms[i].height(), available.height())});
    }
    return scale;
}

double screenScale(const std::optional<ScreenArea>& screen) {
    if (!screen) {
        return std::numeric_limits<double>::infinity();
    }
    constexpr int kBorders = 8;
    const double across =
        (screen->available.width() - kBorders) / static_cast<double>(twipsToPixels(kClientWidth));
    const double down = (screen->available.height() - screen->titleBar - kBorders) /
                        static_cast<double>(twipsToPixels(kClientHeight));
    return std::max(0.0, std::min(across, down));
}

QRect scaledRect(const Control& spec, double scale) {
    const int left = twipsToPixels(spec.left, scale);
    const int top = twipsToPixels(spec.top, scale);
    // Round the edges, not the sizes, so that the proportions of the table survive scaling.
    return {left, top, twipsToPixels(spec.left + spec.width, scale) - left,
            twipsToPixels(spec.top + spec.height, scale) - top};
}

// The layout keeps the table's proportions at one common scale: at least the table's own size,
// larger just enough for every caption to fit at the font in use, and no larger than the screen.
// Where the captions would need more than the screen offers, the font is made smaller, but never
// below kSmallestFont of the desktop's: where even that does not fit, the window stays larger
// than the screen, since a panel that cannot be read is of no use.
Placement place(const QFont& desktop, const RoomsAt& roomsAt,
                const std::optional<ScreenArea>& screen) {
    const double limit = screenScale(screen);
    const bool inPoints = desktop.pointSizeF() > 0;
    const double smallest = (inPoints ? desktop.pointSizeF() : desktop.pixelSize()) * kSmallestFont;
    double needed = captionScale(roomsAt(desktop));
    double size = inPoints ? desktop.pointSizeF() : desktop.pixelSize();
    Placement placement;
    placement.font = desktop;
    for (int attempt = 0; needed > limit && size > smallest && attempt < 10; ++attempt) {
        const double smaller = std::max(smallest, size * limit / needed * 0.98);
        QFont candidate = desktop;
        if (inPoints) {
            candidate.setPointSizeF(smaller);
        } else {
            candidate.setPixelSize(std::max(1, static_cast<int>(std::ceil(smaller))));
        }
        const double neededNow = captionScale(roomsAt(candidate));
        if (neededNow >= needed) {
            // Some control's height does not follow the font (an option's indicator, say): a
            // smaller font buys nothing, so the larger one stays.
            break;
        }
        placement.font = candidate;
        placement.shrunk = true;
        size = smaller;
        needed = neededNow;
    }
    placement.scale = std::max(needed, std::min(1.0, limit));
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        placement.controls[i] = scaledRect(kControls[i], placement.scale);
    }
    placement.client = {twipsToPixels(kClientWidth, placement.scale),
                        twipsToPixels(kClientHeight, placement.scale)};
    return placement;
}

} // namespace form_layout
