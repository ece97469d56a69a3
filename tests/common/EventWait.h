// Waiting in window tests: events keep being processed while the test waits.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace fw::test {

// Processes events until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace fw::test
