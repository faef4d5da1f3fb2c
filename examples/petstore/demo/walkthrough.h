#ifndef PETSTORE_DEMO_WALKTHROUGH_H
#define PETSTORE_DEMO_WALKTHROUGH_H

#include <Petstore/petapi.h>

#include <Velmora/velapicall.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <cstdio>
#include <functional>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace PetstoreDemo {

// Walks the operations of PetApi one after another against one server and
// prints, for each call, what was sent and what came back. A step states
// what it expects (usually success, once an error); finished() reports how
// many steps got something else.
class Walkthrough : public QObject
{
    Q_OBJECT

public:
    // The upload file is written into uploadDirectory; received files go
    // into the API object's working directory.
    Walkthrough(Petstore::PetApi *api, const QString &uploadDirectory, std::FILE *out,
                QObject *parent = nullptr);

    void start();
    int failures() const { return m_failures; }

Q_SIGNALS:
    void finished(int failures);

private:
    struct Row
    {
        QString title;
        QStringList sent;
        QStringList cameBack;
        bool asExpected = false;
    };

    void next();
    void addPet();
    void getPet();
    void findByStatus();
    void findByTags();
    void search();
    void updateWithForm();
    void uploadImage();
    void downloadImage();
    void deletePet();
    void getDeletedPet();

    Row describe(const QString &title, const Velmora::VelApiCall &call,
                 const QStringList &bodyLines = {}) const;
    void watchProgress(QNetworkReply *reply, const QString &label, bool upload);
    void finishRow(const Row &row);
    void print(const QString &line) const;
    void printRow(const Row &row) const;

    Petstore::PetApi *m_api = nullptr;
    QString m_uploadDirectory;
    std::FILE *m_out = nullptr;
    QList<void (Walkthrough::*)()> m_steps;
    int m_step = 0;
    int m_failures = 0;
    qint64 m_petId = 0;
    QByteArray m_image;
    QString m_imagePath;
    qint64 m_bytesSent = 0;
};

} // namespace PetstoreDemo

#endif // PETSTORE_DEMO_WALKTHROUGH_H
