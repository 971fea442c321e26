// The operator window itself, offscreen, with a recording library in the controller's place.

#include "layout_checks.h"
#include "library_report.h"
#include "main_form_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::MainFormTest;
using testing_support::RecordingLibrary;
using testing_support::ShownBox;

// What assistive technology is told a control is called.
std::string accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // A control without an interface yields a text that matches no caption, so the comparison
    // fails with a readable message instead of a null pointer being used.
    return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : "<none>";
}

// Compared whole with phaseControlsEnabled(), so all four flags have to agree; a single control
// left in the other state fails the test.
const std::vector<bool> kPhaseOn{true, true, true, true};
const std::vector<bool> kPhaseOff{false, false, false, false};

TEST_F(MainFormTest, OpensWithNothingSelectedAndOnlyInitializeAndExitUsable) {
    EXPECT_EQ(form->windowTitle(), "KESTRAVO EXAMPLE");
    for (auto* option : form->findChildren<QRadioButton*>()) {
        EXPECT_FALSE(option->isChecked()) << option->text().toStdString();
        EXPECT_TRUE(option->isEnabled());
    }
    // ElementsAre checks number and order as well as names, so one more enabled button fails here
    // just as a missing one does.
    EXPECT_THAT(enabledButtons(), ElementsAre("InitControllersBtn", "ExitBtn"));
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOff);
    EXPECT_TRUE(find<QLineEdit>("AdvTB")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>("PhTB")->text().isEmpty());

    auto* position = find<QLabel>("PositionLbl");
    EXPECT_TRUE(position->text().isEmpty());
    EXPECT_EQ(position->frameShape(), QFrame::Box);
    EXPECT_EQ(position->frameWidth(), 1);
    for (auto* frame : form->findChildren<QGroupBox*>()) {
        EXPECT_TRUE(frame->title().isEmpty());
    }
    // Equal minimum and maximum sizes are what fixes the size of a Qt window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window can be resized";
    // Opening the window must not touch the controller: the first library call has to wait for a
    // click.
    EXPECT_THAT(library.calls, IsEmpty());
}

TEST_F(MainFormTest, EveryControlShowsItsExactCaption) {
    struct Caption {
        const char* name;
        // The position within a group of controls that share one name; -1 goes with the names that
        // occur once.
        int index;
        const char* text;
    };
    const Caption captions[] = {
        {"ComPortRB", 0, "Com 1"},
        {"ComPortRB", 1, "Com 2"},
        {"ComPortRB", 2, "Com 3"},
        {"ComPortRB", 3, "Com 4"},
        {"DriveTypeRB", 0, "Brush-type motor"},
        {"DriveTypeRB", 1, "SS-Drive motor"},
        {"InitControllersBtn", -1, "Initialize Controllers"},
        {"SetMotorGainsBtn", -1, "Set Motor Gains"},
        {"EnableServoBtn", -1, "Enable Servo"},
        {"Move2000Btn", -1, "Move:  Pos=2000, Vel=100,000, Acc=100"},
        {"Move0Btn", -1, "Move:  Pos=0, Vel=100,000, Acc=100"},
        {"Label1", -1, "Pos:"},
        {"ReadPositionBtn", -1, "Read Position"},
        {"ExitBtn", -1, "Exit"},
        {"AdvLbl", -1, "Adv:"},
        {"PhLbl", -1, "Ph:"},
    };
    for (const Caption& c : captions) {
        QWidget* widget = find(c.name, c.index);
        // QLabel and QAbstractButton have no common base with text(), so the kind is tested first.
        // Whatever is not a label is cast to a button unchecked, so a row added to the table must
        // name one or the other.
        const QString shown = qobject_cast<QLabel*>(widget) != nullptr
                                  ? static_cast<QLabel*>(widget)->text()
                                  : static_cast<QAbstractButton*>(widget)->text();
        EXPECT_EQ(shown.toStdString(), c.text) << c.name << ' ' << c.index;
        // In a Qt caption an ampersand marks the next letter as an access key.
        EXPECT_FALSE(shown.contains(u'&')) << "a caption has an access key";
        EXPECT_EQ(accessibleName(widget), c.text) << c.name << ' ' << c.index;
    }
    // The text boxes carry no caption of their own; their names are those of the labels AdvLbl and
    // PhLbl without the colon.
    EXPECT_EQ(accessibleName(find("AdvTB")), "Adv");
    EXPECT_EQ(accessibleName(find("PhTB")), "Ph");

    // The readout's name has to follow its text. Reading needs a started network, hence the port,
    // the drive type and Initialize before Read Position.
    library.position = -15;
    click("ComPortRB", 0);
    click("DriveTypeRB", 0);
    click("InitControllersBtn");
    click("ReadPositionBtn");
    EXPECT_EQ(accessibleName(find("PositionLbl")), "-15");
}

TEST_F(MainFormTest, TabStopsAtEachOptionGroupOnceAndAtTheUsableButtons) {
    // Only an active window has a focus widget; without this wait focusWidget() could be null and
    // the Tab keys would go nowhere.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Selecting Com 3 moves the group's stop away from its first element, while the drive types
    // stay unselected, so both rules for a group are covered.
    click("ComPortRB", 2);
    // Each option group is one stop, at its selected element or else its first; the arrow keys
    // move within a group. Disabled controls take no focus.
    const std::vector<std::pair<const char*, int>> expected{{"ComPortRB", 2},
                                                            {"DriveTypeRB", 0},
                                                            {"InitControllersBtn", -1},
                                                            {"ExitBtn", -1},
                                                            {"ComPortRB", 2}};
    // Each turn checks the focus and then presses Tab. The first entry checks where the click left
    // the focus, and the last one that Tab wraps round from Exit to the selected port.
    for (const auto& [name, index] : expected) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, find(name, index)) << "expected " << name << ' ' << index << ", got "
                                              << focused->objectName().toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
}

TEST_F(MainFormTest, TheFocusChainFollowsTheTableIncludingDisabledControls) {
    // Every control that takes the focus, in the table's order; after the last comes the first.
    const std::vector<std::string> stops{
        "ComPortRB0",   "ComPortRB1",         "ComPortRB2",       "ComPortRB3",     "DriveTypeRB0",
        "DriveTypeRB1", "InitControllersBtn", "SetMotorGainsBtn", "EnableServoBtn", "Move2000Btn",
        "Move0Btn",     "ReadPositionBtn",    "ExitBtn",          "AdvTB",          "PhTB"};
    std::vector<std::string> chain;
    QWidget* widget = find("ComPortRB", 0);
    // Twice round the chain.
    for (std::size_t i = 0; i < 2 * stops.size(); ++i) {
        // The elements of a group share an object name, so the Index property is appended to tell
        // them apart: ComPortRB with Index 2 becomes ComPortRB2. A control without that property
        // keeps its bare name.
        chain.push_back(widget->objectName().toStdString() +
                        (widget->property("Index").isValid()
                             ? std::to_string(widget->property("Index").toInt())
                             : std::string()));
        // nextInFocusChain() visits disabled widgets too, which the Tab key would pass over, so
        // the buttons not yet usable are seen. The loop moves on at least once and then skips
        // whatever takes no focus. Two rounds of the 15 stops give 30 entries, which also proves
        // that the chain closes on itself.
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus);
    }
    std::vector<std::string> twice = stops;
    twice.insert(twice.end(), stops.begin(), stops.end());
    EXPECT_EQ(chain, twice);
    // Frames and labels keep their places in the order without taking the focus.
    std::vector<int> places;
    for (QWidget* control : form->findChildren<QWidget*>()) {
        // The search also returns widgets that Qt creates inside the controls; only those with a
        // TabIndex are counted.
        if (control->property("TabIndex").isValid()) {
            places.push_back(control->property("TabIndex").toInt());
        }
    }
    std::sort(places.begin(), places.end());
    std::vector<int> all(form_layout::kControls.size());
    std::iota(all.begin(), all.end(), 0);
    // Sorted, the places must be exactly 0 to n-1 for the n controls of the table. A gap or a
    // duplicate shows at once: 0, 1, 1, 3 differs from 0, 1, 2, 3.
    EXPECT_EQ(places, all);
}

TEST_F(MainFormTest, TheDriveTypeOptionsSwitchThePhaseInputsByMouseAndKeyboard) {
    // Option 1 turns the phase inputs on and option 0 turns them off. The values are typed while
    // the inputs are on, and must survive being disabled.
    click("DriveTypeRB", 1);
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOn);
    type("AdvTB", "14.5");
    type("PhTB", "9");

    click("DriveTypeRB", 0);
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOff);
    EXPECT_EQ(find<QLineEdit>("AdvTB")->text(), "14.5");
    EXPECT_EQ(find<QLineEdit>("PhTB")->text(), "9");

    // Clicking the option that is already selected must not switch the inputs back on.
    click("DriveTypeRB", 0);
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOff);

    // The arrow key moves the selection within the group, as a click would.
    QTest::keyClick(find("DriveTypeRB", 0), Qt::Key_Down);
    EXPECT_TRUE(find<QRadioButton>("DriveTypeRB", 1)->isChecked());
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOn);
    QTest::keyClick(find("DriveTypeRB", 1), Qt::Key_Up);
    EXPECT_TRUE(find<QRadioButton>("DriveTypeRB", 0)->isChecked());
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOff);

    // Choosing a drive type is a matter of the window alone: it neither enables a sequence step
    // nor reaches the library.
    EXPECT_THAT(enabledButtons(), ElementsAre("InitControllersBtn", "ExitBtn"));
    EXPECT_THAT(library.calls, IsEmpty());
}

TEST_F(MainFormTest, AComPortClickChangesOnlyTheSelection) {
    click("ComPortRB", 2);
    click("ComPortRB", 1);
    EXPECT_TRUE(find<QRadioButton>("ComPortRB", 1)->isChecked());
    EXPECT_FALSE(find<QRadioButton>("ComPortRB", 2)->isChecked());
    EXPECT_THAT(enabledButtons(), ElementsAre("InitControllersBtn", "ExitBtn"));
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOff);
    EXPECT_THAT(library.calls, IsEmpty());
}

TEST_F(MainFormTest, MessagesAreModalWithTheProgramTitleOkOnlyAndNoIcon) {
    // With no port selected, Initialize is refused before any library call, which makes it the
    // shortest way to a message box.
    click("InitControllersBtn");
    ASSERT_EQ(boxes.shown.size(), 1U);
    const ShownBox& box = boxes.shown.front();
    // The title of the boxes is not the caption of the window, which is written differently.
    EXPECT_EQ(box.title, "KestravoExample");
    EXPECT_EQ(box.text, "Please select a Com port.");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_TRUE(box.onlyOk) << box.buttonCount << " buttons";
    EXPECT_THAT(enabledButtons(), ElementsAre("InitControllersBtn", "ExitBtn"));
    EXPECT_THAT(library.calls, IsEmpty());
}

TEST_F(MainFormTest, ExitShutsTheNetworkDownOnceAndClosesTheWindow) {
    click("ExitBtn");
    EXPECT_FALSE(form->isVisible());
    // The window is already closed by Exit; closing it again must not add a second NmcShutdown to
    // the calls.
    form->close();
    EXPECT_THAT(library.calls, ElementsAre("NmcShutdown"));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(MainFormTest, ClosingTheWindowShutsTheNetworkDownOnceWhateverTheStage) {
    click("ComPortRB", 0);
    click("DriveTypeRB", 0);
    click("InitControllersBtn");
    click("SetMotorGainsBtn");
    // Drops the calls of the start-up and the gains, so that what remains comes from closing
    // alone.
    library.calls.clear();
    // close() returns true only when the window accepts it, so a stage that held the window open
    // would fail here.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    form->close();
    EXPECT_THAT(library.calls, ElementsAre("NmcShutdown"));
}

TEST_F(MainFormTest, EveryCaptionAndTheWidestPositionFitAtTheFontInUse) {
    testing_support::expectEveryCaptionFits(form.get());
    // The readout stands above Label1, which reaches under it.
    const auto siblings = find("Frame2")->children();
    // Qt paints siblings in the order of children(), later ones on top. The readout must therefore
    // come after Label1, or the label would cover part of it.
    EXPECT_GT(siblings.indexOf(find("PositionLbl")), siblings.indexOf(find("Label1")));
}

TEST_F(MainFormTest, TheLayoutKeepsItsProportionsAndOnlyGrowsForLargerFonts) {
    const QFont original = QApplication::font();
    struct FontCase {
        int pixelSize;
        bool exactSize;
    };
    // The small font needs no more room than the original layout, so exact sizes are expected; the
    // large one forces the window to grow, so only proportions are.
    for (const FontCase& c : {FontCase{6, true}, FontCase{24, false}}) {
        SCOPED_TRACE(c.pixelSize);
        QFont font = original;
        font.setPixelSize(c.pixelSize);
        QApplication::setFont(font);
        // The window is opened after the font is set, so that its layout is worked out for that
        // font.
        open();
        if (c.exactSize) {
            // 6285 by 4320 twips at 15 twips a pixel.
            EXPECT_EQ(form->size(), QSize(419, 288));
            EXPECT_EQ(find("ExitBtn")->geometry(), QRect(152, 216, 257, 57));
        } else {
            EXPECT_GT(form->width(), 419);
            // The scale is taken from the width and then applied to everything else. A window 838
            // wide gives 2, so the height should be 576, the Exit button 514 wide and the Read
            // Position button at x = 26, each within its tolerance.
            const double scale = form->width() / 419.0;
            EXPECT_NEAR(form->height(), 288 * scale, 1.0);
            // Its edges are rounded, and the scale read from the window's width is itself rounded.
            EXPECT_NEAR(find("ExitBtn")->width(), 257 * scale, 1.5);
            EXPECT_NEAR(find("ReadPositionBtn")->x(), 13 * scale, 1.0);
        }
        testing_support::expectEveryCaptionFits(form.get());
    }
    // The application's font is shared by the whole process and would otherwise carry over into
    // the tests that follow.
    QApplication::setFont(original);
}

// The operator reads first what happened in plain words, then what to do about it and how to try
// the panel without a controller; the names and the loader's words come last, for support.
TEST_F(MainFormTest, ALibraryThatCannotBeBoundIsReportedInPlainWordsAndEndsTheProgram) {
    struct Case {
        const char* name;
        std::string library;
        const char* firstLine;
        // Whether the details must say where the library was looked for. That holds for the two
        // cases where loading fails, but not where the library loads and merely lacks a function.
        bool searched;
        // What the remedy says (library_report_test holds the remedy of every case).
        std::vector<std::string> remedy;
    };
    const Case cases[] = {
        {"no library",
         "libnmclib-not-here.so",
         "The controller library is not installed, so the panel cannot reach the controller and "
         "will now close.",
         true,
         {"/usr/local/lib", "ldconfig", "LD_LIBRARY_PATH"}},
        // Bound at once when it is loaded, so refused there, before any call reaches it.
        {"needs a function that nothing provides",
         UNRESOLVED_LIBRARY,
         "The controller library is installed, but a library or function that it needs is "
         "missing, so the panel cannot load it and will now close.",
         true,
         {"the details below name the library or function that is missing", "ldd -r"}},
        {"no NmcInit in it",
         std::string(PARTIAL_LIBRARY_PREFIX) + "NmcInit" + LIBRARY_SUFFIX,
         "The controller library that is installed lacks a function that the panel needs, so the "
         "panel will now close.",
         false,
         {"that provides the function named in the details below"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one recorder, so the boxes of the case before are dropped; the check for
        // exactly one box would otherwise fail from the second case on.
        boxes.shown.clear();
        nmc::RuntimeLibrary runtime(c.library);
        form = std::make_unique<MainForm>(runtime);
        // The spy counts only signals emitted after it is made, so it has to exist before the
        // clicks.
        QSignalSpy failures(form.get(), &MainForm::controllerFailed);
        form->show();
        click("ComPortRB", 1);
        click("DriveTypeRB", 0);
        click("InitControllersBtn");

        ASSERT_EQ(boxes.shown.size(), 1U);
        const ShownBox& box = boxes.shown.front();
        EXPECT_EQ(box.title, "KestravoExample");
        EXPECT_TRUE(box.onlyOk);
        // Blank lines separate the paragraphs: what happened, the remedy, the simulated
        // controller, the details. The count is asserted because the checks below index all four.
        const QStringList paragraphs = box.text.split(QStringLiteral("\n\n"));
        ASSERT_EQ(paragraphs.size(), 4) << box.text.toStdString();
        EXPECT_EQ(paragraphs[0].toStdString(), c.firstLine);
        EXPECT_FALSE(paragraphs[0].contains(u'\n'));
        // The remedy of the case, naming the library.
        const std::string remedy = paragraphs[1].toStdString();
        // Only the file name is looked for, since a case may give a full path: a library in
        // /some/dir/x.so is expected as x.so.
        EXPECT_THAT(
            remedy,
            HasSubstr(QFileInfo(QString::fromStdString(c.library)).fileName().toStdString()));
        for (const std::string& part : c.remedy) {
            EXPECT_THAT(remedy, HasSubstr(part));
        }
        EXPECT_THAT(paragraphs[2].toStdString(),
                    HasSubstr("start \"Kestravo Example (simulated controller)\" from the "
                              "applications menu (the program kestravo-example-simulated)."));
        const std::string details = paragraphs[3].toStdString();
        EXPECT_THAT(details, ::testing::StartsWith(
                                 "Details: \"" + nmc::dynamic_library::isolated(c.library) + "\""));
        // NmcInit is the first function that Initialize calls, so it is the one named even when
        // the library as a whole could not be loaded.
        EXPECT_THAT(details, HasSubstr("\"NmcInit\""));
        // The loader's own words, as the binding gives them for the same call.
        try {
            // Repeats the window's call with the same arguments on a fresh binding, COM2 being the
            // port of option 1, to obtain the error the window received. Should the call return,
            // the case is reported as failed.
            nmc::RuntimeLibrary(c.library).NmcInit("COM2:", 19200);
            ADD_FAILURE() << "NmcInit did not fail";
        } catch (const nmc::BindError& error) {
            EXPECT_THAT(details, HasSubstr(": " + error.reason() + "."));
            // Compares presence with the flag of the case, so a search path that appears where
            // none was searched fails just as a missing one does.
            EXPECT_EQ(details.find("It was looked for in " + searchDescription(error.searched())) !=
                          std::string::npos,
                      c.searched);
        }
        // The failure is signalled once, and the window closes without a further click.
        EXPECT_EQ(failures.count(), 1);
        EXPECT_FALSE(form->isVisible()) << "the window stayed open after the report";
    }
}

TEST_F(MainFormTest, WithoutStartUpAMissingLibraryShowsAtClosingAndTheWindowStillCloses) {
    // Making the binding does not fail yet; the missing library shows only when a function is
    // called.
    nmc::RuntimeLibrary missing("libnmclib-not-here.so");
    form = std::make_unique<MainForm>(missing);
    QSignalSpy failures(form.get(), &MainForm::controllerFailed);
    form->show();
    click("ExitBtn");

    ASSERT_EQ(boxes.shown.size(), 1U);
    // Nothing was initialized, so NmcShutdown is the first call to need the library and the one
    // that the report names.
    EXPECT_THAT(boxes.texts().front(), ::testing::HasSubstr("NmcShutdown"));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, TheWholeSequenceMovesThroughItsStages) {
    using Stage = std::vector<std::string>;
    // The buttons usable at each stage, in the order in which enabledButtons() lists them. Exit is
    // in all of them, and Read Position in each one after the start-up.
    const Stage windowOpen{"InitControllersBtn", "ExitBtn"};
    const Stage networkStarted{"SetMotorGainsBtn", "ReadPositionBtn", "ExitBtn"};
    const Stage gainsLoaded{"EnableServoBtn", "ReadPositionBtn", "ExitBtn"};
    const Stage servoEnabled{"Move2000Btn", "Move0Btn", "ReadPositionBtn", "ExitBtn"};

    // Refused for want of a port: the stage stays the same, and the expected calls below contain
    // nothing for this click.
    click("InitControllersBtn");
    EXPECT_EQ(enabledButtons(), windowOpen);
    click("ComPortRB", 1);
    click("DriveTypeRB", 1);
    click("InitControllersBtn");
    EXPECT_EQ(enabledButtons(), networkStarted);

    library.position = 1234;
    click("ReadPositionBtn");
    EXPECT_EQ(find<QLabel>("PositionLbl")->text(), "1234");

    click("SetMotorGainsBtn");
    EXPECT_EQ(enabledButtons(), gainsLoaded);
    // An Adv of 16 is out of range, so Enable Servo leaves the stage unchanged. The refusal comes
    // after the motor was told to stop, which is why ServoStopMotor 1 1 stands twice in the
    // expected calls: once for this attempt and once for the one that succeeds.
    type("AdvTB", "16");
    type("PhTB", "9");
    click("EnableServoBtn");
    EXPECT_EQ(enabledButtons(), gainsLoaded);
    // The accepted value has a fraction, and reaches the library as 14 in ServoSetPhase 1 14 9.
    type("AdvTB", "14.5");
    click("EnableServoBtn");
    EXPECT_EQ(enabledButtons(), servoEnabled);

    click("Move2000Btn");
    // The readout changes only on Read Position, so after a move it still shows the last position
    // read.
    EXPECT_EQ(find<QLabel>("PositionLbl")->text(), "1234") << "a move changed the readout";
    // The smallest 32-bit int, written as a difference because 2147483648 alone does not fit an
    // int. The readout must show its sign and all ten digits.
    library.position = -2147483647 - 1;
    click("ReadPositionBtn");
    EXPECT_EQ(find<QLabel>("PositionLbl")->text(), "-2147483648");
    click("Move0Btn");
    EXPECT_EQ(enabledButtons(), servoEnabled);
    EXPECT_EQ(phaseControlsEnabled(), kPhaseOn);
    click("ExitBtn");

    EXPECT_THAT(boxes.texts(),
                ElementsAre(nmc::message::kSelectComPort, nmc::message::kAdvOutOfRange));
    // The full list fixes order as well as arguments. Each Read Position gives NmcReadStatus
    // followed by ServoGetPos, and the two moves differ only in their target, 2000 or 0.
    EXPECT_THAT(library.calls,
                ElementsAre("NmcInit COM2: 19200", "NmcGetModType 1", "NmcReadStatus 1 1",
                            "ServoGetPos 1", "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120",
                            "ServoStopMotor 1 1", "ServoStopMotor 1 1", "ServoSetPhase 1 14 9",
                            "ServoStopMotor 1 5", "ServoLoadTraj 1 151 2000 100000 100 0",
                            "NmcReadStatus 1 1", "ServoGetPos 1",
                            "ServoLoadTraj 1 151 0 100000 100 0", "NmcShutdown"));
}

TEST_F(MainFormTest, AModuleOfAnotherTypeLeavesTheWindowAsItWas) {
    // The library reports a module type that the panel does not accept, so the start-up ends in a
    // message and the window stays at its first stage.
    library.moduleType = 2;
    click("ComPortRB", 0);
    click("DriveTypeRB", 0);
    click("InitControllersBtn");
    EXPECT_THAT(boxes.texts(), ElementsAre(nmc::message::kNotServoBoard));
    EXPECT_THAT(enabledButtons(), ElementsAre("InitControllersBtn", "ExitBtn"));
}

TEST_F(MainFormTest, SetUpFollowsTheDriveTypeFoundAtStartUpNotTheOptionSelectedNow) {
    struct Case {
        int startedWith;
        int switchedTo;
        const char* gains;
        std::vector<std::string> enableCalls;
    };
    // The type at start-up decides two things: the last argument of ServoSetGain, 120 for type 1
    // and 0 for type 0, and whether ServoSetPhase is sent at all.
    const Case cases[] = {
        {1,
         0,
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120",
         {"ServoStopMotor 1 1", "ServoSetPhase 1 3 4", "ServoStopMotor 1 5"}},
        {0,
         1,
         "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0",
         {"ServoStopMotor 1 1", "ServoStopMotor 1 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startedWith);
        library.calls.clear();
        open();
        click("ComPortRB", 3);
        // Type 1 is chosen first in both cases, because the phase inputs are enabled only under
        // it; the type to start with is chosen after the typing.
        click("DriveTypeRB", 1);
        type("AdvTB", "3");
        type("PhTB", "4");
        click("DriveTypeRB", c.startedWith);
        click("InitControllersBtn");
        click("DriveTypeRB", c.switchedTo);
        // The inputs follow the option selected now, while the calls checked below follow the type
        // at start-up. The two disagree on purpose here.
        EXPECT_EQ(phaseControlsEnabled(), c.switchedTo == 1 ? kPhaseOn : kPhaseOff);
        // Leaves only the calls of the gains and of Enable Servo to be compared.
        library.calls.clear();

        click("SetMotorGainsBtn");
        click("EnableServoBtn");

        std::vector<std::string> expected{c.gains};
        expected.insert(expected.end(), c.enableCalls.begin(), c.enableCalls.end());
        EXPECT_EQ(library.calls, expected);
        EXPECT_THAT(boxes.shown, IsEmpty());
    }
}

// Return held down on a sequence button presses it once: the auto-repeated presses that follow,
// which reach whichever control the focus has moved on to, press nothing (a held Return would
// otherwise walk Initialize, Set Motor Gains and Enable Servo, or send a move again). Each step
// held so adds exactly the calls of one click of it.
TEST_F(MainFormTest, AHeldReturnPressesEachStepOnce) {
    // The steps before the held button, in the sequence's order.
    const std::vector<std::function<void()>> steps{
        [this] {
            click("ComPortRB", 1);
            click("DriveTypeRB", 1);
        },
        [this] { click("InitControllersBtn"); },
        [this] {
            click("SetMotorGainsBtn");
            type("AdvTB", "14.5");
            type("PhTB", "9");
        },
        [this] { click("EnableServoBtn"); },
    };
    struct Case {
        const char* button;
        std::size_t stepsBefore;
    };
    const Case cases[] = {{"InitControllersBtn", 1}, {"SetMotorGainsBtn", 2},
                          {"EnableServoBtn", 3},     {"Move2000Btn", 4},
                          {"Move0Btn", 4},           {"ReadPositionBtn", 4}};
    // The calls that pressing BUTTON, after the steps before it in a fresh window, adds.
    const auto callsOf = [&](const Case& c, const std::function<void(QPushButton&)>& press) {
        // A fresh window for each run makes the clicked and the held run start from the same
        // stage.
        open();
        for (std::size_t i = 0; i < c.stepsBefore; ++i) {
            steps[i]();
        }
        library.calls.clear();
        auto* button = find<QPushButton>(c.button);
        EXPECT_TRUE(button->isEnabled());
        press(*button);
        // Returned as a copy, so the next run can clear the recorded calls without changing this
        // result.
        return library.calls;
    };
    const auto send = [](QEvent::Type type, bool autoRepeat) {
        // The focus is looked up again for every event. If the first press disables its button and
        // the focus moves on, the repeats reach the next control, as they would from a real
        // keyboard. The assertion leaves only this lambda, not the test.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QApplication::sendEvent(focused, &key);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::vector<std::string> once =
            callsOf(c, [this](QPushButton& button) { click(&button); });
        // Without this check, a button that did nothing in either run would pass, as two empty
        // lists are equal.
        ASSERT_FALSE(once.empty());
        const std::vector<std::string> held = callsOf(c, [&](QPushButton& button) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            // The key events go to the focus widget, so the button under test must hold the focus
            // before the first press.
            button.setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), &button);
            // A key held down: one press, then pairs of release and press marked as repeats, as
            // the display server sends them, then the release.
            send(QEvent::KeyPress, false);
            // Four repeats are more than the steps that remain after Initialize, so a window that
            // acted on them would walk on through the sequence and add calls.
            for (int repeat = 0; repeat < 4; ++repeat) {
                send(QEvent::KeyRelease, true);
                send(QEvent::KeyPress, true);
            }
            send(QEvent::KeyRelease, false);
        });
        EXPECT_EQ(held, once);
    }
    // A repeat that pressed a step too early, or with inputs out of range, could also show itself
    // as a message, so none may have appeared.
    EXPECT_THAT(boxes.shown, IsEmpty());
}

} // namespace
