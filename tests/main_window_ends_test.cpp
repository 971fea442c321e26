// How the window ends the program, and where it puts the keyboard focus along the sequence.

#include "main_form_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ::testing::ElementsAre;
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

// The operator's input that reaches the window while a library call holds it waits in the queue;
// when the call returns it is dropped, whatever the control under it has become. Each case posts
// the input to the window, as the system queues it, while the named call is in progress. Input
// made after the call has returned is acted on.
TEST_F(MainFormEndsTest, InputMadeWhileALibraryCallHoldsTheWindowIsDropped) {
    enum class Input { Click, Return, Space };
    struct Case {
        const char* name;
        const char* press;           // the step whose call holds the window
        const char* during;          // the call in progress when the input comes
        Input input;
        const char* target;          // the control clicked, greyed out at that moment
        const char* afterwards;      // clicked once the call has returned
        const char* actedOn;         // that click's first call
    };
    const Case cases[] = {
        {"click on Move: Pos=2000 during Enable Servo", "EnableServoBtn", "ServoStopMotor 1 1",
         Input::Click, "Move2000Btn", "Move2000Btn", "ServoLoadTraj 1 151 2000 100000 100 0"},
        {"click on Move: Pos=0 during Enable Servo", "EnableServoBtn", "ServoStopMotor 1 5",
         Input::Click, "Move0Btn", "Move0Btn", "ServoLoadTraj 1 151 0 100000 100 0"},
        {"click on Set Motor Gains during NmcInit", "InitControllersBtn", "NmcInit COM1: 19200",
         Input::Click, "SetMotorGainsBtn", "SetMotorGainsBtn",
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"},
        {"Return during NmcInit, for Set Motor Gains", "InitControllersBtn",
         "NmcInit COM1: 19200", Input::Return, nullptr, "SetMotorGainsBtn",
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"},
        {"Space during NmcGetModType, for Set Motor Gains", "InitControllersBtn",
         "NmcGetModType 1", Input::Space, nullptr, "SetMotorGainsBtn",
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"},
        {"click on Enable Servo during ServoSetGain", "SetMotorGainsBtn",
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0", Input::Click, "EnableServoBtn",
         "EnableServoBtn", "ServoStopMotor 1 1"},
        {"Return during ServoSetGain, for Enable Servo", "SetMotorGainsBtn",
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0", Input::Return, nullptr, "EnableServoBtn",
         "ServoStopMotor 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        library = {};
        open();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        click("ComPortRB", 0);
        click("DriveTypeRB", 0);
        const std::vector<std::string> steps{"InitControllersBtn", "SetMotorGainsBtn",
                                             "EnableServoBtn"};
        for (const std::string& step : steps) {
            if (step == c.press) {
                break;
            }
            click(step.c_str());
        }
        QWindow* window = form->windowHandle();
        library.during = [&](const std::string& call) {
            if (call != c.during) {
                return;
            }
            if (c.input == Input::Click) {
                QWidget* target = find(c.target);
                EXPECT_FALSE(target->isEnabled()) << "the target is usable during the call";
                const QPointF at = target->mapTo(form.get(), target->rect().center());
                const QPointF global = target->mapToGlobal(target->rect().center());
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QCoreApplication::postEvent(
                        window, new QMouseEvent(type, at, at, global, Qt::LeftButton,
                                                type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                 : Qt::NoButton,
                                                {}));
                }
            } else {
                const int key = c.input == Input::Return ? Qt::Key_Return : Qt::Key_Space;
                const QString text = c.input == Input::Return ? QStringLiteral("\r")
                                                              : QStringLiteral(" ");
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QCoreApplication::postEvent(window, new QKeyEvent(type, key, {}, text));
                }
            }
        };
        const std::size_t before = library.calls.size();
        click(c.press);
        library.during = nullptr;
        // The window reads on, as its event loop does.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const std::vector<std::string> made(library.calls.begin() + static_cast<long>(before),
                                            library.calls.end());
        EXPECT_THAT(made, ::testing::Contains(c.during)) << "the call was not made";
        EXPECT_THAT(made, ::testing::Not(::testing::Contains(c.actedOn)))
            << "input made during the call was acted on";

        if (!find(c.afterwards)->isEnabled()) {
            ADD_FAILURE() << c.afterwards << " is not usable after the call";
            continue;
        }
        library.calls.clear();
        click(c.afterwards);
        EXPECT_THAT(library.calls, ::testing::Contains(c.actedOn))
            << "a click after the call was not acted on";
    }
}

// The focus after each press: on the next step's button, after a range message in the box to
// correct, and after Enable Servo on Read Position rather than on a Move button.
TEST_F(MainFormEndsTest, EachAcceptedStepHandsTheFocusOnButNeverToAMove) {
    struct Step {
        const char* press;
        const char* adv;
        const char* focusAfter;
    };
    const Step steps[] = {
        {"InitControllersBtn", nullptr, "SetMotorGainsBtn"},
        {"SetMotorGainsBtn", nullptr, "EnableServoBtn"},
        {"EnableServoBtn", "16", "AdvTB"},
        {"EnableServoBtn", "3", "ReadPositionBtn"},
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

    // A stray Space or Return there reads the position and moves nothing.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        library.calls.clear();
        library.position = key == Qt::Key_Space ? 17 : 18;
        QTest::keyClick(form->windowHandle(), key);
        EXPECT_THAT(library.calls, ElementsAre("NmcReadStatus 1 1", "ServoGetPos 1"));
        EXPECT_EQ(find<QLabel>("PositionLbl")->text(), QString::number(library.position));
        EXPECT_EQ(form->focusWidget(), find("ReadPositionBtn"));
    }
}

// After a range message the operator types the corrected value at once: the box that the
// message names has the focus and its whole text is selected, so the keys replace it.
TEST_F(MainFormEndsTest, ARangeMessageLeavesTheNamedBoxReadyForTheCorrectedValue) {
    struct Case {
        const char* name;
        const char* adv;
        const char* ph;
        std::string_view message;
        const char* box;
        const char* corrected;
        const char* phaseCall;
    };
    const Case cases[] = {
        {"Adv", "16", "9", nmc::message::kAdvOutOfRange, "AdvTB", "14.5", "ServoSetPhase 1 14 9"},
        {"Ph", "3", "12", nmc::message::kPhOutOfRange, "PhTB", "4", "ServoSetPhase 1 3 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        boxes.shown.clear();
        startUp();
        click("SetMotorGainsBtn");
        type("AdvTB", c.adv);
        type("PhTB", c.ph);
        library.calls.clear();
        QWidget* enable = find("EnableServoBtn");
        enable->setFocus();
        QTest::keyClick(enable, Qt::Key_Space);
        EXPECT_THAT(boxes.texts(), ElementsAre(c.message));

        // The window's focus is the box; it has the keyboard once the window is active again,
        // which the window manager does when the message box is gone (offscreen, the test does).
        auto* box = find<QLineEdit>(c.box);
        ASSERT_NE(form->focusWidget(), nullptr);
        EXPECT_EQ(form->focusWidget()->objectName().toStdString(), c.box);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->selectedText(), box->text());
        EXPECT_FALSE(box->text().isEmpty());
        // Typed as the operator types: into the window, which hands the keys to its focus.
        for (const char key : std::string_view(c.corrected)) {
            QTest::keyClick(form->windowHandle(), key);
        }
        EXPECT_EQ(box->text(), c.corrected);

        click("EnableServoBtn");
        EXPECT_THAT(library.calls, ElementsAre("ServoStopMotor 1 1", "ServoStopMotor 1 1",
                                               c.phaseCall, "ServoStopMotor 1 5"));
        EXPECT_EQ(boxes.shown.size(), 1U);
    }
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
    EXPECT_THAT(boxes.texts().front(), ::testing::StartsWith("The controller library that is "
                                                             "installed lacks a function"));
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

// An end from outside while the report of a library that cannot be used is still open: a signal
// (which closes the box) or the session's end (which unloads the window at once, the box still
// open, before the process is ended). The library is not loaded again for NmcShutdown, nothing
// more is reported, and a library that was loaded is shut down once. The failure has been
// announced by then, so that an end while the report is open is still a failure.
TEST_F(MainFormEndsTest, AnEndWhileTheLibraryReportIsOpenLoadsNothingAgain) {
    struct Case {
        const char* name;
        bool libraryMissing;
        bool bySignal;
        std::vector<std::string> calls;
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases{
        {"library that cannot be loaded, signal", true, true, {}, {"NmcInit"}},
        {"library that cannot be loaded, session's end", true, false, {}, {"NmcInit"}},
        {"missing entry point, signal",
         false,
         true,
         {"NmcInit COM1: 19200", "NmcShutdown"},
         {"NmcGetModType"}},
        {"missing entry point, session's end",
         false,
         false,
         {"NmcInit COM1: 19200", "NmcShutdown"},
         {"NmcGetModType"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        library = {};
        library.libraryMissing = c.libraryMissing;
        library.missing = {c.libraryMissing ? "NmcInit" : "NmcGetModType"};
        if (c.libraryMissing) {
            library.missing.insert("NmcShutdown");
        }
        boxes.shown.clear();
        const QSignalSpy* spy = nullptr;
        qsizetype failuresWhileOpen = -1;
        boxes.instead = [this, &c, &spy, &failuresWhileOpen](QMessageBox& box) {
            failuresWhileOpen = spy->count();
            if (c.bySignal) {
                form->endBySignal();
            } else {
                form->endWithoutDisplay();
                box.close();
            }
        };
        open();
        QSignalSpy failures(form.get(), &MainForm::controllerFailed);
        spy = &failures;
        startUp();

        EXPECT_EQ(failuresWhileOpen, 1) << "the failure was not announced before its report";
        EXPECT_EQ(boxes.shown.size(), 1U);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the report is still open";
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(library.calls, c.calls);
        EXPECT_EQ(library.refused, c.refused);
        EXPECT_EQ(failures.count(), 1);
    }
}

// Whatever NmcShutdown throws at Exit, a standard exception or anything else, is reported as a
// failure of any other call is, and the program fails; nothing escapes into the event loop.
TEST_F(MainFormEndsTest, AnythingThrownByNmcShutdownAtExitIsReportedAsAFailure) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        const char* reported;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("the line is down"); },
         "the line is down"},
        {"an int", [] { throw 42; }, "An unexpected error ended the program."},
        {"a C string", [] { throw "gone"; }, "An unexpected error ended the program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        library = {};
        boxes.shown.clear();
        open();
        QSignalSpy failures(form.get(), &MainForm::controllerFailed);
        startUp();
        library.during = [&c](const std::string& call) {
            if (call == "NmcShutdown") {
                c.thrower();
            }
        };
        click("ExitBtn");
        library.during = nullptr;
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->isUnloaded());
        EXPECT_EQ(failures.count(), 1);
        EXPECT_THAT(boxes.texts(), ElementsAre(c.reported));
    }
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
