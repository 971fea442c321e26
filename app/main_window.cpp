#include "main_window.h"

#include "twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>
#include <exception>

namespace {

using form_layout::Kind;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* makeControl(const form_layout::Control& spec, QWidget* parent) {
    const QString caption = toQString(spec.caption);
    switch (spec.kind) {
    case Kind::Frame:
        return new QGroupBox(parent);
    case Kind::OptionButton:
        return new QRadioButton(caption, parent);
    case Kind::PushButton: {
        auto* button = new QPushButton(caption, parent);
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
        const int border = static_cast<const QLabel*>(widget)->frameWidth();
        return {widestPositionWidth(metrics) + 2 * border, metrics.height() + 2 * border};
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

MainForm::MainForm(nmc::ControllerLibrary& library, QWidget* parent)
    : QWidget(parent), m_library(library) {
    setWindowTitle(QStringLiteral("KESTRAVO EXAMPLE"));
    createControls();
    applyLayout();
    connectHandlers();
    Form_Load();
}

template <typename Widget> Widget* MainForm::control(std::string_view name, int index) const {
    for (std::size_t i = 0; i < form_layout::kControls.size(); ++i) {
        const auto& spec = form_layout::kControls[i];
        if (spec.name == name && spec.index == index) {
            return qobject_cast<Widget*>(m_controls[i]);
        }
    }
    return nullptr;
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
            group->addButton(qobject_cast<QRadioButton*>(m_controls[i]), spec.index);
        }
    }
    return group;
}

// The layout keeps the table's proportions and grows by one common factor, never shrinks, just
// enough for every caption, and the widest position text, to fit at the font in use.
void MainForm::applyLayout() {
    double scale = 1.0;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const auto& spec = form_layout::kControls[i];
        const QSize room = captionRoom(spec.kind, m_controls[i]);
        const QSize available(twipsToPixels(spec.width), twipsToPixels(spec.height));
        // One pixel more than needed absorbs the rounding of the scaled edges.
        if (room.width() > available.width()) {
            scale = std::max(scale, (room.width() + 1.0) / available.width());
        }
        if (room.height() > available.height()) {
            scale = std::max(scale, (room.height() + 1.0) / available.height());
        }
    }
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        m_controls[i]->setGeometry(scaledRect(form_layout::kControls[i], scale));
    }
    // Label1 reaches under the readout; the readout's border must stay whole.
    PositionLbl->raise();
    setFixedSize(twipsToPixels(form_layout::kClientWidth, scale),
                 twipsToPixels(form_layout::kClientHeight, scale));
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
}

void MainForm::SetMotorGainsBtn_Click() {
    guarded([this] { nmc::SetMotorGains(*this, m_library, DriveType); });
}

void MainForm::EnableServoBtn_Click() {
    guarded([this] { nmc::EnableServo(*this, m_library, DriveType); });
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

void MainForm::closeEvent(QCloseEvent* event) {
    // Closing cannot be refused, and the network is shut down once per unload.
    if (!m_unloaded) {
        m_unloaded = true;
        std::int16_t Cancel = 0;
        Form_Unload(Cancel);
    }
    event->accept();
}

void MainForm::Form_Unload(std::int16_t& /*Cancel*/) {
    guarded([this] { m_library.NmcShutdown(); });
}

template <typename Work> void MainForm::guarded(Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (...) {
        fail("An unexpected error ended the program.");
    }
}

void MainForm::fail(std::string_view reason) noexcept {
    try {
        showMessage(reason);
    } catch (...) {
        // Nothing more can be reported; the program ends all the same.
    }
    emit controllerFailed();
}

bool MainForm::isSelected(nmc::OptionGroup which, int index) const {
    const QAbstractButton* option = group(which)->button(index);
    return option != nullptr && option->isChecked();
}

std::string MainForm::text(nmc::TextBox box) const {
    const QLineEdit* edit = box == nmc::TextBox::AdvTB ? AdvTB : PhTB;
    return edit->text().toStdString();
}

void MainForm::setEnabled(nmc::Button which, bool enabled) {
    button(which)->setEnabled(enabled);
}

void MainForm::setPositionCaption(const std::string& caption) {
    PositionLbl->setText(QString::fromStdString(caption));
}

void MainForm::showMessage(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle), toQString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
