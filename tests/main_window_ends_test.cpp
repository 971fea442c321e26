// How the window ends the program, and where it puts the keyboard focus along the sequence.

#include "main_form_fixture.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using testing_support::MainFormTest;

class MainFormEndsTest : public MainFormTest {
protected:
    void startUp() {
        click("ComPortRB", 0);
        click("DriveTypeRB", 1);
        click("InitControllersBtn");
    }
};

TEST_F(MainFormEndsTest, EachAcceptedStepHandsTheFocusToTheNextAndARejectedOneKeepsIt) {
    struct Step {
        const char* press;
        const char* adv;
        const char* focusAfter;
    };
    const Step steps[] = {
        {"InitControllersBtn", nullptr, "SetMotorGainsBtn"},
        {"SetMotorGainsBtn", nullptr, "EnableServoBtn"},
        {"EnableServoBtn", "16", "EnableServoBtn"},
        {"EnableServoBtn", "3", "Move2000Btn"},
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    click("ComPortRB", 0);
    click("DriveTypeRB", 1);
    type("PhTB", "2");
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.press) + (step.adv != nullptr ? step.adv : ""));
        if (step.adv != nullptr) {
            type("AdvTB", step.adv);
        }
        QWidget* button = find(step.press);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // The control that has, or after a message box gets back, the window's focus.
        ASSERT_NE(form->focusWidget(), nullptr);
        EXPECT_EQ(form->focusWidget()->objectName().toStdString(), step.focusAfter);
    }
    EXPECT_THAT(boxes.texts(), ElementsAre(nmc::message::kAdvOutOfRange));
}

TEST_F(MainFormEndsTest, ReturnAndEnterPressTheFocusedButton) {
    click("ComPortRB", 0);
    click("DriveTypeRB", 0);
    QTest::keyClick(find("InitControllersBtn"), Qt::Key_Return);
    QTest::keyClick(find("SetMotorGainsBtn"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_THAT(library.calls, ElementsAre("NmcInit COM1: 19200", "NmcGetModType 1",
                                           "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"));
}

TEST_F(MainFormEndsTest, AClickAnywhereInAnOptionsAreaSelectsIt) {
    for (auto* option : form->findChildren<QRadioButton*>()) {
        SCOPED_TRACE(option->text().toStdString());
        QTest::mouseClick(option, Qt::LeftButton, {},
                          QPoint(option->width() - 2, option->height() / 2));
        EXPECT_TRUE(option->isChecked());
    }
}

// A library that lacks an entry point which start-up does not need: the failure is reported, and
// the program ends through the unload, which still shuts the network down.
TEST_F(MainFormEndsTest, AMissingEntryPointAfterStartUpIsReportedThenTheNetworkIsShutDownOnce) {
    QSignalSpy failures(form.get(), &MainForm::controllerFailed);
    library.missing = {"ServoSetGain"};
    startUp();
    click("SetMotorGainsBtn");

    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_THAT(boxes.texts().front(), ::testing::HasSubstr("\"ServoSetGain\""));
    EXPECT_THAT(boxes.texts().front(), EndsWith("The program will now close."));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_FALSE(form->isVisible());
    form->close();
    EXPECT_THAT(library.calls,
                ElementsAre("NmcInit COM1: 19200", "NmcGetModType 1", "NmcShutdown"));
}

TEST_F(MainFormEndsTest, AMissingNmcShutdownAfterAFailureShowsNothingMore) {
    library.missing = {"ServoSetGain", "NmcShutdown"};
    startUp();
    click("SetMotorGainsBtn");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.shown.size(), 1U);
    EXPECT_THAT(library.calls, ElementsAre("NmcInit COM1: 19200", "NmcGetModType 1"));
}

TEST_F(MainFormEndsTest, ALibraryThatCannotBeLoadedIsNotAskedToShutDown) {
    library.missing = {"NmcInit"};
    library.libraryMissing = true;
    click("ComPortRB", 0);
    click("DriveTypeRB", 0);
    click("InitControllersBtn");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.shown.size(), 1U);
    EXPECT_THAT(library.calls, IsEmpty());
}

TEST_F(MainFormEndsTest, ASignalWhileAMessageIsOpenClosesItAndThenShutsTheNetworkDown) {
    boxes.instead = [this](QMessageBox&) { form->endBySignal(); };
    click("InitControllersBtn");
    EXPECT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the message box is still open";
    EXPECT_FALSE(form->isVisible());
    form->endBySignal();
    EXPECT_THAT(library.calls, ElementsAre("NmcShutdown"));
}

TEST_F(MainFormEndsTest, AfterASignalAFailureToShutDownGoesToStandardErrorNotToABox) {
    library.missing = {"NmcShutdown"};
    QSignalSpy failures(form.get(), &MainForm::controllerFailed);
    form->endBySignal();
    EXPECT_FALSE(form->isVisible());
    EXPECT_THAT(boxes.shown, IsEmpty());
    EXPECT_EQ(failures.count(), 1);
}

TEST_F(MainFormEndsTest, ALostDisplayShutsTheNetworkDownOnceWithoutShowingAnything) {
    startUp();
    library.calls.clear();
    form->endWithoutDisplay();
    form->endWithoutDisplay();
    form->close();
    EXPECT_TRUE(form->isUnloaded());
    EXPECT_THAT(library.calls, ElementsAre("NmcShutdown"));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

} // namespace
