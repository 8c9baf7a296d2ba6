#include "platform/catalog/transfer_rate.h"

void TransferRate::add(qint64 atMs, qint64 bytes)
{
    if (!m_samples.isEmpty() && (bytes < m_samples.constLast().bytes || atMs < m_samples.constLast().atMs))
        m_samples.clear();
    m_samples.append({atMs, bytes});
    // The oldest sample kept is the last one at least a window old, so the
    // measure always spans the whole window once there is one.
    while (m_samples.size() > 2 && m_samples.at(1).atMs <= atMs - windowMs)
        m_samples.removeFirst();
}

double TransferRate::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample &first = m_samples.constFirst();
    const Sample &last = m_samples.constLast();
    const qint64 span = last.atMs - first.atMs;
    if (span < shortestSpanMs)
        return 0;
    return double(last.bytes - first.bytes) * 1000.0 / double(span);
}
