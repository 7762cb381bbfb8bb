// Runs every widget test class of the window in one QApplication. Test functions named on the
// command line run in the classes that have them; the other classes are left out.

#include <QApplication>
#include <QMetaMethod>
#include <QtTest>

#include "UiTests.h"

std::vector<UiTestFactory>& ui_test_classes()
{
    static std::vector<UiTestFactory> classes;
    return classes;
}

namespace {

bool has_function(const QObject& tests, const QString& name)
{
    const QMetaObject* meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (QString::fromLatin1(meta->method(i).name()) == name)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Options (and their values) go to every class; a bare word names a test function,
    // "function:tag" one row of it.
    QStringList options, functions;
    const QStringList given = QApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i) {
        const QString& argument = given[i];
        if (argument.startsWith(QLatin1Char('-'))) {
            options << argument;
            if ((argument == QLatin1String("-o") || argument == QLatin1String("-maxwarnings") ||
                 argument == QLatin1String("-eventdelay") || argument == QLatin1String("-keydelay") ||
                 argument == QLatin1String("-mousedelay")) && i + 1 < given.size())
                options << given[++i];
        } else {
            functions << argument;
        }
    }
    int failed = 0;
    for (const auto& make : ui_test_classes()) {
        const std::unique_ptr<QObject> tests = make();
        QStringList mine;
        for (const QString& function : functions)
            if (has_function(*tests, function.section(QLatin1Char(':'), 0, 0)))
                mine << function;
        if (!functions.isEmpty() && mine.isEmpty())
            continue;
        failed += QTest::qExec(tests.get(), QStringList{given.first()} + options + mine);
    }
    return failed == 0 ? 0 : 1;
}
