// The layout's scale, font and screen rules on their own, without a window: the room that the
// controls need is given as a model of how it grows with the font.

#include "form_scale.h"
#include "twips.h"

#include <QCoreApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using form_layout::kControls;
using form_layout::Kind;
using form_layout::Rooms;
using form_layout::ScreenArea;

constexpr std::size_t kExitBtn = form_layout::indexOf("ExitBtn");
static_assert(kExitBtn < kControls.size(), "the table has no ExitBtn");
// What 32-bit x86's extended precision may leave of a value computed twice the same way.
constexpr double kRounding = 1e-9;

// The table's own size of a control, in pixels.
QSize tableSize(const form_layout::Control& spec) {
    return {twipsToPixels(spec.width), twipsToPixels(spec.height)};
}

double fontSize(const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

// Captions that need `demand` times the table's size at the desktop's font and follow the font
// in proportion; an option's indicator, where given, keeps its height at every font.
struct RoomModel {
    double demand;
    int indicatorHeight = 0;

    form_layout::RoomsAt at(const QFont& desktop) const {
        return [model = *this, desktop](const QFont& font) {
            const double share = fontSize(font) / fontSize(desktop);
            Rooms rooms;
            for (std::size_t i = 0; i < kControls.size(); ++i) {
                if (kControls[i].kind == Kind::Frame) {
                    continue;
                }
                const QSize table = tableSize(kControls[i]);
                rooms[i] =
                    QSize(static_cast<int>(std::ceil(table.width() * model.demand * share)),
                          static_cast<int>(std::ceil(table.height() * model.demand * share)));
                if (kControls[i].kind == Kind::OptionButton) {
                    rooms[i].setHeight(std::max(rooms[i].height(), model.indicatorHeight));
                }
            }
            return rooms;
        };
    }
};

TEST(FormScale, EveryControlIsPlacedByItsRoundedEdgesAtTheCommonScale) {
    EXPECT_EQ(form_layout::scaledRect(kControls[kExitBtn], 1.0), QRect(152, 216, 257, 57));
    EXPECT_EQ(form_layout::scaledRect(kControls[kExitBtn], 2.0), QRect(304, 432, 514, 114));
    // Edges are rounded, not sizes: every edge lies within half a pixel of its exact place, so
    // that neighbours keep their gaps and the table's proportions survive.
    for (const double scale : {0.37, 1.0, 1.1, 1.37, 2.5}) {
        for (const auto& spec : kControls) {
            SCOPED_TRACE(std::string(spec.name) + " " + std::to_string(spec.index) + " at " +
                         std::to_string(scale));
            const QRect at = form_layout::scaledRect(spec, scale);
            const double pixelsPerTwip = scale / 15.0;
            constexpr double kHalf = 0.5 + kRounding;
            EXPECT_LE(std::abs(at.x() - spec.left * pixelsPerTwip), kHalf);
            EXPECT_LE(std::abs(at.y() - spec.top * pixelsPerTwip), kHalf);
            EXPECT_LE(std::abs(at.x() + at.width() - (spec.left + spec.width) * pixelsPerTwip),
                      kHalf);
            EXPECT_LE(std::abs(at.y() + at.height() - (spec.top + spec.height) * pixelsPerTwip),
                      kHalf);
        }
    }
}

TEST(FormScale, TheCaptionScaleIsTheLargestNeedAndAnOverflowGetsOnePixelMore) {
    struct Case {
        const char* name;
        QSize exitRoom;
        double scale;
    };
    const QSize exit = tableSize(kControls[kExitBtn]); // 257 x 57
    const Case cases[] = {
        {"nothing needed", QSize(), 0.0},
        {"half the width", QSize(128, 0), 128.0 / 257.0},
        {"exactly the table's size", exit, 1.0},
        {"one pixel wider", QSize(exit.width() + 1, 0), (258.0 + 1.0) / 257.0},
        {"twice as high", QSize(0, 2 * exit.height()), (114.0 + 1.0) / 57.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rooms rooms;
        rooms[kExitBtn] = c.exitRoom;
        EXPECT_DOUBLE_EQ(form_layout::captionScale(rooms), c.scale);
    }
}

TEST(FormScale, TheScreenLimitsTheScaleWithRoomForATitleBarAndBorders) {
    struct Case {
        const char* name;
        std::optional<ScreenArea> screen;
        double limit;
    };
    const Case cases[] = {
        {"no screen", std::nullopt, std::numeric_limits<double>::infinity()},
        {"640x480", ScreenArea{{640, 480}, 20}, (640 - 8) / 419.0},
        {"wide and low", ScreenArea{{3840, 300}, 20}, (300 - 20 - 8) / 288.0},
        {"narrow and high", ScreenArea{{420, 2000}, 20}, (420 - 8) / 419.0},
        {"8x8", ScreenArea{{8, 8}, 20}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(form_layout::screenScale(c.screen), c.limit);
    }
}

// The whole rule over screens and fonts: grow for the captions, shrink the font for a small
// screen down to the floor, and never shrink it for nothing.
TEST(FormScale, TheFontShrinksOnlyForAScreenAndNeverBelowTheFloor) {
    enum class Font { Desktop, Smaller, Floor };
    struct Case {
        const char* name;
        QFont desktop;
        RoomModel rooms;
        std::optional<ScreenArea> screen;
        Font font;
        bool fits;
    };
    QFont pixels;
    pixels.setPixelSize(20);
    const QFont points(QStringLiteral("Sans"), 10);
    const ScreenArea large{{3840, 2160}, 20};
    const ScreenArea small{{440, 310}, 20};
    const Case cases[] = {
        {"captions fit at the table's size", points, {0.5}, large, Font::Desktop, true},
        {"larger captions enlarge the window", points, {1.5}, large, Font::Desktop, true},
        {"no screen, no limit", points, {3.0}, std::nullopt, Font::Desktop, true},
        {"a small screen shrinks the font", points, {1.1}, small, Font::Smaller, true},
        {"in pixels too", pixels, {1.1}, small, Font::Smaller, true},
        {"never below the floor", points, {2.0}, ScreenArea{{480, 272}, 20}, Font::Floor, false},
        {"a screen too small for any window",
         points,
         {1.0},
         ScreenArea{{8, 8}, 20},
         Font::Floor,
         false},
        {"an indicator that keeps its height", points, {1.1, 40}, small, Font::Desktop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const form_layout::RoomsAt roomsAt = c.rooms.at(c.desktop);
        const form_layout::Placement placed = form_layout::place(c.desktop, roomsAt, c.screen);

        const double share = fontSize(placed.font) / fontSize(c.desktop);
        EXPECT_EQ(placed.shrunk, c.font != Font::Desktop);
        switch (c.font) {
        case Font::Desktop:
            EXPECT_EQ(placed.font, c.desktop);
            break;
        case Font::Smaller:
            EXPECT_LT(share, 1.0);
            EXPECT_GE(share, form_layout::kSmallestFont - kRounding);
            break;
        case Font::Floor:
            EXPECT_NEAR(share, form_layout::kSmallestFont, kRounding);
            break;
        }
        if (c.desktop.pointSizeF() <= 0) {
            EXPECT_GT(placed.font.pixelSize(), 0);
        }

        // At least the table's size, and every control's room at the chosen font.
        const double needed = form_layout::captionScale(roomsAt(placed.font));
        EXPECT_GE(placed.scale + kRounding, needed);
        EXPECT_GE(placed.scale + kRounding, std::min(1.0, form_layout::screenScale(c.screen)));
        const bool fits = placed.scale <= form_layout::screenScale(c.screen) + kRounding;
        EXPECT_EQ(fits, c.fits) << "scale " << placed.scale;
        if (fits && c.screen) {
            EXPECT_LE(placed.client.width() + 8, c.screen->available.width());
            EXPECT_LE(placed.client.height() + c.screen->titleBar + 8,
                      c.screen->available.height());
        }
        // The client area and the controls all follow the one scale.
        EXPECT_EQ(placed.client, QSize(twipsToPixels(form_layout::kClientWidth, placed.scale),
                                       twipsToPixels(form_layout::kClientHeight, placed.scale)));
        for (std::size_t i = 0; i < kControls.size(); ++i) {
            EXPECT_EQ(placed.controls[i], form_layout::scaledRect(kControls[i], placed.scale));
            EXPECT_GE(placed.controls[i].width() + 1, roomsAt(placed.font)[i].width());
            EXPECT_GE(placed.controls[i].height() + 1, roomsAt(placed.font)[i].height());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Fonts need an application, though no window is made.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
