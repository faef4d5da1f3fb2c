/*
 * Checks what survives when a client is generated with filters, by asking the generated classes
 * and by looking at the generated files. Operations are tested at run time: a name counts as kept
 * when one of the three API classes has servers registered for it. Models are tested on disk,
 * because a dropped model has no type that could be named here without breaking the build. The
 * last test decodes a subtype through its base, which needs the subtype to be generated and also
 * tied to the base.
 */
#include <QtTest/QTest>

#include <Filters/cat.h>
#include <Filters/pet.h>
#include <Filters/petsapi.h>
#include <Filters/storeapi.h>
#include <Filters/usersapi.h>

#include <Velmora/velconversion.h>

#include <QtCore/qdiriterator.h>
#include <QtCore/qjsondocument.h>

using namespace Qt::StringLiterals;

// The client of documents/filters.yaml that velmora_add_openapi_client
// generates with INCLUDE_TAGS pets and INCLUDE_OPERATIONS "post /users":
// it compiles with every warning an error, holds the operations kept and
// no other, and the models they reach, subtypes included.
class tst_GeneratedFilters : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void models_data();
    void models();
    void subtypesOfAKeptBase();
};

void tst_GeneratedFilters::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("kept");

    QTest::newRow("pets: listPets") << u"listPets"_s << true;
    QTest::newRow("pets: getPet") << u"getPet"_s << true;
    // An operation with two tags is kept when one of them is included; "store" alone, as in the
    // next row, is not enough.
    QTest::newRow("store and pets: getStorePet") << u"getStorePet"_s << true;
    QTest::newRow("store: placeOrder") << u"placeOrder"_s << false;
    // Kept by its path and method although its tag is not included, which is why getUsers with the
    // same tag is still dropped.
    QTest::newRow("users, named: createUser") << u"createUser"_s << true;
    QTest::newRow("users: getUsers") << u"getUsers"_s << false;
}

void tst_GeneratedFilters::operations()
{
    QFETCH(QString, operation);
    QFETCH(bool, kept);

    // Each class registers the servers of its own operations and of no other.
    Filters::PetsApi pets;
    Filters::StoreApi store;
    Filters::UsersApi users;
    // An unknown name gives an empty list from each class, so a dropped operation ends as false.
    // One class that knows the name is enough, whichever it is.
    const bool registered = !pets.serverConfigurations(operation).isEmpty()
                            || !store.serverConfigurations(operation).isEmpty()
                            || !users.serverConfigurations(operation).isEmpty();
    QCOMPARE(registered, kept);
}

void tst_GeneratedFilters::models_data()
{
    // The file names stand for the generated classes and must match in full, lower case included.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("generated");

    QTest::newRow("a subtype of a kept base") << u"dog.h"_s << true;
    QTest::newRow("a recursive member") << u"category.h"_s << true;
    QTest::newRow("an alternative of a kept union") << u"price.h"_s << true;
    QTest::newRow("an error body") << u"problem.h"_s << true;
    QTest::newRow("an inline member of a kept body") << u"useraddress.h"_s << true;
    QTest::newRow("the body of a dropped operation") << u"order.h"_s << false;
    QTest::newRow("a response header of a dropped operation") << u"ratelimit.h"_s << false;
    QTest::newRow("a schema no operation uses") << u"unused.h"_s << false;
    QTest::newRow("the class of untagged operations") << u"defaultapi.h"_s << false;
}

void tst_GeneratedFilters::models()
{
    QFETCH(QString, fileName);
    QFETCH(bool, generated);

    bool found = false;
    // Searches the output directory with its subdirectories, so a row does not depend on where a
    // header is put. A missing directory yields no files: the rows expecting false would then
    // pass, and those expecting true would fail.
    QDirIterator it(QStringLiteral(VELMORA_FILTERED_CLIENT), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (it.nextFileInfo().fileName() == fileName)
            found = true;
    }
    QCOMPARE(found, generated);
}

void tst_GeneratedFilters::subtypesOfAKeptBase()
{
    // Decoded as the base, with petType naming the subtype. toCat() has to return the member
    // lives, which shows that the subtype's own data came through the base.
    Filters::Pet pet;
    const QJsonValue json
            = QJsonDocument::fromJson(R"({"petType": "Cat", "name": "Tom", "lives": 9})").object();
    QVERIFY(Velmora::fromJsonValue(pet, json));
    QVERIFY(pet.isValid());
    QVERIFY(pet.isCat());
    QCOMPARE(pet.toCat().lives(), 9);
}

// QCoreApplication is enough, as nothing here is drawn.
QTEST_GUILESS_MAIN(tst_GeneratedFilters)
#include "tst_generatedfilters.moc"
