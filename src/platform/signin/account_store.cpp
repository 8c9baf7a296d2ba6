/*
 * Keeps the local accounts, their sessions and the hold-backs after failed sign-ins in one JSON
 * file. Nothing is cached between calls: readers parse the file anew, and changes go through
 * update(), which locks, reads, applies the change and writes the whole file back. Key derivation
 * is slow, so it is done before the lock is taken. For that reason signIn() checks the password
 * against a snapshot and then confirms under the lock that the account is still the one it
 * checked. Names are compared through keyOf(), and session tokens are stored only as digests.
 */
#include "platform/signin/account_store.h"

#include "platform/signin/account_rules.h"
#include "platform/signin/password_hashing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Written by write() and demanded by read(): with a new number here, existing files count as
// damaged unless read() also accepts the old one.
constexpr int fileFormat = 1;
// 32 bytes become a token of 43 characters in base64 without padding.
constexpr int tokenBytes = 32;
// Changes hold the lock for milliseconds; a lock older than this is left
// by a process that hung or died on another host sharing the folder.
constexpr std::chrono::seconds staleLockAge {30};
// Shorter than staleLockAge, so a change that meets a lock just left behind on another host can
// give up as busy before that lock counts as stale.
constexpr std::chrono::seconds lockWait {20};

// Milliseconds matter here: the shortest hold-back is one second, and cutting to whole seconds
// could remove most of it.
QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray digestOf(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Strict base64: anything else makes the file unusable, not silently empty.
bool fromBase64(const QJsonValue &value, qsizetype size, QByteArray *out)
{
    // A value that is not a string turns into an empty text, which decodes without error; the
    // isString() and size tests refuse it. The output is touched only on success.
    const auto decoded =
            QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!value.isString() || !decoded || decoded.decoded.size() != size)
        return false;
    *out = decoded.decoded;
    return true;
}

AccountStore::Result noSuchAccount(const QString &user)
{
    return {AccountStore::Status::NoSuchAccount, QStringLiteral("There is no account named \"%1\".").arg(user)};
}

} // namespace

AccountStore::AccountStore(const QString &filePath) : m_filePath(filePath) { }

QString AccountStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("accounts.json"));
}

// Gives the position of the first account with the same key, or -1. The index holds only for this
// Content and only until its accounts change.
qsizetype AccountStore::indexOf(const Content &content, const QString &user)
{
    const QString key = keyOf(user);
    for (qsizetype i = 0; i < content.accounts.size(); ++i) {
        if (keyOf(content.accounts.at(i).user) == key)
            return i;
    }
    return -1;
}

AccountStore::Account AccountStore::makeAccount(const QString &user, const QString &password)
{
    // A fresh salt for each call gives equal passwords different hashes. The iteration count is
    // kept with the account, and signIn() derives with the stored count, so changing the constant
    // leaves existing passwords usable.
    const QByteArray salt = PasswordHashing::randomBytes(PasswordHashing::saltBytes);
    return {user, salt, PasswordHashing::iterations,
            PasswordHashing::derive(password, salt, PasswordHashing::iterations)};
}

QString AccountStore::newAccountProblem(const QString &user, const QString &password)
{
    const QString problem = AccountRules::userNameProblem(user);
    return problem.isEmpty() ? AccountRules::passwordProblem(user, password) : problem;
}

AccountStore::Result AccountStore::add(const QString &user, const QString &password)
{
    if (const QString problem = newAccountProblem(user, password); !problem.isEmpty())
        return {Status::InvalidInput, problem};
    // Hashed before update(), so the slow part does not keep others waiting for the lock. The work
    // is wasted if the name is taken, which can only be decided under the lock.
    const Account account = makeAccount(user, password);
    return update([&](Content &content) -> Result {
        if (indexOf(content, user) >= 0)
            return {Status::AccountExists, QStringLiteral("An account named \"%1\" already exists.").arg(user)};
        content.accounts.append(account);
        return {};
    });
}

AccountStore::Result AccountStore::setPassword(const QString &user, const QString &password)
{
    if (const QString problem = AccountRules::passwordProblem(user, password); !problem.isEmpty())
        return {Status::InvalidInput, problem};
    const Account hashed = makeAccount(user, password);
    return update([&](Content &content) -> Result {
        const qsizetype index = indexOf(content, user);
        if (index < 0)
            return noSuchAccount(user);
        // Only the password data is replaced; the name keeps the spelling it was added with, even
        // when user is spelled differently but has the same key.
        Account &account = content.accounts[index];
        account.salt = hashed.salt;
        account.iterations = hashed.iterations;
        account.hash = hashed.hash;
        // Whoever holds a session of the old password is out with it.
        const QString key = keyOf(user);
        content.sessions.removeIf([&key](const Session &session) { return session.userKey == key; });
        // Failures counted against the old password would otherwise delay the first sign-in with
        // the new one.
        content.holds.removeIf([&key](const Hold &hold) { return keyOf(hold.user) == key; });
        return {};
    });
}

AccountStore::Result AccountStore::remove(const QString &user)
{
    return update([&](Content &content) -> Result {
        const qsizetype index = indexOf(content, user);
        if (index < 0)
            return noSuchAccount(user);
        content.accounts.removeAt(index);
        const QString key = keyOf(user);
        // Sessions point to their account by key alone. One left here would work again if the same
        // name were added later, because checkSession() only looks for an account with that key.
        content.sessions.removeIf([&key](const Session &session) { return session.userKey == key; });
        return {};
    });
}

AccountStore::Result AccountStore::list(QStringList *users) const
{
    Content content;
    if (Result result = read(&content); !result.ok())
        return result;
    // Cleared only after a good read, so a failure leaves the caller's list as it was.
    users->clear();
    for (const Account &account : std::as_const(content.accounts))
        users->append(account.user);
    return {};
}

AccountStore::Result AccountStore::heldBack(const QDateTime &now, QList<HeldBack> *names) const
{
    Content content;
    if (Result result = read(&content); !result.ok())
        return result;
    names->clear();
    for (const Hold &hold : std::as_const(content.holds)) {
        // A hold whose time is over stays in the file to carry the failure count, so it has to be
        // filtered out here.
        if (hold.until > now)
            names->append({hold.user, hold.failures, hold.until});
    }
    return {};
}

// The wait doubles with each failure from freeFailures on: that one costs 1 s, the next 2 s, then
// 4 s, and the eighth after it 256 s. The ninth would cost 512 s and is cut to the limit of 300 s.
std::chrono::milliseconds AccountStore::throttleDelay(int failures)
{
    using namespace std::chrono_literals;
    if (failures < freeFailures)
        return 0ms;
    // The limit of 16 keeps the shift within an int however many failures are counted; 1000 ms
    // times 65536 is already far above five minutes.
    const int doublings = std::min(failures - freeFailures, 16);
    return std::min<std::chrono::milliseconds>(1000ms * (1 << doublings), 5min);
}

QDateTime AccountStore::holdBackEnd(const QString &user, const QDateTime &now) const
{
    Content content;
    // An unreadable file gives the same answer as no hold-back. signIn() reads the file itself and
    // reports that trouble as Unreachable.
    if (!read(&content).ok())
        return {};
    const QString key = keyOf(user);
    for (const Hold &hold : std::as_const(content.holds)) {
        if (keyOf(hold.user) == key && hold.until > now)
            return hold.until;
    }
    return {};
}

// Changes only the content in memory, so it belongs inside a change passed to update(). signIn()
// also calls it for names without an account, so a hold-back does not show whether the name
// exists.
void AccountStore::countFailure(Content *content, const QString &user, const QDateTime &now)
{
    const QString key = keyOf(user);
    auto hold = std::find_if(content->holds.begin(), content->holds.end(),
                             [&key](const Hold &h) { return keyOf(h.user) == key; });
    if (hold == content->holds.end())
        hold = content->holds.insert(content->holds.end(), Hold {});
    hold->user = user;
    ++hold->failures;
    hold->last = now;
    // While failures are still free the delay is 0 and until equals now, which readers treat as
    // over because they ask for a time later than now.
    hold->until = now.addMSecs(throttleDelay(hold->failures).count());
}

// Runs in two steps: the password is checked against a snapshot without the lock, then update()
// decides on the file as it is by then. The answer starts as refused and turns to accepted only
// after the last check under the lock. The token is handed out only once the file that holds its
// digest has been written.
AccountStore::Answer AccountStore::signIn(const QString &user, const QString &password, const QDateTime &now)
{
    // The key derivation takes a while (longer on a busy machine): a failure
    // is counted, and its hold-back runs, from when it was found, not asked.
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    Content snapshot;
    if (Result result = read(&snapshot); !result.ok())
        return {SignInReply::Unreachable, result.message, {}};

    // An unknown user costs the same key derivation as a wrong password.
    const qsizetype index = indexOf(snapshot, user);
    const Account account = index >= 0
            ? snapshot.accounts.at(index)
            : Account {{}, QByteArray(PasswordHashing::saltBytes, '\0'), PasswordHashing::iterations, QByteArray()};
    const QByteArray derived = PasswordHashing::derive(password, account.salt, account.iterations);
    const bool matches = index >= 0 && PasswordHashing::equalInConstantTime(derived, account.hash);

    const Answer refused {SignInReply::Refused, QStringLiteral("Unknown user name or wrong password."), {}};
    Answer answer = refused;
    // Asked at 10:00:00.000 with 700 ms spent on the derivation, this is 10:00:00.700. Waiting for
    // the lock comes later and is not included.
    const QDateTime found = now.addMSecs(sinceAsked.elapsed());
    const Result written = update([&](Content &content) -> Result {
        const QString key = keyOf(user);
        // Must come before countFailure(): a name whose last failure is failureMemory or more ago
        // then starts a new count instead of adding to the old one.
        content.holds.removeIf([&now](const Hold &hold) {
            return hold.last.addSecs(std::chrono::seconds(failureMemory).count()) <= now;
        });
        if (!matches) {
            countFailure(&content, user, found);
            // Reported as a success although the sign-in failed: with an error, update() would
            // skip the write and the failure would not be counted.
            return {};
        }
        // Asked together with attempts that failed meanwhile: the name is
        // held back now, and a right password gets no session before its time.
        for (const Hold &hold : std::as_const(content.holds)) {
            if (keyOf(hold.user) == key && hold.until > found)
                return {};
        }
        // The session is only for the account as it was checked: one
        // removed or given a new password meanwhile does not get it.
        const qsizetype current = indexOf(content, user);
        // Comparing the hash also notices a password set again to the same text, because
        // makeAccount() draws a new salt each time.
        if (current < 0 || content.accounts.at(current).hash != account.hash)
            return {};
        answer = {SignInReply::Accepted, {}, startSession(&content, user, now)};
        return {};
    });
    // The answer may already say accepted at this point. It is dropped when the write failed,
    // because the file does not know the session.
    if (!written.ok())
        return {SignInReply::Unreachable, written.message, {}};
    return answer;
}

// Works on content that the caller must still write, so it is called inside update(). It also
// clears the name's failure count and sweeps out expired sessions of all accounts, which keeps the
// list from growing without a separate clean-up. The returned token cannot be recovered later, as
// only its digest is kept.
QString AccountStore::startSession(Content *content, const QString &user, const QDateTime &now)
{
    const QString key = keyOf(user);
    const QString token =
            QString::fromLatin1(PasswordHashing::randomBytes(tokenBytes)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    content->holds.removeIf([&key](const Hold &hold) { return keyOf(hold.user) == key; });
    content->sessions.removeIf([&now](const Session &session) { return session.expires <= now; });
    content->sessions.append({key, digestOf(token), now.addSecs(std::chrono::seconds(sessionLifetime).count())});
    return token;
}

// Creates the account and its first session in one write, so there is no moment when the file
// holds one without the other.
AccountStore::Answer AccountStore::addFirstAdministrator(const QString &user, const QString &password,
                                                         const QDateTime &now)
{
    if (const QString problem = newAccountProblem(user, password); !problem.isEmpty())
        return {SignInReply::Refused, problem, {}};
    const Account account = makeAccount(user, password);
    // Still the default when the change reports an error, but then one of the two checks after
    // update() returns first.
    Answer answer;
    const Result written = update([&](Content &content) -> Result {
        // Decided on the file as it is now, under the lock: an account made
        // meanwhile (by the accounts tool, say) wins.
        if (!content.accounts.isEmpty())
            return {Status::AccountExists, QStringLiteral("An administrator already exists; sign in instead.")};
        content.accounts.append(account);
        answer = {SignInReply::Accepted, {}, startSession(&content, user, now)};
        return {};
    });
    // An existing account is an answer to the person asking and becomes Refused; the other errors
    // concern the file and become Unreachable.
    if (written.status == Status::AccountExists)
        return {SignInReply::Refused, written.message, {}};
    if (!written.ok())
        return {SignInReply::Unreachable, written.message, {}};
    return answer;
}

// Only reads: an expired or orphaned session is refused but stays in the file until a later change
// removes it.
AccountStore::Answer AccountStore::checkSession(const QString &token, const QDateTime &now) const
{
    Content content;
    if (Result result = read(&content); !result.ok())
        return {SignInReply::Unreachable, result.message, {}};
    const QByteArray digest = digestOf(token);
    for (const Session &session : std::as_const(content.sessions)) {
        if (!PasswordHashing::equalInConstantTime(session.tokenDigest, digest))
            continue;
        // A session that ends exactly now is over, the same limit startSession() uses when it
        // sweeps.
        if (session.expires <= now)
            return {SignInReply::Refused, QStringLiteral("The session has expired."), {}};
        const bool accountExists =
                std::any_of(content.accounts.cbegin(), content.accounts.cend(),
                            [&session](const Account &a) { return keyOf(a.user) == session.userKey; });
        if (!accountExists)
            return {SignInReply::Refused, QStringLiteral("The session's account no longer exists."), {}};
        return {SignInReply::Accepted, {}, {}};
    }
    return {SignInReply::Refused, QStringLiteral("Unknown session."), {}};
}

// The lock spans the read and the write. Otherwise two changes could start from the same content
// and the later write would undo the earlier one. An error from change leaves the file unwritten.
// The lock is released on return, so change must not call update() itself: it would wait for its
// own lock.
AccountStore::Result AccountStore::update(const std::function<Result(Content &)> &change)
{
    const QString shown = QDir::toNativeSeparators(m_filePath);
    // The folder has to exist first, because the lock file is created in it.
    if (!QDir().mkpath(QFileInfo(m_filePath).path()))
        return {Status::Unusable, QStringLiteral("Cannot create the folder of %1.").arg(shown)};
    // A file of its own carries the lock, since write() replaces the accounts file with a new one.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(std::chrono::milliseconds(staleLockAge).count());
    if (!lock.tryLock(std::chrono::milliseconds(lockWait).count())) {
        return {Status::Unusable,
                lock.error() == QLockFile::LockFailedError
                        ? QStringLiteral("The accounts file %1 is busy: another program keeps it locked.").arg(shown)
                        : QStringLiteral("Cannot lock the accounts file %1.").arg(shown)};
    }
    Content content;
    if (Result result = read(&content); !result.ok())
        return result;
    if (Result result = change(content); !result.ok())
        return result;
    return write(content);
}

// Appends to content, so callers pass an empty one, and after an error it may be partly filled and
// must not be used. It takes no lock itself: write() swaps in a complete file, so a reader gets
// either the old version or the new one.
AccountStore::Result AccountStore::read(Content *content) const
{
    const QString shown = QDir::toNativeSeparators(m_filePath);
    QFile file(m_filePath);
    if (!file.exists())
        return {}; // no accounts yet
    if (!file.open(QIODevice::ReadOnly))
        return {Status::Unusable, QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString())};

    const auto unusable = [&shown](const QString &why) {
        return Result {Status::Unusable,
                       QStringLiteral("The accounts file %1 is damaged (%2); it is left as it is.").arg(shown, why)};
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return unusable(error.errorString());
    const QJsonObject root = document.object();
    // toInt() gives 0 for a missing format or one that is not a number, which fails the comparison
    // as well.
    if (!document.isObject() || root.value(u"format").toInt() != fileFormat || !root.value(u"accounts").isArray()
        || !root.value(u"sessions").isArray())
        return unusable(QStringLiteral("unexpected layout"));

    for (const QJsonValue &value : root.value(u"accounts").toArray()) {
        const QJsonObject object = value.toObject();
        Account account {object.value(u"user").toString(), {}, object.value(u"iterations").toInt(), {}};
        // One bad entry refuses the whole file. If it were skipped, the next write() would drop it
        // for good.
        if (account.user.isEmpty() || account.iterations < 1
            || !fromBase64(object.value(u"salt"), PasswordHashing::saltBytes, &account.salt)
            || !fromBase64(object.value(u"hash"), PasswordHashing::hashBytes, &account.hash))
            return unusable(QStringLiteral("malformed account"));
        content->accounts.append(account);
    }
    for (const QJsonValue &value : root.value(u"sessions").toArray()) {
        const QJsonObject object = value.toObject();
        Session session {object.value(u"user").toString(),
                         {},
                         QDateTime::fromString(object.value(u"expires").toString(), Qt::ISODate)};
        if (session.userKey.isEmpty() || !session.expires.isValid()
            || !fromBase64(object.value(u"tokenSha256"), PasswordHashing::hashBytes, &session.tokenDigest))
            return unusable(QStringLiteral("malformed session"));
        content->sessions.append(session);
    }
    // Hold-backs came later: a file without them has none.
    for (const QJsonValue &value : root.value(u"holds").toArray()) {
        const QJsonObject object = value.toObject();
        Hold hold {object.value(u"user").toString(), object.value(u"failures").toInt(),
                   QDateTime::fromString(object.value(u"until").toString(), Qt::ISODateWithMs),
                   QDateTime::fromString(object.value(u"last").toString(), Qt::ISODateWithMs)};
        if (hold.user.isEmpty() || hold.failures < 1 || !hold.until.isValid() || !hold.last.isValid())
            return unusable(QStringLiteral("malformed hold-back"));
        content->holds.append(hold);
    }
    return {};
}

AccountStore::Result AccountStore::write(const Content &content) const
{
    QJsonArray accounts;
    for (const Account &account : content.accounts) {
        accounts.append(QJsonObject {{u"user"_qs, account.user},
                                     {u"salt"_qs, base64(account.salt)},
                                     {u"iterations"_qs, account.iterations},
                                     {u"hash"_qs, base64(account.hash)}});
    }
    QJsonArray sessions;
    for (const Session &session : content.sessions) {
        // Whole seconds only: a session ending at 12:00:00.900 is stored as 12:00:00 and so ends
        // up to a second early.
        sessions.append(QJsonObject {{u"user"_qs, session.userKey},
                                     {u"tokenSha256"_qs, base64(session.tokenDigest)},
                                     {u"expires"_qs, session.expires.toUTC().toString(Qt::ISODate)}});
    }
    QJsonArray holds;
    for (const Hold &hold : content.holds) {
        holds.append(QJsonObject {{u"user"_qs, hold.user},
                                  {u"failures"_qs, hold.failures},
                                  {u"until"_qs, isoTime(hold.until)},
                                  {u"last"_qs, isoTime(hold.last)}});
    }
    const QJsonObject root {
            {u"format"_qs, fileFormat}, {u"accounts"_qs, accounts}, {u"sessions"_qs, sessions}, {u"holds"_qs, holds}};

    const QString shown = QDir::toNativeSeparators(m_filePath);
    // Written beside the old file and renamed over it: a crash leaves the
    // previous version intact.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return {Status::Unusable, QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString())};
    // Narrowed before the content goes in, so the hashes are not written to a file that others may
    // read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then fails
    // and leaves the old file in place.
    file.write(QJsonDocument(root).toJson());
    if (!file.commit())
        return {Status::Unusable, QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString())};
    return {};
}
