#pragma once

// Serving the window thread's messages until something has happened, for GUI tests.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Serves messages until `done` holds or `ms` have passed; returns whether it held.
inline bool ServeUntil(const std::function<bool()> &done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
