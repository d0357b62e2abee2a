// Errors that keep coming while their box is open, or right after it closed,
// are counted instead of opening boxes inside boxes.
#include "gui/repeated_error_box.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class TestRepeatedErrorBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The box's own event loop delivers more reports (as a modal box does):
    // none of them opens a second box, each is counted.
    void errorsWhileTheBoxIsOpenAreCountedNotNested() {
        int depth = 0, maxDepth = 0;
        QStringList shown;
        RepeatedErrorBox* self = nullptr;
        RepeatedErrorBox box([&](const QString& text) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            shown << text;
            for (int i = 0; i < 20; ++i) {
                self->report(i % 2 ? QStringLiteral("disco lleno") : QStringLiteral("otro"));
                QCoreApplication::processEvents();
            }
            --depth;
        });
        self = &box;
        QSignalSpy repeated(&box, &RepeatedErrorBox::repeated);
        box.report(QStringLiteral("disco lleno"));
        box.report(QStringLiteral("disco lleno")); // before the box is up: counted too
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(maxDepth, 1);
        QCOMPARE(shown.first(), QStringLiteral("disco lleno"));
        QCOMPARE(box.repeats(), 21);
        QCOMPARE(repeated.count(), 21);
        QVERIFY(box.recurring());
        QVERIFY(!box.boxOpen());
    }

    // After the box is closed the same error is only counted for a while; a
    // different one shows at once.
    void theSameErrorJustClosedIsCountedAnotherShows() {
        QStringList shown;
        RepeatedErrorBox box([&](const QString& text) { shown << text; });
        box.report(QStringLiteral("disco lleno"));
        QTRY_COMPARE(shown.size(), 1);
        box.report(QStringLiteral("disco lleno"));
        QTest::qWait(50);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(box.repeats(), 1);
        box.report(QStringLiteral("tabla inexistente"));
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), QStringLiteral("tabla inexistente"));
        QCOMPARE(box.repeats(), 0);
    }

    // Once the fault is over the count ends, and the same error later is a new fault.
    void aSettledFaultShowsAgainWhenItReturns() {
        QStringList shown;
        RepeatedErrorBox box([&](const QString& text) { shown << text; });
        box.report(QStringLiteral("disco lleno"));
        QTRY_COMPARE(shown.size(), 1);
        box.report(QStringLiteral("disco lleno"));
        QVERIFY(box.recurring());
        box.settle();
        QVERIFY(!box.recurring());
        box.report(QStringLiteral("disco lleno"));
        QTRY_COMPARE(shown.size(), 2);
    }
};

QTEST_MAIN(TestRepeatedErrorBox)
#include "test_repeated_error_box.moc"
