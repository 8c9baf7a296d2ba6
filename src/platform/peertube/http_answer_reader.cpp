/*
 * Turns the bytes of a connection into one parsed answer with a state machine that can stop at any
 * byte and go on at the next feed(). New bytes join m_pending; the stages that work by line take
 * one line from it at a time, while the body stages move raw bytes into m_body. A blank line ends
 * the head, and startBody() then picks the stage that fits the framing. Complete and Broken are
 * final: later calls return the same state and change nothing. The owner has to report a close
 * through endOfStream(), as a body without a length ends only there.
 */
#include "platform/peertube/http_answer_reader.h"

namespace {

// A token of RFC 9110: what a field name may be made of.
bool isToken(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

// A whole number of decimal digits only, or -1.
qint64 decimalOf(QByteArrayView text)
{
    // Eighteen digits stay below 10^18, which a qint64 holds, so the sum below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The size of a chunk from its line (hex digits, then maybe extensions
// after ';'), or -1.
qint64 chunkSizeOf(QByteArrayView line)
{
    const qsizetype end = line.indexOf(';');
    const QByteArrayView digits = (end < 0 ? line : line.first(end)).trimmed();
    // Fifteen hex digits are 60 bits at most, so the value cannot turn negative and -1 stays free
    // to mean failure. A line "1A;x=1" gives 1 * 16 + 10 = 26.
    if (digits.isEmpty() || digits.size() > 15)
        return -1;
    qint64 value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QByteArray HttpAnswerReader::header(QByteArrayView name) const
{
    for (const auto &[field, value] : m_headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpAnswerReader::State HttpAnswerReader::fail(const QString &problem)
{
    m_state = Broken;
    m_problem = problem;
    m_pending.clear();
    return m_state;
}

bool HttpAnswerReader::takeLine(QByteArray *line)
{
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return false;
    *line = m_pending.first(end);
    if (line->endsWith('\r'))
        line->chop(1);
    m_pending.remove(0, end + 1);
    // The line ending counts too. feed() holds this sum against maxHeadBytes.
    m_headBytes += end + 1;
    return true;
}

bool HttpAnswerReader::readStatusLine(const QByteArray &line)
{
    // HTTP/1.1 308 Resume Incomplete; the reason phrase may be missing.
    if (!line.startsWith("HTTP/1.1 ") && !line.startsWith("HTTP/1.0 "))
        return false;
    // Nine is the length of "HTTP/1.1 ". From "HTTP/1.1 404 Not Found" that leaves "404 Not
    // Found": the status is the first three characters and the reason starts at index 4. "2000" is
    // refused, as its fourth character is not a space.
    const QByteArrayView rest = QByteArrayView(line).sliced(9);
    const qint64 status = decimalOf(rest.first(std::min<qsizetype>(3, rest.size())));
    if (rest.size() < 3 || status < 100 || status > 599 || (rest.size() > 3 && rest[3] != ' '))
        return false;
    m_status = int(status);
    m_reason = rest.size() > 4 ? rest.sliced(4).toByteArray() : QByteArray();
    return true;
}

bool HttpAnswerReader::readHeaderLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon (-1) and one with an empty name (0).
    if (colon <= 0)
        return false;
    const QByteArrayView name = QByteArrayView(line).first(colon);
    // A name with white space around it, or a folded line, is refused, as
    // a server that sends one is confused and a proxy may read it otherwise.
    if (!isToken(name))
        return false;
    m_headers.append({name.toByteArray(), QByteArrayView(line).sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

bool HttpAnswerReader::startBody()
{
    // HTTP gives these two statuses no body, so length fields are not even looked at; waiting for
    // the bytes they announce would hang.
    if (m_status == 204 || m_status == 304) {
        m_stage = Done;
        return true;
    }
    QByteArray lengths;
    for (const auto &[field, value] : m_headers) {
        if (field.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Only chunked is asked for (no Accept-Encoding goes out).
            if (value.trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
                m_problem = QStringLiteral("the answer's transfer coding %1 is not supported")
                                    .arg(QString::fromLatin1(value.left(40)));
                return false;
            }
            // Chunked framing wins over a Content-Length, whichever of the two fields comes first.
            m_stage = ChunkSize;
            return true;
        }
        if (field.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (!lengths.isEmpty() && lengths != value.trimmed()) {
                m_problem = QStringLiteral("the answer gives two different lengths");
                return false;
            }
            lengths = value.trimmed();
        }
    }
    if (lengths.isNull()) {
        m_stage = BodyToClose;
        return true;
    }
    m_left = decimalOf(lengths);
    // A length over the limit fails here, before the first byte of the body is stored.
    if (m_left < 0 || m_left > m_maxBody) {
        m_problem = m_left < 0 ? QStringLiteral("the answer's length cannot be read")
                               : QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBody);
        return false;
    }
    m_stage = m_left == 0 ? Done : SizedBody;
    return true;
}

bool HttpAnswerReader::appendBody(QByteArrayView bytes)
{
    // Tested before the append, so m_body never grows past the limit. For a chunked body this
    // bounds the sum of the chunks, whose single sizes are not tested against it.
    if (m_body.size() + bytes.size() > m_maxBody) {
        m_problem = QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBody);
        return false;
    }
    m_body.append(bytes);
    return true;
}

HttpAnswerReader::State HttpAnswerReader::feed(QByteArrayView bytes)
{
    if (m_state != Reading)
        return m_state;
    m_pending.append(bytes);
    QByteArray line;
    for (;;) {
        switch (m_stage) {
        case StatusLine:
        case HeaderLines:
        case ChunkSize:
        case ChunkEnd:
        case Trailer:
            if (!takeLine(&line)) {
                // Counts the lines already taken plus the unfinished one, so a line that never
                // ends cannot make m_pending grow without bound.
                if (m_headBytes + m_pending.size() > maxHeadBytes)
                    return fail(QStringLiteral("the answer's head is larger than %1 bytes").arg(maxHeadBytes));
                return m_state;
            }
            // A long line that arrives whole in one call passes the test above, so the limit is
            // tested again once it is taken.
            if (m_headBytes > maxHeadBytes)
                return fail(QStringLiteral("the answer's head is larger than %1 bytes").arg(maxHeadBytes));
            break;
        case SizedBody:
        case ChunkData: {
            // Bytes past the end of the body or chunk stay in m_pending for the next stage. With
            // m_left at 10 and 14 bytes pending, 10 go to the body and 4 stay.
            const qsizetype n = qsizetype(std::min<qint64>(m_left, m_pending.size()));
            if (!appendBody(QByteArrayView(m_pending).first(n)))
                return fail(m_problem);
            m_pending.remove(0, n);
            m_left -= n;
            if (m_left > 0)
                return m_state;
            if (m_stage == SizedBody) {
                m_stage = Done;
            } else {
                m_stage = ChunkEnd;
                m_headBytes = 0; // the chunk lines are bounded one at a time
            }
            // Goes round again without the second switch, which works on a line, and none was
            // taken here.
            continue;
        }
        case BodyToClose:
            if (!appendBody(m_pending))
                return fail(m_problem);
            m_pending.clear();
            return m_state;
        case Done:
            m_pending.clear();
            m_state = Complete;
            return m_state;
        }

        switch (m_stage) {
        case StatusLine:
            if (!readStatusLine(line))
                return fail(QStringLiteral("the answer is not HTTP/1.1"));
            m_stage = HeaderLines;
            break;
        case HeaderLines:
            if (!line.isEmpty()) {
                if (!readHeaderLine(line))
                    return fail(QStringLiteral("the answer has a malformed header line"));
            } else if (m_status < 200) {
                // An interim answer (100 Continue): the real one follows.
                if (m_status == 101)
                    return fail(QStringLiteral("the server switched protocols"));
                // The fields of the interim answer must not mix with those of the real one.
                // m_headBytes is not reset, so a run of interim answers shares one head limit.
                m_headers.clear();
                m_stage = StatusLine;
            } else if (!startBody()) {
                return fail(m_problem);
            } else {
                m_headBytes = 0; // from here on it bounds each chunk's lines
            }
            break;
        case ChunkSize:
            m_left = chunkSizeOf(line);
            if (m_left < 0)
                return fail(QStringLiteral("the answer has a malformed chunk"));
            // A chunk of size 0 is the last one. Trailer fields may follow it; they are read up to
            // the blank line and dropped.
            m_stage = m_left == 0 ? Trailer : ChunkData;
            break;
        case ChunkEnd:
            if (!line.isEmpty())
                return fail(QStringLiteral("the answer has a malformed chunk"));
            m_stage = ChunkSize;
            break;
        case Trailer:
            if (line.isEmpty())
                m_stage = Done;
            break;
        default:
            break;
        }
    }
}

HttpAnswerReader::State HttpAnswerReader::endOfStream()
{
    if (m_state != Reading)
        return m_state;
    if (m_stage == BodyToClose || m_stage == Done) {
        m_state = Complete;
        return m_state;
    }
    return fail(QStringLiteral("the connection closed before the whole answer came"));
}
