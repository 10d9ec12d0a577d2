#pragma once
// Acting inside a modal run of Qt widgets: what the test does once the
// window it waits for is up.

#include <QApplication>
#include <QTimer>
#include <functional>

namespace testsupport {

// Runs p_act once a modal widget of type T is up (checked every 10 ms).
template <typename T> void WhenModal(std::function<void(T*)> p_act, int p_nTries = 300)
{
    QTimer::singleShot(10, [p_act, p_nTries] {
        if (auto* p = qobject_cast<T*>(QApplication::activeModalWidget()))
            p_act(p);
        else if (p_nTries > 0)
            WhenModal<T>(p_act, p_nTries - 1);
    });
}

}  // namespace testsupport
