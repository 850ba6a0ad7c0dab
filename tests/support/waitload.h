#pragma once
// The window's loads read on a thread of their own and show their table from the event loop:
// a test that starts one (start-up, File|Load, F5, a drop, a recent file) spins the event loop
// until the window reports that no load runs. Never hangs a test.

#include "app/plot.h"

#include <QTest>
#include <gtest/gtest.h>

[[nodiscard]] inline bool WaitForLoad(const TForm1& form, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&] { return !form.LoadRunning(); }, timeoutMs);
}

// Starts form on the command line args (a file to load, as at start-up), lays it out, shows it
// and waits until it is on screen and its load has ended.
[[nodiscard]] inline ::testing::AssertionResult ShowLoaded(TForm1& form, const QStringList& args)
{
    form.FormCreate(args);
    form.FormResize();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return ::testing::AssertionFailure() << "the window was never exposed";
    if (!WaitForLoad(form))
        return ::testing::AssertionFailure() << "the load did not end";
    return ::testing::AssertionSuccess();
}
