#pragma once

#include <QColor>
#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// Converts a colour text such as "#08632d" (or "#80ff0000" with its own alpha)
// to an ARGB value. The first character is dropped unread; the rest is a
// hexadecimal integer (surrounding white space and one leading sign allowed,
// signed 64-bit range). A text of exactly seven characters gets an opaque
// alpha added; the result is the low 32 bits.
//
// Failure is reported as an empty optional: an empty text, or a remainder that
// is not a hexadecimal integer in range. No colour is made up in that case.
std::optional<QRgb> hexToColor(QStringView code);

// The colours the screens share, written in one place. Read-only, the same
// for the whole run; exposed to QML as the singleton ColorConstants.
class ColorConstants : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor primaryColor READ primaryColor CONSTANT)
    Q_PROPERTY(QColor active READ active CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)

public:
    static QColor primaryColor();
    static QColor active();
    static QColor red();
    static QColor black();
    static QColor white();

    static ColorConstants *create(QQmlEngine *, QJSEngine *);

private:
    explicit ColorConstants(QObject *parent = nullptr) : QObject(parent) { }
};
