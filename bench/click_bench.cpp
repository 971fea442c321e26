// A click's own cost through the real window, for each of the six procedure buttons, with a
// controller library that does nothing. The window is put back into the state the button needs
// between clicks, outside the measurement.

#include "main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NoOpLibrary final : public nmc::ControllerLibrary {
public:
    std::int32_t NmcInit(std::string_view, std::int32_t) override { return 0; }
    std::uint8_t NmcGetModType(std::uint8_t) override { return 0; }
    void ServoSetGain(std::uint8_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                      std::uint8_t, std::uint8_t, std::int16_t, std::uint8_t,
                      std::uint8_t) override {}
    void ServoStopMotor(std::uint8_t, std::uint8_t) override {}
    void ServoSetPhase(std::uint8_t, std::int16_t, std::int16_t) override {}
    void ServoLoadTraj(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t,
                       std::uint8_t) override {}
    void NmcReadStatus(std::uint8_t, std::uint8_t) override {}
    std::int32_t ServoGetPos(std::uint8_t) override { return -2147483647 - 1; }
    void NmcShutdown() override {}
};

// The window at the last stage of the sequence with "SS-Drive motor", typed Adv and Ph values,
// and every procedure button enabled, so that each can be clicked.
struct Panel {
    NoOpLibrary library;
    MainForm form{library};

    Panel() {
        form.show();
        for (auto* option : form.findChildren<QRadioButton*>()) {
            if (option->property("Index").toInt() == 1) {
                option->click();
            }
        }
        form.findChild<QLineEdit*>("AdvTB")->setText("14.5");
        form.findChild<QLineEdit*>("PhTB")->setText("9");
    }

    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(name); }
};

// Made in main, after the application and destroyed before it.
Panel* g_panel = nullptr;

Panel& panel() {
    return *g_panel;
}

void Click(benchmark::State& state, const char* name) {
    QPushButton* button = panel().button(name);
    const QPoint middle = button->rect().center();
    for (auto _ : state) {
        state.PauseTiming();
        button->setEnabled(true);
        state.ResumeTiming();
        QTest::mouseClick(button, Qt::LeftButton, {}, middle);
    }
}

BENCHMARK_CAPTURE(Click, InitControllers, "InitControllersBtn");
BENCHMARK_CAPTURE(Click, SetMotorGains, "SetMotorGainsBtn");
BENCHMARK_CAPTURE(Click, EnableServo, "EnableServoBtn");
BENCHMARK_CAPTURE(Click, Move2000, "Move2000Btn");
BENCHMARK_CAPTURE(Click, Move0, "Move0Btn");
BENCHMARK_CAPTURE(Click, ReadPosition, "ReadPositionBtn");

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Panel window;
    g_panel = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
