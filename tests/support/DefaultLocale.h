#pragma once

#include <QLocale>

// Sets the default locale, the user's format of numbers, for its lifetime.
class TDefaultLocale {
public:
    explicit TDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TDefaultLocale() { QLocale::setDefault(m_previous); }
    TDefaultLocale(const TDefaultLocale&) = delete;
    TDefaultLocale& operator=(const TDefaultLocale&) = delete;

private:
    QLocale m_previous;
};

inline QLocale German() {
    return QLocale(QLocale::German, QLocale::Germany);
}
inline QLocale British() {
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}
