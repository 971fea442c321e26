// The simulated controller, through the real binding: one servo module whose position follows a
// trapezoidal profile in wall-clock time.

#include "controller_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A position and the times just before and just after it was asked for.
struct Sample {
    double asked;
    double answered;
    std::int32_t position;
};

// Reads the position every few milliseconds until it has been the target for a tenth of a second
// (the motor stays there), or for at most ten seconds: the moves here take well under one, however
// loaded the machine is.
std::vector<Sample> follow(nmc::ControllerLibrary& library, std::int32_t target) {
    constexpr double kStay = 0.1;
    constexpr double kLimit = 10.0;
    std::vector<Sample> samples;
    const auto start = Clock::now();
    const auto seconds = [start] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double arrived = -1.0;
    for (;;) {
        const double asked = seconds();
        const std::int32_t position = library.ServoGetPos(1);
        samples.push_back({asked, seconds(), position});
        if (position == target && arrived < 0.0) {
            arrived = asked;
        }
        if ((arrived >= 0.0 && asked - arrived >= kStay) || asked >= kLimit) {
            return samples;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads the position until the motor has passed the given one on its way up, for at most ten
// seconds, and gives the first position read past it.
std::int32_t firstPositionPast(nmc::ControllerLibrary& library, std::int32_t mark) {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    std::int32_t position = library.ServoGetPos(1);
    while (position < mark && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        position = library.ServoGetPos(1);
    }
    return position;
}

class SimulatorTest : public ::testing::Test {
protected:
    nmc::RuntimeLibrary library{SIMULATED_LIBRARY};
};

TEST_F(SimulatorTest, IsOneServoModuleOfTypeZeroAtAddressOne) {
    library.NmcInit("COM1:", 19200);
    EXPECT_EQ(library.NmcGetModType(1), 0);
    EXPECT_NE(library.NmcGetModType(2), 0);
}

TEST_F(SimulatorTest, AMoveRampsUpCruisesAndStopsAtItsTarget) {
    // 2000 counts at 4000 counts/s and 40000 counts/s²: 0.1 s of ramp at each end, 0.4 s of cruise.
    constexpr double velocity = 4000;
    const std::int32_t start = library.ServoGetPos(1);
    const std::int32_t target = start + 2000;
    library.ServoLoadTraj(1, 151, target, 4000, 40000, 0);
    const std::vector<Sample> samples = follow(library, target);

    bool between = false;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& before = samples[i - 1];
        const Sample& after = samples[i];
        EXPECT_GE(after.position, before.position) << "moved backwards at " << after.asked;
        EXPECT_LE(after.position, target) << "went past the target at " << after.asked;
        // Speed never exceeds the commanded velocity: the positions were computed at most this
        // far apart (one count of rounding allowed).
        EXPECT_LE(after.position - before.position,
                  velocity * (after.answered - before.asked) + 1.0);
        between = between || (after.position > start && after.position < target);
    }
    EXPECT_TRUE(between) << "no position between start and target was seen";
    EXPECT_EQ(samples.front().position, start);
    EXPECT_EQ(samples.back().position, target);
}

TEST_F(SimulatorTest, ANewMoveStartsFromWhereTheMotorIs) {
    library.ServoLoadTraj(1, 151, 0, 1000000, 1000000000, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(library.ServoGetPos(1), 0);
    library.ServoLoadTraj(1, 151, 2000, 4000, 40000, 0);
    // Well under way (a tenth of the way, some 0.15 s after the start) and still moving.
    const std::int32_t reached = firstPositionPast(library, 200);
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, 2000);

    library.ServoLoadTraj(1, 151, 0, 4000, 40000, 0);
    const std::int32_t right = library.ServoGetPos(1);
    EXPECT_NEAR(right, reached, 40) << "the position jumped when the second move began";
    const std::vector<Sample> samples = follow(library, 0);
    EXPECT_EQ(samples.back().position, 0);
}

TEST_F(SimulatorTest, WithoutVelocityOrAccelerationTheMotorStaysWhereItIs) {
    const std::int32_t start = library.ServoGetPos(1);
    library.ServoLoadTraj(1, 151, start + 500, 0, 100, 0);
    library.ServoLoadTraj(1, 151, start + 500, 100, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(library.ServoGetPos(1), start);
}

} // namespace
