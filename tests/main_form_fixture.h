#pragma once

// The operator window offscreen, with a recording library in the controller's place, and a
// watcher that answers its message boxes as an operator would.

#include "layout_checks.h"
#include "main_window.h"
#include "recording_library.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// What a message box showed before the watcher closed it.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttonCount;
    bool onlyOk;
};

// Answers every modal message box as an operator would, by clicking its OK button, and keeps
// what each one showed.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    std::vector<ShownBox> shown;

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const ShownBox& box : shown) {
            all.push_back(box.text.toStdString());
        }
        return all;
    }

    // Instead of clicking OK, does this with the open box (which must then close it somehow).
    std::function<void(QMessageBox&)> instead;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        const auto buttons = box->buttons();
        shown.push_back(
            {box->windowTitle(), box->text(), box->icon(), buttons.size(),
             buttons.size() == 1 && box->standardButton(buttons.front()) == QMessageBox::Ok});
        if (instead) {
            instead(*box);
            return;
        }
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
    }

    QTimer m_timer;
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open() {
        form = std::make_unique<MainForm>(library);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename Widget = QWidget> Widget* find(const char* name, int index = -1) const {
        auto* widget = qobject_cast<Widget*>(findControl(form.get(), name, index));
        EXPECT_NE(widget, nullptr) << name << ' ' << index << " is missing or of another kind";
        return widget;
    }

    // A click where the operator would aim: the middle of a button, the indicator of an option.
    void click(QWidget* widget) const {
        const QPoint at = qobject_cast<QRadioButton*>(widget) != nullptr
                              ? QPoint(8, widget->height() / 2)
                              : widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    void click(const char* name, int index = -1) const { click(find(name, index)); }

    void type(const char* name, const QString& text) const {
        auto* edit = find<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Which of the sequence buttons are enabled, in the window's order.
    std::vector<std::string> enabledButtons() const {
        std::vector<std::string> names;
        for (const char* name : {"InitControllersBtn", "SetMotorGainsBtn", "EnableServoBtn",
                                 "Move2000Btn", "Move0Btn", "ReadPositionBtn", "ExitBtn"}) {
            if (find(name)->isEnabled()) {
                names.emplace_back(name);
            }
        }
        return names;
    }

    std::vector<bool> phaseControlsEnabled() const {
        std::vector<bool> states;
        for (const char* name : {"AdvLbl", "AdvTB", "PhLbl", "PhTB"}) {
            states.push_back(find(name)->isEnabled());
        }
        return states;
    }

    RecordingLibrary library;
    std::unique_ptr<MainForm> form;
    MessageBoxWatcher boxes;
};

} // namespace testing_support
