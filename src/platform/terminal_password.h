#pragma once

#include <QString>

#include <optional>

// Reads a password for a command-line tool: typed at the terminal without
// echo when standard input is a terminal (the prompt goes to standard
// error), else one line of standard input. Empty when input has ended.
std::optional<QString> readPassword(const QString &prompt);

bool standardInputIsTerminal();
