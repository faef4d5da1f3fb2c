#include <Velmora/velhttpfileelement.h>

#include "velhttpfileelement_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

namespace Velmora {

// A file that was never written or is already gone is skipped silently.
VelTemporaryFileOwner::~VelTemporaryFileOwner()
{
    if (armed && !path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

VelHttpFileElement::VelHttpFileElement() : d(new VelHttpFileElementPrivate) { }

VelHttpFileElement::VelHttpFileElement(const QString &localFilename)
    : d(new VelHttpFileElementPrivate(localFilename))
{
}

VelHttpFileElement::VelHttpFileElement(const VelHttpFileElement &other) = default;

VelHttpFileElement::VelHttpFileElement(VelHttpFileElement &&other) noexcept = default;

// QSharedDataPointer does nothing when both sides already share one record
// (self-assignment included) and otherwise releases the old record, which
// removes a temporary file when this was its last holder.
VelHttpFileElement &VelHttpFileElement::operator=(const VelHttpFileElement &other) = default;

// The records are exchanged: the old one lives on in other until other goes.
VelHttpFileElement &VelHttpFileElement::operator=(VelHttpFileElement &&other) noexcept
{
    d.swap(other.d);
    return *this;
}

VelHttpFileElement::~VelHttpFileElement() = default;

void VelHttpFileElement::setVariableName(const QString &name)
{
    d->variableName = name;
}

void VelHttpFileElement::setMimeType(const QString &mimeType)
{
    d->mimeType = mimeType;
}

void VelHttpFileElement::setTemporary(bool temporary)
{
    d->isTemporary = temporary;
    if (temporary) {
        if (!d->temporaryFile)
            d->temporaryFile = std::make_shared<VelTemporaryFileOwner>(d->localFilename);
        return;
    }
    // The record is detached here, so no other element can take a new share
    // meanwhile: when this is the only one, the file is kept.
    if (d->temporaryFile && d->temporaryFile.use_count() == 1)
        d->temporaryFile->armed = false;
    d->temporaryFile.reset();
}

QString VelHttpFileElement::variableName() const
{
    return d->variableName;
}

QString VelHttpFileElement::filename() const
{
    return d->localFilename;
}

QString VelHttpFileElement::mimeType() const
{
    return d->mimeType;
}

bool VelHttpFileElement::isTemporary() const
{
    return d->isTemporary;
}

QString VelHttpFileElement::requestFilename() const
{
    return QFileInfo(d->localFilename).fileName();
}

bool VelHttpFileElement::isSet() const
{
    return !d->localFilename.isEmpty();
}

QByteArray VelHttpFileElement::loadFromLocalFile() const
{
    if (d->localFilename.isEmpty()) {
        qDebug() << "Local filename is empty, skipping reading.";
        return {};
    }
    QFile file(d->localFilename);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        file.close();
        return content;
    }
    qDebug("Failed to open the file %s", d->localFilename.toLocal8Bit().constData());
    return {};
}

bool VelHttpFileElement::saveToLocalFile(const QByteArray &data)
{
    if (d->localFilename.isEmpty()) {
        qDebug() << "Local filename is empty, skipping save.";
        return false;
    }
    QFile file(d->localFilename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Failed to create the file" << d->localFilename;
        return false;
    }
    // QFile buffers small writes, so a full disk may show only when the
    // buffer reaches the file: the flush is part of the write.
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written) {
        qDebug() << "Failed to write data to the file" << d->localFilename;
        return false;
    }
    return true;
}

QString VelHttpFileElement::asJson() const
{
    return QString::fromUtf8(loadFromLocalFile());
}

// Only a JSON object counts: an array, a scalar or unparsable content give
// an empty object.
QJsonValue VelHttpFileElement::asJsonValue() const
{
    return QJsonValue(QJsonDocument::fromJson(loadFromLocalFile()).object());
}

bool VelHttpFileElement::fromStringValue(const QString &value)
{
    return saveToLocalFile(value.toUtf8());
}

bool VelHttpFileElement::fromJsonValue(const QJsonValue &value)
{
    return saveToLocalFile(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

bool comparesEqual(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs)
{
    return lhs.variableName() == rhs.variableName() && lhs.filename() == rhs.filename()
           && lhs.mimeType() == rhs.mimeType() && lhs.isTemporary() == rhs.isTemporary();
}

} // namespace Velmora
