// quorvell-accounts: manages the accounts of the embedded sign-in provider.
// Passwords are typed at a prompt without echo, or read from standard input
// when it is not a terminal; never taken from the command line.

#include "app/application_settings.h"
#include "platform/signin/account_store.h"
#include "platform/signin/terminal_password.h"

#include <QCoreApplication>
#include <QDateTime>

#include <iostream>

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

const char usage[] = "usage: quorvell-accounts COMMAND [NAME]\n"
                     "\n"
                     "  add NAME      create an account; asks for its password\n"
                     "  passwd NAME   give an account a new password and end its sessions\n"
                     "  remove NAME   delete an account and end its sessions\n"
                     "  list          print the account names, one a line, and the names whose\n"
                     "                sign-ins are held back after repeated failures\n"
                     "  token NAME    sign in and print a session token, to store as the app's\n"
                     "                preferences value \"token\"\n"
                     "\n"
                     "Passwords are typed at the prompt (not shown) or read from standard input,\n"
                     "one line; never from the command line. A password has at least 8 characters\n"
                     "and is not the user name.\n";

void printError(const QString &message)
{
    std::cerr << "quorvell-accounts: " << message.toStdString() << std::endl;
}

// Turns the outcome of a store call into output and an exit code: done goes to standard output on
// success, the store's message to standard error otherwise. Input the store rejects counts as a
// usage error, so a script can tell it from a store that failed.
int report(const AccountStore::Result &result, const QString &done)
{
    if (!result.ok()) {
        printError(result.message);
        return result.status == AccountStore::Status::InvalidInput ? UsageError : Failure;
    }
    std::cout << done.toStdString() << std::endl;
    return Success;
}

// A password read at the prompt or from standard input; when there is none
// to use, says why and sets *exitCode.
std::optional<QString> readUsablePassword(const QString &prompt, int *exitCode)
{
    // On success *exitCode is left untouched, so callers may read it only when the returned
    // optional is empty.
    const PasswordInput input = readPassword(prompt);
    switch (input.status) {
    case PasswordInput::Status::Read:
        return input.password;
    case PasswordInput::Status::Ended:
        printError(QStringLiteral("no password given."));
        *exitCode = Failure;
        return std::nullopt;
    case PasswordInput::Status::NotUtf8:
        printError(QStringLiteral("The password is not valid UTF-8 text."));
        *exitCode = UsageError;
        return std::nullopt;
    }
    return std::nullopt;
}

// Asks twice at a terminal so that a typing mistake is not stored.
std::optional<QString> askNewPassword(const QString &user, int *exitCode)
{
    const auto password = readUsablePassword(QStringLiteral("New password for %1: ").arg(user), exitCode);
    // Piped input is read once, so a script supplies a single line. A failed first read also
    // leaves here, with *exitCode already set.
    if (!password || !standardInputIsTerminal())
        return password;
    const auto repeated = readUsablePassword(QStringLiteral("Repeat the password: "), exitCode);
    if (!repeated)
        return std::nullopt;
    // Both optionals hold a value at this point, so this compares the texts themselves.
    if (repeated != password) {
        printError(QStringLiteral("The two passwords differ; nothing was changed."));
        *exitCode = Failure;
        return std::nullopt;
    }
    return password;
}

// One line per account name; a name that is held back, account or not,
// carries a tab and when the hold-back ends.
int printList(const AccountStore &store)
{
    QStringList users;
    QList<AccountStore::HeldBack> held;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both reads finish before anything is printed, so a failure in either leaves standard output
    // empty instead of giving half a list.
    AccountStore::Result result = store.list(&users);
    if (result.ok())
        result = store.heldBack(now, &held);
    if (!result.ok()) {
        printError(result.message);
        return Failure;
    }
    // Gives the tab and the text after a name; used for known accounts and for names without one,
    // so both kinds of line parse alike.
    const auto note = [](const AccountStore::HeldBack &h) {
        return QStringLiteral("\theld back until %1 after %2 failed sign-ins")
                .arg(h.until.toUTC().toString(Qt::ISODate))
                .arg(h.failures);
    };
    for (const QString &name : std::as_const(users)) {
        QString line = name;
        // Names are matched without regard to case: a hold-back recorded for "ANNA" is shown on
        // the line of the account "anna".
        const auto hold = std::find_if(held.cbegin(), held.cend(), [&name](const AccountStore::HeldBack &h) {
            return h.user.toCaseFolded() == name.toCaseFolded();
        });
        if (hold != held.cend()) {
            line += note(*hold);
            // Taking the match out leaves in held just the names that belong to no account, which
            // the last loop prints. The iterator is invalid afterwards, so the note has to be
            // built first.
            held.erase(hold);
        }
        std::cout << line.toStdString() << '\n';
    }
    for (const AccountStore::HeldBack &h : std::as_const(held))
        std::cout << h.user.toStdString() << note(h).toStdString() << " (no such account)\n";
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    ApplicationSettings::applyIdentity();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    const QString command = args.value(0);
    // An unknown command is treated as taking a name too: "foo" alone gets the usage text, while
    // "foo anna" passes the count checks and is reported by name at the end.
    const bool takesName = command != u"list";
    const qsizetype expected = takesName ? 2 : 1;
    if (command.isEmpty()) {
        std::cerr << usage;
        return UsageError;
    }
    // Comes before the argument counts, since help without a name would otherwise be refused as
    // incomplete.
    if (command == u"help" || command == u"--help" || command == u"-h") {
        std::cout << usage;
        return Success;
    }
    // Kept apart from the case of too few arguments: someone who typed "add anna secret" learns
    // why the third word is refused.
    if (args.size() > expected) {
        printError(QStringLiteral("too many arguments. Passwords are never taken from the command line: "
                                  "type them when asked, or pipe them on standard input."));
        return UsageError;
    }
    if (args.size() < expected) {
        std::cerr << usage;
        return UsageError;
    }

    AccountStore store(AccountStore::defaultFilePath());
    const QString user = args.value(1);

    if (command == u"list")
        return printList(store);
    if (command == u"remove")
        return report(store.remove(user), QStringLiteral("Removed %1 and ended its sessions.").arg(user));

    if (command == u"add" || command == u"passwd") {
        // askNewPassword replaces this value when it gives no password; it is the exit code for
        // that case alone.
        int refusal = Failure;
        // Asked for before the store is called, so a mistyped repeat or missing input ends the
        // command with the accounts unchanged.
        const auto password = askNewPassword(user, &refusal);
        if (!password)
            return refusal;
        if (command == u"add")
            return report(store.add(user, *password), QStringLiteral("Added %1.").arg(user));
        return report(store.setPassword(user, *password),
                      QStringLiteral("Changed the password of %1 and ended its sessions.").arg(user));
    }
    if (command == u"token") {
        int refusal = Failure;
        const auto password = readUsablePassword(QStringLiteral("Password for %1: ").arg(user), &refusal);
        if (!password)
            return refusal;
        // One prompt is enough here: a mistyped password is not stored, the sign-in is just
        // refused. The current time is passed in UTC, as it is to heldBack in printList.
        const AccountStore::Answer answer = store.signIn(user, *password, QDateTime::currentDateTimeUtc());
        if (answer.outcome != SignInReply::Accepted) {
            printError(answer.reason);
            return Failure;
        }
        // The token is the sole text this command writes to standard output, so a script can
        // capture it directly; a refusal goes to standard error.
        std::cout << answer.token.toStdString() << std::endl;
        return Success;
    }
    printError(QStringLiteral("unknown command \"%1\".").arg(command));
    std::cerr << usage;
    return UsageError;
}
