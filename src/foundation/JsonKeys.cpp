#include "foundation/JsonKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QVector>

namespace {

// The decoded text of the string whose opening quote is at json[start]; leaves end at its closing quote.
QString ReadString(const QByteArray& json, qsizetype start, qsizetype& end) {
    end = start + 1;
    while (end < json.size() && json[end] != '"')
        end += json[end] == '\\' ? 2 : 1;
    // The text between the quotes, escapes included, decoded by the JSON reader itself.
    const QByteArray literal = '[' + json.mid(start, end - start + 1) + ']';
    return QJsonDocument::fromJson(literal).array().at(0).toString();
}

} // namespace

std::optional<TJsonDuplicateKey> FirstDuplicateKey(const QByteArray& json, Qt::CaseSensitivity keyCase) {
    // One frame per open object or array: the keys an object has shown so far, and whether the next
    // string in it is a key.
    struct TFrame {
        bool object = false;
        bool expectKey = false;
        QSet<QString> keys;
    };
    QVector<TFrame> open;
    int line = 1;
    for (qsizetype i = 0; i < json.size(); ++i) {
        switch (json[i]) {
        case '\n':
            ++line;
            break;
        case '{':
            open.append({true, true, {}});
            break;
        case '[':
            open.append({false, false, {}});
            break;
        case '}':
        case ']':
            if (!open.isEmpty()) open.removeLast();
            break;
        case ',':
            if (!open.isEmpty() && open.last().object) open.last().expectKey = true;
            break;
        case '"': {
            qsizetype end = i;
            const QString text = ReadString(json, i, end);
            if (!open.isEmpty() && open.last().object && open.last().expectKey) {
                TFrame& frame = open.last();
                frame.expectKey = false;
                const QString key = keyCase == Qt::CaseSensitive ? text : text.toCaseFolded();
                if (frame.keys.contains(key)) return TJsonDuplicateKey{text, line};
                frame.keys.insert(key);
            }
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}
