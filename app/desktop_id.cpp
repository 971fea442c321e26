/*
 * Gives the simulated controller its own id; every other value shares the plain one.
 */
#include "desktop_id.h"

QString desktopFileId(Controller controller) {
    switch (controller) {
    case Controller::Simulated:
        return QStringLiteral("org.kestravo.KestravoExample.Simulated");
    case Controller::Found:
        break;
    }
    return QStringLiteral("org.kestravo.KestravoExample");
}
