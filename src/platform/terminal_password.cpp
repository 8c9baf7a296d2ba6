/*
 * Reads a password with echo off at a terminal, or as a plain line when input is redirected.
 * readPassword() keeps an EchoOff alive just around readLine(), so the saved terminal mode is back
 * before the final newline is written.
 */
#include "platform/terminal_password.h"

#include <cstdio>
#include <iostream>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
public:
    EchoOff()
    {
#if defined(Q_OS_WIN)
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        m_active = GetConsoleMode(m_handle, &m_saved) && SetConsoleMode(m_handle, m_saved & ~ENABLE_ECHO_INPUT);
#else
        m_active = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also discards terminal input not yet read, so keys typed before echo went
            // off do not end up in the password.
            m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }

    ~EchoOff()
    {
        if (!m_active)
            return;
#if defined(Q_OS_WIN)
        SetConsoleMode(m_handle, m_saved);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }

    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    bool m_active = false;
#if defined(Q_OS_WIN)
    HANDLE m_handle = nullptr;
    DWORD m_saved = 0;
#else
    termios m_saved {};
#endif
};

std::optional<QString> readLine()
{
    std::string line;
    // This fails only when nothing could be read: a blank line gives an empty string, and a last
    // line without a newline still counts.
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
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

std::optional<QString> readPassword(const QString &prompt)
{
    if (!standardInputIsTerminal())
        return readLine();
    std::cerr << prompt.toStdString() << std::flush;
    std::optional<QString> password;
    {
        EchoOff echoOff;
        password = readLine();
    }
    // The Enter key was not echoed either, so the cursor is still on the prompt's line.
    std::cerr << std::endl;
    return password;
}
