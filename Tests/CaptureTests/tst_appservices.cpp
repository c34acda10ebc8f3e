/*
 * Checks how the shared services object answers a request for the library window in three states:
 * no window and no opener, a window already open, and that window closed again.
 */
#include "AppServices.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class TestAppServices : public QObject {
    Q_OBJECT

private slots:
    void showLibrary()
    {
        AppServices &services = AppServices::shared();
        QCOMPARE(&services, &AppServices::shared());

        // No window and no opener: nothing opens, nothing fails.
        services.showLibrary();

        int opened = 0;
        services.openLibraryWindow = [&] { ++opened; };
        QWidget other;
        other.setObjectName(QStringLiteral("settings"));
        other.show();
        QWidget window;
        window.setObjectName(QStringLiteral("main-library-window"));
        window.show();
        services.showLibrary();
        QCOMPARE(opened, 0);
        QCOMPARE(AppServices::libraryWindow(), &window);

        // Closed: the stored opener makes a new one.
        window.close();
        services.showLibrary();
        QCOMPARE(opened, 1);
        // The opener captures a local counter by reference, while the shared object lives on after
        // this function returns.
        services.openLibraryWindow = nullptr;
    }
};

QTEST_MAIN(TestAppServices)
#include "tst_appservices.moc"
