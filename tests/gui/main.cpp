#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // The screens are tried on a store of Western European Windows clients, whatever the locale.
    qputenv("PARLO_CODEPAGE", "1252");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
