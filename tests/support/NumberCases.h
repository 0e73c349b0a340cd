#pragma once

#include <QList>
#include <QString>
#include <limits>

// The texts every reader of numbers is fed, with what each must read: a number typed by a person under a
// comma-decimal format (de_DE) and under a point-decimal one (en_GB), and a number a file holds.
inline constexpr double Refused = std::numeric_limits<double>::quiet_NaN();

struct TTypedNumberCase {
    QString text;
    double german;  // read under de_DE; NaN: refused
    double british; // read under en_GB
};

inline const QList<TTypedNumberCase>& TypedNumberCases() {
    using namespace Qt::Literals::StringLiterals;
    static const QList<TTypedNumberCase> cases = {
        {u"12,5"_s, 12.5, Refused},
        {u"12.5"_s, 12.5, 12.5},
        {u"12.500"_s, 12.5, 12.5},
        {u"0,050"_s, 0.05, Refused},
        {u"0.050"_s, 0.05, 0.05},
        {u"12,500"_s, 12.5, Refused},
        {u"1.234,5"_s, Refused, Refused},
        {u"1,234.5"_s, Refused, Refused},
        {u"1.234.567"_s, Refused, Refused},
        {u"100"_s, 100, 100},
        {u"-5"_s, -5, -5},
        {u"  7,25 \t"_s, 7.25, Refused},
        {u" 7.25 "_s, 7.25, 7.25},
        {u"1,5E-6"_s, 1.5e-6, Refused},
        {u"1.5e-6"_s, 1.5e-6, 1.5e-6},
        {u""_s, Refused, Refused},
        {u"   "_s, Refused, Refused},
        {u"nan"_s, Refused, Refused},
        {u"inf"_s, Refused, Refused},
        {u"-inf"_s, Refused, Refused},
        {u"1e999"_s, Refused, Refused},
        {u"0x10"_s, Refused, Refused},
        {u"12 m"_s, Refused, Refused},
        {u"12,5,0"_s, Refused, Refused},
        {u"ten"_s, Refused, Refused},
    };
    return cases;
}

struct TFileNumberCase {
    QString text;
    double value; // under any format; NaN: refused
};

inline const QList<TFileNumberCase>& FileNumberCases() {
    using namespace Qt::Literals::StringLiterals;
    static const QList<TFileNumberCase> cases = {
        {u"12.5"_s, 12.5},        {u"12.500"_s, 12.5},
        {u"-1.5e-05"_s, -1.5e-5}, {u"+3"_s, 3},
        {u" 0.050 "_s, 0.05},     {u".5"_s, 0.5},
        {u"12,5"_s, Refused},     {u"0,050"_s, Refused},
        {u"12,500"_s, Refused},   {u"1,234.5"_s, Refused},
        {u""_s, Refused},         {u"nan"_s, Refused},
        {u"inf"_s, Refused},      {u"-infinity"_s, Refused},
        {u"1e999"_s, Refused},    {u"0x10"_s, Refused},
        {u"12 m"_s, Refused},     {u"0."_s + QString(41, u'0') + u"125"_s, 1.25e-42},
    };
    return cases;
}
