#pragma once

#include <QRandomGenerator>

class Clock;

// The program's random generator, reseeded from the clock before each use as the random
// nickname and the delayed list requests ask.
class RandomSource {
public:
    explicit RandomSource(const Clock& clock);

    void Reseed();
    // A number in [0, 1).
    double NextDouble() { return generator_.generateDouble(); }

private:
    const Clock& clock_;
    QRandomGenerator generator_;
};
