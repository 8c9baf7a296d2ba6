#pragma once

#include <QString>

// Which sign-in provider the app uses, from sign-in.json in the per-user
// configuration folder. Without the file the embedded local provider is
// used. The file is the only setting the app reads.
struct SignInSettings
{
    enum class Provider { Local, None };

    Provider provider = Provider::Local;
    QString problem; // why no provider could be chosen

    static QString defaultFilePath();
    static SignInSettings read(const QString &filePath);
};
