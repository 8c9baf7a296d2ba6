// The embedded provider's accounts file: whatever it holds, listing the
// accounts and checking a session either work or fail with a reason, and
// neither changes the file. The input's first line is the session token,
// the rest the file.

#include "fuzz_support.h"
#include "platform/signin/account_store.h"

#include <QDateTime>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QString token = QString::fromUtf8(input.left(lineEnd < 0 ? 0 : lineEnd));
    const QByteArray bytes = input.mid(lineEnd + 1);
    const QString path = fuzz::writeScratchFile(bytes);
    AccountStore store(path);

    QStringList users;
    const AccountStore::Result listed = store.list(&users);
    fuzz::require(listed.ok() || !listed.message.isEmpty(), "a failed listing says why");

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'797'357'600, Qt::UTC);
    const AccountStore::Answer answer = store.checkSession(token, now);
    fuzz::require(answer.outcome != SignInReply::Accepted || listed.ok(),
                  "no session is accepted from a file "
                  "that cannot be read");

    QFile file(path);
    fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes, "the file is left as it was");
    return 0;
}
