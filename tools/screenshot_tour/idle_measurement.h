#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QQuickWindow;

// Measures a screen left alone: the process's CPU time and every frame the
// window makes over a span of wall time. Prints one JSON object on standard
// output (what the benchmark reads) and finishes.
class IdleMeasurement : public QObject {
    Q_OBJECT

public:
    IdleMeasurement(QQuickWindow &window, QString screen, int seconds);

    void start();

signals:
    void finished(bool ok);

private:
    void report();

    QPointer<QQuickWindow> m_window;
    QString m_screen;
    int m_seconds;
    double m_cpuStartSeconds = 0;
    qint64 m_wallStartNs = 0;
};
