#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// One season's use: equal applications at a fixed interval on one crop. Crop, cover and region/season are
// given as a person or a command line names them and are looked up in the reference tables.
struct TSteps12Pattern {
    std::optional<double> Rate; // g/ha per application
    int Applications = 1;
    std::optional<double> Interval; // d between applications; none for one application
    QString Crop;                   // a crop of the Steps 1-2 list, by its name or its Kelvo crop code
    QString CropCover;              // none, minimal, average or full (or the class's full name)
    QStringList RegionSeasons; // keys such as "north-oct-feb" or "no-runoff"; empty: every one of the table
};
