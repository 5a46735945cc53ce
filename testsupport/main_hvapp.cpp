#include <hollin/HVApplication.h>

#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Tests never read or write the user's real settings, caches or data.
    QStandardPaths::setTestModeEnabled(true);
    // The program's own application object, so keys take the program's route.
    HVApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("QuivenTests"));
    app.setApplicationName(QStringLiteral("quiven-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
