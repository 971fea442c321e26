// A stand-in for the controller network library: one servo module of type 0 at address 1 and no
// hardware. Every call is accepted. A trajectory moves the simulated position towards its target
// with a trapezoidal velocity profile, computed from the wall clock whenever the position is
// asked for, so no thread or timer is needed.
//
// Units: position in counts, velocity in counts per second, acceleration in counts per second
// squared. A new trajectory starts from wherever the motor is, as if from rest. The panel's moves
// (velocity 100000, acceleration 100) therefore take about nine seconds for 2000 counts: the
// acceleration limits them long before the velocity does.

#include "nmclib_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kModuleAddress = 1;
constexpr std::uint8_t kServoModuleType = 0;
constexpr std::uint8_t kNoModule = 0xFF;

// One move from rest to rest.
struct Trajectory {
    double start = 0.0;
    double target = 0.0;
    double velocity = 0.0;     // cruise speed, counts/s
    double acceleration = 0.0; // counts/s^2
    Clock::time_point began{};

    double positionAt(Clock::time_point now) const {
        const double distance = std::abs(target - start);
        if (distance == 0.0 || velocity <= 0.0 || acceleration <= 0.0) {
            return start;
        }
        // Reach the cruise speed if the distance allows, otherwise turn round at the peak
        // speed of a triangular profile.
        const double peak = std::min(velocity, std::sqrt(distance * acceleration));
        const double rampTime = peak / acceleration;
        const double rampDistance = peak * rampTime / 2.0;
        const double cruiseTime = (distance - 2.0 * rampDistance) / peak;
        const double total = 2.0 * rampTime + cruiseTime;

        const double t = std::chrono::duration<double>(now - began).count();
        double travelled = distance;
        if (t < rampTime) {
            travelled = acceleration * t * t / 2.0;
        } else if (t < rampTime + cruiseTime) {
            travelled = rampDistance + peak * (t - rampTime);
        } else if (t < total) {
            const double left = total - t;
            travelled = distance - acceleration * left * left / 2.0;
        }
        return target > start ? start + travelled : start - travelled;
    }
};

Trajectory g_motion;

double currentPosition() {
    return g_motion.positionAt(Clock::now());
}

std::int32_t toCounts(double position) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(std::clamp(position, lowest, highest)));
}

} // namespace

extern "C" {

int32_t NMCLIB_CALL NmcInit(char* /*portName*/, int32_t /*baudRate*/) {
    return 1;
}

uint8_t NMCLIB_CALL NmcGetModType(uint8_t address) {
    return address == kModuleAddress ? kServoModuleType : kNoModule;
}

void NMCLIB_CALL ServoSetGain(uint8_t, int16_t, int16_t, int16_t, int16_t, uint8_t, uint8_t,
                              int16_t, uint8_t, uint8_t) {}

void NMCLIB_CALL ServoStopMotor(uint8_t, uint8_t) {}

void NMCLIB_CALL ServoSetPhase(uint8_t, int16_t, int16_t) {}

void NMCLIB_CALL ServoLoadTraj(uint8_t address, uint8_t /*control*/, int32_t position,
                               int32_t velocity, int32_t acceleration, uint8_t /*finalByte*/) {
    if (address != kModuleAddress) {
        return;
    }
    const auto now = Clock::now();
    g_motion = Trajectory{g_motion.positionAt(now), static_cast<double>(position),
                          static_cast<double>(velocity), static_cast<double>(acceleration), now};
}

void NMCLIB_CALL NmcReadStatus(uint8_t, uint8_t) {}

int32_t NMCLIB_CALL ServoGetPos(uint8_t address) {
    return address == kModuleAddress ? toCounts(currentPosition()) : 0;
}

void NMCLIB_CALL NmcShutdown(void) {}

} // extern "C"
