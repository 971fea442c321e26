// The window's layout over the fonts and styles that operators use, at the device pixel ratio that
// QT_SCALE_FACTOR gives this run (CTest runs it at 1, 1.25, 1.5 and 2).

#include "layout_checks.h"
#include "main_window.h"
#include "recording_library.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

using Look = std::tuple<const char*, int, const char*>; // font family, point size, style

// Each case is one Look. The fixture keeps no state, because the test body sets up both the
// application and the window itself.
class LayoutTest : public ::testing::TestWithParam<Look> {};

TEST_P(LayoutTest, CaptionsFitAtOneCommonScaleWithoutOverlapsAndTheWindowFitsTheScreen) {
    const auto& [family, points, styleName] = GetParam();
    const QFont original = QApplication::font();
    // Style and font are set before the window is made, so that it is built and measured under the
    // look of the case.
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(styleName)));
    QFont font{QString::fromLatin1(family), points};
    QApplication::setFont(font);
    // Qt silently substitutes another family for a missing one, so the family really resolved is
    // compared; otherwise the case would measure a different font and could still pass.
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << "the font is not installed";

    testing_support::RecordingLibrary library;
    auto form = std::make_unique<MainForm>(library);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    testing_support::expectEveryCaptionFits(form.get());
    testing_support::expectOneCommonScale(form.get());
    testing_support::expectNoOverlapTheTableAvoids(form.get());
    testing_support::expectFitsTheScreen(form.get());
    QApplication::setFont(original);
}

// Two families, four sizes and two styles combine to 16 cases.
INSTANTIATE_TEST_SUITE_P(FontsAndStyles, LayoutTest,
                         ::testing::Combine(::testing::Values("DejaVu Sans", "DejaVu Serif"),
                                            ::testing::Values(8, 9, 12, 16),
                                            ::testing::Values("Fusion", "Windows")),
                         [](const auto& row) {
                             std::string name = std::string(std::get<0>(row.param)) + "_" +
                                                std::to_string(std::get<1>(row.param)) + "pt_" +
                                                std::get<2>(row.param);
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so spaces are replaced: DejaVu Sans, 8 and Fusion give
                             // DejaVu_Sans_8pt_Fusion.
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
