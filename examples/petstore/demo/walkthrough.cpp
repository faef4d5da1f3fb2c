/*
 * Runs ten calls of the pet API one after another and prints what each sent and what came back.
 * next() launches the step at m_step; its reply handler builds a Row with describe(), judges it
 * and passes it to finishRow(), which prints it and calls next() again, so no two calls overlap.
 * The steps build on each other: addPet() stores the id that later ones use, and uploadImage()
 * keeps the bytes that downloadImage() compares. After the last step, finished() reports the
 * number of failures.
 */
#include "walkthrough.h"

#include <Petstore/category.h>
#include <Petstore/pet.h>
#include <Petstore/updatepetwithformrequest.h>
#include <Petstore/uploadfilerequest.h>

#include <Velmora/velcalloptions.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velresult.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qmetaobject.h>
#include <QtNetwork/qnetworkreply.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Petstore;
using Velmora::VelApiCall;
using Velmora::VelHttpFileElement;

namespace PetstoreDemo {

namespace {

// Characters in each of the two columns. A full line is 106 wide: an indent of 3, then 50, then 3
// for the separator, then 50.
constexpr qsizetype ColumnWidth = 50;

// The request headers worth showing: those the operation and the library
// set, as opposed to the network stack's own.
const QList<QByteArray> ShownRequestHeaders
        = { "api_key", "authorization", "x-correlation-id", "x-request-id",
            "cookie",  "content-type",  "content-encoding", "accept-encoding" };

// From 10240 bytes on, the size is shown in MiB with one decimal, so the demo image of 2098192
// bytes reads "2.0 MiB".
QString sizeText(qint64 bytes)
{
    if (bytes < 10 * 1024)
        return u"%1 bytes"_s.arg(bytes);
    return u"%1 MiB"_s.arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// Status, category and photos are added only if the pet has them, for example: Pet 4 "Bella",
// available, Dogs.
QString petText(const Pet &pet)
{
    QString text = u"Pet %1 \"%2\""_s.arg(pet.id()).arg(pet.name());
    if (pet.status().isValid())
        text += u", "_s + pet.status().asJsonValue().toString();
    if (pet.hasCategory())
        text += u", "_s + pet.category().name();
    if (!pet.photoUrls().isEmpty())
        text += u", %1 photo"_s.arg(pet.photoUrls().size());
    return text;
}

QString petListText(const QList<Pet> &pets)
{
    QStringList names;
    for (const Pet &pet : pets)
        names.append(u"%1 %2"_s.arg(pet.id()).arg(pet.name()));
    return u"%1 pets: %2"_s.arg(pets.size()).arg(names.join(u", "_s));
}

// Cuts text into lines of at most width characters, breaking at spaces or
// "&" where it can.
QStringList wrap(const QString &text, qsizetype width)
{
    QStringList lines;
    QString rest = text;
    while (rest.size() > width) {
        qsizetype cut = width;
        // Looks backwards from the full width for a place to break, but only down to the middle,
        // so a line is never cut to less than half. Without such a place the cut stays at the full
        // width.
        for (qsizetype i = width; i > width / 2; --i) {
            // A space at the cut moves to the next line and is trimmed there, while "&" and ","
            // stay at the end of this one.
            if (rest.at(i) == u' ' || rest.at(i - 1) == u'&' || rest.at(i - 1) == u',') {
                cut = i;
                break;
            }
        }
        lines.append(rest.left(cut));
        // Continuation lines are indented by two, which counts towards their width. At width 50 a
        // cut takes at least 26 characters and the indent adds 2, so the rest keeps shrinking and
        // the loop ends.
        rest = u"  "_s + rest.mid(cut).trimmed();
    }
    lines.append(rest);
    return lines;
}

// Header names as they are usually written: Content-Type rather than
// content-type. Names with an underscore (api_key) are left alone.
// Credentials are shown by kind only, never in the clear: the demo may run
// against a real server with real keys and tokens.
const QList<QByteArray> SecretRequestHeaders = { "api_key", "authorization" };

// The name has to be in lower case to be found in the list. The scheme word stays visible: "Bearer
// abcdef" becomes "Bearer (6 characters, not shown)". A value without a space is replaced
// completely.
QString shownValue(QByteArrayView name, QByteArrayView value)
{
    if (!SecretRequestHeaders.contains(name))
        return QString::fromUtf8(value);
    const qsizetype space = value.indexOf(' ');
    const QString scheme = space < 0 ? QString() : QString::fromUtf8(value.first(space + 1));
    return scheme + u"(%1 characters, not shown)"_s.arg(value.size() - scheme.size());
}

QString headerName(QLatin1StringView name)
{
    QString text = name.toString();
    if (text.contains(u'_'))
        return text;
    // Raises the first letter and each one after a hyphen, so "x-request-id" becomes
    // "X-Request-Id".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || text.at(i - 1) == u'-')
            text[i] = text.at(i).toUpper();
    }
    return text;
}

// Long values, such as a multipart boundary, are cut to what fits a line.
QString headerValue(const QString &text, qsizetype width)
{
    // One character is given up for the ellipsis, so a cut text is exactly width characters long.
    return text.size() <= width ? text : text.left(width - 1) + u'\u2026';
}

// Gives the enumerator's name, such as ContentNotFoundError, or an empty string for a value the
// enum does not have.
QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

// A PPM image (a gradient), big enough that upload and download progress
// has something to show.
QByteArray makeImage()
{
    constexpr int Width = 1024;
    constexpr int Height = 683;
    // The P6 format is a short text header with the width, the height and the largest colour
    // value, followed by three raw bytes per pixel.
    QByteArray image
            = "P6\n" + QByteArray::number(Width) + ' ' + QByteArray::number(Height) + "\n255\n";
    const qsizetype header = image.size();
    image.resize(header + qsizetype(Width) * Height * 3);
    // The pointer is taken after resize(), which may move the data.
    char *pixel = image.data() + header;
    // Red grows from left to right and green from top to bottom: at x = 512, red is 512 * 255 /
    // 1024 = 127. Blue is a pattern made from both positions.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            *pixel++ = char(x * 255 / Width);
            *pixel++ = char(y * 255 / Height);
            *pixel++ = char((x ^ y) & 0xff);
        }
    }
    return image;
}

} // namespace

// Both pointers are kept and used by the steps, so the API object and the output stream must stay
// valid until finished() is emitted.
Walkthrough::Walkthrough(PetApi *api, const QString &uploadDirectory, std::FILE *out,
                         QObject *parent)
    : QObject(parent), m_api(api), m_uploadDirectory(uploadDirectory), m_out(out)
{
    // The order matters: addPet() provides the id for later steps, the download needs the upload,
    // and the last step expects the pet to be deleted.
    m_steps = { &Walkthrough::addPet,       &Walkthrough::getPet,
                &Walkthrough::findByStatus, &Walkthrough::findByTags,
                &Walkthrough::search,       &Walkthrough::updateWithForm,
                &Walkthrough::uploadImage,  &Walkthrough::downloadImage,
                &Walkthrough::deletePet,    &Walkthrough::getDeletedPet };
}

// Resets the counters, so the walkthrough can be run again after finished(). Calling it during a
// run would start a second chain of steps on the same state.
void Walkthrough::start()
{
    m_step = 0;
    m_failures = 0;
    next();
}

void Walkthrough::next()
{
    if (m_step == m_steps.size()) {
        Q_EMIT finished(m_failures);
        return;
    }
    // Cleared so that a step without an upload does not report the byte count of an earlier one.
    // m_step moves on before the step runs, which makes it the number, counted from 1, that
    // describe() prints.
    m_bytesSent = 0;
    (this->*m_steps.at(m_step++))();
}

void Walkthrough::addPet()
{
    Category dogs;
    dogs.setName(u"Dogs"_s);
    Pet pet;
    pet.setName(u"Bella"_s);
    pet.setCategory(dogs);
    // Set although it is empty, because the demo server refuses a pet without a photoUrls array.
    pet.setPhotoUrls({});
    pet.setTags({ u"friendly"_s, u"small dog"_s });
    pet.setStatus(PetStatus::Value::Available);
    // Kept as text for the printout and captured by the handler, which passes it to describe() as
    // a body line.
    const QString body = pet.asJson();
    QNetworkReply *reply
            = m_api->addPet(pet, this, [this, body](const VelApiCall &call, const Pet &added) {
                  Row row = describe(u"addPet: a JSON body, gzip-compressed; bearer token"_s, call,
                                     { u"body "_s + body });
                  // The id is required too, since the steps that follow address the pet by it.
                  row.asExpected = call.isSuccess() && added.name() == "Bella"_L1 && added.hasId();
                  if (row.asExpected) {
                      m_petId = added.id();
                      row.cameBack.append(petText(added));
                  }
                  finishRow(row);
              });
    // With an empty label no bar is drawn; the call is watched only to learn how many body bytes
    // went out.
    watchProgress(reply, {}, true);
}

// The next two calls return futures; the first sends a header of its own,
// which the later calls do not carry.
void Walkthrough::getPet()
{
    Velmora::VelCallOptions options;
    options.setHeader(u"X-Request-Id"_s, u"demo-2"_s);
    // Passing this as context makes the continuation run in this object's thread and drops it if
    // the object is destroyed first. The result carries the call as well as the value, so one
    // continuation handles success and failure.
    m_api->getPetById(m_petId, options).then(this, [this](const Velmora::VelResult<Pet> &result) {
        Row row = describe(u"getPetById: a future; a path parameter; API key; a header of this "
                           "call only"_s,
                           result.call());
        row.asExpected = result.isSuccess() && result.value().id() == m_petId;
        if (row.asExpected)
            row.cameBack.append(petText(result.value()));
        finishRow(row);
    });
}

void Walkthrough::findByStatus()
{
    PetApi::FindPetsByStatusParameters parameters;
    parameters.status = QList<PetStatus>{ PetStatus::Value::Available, PetStatus::Value::Pending };
    m_api->findPetsByStatus(parameters)
            .then(this, [this](const Velmora::VelResult<QList<Pet>> &result) {
                Row row = describe(u"findPetsByStatus: a future; a query array, form, exploded"_s,
                                   result.call());
                // Tests only that something came back, since another server may hold other pets. A
                // fresh demo server returns Rex, Tom and Bella.
                row.asExpected = result.isSuccess() && !result.value().isEmpty();
                if (result.isSuccess())
                    row.cameBack.append(petListText(result.value()));
                finishRow(row);
            });
}

void Walkthrough::findByTags()
{
    PetApi::FindPetsByTagsParameters parameters;
    // Each tag belongs to a different pet on the demo server: Bella is a "small dog" and Tom is
    // "independent", so both are returned.
    parameters.tags = QStringList{ u"small dog"_s, u"independent"_s };
    // The demo server sends this header back, and describe() prints the echo.
    parameters.xCorrelationId = u"demo-4711"_s;
    m_api->findPetsByTags(parameters, this, [this](const VelApiCall &call, const QList<Pet> &pets) {
        Row row = describe(u"findPetsByTags: a query array, form, not exploded; a header"_s, call);
        row.asExpected = call.isSuccess() && !pets.isEmpty();
        if (call.isSuccess())
            row.cameBack.append(petListText(pets));
        finishRow(row);
    });
}

void Walkthrough::search()
{
    PetApi::SearchPetsParameters parameters;
    // Both conditions have to hold, which on the demo server leaves Rex and Bella. This step has
    // to run before updateWithForm(), which marks Bella as sold.
    parameters.filter = QMap<QString, QString>{ { u"category"_s, u"Dogs"_s },
                                                { u"status"_s, u"available"_s } };
    // The demo server refuses a search without a session cookie but accepts any value.
    parameters.session = u"7f3a-demo"_s;
    m_api->searchPets(parameters, this, [this](const VelApiCall &call, const QList<Pet> &pets) {
        Row row = describe(u"searchPets: a deepObject filter; a cookie parameter"_s, call);
        row.asExpected = call.isSuccess() && !pets.isEmpty();
        if (call.isSuccess())
            row.cameBack.append(petListText(pets));
        finishRow(row);
    });
}

void Walkthrough::updateWithForm()
{
    UpdatePetWithFormRequest form;
    form.setName(u"Bella Mae"_s);
    form.setStatus(PetStatus::Value::Sold);
    PetApi::UpdatePetWithFormParameters parameters;
    parameters.body = form;
    m_api->updatePetWithForm(m_petId, parameters, this,
                             [this](const VelApiCall &call, const Pet &pet) {
                                 // The body line is written out by hand, so it has to be changed
                                 // together with the values set above.
                                 Row row = describe(u"updatePetWithForm: a form-urlencoded body"_s,
                                                    call, { u"form name=Bella+Mae&status=sold"_s });
                                 row.asExpected = call.isSuccess() && pet.name() == "Bella Mae"_L1
                                                  && pet.status().value() == PetStatus::Value::Sold;
                                 if (call.isSuccess())
                                     row.cameBack.append(petText(pet));
                                 finishRow(row);
                             });
}

void Walkthrough::uploadImage()
{
    // Kept in a member so that downloadImage() can compare what it receives with what was sent.
    m_image = makeImage();
    m_imagePath = QDir(m_uploadDirectory).filePath(u"bella.ppm"_s);
    QFile file(m_imagePath);
    // If the file cannot be written, no call is made and no handler will run, so this branch
    // counts the failure and moves on itself.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_image) != m_image.size()) {
        print(u"cannot write the upload file %1"_s.arg(m_imagePath));
        ++m_failures;
        next();
        return;
    }
    // QFile buffers its writes. Closing it puts all bytes on disk before the upload reads the file
    // by its path.
    file.close();

    VelHttpFileElement image(m_imagePath);
    image.setMimeType(u"image/x-portable-pixmap"_s);
    const QString body
            = u"multipart additionalMetadata, file bella.ppm (%1)"_s.arg(sizeText(m_image.size()));
    UploadFileRequest upload;
    upload.setAdditionalMetadata(u"portrait, summer 2024"_s);
    upload.setFile(image);
    PetApi::UploadFileParameters parameters;
    parameters.body = upload;
    QNetworkReply *reply = m_api->uploadFile(
            m_petId, parameters, this, [this, body](const VelApiCall &call, const Pet &pet) {
                Row row = describe(u"uploadFile: multipart/form-data with a file and a field"_s,
                                   call, { body });
                // The pet was created without photos, so exactly one must be listed after this
                // upload.
                row.asExpected = call.isSuccess() && pet.photoUrls().size() == 1;
                if (call.isSuccess())
                    row.cameBack.append(petText(pet));
                finishRow(row);
            });
    watchProgress(reply, u"upload"_s, true);
}

void Walkthrough::downloadImage()
{
    QNetworkReply *reply = m_api->downloadImage(
            m_petId, this, [this](const VelApiCall &call, const VelHttpFileElement &file) {
                Row row = describe(u"downloadImage: a file named by Content-Disposition"_s, call);
                // The saved file is read back and compared byte for byte with the uploaded image.
                row.asExpected = call.isSuccess() && file.loadFromLocalFile() == m_image;
                if (call.isSuccess()) {
                    // The three texts are filled in by a single arg() call, so a "%1" inside a
                    // file name is not taken for a placeholder.
                    row.cameBack.append(u"saved as \"%1\" (%2, %3)"_s.arg(
                            QFileInfo(file.filename()).fileName(),
                            sizeText(QFileInfo(file.filename()).size()), file.mimeType()));
                    row.cameBack.append(row.asExpected ? u"the same bytes as uploaded"_s
                                                       : u"NOT the bytes uploaded"_s);
                }
                finishRow(row);
            });
    // With false, download progress is watched and m_bytesSent stays at 0.
    watchProgress(reply, u"download"_s, false);
}

void Walkthrough::deletePet()
{
    m_api->deletePet(m_petId, this, [this](const VelApiCall &call) {
        Row row = describe(u"deletePet: HTTP basic authentication"_s, call);
        row.asExpected = call.isSuccess();
        finishRow(row);
    });
}

// Here the failure is the expected outcome: the step passes only if the call reports both the
// network error and status 404.
void Walkthrough::getDeletedPet()
{
    m_api->getPetById(m_petId, this, [this](const VelApiCall &call, const Pet &) {
        Row row = describe(u"getPetById again: the error reaches the caller"_s, call);
        row.asExpected = call.networkError() == QNetworkReply::ContentNotFoundError
                         && call.httpStatus() == 404;
        if (row.asExpected)
            row.cameBack.append(u"expected: the pet is gone"_s);
        finishRow(row);
    });
}

// Fills in everything but the verdict, which the caller sets in asExpected. It reads m_step and
// m_bytesSent, so it has to run before finishRow() moves to the next step.
Walkthrough::Row Walkthrough::describe(const QString &title, const VelApiCall &call,
                                       const QStringList &bodyLines) const
{
    Row row;
    row.title = u"%1. %2"_s.arg(m_step).arg(title);
    // Scheme and host are dropped and the rest stays percent-encoded, so the line shows the path
    // and query in their sent form.
    row.sent.append(
            call.method() + u' '
            + call.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded));
    const QHttpHeaders requestHeaders = call.requestHeaders();
    for (qsizetype i = 0; i < requestHeaders.size(); ++i) {
        // ShownRequestHeaders and SecretRequestHeaders hold lower-case names, so both lookups need
        // the name in that form.
        const QByteArray lowerName = QByteArray(requestHeaders.nameAt(i)).toLower();
        if (ShownRequestHeaders.contains(lowerName)) {
            const QString name = headerName(requestHeaders.nameAt(i)) + u": "_s;
            const QString value = shownValue(lowerName, requestHeaders.valueAt(i));
            // The value gets what the name leaves of the column: "Content-Type: " takes 14
            // characters, so 36 remain.
            row.sent.append(name + headerValue(value, ColumnWidth - name.size()));
        }
    }
    row.sent.append(bodyLines);
    if (m_bytesSent > 0)
        row.sent.append(u"%1 of body on the wire"_s.arg(sizeText(m_bytesSent)));

    // A status of 0 means that no HTTP answer arrived, for example when the connection was
    // refused.
    QString status
            = call.httpStatus() ? u"HTTP %1"_s.arg(call.httpStatus()) : u"no HTTP response"_s;
    const QHttpHeaders responseHeaders = call.responseHeaders();
    const QByteArray coding
            = responseHeaders.value(QHttpHeaders::WellKnownHeader::ContentEncoding).toByteArray();
    if (!coding.isEmpty()) {
        // For an encoded body, Content-Length counts the compressed bytes. It is printed next to
        // the size of the body the call provides.
        const qint64 length
                = responseHeaders.value(QHttpHeaders::WellKnownHeader::ContentLength).toLongLong();
        status += u", %1 %2 -> %3 bytes"_s.arg(QString::fromLatin1(coding))
                          .arg(length)
                          .arg(call.responseBody().size());
    }
    row.cameBack.append(status);
    // A network error comes first. A call can also fail without one, and then its own reason is
    // shown.
    if (call.networkError() != QNetworkReply::NoError)
        row.cameBack.append(errorName(call.networkError()) + u": "_s + call.networkErrorString());
    else if (!call.isSuccess())
        row.cameBack.append(call.failureReason());
    const QByteArray echoedId = responseHeaders.value("X-Correlation-Id"_L1).toByteArray();
    if (!echoedId.isEmpty())
        row.cameBack.append(u"X-Correlation-Id: "_s + QString::fromLatin1(echoedId));
    // The demo server percent-encodes what it reports in this header, so it is decoded before
    // printing.
    const QByteArray received = responseHeaders.value("X-Received"_L1).toByteArray();
    if (!received.isEmpty())
        row.cameBack.append(u"server saw "_s
                            + QString::fromUtf8(QByteArray::fromPercentEncoding(received)));
    return row;
}

// Records the uploaded bytes and, if there is a label, draws a progress bar. A null reply is
// ignored.
void Walkthrough::watchProgress(QNetworkReply *reply, const QString &label, bool upload)
{
    if (!reply)
        return;
    // shown is the last percentage printed and lives inside the lambda from one signal to the
    // next. It starts at -1 so that 0 counts as new. When the output is not a terminal, -1 / 25 is
    // 0, so nothing is printed below 25 percent.
    auto show = [this, label, shown = -1](qint64 done, qint64 total) mutable {
        // The total is -1 while the size is unknown, and 0 would divide by zero below.
        if (label.isEmpty() || total <= 0)
            return;
        const int percent = int(done * 100 / total);
        const bool terminal = isatty(fileno(m_out));
        // On a terminal the bar is redrawn in place; elsewhere every quarter
        // gets a line of its own.
        if (!terminal && percent < 100 && percent / 25 == shown / 25)
            return;
        // Many signals fall within the same percent; only a change is drawn.
        if (percent == shown)
            return;
        shown = percent;
        // Twenty characters of 5 percent each: 63 percent gives 12 "#" and 8 dots.
        const QString bar = QString(percent / 5, u'#') + QString(20 - percent / 5, u'.');
        const QString line = u"   %1 [%2] %3% of %4"_s.arg(label, -8)
                                     .arg(bar)
                                     .arg(percent, 3)
                                     .arg(sizeText(total));
        std::fputs(line.toUtf8().constData(), m_out);
        // "\r" sends the cursor back so that the next bar overwrites this one. At 100 percent a
        // newline keeps the finished bar.
        std::fputs(terminal && percent < 100 ? "\r" : "\n", m_out);
        std::fflush(m_out);
    };
    if (upload) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [this, show](qint64 sent, qint64 total) mutable {
                    // Stored before show() and regardless of the label, because describe() needs
                    // the count even where no bar is drawn.
                    m_bytesSent = sent;
                    show(sent, total);
                });
    } else {
        connect(reply, &QNetworkReply::downloadProgress, this, show);
    }
}

// Reply handlers end by calling this. One that returned without it would stop the walkthrough, and
// finished() would not be emitted.
void Walkthrough::finishRow(const Row &row)
{
    if (!row.asExpected)
        ++m_failures;
    printRow(row);
    next();
}

// Flushed after each line, so results appear as the calls complete even when the output goes to a
// file or a pipe.
void Walkthrough::print(const QString &line) const
{
    std::fputs((line + u'\n').toUtf8().constData(), m_out);
    std::fflush(m_out);
}

void Walkthrough::printRow(const Row &row) const
{
    const QString verdict = row.asExpected ? u"as expected"_s : u"FAILED"_s;
    QString rule = u"-- "_s + row.title + u' ';
    // Leaves room for a space and the verdict within the 106 characters of a line: for "as
    // expected", 106 - 11 - 1 = 94. A long title still gets three dashes and then makes the line
    // longer.
    const qsizetype ruleWidth = 2 * ColumnWidth + 6 - verdict.size() - 1;
    rule += QString(qMax<qsizetype>(3, ruleWidth - rule.size()), u'-') + u' ' + verdict;
    print(rule);

    QStringList left;
    for (const QString &line : row.sent)
        left.append(wrap(line, ColumnWidth));
    QStringList right;
    for (const QString &line : row.cameBack)
        right.append(wrap(line, ColumnWidth));
    print(u"   %1 | %2"_s.arg(u"sent"_s, -ColumnWidth).arg(u"came back"_s));
    // The columns may differ in length. value() gives an empty string past the end of the shorter
    // one, so its side stays blank.
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i)
        print(u"   %1 | %2"_s.arg(left.value(i), -ColumnWidth).arg(right.value(i)));
}

} // namespace PetstoreDemo
