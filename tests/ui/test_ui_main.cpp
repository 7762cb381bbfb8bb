// Runs every widget test class of the window in one QApplication.

#include <QApplication>
#include <QtTest>

#include "UiTests.h"

std::vector<UiTestFactory>& ui_test_classes()
{
    static std::vector<UiTestFactory> classes;
    return classes;
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    for (const auto& make : ui_test_classes()) {
        const std::unique_ptr<QObject> tests = make();
        failed += QTest::qExec(tests.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
