// Test main for the window and everything above the chart layer: the application object of
// the program itself, so errors escaping handlers behave as they do for users.
#include "app/application.h"

#include "settings_guard.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const TTestSettingsFolder settingsFolder;  // never the user's own remembered options
    return RUN_ALL_TESTS();
}
