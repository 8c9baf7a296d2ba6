#include "platform/signin/terminal_password.h"

#include <QUtf8StringView>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The terminal settings to put back, also from a signal handler or the
// console's control handler, which can reach nothing else.
#if defined(Q_OS_WIN)
HANDLE savedConsole = nullptr;
DWORD savedConsoleMode = 0;

BOOL WINAPI restoreConsoleOnControl(DWORD)
{
    SetConsoleMode(savedConsole, savedConsoleMode);
    return FALSE; // the default handler then ends the process as usual
}
#else
termios savedTerminal {};
constexpr int restoringSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Puts echo back, then lets the signal do what it would have done: the
// handler is reset to the default action on entry (SA_RESETHAND) and the
// signal raised again, delivered once the handler returns.
void restoreTerminalAndDie(int number)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    raise(number);
}
#endif

// Turns terminal echo off for its lifetime, and has it turned back on if the
// process is interrupted, terminated or hung up on meanwhile.
class EchoOff {
public:
    EchoOff()
    {
#if defined(Q_OS_WIN)
        savedConsole = GetStdHandle(STD_INPUT_HANDLE);
        m_active = GetConsoleMode(savedConsole, &savedConsoleMode);
        if (m_active) {
            SetConsoleCtrlHandler(restoreConsoleOnControl, TRUE);
            m_active = SetConsoleMode(savedConsole, savedConsoleMode & ~ENABLE_ECHO_INPUT);
        }
#else
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        // The handlers go in before echo goes off, so that no signal can
        // find echo off and no handler.
        struct sigaction restore { };
        restore.sa_handler = restoreTerminalAndDie;
        restore.sa_flags = SA_RESETHAND;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < int(std::size(restoringSignals)); ++i)
            sigaction(restoringSignals[i], &restore, &m_previousHandlers[i]);
        m_hooked = true;
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
#endif
    }

    ~EchoOff()
    {
#if defined(Q_OS_WIN)
        if (m_active)
            SetConsoleMode(savedConsole, savedConsoleMode);
        SetConsoleCtrlHandler(restoreConsoleOnControl, FALSE);
#else
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        if (!m_hooked)
            return;
        for (int i = 0; i < int(std::size(restoringSignals)); ++i)
            sigaction(restoringSignals[i], &m_previousHandlers[i], nullptr);
#endif
    }

    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    bool m_active = false;
#if !defined(Q_OS_WIN)
    bool m_hooked = false;
    struct sigaction m_previousHandlers[std::size(restoringSignals)] {};
#endif
};

PasswordInput readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return {};
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Decoding would turn each invalid byte into U+FFFD and make different
    // passwords the same.
    if (!QUtf8StringView(line).isValidUtf8())
        return {PasswordInput::Status::NotUtf8, {}};
    return {PasswordInput::Status::Read, QString::fromStdString(line)};
}

} // namespace

bool standardInputIsTerminal()
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stdin));
#else
    return isatty(STDIN_FILENO);
#endif
}

bool standardErrorIsTerminal()
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stderr));
#else
    return isatty(STDERR_FILENO);
#endif
}

PasswordInput readPassword(const QString &prompt)
{
    if (!standardInputIsTerminal())
        return readLine();
    std::cerr << prompt.toStdString() << std::flush;
    PasswordInput password;
    {
        EchoOff echoOff;
        password = readLine();
    }
    std::cerr << std::endl;
    return password;
}
