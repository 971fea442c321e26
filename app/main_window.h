#pragma once

#include "form_layout.h"
#include "form_scale.h"
#include "procedures.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QButtonGroup;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScreen;
class QShowEvent;

// The program's title, shown in the title bar of its message boxes.
inline constexpr auto kProgramTitle = "KestravoExample";

// The controller library that the window drives: the one that the platform's search finds, or
// the simulated controller, which the caption then names so that nobody takes it for a motor.
enum class Controller { Found, Simulated };

// The operator window. Its handlers are named after the control and the event; the six
// procedure buttons hand their work to the controller procedures. No exception leaves a handler.
//
// The operator's input (mouse buttons, keys, the wheel) that reaches the program while a library
// call holds the window, or that waited in the queue while it did, is dropped: a click on a button
// that was greyed out when it was made never acts on what the button has become since.
//
// Every end of the program goes through the window's unload, which shuts the controller network
// down once: Exit, the title bar, a termination signal (endBySignal), a lost display
// (endWithoutDisplay) and a library that cannot be bound, which is reported, signalled by
// controllerFailed() and closes the window.
class MainForm final : public QWidget, private nmc::Panel {
    Q_OBJECT

public:
    explicit MainForm(nmc::ControllerLibrary& library, Controller controller = Controller::Found,
                      QWidget* parent = nullptr);

    // The toolkit's own, beside the procedures' setEnabled(Button, bool) below.
    using QWidget::setEnabled;

    // Ends the program from outside: closes an open message box, lets a running handler finish,
    // then closes the window. Failures from here on go to standard error, not to a message box.
    void endBySignal();
    // Unloads the window at once, without showing anything, for a program that is ending because
    // its display is gone or the desktop session ends. Does nothing if the window was already
    // unloaded.
    void endWithoutDisplay() noexcept;
    bool isUnloaded() const noexcept { return m_unloaded; }

signals:
    // A library call failed and is reported, as soon as its report opens or has gone to standard
    // error; the program ends with a failure status, since nothing further can reach the
    // controller.
    void controllerFailed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void applyLayout();
    form_layout::Rooms captionRooms() const;
    void connectHandlers();

    void Form_Load();
    void DriveTypeRB_Click(std::int16_t Index);
    void InitControllersBtn_Click();
    void SetMotorGainsBtn_Click();
    void EnableServoBtn_Click();
    void Move2000Btn_Click();
    void Move0Btn_Click();
    void ReadPositionBtn_Click();
    void ExitBtn_Click();
    void Form_Unload(std::int16_t& Cancel);

    // Runs a handler's work, turning any failure into the operator's report and the end of the
    // program, so that nothing is thrown into the toolkit's event loop.
    template <typename Work> void guarded(Work&& work) noexcept;
    // Reports the text, which says that the program ends, and ends it.
    void fail(std::string_view text, bool libraryLoaded) noexcept;
    void report(std::string_view text) noexcept;
    // Shows the text in a box and waits for its answer; false if no box opened, as the program is
    // ending by then.
    bool openMessage(std::string_view text);
    void closeWhenIdle();
    void dropQueuedInput() noexcept;
    void unload() noexcept;
    void handFocus(QPushButton* step, QPushButton* nextStep) const;

    // nmc::Panel
    bool isSelected(nmc::OptionGroup which, int index) const override;
    std::string text(nmc::TextBox box) const override;
    void setEnabled(nmc::Button which, bool enabled) override;
    void setPositionCaption(const std::string& caption) override;
    void showMessage(std::string_view text) override;
    void showMessageAbout(nmc::TextBox box, std::string_view text) override;

    template <typename Widget> Widget* control(std::string_view name, int index = -1) const;
    QButtonGroup* makeGroup(std::string_view name);
    QPushButton* button(nmc::Button which) const;
    QButtonGroup* group(nmc::OptionGroup which) const;
    QLineEdit* textBox(nmc::TextBox which) const;

    nmc::ControllerLibrary& m_library;
    Controller m_controller;

    // The drive type found at the last start-up press that got past the port check.
    std::int16_t DriveType = 0;

    QPushButton* InitControllersBtn = nullptr;
    QPushButton* SetMotorGainsBtn = nullptr;
    QPushButton* EnableServoBtn = nullptr;
    QPushButton* Move2000Btn = nullptr;
    QPushButton* Move0Btn = nullptr;
    QLabel* PositionLbl = nullptr;
    QPushButton* ReadPositionBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QLabel* AdvLbl = nullptr;
    QLineEdit* AdvTB = nullptr;
    QLabel* PhLbl = nullptr;
    QLineEdit* PhTB = nullptr;

    // Every control in tab order, as the layout table lists them.
    std::array<QWidget*, form_layout::kControls.size()> m_controls{};
    // The indexed option groups ComPortRB and DriveTypeRB; their ids are the element indexes.
    QButtonGroup* m_comPorts = nullptr;
    QButtonGroup* m_driveTypes = nullptr;

    bool m_unloaded = false;
    // Whether a failure may still be shown in a message box: not once the program is ending.
    bool m_interactive = true;
    // Whether the unload may call the library: not after it was found missing.
    bool m_libraryUsable = true;
    int m_handlersRunning = 0;
    // While set, the operator's input that waited in the queue is taken and thrown away.
    bool m_droppingInput = false;
    bool m_closePending = false;
    QPointer<QMessageBox> m_openMessage;
    // The screen of the last layout, and whether the layout follows the window's screen.
    QPointer<const QScreen> m_laidOutFor;
    bool m_followsScreen = false;
};
