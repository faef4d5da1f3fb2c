#ifndef PETSTORE_PETAPI_H
#define PETSTORE_PETAPI_H

#include "pet.h"
#include "petstatus.h"

#include <Velmora/velapicall.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {
class VelHttpRequestInput;
}

namespace Petstore {

// The operations of tag "pet". One object is one client of the API: it
// holds the servers of every operation, the credentials and the switches
// (all kept by VelBaseApi), and sends every call through its own access
// manager.
//
// Every operation is asynchronous. It takes a context object and a
// callback; when the call has ended, the callback runs once with a
// Velmora::VelApiCall (what was sent, what came back, and why it failed if
// it did) followed by the operation's result, which is default-constructed
// unless VelApiCall::isSuccess(). The callback runs only while the context
// object lives, in the thread of this object, where the context must live
// too; a null context stands for this object. The callback may take fewer
// arguments than offered, for example only the VelApiCall. When this object
// is destroyed with calls pending, their callbacks run once, queued, with
// VelApiCall::Failure::ApiObjectDestroyed (Velmora::VelApiDispatcher has
// the whole contract).
//
// Each operation returns the reply of its call, for progress signals and
// abort(). The reply is deleted after the callback has run; it is null when
// the request could not be sent, and the callback then reports that.
class PetApi : public Velmora::VelBaseApi
{
    Q_OBJECT

public:
    using PetCallback = void (*)(const Velmora::VelApiCall &, const Pet &);
    using PetListCallback = void (*)(const Velmora::VelApiCall &, const QList<Pet> &);
    using FileCallback = void (*)(const Velmora::VelApiCall &, const Velmora::VelHttpFileElement &);
    using NoResultCallback = void (*)(const Velmora::VelApiCall &);

    explicit PetApi(QObject *parent = nullptr);

    // GET /pet/{petId}, security api_key.
    template<typename Functor>
    QNetworkReply *getPetById(qint64 petId, const QObject *context, Functor &&callback)
    {
        return getPetByIdImpl(petId, context,
                              makeCallback<PetCallback>(std::forward<Functor>(callback)));
    }

    // GET /pet/findByStatus?status=…&status=… (form, exploded).
    template<typename Functor>
    QNetworkReply *findPetsByStatus(const QList<PetStatus> &status, const QObject *context,
                                    Functor &&callback)
    {
        return findPetsByStatusImpl(status, context,
                                    makeCallback<PetListCallback>(std::forward<Functor>(callback)));
    }

    // GET /pet/findByTags?tags=…,… (form, not exploded), header X-Correlation-Id.
    template<typename Functor>
    QNetworkReply *findPetsByTags(const QStringList &tags, const QString &xCorrelationId,
                                  const QObject *context, Functor &&callback)
    {
        return findPetsByTagsImpl(tags, xCorrelationId, context,
                                  makeCallback<PetListCallback>(std::forward<Functor>(callback)));
    }

    // GET /pet/search?filter[key]=value&… (deepObject), cookie session.
    template<typename Functor>
    QNetworkReply *searchPets(const QMap<QString, QString> &filter, const QString &session,
                              const QObject *context, Functor &&callback)
    {
        return searchPetsImpl(filter, session, context,
                              makeCallback<PetListCallback>(std::forward<Functor>(callback)));
    }

    // POST /pet with the pet as JSON, security bearerAuth.
    template<typename Functor>
    QNetworkReply *addPet(const Pet &pet, const QObject *context, Functor &&callback)
    {
        return addPetImpl(pet, context, makeCallback<PetCallback>(std::forward<Functor>(callback)));
    }

    // POST /pet/{petId}, form-urlencoded name and status, security bearerAuth.
    template<typename Functor>
    QNetworkReply *updatePetWithForm(qint64 petId, const QString &name, const PetStatus &status,
                                     const QObject *context, Functor &&callback)
    {
        return updatePetWithFormImpl(petId, name, status, context,
                                     makeCallback<PetCallback>(std::forward<Functor>(callback)));
    }

    // POST /pet/{petId}/uploadImage, multipart/form-data with the field
    // additionalMetadata and the file, security bearerAuth. The file
    // streams from its local path while the request is sent.
    template<typename Functor>
    QNetworkReply *uploadFile(qint64 petId, const QString &additionalMetadata,
                              const Velmora::VelHttpFileElement &file, const QObject *context,
                              Functor &&callback)
    {
        return uploadFileImpl(petId, additionalMetadata, file, context,
                              makeCallback<PetCallback>(std::forward<Functor>(callback)));
    }

    // GET /pet/{petId}/image, security api_key. The image is written into
    // workingDirectory() under the name the server's Content-Disposition
    // gives; without one the file is temporary and goes with the last copy
    // of its element.
    template<typename Functor>
    QNetworkReply *downloadImage(qint64 petId, const QObject *context, Functor &&callback)
    {
        return downloadImageImpl(petId, context,
                                 makeCallback<FileCallback>(std::forward<Functor>(callback)));
    }

    // DELETE /pet/{petId}, security basicAuth.
    template<typename Functor>
    QNetworkReply *deletePet(qint64 petId, const QObject *context, Functor &&callback)
    {
        return deletePetImpl(petId, context,
                             makeCallback<NoResultCallback>(std::forward<Functor>(callback)));
    }

private:
    template<typename Prototype, typename Functor>
    static QtPrivate::QSlotObjectBase *makeCallback(Functor &&callback)
    {
        return QtPrivate::makeCallableObject<Prototype>(std::forward<Functor>(callback));
    }

    QNetworkReply *getPetByIdImpl(qint64 petId, const QObject *context,
                                  QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *findPetsByStatusImpl(const QList<PetStatus> &status, const QObject *context,
                                        QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *findPetsByTagsImpl(const QStringList &tags, const QString &xCorrelationId,
                                      const QObject *context, QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *searchPetsImpl(const QMap<QString, QString> &filter, const QString &session,
                                  const QObject *context, QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *addPetImpl(const Pet &pet, const QObject *context,
                              QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *updatePetWithFormImpl(qint64 petId, const QString &name, const PetStatus &status,
                                         const QObject *context,
                                         QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *uploadFileImpl(qint64 petId, const QString &additionalMetadata,
                                  const Velmora::VelHttpFileElement &file, const QObject *context,
                                  QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *downloadImageImpl(qint64 petId, const QObject *context,
                                     QtPrivate::QSlotObjectBase *callback);
    QNetworkReply *deletePetImpl(qint64 petId, const QObject *context,
                                 QtPrivate::QSlotObjectBase *callback);
};

} // namespace Petstore

#endif // PETSTORE_PETAPI_H
