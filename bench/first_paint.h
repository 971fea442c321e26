#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Watches a top-level window for its first paint, then prints one line on standard output and
// ends the event loop:
//   painted_ns=<CLOCK_MONOTONIC, ns> rss_kb=<resident set> hwm_kb=<peak resident set> size=WxH
// The report is made from the event loop right after the paint event, when the frame has been
// flushed to the window. The start-up driver compares painted_ns with its own clock at the spawn.
class FirstPaintProbe final : public QObject {
public:
    explicit FirstPaintProbe(QWidget& window, std::string extra = {})
        : QObject(&window), m_window(window), m_extra(std::move(extra)) {
        window.installEventFilter(this);
    }

    void setExtra(std::string extra) { m_extra = std::move(extra); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    // A field of /proc/self/status, in kB. Read through <cstdio>: the streams of <fstream> would
    // touch pages of the C++ library that the panel itself does not, and hide a creep there.
    static long statusField(const char* name) {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (status == nullptr) {
            return -1;
        }
        const std::size_t length = std::strlen(name);
        long value = -1;
        for (char line[256]; std::fgets(line, sizeof line, status) != nullptr;) {
            if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
                value = std::strtol(line + length + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
        return value;
    }

    void report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
        std::printf("painted_ns=%lld rss_kb=%ld hwm_kb=%ld size=%dx%d %s\n", ns,
                    statusField("VmRSS"), statusField("VmHWM"), m_window.width(), m_window.height(),
                    m_extra.c_str());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QWidget& m_window;
    std::string m_extra;
    bool m_seen = false;
};
