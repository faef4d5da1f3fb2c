#include "petapi.h"

#include "modeljson.h"
#include "parameters.h"
#include "security.h"

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velconversion.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>
#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

using namespace Qt::StringLiterals;
using namespace Velmora;

// Every call of an operation takes the same road through the library:
//  1. once, the API object is created; it registers its operations' servers;
//  2. once, the application configures it: server variables, credentials,
//     timeout, common headers, compression switches;
//  3. the operation's selected server becomes the base URL of the request
//     factory (setBaseServerUrl);
//  4. the operation serializes its parameters in their styles and converts
//     a body to JSON (serializeJsonValue, toJsonValue, toStringValue);
//  5. it describes the request in a VelHttpRequestInput, credentials
//     included;
//  6. VelHttpRequestWorker::getNetworkRequest builds the request and body
//     from the description, the factory and the compression switches;
//  7. execute() sends them with the description's verb;
//  8. setCallerInfo() parks the callback under the reply;
//  9. when the reply has finished, takeCallerInfo() gives the callback back
//     and VelHttpRequestWorker::parseResponse decodes the response;
// 10. the body converts into the result (fromByteArray, fromJsonValue), and
//     the callback runs in its context.
// Steps 4 and 5 are the operations below. Steps 3 and 6 to 9, and the
// callback of step 10, are the same for every operation:
// VelApiDispatcher takes them, and the operations hand it their conversion
// of step 10.

namespace Petstore {

namespace {

// The server of the API description, shared by every operation.
VelServerConfiguration petstoreServer()
{
    return VelServerConfiguration(
            u"{scheme}://{host}:{port}/v2"_s, u"The petstore"_s,
            { { u"scheme"_s,
                VelServerVariable(u"Protocol"_s, u"http"_s, { u"http"_s, u"https"_s }) },
              { u"host"_s, VelServerVariable(u"Host name or address"_s, u"localhost"_s, {}) },
              { u"port"_s, VelServerVariable(u"Port"_s, u"8080"_s, {}) } });
}

// The second server of uploadFile.
VelServerConfiguration uploadServer()
{
    return VelServerConfiguration(
            u"https://uploads.{region}.petstore.example/v2"_s, u"Regional upload service"_s,
            { { u"region"_s, VelServerVariable(u"Region"_s, u"eu"_s, { u"eu"_s, u"us"_s }) } });
}

const QString GetPetById = u"getPetById"_s;
const QString FindPetsByStatus = u"findPetsByStatus"_s;
const QString FindPetsByTags = u"findPetsByTags"_s;
const QString SearchPets = u"searchPets"_s;
const QString AddPet = u"addPet"_s;
const QString UpdatePetWithForm = u"updatePetWithForm"_s;
const QString UploadFile = u"uploadFile"_s;
const QString DownloadImage = u"downloadImage"_s;
const QString DeletePet = u"deletePet"_s;

// The path parameter petId, style simple.
QString petPath(qint64 petId, QStringView rest = {})
{
    return u"/pet/"_s + serializeParameter(toJsonValue(petId), "simple", u"petId"_s, PercentEncode)
           + rest;
}

// Step 10 for each kind of result. Each returns false when the body does
// not make the result, and the call then fails with that reason.
bool decodePet(VelApiCall &call, Pet &pet)
{
    if (!call.checkMediaType({ u"application/json"_s }))
        return false;
    // fromByteArray checks that the body is JSON before the model reads it;
    // whether the JSON made a valid Pet is the model's own verdict.
    if (!fromByteArray(call.responseBody(), pet))
        return false;
    if (!pet.isValid()) {
        call.setFailure(VelApiCall::Failure::InvalidModel,
                        u"The response of %1 is not a valid Pet"_s.arg(call.operation()));
        return false;
    }
    return true;
}

bool decodePetList(VelApiCall &call, QList<Pet> &pets)
{
    if (!call.checkMediaType({ u"application/json"_s }))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(call.responseBody(), &error);
    return error.error == QJsonParseError::NoError && document.isArray()
           && fromJsonArray(pets, document.array());
}

// A binary body is whatever bytes arrive, under any media type.
bool decodeFile(VelApiCall &call, VelHttpFileElement &file)
{
    file = VelHttpRequestWorker::getHttpFileElement(call.receivedFiles(), QString());
    return file.isSet();
}

} // namespace

// Step 1 of the road of a call: the constructor of VelBaseApi has created
// the access managers; the generated class registers the servers of every
// operation, which selects server 0 for each.
PetApi::PetApi(QObject *parent) : VelBaseApi(parent)
{
    for (const QString &operation : { GetPetById, FindPetsByStatus, FindPetsByTags, SearchPets,
                                      AddPet, UpdatePetWithForm, DownloadImage, DeletePet }) {
        setServersForOperation(operation, { petstoreServer() });
    }
    setServersForOperation(UploadFile, { petstoreServer(), uploadServer() });
}

QNetworkReply *PetApi::getPetByIdImpl(qint64 petId, const QObject *context,
                                      QtPrivate::QSlotObjectBase *callback)
{
    // Step 4: the path parameter, in style simple (petPath). Step 5: the
    // description of the request, with the credentials of scheme api_key.
    VelHttpRequestInput input(petPath(petId), u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    applyApiKeyAuth(input, *this);
    return VelApiDispatcher::sendWithCallbackObject<Pet>(this, GetPetById, input, context, callback,
                                                         decodePet);
}

QNetworkReply *PetApi::findPetsByStatusImpl(const QList<PetStatus> &status, const QObject *context,
                                            QtPrivate::QSlotObjectBase *callback)
{
    // Exploded form: status=available&status=pending. An empty array is
    // left out rather than sent as a bare status=.
    QString url = u"/pet/findByStatus"_s;
    if (!status.isEmpty())
        addQueryParameter(url, toJsonArray(status), "form", u"status"_s, Explode | PercentEncode);

    VelHttpRequestInput input(url, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    return VelApiDispatcher::sendWithCallbackObject<QList<Pet>>(this, FindPetsByStatus, input,
                                                                context, callback, decodePetList);
}

QNetworkReply *PetApi::findPetsByTagsImpl(const QStringList &tags, const QString &xCorrelationId,
                                          const QObject *context,
                                          QtPrivate::QSlotObjectBase *callback)
{
    // Form, not exploded: tags=a,b; a comma inside a tag is percent-encoded,
    // so only the delimiters stay commas.
    QString url = u"/pet/findByTags"_s;
    if (!tags.isEmpty())
        addQueryParameter(url, toJsonArray(tags), "form", u"tags"_s, PercentEncode);

    VelHttpRequestInput input(url, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    if (!xCorrelationId.isEmpty()) {
        input.headers().append("X-Correlation-Id"_L1,
                               serializeParameter(toJsonValue(xCorrelationId), "simple",
                                                  u"X-Correlation-Id"_s, {}));
    }
    return VelApiDispatcher::sendWithCallbackObject<QList<Pet>>(this, FindPetsByTags, input,
                                                                context, callback, decodePetList);
}

QNetworkReply *PetApi::searchPetsImpl(const QMap<QString, QString> &filter, const QString &session,
                                      const QObject *context, QtPrivate::QSlotObjectBase *callback)
{
    // deepObject: filter[name]=Rex&filter[status]=available, the brackets
    // percent-encoded with the rest.
    QString url = u"/pet/search"_s;
    if (!filter.isEmpty()) {
        QJsonObject members;
        for (auto it = filter.cbegin(); it != filter.cend(); ++it)
            members.insert(it.key(), toJsonValue(it.value()));
        addQueryParameter(url, members, "deepObject", u"filter"_s, Explode | PercentEncode);
    }

    VelHttpRequestInput input(url, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    // A cookie parameter is one Cookie entry; the library joins it with the
    // cookies among the common headers.
    if (!session.isEmpty()) {
        input.headers().append(QHttpHeaders::WellKnownHeader::Cookie,
                               serializeParameter(toJsonValue(session), "form", u"session"_s,
                                                  Explode | PercentEncode));
    }
    return VelApiDispatcher::sendWithCallbackObject<QList<Pet>>(this, SearchPets, input, context,
                                                                callback, decodePetList);
}

QNetworkReply *PetApi::addPetImpl(const Pet &pet, const QObject *context,
                                  QtPrivate::QSlotObjectBase *callback)
{
    // A raw body: the library gzips it when request compression is on.
    VelHttpRequestInput input(u"/pet"_s, u"POST"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::ContentType, "application/json"_L1);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    input.setRequestBody(QJsonDocument(toJsonValue(pet).toObject()).toJson(QJsonDocument::Compact));
    applyBearerAuth(input, *this);
    return VelApiDispatcher::sendWithCallbackObject<Pet>(this, AddPet, input, context, callback,
                                                         decodePet);
}

QNetworkReply *PetApi::updatePetWithFormImpl(qint64 petId, const QString &name,
                                             const PetStatus &status, const QObject *context,
                                             QtPrivate::QSlotObjectBase *callback)
{
    // The layout is chosen before the variables are added: it decides where
    // they go. Form data is never compressed.
    VelHttpRequestInput input(petPath(petId), u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);
    input.setIsFormData(true);
    if (!name.isEmpty())
        input.addVariable(u"name"_s, name);
    if (status.isValid())
        input.addVariable(u"status"_s, toStringValue(status));
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    applyBearerAuth(input, *this);
    return VelApiDispatcher::sendWithCallbackObject<Pet>(this, UpdatePetWithForm, input, context,
                                                         callback, decodePet);
}

QNetworkReply *PetApi::uploadFileImpl(qint64 petId, const QString &additionalMetadata,
                                      const VelHttpFileElement &file, const QObject *context,
                                      QtPrivate::QSlotObjectBase *callback)
{
    // The library builds the multipart body when the request is built; the
    // network stack supplies its Content-Type with the boundary.
    VelHttpRequestInput input(petPath(petId, u"/uploadImage"), u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.setIsFormData(true);
    if (!additionalMetadata.isEmpty())
        input.addVariable(u"additionalMetadata"_s, additionalMetadata);
    input.addFile(u"file"_s, file.filename(), file.mimeType());
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    applyBearerAuth(input, *this);
    return VelApiDispatcher::sendWithCallbackObject<Pet>(this, UploadFile, input, context, callback,
                                                         decodePet);
}

QNetworkReply *PetApi::downloadImageImpl(qint64 petId, const QObject *context,
                                         QtPrivate::QSlotObjectBase *callback)
{
    VelHttpRequestInput input(petPath(petId, u"/image"), u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/octet-stream"_L1);
    applyApiKeyAuth(input, *this);
    return VelApiDispatcher::sendWithCallbackObject<VelHttpFileElement>(
            this, DownloadImage, input, context, callback, decodeFile,
            VelApiDispatcher::ReceivesFiles);
}

QNetworkReply *PetApi::deletePetImpl(qint64 petId, const QObject *context,
                                     QtPrivate::QSlotObjectBase *callback)
{
    VelHttpRequestInput input(petPath(petId), u"DELETE"_s);
    applyBasicAuth(input, *this);
    return VelApiDispatcher::sendWithHandler(this, DeletePet, input, context, callback,
                                             VelApiDispatcher::NoOption);
}

} // namespace Petstore
