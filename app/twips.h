#pragma once

#include <QtGlobal>

// The window's geometry is drawn in twips (1/1440 inch). At the standard 96 logical dpi a
// device-independent pixel is 15 twips; scale enlarges the whole layout by one common factor.
inline int twipsToPixels(int twips, double scale = 1.0) {
    constexpr double kTwipsPerPixel = 15.0;
    return qRound(twips * scale / kTwipsPerPixel);
}
