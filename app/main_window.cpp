#include "main_window.h"

#include "form_controls.h"
#include "form_scale.h"
#include "library_report.h"
#include "message_box.h"
#include "window_icon.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The report of a failure other than the library's, which also ends the program.
std::string withClosingNotice(std::string_view reason) {
    return std::string(reason) + "\n\nThe program will now close.";
}

// The operator's own acts, which a library call in progress holds up; paint, the window manager's
// and the system's messages, timers and the like are not among them.
bool isOperatorInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MainForm::MainForm(nmc::ControllerLibrary& library, Controller controller, QWidget* parent)
    : QWidget(parent), m_library(library), m_controller(controller) {
    setWindowTitle(controller == Controller::Simulated
                       ? QStringLiteral("KESTRAVO EXAMPLE (simulated controller)")
                       : QStringLiteral("KESTRAVO EXAMPLE"));
    // The window's size is fixed, so it offers no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Also the icon of the window's message boxes, which take their parent's.
    setPanelIcon(*this);
    createControls();
    applyLayout();
    connectHandlers();
    Form_Load();
    // Every window of the program, message boxes included: the filter is asked for each event.
    QCoreApplication::instance()->installEventFilter(this);
}

// A control of the layout table, by name and index. The table and the code that names its controls
// must agree, so a control that is missing or of another kind stops the program at start-up.
template <typename Widget> Widget* MainForm::control(std::string_view name, int index) const {
    const std::size_t i = form_layout::indexOf(name, index);
    if (i < m_controls.size()) {
        if (auto* widget = qobject_cast<Widget*>(m_controls[i])) {
            return widget;
        }
    }
    qFatal("MainForm: the layout table has no control %.*s (index %d) of the expected kind",
           static_cast<int>(name.size()), name.data(), index);
}

void MainForm::createControls() {
    QWidget* focusBefore = nullptr;
    for (std::size_t tab = 0; tab < form_layout::kControls.size(); ++tab) {
        const auto& spec = form_layout::kControls[tab];
        QWidget* container = spec.container.empty() ? this : control<QWidget>(spec.container);
        QWidget* widget = form_layout::makeControl(spec, container);
        widget->setObjectName(toQString(spec.name));
        widget->setProperty("TabIndex", static_cast<int>(tab));
        if (spec.index >= 0) {
            widget->setProperty("Index", spec.index);
        }
        m_controls[tab] = widget;
        // Frames and labels hold their places in the table but never take the focus.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (focusBefore != nullptr) {
                setTabOrder(focusBefore, widget);
            }
            focusBefore = widget;
        }
    }

    InitControllersBtn = control<QPushButton>("InitControllersBtn");
    SetMotorGainsBtn = control<QPushButton>("SetMotorGainsBtn");
    EnableServoBtn = control<QPushButton>("EnableServoBtn");
    Move2000Btn = control<QPushButton>("Move2000Btn");
    Move0Btn = control<QPushButton>("Move0Btn");
    PositionLbl = control<QLabel>("PositionLbl");
    ReadPositionBtn = control<QPushButton>("ReadPositionBtn");
    ExitBtn = control<QPushButton>("ExitBtn");
    AdvLbl = control<QLabel>("AdvLbl");
    AdvTB = control<QLineEdit>("AdvTB");
    PhLbl = control<QLabel>("PhLbl");
    PhTB = control<QLineEdit>("PhTB");
    AdvTB->setAccessibleName(QStringLiteral("Adv"));
    PhTB->setAccessibleName(QStringLiteral("Ph"));

    m_comPorts = makeGroup("ComPortRB");
    m_driveTypes = makeGroup("DriveTypeRB");
}

// The elements of an indexed option group form one exclusive group whose ids are their indexes.
QButtonGroup* MainForm::makeGroup(std::string_view name) {
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const auto& spec = form_layout::kControls[i];
        if (spec.name == name) {
            group->addButton(control<QRadioButton>(name, spec.index), spec.index);
        }
    }
    return group;
}

// The room that every control needs for its caption, and the readout for the widest position
// text, at the font in use.
form_layout::Rooms MainForm::captionRooms() const {
    form_layout::Rooms rooms;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        rooms[i] = form_layout::captionRoom(form_layout::kControls[i].kind, m_controls[i]);
    }
    return rooms;
}

// The layout rules at the fonts that they try, measured on the controls themselves. Each layout
// starts again from the desktop's font, for the screen the window is on (or opens on).
void MainForm::applyLayout() {
    const QScreen* display = windowHandle() != nullptr ? windowHandle()->screen() : screen();
    m_laidOutFor = display;
    std::optional<form_layout::ScreenArea> area;
    if (display != nullptr) {
        area =
            form_layout::ScreenArea{display->availableGeometry().size(),
                                    style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)};
    }

    setFont(QFont());
    const form_layout::Placement placement = form_layout::place(
        font(),
        [this](const QFont& candidate) {
            setFont(candidate);
            return captionRooms();
        },
        area);
    setFont(placement.shrunk ? placement.font : QFont());
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        m_controls[i]->setGeometry(placement.controls[i]);
    }
    // Label1 reaches under the readout; the readout's border must stay whole.
    PositionLbl->raise();
    setFixedSize(placement.client);
}

// The window is laid out first for the screen that it would open on; once it has a window of
// the platform's, for the screen that this window is really on, whenever that changes.
void MainForm::showEvent(QShowEvent* event) {
    QWindow* window = windowHandle();
    if (window != nullptr && !m_followsScreen) {
        m_followsScreen = true;
        connect(window, &QWindow::screenChanged, this, [this] { applyLayout(); });
    }
    if (window != nullptr && window->screen() != m_laidOutFor) {
        applyLayout();
    }
    QWidget::showEvent(event);
}

void MainForm::connectHandlers() {
    connect(m_driveTypes, &QButtonGroup::idClicked, this,
            [this](int id) { DriveTypeRB_Click(static_cast<std::int16_t>(id)); });
    connect(InitControllersBtn, &QPushButton::clicked, this, &MainForm::InitControllersBtn_Click);
    connect(SetMotorGainsBtn, &QPushButton::clicked, this, &MainForm::SetMotorGainsBtn_Click);
    connect(EnableServoBtn, &QPushButton::clicked, this, &MainForm::EnableServoBtn_Click);
    connect(Move2000Btn, &QPushButton::clicked, this, &MainForm::Move2000Btn_Click);
    connect(Move0Btn, &QPushButton::clicked, this, &MainForm::Move0Btn_Click);
    connect(ReadPositionBtn, &QPushButton::clicked, this, &MainForm::ReadPositionBtn_Click);
    connect(ExitBtn, &QPushButton::clicked, this, &MainForm::ExitBtn_Click);
}

void MainForm::Form_Load() {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{SetMotorGainsBtn, EnableServoBtn, Move2000Btn, Move0Btn,
                                         ReadPositionBtn, AdvLbl, AdvTB, PhLbl, PhTB}) {
        widget->setEnabled(false);
    }
    // Clearing a selection needs the group's exclusivity lifted for a moment; setChecked raises
    // no click, so DriveTypeRB_Click does not run here.
    for (QButtonGroup* options : {m_comPorts, m_driveTypes}) {
        options->setExclusive(false);
        for (QAbstractButton* option : options->buttons()) {
            option->setChecked(false);
        }
        options->setExclusive(true);
    }
}

void MainForm::DriveTypeRB_Click(std::int16_t Index) {
    const bool phaseInputs = Index != 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{AdvLbl, AdvTB, PhLbl, PhTB}) {
        widget->setEnabled(phaseInputs);
    }
}

void MainForm::InitControllersBtn_Click() {
    guarded([this] { nmc::InitControllers(*this, m_library, DriveType); });
    handFocus(InitControllersBtn, SetMotorGainsBtn);
}

void MainForm::SetMotorGainsBtn_Click() {
    guarded([this] { nmc::SetMotorGains(*this, m_library, DriveType); });
    handFocus(SetMotorGainsBtn, EnableServoBtn);
}

void MainForm::EnableServoBtn_Click() {
    guarded([this] { nmc::EnableServo(*this, m_library, DriveType); });
    // Not to a Move button: the motor moves only by a deliberate act.
    handFocus(EnableServoBtn, ReadPositionBtn);
}

void MainForm::Move2000Btn_Click() {
    guarded([this] { nmc::Move2000(m_library); });
}

void MainForm::Move0Btn_Click() {
    guarded([this] { nmc::Move0(m_library); });
}

void MainForm::ReadPositionBtn_Click() {
    guarded([this] { nmc::ReadPosition(*this, m_library); });
}

void MainForm::ExitBtn_Click() {
    close();
}

// An accepted step disables its own button, on which the toolkit would move the focus to whatever
// usable control comes next in the tab order; the operator's next Space belongs to the next step.
void MainForm::handFocus(QPushButton* step, QPushButton* nextStep) const {
    if (!step->isEnabled() && nextStep->isEnabled() && !m_closePending && !m_unloaded) {
        nextStep->setFocus(Qt::OtherFocusReason);
    }
}

void MainForm::endBySignal() {
    m_interactive = false;
    if (m_openMessage != nullptr) {
        m_openMessage->close();
    }
    closeWhenIdle();
}

void MainForm::endWithoutDisplay() noexcept {
    m_interactive = false;
    unload();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    if ((m_droppingInput || nmc::LibraryCall::inProgress()) && isOperatorInput(event->type())) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The system's messages are handled while the operator's input that waited is taken and dropped:
// what the system delivers meanwhile (paint, a close from the title bar, the notice of a
// signal) is handled as at any other time.
void MainForm::dropQueuedInput() noexcept {
    m_droppingInput = true;
    // Twice: on Windows the toolkit turns the messages that one pass takes from the queue into
    // its input events, and delivers those at the start of the next pass.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_droppingInput = false;
}

void MainForm::closeEvent(QCloseEvent* event) {
    // A close that comes while a handler runs (from the queue, read when its library call has
    // returned, or delivered during the call by a library that handles messages while it waits,
    // as one on Windows that pumps them or shows a box of its own) waits for the handler: the
    // library is never entered again from inside a call, and the step in progress finishes
    // whole. The window closes once the handler has returned.
    if ((m_handlersRunning > 0 || nmc::LibraryCall::inProgress()) && !m_unloaded) {
        m_closePending = true;
        event->ignore();
        return;
    }
    unload();
    // Closing cannot be refused.
    event->accept();
}

void MainForm::unload() noexcept {
    // The network is shut down once per unload, whatever ends the program.
    if (!m_unloaded) {
        m_unloaded = true;
        std::int16_t Cancel = 0;
        Form_Unload(Cancel);
    }
}

void MainForm::Form_Unload(std::int16_t& /*Cancel*/) {
    if (!m_libraryUsable) {
        return;
    }
    try {
        m_library.NmcShutdown();
    } catch (const nmc::BindError& error) {
        report(libraryReport(error, m_controller == Controller::Simulated));
        emit controllerFailed();
    } catch (const std::exception& error) {
        report(error.what());
        emit controllerFailed();
    } catch (...) {
        report("An unexpected error ended the program.");
        emit controllerFailed();
    }
}

// Runs a handler's work; a library that cannot be bound is reported, and the program then ends
// through the window's unload, which still shuts the network down if the library was loaded.
template <typename Work> void MainForm::guarded(Work&& work) noexcept {
    ++m_handlersRunning;
    try {
        work();
    } catch (const nmc::BindError& error) {
        fail(libraryReport(error, m_controller == Controller::Simulated), !error.libraryMissing());
    } catch (const std::exception& error) {
        fail(withClosingNotice(error.what()), true);
    } catch (...) {
        fail(withClosingNotice("An unexpected error ended the program."), true);
    }
    // The input that the operator made while the handler's library calls held the window waited
    // in the queue; it is dropped before the window reads anything new.
    dropQueuedInput();
    --m_handlersRunning;
    if (m_handlersRunning == 0 && m_closePending) {
        m_closePending = false;
        close();
    }
}

void MainForm::fail(std::string_view text, bool libraryLoaded) noexcept {
    // Marked before the report opens: an unload while it is open (the session's end) must not try
    // to load a library that could not be loaded, nor report that a second time.
    // The failure is announced before the report opens too, since the program may end while the
    // report is open (the session's end) and must still end as a failure.
    m_libraryUsable = libraryLoaded;
    emit controllerFailed();
    report(text);
    // After this report nobody is asked anything more: a later failure goes to standard error.
    m_interactive = false;
    closeWhenIdle();
}

void MainForm::report(std::string_view text) noexcept {
    try {
        // A signal read just before the box would open ends the program without it; the report
        // then goes to standard error, as at any other end where nobody is asked.
        if (m_interactive && openMessage(text)) {
            return;
        }
        std::fprintf(stderr, "kestravo-example: %.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::fflush(stderr);
    } catch (...) {
        // Nothing more can be reported; the program ends all the same.
    }
}

// A handler that is still running (a library call, a message box) finishes first; the window
// closes when it has returned.
void MainForm::closeWhenIdle() {
    if (m_handlersRunning > 0) {
        m_closePending = true;
    } else {
        close();
    }
}

bool MainForm::isSelected(nmc::OptionGroup which, int index) const {
    const QAbstractButton* option = group(which)->button(index);
    return option != nullptr && option->isChecked();
}

std::string MainForm::text(nmc::TextBox box) const {
    return textBox(box)->text().toStdString();
}

void MainForm::setEnabled(nmc::Button which, bool enabled) {
    button(which)->setEnabled(enabled);
}

void MainForm::setPositionCaption(const std::string& caption) {
    PositionLbl->setText(QString::fromStdString(caption));
}

void MainForm::showMessage(std::string_view text) {
    openMessage(text);
}

bool MainForm::openMessage(std::string_view text) {
    if (!m_interactive) {
        // The program is ending; nobody is there to answer.
        return false;
    }
    // Input that waited while a library call held the window must not answer the box.
    dropQueuedInput();
    // What the system delivered meanwhile may have ended the program (a signal that came during
    // the call): no box opens then, as nobody would be asked to answer it before the end.
    if (!m_interactive) {
        return false;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle), toQString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    message_box::reserveTitleRoom(box);
    message_box::fitToScreen(box);
    m_openMessage = &box;
    box.exec();
    m_openMessage = nullptr;
    return true;
}

// The operator's next keys belong to the box that the message named: it takes the focus with its
// text selected, so that typing replaces the value. The focus returns there once the window is
// active again; a box that is disabled by now takes none.
void MainForm::showMessageAbout(nmc::TextBox box, std::string_view text) {
    showMessage(text);
    if (m_interactive && !m_closePending && !m_unloaded) {
        QLineEdit* edit = textBox(box);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

QPushButton* MainForm::button(nmc::Button which) const {
    switch (which) {
    case nmc::Button::InitControllersBtn:
        return InitControllersBtn;
    case nmc::Button::SetMotorGainsBtn:
        return SetMotorGainsBtn;
    case nmc::Button::EnableServoBtn:
        return EnableServoBtn;
    case nmc::Button::Move2000Btn:
        return Move2000Btn;
    case nmc::Button::Move0Btn:
        return Move0Btn;
    case nmc::Button::ReadPositionBtn:
        return ReadPositionBtn;
    }
    return nullptr;
}

QButtonGroup* MainForm::group(nmc::OptionGroup which) const {
    return which == nmc::OptionGroup::ComPortRB ? m_comPorts : m_driveTypes;
}

QLineEdit* MainForm::textBox(nmc::TextBox which) const {
    return which == nmc::TextBox::AdvTB ? AdvTB : PhTB;
}
