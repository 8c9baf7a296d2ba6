#pragma once

#include <QList>
#include <QtGlobal>

// How fast a transfer goes, in bytes per second, over the last few seconds
// of its progress: long enough to smooth the bursts of chunked sends, short
// enough to follow a link that slows down. A count that goes back (a send
// started again from an earlier offset) starts the measure afresh.
class TransferRate {
public:
    static constexpr qint64 windowMs = 5000;
    // A shorter span than this says too little to give a figure.
    static constexpr qint64 shortestSpanMs = 250;

    // bytes done at atMs, a time of a steady clock in milliseconds.
    void add(qint64 atMs, qint64 bytes);
    // Bytes per second over the window; 0 until a span long enough is seen.
    double bytesPerSecond() const;
    void clear() { m_samples.clear(); }

private:
    struct Sample {
        qint64 atMs;
        qint64 bytes;
    };
    QList<Sample> m_samples; // oldest first, the first one at most a window before the last
};
