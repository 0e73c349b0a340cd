/*
 * Lookups over the Steps 1-2 reference tables: crops by name or Kelvo crop code, and
 * region/seasons by key. Crop covers are found by short word or class name. All matches ignore
 * letter case after trimming. One static word table links each TCropCover to both of its texts and
 * serves ReadCropCover and CropCoverName alike.
 */
#include "steps12/ReferenceTables.h"

#include "foundation/Errors.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TCoverWords {
    TCropCover Cover;
    QString Word;
    QString Name;
};

const QVector<TCoverWords>& CoverWords() {
    static const QVector<TCoverWords> words{
        {TCropCover::NoInterception, u"none"_s, u"no interception"_s},
        {TCropCover::Minimal, u"minimal"_s, u"minimal crop cover"_s},
        {TCropCover::Average, u"average"_s, u"average crop cover"_s},
        {TCropCover::Full, u"full"_s, u"full canopy"_s},
    };
    return words;
}

} // namespace

double TSteps12Crop::Drift(int applications) const {
    // Clamping sends 12 applications to the last (">8") column, index 8, and 3 to index 2. A count
    // of 0 or less reads the first column.
    return DriftPercent[std::clamp(applications, 1, DriftColumns) - 1];
}

QString TRegionSeason::Key() const {
    if (Region == u"none"_s) return u"no-runoff"_s;
    // Region "north" with season "Oct-Feb" gives "north-oct-feb".
    return (Region + u'-' + Season).toLower();
}

QString TRegionSeason::Title() const {
    if (Region == u"none"_s) return u"No runoff/drainage"_s;
    return Region.left(1).toUpper() + Region.mid(1) + u", "_s + Season;
}

const TSteps12Crop* TSteps12Tables::FindCrop(const QString& name) const {
    const QString wanted = name.trimmed();
    // The first crop that matches either by name or by code wins. The pointer is into Crops and is
    // valid only while Crops is unchanged.
    for (const TSteps12Crop& crop : Crops)
        if (crop.Name.compare(wanted, Qt::CaseInsensitive) == 0 ||
            crop.KelvoCropCode.compare(wanted, Qt::CaseInsensitive) == 0)
            return &crop;
    return nullptr;
}

const TRegionSeason* TSteps12Tables::FindRegionSeason(const QString& key) const {
    const QString wanted = key.trimmed();
    for (const TRegionSeason& regionSeason : RegionSeasons)
        if (regionSeason.Key().compare(wanted, Qt::CaseInsensitive) == 0) return &regionSeason;
    return nullptr;
}

TCropCover ReadCropCover(const QString& text) {
    const QString wanted = text.trimmed();
    for (const TCoverWords& words : CoverWords())
        if (words.Word.compare(wanted, Qt::CaseInsensitive) == 0 ||
            words.Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return words.Cover;
    throw EKelvoError(u"The crop cover \"%1\" is not known: give none, minimal, average or full"_s.arg(text));
}

QString CropCoverName(TCropCover cover) {
    for (const TCoverWords& words : CoverWords())
        if (words.Cover == cover) return words.Name;
    // A value outside the four classes, such as a cast from code 5, gets empty text.
    return {};
}
