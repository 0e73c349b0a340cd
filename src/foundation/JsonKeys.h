#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A key that an object of a JSON text holds twice, as the reader would silently keep only the last.
struct TJsonDuplicateKey {
    QString key;
    int line = 0; // of its second appearance, counted from 1
};

// The first key named twice in one object of a text that is already known to be valid JSON;
// keys are compared without regard to case when caseSensitive is false.
std::optional<TJsonDuplicateKey> FirstDuplicateKey(const QByteArray& json, Qt::CaseSensitivity keyCase);
