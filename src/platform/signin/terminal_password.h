#pragma once

#include <QString>

// What reading a password gave.
struct PasswordInput {
    enum class Status {
        Read,
        Ended,   // standard input has ended
        NotUtf8, // the line is not UTF-8 text, so it cannot be told apart from others
    };
    Status status = Status::Ended;
    QString password; // set when Read
};

// Reads a password for a command-line tool: typed at the terminal without
// echo when standard input is a terminal (the prompt goes to standard
// error), else one line of standard input. Should the tool be interrupted,
// terminated or hung up on at the prompt, echo comes back before it dies of
// that signal.
PasswordInput readPassword(const QString &prompt);

bool standardInputIsTerminal();
// Whether progress shown on standard error reaches a person.
bool standardErrorIsTerminal();
