#pragma once
// The window's loads read on a thread of their own and show their table from the event loop:
// a test that starts one (start-up, File|Load, F5, a drop, a recent file) spins the event loop
// until the window reports that no load runs. Never hangs a test.

#include "app/plot.h"

#include <QTest>

[[nodiscard]] inline bool WaitForLoad(const TForm1& form, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&] { return !form.LoadRunning(); }, timeoutMs);
}
