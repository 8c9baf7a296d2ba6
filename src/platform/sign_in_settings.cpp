/*
 * Chooses the sign-in provider from a JSON file: a missing file gives the local provider, while
 * one that cannot be used gives None with a text that says why.
 */
#include "platform/sign_in_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QString SignInSettings::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("sign-in.json"));
}

SignInSettings SignInSettings::read(const QString &filePath)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {Provider::None, QStringLiteral("cannot read %1: %2").arg(shown, file.errorString())};
    QJsonParseError error;
    // At most 64 KiB are read; a longer file is cut there and then usually fails to parse.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(64 * 1024), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {Provider::None, QStringLiteral("%1 does not hold a JSON object").arg(shown)};
    // The default stands in for a missing key and for a value that is not a text, so {"provider":
    // 5} also means local.
    const QString provider = document.object().value(u"provider").toString(u"local"_qs);
    if (provider == u"local")
        return {};
    return {Provider::None, QStringLiteral("%1 names an unknown provider \"%2\"").arg(shown, provider)};
}
