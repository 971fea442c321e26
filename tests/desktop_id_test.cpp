// The desktop id that each launcher's program gives its windows: the id of the desktop entry that
// starts that program, so that a desktop going by the id (a Wayland session) finds the entry of
// the program that it shows, with its name and icon.

#include "desktop_id.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DesktopIdCase {
    const char* name;
    Controller controller;
    const char* program; // the program that the entry starts
};

void PrintTo(const DesktopIdCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<DesktopIdCase>& info) {
    return info.param.name;
}

// The value of KEY in the desktop entry's main group, or "" without one.
std::string entryValue(const QString& path, const QString& key) {
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line != QStringLiteral("[Desktop Entry]")) {
            break;
        }
        if (line.startsWith(key + QLatin1Char('='))) {
            return line.mid(key.size() + 1).toStdString();
        }
    }
    return {};
}

class DesktopIdTest : public ::testing::TestWithParam<DesktopIdCase> {};

TEST_P(DesktopIdTest, NamesTheEntryThatStartsThisProgram) {
    const DesktopIdCase& c = GetParam();
    const QString entry =
        QStringLiteral(DESKTOP_ENTRY_FOLDER "/%1.desktop").arg(desktopFileId(c.controller));
    ASSERT_TRUE(QFile::exists(entry)) << "no desktop entry " << entry.toStdString();
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), c.program);
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), c.program);
}

INSTANTIATE_TEST_SUITE_P(
    EachLauncher, DesktopIdTest,
    ::testing::Values(DesktopIdCase{"Panel", Controller::Found, "kestravo-example"},
                      DesktopIdCase{"SimulatedPanel", Controller::Simulated,
                                    "kestravo-example-simulated"}),
    caseName);

} // namespace
