#include "main_window.h"

#include "library_report.h"
#include "twips.h"
#include "window_icon.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace {

using form_layout::Kind;

// The smallest font the window uses, as a share of the desktop's: smaller text is no longer
// read at a glance.
constexpr double kSmallestFont = 0.8;

// The report of a failure other than the library's, which also ends the program.
std::string withClosingNotice(std::string_view reason) {
    return std::string(reason) + "\n\nThe program will now close.";
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A push button that Return and Enter press as Space does, without being any window's default.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// An option button that a click anywhere in its rectangle selects, not only on its indicator and
// caption, as the layout gives each option its own area.
class OptionButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

QWidget* makeControl(const form_layout::Control& spec, QWidget* parent) {
    const QString caption = toQString(spec.caption);
    switch (spec.kind) {
    case Kind::Frame:
        return new QGroupBox(parent);
    case Kind::OptionButton:
        return new OptionButton(caption, parent);
    case Kind::PushButton: {
        auto* button = new PushButton(caption, parent);
        button->setAutoDefault(false);
        return button;
    }
    case Kind::Label:
    case Kind::BorderedLabel: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        if (spec.kind == Kind::BorderedLabel) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setLineWidth(1);
        }
        return label;
    }
    case Kind::TextBox:
        return new QLineEdit(parent);
    }
    return nullptr;
}

// The widest text the position readout can show: a minus sign and ten digits, measured whole
// since the advances of single characters do not add up exactly.
int widestPositionWidth(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString text = QLatin1Char('-') + QString(10, QLatin1Char(digit));
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

// The room, in pixels, that a control needs to show its caption in full at its font.
QSize captionRoom(Kind kind, const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    switch (kind) {
    case Kind::Frame:
        return {};
    case Kind::OptionButton: {
        const int indicator =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, widget);
        return {widget->sizeHint().width(), std::max(metrics.height(), indicator)};
    }
    case Kind::PushButton: {
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        const auto* button = static_cast<const QPushButton*>(widget);
        return {metrics.horizontalAdvance(button->text()) + 2 * (margin + frame),
                metrics.height() + 2 * frame};
    }
    case Kind::Label:
        return widget->sizeHint();
    case Kind::BorderedLabel: {
        // A label with a frame indents its text by half an "x" unless told otherwise.
        const auto* label = static_cast<const QLabel*>(widget);
        const int border = label->frameWidth();
        const int indent = label->indent() >= 0 ? label->indent()
                           : border > 0         ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                                                : 0;
        // The same room again on the right keeps the text clear of the border on both sides.
        return {widestPositionWidth(metrics) + 2 * (border + indent),
                metrics.height() + 2 * border};
    }
    case Kind::TextBox:
        // The text scrolls sideways, so only its height must fit.
        return {0, metrics.height() + 2 * frame};
    }
    return {};
}

QRect scaledRect(const form_layout::Control& spec, double scale) {
    const int left = twipsToPixels(spec.left, scale);
    const int top = twipsToPixels(spec.top, scale);
    // Round the edges, not the sizes, so that the proportions of the table survive scaling.
    return {left, top, twipsToPixels(spec.left + spec.width, scale) - left,
            twipsToPixels(spec.top + spec.height, scale) - top};
}

} // namespace

MainForm::MainForm(nmc::ControllerLibrary& library, Controller controller, QWidget* parent)
    : QWidget(parent), m_library(library) {
    setWindowTitle(controller == Controller::Simulated
                       ? QStringLiteral("KESTRAVO EXAMPLE (simulated controller)")
                       : QStringLiteral("KESTRAVO EXAMPLE"));
    // The window's size is fixed, so it offers no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Also the icon of the window's message boxes, which take their parent's.
    setWindowIcon(panelIcon());
    createControls();
    applyLayout();
    connectHandlers();
    Form_Load();
}

// A control of the layout table, by name and index. The table and the code that names its controls
// must agree, so a control that is missing or of another kind stops the program at start-up.
template <typename Widget> Widget* MainForm::control(std::string_view name, int index) const {
    for (std::size_t i = 0; i < form_layout::kControls.size(); ++i) {
        const auto& spec = form_layout::kControls[i];
        if (spec.name == name && spec.index == index) {
            if (auto* widget = qobject_cast<Widget*>(m_controls[i])) {
                return widget;
            }
            break;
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
        QWidget* widget = makeControl(spec, container);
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

// The scale of the table at which every caption, and the widest position text, fits its control
// at the font in use.
double MainForm::captionScale() const {
    double scale = 0.0;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const auto& spec = form_layout::kControls[i];
        const QSize room = captionRoom(spec.kind, m_controls[i]);
        const QSize available(twipsToPixels(spec.width), twipsToPixels(spec.height));
        // What fits at the table's own size needs no more; what does not gets one pixel more
        // than it needs, which absorbs the rounding of the scaled edges.
        const auto ratio = [](int needed, int given) {
            return needed <= given ? static_cast<double>(needed) / given : (needed + 1.0) / given;
        };
        scale = std::max({scale, ratio(room.width(), available.width()),
                          ratio(room.height(), available.height())});
    }
    return scale;
}

// The largest scale at which the window, with a title bar and borders around it, fits the
// available area of this screen. Without a screen there is no limit; a screen too small for any
// window gives a limit of zero.
double MainForm::screenScale(const QScreen* display) const {
    if (display == nullptr) {
        return std::numeric_limits<double>::infinity();
    }
    const QRect area = display->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    constexpr int kBorders = 8;
    const double across =
        (area.width() - kBorders) / static_cast<double>(twipsToPixels(form_layout::kClientWidth));
    const double down = (area.height() - titleBar - kBorders) /
                        static_cast<double>(twipsToPixels(form_layout::kClientHeight));
    return std::max(0.0, std::min(across, down));
}

// The layout keeps the table's proportions at one common scale: at least the table's own size,
// larger just enough for every caption to fit at the font in use, and no larger than the screen.
// Where the captions would need more than the screen offers, the window's font is made smaller,
// but never below kSmallestFont of the desktop's: where even that does not fit, the window stays
// larger than the screen, since a panel that cannot be read is of no use. Each layout starts
// again from the desktop's font, for the screen the window is on (or opens on).
void MainForm::applyLayout() {
    const QScreen* display = windowHandle() != nullptr ? windowHandle()->screen() : screen();
    m_laidOutFor = display;
    const double limit = screenScale(display);

    setFont(QFont());
    const QFont desktop = font();
    const bool inPoints = desktop.pointSizeF() > 0;
    const double smallest = (inPoints ? desktop.pointSizeF() : desktop.pixelSize()) * kSmallestFont;
    double needed = captionScale();
    double size = inPoints ? desktop.pointSizeF() : desktop.pixelSize();
    bool shrunk = false;
    QFont chosen = desktop;
    for (int attempt = 0; needed > limit && size > smallest && attempt < 10; ++attempt) {
        const double smaller = std::max(smallest, size * limit / needed * 0.98);
        QFont candidate = desktop;
        if (inPoints) {
            candidate.setPointSizeF(smaller);
        } else {
            candidate.setPixelSize(std::max(1, static_cast<int>(std::ceil(smaller))));
        }
        setFont(candidate);
        const double neededNow = captionScale();
        if (neededNow >= needed) {
            // Some control's height does not follow the font (an option's indicator, say): a
            // smaller font buys nothing, so the larger one stays.
            setFont(shrunk ? chosen : QFont());
            break;
        }
        chosen = candidate;
        shrunk = true;
        size = smaller;
        needed = neededNow;
    }
    const double scale = std::max(needed, std::min(1.0, limit));
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        m_controls[i]->setGeometry(scaledRect(form_layout::kControls[i], scale));
    }
    // Label1 reaches under the readout; the readout's border must stay whole.
    PositionLbl->raise();
    setFixedSize(twipsToPixels(form_layout::kClientWidth, scale),
                 twipsToPixels(form_layout::kClientHeight, scale));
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

void MainForm::closeEvent(QCloseEvent* event) {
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
        report(libraryReport(error));
        emit controllerFailed();
    } catch (const std::exception& error) {
        report(error.what());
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
        fail(libraryReport(error), !error.libraryMissing());
    } catch (const std::exception& error) {
        fail(withClosingNotice(error.what()), true);
    } catch (...) {
        fail(withClosingNotice("An unexpected error ended the program."), true);
    }
    --m_handlersRunning;
    if (m_handlersRunning == 0 && m_closePending) {
        m_closePending = false;
        close();
    }
}

void MainForm::fail(std::string_view text, bool libraryLoaded) noexcept {
    // Marked before the report opens: an unload while it is open (the session's end) must not try
    // to load a library that could not be loaded, nor report that a second time.
    m_libraryUsable = libraryLoaded;
    report(text);
    // After this report nobody is asked anything more: a later failure goes to standard error.
    m_interactive = false;
    emit controllerFailed();
    closeWhenIdle();
}

void MainForm::report(std::string_view text) noexcept {
    try {
        if (m_interactive) {
            showMessage(text);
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
    if (!m_interactive) {
        // The program is ending; nobody is there to answer.
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle), toQString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    reserveTitleRoom(box);
    m_openMessage = &box;
    box.exec();
    m_openMessage = nullptr;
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

// A short text makes a box narrower than its title bar needs; the window manager would then cut
// the program's title. Room for the title in bold and for a few title-bar buttons.
void MainForm::reserveTitleRoom(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) * 3 / 2 + buttons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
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
