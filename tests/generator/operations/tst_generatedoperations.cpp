#include "wiretest.h"

#include <QtTest/qtest.h>

class tst_GeneratedOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compiles() { }
};

QTEST_MAIN(tst_GeneratedOperations)
#include "tst_generatedoperations.moc"
