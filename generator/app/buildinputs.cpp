#include "buildinputs.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qsavefile.h>

#include <algorithm>
#include <vector>

namespace Velmora::Generator {

namespace {

// Sources that go into one unit together, with their weight.
using Piece = std::pair<qsizetype, QStringList>;

// A path as a Make rule writes it: spaces, # and $ escaped.
QByteArray makePath(const QString &path)
{
    QByteArray out;
    for (char c : QDir::fromNativeSeparators(path).toUtf8()) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

// The API class header a generated source includes first, as
// "Folder/nameapi_class.h"; empty for a source of no API class.
QString classHeader(const QByteArray &source)
{
    static const QByteArray prefix = "#include <";
    qsizetype at = 0;
    while (at < source.size()) {
        qsizetype end = source.indexOf('\n', at);
        if (end < 0)
            end = source.size();
        const QByteArrayView line = QByteArrayView(source).sliced(at, end - at);
        if (line.startsWith(prefix) && line.endsWith("_class.h>"))
            return QString::fromUtf8(line.sliced(prefix.size(), line.size() - prefix.size() - 1));
        if (!line.isEmpty() && !line.startsWith("//") && !line.startsWith("#include"))
            break;
        at = end + 1;
    }
    return QString();
}

// The weights by which sources are balanced, in bytes of model source: a
// source of an API class compiles at about three times the CPU time per
// byte (the operations instantiate the dispatcher's templates), and its
// class header parses at about a quarter (declarations and comments).
qsizetype operationsWeight(qsizetype bytes)
{
    return bytes * 3;
}

qsizetype headerWeight(const QByteArray &header)
{
    return header.size() / 4;
}

// The sources of one API class as pieces: in as few parts as their own
// weight fills units of target (each part parses the class header once
// more), in the order of their names, the parts about equal.
void splitFamily(const QMap<QString, QByteArray> &files, const QStringList &sources,
                 qsizetype header, qsizetype target, int count, std::vector<Piece> &pieces)
{
    qsizetype weight = 0;
    for (const QString &source : sources)
        weight += operationsWeight(files.value(source).size());
    const qsizetype parts = qBound<qsizetype>(1, (weight + target - 1) / target,
                                              qMin<qsizetype>(sources.size(), count));
    const size_t first = pieces.size();
    for (qsizetype part = 0; part < parts; ++part)
        pieces.push_back({ header, {} });
    qsizetype before = 0;
    for (const QString &source : sources) {
        const qsizetype own = operationsWeight(files.value(source).size());
        const size_t part
                = first + size_t(qMin(parts - 1, before * parts / qMax(weight, qsizetype(1))));
        pieces[part].first += own;
        pieces[part].second.append(source);
        before += own;
    }
    pieces.erase(std::remove_if(pieces.begin() + qsizetype(first), pieces.end(),
                                [](const auto &piece) { return piece.second.isEmpty(); }),
                 pieces.end());
}

// The sources of each unit. Largest first, ties by name: the same files
// always give the same units. The sources of API classes go first, packed
// into as few units as the balance allows (every unit with one of them also
// parses the library's client headers); the others then into the lightest
// unit.
std::vector<QStringList> fillUnits(std::vector<Piece> classPieces, std::vector<Piece> pieces,
                                   int count, qsizetype target)
{
    const auto bySize = [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second.first() < b.second.first();
    };
    std::sort(classPieces.begin(), classPieces.end(), bySize);
    std::sort(pieces.begin(), pieces.end(), bySize);
    std::vector<qsizetype> weights(size_t(count), 0);
    std::vector<QStringList> members(weights.size());
    const auto lightest = [&] {
        return size_t(std::min_element(weights.begin(), weights.end()) - weights.begin());
    };
    for (const auto &piece : classPieces) {
        size_t unit = weights.size();
        for (size_t i = 0; i < weights.size() && unit == weights.size(); ++i) {
            if (weights[i] > 0 && weights[i] + piece.first <= target)
                unit = i;
        }
        for (size_t i = 0; i < weights.size() && unit == weights.size(); ++i) {
            if (weights[i] == 0)
                unit = i;
        }
        if (unit == weights.size())
            unit = lightest();
        weights[unit] += piece.first;
        members[unit] += piece.second;
    }
    for (const auto &piece : pieces) {
        const size_t unit = lightest();
        weights[unit] += piece.first;
        members[unit] += piece.second;
    }
    return members;
}

} // namespace

QString buildUnitName(int number)
{
    return QStringLiteral("velmora_unit_%1.cpp").arg(number);
}

void addBuildUnits(QMap<QString, QByteArray> &files, int count)
{
    count = qMax(count, 1);
    // A piece goes into one unit whole: a source alone, or a part of the
    // sources of one API class, which every one of them parses.
    std::vector<Piece> pieces;
    QMap<QString, QStringList> families;
    qsizetype total = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".cpp")))
            continue;
        const QString header = classHeader(it.value());
        if (files.contains(header)) {
            families[header].append(it.key());
            total += operationsWeight(it.value().size());
        } else {
            pieces.push_back({ it.value().size(), { it.key() } });
            total += it.value().size();
        }
    }
    for (auto it = families.cbegin(); it != families.cend(); ++it)
        total += headerWeight(files.value(it.key()));
    const qsizetype target = qMax<qsizetype>(total / count, 1);
    std::vector<Piece> classPieces;
    for (auto it = families.cbegin(); it != families.cend(); ++it)
        splitFamily(files, it.value(), headerWeight(files.value(it.key())), target, count,
                    classPieces);

    const std::vector<QStringList> members = fillUnits(classPieces, pieces, count, target);
    for (size_t i = 0; i < members.size(); ++i) {
        QStringList names = members[i];
        names.sort();
        QByteArray text = "// Generated by velmora-generate: one translation unit of the "
                          "generated sources.\n";
        for (const QString &name : std::as_const(names))
            text += "#include \"" + name.toUtf8() + "\"\n";
        files.insert(buildUnitName(int(i) + 1), text);
    }
}

bool writeDepfile(const QString &path, const QStringList &inputs, QString &error)
{
    QString target = path;
    if (target.endsWith(QLatin1String(".d")))
        target.chop(2);
    QByteArray text = makePath(QFileInfo(target).absoluteFilePath()) + ':';
    QStringList sorted;
    for (const QString &input : inputs)
        sorted.append(QFileInfo(input).absoluteFilePath());
    sorted.sort();
    sorted.removeDuplicates();
    for (const QString &input : std::as_const(sorted))
        text += " \\\n  " + makePath(input);
    text += '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error = QStringLiteral("cannot write the dependency file %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace Velmora::Generator
