/*
 * Seeds the generator with the low 32 bits of the clock's milliseconds; two reseeds within one
 * millisecond therefore repeat the same numbers.
 */
#include "session/RandomSource.h"

#include "platform/Clock.h"

RandomSource::RandomSource(const Clock& clock) : clock_(clock) {
    Reseed();
}

void RandomSource::Reseed() {
    generator_.seed(static_cast<quint32>(clock_.Now().toMSecsSinceEpoch() & 0xFFFFFFFF));
}
